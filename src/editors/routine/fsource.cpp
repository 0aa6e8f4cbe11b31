/*
 * Shows the CREATE text of a stored routine in an editor, sends the edited text back to the
 * server, and offers pages for its privileges and cross references. Create opens the window and
 * selects a page; pagObjectChange then calls ShowSource, which fills the editor from the catalog
 * through BuildCreateScript. Compile runs CompileSource, which replaces the routine on the source
 * page and otherwise executes the statements of the privilege frame. FLoading keeps text set by
 * the program from counting as an edit, and FShownText remembers the text as loaded or last
 * compiled, so that an unchanged one is not sent again. GetScript writes the same kind of script
 * to a stream without building a window.
 */
#include "editors/routine/fsource.h"

#include "connections/definitionrefs.h"
#include "connections/fddlpreview.h"
#include "connections/fobject.h"
#include "connections/objectwindows.h"
#include "core/imagelist.h"
#include "core/imainwindow.h"
#include "core/typedname.h"
#include "core/vlconst.h"
#include "core/vlfileutil.h"
#include "core/vlmsg.h"
#include "core/vlstrutil.h"
#include "db/connection.h"
#include "db/databaseerror.h"
#include "db/dataset.h"
#include "editors/common/objectwindow.h"
#include "editors/common/rcross.h"
#include "editors/common/rgrant.h"
#include "editors/common/replacedefinition.h"
#include "editors/common/servertext.h"
#include "editors/routine/fexecproc.h"
#include "editors/routine/fsample.h"
#include "editors/routine/routinesql.h"
#include "sqlexec/fmemoframe.h"
#include "ui/fprint.h"
#include "ui/vlctrls.h"
#include "ui/vlmemo.h"
#include "ui/vlui.h"
#include "ui/waitcursor.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// The privilege frame shared with the table and view windows; kept behind the hooks so that a
// test can put another frame in its place.
TfrmSource::TGrantFrameHooks GrantFrame()
{
    // ShowData and GetSource cast the frame back to TfraGrant unchecked, so they may be given only
    // a frame made by this Create. Whoever puts another frame in place has to replace the three
    // hooks together.
    TfrmSource::TGrantFrameHooks hooks;
    hooks.Create = [](TfrmSource& Window, QWidget* Tab) -> QWidget* { return new TfraGrant(&Window, Tab); };
    hooks.ShowData = [](QWidget* Frame, const QString& Schema, const QString& Name) {
        static_cast<TfraGrant*>(Frame)->ShowData(Schema, Name);
    };
    hooks.GetSource = [](QWidget* Frame) {
        QStringList lines;
        static_cast<TfraGrant*>(Frame)->GetSource(lines);
        return lines;
    };
    return hooks;
}

}  // namespace

TfrmSource::TGrantFrameHooks TfrmSource::G_GrantFrame = GrantFrame();

namespace {

// Splits the text at LF after turning CRLF into LF, so no line keeps a trailing CR. An empty text
// gives one empty line, not an empty list.
QStringList EditorLines(const QString& Text)
{
    QString t = Text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t.split(u'\n');
}

}  // namespace

// Create passes this caption to OpenObjectWindow and ChangedIsNew sets it on the window, so both
// get the same string from here. For schema shop, routine calc and SID db1 the part after the type
// name reads " - shop.calc @ db1".
QString TfrmSource::CaptionFor(int ObjectType, const QString& Schema, const QString& ObjectName, const QString& SID)
{
    return ObjectTypeName(ObjectType) + QStringLiteral(" - ") + Schema + u'.' + ObjectName + QStringLiteral(" @ ") + SID;
}

