/*
 * Runs a modal window for choosing and editing the table that maps database objects to script file
 * names. Picking a connection looks up the entry of G_ScriptOption.NameTable for its login
 * database and puts it into the schema and name boxes; Reload and ShowTable then open that table
 * in the embedded frame fraData. The commit button creates a missing table, probes its layout and
 * records the choice; a menu item fills the table from information_schema. The owner form and
 * fraData go together: a switch of owner needs a new frame, and a change in either name box closes
 * the frame.
 */
#include "sqlexec/fnametbl.h"

#include "connections/nametableref.h"
#include "core/iconnectionwindow.h"
#include "core/imagelist.h"
#include "core/imainwindow.h"
#include "core/tabletypes.h"
#include "core/vlhelp.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "core/vlstrutil.h"
#include "db/connection.h"
#include "db/databaseerror.h"
#include "db/dataset.h"
#include "db/query.h"
#include "ui/fsoption.h"
#include "ui/vlctrls.h"
#include "ui/vlui.h"

#include <QAction>
#include <QComboBox>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace {

// Shared by two checks: btnCommitClick shows it when NameTableProbeSQL returns no statement,
// ShowTable when the select on the table fails.
const QString kNotUsable = QStringLiteral("名前TBLで設定されたテーブルが利用できる形式のテーブルではありません。\r\n"
                                          "※名前TBLの詳細についてはヘルプ→「名称変換テーブル」をご覧ください。");

// A combo box that fills its list when the user opens it.
class TDropDownCombo : public TvlNameCombo {
public:
    // DropDown runs at each opening of the list, not here, so it may use members that are set
    // later and sees the owner form of that moment.
    TDropDownCombo(QWidget* Parent, std::function<void()> DropDown) : TvlNameCombo(Parent), FDropDown(std::move(DropDown))
    {
        setEditable(true);
        // An editable QComboBox brings a completer that ignores case by default; without it a
        // typed name is not completed to an entry spelled in another case.
        setCompleter(nullptr);
        setMaxVisibleItems(20);
        // Enter in the edit field would otherwise add the typed text to the list, which is to hold
        // what FDropDown supplied.
        setInsertPolicy(QComboBox::NoInsert);
    }

protected:
    void showPopup() override
    {
        // The name is taken before the list is refilled and put back afterwards, so opening the
        // list does not change what the user entered.
        const QString name = Name();
        CatchAndShow([this] { FDropDown(); });
        SetName(name);
        TvlNameCombo::showPopup();
    }

private:
    std::function<void()> FDropDown;
};

// The select-list the script output reads, of a table already quoted.
QString ReadSQL(const QString& Table)
{
    // Table goes into the statement as it is, so the caller quotes it, as QuotedTable does. The
    // four columns match those of NameTableCreateSQL; a table lacking one makes the select fail,
    // and ShowTable relies on that.
    return QStringLiteral("select db, object_name, object_type, script_name from ") + Table;
}

}  // namespace

QString NameTableCreateSQL(const QString& Schema, const QString& Table)
{
    // The binary collation keeps names apart that differ only in case, so `CaseT` and `caset` can
    // each have a row. The table has no unique key: repeated rows are held off by the "not exists"
    // in mnuInstDataClick, not by the table.
    return QStringLiteral("create table ") + QuoteIdentifierIfNeeded(Schema) + u'.' + QuoteIdentifierIfNeeded(Table)
           + QStringLiteral("(  db varchar(255) collate utf8mb4_bin,"
                            "  object_name varchar(255) collate utf8mb4_bin,"
                            "  object_type varchar(255) collate utf8mb4_bin,"
                            "  script_name varchar(255) collate utf8mb4_bin)"
                            "  character set = utf8mb4");
}

void TfrmNameTable::Register()
{
    // Callers open the window through this global hook, so Register has to run before the hook is
    // first used.
    G_ShowNameTableWindow = [](IConnectionWindow* Owner) { ShowWindow(Owner); };
}

