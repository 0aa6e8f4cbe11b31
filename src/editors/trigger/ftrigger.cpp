#include "editors/trigger/ftrigger.h"

#include "connections/definitionrefs.h"
#include "connections/fddlpreview.h"
#include "connections/fobject.h"
#include "connections/objectwindows.h"
#include "connections/scriptorder.h"
#include "core/imagelist.h"
#include "core/imainwindow.h"
#include "core/typedname.h"
#include "core/vlconst.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "core/vlregistry.h"
#include "core/vlstrutil.h"
#include "db/connection.h"
#include "db/databaseerror.h"
#include "db/dataset.h"
#include "editors/common/objectwindow.h"
#include "editors/common/rcross.h"
#include "editors/common/replacedefinition.h"
#include "connections/creationcontext.h"
#include "editors/common/servertext.h"
#include "sqlexec/fmemoframe.h"
#include "ui/dropdowncombo.h"
#include "ui/vlctrls.h"
#include "ui/vlmemo.h"
#include "ui/vlui.h"
#include "ui/waitcursor.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace {

void SetEditorText(TfraMemo* Frame, const QString& Text)
{
    TvlMemo* editor = Frame->Editor();
    editor->setText(Text);
    editor->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    editor->setCursorPosition(0, 0);
    editor->Save();
}

// What the CREATE TRIGGER text is made of, as the window's controls hold it.
struct TTriggerText {
    QString Definer;
    QString Name;
    bool After = false;
    /// "insert", "update", "delete" (empty: none chosen).
    QString Event;
    QString Table;
    /// The trigger named by FOLLOWS (Follows) or PRECEDES; empty for neither.
    QString OrderName;
    bool Follows = false;
    QString Body;
};

QStringList TriggerCreateLines(const TTriggerText& T, const QString& Prefix)
{
    QStringList lines{QStringLiteral("create")};
    if (!T.Definer.isEmpty()) {
        const qsizetype at = T.Definer.lastIndexOf(QLatin1Char('@'));
        const QString user = at < 0 ? T.Definer : T.Definer.left(at);
        const QString host = at < 0 ? QString() : T.Definer.mid(at + 1);
        QString line = QStringLiteral("definer = ") + QuoteIdentifierIfNeeded(user);
        if (host != QLatin1String("%"))
            line += QLatin1Char('@') + QuoteIdentifierIfNeeded(host);
        lines.append(line);
    }
    lines.append(QStringLiteral("trigger ") + Prefix + QuoteIdentifierIfNeeded(T.Name));
    lines.append((T.After ? QStringLiteral("after ") : QStringLiteral("before "))
                 + (T.Event.isEmpty() ? QString() : T.Event + u' '));
    lines.append(QStringLiteral("on ") + Prefix + QuoteIdentifierIfNeeded(T.Table) + QStringLiteral(" for each row "));
    if (!T.OrderName.isEmpty())
        lines.append((T.Follows ? QStringLiteral("follows ") : QStringLiteral("precedes "))
                     + QuoteIdentifierIfNeeded(T.OrderName));
    // The body is one entry: a ";" line inside it belongs to the body, not to the list.
    lines.append(T.Body);
    lines.append(QStringLiteral(";"));
    return lines;
}

// The order box's choices for trigger Self at position Order among Rows (name, action_order of
// the triggers of its table, timing and event, in order): the others, and the one that follows.
struct TOrderChoice {
    QStringList Others;
    QString Following;
};

TOrderChoice OrderChoice(const std::vector<QStringList>& Rows, const QString& Self, int Order)
{
    TOrderChoice c;
    for (const QStringList& r : Rows) {
        if (r.value(0) != Self)
            c.Others.append(r.value(0));
        if (r.value(1).toInt() == Order + 1)
            c.Following = r.value(0);
    }
    return c;
}

}  // namespace

QString TfrmTrigger::CaptionFor(const QString& Schema, const QString& ObjectName, const QString& SID)
{
    return QStringLiteral("TRIGGER - ") + Schema + QLatin1Char('.') + ObjectName + QStringLiteral(" @ ") + SID;
}

