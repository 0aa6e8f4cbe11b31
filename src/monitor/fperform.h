#pragma once

#include "admin/listwindow.h"
#include "monitor/performstat.h"

class QAction;
class QCheckBox;
class QListWidget;
class QMenu;
class QTabWidget;
class QToolBar;
class QTreeWidgetItem;
class TvlNameDropDownCombo;
class TvlListView;
class TvlNumEdit;
class TvlRadioGroup;

/// "パフォーマンス情報": cumulative table, memory and file statistics of one server's
/// performance_schema on three tabs, snapshots of them kept as files in the data folder, and the
/// newest snapshots shown beside the current values, absolute or as increments. Interface
/// thread only; the window reads through its owner's main connection.
class TfrmPerform : public TvlListWindow {
    Q_OBJECT
public:
    /// Opens the window for AOwner; an open one for the same caption comes to the front instead.
    /// Errors are shown; null when no window was made (also when the account may not read the
    /// statistics).
    static TfrmPerform* ShowWindow(IConnectionWindow* AOwner);
    /// Lets the main window's command open the window and its disconnect and exit save
    /// snapshots.
    static void Register();
    /// The snapshot save of a disconnect or exit for AOwner, as the options ask. False when the
    /// user answered Cancel: the caller then keeps the connection or the program open. Errors
    /// of the save itself are not reported.
    static bool AutoSave(IConnectionWindow* AOwner);

    explicit TfrmPerform(IConnectionWindow* AOwner);
    ~TfrmPerform() override;

    /// Reads the active tab only.
    void Reload(QObject* Sender) override;
    /// The date label of a snapshot name of the current connection ("yy/MM/dd HH:mm").
    QString FileNameToDate(const QString& FileName) const;
    /// Writes the active tab's rows as a snapshot (filters cleared, increments off for the
    /// save). Not Auto: asks first and confirms after. Throws when the file cannot be written.
    void SaveExecute(bool Auto);

protected:
    void ConnectionChanged() override;
    void RestoreExtras(TvlRegistry& Reg) override;
    void SaveExtras(TvlRegistry& Reg) override;
    void showEvent(QShowEvent* Event) override;

private:
    void BuildUi();
    QWidget* BuildTableTab();
    TvlListView* BuildList(QWidget* Parent, const char* Name, const QStringList& Captions, const QList<int>& Widths);
    /// Fills chkShowColumn from the server, all checked; without any column the user is told
    /// and EAbort leaves.
    void GetStatItems();
    TStatTab ActiveTab() const;
    TvlListView* ListOf(TStatTab Tab) const;
    QString KindOf(TStatTab Tab) const;
    QString StatFolder() const;
    QString ConnName() const;
    /// The rows of the active tab's statement; empty when no statistic is checked (table tab).
    QList<TStatRow> QueryRows(TStatTab Tab, int Snapshots, bool& Queried);
    /// The snapshot columns of Files (ascending) after "現在値", newest first.
    void AddSnapshotColumns(TvlListView* List, const QStringList& Files, int First);
    /// Every snapshot column's values (by key) and its date caption.
    void FillSnapshotValues(TvlListView* List, QList<TStatRow>& Rows, const QStringList& Files,
                            const TStatLayout& Layout);
    void actDeleteExecute();
    void actExcelExecute();
    /// The help text of the clicked row's statistic becomes the list's tool tip.
    void ShowHint(TvlListView* List, QTreeWidgetItem* Item);
    void ClearHint();

    QToolBar* tolCmd = nullptr;
    TvlNumEdit* txtLogCount = nullptr;
    QCheckBox* chkInc = nullptr;
    QTabWidget* pagStat = nullptr;
    QListWidget* chkShowColumn = nullptr;
    TvlNameDropDownCombo* cmbSchema = nullptr;
    TvlNameDropDownCombo* cmbTableName = nullptr;
    TvlNameDropDownCombo* cmbIndexName = nullptr;
    TvlRadioGroup* rdoGrouping = nullptr;
    TvlListView* lstSegStat = nullptr;
    TvlListView* lstMemoryStat = nullptr;
    TvlListView* lstFileStat = nullptr;
    QMenu* popLog = nullptr;
    QMenu* popOutput = nullptr;

    QAction* actRefresh = nullptr;
    QAction* actLog = nullptr;
    QAction* actSave = nullptr;
    QAction* actDelete = nullptr;
    QAction* actOutput = nullptr;
    QAction* actExcel = nullptr;
    QAction* actExit = nullptr;

    /// Statistic names with a help text, and the texts, index-aligned.
    QStringList ItemList;
    QStringList DescList;
    /// True until the constructor has read the statistic columns: the first connection change
    /// does not read them again.
    bool FOpening = true;
};