void TfrmNameTable::ShowWindow(IConnectionWindow* AOwner)
{
    // Blocks until the window is closed. The form is a local of this function, so nothing may keep
    // a pointer to it after the return.
    IMainWindow* main = MainWindow();
    QWidget* parent = main ? main->Widget() : (AOwner ? AOwner->Widget() : nullptr);
    TfrmNameTable frm(parent, AOwner);
    frm.CreateTaskButton();
    frm.FillConnectionCombo();
    // Setting the combo's index in code does not emit activated, so the first selection is handled
    // by a direct call.
    CatchAndShow([&frm] { frm.cmbDBNameSelect(); });
    frm.setWindowModality(Qt::ApplicationModal);
    PlaceFormOnDesktop(&frm, -1, -1);
    QEventLoop loop;
    frm.FModalLoop = &loop;
    frm.show();
    // If the window was closed again during show(), FormClose has already called quit() on a loop
    // that was not running, which has no effect; exec() would then wait for a close that has
    // already happened.
    if (frm.isVisible())
        loop.exec();
    // The loop is destroyed before frm, being declared after it; the pointer must not outlive it.
    frm.FModalLoop = nullptr;
}

TfrmNameTable::TfrmNameTable(QWidget* Parent, IConnectionWindow* Owner) : TvlForm(nullptr, Parent)
{
    // Has to come before BuildUi, whose call of RecreateFrame makes a frame only when there is an
    // owner form.
    SetOwnerForm(Owner);
    setObjectName(QStringLiteral("frmNameTable"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint);
    setWindowTitle(QStringLiteral("スクリプト名テーブル"));
    SetHelpContext(this, 50300);
    BuildUi();
    resize(640, 420);
}

TfrmNameTable::~TfrmNameTable() = default;

void TfrmNameTable::BuildUi()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    VL_NAMED(tolCmd, new QToolBar(this));
    tolCmd->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    VL_NAMED(popDataGenerate, new QMenu(this));
    VL_ACTION(this, mnuInstData, QStringLiteral("初期データ登録"), QStringLiteral("初期データ登録|初期データを登録します。"), 40);
    popDataGenerate->addAction(mnuInstData);
    VL_NAMED(btnCommit, new QToolButton(tolCmd));
    btnCommit->setText(QStringLiteral("登録(&C)"));
    btnCommit->setIcon(ImageIcon(16));
    btnCommit->setMenu(popDataGenerate);
    btnCommit->setPopupMode(QToolButton::MenuButtonPopup);
    VL_NAMED(btnExit, new QToolButton(tolCmd));
    btnExit->setText(QStringLiteral("終了(&X)"));
    btnExit->setIcon(ImageIcon(43));
    for (QToolButton* b : {btnCommit, btnExit}) {
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setMinimumWidth(78);
        tolCmd->addWidget(b);
    }
    root->addWidget(tolCmd);

    // The toolbar must already be at index 0 of the layout and mnuInstData must exist, since
    // RecreateFrame inserts at index 1 and calls UpdateActions.
    RecreateFrame();

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(4, 4, 4, 4);
    VL_NAMED(cmbDBName, new QComboBox(this));
    cmbDBName->setMinimumWidth(200);
    ComboBoxDBNameDrawItem(cmbDBName);
    VL_NAMED(cmbSchema, new TDropDownCombo(this, [this] {
                 QStringList names;
                 if (OwnerForm())
                     OwnerForm()->GetDatabase(names);
                 cmbSchema->SetNames(names);
             }));
    // Lists the tables of the schema that stands in cmbSchema when the list is opened, so a
    // changed schema takes effect at the next opening. Without an owner form the list is empty.
    VL_NAMED(cmbName, new TDropDownCombo(this, [this] {
                 QStringList names;
                 if (OwnerForm())
                     OwnerForm()->GetObject(names, cmbSchema->Name(), QStringLiteral("TABLE"), QString());
                 cmbName->SetNames(names);
             }));
    cmbSchema->SetAutoSave(true);
    cmbName->SetAutoSave(true);
    bottom->addWidget(new QLabel(QStringLiteral("　接続先"), this));
    bottom->addWidget(cmbDBName, 1);
    bottom->addWidget(new QLabel(QStringLiteral("データベース"), this));
    bottom->addWidget(cmbSchema, 1);
    bottom->addWidget(new QLabel(QStringLiteral("名前"), this));
    bottom->addWidget(cmbName, 1);
    root->addLayout(bottom);

    connect(btnCommit, &QToolButton::clicked, this, [this] { CatchAndShow([this] { btnCommitClick(); }); });
    connect(btnExit, &QToolButton::clicked, this, &QWidget::close);
    connect(mnuInstData, &QAction::triggered, this, [this] { CatchAndShow([this] { mnuInstDataClick(); }); });
    connect(cmbDBName, &QComboBox::activated, this, [this] { CatchAndShow([this] { cmbDBNameSelect(); }); });
    // Another table: what the frame shows is no longer it.
    for (TvlComboBox* combo : {cmbSchema, cmbName})
        connect(combo, &QComboBox::editTextChanged, this, [this] {
            // There is no frame while the window has no owner form.
            if (fraData)
                fraData->Close();
            UpdateActions();
        });
    UpdateActions();
}