void TfrmSource::Register()
{
    TObjectWindowClass cls;
    cls.Create = [](TfrmObject& Owner, const TObjectWindowArgs& Args) -> QWidget* {
        return TfrmSource::Create(Owner, Args.Database, Args.ObjectName, Args.ObjectType, Args.OpenMode);
    };
    cls.GetScript = [](TfrmObject& Owner, const TObjectScriptArgs& Args, QIODevice& Stream) {
        TfrmSource::GetScript(Owner, Args.Database, Args.ObjectName, Args.ObjectType, Stream);
    };
    RegisterObjectWindowClass(QStringLiteral("TfrmSource"), cls);
    // information_schema.parameters parses every routine of the schema for each query: read
    // one routine at a time, a thousand scripts cost a thousand such passes.
    RegisterObjectScriptPreparer(QStringLiteral("TfrmSource"),
                                 [](TfrmObject& Owner, const QList<TObjectScriptArgs>& Objects) -> std::shared_ptr<void> {
                                     // One key per requested script, made of schema, name and
                                     // type. The batch is returned as a shared_ptr<void>, which
                                     // still runs the destructor of TRoutineSourceBatch, so it
                                     // lives exactly as long as someone holds the pointer.
                                     std::vector<TRoutineKey> keys;
                                     for (const TObjectScriptArgs& a : Objects)
                                         keys.push_back({a.Database, a.ObjectName, a.ObjectType});
                                     return std::make_shared<TRoutineSourceBatch>(Owner.dbsMain(), keys);
                                 });
}

TfrmSource* TfrmSource::Create(TfrmObject& AOwner, const QString& Schema, const QString& ObjectName, int ObjectType,
                               TOpenMode OpenMode)
{
    return OpenObjectWindow<TfrmSource>(
        CaptionFor(ObjectType, Schema, ObjectName, AOwner.SID()),
        [&] { return new TfrmSource(AOwner, Schema, ObjectName, ObjectType); },
        [&](TfrmSource& Form) {
            // The order matters. The page is selected first because ShowSource loads privileges or
            // cross references only for the current page, and SetIsNew comes before
            // pagObjectChange because BuildCreateScript asks IsNew() whether there is a routine to
            // read. An empty ObjectName means a new routine.
            Form.CreateTaskButton();
            Form.UpdateTaskIcon(ObjectType);
            switch (OpenMode) {
            case omCross: Form.SelectPage(Form.tabCross); break;
            case omGrant: Form.SelectPage(Form.tabGrant); break;
            default: Form.SelectPage(Form.tabSource); break;
            }
            Form.SetIsNew(ObjectName.isEmpty());
            Form.pagObjectChange();
        });
}