TfrmTrigger* TfrmTrigger::Create(TfrmObject& AOwner, const QString& Schema, const QString& ObjectName,
                                 TOpenMode OpenMode, const QString& TableName)
{
    return OpenObjectWindow<TfrmTrigger>(
        CaptionFor(Schema, ObjectName, AOwner.SID()), [&] { return new TfrmTrigger(AOwner, false); },
        [&](TfrmTrigger& Form) {
            // Filling the controls is no change of the user's, and the first tab is loaded below.
            Form.FLoading = true;
            Form.cmbSchema->SetName(Schema);
            // A name typed in another case than the option's is shown and kept as it stands.
            Form.txtName->setProperty("caseInput", Form.UseUpperName() ? ObjectName == ObjectName.toUpper()
                                                                       : ObjectName == ObjectName.toLower());
            Form.txtName->SetName(ObjectName);
            switch (OpenMode) {
            case omSource: Form.SelectPage(Form.tabSource); break;
            case omCross: Form.SelectPage(Form.tabCross); break;
            default: Form.SelectPage(Form.tabDefine); break;
            }
            Form.SetIsNew(ObjectName.isEmpty());
            if (Form.IsNew()) {
                Form.cmbTableOwner->SetName(Schema);
                Form.cmbTableName->SetName(TableName);
                SetEditorText(Form.fraBodyMemo, QStringLiteral("begin\r\nend;"));
            }
            Form.FLoading = false;
            Form.pagObjectChange();
        });
}