// The frame's query lives on the session of its making, so another connection gets a frame of
// its own.
void TfrmNameTable::RecreateFrame()
{
    // The cast holds because BuildUi installs a QVBoxLayout. Deleting the old frame also takes it
    // out of the layout, and fraData is null from then on if no owner form allows a new one.
    auto* root = static_cast<QVBoxLayout*>(layout());
    delete fraData;
    fraData = nullptr;
    if (!OwnerForm())
        return;
    VL_NAMED(fraData, new TfraData(this, this));
    // Index 1 is directly below the toolbar, whether or not the row of boxes has been added yet.
    root->insertWidget(1, fraData, 1);
    UpdateActions();
}

void TfrmNameTable::UpdateActions()
{
    // Initial data can be inserted only while the frame has a table open, so this is called again
    // wherever the frame is replaced or the names are edited.
    mnuInstData->setEnabled(fraData && fraData->Active());
}

db::Connection& TfrmNameTable::DataConnection()
{
    // The result is a reference and cannot express "no connection", hence the exception.
    if (!OwnerForm())
        throw db::DatabaseError(db::DatabaseError::NotConnected, QString(), QStringLiteral("接続がありません。"));
    return OwnerForm()->dbsMain();
}

void TfrmNameTable::FillConnectionCombo()
{
    const QSignalBlocker block(cmbDBName);
    cmbDBName->clear();
    // With no owner form the search runs for -1.
    const int sid = OwnerForm() ? OwnerForm()->MYSID() : -1;
    QList<QPair<QString, IConnectionWindow*>> items;
    if (MainWindow())
        items = MainWindow()->ConnectionItems();
    else if (OwnerForm())
        items.append({OwnerForm()->dbsMain().params().user + QStringLiteral(" @ ") + OwnerForm()->SID(), OwnerForm()});
    // Stays -1 when no item has the owner's MYSID. The combo then shows no selection, which
    // cmbDBNameSelect ignores and DBChange takes as the reason to close the window.
    int selected = -1;
    for (const auto& [text, form] : std::as_const(items)) {
        cmbDBName->addItem(text, QVariant::fromValue(form));
        if (selected < 0 && form && form->MYSID() == sid)
            selected = cmbDBName->count() - 1;
    }
    cmbDBName->setCurrentIndex(selected);
}