// A routine that cannot be read writes nothing to Stream and raises no message, unlike
// BuildCreateScript, which aborts. An empty ObjectName skips the catalog and writes a single line
// break. Entries are joined with CRLF, but breaks inside the body entry stay as they are unless
// the NullLine option splits the text.
void TfrmSource::GetScript(TfrmObject& AOwner, const QString& Schema, const QString& ObjectName, int ObjectType,
                           QIODevice& Stream)
{
    // The script is the catalog read and the CREATE builder of BuildCreateScript; the window's
    // editor, frames and tool bars would cost far more than both, for each of many routines. A
    // bare form gives the text mode's schema prefix.
    TvlForm text(&AOwner);
    text.SourceMode = smText;
    QStringList lines;
    if (!ObjectName.isEmpty()) {
        const std::optional<TRoutineSource> src = ReadRoutineSource(AOwner.dbsMain(), Schema, ObjectName, ObjectType);
        if (!src)
            return;
        lines = BuildRoutineCreateScript(*src, ObjectType, text.SchemaPrefix(Schema), ObjectName);
    }
    if (G_ScriptOption.NullLine) {
        // The body is one entry holding its own line breaks; the option drops the empty lines
        // of the text as an editor shows it, the body's included.
        static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
        lines = lines.join(u'\n').split(lineBreak);
        RemoveEmptyLines(lines);
    }
    WriteScriptText(Stream, lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

TfrmSource::TfrmSource(TfrmObject& AOwner, const QString& Schema, const QString& ObjectName, int ObjectType)
    : TvlObjectForm(&AOwner)
{
    // The type is set first because BuildForm and BuildActions take their captions from it. Both
    // must have run before the names are set, as these assignments need the controls; FLoading
    // makes OnChange ignore the signals they raise, so a freshly opened window does not count as
    // modified.
    SetObjType(ObjectType);
    BuildForm();
    BuildActions();
    FLoading = true;
    cmbSchema->SetName(Schema);
    txtName->SetName(ObjectName);
    FLoading = false;
    btnSep2->setVisible(ObjectType == otProcedure || ObjectType == otFunction);
    btnSample->setVisible(ObjectType == otProcedure || ObjectType == otFunction);
}

TfrmSource::~TfrmSource()
{
    // The viewer deletes itself on closing and SampleWindow, a guarded pointer, then becomes null,
    // so this either destroys a viewer still open or does nothing.
    delete SampleWindow.data();
}

QString TfrmSource::Schema() const
{
    return cmbSchema->Name();
}

QString TfrmSource::RoutineName() const
{
    return txtName->Name();
}

TvlMemo* TfrmSource::Editor() const
{
    return fraMemo->Editor();
}

bool TfrmSource::JumpToSourceLine(int Line)
{
    // The privilege tab has no text to point into; the window only comes forward.
    if (pagObject->currentWidget() != tabSource)
        return false;
    Editor()->Jump(Line);
    return true;
}

void TfrmSource::BuildForm()
{
    setWindowTitle(ObjectTypeName(ObjType()) + QStringLiteral(" - 新規"));
    resize(760, 520);
    QVBoxLayout* root = BuildHead();
    VL_NAMED(cmbSchema, new TvlNameCombo);
    cmbSchema->setEditable(true);
    cmbSchema->setMaxVisibleItems(20);
    AddSchemaAndName(cmbSchema, 180);
    BuildPages(root);
    tabSource = new QWidget;
    tabSource->setObjectName(QStringLiteral("tabSource"));
    auto* src = new QVBoxLayout(tabSource);
    src->setContentsMargins(0, 0, 0, 0);
    fraMemo = new TfraMemo(tabSource);
    fraMemo->setObjectName(QStringLiteral("fraMemo"));
    src->addWidget(fraMemo);
    tabGrant = new QWidget;
    tabGrant->setObjectName(QStringLiteral("tabGrant"));
    new QVBoxLayout(tabGrant);
    tabGrant->layout()->setContentsMargins(0, 0, 0, 0);
    tabCross = new QWidget;
    tabCross->setObjectName(QStringLiteral("tabCross"));
    auto* cross = new QVBoxLayout(tabCross);
    cross->setContentsMargins(0, 0, 0, 0);
    fraCross = new TfraCross(this, tabCross);
    cross->addWidget(fraCross);
    pagObject->addTab(tabSource, QStringLiteral("ソース"));
    pagObject->addTab(tabGrant, QStringLiteral("権限"));
    pagObject->addTab(tabCross, QStringLiteral("相関"));
    // The tab gets its layout even when no frame is made. fraGrant then stays null, and
    // UpdateActions, ShowSource and CompileSource test it before they use the frame.
    if (G_GrantFrame.Create) {
        fraGrant = G_GrantFrame.Create(*this, tabGrant);
        if (fraGrant)
            tabGrant->layout()->addWidget(fraGrant);
    }

    connect(Editor(), &QsciScintilla::textChanged, this, &TfrmSource::OnChange);
    connect(txtName, &QLineEdit::textChanged, this, &TfrmSource::OnChange);
    connect(cmbSchema, &QComboBox::editTextChanged, this, &TfrmSource::OnChange);
    txtName->installEventFilter(this);
    cmbSchema->installEventFilter(this);
}

void TfrmSource::BuildActions()
{
    BuildCommands(ObjectTypeName(ObjType()) + QStringLiteral("(&O)"));
    VL_ACTION(this, actExec, QStringLiteral("実行(&E)"), QStringLiteral("プログラムを実行します。|プログラムを実行します。"), 29);
    VL_ACTION(this, actOutput, QStringLiteral("出力(&P)"),
              QStringLiteral("プログラムの内容を外部に出力します。|プログラムの内容を外部に出力します。"), 37);
    VL_ACTION(this, actPrint, QStringLiteral("印刷(&P)"), QStringLiteral("印刷|オブジェクトの情報を印刷します。"), 99);
    VL_ACTION(this, actSave, QStringLiteral("ファイル保存(&S)"),
              QStringLiteral("ファイル保存|プログラムソースをファイルに保存します。"), 19);
    VL_ACTION(this, actSample, QStringLiteral("サンプル"), QStringLiteral("サンプルコードを表示します。|サンプルコードを表示します。"), 100);

    ShowCommands({actCompile, actExec, actOutput, actDelete, actRefresh, actExit});
    btnOutput = AttachOutputMenu(this, tolCmd, actOutput, actPrint, actSave, popOutput);
    btnSep2 = tolCmd->addSeparator();
    btnSep2->setObjectName(QStringLiteral("btnSep2"));
    auto* sample = new QToolButton(tolCmd);
    sample->setObjectName(QStringLiteral("btnSample"));
    sample->setDefaultAction(actSample);
    sample->setToolButtonStyle(Qt::ToolButtonTextOnly);
    btnSample = tolCmd->addWidget(sample);
    addActions({actExec, actOutput, actPrint, actSave, actSample});

    mnuObject->addSeparator();
    mnuObject->addAction(actPrint);
    mnuObject->addAction(actSave);

    // Qt does not support exceptions leaving a slot, so the commands that can reach the server, a
    // file or a printer run inside CatchAndShow.
    connect(actExec, &QAction::triggered, this, [this] { CatchAndShow([this] { actExecExecute(); }); });
    connect(actOutput, &QAction::triggered, this, [this] {
        if (btnOutput)
            btnOutput->showMenu();
    });
    connect(actPrint, &QAction::triggered, this, [this] { CatchAndShow([this] { actPrintExecute(); }); });
    connect(actSave, &QAction::triggered, this, [this] { CatchAndShow([this] { actSaveExecute(); }); });
    connect(actSample, &QAction::triggered, this, [this] { CatchAndShow([this] { actSampleExecute(); }); });
}

// Execute, output, print and save need an existing, unmodified routine, so what they work on
// matches what was loaded or compiled. Nothing here watches the state: code that changes
// Modified(), IsNew() or the page has to call this afterwards, as OnChange, ChangedIsNew and
// ShowSource do.
void TfrmSource::UpdateActions()
{
    const bool routine = ObjType() == otProcedure || ObjType() == otFunction;
    const bool grantTab = pagObject->currentWidget() == tabGrant;
    // Without its frame the privilege tab has no statements: its compile would do nothing.
    actCompile->setEnabled(!grantTab || fraGrant);
    actExec->setEnabled(!Modified() && !IsNew() && routine);
    actOutput->setEnabled(!Modified() && !IsNew());
    actPrint->setEnabled(!Modified() && !IsNew());
    actSave->setEnabled(!Modified() && !IsNew());
    actDelete->setEnabled(!IsNew());
    actRefresh->setEnabled(true);
    actExit->setEnabled(true);
    actSample->setEnabled(true);
}

void TfrmSource::OnChange()
{
    if (FLoading)
        return;
    SetModified(true);
    UpdateActions();
}

// Name and schema can be typed only while the routine is new; afterwards they identify the object
// on the server and are locked. The privilege and cross reference pages need an existing routine
// and a connection window, and stay hidden without either. The privilege page is also hidden on
// TiDB.
void TfrmSource::ChangedIsNew()
{
    TfrmObject* owner = Owner();
    ShowObjectCaption(*this, ObjectTypeName(ObjType()),
                      CaptionFor(ObjType(), Schema(), RoutineName(), owner ? owner->SID() : QString()),
                      RoutineName());
    pnlName->setEnabled(IsNew());
    pagObject->setTabVisible(pagObject->indexOf(tabGrant), !IsNew() && owner && !owner->IsTiDB());
    pagObject->setTabVisible(pagObject->indexOf(tabCross), !IsNew() && owner && HasCrossReferences(*owner));
    if (IsNew())
        txtName->setFocus();
    UpdateActions();
}

void TfrmSource::showEvent(QShowEvent* e)
{
    TvlForm::showEvent(e);
    if (FFirstShown)
        return;
    // Later show events, such as the one after restoring a minimized window, leave the focus where
    // the user had it.
    FFirstShown = true;
    if (!txtName->Name().isEmpty() && pagObject->currentWidget() == tabSource)
        Editor()->setFocus();
}

bool TfrmSource::eventFilter(QObject* Watched, QEvent* e)
{
    if (Watched == txtName || Watched == cmbSchema) {
        // The value at FocusIn is the old name that txtNameExit looks for in the text at FocusOut.
        // The events are passed on afterwards, so the controls still handle them; on a mouse press
        // the list is therefore refilled before the combo box reacts.
        if (e->type() == QEvent::FocusIn) {
            if (Watched == txtName)
                FSavedName = txtName->Name();
            else
                FSavedSchema = cmbSchema->Name();
        } else if (e->type() == QEvent::FocusOut) {
            txtNameExit(Watched);
        } else if (e->type() == QEvent::MouseButtonPress && Watched == cmbSchema) {
            // The list is the connection's databases as they are when it drops down.
            if (TfrmObject* owner = Owner()) {
                CatchAndShow([&] {
                    QStringList dbs;
                    owner->GetDatabase(dbs);
                    cmbSchema->SetNames(dbs);
                });
            }
        }
    }
    return TvlObjectForm::eventFilter(Watched, e);
}

// Carries a changed name or schema into the editor text. An empty editor gets the template for the
// type; otherwise, if the name was p1 on entry and is now p2, ReplaceRoutineName exchanges p1 for
// p2 in the lines. When it returns false the text stays untouched. The saved value is then moved
// on to p2, so a second call for the same change, as CompileSource may make, finds old and new
// equal and returns.
void TfrmSource::txtNameExit(QObject* Control)
{
    QStringList lines = EditorLines(Editor()->text());
    if (Editor()->text().trimmed().isEmpty()) {
        if (Schema().isEmpty() && RoutineName().isEmpty())
            return;
        lines = RoutineTemplate(ObjType(), Schema(), RoutineName());
    } else {
        const bool isName = Control == txtName;
        const QString oldValue = isName ? FSavedName : FSavedSchema;
        const QString newValue = isName ? RoutineName() : Schema();
        if (oldValue == newValue || !ReplaceRoutineName(lines, isName, oldValue, newValue, isName ? Schema() : RoutineName()))
            return;
    }
    Editor()->setText(lines.join(u'\n'));
    if (Control == txtName)
        FSavedName = RoutineName();
    else
        FSavedSchema = Schema();
}

QStringList TfrmSource::BuildCreateScript()
{
    TWaitCursor cursor;
    // The destructor clears the modified flag on every way out, including the early return for a
    // new routine and the EAbort thrown when the definition cannot be read. Only smShow explains
    // the failure to the user before that throw.
    struct Done {
        TfrmSource* t;
        ~Done() { t->SetModified(false); }
    } done{this};
    if (IsNew())
        return {};
    TfrmObject* owner = Owner();
    std::optional<TRoutineSource> src = ReadRoutineSource(owner->dbsMain(), Schema(), RoutineName(), ObjType());
    if (!src) {
        if (SourceMode == smShow)
            ShowDefinitionUnread(QStringLiteral("ルーチンの作成者であること、または mysql.proc に対する SELECT 権限"
                                                "（MySQL 8.0.20 以降は SHOW_ROUTINE 権限）"));
        throw EAbort();
    }
    // The text compiles under the routine's own sql_mode: its comment is quoted for that mode.
    src->BackslashEscapes = SqlModeLexOptions(src->SqlMode).backslashEscapes;
    return BuildRoutineCreateScript(*src, ObjType(), SchemaPrefix(Schema()), RoutineName());
}

void TfrmSource::ShowSource()
{
    TWaitCursor cursor;
    FLoading = true;
    // Runs also when BuildCreateScript throws, so the window is not left in loading mode with
    // OnChange ignoring the user's edits. The flags are reset before UpdateActions because it
    // reads Modified().
    struct Done {
        TfrmSource* t;
        ~Done()
        {
            t->FLoading = false;
            t->SetModified(false);
            t->UpdateActions();
        }
    } done{this};
    const QStringList lines = BuildCreateScript();
    Editor()->setText(lines.join(u'\n'));
    // Read back from the editor, not taken from lines, since CompileSource compares it with the
    // editor's text later and both sides must have passed through the same control.
    FShownText = Editor()->text();
    Editor()->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    Editor()->setCursorPosition(0, 0);
    if (pagObject->currentWidget() == tabGrant && fraGrant && G_GrantFrame.ShowData)
        G_GrantFrame.ShowData(fraGrant, Schema(), RoutineName());
    else if (pagObject->currentWidget() == tabCross)
        // A catalog the server lacks is reported and the window stays, also when it opens here.
        CatchAndShow([this] { fraCross->ShowData(Schema(), RoutineName()); });
}

void TfrmSource::pagObjectChange()
{
    // The definition is read again whatever the page, which replaces unsaved text in the editor.
    // Reload therefore asks for confirmation first when there are changes.
    ShowSource();
    if (pagObject->currentWidget() == tabSource)
        fraMemo->ShowData();
}

void TfrmSource::Compile(QObject* /*Sender*/)
{
    CatchAndShow([this] {
        TWaitCursor cursor;
        CompileSource();
    });
    UpdateActions();
}

// Returns true only when the server took the statements; a refused name, an unchanged text, a
// cancelled preview and a server error all give false. The source page and the privilege page
// follow separate branches, and the privilege branch returns by itself without reaching the
// success message at the end.
bool TfrmSource::CompileSource()
{
    // A command started from the keyboard can leave the focus in the name or schema box, so no
    // FocusOut has come yet. The exit handling is run here by hand; otherwise a name just typed
    // would be missing from the text about to be compiled.
    QWidget* focus = QApplication::focusWidget();
    if (focus == txtName || (focus && cmbSchema->isAncestorOf(focus)) || focus == cmbSchema)
        txtNameExit(focus == txtName ? static_cast<QObject*>(txtName) : cmbSchema);
    if (IsNew()) {
        QString name = RoutineName();
        const QString kind = ObjType() == otFunction    ? QStringLiteral("ファンクション名")
                             : ObjType() == otProcedure ? QStringLiteral("プロシージャ名")
                                                        : QStringLiteral("名前");
        if (!ConfirmTypedName(kind, name)) {
            txtName->setFocus();
            return false;
        }
        if (name != RoutineName()) {
            txtName->SetName(name);
            // The text on the source page carries the name: it follows the answer.
            if (!name.isEmpty())
                txtNameExit(txtName);
        }
    }
    if (RoutineName().isEmpty()) {
        MsgBox(QStringLiteral("名前を入力して下さい。"), MB_ICONWARNING);
        txtName->setFocus();
        return false;
    }
    if (Schema().isEmpty()) {
        MsgBox(QStringLiteral("データベース名を入力して下さい。"), MB_ICONWARNING);
        cmbSchema->setFocus();
        return false;
    }
    TfrmObject* owner = Owner();
    // The text shown is the server's definition: sent again it would only be written anew.
    if (pagObject->currentWidget() == tabSource && !IsNew() && Editor()->text() == FShownText) {
        MsgBox(QStringLiteral("変更箇所が見つかりませんでした。"), MB_ICONWARNING);
        SetModified(false);
        ShowSource();
        return false;
    }
    if (!IsNew())
        owner->SaveBeforeSource(Schema(), RoutineName(), ObjType(), QString());

    if (pagObject->currentWidget() == tabSource) {
        db::Connection& dbs = owner->dbsMain();
        // The routine is replaced only by a text that creates this very routine, and never taken
        // away first: MariaDB replaces it in one statement that keeps its grants and leaves it as
        // it was when the text fails; elsewhere the text is tried under a name of its own before
        // the routine is dropped and created again, and the old one comes back with its grants
        // when the new one fails.
        TReplaceTarget target;
        target.Kind = ObjectTypeName(ObjType());
        target.Schema = Schema();
        target.Name = RoutineName();
        target.Exists = !IsNew();
        target.AtomicReplace = ServerIsMariaDB(*owner);
        {
            // With no database selected the function yields SQL NULL, which becomes an empty
            // CurrentSchema. The value is copied into target before CloseSQL ends the query.
            db::DataSet& ds = owner->OpenSQL(QStringLiteral("select database()"));
            target.CurrentSchema = ds.isEmpty() || ds.isNull(0, 0) ? QString() : ds.value(0, 0).toString();
            owner->CloseSQL();
        }
        // Decides how the text is cut into statements. The session's rules serve a new routine,
        // while an existing one uses its own sql_mode, under which it will be compiled. Under
        // NO_BACKSLASH_ESCAPES, for instance, '\' is a complete string; read with backslash
        // escapes it would still be open, and the end of the statement would be found in the wrong
        // place.
        db::detail::LexOptions options = SessionLexOptions(dbs);
        if (target.Exists) {
            // The new text is compiled under the routine's own context (sql_mode, character set,
            // collation), as the old one was.
            const TRoutineRestore old = ReadRoutineRestore(dbs, Schema(), RoutineName(), ObjType());
            // An empty old text means there is no definition to restore, so the routine is handled
            // as one to be created, without a trial name or saved grants.
            target.Exists = !old.Text.isEmpty();
            target.OldText = old.Text;
            target.Context = old.Context;
            if (target.Exists)
                options = SqlModeLexOptions(old.Context.SqlMode);
        }
        // Cut once, as the text is read; each statement then goes out as it stands, so an
        // unchanged body is sent back byte for byte.
        const QStringList statements = TextStatements(Editor()->text(), options);
        const QString refusal = UncarriedTextMessage(dbs, Schema() + u'.' + RoutineName(), statements);
        if (!refusal.isEmpty()) {
            MsgBox(refusal, MB_ICONERROR);
            return false;
        }
        if (target.Exists && !target.AtomicReplace) {
            // A definition the session cannot carry whole would come back with "?" in place of
            // its characters: nothing is dropped then.
            const QString lost = UncarriedTextMessage(dbs, Schema() + u'.' + RoutineName(), {target.OldText});
            if (!lost.isEmpty()) {
                MsgBox(lost, MB_ICONERROR);
                return false;
            }
            // The grants are read while the routine still exists, because they could not be looked
            // up once it has been dropped.
            target.Grants = ReadRoutineGrants(dbs, Schema(), RoutineName(), ObjType());
            // The trial name adds a random 24-bit number as six hex digits: calc_tax with 0xa3f1
            // gives calc_tax_vlmtry_00a3f1. Cutting the routine name to 40 characters keeps the
            // result at 54 or fewer (40 + 8 + 6), within MySQL's limit of 64 for a routine name.
            target.TempName = QStringLiteral("%1_vlmtry_%2")
                                  .arg(RoutineName().left(40))
                                  .arg(QRandomGenerator::global()->generate() & 0xffffff, 6, 16, QLatin1Char('0'));
        }
        owner->CloseSQL();
        const TReplaceResult result = RunReplacePlan(dbs, BuildReplacePlan(statements, target, options));
        // The message distinguishes three results: the old definition was created again,
        // recreating it failed with the listed errors, or there is only the compile error itself.
        // The editor's text and the modified flag are left alone, so the user can correct the text
        // and compile again.
        if (result.Failure) {
            QString text = QStringLiteral("コンパイルエラーが発生しました。\r\n\r\n") + result.Error;
            if (result.Undone)
                text += QStringLiteral("\r\n\r\n変更前の定義で作成し直しました。");
            else if (!result.UndoErrors.isEmpty())
                text += QStringLiteral("\r\n\r\n変更前の定義を作成し直せませんでした。\r\n")
                        + result.UndoErrors.join(QStringLiteral("\r\n"));
            MsgBox(text, MB_ICONERROR);
            return false;
        }
    } else {
        // Privileges go through the same preview and execution log as the table window's.
        QStringList statements = fraGrant && G_GrantFrame.GetSource ? G_GrantFrame.GetSource(fraGrant) : QStringList();
        // Entries made up only of blanks count as no change too, since the joined text is trimmed
        // before the test.
        if (statements.join(QString()).trimmed().isEmpty()) {
            MsgBox(QStringLiteral("変更箇所が見つかりませんでした。"), MB_ICONWARNING);
            SetModified(false);
            ShowSource();
            return false;
        }
        if (!TfrmDDLPreview::ShowWindow(statements, Schema(), RoutineName()))
            return false;
        // A failed run keeps the ticks for the user to mend.
        if (!RunCompileScript(owner, statements))
            return false;
        owner->SaveAfterSource(Schema(), RoutineName(), ObjType(), QString());
        SetModified(false);
        ShowSource();
        return true;
    }
    MsgBox(QStringLiteral("コンパイルは正常に終了しました。"), MB_ICONINFORMATION);
    owner->SaveAfterSource(Schema(), RoutineName(), ObjType(), QString());
    SetModified(false);
    // The compiled text becomes the new reference, so compiling again without an edit stops at the
    // unchanged check. For a new routine SetIsNew(false) has to come before ShowSource; the other
    // way round BuildCreateScript would return nothing and the editor would be emptied.
    FShownText = Editor()->text();
    if (IsNew()) {
        SetIsNew(false);
        ShowSource();
    }
    return true;
}

void TfrmSource::Reload(QObject* /*Sender*/)
{
    CatchAndShow([this] {
        if (Modified()
            && MsgBox(QStringLiteral("全ての変更を取り消しますか？"), MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        pagObjectChange();
    });
    UpdateActions();
}

void TfrmSource::actDeleteExecute()
{
    if (IsNew())
        return;
    DropObjectAndClose(*this, FrameWidget(), [this] {
        // The lower-cased type name serves as the SQL keyword, as in "drop procedure if exists".
        // With "if exists" a routine already dropped elsewhere is not an error.
        Owner()->ExecuteSQL(QStringLiteral("drop ") + ObjectTypeName(ObjType()).toLower() + QStringLiteral(" if exists ")
                            + RoutineObjectName(Schema(), RoutineName()));
    });
}

void TfrmSource::actExecExecute()
{
    // Create throws EAbort after bringing an already open execution window forward, which is a
    // normal outcome and needs no message. Other exceptions, such as catalog errors, pass on to
    // the CatchAndShow around the command.
    try {
        TfrmExecProc::Create(*Owner(), Schema(), RoutineName(), ObjType());
    } catch (const TfrmExecProc::EAbort&) {
    }
}

void TfrmSource::actSampleExecute()
{
    TfrmSample::ShowWindow(this, ObjType());
}

void TfrmSource::actPrintExecute()
{
    const QString title = Schema() + u'.' + RoutineName();
    const QStringList lines = EditorLines(Editor()->text());
    // Title and lines are captured by value, so the job does not depend on the editor or on this
    // window when it is run. End calls EndPrint even if PrintSource throws, which keeps it paired
    // with BeginPrint.
    TfrmPrint::ShowWindow(title, [title, lines] {
        TfrmPrint::BeginPrint();
        struct End {
            ~End() { TfrmPrint::EndPrint(); }
        } end;
        TfrmPrint::PrintSource(title, lines, true);
    });
}

void TfrmSource::actSaveExecute()
{
    SaveScriptFile(this, Schema() + u'.' + RoutineName(), [this]() -> std::optional<QString> {
        return EditorLines(Editor()->text()).join(QStringLiteral("\r\n"));
    });
}

void TfrmSource::RestoreWindowSize()
{
    // The same key as in SaveWindowSize, and it does not depend on the object type, so procedure
    // and function windows share one layout.
    RestoreWindowLayout(QStringLiteral("SOURCE"));
}

void TfrmSource::SaveWindowSize()
{
    SaveWindowLayout(QStringLiteral("SOURCE"));
}