void TfrmTrigger::GetScript(TfrmObject& AOwner, const QString& Schema, const QString& ObjectName, QIODevice& Stream)
{
    // The catalog reads and the builder of the window's source tab: a window per trigger would
    // cost far more than both. A bare form gives the text mode's schema prefix.
    TvlForm form(&AOwner);
    form.SourceMode = smText;
    db::Connection& con = AOwner.dbsMain();
    AOwner.CloseSQL();
    // Read whole, whatever the session's character set, as the window reads the body.
    const std::vector<QStringList> rows = ReadWholeCatalogRows(con, TriggerQuery(), {Schema, ObjectName});
    if (rows.empty())
        return;
    const QStringList& row = rows.front();
    // The window's radio buttons: the last word found wins, BEFORE and INSERT when none is.
    const QString timing = row.value(2).toUpper();
    const QString event = row.value(3).toUpper();
    TTriggerText t;
    t.Definer = row.value(8);
    t.Name = ObjectName;
    t.After = timing.contains(QLatin1String("AFTER"));
    t.Event = event.contains(QLatin1String("UPDATE"))   ? QStringLiteral("update")
              : event.contains(QLatin1String("DELETE")) ? QStringLiteral("delete")
                                                         : QStringLiteral("insert");
    t.Table = row.value(5);
    t.Body = row.value(6);
    // The clause the server shows, the trigger's own: one made up from the action order could
    // name a trigger the script makes later.
    const std::vector<QStringList> create = ReadWholeCatalogRows(
        con, QStringLiteral("show create trigger ") + QuoteIdentifier(Schema) + QLatin1Char('.') + QuoteIdentifier(ObjectName));
    if (!create.empty()) {
        const auto [clause, target] = TriggerOrderClause(create.front().value(2));
        if (clause != TTriggerClause::None) {
            t.OrderName = target;
            t.Follows = clause == TTriggerClause::Follows;
        }
    }
    // Lines end in CR LF, but the body is the server's text and keeps its own line breaks and
    // empty lines: a body written otherwise would come back as another trigger.
    QStringList lines = TriggerCreateLines(t, form.SchemaPrefix(Schema));
    if (G_ScriptOption.NullLine) {
        // As the routine writer: the user's option drops the body's empty lines too.
        lines = lines.join(QLatin1Char('\n')).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(QLatin1Char('\n'));
        RemoveEmptyLines(lines);
    }
    WriteScriptText(Stream, lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

std::shared_ptr<void> TfrmTrigger::PrepareScripts(TfrmObject& AOwner, const QList<TObjectScriptArgs>& Objects)
{
    // The catalog query of each trigger: a run over thousands reads it once a schema.
    const QStringList schemas = SchemasWithSeveral(Objects);
    if (schemas.isEmpty())
        return nullptr;
    const QList<TCatalogQuery> queries = {
        {TriggerQuery(), {QStringLiteral("trigger_name")}},
    };
    return std::make_shared<TCatalogPrefetch>(AOwner.dbsMain(), queries, schemas);
}

void TfrmTrigger::Register()
{
    TObjectWindowClass cls;
    cls.Create = [](TfrmObject& Owner, const TObjectWindowArgs& Args) -> QWidget* {
        return TfrmTrigger::Create(Owner, Args.Database, Args.ObjectName, Args.OpenMode, Args.TableName);
    };
    cls.GetScript = [](TfrmObject& Owner, const TObjectScriptArgs& Args, QIODevice& Stream) {
        TfrmTrigger::GetScript(Owner, Args.Database, Args.ObjectName, Stream);
    };
    RegisterObjectWindowClass(QStringLiteral("TfrmTrigger"), cls);
    RegisterObjectScriptPreparer(QStringLiteral("TfrmTrigger"), &TfrmTrigger::PrepareScripts);
}

TfrmTrigger::TfrmTrigger(TfrmObject& AOwner, bool Hidden)
    : TvlObjectForm(&AOwner)
{
    if (!Hidden)
        CreateTaskButton();
    SetObjType(otTrigger);
    BuildForm();
    BuildActions();
    PrepareQueries();
    FOrder = 1;
    FDefiner.clear();
}

TfrmTrigger::~TfrmTrigger() = default;

bool TfrmTrigger::JumpToSourceLine(int Line)
{
    // Only the source tab holds the whole CREATE text the comment check numbered.
    if (pagObject->currentWidget() != tabSource)
        return false;
    fraSourceMemo->Editor()->Jump(Line);
    return true;
}

void TfrmTrigger::BuildForm()
{
    setWindowTitle(QStringLiteral("TRIGGER - 新規"));
    resize(760, 520);
    QVBoxLayout* root = BuildHead();
    auto* schema = new TvlNameDropDownCombo;
    VL_NAMED(cmbSchema, schema);
    AddSchemaAndName(cmbSchema, 180);
    BuildPages(root);

    tabDefine = new QWidget;
    tabDefine->setObjectName(QStringLiteral("tabDefine"));
    auto* def = new QVBoxLayout(tabDefine);
    def->setContentsMargins(4, 4, 4, 4);
    grpHead = new QGroupBox(QStringLiteral("起動条件"), tabDefine);
    grpHead->setObjectName(QStringLiteral("grpHead"));
    auto* head = new QGridLayout(grpHead);
    head->addWidget(new QLabel(QStringLiteral("データベース"), grpHead), 0, 0);
    auto* tableOwner = new TvlNameDropDownCombo(grpHead);
    cmbTableOwner = tableOwner;
    cmbTableOwner->setObjectName(QStringLiteral("cmbTableOwner"));
    cmbTableOwner->setMinimumWidth(160);
    head->addWidget(cmbTableOwner, 0, 1);
    head->addWidget(new QLabel(QStringLiteral("テーブル"), grpHead), 0, 2);
    auto* tableName = new TvlNameDropDownCombo(grpHead);
    cmbTableName = tableName;
    cmbTableName->setObjectName(QStringLiteral("cmbTableName"));
    cmbTableName->setMinimumWidth(200);
    head->addWidget(cmbTableName, 0, 3, 1, 3);

    // Each set of radio buttons sits on its own panel, which makes the set exclusive.
    const auto radios = [this](const QStringList& names, const QStringList& texts, QWidget*& panel) {
        panel = new QWidget(grpHead);
        auto* lay = new QHBoxLayout(panel);
        lay->setContentsMargins(0, 0, 0, 0);
        QList<TvlRadioButton*> list;
        for (qsizetype i = 0; i < names.size(); ++i) {
            auto* r = new TvlRadioButton(texts[i], panel);
            r->setObjectName(names[i]);
            lay->addWidget(r);
            list.append(r);
        }
        lay->addStretch();
        list.first()->setChecked(true);
        return list;
    };
    QWidget* timing = nullptr;
    QWidget* event = nullptr;
    QWidget* orderDir = nullptr;
    const auto t = radios({QStringLiteral("rdoBefore"), QStringLiteral("rdoAfter")},
                          {QStringLiteral("前"), QStringLiteral("後")}, timing);
    rdoBefore = t[0];
    rdoAfter = t[1];
    const auto e = radios({QStringLiteral("rdoInsert"), QStringLiteral("rdoUpdate"), QStringLiteral("rdoDelete")},
                          {QStringLiteral("INSERT"), QStringLiteral("UPDATE"), QStringLiteral("DELETE")}, event);
    rdoInsert = e[0];
    rdoUpdate = e[1];
    rdoDelete = e[2];
    const auto o = radios({QStringLiteral("rdoOrderBefore"), QStringLiteral("rdoOrderAfter")},
                          {QStringLiteral("前"), QStringLiteral("後")}, orderDir);
    rdoOrderBefore = o[0];
    rdoOrderAfter = o[1];
    head->addWidget(new QLabel(QStringLiteral("タイミング"), grpHead), 1, 0);
    head->addWidget(timing, 1, 1);
    head->addWidget(new QLabel(QStringLiteral("イベント"), grpHead), 1, 2);
    head->addWidget(event, 1, 3, 1, 3);
    head->addWidget(new QLabel(QStringLiteral("優先度"), grpHead), 2, 0);
    auto* order = new TvlDropDownCombo(grpHead);
    cmbOrder = order;
    cmbOrder->setObjectName(QStringLiteral("cmbOrder"));
    cmbOrder->setMinimumWidth(160);
    head->addWidget(cmbOrder, 2, 1);
    head->addWidget(new QLabel(QStringLiteral("の"), grpHead), 2, 2);
    head->addWidget(orderDir, 2, 3);
    head->setColumnStretch(5, 1);
    def->addWidget(grpHead);
    fraBodyMemo = new TfraMemo(tabDefine);
    fraBodyMemo->setObjectName(QStringLiteral("fraBodyMemo"));
    def->addWidget(fraBodyMemo, 1);

    tabSource = new QWidget;
    tabSource->setObjectName(QStringLiteral("tabSource"));
    auto* src = new QVBoxLayout(tabSource);
    src->setContentsMargins(0, 0, 0, 0);
    fraSourceMemo = new TfraMemo(tabSource);
    fraSourceMemo->setObjectName(QStringLiteral("fraSourceMemo"));
    src->addWidget(fraSourceMemo);
    tabCross = new QWidget;
    tabCross->setObjectName(QStringLiteral("tabCross"));
    auto* cross = new QVBoxLayout(tabCross);
    cross->setContentsMargins(0, 0, 0, 0);
    fraCross = new TfraCross(this, tabCross);
    cross->addWidget(fraCross);
    pagObject->addTab(tabDefine, QStringLiteral("定義情報"));
    pagObject->addTab(tabSource, QStringLiteral("ソース"));
    pagObject->addTab(tabCross, QStringLiteral("相関"));

    schema->OnDropDown = [this] {
        QStringList names;
        if (Owner())
            Owner()->GetDatabase(names);
        cmbSchema->SetNames(names);
    };
    tableOwner->OnDropDown = [this] {
        QStringList names;
        if (Owner())
            Owner()->GetDatabase(names);
        names.sort();
        cmbTableOwner->SetNames(names);
    };
    tableName->OnDropDown = [this] {
        QStringList names;
        if (Owner())
            Owner()->GetObject(names, cmbTableOwner->Name(), QStringLiteral("TABLE"), QString());
        names.sort();
        cmbTableName->SetNames(names);
    };
    order->OnDropDown = [this] { FillOrderList(); };

    connect(txtName, &QLineEdit::textEdited, this, [this] {
        if (txtName->property("caseInput").toBool()) {
            // The name's letters, not the codes the box shows for its invisible characters.
            const QString name = txtName->Name();
            const QString converted = UseUpperName() ? name.toUpper() : name.toLower();
            if (converted != name) {
                const int pos = txtName->cursorPosition();
                txtName->SetName(converted);
                txtName->setCursorPosition(pos);
            }
        }
        OnChange();
    });
    for (QComboBox* combo : std::initializer_list<QComboBox*>{cmbSchema, cmbTableOwner, cmbTableName, cmbOrder})
        connect(combo, &QComboBox::editTextChanged, this, &TfrmTrigger::OnChange);
    for (TvlRadioButton* r : {rdoBefore, rdoAfter, rdoInsert, rdoUpdate, rdoDelete, rdoOrderBefore, rdoOrderAfter})
        connect(r, &QAbstractButton::toggled, this, &TfrmTrigger::OnChange);
    connect(fraBodyMemo->Editor(), &QsciScintilla::textChanged, this, &TfrmTrigger::OnChange);
    connect(fraSourceMemo->Editor(), &QsciScintilla::textChanged, this, &TfrmTrigger::OnChange);
}

void TfrmTrigger::BuildActions()
{
    BuildCommands(QStringLiteral("TRIGGER(&O)"));
    ShowCommands({actCompile, actDelete, actRefresh, actExit});
}

void TfrmTrigger::UpdateActions()
{
    if (!actCompile)
        return;
    actCompile->setEnabled(Modified() || pagObject->currentWidget() == tabSource);
    actDelete->setEnabled(!IsNew());
    actRefresh->setEnabled(true);
}

void TfrmTrigger::OnChange()
{
    if (FLoading)
        return;
    SetModified(true);
    UpdateActions();
}

QString TfrmTrigger::TriggerQuery()
{
    return QStringLiteral(
        "select trigger_schema,trigger_name,action_timing,event_manipulation,event_object_schema,"
        "event_object_table,action_statement,action_order,definer from information_schema.triggers where "
        "trigger_schema = :TRIGGER_SCHEMA and trigger_name = :TRIGGER_NAME");
}

QString TfrmTrigger::TriggerOrderQuery()
{
    return QStringLiteral(
        "select trigger_name,action_order from information_schema.triggers where trigger_schema = :TRIGGER_SCHEMA "
        "and event_object_table = :EVENT_OBJECT_TABLE and action_timing = :ACTION_TIMING and "
        "event_manipulation = :EVENT_MANIPULATION order by action_order");
}

void TfrmTrigger::PrepareQueries()
{
    FQueryTrigger = TriggerQuery();
    FQueryTriggerOrder = TriggerOrderQuery();
}

void TfrmTrigger::LoadDefinition()
{
    TWaitCursor cursor;
    FLoading = true;
    struct Done {
        TfrmTrigger* t;
        ~Done()
        {
            t->FLoading = false;
            t->SetModified(false);
            t->UpdateActions();
        }
    } done{this};
    if (!IsNew()) {
        // Read whole, whatever the session's character set: a body shown with "?" in place of
        // its characters would be written back so.
        Owner()->CloseSQL();
        const std::vector<QStringList> rows =
            ReadWholeCatalogRows(Owner()->dbsMain(), FQueryTrigger, {cmbSchema->Name(), txtName->Name()});
        if (rows.empty()) {
            if (SourceMode == smShow)
                ShowDefinitionUnread(QStringLiteral("テーブルに対する TRIGGER 権限"));
            throw EAbort();
        }
        const QStringList& row = rows.front();
        const QString timing = row.value(2).toUpper();
        const QString event = row.value(3).toUpper();
        if (timing.contains(QLatin1String("BEFORE")))
            rdoBefore->setChecked(true);
        if (timing.contains(QLatin1String("AFTER")))
            rdoAfter->setChecked(true);
        if (event.contains(QLatin1String("INSERT")))
            rdoInsert->setChecked(true);
        if (event.contains(QLatin1String("DELETE")))
            rdoDelete->setChecked(true);
        if (event.contains(QLatin1String("UPDATE")))
            rdoUpdate->setChecked(true);
        cmbTableOwner->SetName(row.value(4));
        cmbTableName->SetName(row.value(5));
        const QString body = row.value(6);
        FOrder = row.value(7).toInt();
        FDefiner = row.value(8);
        SetEditorText(fraBodyMemo, body);
        FillOrderList();
        FLoadedDefine = DefineText();
    }
    if (pagObject->currentWidget() == tabSource || SourceMode == smText) {
        QStringList lines;
        BuildCreateScript(lines);
        SetEditorText(fraSourceMemo, lines.join(QLatin1Char('\n')));
        FLoadedSource = fraSourceMemo->Editor()->text();
    }
    if (pagObject->currentWidget() == tabCross && !IsNew())
        fraCross->ShowData(cmbSchema->Name(), txtName->Name());
}

void TfrmTrigger::FillOrderList()
{
    const bool loading = FLoading;
    FLoading = true;
    struct Restore {
        TfrmTrigger* t;
        bool was;
        ~Restore() { t->FLoading = was; }
    } restore{this, loading};
    cmbOrder->clear();
    cmbOrder->addItem(QString());
    cmbOrder->setEditText(QString());
    const QString timing = rdoAfter->isChecked() ? QStringLiteral("AFTER") : QStringLiteral("BEFORE");
    const QString event = rdoUpdate->isChecked()   ? QStringLiteral("UPDATE")
                          : rdoDelete->isChecked() ? QStringLiteral("DELETE")
                                                   : QStringLiteral("INSERT");
    db::DataSet& ds =
        Owner()->OpenSQL(FQueryTriggerOrder, {cmbSchema->Name(), cmbTableName->Name(), timing, event});
    ds.fetchAll();
    std::vector<QStringList> rows;
    for (qsizetype r = 0; r < ds.recordCount(); ++r)
        rows.push_back({ds.value(r, 0).toString(), ds.value(r, 1).toString()});
    Owner()->CloseSQL();
    const TOrderChoice choice = OrderChoice(rows, txtName->Name(), FOrder);
    const QString& following = choice.Following;
    const QStringList& others = choice.Others;
    cmbOrder->addItems(others);
    cmbOrder->setEditText(following);
    if (following.isEmpty() && !others.isEmpty() && !IsNew()) {
        cmbOrder->setEditText(others.last());
        rdoOrderAfter->setChecked(true);
    } else if (!following.isEmpty() && !IsNew()) {
        // The trigger that follows this one is named with PRECEDES; stated here so that a
        // choice left from an earlier load cannot turn the order round.
        rdoOrderBefore->setChecked(true);
    }
}

QString TfrmTrigger::DefineText() const
{
    // One statement: a ";" line of the body belongs to the body.
    QStringList lines;
    BuildCreateScript(lines);
    lines.removeLast();
    return lines.join(QLatin1Char('\n'));
}

void TfrmTrigger::BuildCreateScript(QStringList& Lines) const
{
    TTriggerText t;
    t.Definer = FDefiner;
    t.Name = txtName->Name();
    t.After = rdoAfter->isChecked();
    t.Event = rdoInsert->isChecked()   ? QStringLiteral("insert")
              : rdoDelete->isChecked() ? QStringLiteral("delete")
              : rdoUpdate->isChecked() ? QStringLiteral("update")
                                       : QString();
    t.Table = cmbTableName->Name();
    t.OrderName = cmbOrder->currentText();
    t.Follows = rdoOrderAfter->isChecked();
    t.Body = fraBodyMemo->Editor()->text();
    Lines += TriggerCreateLines(t, SchemaPrefix(cmbSchema->Name()));
}

bool TfrmTrigger::TriggerExists()
{
    db::DataSet& ds = Owner()->OpenSQL(FQueryTrigger, {cmbSchema->Name(), txtName->Name()});
    ds.fetchAll();
    const bool found = ds.recordCount() > 0;
    Owner()->CloseSQL();
    return found;
}

QString TfrmTrigger::ServerCreateText(TCreationContext& Context, QString& Table)
{
    TfrmObject* owner = Owner();
    const QString schema = cmbSchema->Name();
    const QString name = txtName->Name();
    // Read whole: under a session character set that cannot hold every character of the text,
    // the server would put "?" in their place.
    owner->CloseSQL();
    const std::vector<QStringList> shown = ReadWholeCatalogRows(
        owner->dbsMain(), QStringLiteral("show create trigger ") + QuoteIdentifierIfNeeded(schema) + QLatin1Char('.')
                              + QuoteIdentifierIfNeeded(name));
    QString text = shown.empty() ? QString() : shown.front().value(2);
    if (!shown.empty())
        Context = CreationContextOfShowCreate(QStringLiteral("TRIGGER"), shown.front());
    if (text.isEmpty())
        return text;

    // The text is the statement as it was once written; a trigger created again without an
    // order clause would go last, so the clause is set to its place among the others now.
    db::DataSet& row = owner->OpenSQL(FQueryTrigger, {schema, name});
    row.fetchAll();
    if (row.recordCount() == 0) {
        owner->CloseSQL();
        return text;
    }
    const QString table = row.value(0, 5).toString();
    Table = table;
    const QString timing = row.value(0, 2).toString();
    const QString event = row.value(0, 3).toString();
    const int order = row.value(0, 7).toInt();
    owner->CloseSQL();
    db::DataSet& others = owner->OpenSQL(FQueryTriggerOrder, {schema, table, timing, event});
    others.fetchAll();
    QString next, previous;
    for (qsizetype r = 0; r < others.recordCount(); ++r) {
        if (others.value(r, 1).toInt() == order + 1)
            next = others.value(r, 0).toString();
        if (others.value(r, 1).toInt() == order - 1)
            previous = others.value(r, 0).toString();
    }
    owner->CloseSQL();
    QString clause;
    if (!next.isEmpty())
        clause = QStringLiteral(" precedes ") + QuoteIdentifierIfNeeded(next);
    else if (!previous.isEmpty())
        clause = QStringLiteral(" follows ") + QuoteIdentifierIfNeeded(previous);
    // The words FOR EACH ROW stay as they were written; only the order clause after them is set.
    static const QRegularExpression forEachRow(
        QStringLiteral("\\b(for\\s+each\\s+row)(\\s+(follows|precedes)\\s+(`(?:[^`]|``)+`|[\\w$]+))?"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = forEachRow.match(text);
    if (m.hasMatch())
        text.replace(m.capturedStart(), m.capturedLength(), m.captured(1) + clause);
    return text;
}

void TfrmTrigger::Compile(QObject* /*Sender*/)
{
    if (QWidget* focus = QApplication::focusWidget())
        focus->clearFocus();
    const auto check = [](bool bad, const QString& message, QWidget* control) {
        if (!bad)
            return;
        MsgBox(message, MB_ICONWARNING);
        if (control->isVisible())
            control->setFocus();
        throw EAbort();
    };
    if (IsNew() && !ConfirmTypedNameIn(QStringLiteral("トリガー名"), txtName))
        return;
    check(TrimWhite(txtName->Name()).isEmpty(), QStringLiteral("名前を入力して下さい。"), txtName);
    check(TrimWhite(cmbSchema->Name()).isEmpty(), QStringLiteral("スキーマ名を入力して下さい。"), cmbSchema);
    const bool onDefine = pagObject->currentWidget() == tabDefine;
    if (onDefine) {
        check(TrimWhite(cmbTableName->Name()).isEmpty(), QStringLiteral("テーブル名を入力して下さい。"),
              cmbTableName);
        check(!rdoInsert->isChecked() && !rdoUpdate->isChecked() && !rdoDelete->isChecked(),
              QStringLiteral("トリガーの起動タイミングを指定して下さい。"), rdoInsert);
    }
    TfrmObject* owner = Owner();
    db::Connection& dbs = owner->dbsMain();
    QStringList statements;
    if (onDefine)
        statements << DefineText();
    else
        statements = SessionStatements(dbs, fraSourceMemo->Editor()->text());
    // The text as loaded is the server's own trigger: sent again it would only be written anew.
    const bool unchanged =
        !IsNew() && (onDefine ? statements.front() == FLoadedDefine : fraSourceMemo->Editor()->text() == FLoadedSource);
    if (unchanged || TrimWhite(statements.join(QStringLiteral("\r\n"))).isEmpty()) {
        MsgBox(QStringLiteral("変更箇所が見つかりませんでした。"), MB_ICONWARNING);
        SetIsNew(false);
        pagObjectChange();
        return;
    }
    const QString schema = cmbSchema->Name();
    const QString name = txtName->Name();
    const bool wasNew = IsNew();
    const QString refusal = UncarriedTextMessage(dbs, schema + QLatin1Char('.') + name, statements);
    if (!refusal.isEmpty()) {
        MsgBox(refusal, MB_ICONERROR);
        return;
    }

    // DDL commits on its own: the trigger is never dropped ahead of its new text. MariaDB
    // replaces it in one statement that leaves it as it was when the text fails; elsewhere it is
    // dropped and created while its table is write-locked, and put back before the lock goes.
    TReplaceTarget target;
    target.Kind = QStringLiteral("TRIGGER");
    target.Schema = schema;
    target.Name = name;
    target.Exists = !wasNew;
    target.AtomicReplace = ServerIsMariaDB(*owner);
    {
        db::DataSet& ds = owner->OpenSQL(QStringLiteral("select database()"));
        target.CurrentSchema = ds.isEmpty() || ds.isNull(0, 0) ? QString() : ds.value(0, 0).toString();
        owner->CloseSQL();
    }
    if (!wasNew) {
        // The new text keeps the trigger's own context (sql_mode, character set, collation), as
        // the old text had it.
        target.OldText = ServerCreateText(target.Context, target.Table);
        if (target.OldText.isEmpty()) {
            target.Exists = false;
        } else if (!target.AtomicReplace) {
            // A text that could not come back whole is no way back: nothing is dropped then.
            const QString lost = UncarriedTextMessage(dbs, schema + QLatin1Char('.') + name, {target.OldText});
            if (!lost.isEmpty()) {
                MsgBox(lost, MB_ICONERROR);
                return;
            }
        }
    }
    const TReplacePlan plan = BuildReplacePlan(statements, target, SessionLexOptions(dbs));
    if (pagObject->currentWidget() != tabSource) {
        QStringList preview;
        for (const TReplaceStep& step : plan.Steps)
            preview << step.SQL << QStringLiteral(";");
        if (!TfrmDDLPreview::ShowWindow(preview, schema, name))
            return;
    }
    if (!wasNew)
        owner->SaveBeforeSource(schema, name, otTrigger, QString());
    TReplaceResult result;
    try {
        owner->CloseSQL();
        dbs.startTransaction();
        result = RunReplacePlan(dbs, plan);
        if (result.Failure)
            dbs.rollback();
        else
            dbs.commit();
    } catch (...) {
        if (dbs.isOpen() && dbs.inTransaction())
            dbs.rollback();
        throw;
    }
    if (result.Failure) {
        MsgBox(QStringLiteral("コンパイルエラーが発生しました。"), MB_ICONWARNING);
        if (wasNew && TriggerExists()) {
            SetIsNew(false);
            pagObjectChange();
        }
        QString text = result.Failure->message();
        if (result.Undone)
            text += QStringLiteral("\r\n\r\n変更前のトリガーを元に戻しました。");
        else if (!result.UndoErrors.isEmpty())
            text += QStringLiteral("\r\n\r\n変更前のトリガーを元に戻せませんでした。\r\n") + result.UndoErrors.join(QStringLiteral("\r\n"));
        if (text == result.Failure->message())
            ShowException(*result.Failure);
        else
            MsgBox(text, MB_ICONERROR);
        return;
    }
    MsgBox(QStringLiteral("コンパイルは正常に終了しました。"), MB_ICONINFORMATION);
    owner->SaveAfterSource(schema, name, otTrigger, QString());
    SetIsNew(false);
    pagObjectChange();
}

void TfrmTrigger::actDeleteExecute()
{
    if (!actDelete->isEnabled())
        return;
    DropObjectAndClose(*this, FrameWidget(), [this] {
        Owner()->ExecuteSQL(QStringLiteral("drop trigger if exists ") + QuoteIdentifierIfNeeded(cmbSchema->Name())
                            + QLatin1Char('.') + QuoteIdentifierIfNeeded(txtName->Name()));
    });
}

void TfrmTrigger::pagObjectChange()
{
    LoadDefinition();
    if (pagObject->currentWidget() == tabDefine)
        fraBodyMemo->ShowData();
    else if (pagObject->currentWidget() == tabSource)
        fraSourceMemo->ShowData();
}

void TfrmTrigger::Reload(QObject* /*Sender*/)
{
    if (Modified() && MsgBox(QStringLiteral("全ての変更を取り消しますか？"), MB_ICONQUESTION | MB_YESNO) != IDYES)
        return;
    pagObjectChange();
}

void TfrmTrigger::ChangedIsNew()
{
    const QString sid = OwnerForm() ? OwnerForm()->SID() : QString();
    ShowObjectCaption(*this, QStringLiteral("TRIGGER"), CaptionFor(cmbSchema->Name(), txtName->Name(), sid),
                      txtName->Name());
    pnlName->setEnabled(IsNew());
    pagObject->setTabVisible(pagObject->indexOf(tabSource), !IsNew());
    pagObject->setTabVisible(pagObject->indexOf(tabCross), !IsNew() && Owner() && HasCrossReferences(*Owner()));
    if (IsNew())
        txtName->setFocus();
    UpdateActions();
}

void TfrmTrigger::RestoreWindowSize()
{
    RestoreWindowLayout(QStringLiteral("TRIGGER"));
}

void TfrmTrigger::SaveWindowSize()
{
    SaveWindowLayout(QStringLiteral("TRIGGER"));
}

