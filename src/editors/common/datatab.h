#pragma once

#include "editors/common/dataselect.h"
#include "sqlexec/fradata.h"

#include <QStringList>
#include <QWidget>

#include <optional>

class IConnectionWindow;
class QLabel;
class QSplitter;
class QToolBar;
class QToolButton;
class TfraData;
class TvlComboBox;
class TvlNumEdit;
class TvlStringGrid;
namespace db {
class Query;
}

/// What the data tab asks of the table or view window that holds it.
class IDataTabHost {
public:
    virtual ~IDataTabHost() = default;
    virtual IConnectionWindow* DataTabConnection() = 0;
    /// The schema as the window's schema control shows it, and the object's name; both unquoted.
    virtual QString DataTabSchema() const = 0;
    virtual QString DataTabObjectName() const = 0;
    /// The FROM target, already quoted.
    virtual QString DataTabFrom() const = 0;
    /// The window's Reload (it may ask first when the definition is modified).
    virtual void DataTabReload() = 0;
    /// Loads the current tab again (the window's tab change).
    virtual void DataTabReloadCurrentTab() = 0;
    /// The comment of a column in the window's column grid; empty elsewhere.
    virtual QString DataTabColumnComment(const QString& Name) const
    {
        (void)Name;
        return QString();
    }
};

/// The data tab of the table and view windows: the condition panel (shown columns, the
/// condition and sort grid, the free WHERE text with its history, the row limit, bind values)
/// over the result-data frame, which runs the SELECT built from them. Interface thread only;
/// the host outlives the tab.
class TDataTab : public QWidget, public IDataFrameOwner {
    Q_OBJECT
public:
    enum TVariant { dtTable, dtView };
    TDataTab(IDataTabHost* Host, TVariant Variant, QWidget* Parent);
    ~TDataTab() override;

    TfraData* Frame() const { return fraData; }
    const QStringList& ShowFld() const { return FShowFld; }
    /// After a compile the columns may have changed: the next load shows every column.
    void ClearShowFld() { FShowFld.clear(); }

    /// Fills the WHERE history of the host's schema and object.
    void LoadHistory();
    /// Puts Count into 表示件数: the rows a window opened with a row count asked for shows.
    void SetRowLimit(int Count);
    /// The condition-grid refresh after the host loaded its columns (name and type word).
    void RefreshWhereGrid(const QList<TWhereColumn>& Columns, bool AutoQuote);
    /// The SELECT of the current settings; renumbers the sort cells and updates the history.
    /// Nothing after the row-limit warning (a silent abort).
    std::optional<QString> BuildDataSelect();
    /// Fills the bind grid from Query's parameters and binds their values; false after asking
    /// for missing values in the status bar.
    bool BindDataParams(db::Query& Query);
    /// The tab's part of the host's tab change: builds the SELECT and, when CanOpenData, runs it;
    /// otherwise only sets the frame's statement and CanOpenData becomes true. False when it
    /// stopped after telling the user (or on a silent abort).
    bool LoadData(const QString& TableName, const QStringList& Primary, bool& CanOpenData);

    /// The condition panel, which the view window lends to its plan tab.
    QWidget* WherePanel() const { return pnlWhere; }
    /// Puts a lent condition panel back above the result frame.
    void DockWherePanel();

    void btnWhereClick();
    void btnGrdWhereClearClick();
    void btnExecSQLClick();
    void btnFieldClick();

    // IDataFrameOwner
    db::Connection& DataConnection() override;
    IConnectionWindow* ConnectionWindow() override;
    bool HasRowLimit() const override { return true; }
    QString RowLimitText() const override;
    bool IsTableOwner() const override { return FVariant == dtTable; }
    bool IsViewOwner() const override { return FVariant == dtView; }
    bool ReloadData(TfraData* Frame) override;
    QString ColumnComment(const QString& Name) const override;

protected:
    bool eventFilter(QObject* Watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void BuildControls();
    std::vector<TWhereRow> WhereRows() const;
    void SetWhereRows(const std::vector<TWhereRow>& Rows);
    void PaintNameColumn();

    IDataTabHost* FHost;
    TVariant FVariant;
    QStringList FShowFld;
    bool IsClipboardCopy = false;
    bool FSplitPending = false;

    QSplitter* splWhere = nullptr;
    QWidget* pnlWhere = nullptr;
    QToolBar* tolField = nullptr;
    QToolButton* btnExec = nullptr;
    QToolButton* btnField = nullptr;
    QToolButton* btnWhere = nullptr;
    QToolButton* btnGrdWhereClear = nullptr;
    QToolButton* btnExecSQL = nullptr;
    QWidget* pnlWhere2 = nullptr;
    QWidget* pnlWhere3 = nullptr;
    TvlComboBox* cmbWhere = nullptr;
    QLabel* lblRecord = nullptr;
    TvlNumEdit* txtRecord = nullptr;
    QSplitter* splGrids = nullptr;
    TvlStringGrid* grdWhere = nullptr;
    TvlStringGrid* grdParam = nullptr;
    TfraData* fraData = nullptr;
};