void TfrmNameTable::cmbDBNameSelect()
{
    const int i = cmbDBName->currentIndex();
    auto* form = i >= 0 ? cmbDBName->itemData(i).value<IConnectionWindow*>() : nullptr;
    if (!form)
        return;
    // The frame is kept when the same connection is picked again; it is rebuilt for another
    // connection or when none exists yet.
    if (form != OwnerForm() || !fraData) {
        SetOwnerForm(form);
        RecreateFrame();
    }
    fraData->Close();
    // The login database is the key here and in btnCommitClick, so each login database has its own
    // entry.
    const TNameTableRef ref = ParseNameTable(NameTableEntry(G_ScriptOption.NameTable, form->LoginDatabase()));
    {
        // Both names are set as one step; unblocked, each would run the editTextChanged handler,
        // the first time with the new schema beside the old table name.
        const QSignalBlocker schemaBlock(cmbSchema);
        const QSignalBlocker nameBlock(cmbName);
        // An entry without a schema refers to the login database: table "names" with login
        // database "app" shows as app and names.
        cmbSchema->SetName(ref.Schema.isEmpty() ? form->LoginDatabase() : ref.Schema);
        cmbName->SetName(ref.Table);
    }
    setWindowTitle(QStringLiteral("スクリプト名テーブル編集 - ") + VisibleControls(cmbSchema->Name() + u'.' + cmbName->Name())
                   + QStringLiteral(" @ ") + form->SID());
    SetTaskCaption(VisibleControls(cmbName->Name()));
    Reload(nullptr);
}

QString TfrmNameTable::QuotedTable() const
{
    // For use inside statements. Parameters, SetTableName and the stored entry take the plain
    // names instead.
    return QuoteIdentifierIfNeeded(cmbSchema->Name()) + u'.' + QuoteIdentifierIfNeeded(cmbName->Name());
}

bool TfrmNameTable::TableExists()
{
    // Needs an owner form, which both callers check first. The names are bound as parameters and
    // so stay unquoted. Views are listed in information_schema.tables too, so a view of that name
    // also counts as existing.
    db::DataSet& found = OwnerForm()->OpenSQL(
        QStringLiteral("select table_name from information_schema.tables where table_schema = :TABLE_SCHEMA and table_name = :TABLE_NAME"),
        {cmbSchema->Name(), cmbName->Name()});
    // One row is enough to answer the question.
    found.fetchMore(1);
    return !found.isEmpty();
}

void TfrmNameTable::Reload(QObject*)
{
    // Empty boxes are normal when no table is recorded for the login database. In that case, and
    // when the table does not exist, the frame is left as it is without a message; creating a
    // table is left to btnCommitClick.
    if (!OwnerForm() || !fraData || cmbSchema->Name().isEmpty() || cmbName->Name().isEmpty())
        return;
    if (!TableExists())
        return;
    ShowTable();
}

void TfrmNameTable::ShowTable()
{
    fraData->Close();
    // The layout is checked before the frame runs the statement: the frame would report the
    // server's error, where the user needs to hear what kind of table is expected.
    try {
        // "limit 0" makes the server resolve the table and its four columns without sending rows.
        OwnerForm()->OpenSQL(ReadSQL(QuotedTable()) + QStringLiteral(" limit 0"));
    } catch (const db::DatabaseError&) {
        MsgBox(kNotUsable, MB_ICONWARNING);
        UpdateActions();
        return;
    }
    fraData->SetSQL(ReadSQL(QuotedTable()));
    fraData->Prepare();
    fraData->Open();
    fraData->SetTableName(cmbSchema->Name() + u'.' + cmbName->Name());
    UpdateActions();
}

