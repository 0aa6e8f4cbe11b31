#pragma once

#include "admin/listwindow.h"

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QToolBar;
class QToolButton;
class QTreeWidgetItem;
class TfraMemo;
class TvlMemo;
class TvlNumEdit;
class TvlStringGrid;
class TvlTreeView;
struct TIndexAdvice;

namespace db {
class Query;
}

/// "インデックスアドバイザ": the plan of one SELECT, UPDATE or DELETE statement, the indexes of
/// the tables it names (used by the plan or not), and candidate indexes from the columns of its
/// conditions, which the user creates, tests against the plan's cost or renames. Any number may
/// be open, also for one connection. Interface thread only.
class TfrmIndexAdviser : public TvlListWindow {
    Q_OBJECT
public:
    /// Opens a new window on AOwner's connection; a non-empty Sql goes into the editor and is
    /// analysed at once. Errors are shown; null when no window was made.
    static TfrmIndexAdviser* ShowWindow(IConnectionWindow* AOwner, const QString& Sql = QString());
    /// Lets the main window's command and the slow-query window open it.
    static void Register();

    explicit TfrmIndexAdviser(IConnectionWindow* AOwner);

    /// The analysis: plan, existing indexes and candidates of the editor's statement.
    void actExecExecute();
    /// The plan of the editor's statement into FJsonText, bind values from the grid. False when
    /// there is none: no text, values still to enter, or a failure (shown).
    bool ExecutePlan();
    /// The JSON text of the last plan.
    QString JsonText() const { return FJsonText; }
    TvlMemo* Editor() const;
    /// The position of the history entry last loaded; -1 when none.
    int LogPosition() const { return FLog; }

    /// The connection changed: captions and completion follow; nothing is analysed.
    void Reload(QObject* Sender) override;

protected:
    bool ServesConnection(IConnectionWindow* Connection) const override;
    void RestoreExtras(TvlRegistry& Reg) override;
    void SaveExtras(TvlRegistry& Reg) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void BuildUi();
    QWidget* BuildTrees(QWidget* Parent);
    void UpdateActions();
    void UpdateIndexMenu();
    /// The grid of the statement's parameters: true when Query got every value; false when the
    /// grid changed and the user is to fill it first.
    bool CheckBind(db::Query& Query);
    /// The editor's lines, or those of its selection when Selection and there is one.
    QStringList StatementLines(bool Selection) const;
    void FillTrees(const TIndexAdvice& Advice);
    int ColCount() const;

    QTreeWidgetItem* SelectedCandidate() const;
    QTreeWidgetItem* SelectedIndex() const;

    void actCreateExecute();
    void actTestExecute();
    void actNameChangeExecute();
    void actPrevExecute();
    void actNextExecute();
    void actLogExecute();
    void mnuIndexOpenClick();
    void mnuIndexDeleteClick();
    void SetIndexVisible(bool Visible);
    void ShowLogEntry(const QString& FileName);
    void txtColCountChange();

    QToolBar* tolCmd = nullptr;
    QLabel* lblColCount = nullptr;
    TvlNumEdit* txtColCount = nullptr;
    QWidget* pnlSQL = nullptr;
    QSplitter* splParam = nullptr;
    TfraMemo* fraMemo = nullptr;
    TvlStringGrid* grdParam = nullptr;
    QSplitter* splMain = nullptr;
    QWidget* pnlIndex = nullptr;
    TvlTreeView* lstIndex = nullptr;
    QWidget* pnlNewIndex = nullptr;
    TvlTreeView* lstNewIndex = nullptr;
    QWidget* pnlButton = nullptr;
    QToolButton* btnCreate = nullptr;
    QToolButton* btnTest = nullptr;
    QMenu* popIndex = nullptr;
    QMenu* popNewIndex = nullptr;

    QAction* actExec = nullptr;
    QAction* actPrev = nullptr;
    QAction* actNext = nullptr;
    QAction* actLog = nullptr;
    QAction* actExit = nullptr;
    QAction* actCreate = nullptr;
    QAction* actTest = nullptr;
    QAction* actNameChange = nullptr;
    QAction* mnuIndexOpen = nullptr;
    QAction* mnuIndexDelete = nullptr;
    QAction* mnuIndexVisible = nullptr;
    QAction* mnuIndexInvisible = nullptr;

    QString FJsonText;
    int FLog = -1;
};
