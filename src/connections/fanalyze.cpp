/*
 * Runs ANALYZE TABLE from a modal dialog, either for one table with optional column histograms or
 * for the tables selected in the owner's object list. ShowWindow picks the mode through L_bOnly,
 * fills the table combo and enters the event loop; the user's choices then arrive as signals that
 * refill the column list or start a run. btnOkClick brackets a run and hands it to RunSingleTable
 * or RunList, which build the statement with AnalyzeTableSQL and report errors from result rows as
 * well as from db::DatabaseError. Queries go through the owner's OpenSQL, and scope guards here
 * pair it with CloseSQL.
 */
#include "connections/fanalyze.h"

#include "connections/analyzesql.h"
#include "connections/dbversion.h"
#include "connections/fobject.h"
#include "connections/objectcommands.h"
#include "connections/selectionwalk.h"
#include "core/imainwindow.h"
#include "core/vlconst.h"
#include "core/vlhelp.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "db/connection.h"
#include "db/databaseerror.h"
#include "db/dataset.h"
#include "ui/vlctrls.h"
#include "ui/vllistview.h"
#include "ui/vlui.h"
#include "ui/waitcursor.h"

#include <QButtonGroup>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalBlocker>
#include <QVBoxLayout>

static constexpr int C_HELP_CONTEXT = 20900;
static const QString C_CRLF = QStringLiteral("\r\n");

// The MariaDB test needs an open session, because it reads the server's version text; a DBVer of
// 800 or more rules MariaDB out before the text is looked at.
TfrmAnalyze::TfrmAnalyze(TfrmObject& AOwner, const QString& i_sSchema)
    : QDialog(AOwner.window()), FOwner(AOwner), L_sSchema(i_sSchema),
      FMariaDB(AOwner.DBVer() < 800 && AOwner.dbsMain().isOpen() && VersionTextIsMariaDB(AOwner.dbsMain().serverVersion()))
{
    BuildUi();
}

