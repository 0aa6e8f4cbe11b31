#pragma once

#include "sqlexec/explanplan.h"

#include <QFrame>
#include <QString>

#include <memory>

class QHeaderView;
class QSplitter;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TvlForm;
class TvlTreeView;
namespace db {
class Query;
}

/// The execution plan of one statement as a tree with the columns object, cost and rows, with
/// copy, workbook output and opening the table or view a node names.
///
/// Owners (the SQL window's plan page, the view window's plan tab) write SQL, may then bind
/// values into DataQuery()'s parameters, and call ShowData(). The frame runs everything on the
/// main connection of its owner's connection window at the time of the call, so an owner that
/// moves to another connection needs to tell the frame nothing. Without an owner or a
/// connection window every operation does nothing. Interface thread only.
class TfraExplan : public QFrame {
    Q_OBJECT
public:
    TfraExplan(TvlForm* Owner, QWidget* Parent);
    ~TfraExplan() override;

    QString SQL() const { return FSQL; }
    /// Trims the text and drops one final ";"; parameters are found in it unless it begins with
    /// CREATE (a routine body's ":" stays as written).
    void SetSQL(const QString& Value);
    /// The statement with its parameters, for the owner's bind values. Null until SetSQL ran
    /// with a connection window; replaced by each SetSQL.
    db::Query* DataQuery() const { return qryData.get(); }

    void ShowData();
    /// Asks the server for the plan and fills the tree. No plan: a warning, the tree stays.
    /// Throws EPlanError for a document the JSON reader rejects.
    void ShowPlan();
    /// Fills the tree from a JSON plan document (what ShowPlan does with the server's answer).
    void ShowJsonPlan(const QString& Json);
    /// Fills the tree from TiDB's plan rows, each its columns as text.
    void ShowTiDBPlan(const QList<QStringList>& Rows);

    /// The nodes in tree order, as the copy and the workbook write them.
    std::vector<TPlanRow> PlanRows() const;

    void btnCopyClick();
    void btnExcelClick();
    void lstPlanDblClick();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void BuildControls();
    QToolButton* AddButton(const char* Name, const QString& Hint, int Image);
    void LayoutHeader(bool TiDB);
    void hedPlanResize();
    void FillTree(const TPlanTree& Tree, bool TiDB);
    void UpdatePlanColors();

    TvlForm* FOwner = nullptr;
    QString FSQL;
    std::unique_ptr<db::Query> qryData;

    QToolBar* tolLeft = nullptr;
    QToolButton* btnStat = nullptr;
    QToolButton* btnPlan = nullptr;
    QToolButton* btnExcel = nullptr;
    QToolButton* btnCopy = nullptr;
    QSplitter* spl1 = nullptr;
    QTreeWidget* lstStat = nullptr;
    TvlTreeView* lstPlan = nullptr;
    QHeaderView* hedPlan = nullptr;
};
