#pragma once

#include <QDialog>

class QMenu;
class QAction;
class QSplitter;
class QTabWidget;
class QToolBar;
class QToolButton;
class QTreeWidgetItem;
class TvlListView;
class TvlMemo;
class TvlStrEdit;

/// The picker "SQL 一覧" over the statement history and the favourites (core/sqllog.h): it
/// previews, finds, deletes, reorders and renames entries, copies history entries into the
/// favourites and hands the chosen entry back. The lists change in place; the index files are
/// written where the user's change must last (delete, register, close). Interface thread only.
class TfrmSQLLog : public QDialog {
    Q_OBJECT
public:
    /// Shows the picker modally over Owner. The answer is "H" (history page active at the
    /// close) or "F", then the chosen row, -1 when none was chosen.
    static QString ShowWindow(QWidget* Owner);

    explicit TfrmSQLLog(QWidget* Owner);
    /// The answer as ShowWindow gives it, built from the current page and selection.
    QString Answer() const;
    void done(int Result) override;

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* Watched, QEvent* e) override;

private:
    void BuildControls();
    bool FavoritePage() const;
    QStringList& ActiveList() const;
    QList<int> SelectedRows() const;
    void pagSQLListChange();
    void FillRows();
    void SizeColumns();
    void UpdateButtons();
    void ShowPreview();
    void btnSelectClick();
    void btnRegistClick();
    void btnDelClick();
    void MoveRow(int Step);
    void btnFindClick();
    void StartRename();
    void lstSQLEdited(QTreeWidgetItem* Item);
    void FinishClose();

    QToolBar* tolCmd = nullptr;
    QToolBar* tolOption = nullptr;
    QToolButton* btnSelect = nullptr;
    QToolButton* btnRegist = nullptr;
    QToolButton* btnDel = nullptr;
    QToolButton* btnExit = nullptr;
    QToolButton* btnUp = nullptr;
    QToolButton* btnDown = nullptr;
    QToolButton* btnFind = nullptr;
    QWidget* pnlFind = nullptr;
    TvlStrEdit* txtFind = nullptr;
    QTabWidget* pagSQLList = nullptr;
    QWidget* tabSQLHistory = nullptr;
    QWidget* tabFavoriteSQL = nullptr;
    QSplitter* splList = nullptr;
    TvlListView* lstSQL = nullptr;
    TvlMemo* txtSQL = nullptr;
    QMenu* popSqlLogMenu = nullptr;
    QAction* mnuRename = nullptr;

    bool FIsSelect = false;
    bool FShown = false;
    bool FFilling = false;
};