void TfrmAnalyze::BuildUi()
{
    setObjectName(QStringLiteral("frmAnalyze"));
    setWindowTitle(QStringLiteral("統計情報"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
    SetHelpContext(this, C_HELP_CONTEXT);

    auto* root = new QVBoxLayout(this);
    VL_NAMED(lblLapse, new QLabel(QStringLiteral("統計情報を生成しますか。"), this));
    root->addWidget(lblLapse);

    auto* table = new QHBoxLayout;
    VL_NAMED(lblTableName, new QLabel(QStringLiteral("テーブル"), this));
    VL_NAMED(cmbTableName, new TvlNameCombo(this));
    cmbTableName->setMaxVisibleItems(20);
    // Typed names are lower case unless the user works in upper-case names; a name set from
    // the catalog keeps its case (a validator would fold that too).
    connect(cmbTableName->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& Text) {
        QLineEdit* edit = cmbTableName->lineEdit();
        if (G_Option.UseUpperName || Text == Text.toLower())
            return;
        // setText moves the cursor to the end, so its position is saved and put back; otherwise
        // typing in the middle of a name would jump. textEdited fires for user edits only, so the
        // setText here does not call this handler again.
        const int cursor = edit->cursorPosition();
        edit->setText(Text.toLower());
        edit->setCursorPosition(cursor);
    });
    lblTableName->setBuddy(cmbTableName);
    table->addWidget(lblTableName);
    table->addWidget(cmbTableName, 1);
    root->addLayout(table);

    VL_NAMED(grpAnalyze, new QButtonGroup(this));
    VL_NAMED(rdoNormal, new QRadioButton(QStringLiteral("統計情報を生成する"), this));
    VL_NAMED(rdoCreateHistogram, new QRadioButton(QStringLiteral("ヒストグラム統計を生成する"), this));
    VL_NAMED(rdoDeleteHistogram, new QRadioButton(QStringLiteral("ヒストグラム統計を削除する"), this));
    for (QRadioButton* b : {rdoNormal, rdoCreateHistogram, rdoDeleteHistogram}) {
        grpAnalyze->addButton(b);
        root->addWidget(b);
        // clicked, unlike toggled, is not emitted by setChecked. The preselection of rdoNormal
        // below therefore does not run ModeClick, which would use txtBuckets and lstColumn before
        // they are created.
        connect(b, &QRadioButton::clicked, this, [this] { CatchAndShow([this] { ModeClick(); }); });
    }
    rdoNormal->setChecked(true);

    auto* buckets = new QHBoxLayout;
    VL_NAMED(lblBuckets, new QLabel(QStringLiteral("バケット数"), this));
    VL_NAMED(txtBuckets, new TvlNumEdit(this));
    txtBuckets->setMaxLength(4);
    txtBuckets->setText(QStringLiteral("100"));
    lblBuckets->setBuddy(txtBuckets);
    buckets->addWidget(lblBuckets);
    buckets->addWidget(txtBuckets);
    buckets->addStretch(1);
    root->addLayout(buckets);
    connect(txtBuckets, &QLineEdit::textChanged, this, &TfrmAnalyze::txtBucketsChange);

    VL_NAMED(lstColumn, new TvlListView(this));
    lstColumn->SetViewStyle(vsReport);
    lstColumn->setColumnCount(1);
    lstColumn->setHeaderLabels({QStringLiteral("列")});
    lstColumn->setColumnWidth(0, 360);
    lstColumn->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstColumn->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstColumn->setEditTriggers(QAbstractItemView::NoEditTriggers);
    root->addWidget(lstColumn, 1);

    auto* buttons = new QHBoxLayout;
    VL_NAMED(btnOk, new QPushButton(QStringLiteral("開始"), this));
    VL_NAMED(btnCancel, new QPushButton(QStringLiteral("キャンセル"), this));
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    root->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, [this] { CatchAndShow([this] { btnOkClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &TfrmAnalyze::reject);
    // activated reports a choice by the user, not setCurrentIndex, so the preselection in
    // ShowWindow loads no columns. None are needed then, as the dialog opens in the plain
    // statistics mode.
    connect(cmbTableName, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            CatchAndShow([this] { LoadColumns(cmbTableName->Name()); });
    });

    resize(426, 342);
    // Centred on the screen, not on the owner.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmAnalyze::ShowWindow(TfrmObject& AOwner, const QString& i_sSchema, const QString& i_sTable)
{
    TfrmAnalyze dlg(AOwner, i_sSchema);
    // One given name is enough for the single-table mode. The flag has to be set before
    // UpdateControls, which enables the histogram modes by it.
    dlg.L_bOnly = !i_sSchema.isEmpty() || !i_sTable.isEmpty();
    if (dlg.L_bOnly) {
        dlg.LoadTables();
        TvlListView* list = AOwner.ObjectList();
        const QList<QTreeWidgetItem*> selected = list->selectedItems();
        // The type of the first selected object decides whether i_sTable may be preselected; for a
        // view, say, the combo starts empty.
        const bool isTable = !selected.isEmpty() && AOwner.ObjectItem(selected.first()).ObjectType == otTable;
        if (isTable)
            dlg.cmbTableName->setCurrentIndex(dlg.cmbTableName->IndexOfName(i_sTable));
        else
            dlg.cmbTableName->setCurrentIndex(-1);
        // A table that the loaded list lacks has no index to select, so its name is put in as
        // text. RunSingleTable still checks it against the catalog before anything runs.
        if (dlg.cmbTableName->currentIndex() < 0)
            dlg.cmbTableName->SetName(isTable ? i_sTable : QString());
        dlg.cmbTableName->setEnabled(true);
    } else {
        // The text is a label only: RunList takes its tables from the owner's list and does not
        // read the combo.
        dlg.cmbTableName->SetName(QStringLiteral("(複数選択)"));
        dlg.cmbTableName->setEnabled(false);
    }
    dlg.UpdateControls();
    dlg.exec();
}

void TfrmAnalyze::UpdateControls()
{
    // Histograms are for one table at a time and need server version 800 or later, or MariaDB.
    const bool histograms = L_bOnly && (FOwner.DBVer() >= 800 || FMariaDB);
    rdoCreateHistogram->setEnabled(histograms);
    rdoDeleteHistogram->setEnabled(histograms);
    // Both histogram modes need columns, but only creating one takes a bucket count.
    lstColumn->setEnabled(!rdoNormal->isChecked());
    txtBuckets->setEnabled(rdoCreateHistogram->isChecked());
}

void TfrmAnalyze::LoadTables()
{
    QStringList tables;
    FOwner.GetObject(tables, L_sSchema, QStringLiteral("TABLE"), QString());
    tables.sort();
    // Filling the combo and selecting its first row emits no signals while the blocker lives.
    const QSignalBlocker quiet(cmbTableName);
    cmbTableName->SetNames(tables);
    cmbTableName->setCurrentIndex(tables.isEmpty() ? -1 : 0);
}

void TfrmAnalyze::LoadColumns(const QString& Table)
{
    const TWaitCursor cursor;
    lstColumn->setUpdatesEnabled(false);
    // The guard covers the early return and a throwing query alike: the owner's query is closed
    // and the list paints again.
    const auto restore = qScopeGuard([this] {
        FOwner.CloseSQL();
        lstColumn->setUpdatesEnabled(true);
    });
    // Clearing comes before the early return, so that going back to plain statistics also empties
    // the list. RunSingleTable relies on this: in that mode it finds no checked columns to pass
    // on.
    lstColumn->clear();
    if (Table.isEmpty() || rdoNormal->isChecked())
        return;
    db::DataSet& data = FOwner.OpenSQL(QStringLiteral("select column_name from information_schema.columns"
                                                      " where table_schema = :TABLE_SCHEMA and table_name = :TABLE_NAME"),
                                       {L_sSchema, Table});
    data.fetchAll();
    for (qsizetype row = 0; row < data.recordCount(); ++row) {
        auto* item = new QTreeWidgetItem(lstColumn, {data.value(row, 0).toString()});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // An item shows a check box only once a check state is set. The check marks, not the
        // highlighted rows, are what RunSingleTable collects.
        item->setCheckState(0, Qt::Unchecked);
    }
}

void TfrmAnalyze::ModeClick()
{
    UpdateControls();
    // With no current row in the combo the list is emptied, and a histogram run then stops at the
    // warning that asks for columns.
    if (cmbTableName->currentIndex() >= 0)
        LoadColumns(cmbTableName->Name());
    else
        lstColumn->clear();
}

// Keeps the bucket count between 1 and the server's maximum while the user types: an empty field
// or "0" becomes "1", and a number above the maximum becomes the maximum. RunSingleTable can so
// pass the text on without checking it again.
void TfrmAnalyze::txtBucketsChange()
{
    bool isNumber = false;
    const int value = txtBuckets->text().toInt(&isNumber);
    QString text = txtBuckets->text();
    if (!isNumber || value < 1)
        text = QStringLiteral("1");
    else if (value > MaxHistogramBuckets(FMariaDB))
        text = QString::number(MaxHistogramBuckets(FMariaDB));
    // setText emits textChanged and enters this method again. The comparison ends that: the second
    // pass finds the corrected text in range and leaves it alone.
    if (text != txtBuckets->text())
        txtBuckets->setText(text);
}

// Accepts the name only if the catalog returns it in exactly the same case: "orders" typed for a
// table listed as "Orders" gives false, even when the query itself finds the row.
bool TfrmAnalyze::TableExists()
{
    const QString name = cmbTableName->Name();
    const auto close = qScopeGuard([this] { FOwner.CloseSQL(); });
    db::DataSet& data = FOwner.OpenSQL(QStringLiteral("select table_name from information_schema.tables"
                                                      " where table_schema = :TABLE_SCHEMA and table_name = :TABLE_NAME"),
                                       {L_sSchema, name});
    data.fetchAll();
    // The catalog may compare names without regard to case; the statement will not.
    for (qsizetype row = 0; row < data.recordCount(); ++row) {
        if (data.value(row, 0).toString() == name)
            return true;
    }
    return false;
}

void TfrmAnalyze::reject()
{
    // The cancel button is connected here too, so FRunning holds back every one of these ways out
    // until the guard in btnOkClick resets it.
    if (!FRunning)
        QDialog::reject();
}

void TfrmAnalyze::btnOkClick()
{
    const TWaitCursor cursor;
    FRunning = true;
    // Runs on every way out, also when an exception passes through to CatchAndShow. Without it
    // FRunning would stay set and reject would keep the dialog open for good.
    const auto restore = qScopeGuard([this] {
        FRunning = false;
        if (IMainWindow* host = MainWindow())
            host->SetDefMessage();
        FOwner.CloseSQL();
    });
    if (L_bOnly)
        RunSingleTable();
    else
        RunList();
}

void TfrmAnalyze::RunSingleTable()
{
    const QString table = cmbTableName->Name();
    if (table.isEmpty()) {
        MsgBox(QStringLiteral("テーブルを指定してください。"), MB_ICONWARNING);
        return;
    }
    if (!TableExists()) {
        MsgBox(QStringLiteral("指定したテーブルは存在しません。"), MB_ICONWARNING);
        return;
    }
    const TAnalyzeMode mode = rdoCreateHistogram->isChecked()   ? TAnalyzeMode::CreateHistogram
                              : rdoDeleteHistogram->isChecked() ? TAnalyzeMode::DropHistogram
                                                                : TAnalyzeMode::Statistics;
    QStringList columns;
    // Columns go into the statement in the order of the list. Only the two histogram modes insist
    // on at least one.
    for (int i = 0; i < lstColumn->topLevelItemCount(); ++i) {
        if (lstColumn->topLevelItem(i)->checkState(0) == Qt::Checked)
            columns << lstColumn->topLevelItem(i)->text(0);
    }
    if (mode != TAnalyzeMode::Statistics && columns.isEmpty()) {
        MsgBox(QStringLiteral("列を指定してください。"), MB_ICONWARNING);
        return;
    }
    const QString sql = AnalyzeTableSQL({{L_sSchema, table}}, mode, columns, txtBuckets->text(), FMariaDB);
    const QString failed = QStringLiteral("統計情報の生成に失敗しました。");
    // A failure can arrive in two ways: ANALYZE TABLE reports problems with a table as rows of its
    // result, while a refused statement or a lost connection throws. Both end in the same message
    // with the details below it, and neither reaches the completion message.
    try {
        if (FOwner.IsTiDB()) {
            // TiDB answers ANALYZE with no result rows.
            FOwner.ExecuteSQL(sql);
        } else {
            const QStringList errors = AnalyzeErrorRows(FOwner.OpenSQL(sql));
            if (!errors.isEmpty()) {
                MsgBox(failed + C_CRLF + errors.join(C_CRLF), MB_ICONWARNING);
                return;
            }
        }
    } catch (const db::DatabaseError& e) {
        MsgBox(failed + C_CRLF + e.message(), MB_ICONWARNING);
        return;
    }
    MsgBox(mode == TAnalyzeMode::CreateHistogram ? QStringLiteral("ヒストグラム統計の生成が完了しました。")
           : mode == TAnalyzeMode::DropHistogram ? QStringLiteral("ヒストグラム統計を削除しました。")
                                                 : QStringLiteral("統計情報の生成が完了しました。"),
           MB_ICONINFORMATION);
}

void TfrmAnalyze::RunList()
{
    TvlListView* list = FOwner.ObjectList();
    // No refill of the list while the walk holds its rows.
    const TfrmObject::TListCommand busy(&FOwner);
    // Counted before the walk, so that the number of tables collected can be compared with it
    // afterwards.
    const int total = SelectedRowCount(list);
    if (total == 0) {
        MsgBox(QStringLiteral("テーブルを指定してください。"), MB_ICONWARNING);
        return;
    }
    QList<TAnalyzeTable> tables;
    {
        // Holds the list's change handler back until the walk ends, however it ends.
        TSelectionWalk walk(list, MainWindow());
        // The walk only copies names; the server is asked once afterwards, with one statement for
        // all the tables collected.
        walk.Pass(
            [&](QTreeWidgetItem* row) {
                const TObjectItem item = FOwner.ObjectItem(row);
                tables.append({item.Database, item.Name});
                return TWalkOutcome::Done;
            },
            true);
    }
    const QString failed = QStringLiteral("統計情報の集計に失敗しました。");
    // A walk that stopped before its first row leaves nothing to analyze, and a statement without
    // tables would be invalid. The count below then reports the interruption.
    if (!tables.isEmpty()) {
        try {
            const QStringList errors = AnalyzeErrorRows(FOwner.OpenSQL(AnalyzeTableSQL(tables)));
            if (!errors.isEmpty()) {
                MsgBox(failed + C_CRLF + errors.join(C_CRLF), MB_ICONWARNING);
                return;
            }
        } catch (const db::DatabaseError& e) {
            MsgBox(failed + C_CRLF + e.message(), MB_ICONWARNING);
            return;
        }
    }
    // An interrupted walk still has its collected tables analyzed. With 10 rows selected and 4
    // collected, those 4 are processed and the message gives 4 as collected and 6 as not
    // processed.
    if (tables.size() < total) {
        MsgBox(QStringLiteral("統計情報の収集を中断しました。") + C_CRLF
                   + QStringLiteral("収集: %1 件").arg(tables.size()) + C_CRLF
                   + QStringLiteral("未処理: %1 件").arg(total - tables.size()),
               MB_ICONINFORMATION);
        return;
    }
    MsgBox(QStringLiteral("統計情報の収集が完了しました。"), MB_ICONINFORMATION);
}