void TfrmNameTable::btnCommitClick()
{
    // The checks run from cheap to costly: empty boxes, a name the probe refuses, existence, then
    // layout. The entry is stored only at the end, so a return or an exception on the way leaves
    // the old one in place.
    if (cmbName->Name().isEmpty()) {
        MsgBox(QStringLiteral("名前を入力して下さい。"), MB_ICONWARNING);
        cmbName->setFocus();
        return;
    }
    if (cmbSchema->Name().isEmpty()) {
        MsgBox(QStringLiteral("スキーマ名を入力して下さい。"), MB_ICONWARNING);
        cmbSchema->setFocus();
        return;
    }
    IConnectionWindow* owner = OwnerForm();
    if (!owner)
        return;
    const QString schema = cmbSchema->Name();
    const QString table = cmbName->Name();
    // The script output reads only tables it can name safely; one it would refuse is not made.
    const QString probe = NameTableProbeSQL(schema + u'.' + table);
    if (probe.isEmpty()) {
        MsgBox(kNotUsable, MB_ICONWARNING);
        return;
    }
    if (!TableExists()) {
        if (MsgBox(QStringLiteral("テーブルが見つかりません。新規作成しますか？"), MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        // A refusal (privileges, a lost connection) reaches the user; nothing is stored.
        owner->ExecuteSQL(NameTableCreateSQL(schema, table));
    }
    try {
        owner->OpenSQL(probe);
    } catch (const db::DatabaseError& e) {
        // Only a missing column means a wrong layout. Other errors, such as a lost connection, are
        // thrown on to the CatchAndShow around the click handler.
        if (!e.message().contains(QStringLiteral("Unknown column")))
            throw;
        MsgBox(QStringLiteral("テーブルレイアウトが一致しません。"), MB_ICONWARNING);
        return;
    }
    ShowTable();
    // Stored unquoted as schema and table joined by a dot, for example app.names; cmbDBNameSelect
    // splits it again with ParseNameTable.
    SetNameTableEntry(G_ScriptOption.NameTable, owner->LoginDatabase(), schema + u'.' + table);
}

void TfrmNameTable::mnuInstDataClick()
{
    // An active frame shows that ShowTable has opened the table with its four columns, which the
    // insert below writes to.
    if (!fraData || !fraData->Active() || !OwnerForm())
        return;
    bool all = false;
    // The dialog writes the state of the check box through the pointer, so "all" has its final
    // value only after the call; the lambda below copies it after that.
    const TvlCheckList checks{{QStringLiteral("全オブジェクトを登録する(非チェック時は所有オブジェクトのみ)"), &all}};
    if (MsgBoxWithChecks(QStringLiteral("初期データを登録しますか？"), MB_YESNO | MB_ICONQUESTION, checks) != IDYES)
        return;
    const QString t = QuotedTable();
    // Each part filters on the column the server looks tables up by (an index, trigger or
    // constraint lives in its table's schema, so the rows are the same): on any other column it
    // opens every table of the server, and one that another session is altering then fails the
    // whole insert in strict mode.
    const QString s = QStringLiteral(":SCHEMA");
    // The parts are joined without a distinct union: that compares the catalog's case-blind
    // names and would store one of `CaseT` and `caset`. Each part gives an object once (an index
    // by its first column).
    const auto more = [all, &s](const QString& Where) {
        // Closes one part and joins the next. Where must bring the fitting connector: " and" after
        // a part that already has a condition, " where" for the triggers, which have none. For all
        // objects it is dropped, leaving just " union all".
        return all ? QStringLiteral(" union all") : Where + s + QStringLiteral(" union all");
    };
    // Index and constraint names may repeat from table to table, so the table is added: the
    // primary key of orders becomes PRIMARY(orders) with the script PRIMARY(orders).SQL. It
    // arrives once as INDEX and once as CONSTRAINT, which is why "not exists" compares the type as
    // well as db and name. That condition also lets the command run repeatedly: objects already
    // registered keep their rows and script names, and only new ones are added. The last part ends
    // without " union all" because the derived table closes after it.
    const QStringList lines = {
        QStringLiteral("insert into ") + t,
        QStringLiteral("select db, object_name, object_type, script_name from"),
        QStringLiteral("(select table_schema as db, table_name as object_name, 'TABLE' as object_type, concat(table_name, '.SQL') as script_name from information_schema.tables where ")
            + UserTableCondition(VersionTextIsMariaDB(OwnerForm()->dbsMain().serverVersion())),
        more(QStringLiteral(" and table_schema = ")),
        QStringLiteral("select index_schema as db, concat(index_name, '(', table_name, ')') as object_name, 'INDEX' as object_type, concat(index_name, '(', table_name, ').SQL') as script_name from information_schema.statistics where seq_in_index = 1"),
        more(QStringLiteral(" and table_schema = ")),
        QStringLiteral("select table_schema as db, table_name as object_name, 'VIEW' as object_type, concat(table_name, '.SQL') as script_name from information_schema.tables where table_type = 'VIEW'"),
        more(QStringLiteral(" and table_schema = ")),
        QStringLiteral("select routine_schema as db, routine_name as object_name, 'PROCEDURE' as object_type, concat(routine_name, '.SQL') as script_name from information_schema.routines where routine_type = 'PROCEDURE'"),
        more(QStringLiteral(" and routine_schema = ")),
        QStringLiteral("select routine_schema as db, routine_name as object_name, 'FUNCTION' as object_type, concat(routine_name, '.SQL') as script_name from information_schema.routines where routine_type = 'FUNCTION'"),
        more(QStringLiteral(" and routine_schema = ")),
        QStringLiteral("select trigger_schema as db, trigger_name as object_name, 'TRIGGER' as object_type, concat(trigger_name, '.SQL') as script_name from information_schema.triggers"),
        more(QStringLiteral(" where event_object_schema = ")),
        QStringLiteral("select constraint_schema as db, concat(constraint_name, '(', table_name, ')') as object_name, 'CONSTRAINT' as object_type, concat(constraint_name, '(', table_name, ').SQL') as script_name from information_schema.table_constraints"),
        all ? QString() : QStringLiteral(" where table_schema = ") + s,
        QStringLiteral(") as A"),
        QStringLiteral("where not exists (select 1 from ") + t
            + QStringLiteral(" as N where N.db = A.db and N.object_name = A.object_name and N.object_type = A.object_type)"),
    };
    // Reload opens the frame again with the new rows. If the insert throws, Reload is not reached
    // and the frame stays closed.
    fraData->Close();
    db::Query query(OwnerForm()->dbsMain(), lines.join(u'\n'));
    // For all objects the statement contains no :SCHEMA, so nothing is bound; otherwise this one
    // value serves all seven parts.
    if (!all)
        query.setParam(QStringLiteral("SCHEMA"), cmbSchema->Name());
    query.execute();
    Reload(nullptr);
    // The session does not commit by itself: the rows are this session's alone until it does.
    if (OwnerForm()->dbsMain().inTransaction())
        MsgBox(QStringLiteral("初期データを登録しました。\nコミットするまで確定されません（ロールバックで取り消されます）。"),
               MB_ICONINFORMATION);
}

void TfrmNameTable::DBChange(QObject*)
{
    // The refill looks for the owner's MYSID among the present connections; finding none means the
    // connection is gone, and the window closes.
    FillConnectionCombo();
    if (cmbDBName->currentIndex() < 0 || !OwnerForm())
        close();
}

void TfrmNameTable::RestoreWindowSize()
{
    // The key has to equal the one in SaveWindowSize for the saved layout to be found.
    RestoreWindowLayout(QStringLiteral("NAMETABLE"));
}

void TfrmNameTable::SaveWindowSize()
{
    SaveWindowLayout(QStringLiteral("NAMETABLE"));
}

void TfrmNameTable::FormClose(TCloseAction& Action)
{
    // ShowWindow owns the window; closing ends its modal loop.
    if (fraData)
        fraData->Close();
    // The form is a local of ShowWindow, so closing may only hide it; deleting it here would
    // destroy it twice.
    Action = caHide;
    // Null while ShowWindow has not yet set up its loop and after the loop has ended.
    if (FModalLoop)
        FModalLoop->quit();
}
