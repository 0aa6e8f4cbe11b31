/*
 * Edits one database: the catalog's definition goes into the controls, and what the user changed
 * there becomes CREATE or ALTER DATABASE statements through the functions of databasedef.h.
 * LoadDefinition fills the controls and then takes the snapshot FLoaded, with which
 * BuildAlterScript later compares them. Opening, reloading and a successful compile end in
 * pagObjectChange, which loads again. SetIsNew has to come before such a load, because it decides
 * whether the catalog is asked. While FLoading is set, OnChange ignores the signals the controls
 * send.
 */
#include "editors/database/fdatabase.h"

#include "connections/dbversion.h"
#include "connections/fddlpreview.h"
#include "connections/fobject.h"
#include "connections/objectwindows.h"
#include "core/imainwindow.h"
#include "core/typedname.h"
#include "core/vlconst.h"
#include "core/vlmsg.h"
#include "core/vlstrutil.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/query.h"
#include "editors/common/objectwindow.h"
#include "editors/common/rgrant.h"
#include "sqlexec/fmemoframe.h"
#include "ui/vlctrls.h"
#include "ui/vlmemo.h"
#include "ui/vlui.h"
#include "ui/waitcursor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <memory>

namespace {
// A text that is not in the list gives index -1, after which currentText() is empty. The match is
// exact and case sensitive.
void SelectText(QComboBox* Combo, const QString& Text)
{
    Combo->setCurrentIndex(Combo->findText(Text, Qt::MatchFixedString | Qt::MatchCaseSensitive));
}

// The empty first item stands for a value not given and is the one selected. Signals are blocked
// because clearing and filling move the current index, which would otherwise reach OnChange as an
// edit.
void FillList(QComboBox* Combo, const QStringList& Items)
{
    const QSignalBlocker block(Combo);
    Combo->clear();
    Combo->addItem(QString());
    Combo->addItems(Items);
    Combo->setCurrentIndex(0);
}
}  // namespace

QString TfrmDatabase::CaptionFor(const QString& Name, const QString& SID)
{
    return QStringLiteral("DATABASE - ") + Name + QStringLiteral(" @ ") + SID;
}

TfrmDatabase* TfrmDatabase::Create(TfrmObject& AOwner, const QString& ObjectName, TOpenMode OpenMode)
{
    return OpenObjectWindow<TfrmDatabase>(
        CaptionFor(ObjectName, AOwner.SID()), [&] { return new TfrmDatabase(AOwner, ObjectName, OpenMode, false); },
        [&](TfrmDatabase& Form) {
            // An empty name means a new database. This is set before the load, since
            // LoadDefinition skips the catalog query for a new one.
            Form.SetIsNew(ObjectName.isEmpty());
            Form.pagObjectChange();
        });
}

void TfrmDatabase::GetScript(TfrmObject& AOwner, const QString& DatabaseName, QIODevice& Stream)
{
    std::unique_ptr<TfrmDatabase> form(new TfrmDatabase(AOwner, DatabaseName, omDefine, true));
    // smText makes LoadDefinition fill the source editor although the definition page is current,
    // so it is set before the load.
    form->SourceMode = smText;
    form->SelectPage(form->tabDefine);
    form->LoadDefinition();
    QStringList lines;
    // Blank lines and carriage returns are dropped, then the lines are joined with CR LF and the
    // last one gets it too.
    for (const QString& line : form->fraMemo->Editor()->text().split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            lines.append(QString(line).remove(QLatin1Char('\r')));
    WriteScriptText(Stream, lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

void TfrmDatabase::Register()
{
    TObjectWindowClass cls;
    cls.Create = [](TfrmObject& Owner, const TObjectWindowArgs& Args) -> QWidget* {
        return TfrmDatabase::Create(Owner, Args.ObjectName, Args.OpenMode);
    };
    cls.GetScript = [](TfrmObject& Owner, const TObjectScriptArgs& Args, QIODevice& Stream) {
        // When no object name is given, the database name takes its place.
        TfrmDatabase::GetScript(Owner, Args.ObjectName.isEmpty() ? Args.Database : Args.ObjectName, Stream);
    };
    RegisterObjectWindowClass(QStringLiteral("TfrmDatabase"), cls);
}

TfrmDatabase::TfrmDatabase(TfrmObject& AOwner, const QString& ObjectName, TOpenMode OpenMode, bool Hidden)
    : TvlObjectForm(&AOwner)
{
    if (!Hidden)
        CreateTaskButton();
    SetObjType(otLoginDatabase);
    BuildForm();
    // LoadDefinition runs the query text stored here, so it is built before the definition is
    // loaded.
    PrepareQueries();
    // True for a name without capitals and for the empty name of a new database: "sales" gives
    // true, "Sales" false.
    txtName->setProperty("lowerInput", ObjectName == ObjectName.toLower());
    txtName->SetName(ObjectName);
    switch (OpenMode) {
    case omSource: SelectPage(tabSource); break;
    case omGrant: SelectPage(tabGrant); break;
    default: SelectPage(tabDefine); break;
    }
}

void TfrmDatabase::BuildForm()
{
    resize(500, 360);
    QVBoxLayout* outer = BuildHead();
    txtName->setMinimumWidth(160);
    AddNameField(QStringLiteral("　名前"), txtName);
    BuildCommands(QStringLiteral("DATABASE(&O)"));
    ShowCommands({actCompile, actDelete, actRefresh, actExit});
    BuildPages(outer);
    VL_NAMED(tabDefine, new QWidget);
    auto* form = new QFormLayout(tabDefine);
    VL_NAMED(cmbCharacterSet, new TvlComboBox);
    cmbCharacterSet->setEditable(false);
    VL_NAMED(cmbCollate, new TvlComboBox);
    cmbCollate->setEditable(false);
    form->addRow(QStringLiteral("キャラクタセット"), cmbCharacterSet);
    form->addRow(QStringLiteral("照合順序"), cmbCollate);
    VL_NAMED(chkEncryption, new QCheckBox(QStringLiteral("暗号化")));
    // Both check boxes stay hidden until LoadDefinition finds that the server has the option.
    chkEncryption->hide();
    VL_NAMED(chkReadOnly, new QCheckBox(QStringLiteral("読取専用")));
    chkReadOnly->hide();
    form->addRow(chkEncryption);
    form->addRow(chkReadOnly);
    VL_NAMED(tabSource, new QWidget);
    auto* src = new QVBoxLayout(tabSource);
    VL_NAMED(fraMemo, new TfraMemo(tabSource));
    src->addWidget(fraMemo);
    VL_NAMED(tabGrant, new QWidget);
    auto* grant = new QVBoxLayout(tabGrant);
    fraGrant = new TfraGrant(this, tabGrant);
    grant->addWidget(fraGrant);
    pagObject->addTab(tabDefine, QStringLiteral("定義情報"));
    pagObject->addTab(tabSource, QStringLiteral("ソース"));
    pagObject->addTab(tabGrant, QStringLiteral("権限"));

    // activated is sent for the user's choice and not for setCurrentIndex, so selecting the
    // character set in LoadDefinition does not start this handler.
    connect(cmbCharacterSet, &QComboBox::activated, this, [this] { CatchAndShow([this] { cmbCharacterSetSelect(); }); });
    // currentIndexChanged is also sent when code moves the index; OnChange ignores it while
    // FLoading is set.
    connect(cmbCollate, &QComboBox::currentIndexChanged, this, [this] { OnChange(); });
    connect(chkEncryption, &QCheckBox::clicked, this, [this] { OnChange(); });
    connect(chkReadOnly, &QCheckBox::clicked, this, [this] { OnChange(); });
    connect(txtName, &QLineEdit::textEdited, this, [this] { OnChange(); });
    connect(fraMemo->Editor(), &QsciScintilla::textChanged, this, [this] { OnChange(); });
}

TDatabaseServer TfrmDatabase::Server() const
{
    TDatabaseServer s;
    // Without an owner the defaults stay: version 0, for which neither encryption nor read only
    // applies.
    if (TfrmObject* owner = Owner()) {
        s.DBVerEx = owner->DBVerEx();
        s.IsOCICloud = owner->IsOCICloud();
        s.IsAurora = owner->IsAurora();
        // A closed connection cannot be asked, so the backslash then counts as an escape, as in
        // the struct's default.
        s.BackslashEscapes = !owner->dbsMain().isOpen() || owner->dbsMain().backslashEscapes();
        // The version is parsed from the server's own text, not taken from DBVerEx above: 10.5.0
        // is 100500, so 10.4 has no comments.
        s.Comments = ServesAsMariaDB(*owner) && ParseDBVersion(owner->dbsMain().serverVersion()).DBVerEx >= 100500;
    }
    return s;
}

TDatabaseDef TfrmDatabase::CurrentDef() const
{
    // A box at index -1 gives an empty text, the same as the blank item. The loaded comment is
    // carried along so that the comparison for ALTER finds it unchanged.
    return {cmbCharacterSet->currentText(), cmbCollate->currentText(), chkEncryption->isChecked(),
            chkReadOnly->isChecked(), IsNew() ? QString() : FLoaded.Comment};
}

void TfrmDatabase::PrepareQueries()
{
    const TDatabaseServer server = Server();
    FQuery = DatabaseQuery(server.DBVerEx, server.Comments);
}

bool TfrmDatabase::NeedsCreateScript() const
{
    return IsNew() || SourceMode == smText || pagObject->currentWidget() == tabSource;
}

void TfrmDatabase::LoadDefinition()
{
    TWaitCursor cursor;
    FLoading = true;
    // The destructor runs on each way out, the early return and an exception from the query
    // included, so FLoading cannot stay set. It also clears the modified state that filling the
    // controls may have left.
    struct TDone {
        TfrmDatabase* F;
        ~TDone()
        {
            F->FLoading = false;
            F->SetModified(false);
            F->UpdateActions();
        }
    } done{this};
    const TDatabaseServer server = Server();
    if (server.EncryptionApplies())
        chkEncryption->show();
    // READ ONLY is an option of ALTER DATABASE and not of CREATE DATABASE, so a new database does
    // not get this box.
    if (server.ReadOnlyApplies() && !IsNew())
        chkReadOnly->show();
    TfrmObject* owner = Owner();
    if (!owner)
        return;
    QStringList list;
    owner->GetCharacterset(list);
    FillList(cmbCharacterSet, list);
    owner->GetCollation(list, QString());
    FillList(cmbCollate, list);
    QString comment;
    if (!IsNew()) {
        db::Query query(owner->dbsMain(), FQuery);
        query.setParams({txtName->Name()});
        const std::unique_ptr<db::DataSet> ds = query.open();
        ds->fetchAll();
        // Without a row the boxes keep their blank item. The columns are read by position, so they
        // must stay in the order of DatabaseQuery.
        if (ds->recordCount() > 0) {
            const QString charset = ds->value(0, 0).toString();
            const QString collation = ds->value(0, 1).toString();
            const QString encryption = ds->value(0, 2).toString();
            const QString options = ds->value(0, 3).toString();
            comment = ds->value(0, 4).toString();
            // The character set is selected first because the collation list is then narrowed to
            // it; the refill resets that box, so the collation is selected last.
            SelectText(cmbCharacterSet, charset);
            owner->GetCollation(list, cmbCharacterSet->currentText());
            FillList(cmbCollate, list);
            SelectText(cmbCollate, collation);
            if (server.EncryptionApplies())
                chkEncryption->setChecked(encryption == QLatin1String("YES"));
            if (server.ReadOnlyApplies())
                chkReadOnly->setChecked(options.contains(QLatin1String("READ ONLY=1")));
        }
    }
    // The snapshot is read back from the controls, not from the query. A collation missing from
    // the list is blank on both sides of the comparison and so makes no ALTER clause.
    FLoaded = CurrentDef();
    // CurrentDef copied the comment of the previous load; the one just read replaces it before the
    // script below uses it.
    FLoaded.Comment = comment;
    if (pagObject->currentWidget() == tabSource || SourceMode == smText) {
        QStringList lines;
        BuildCreateScript(lines);
        const QSignalBlocker block(fraMemo->Editor());
        fraMemo->Editor()->setText(lines.join(QStringLiteral("\n")));
        // Undo must not bring back the text of an earlier load.
        fraMemo->Editor()->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
        fraMemo->Editor()->setCursorPosition(0, 0);
    }
    // Read back from the editor, so that Compile compares two texts that both came from it.
    FShownText = fraMemo->Editor()->text();
}

void TfrmDatabase::BuildCreateScript(QStringList& Lines) const
{
    TWaitCursor cursor;
    Lines.append(DatabaseCreateScript(txtName->Name(), CurrentDef(), Server()));
}

void TfrmDatabase::BuildAlterScript(QStringList& Lines) const
{
    TWaitCursor cursor;
    Lines.append(DatabaseAlterScript(txtName->Name(), FLoaded, CurrentDef(), Server()));
}

void TfrmDatabase::cmbCharacterSetSelect()
{
    // The refill below resets the box, so the chosen collation is remembered first.
    const QString kept = cmbCollate->currentText();
    QStringList list;
    if (TfrmObject* owner = Owner())
        owner->GetCollation(list, cmbCharacterSet->currentText());
    FillList(cmbCollate, list);
    if (!kept.isEmpty())
        SelectText(cmbCollate, kept);
    // A collation the new set lacks leaves index -1, which becomes the blank item:
    // utf8mb4_general_ci is not among those of latin1.
    if (cmbCollate->currentIndex() < 0)
        cmbCollate->setCurrentIndex(0);
    // FillList blocks signals, so with no collation chosen nothing else would mark the change.
    SetModified(true);
    UpdateActions();
}

void TfrmDatabase::OnChange()
{
    if (FLoading)
        return;
    SetModified(true);
    UpdateActions();
}

void TfrmDatabase::UpdateActions()
{
    QWidget* tab = pagObject->currentWidget();
    // The source and privilege pages can be compiled without a modified state; Compile itself
    // reports when there is nothing to send.
    actCompile->setEnabled(Modified() || tab == tabSource || tab == tabGrant);
    actDelete->setEnabled(!IsNew());
    actRefresh->setEnabled(true);
    actExit->setEnabled(true);
}

void TfrmDatabase::ChangedIsNew()
{
    const QString sid = OwnerForm() ? OwnerForm()->SID() : QString();
    ShowObjectCaption(*this, QStringLiteral("DATABASE"), CaptionFor(txtName->Name(), sid), txtName->Name());
    // The name can be typed for a new database only; no statement here renames one.
    pnlName->setEnabled(IsNew());
    const bool tidb = Owner() && Owner()->IsTiDB();
    pagObject->setTabVisible(pagObject->indexOf(tabSource), !IsNew());
    pagObject->setTabVisible(pagObject->indexOf(tabGrant), !IsNew() && !tidb);
    if (IsNew())
        txtName->setFocus();
    UpdateActions();
}

void TfrmDatabase::Compile(QObject* /*Sender*/)
{
    // A field that finishes its input when it loses the focus does so now, before the controls are
    // read.
    if (QWidget* focus = QApplication::focusWidget())
        focus->clearFocus();
    if (IsNew() && !ConfirmTypedNameIn(QStringLiteral("データベース名"), txtName))
        return;
    if (txtName->Name().trimmed().isEmpty()) {
        MsgBox(QStringLiteral("名前を入力して下さい。"), MB_ICONWARNING);
        txtName->setFocus();
        return;
    }
    QWidget* tab = pagObject->currentWidget();
    QStringList lines;
    if (tab == tabSource && !IsNew() && fraMemo->Editor()->text() == FShownText) {
        // The text shown is the server's definition.
        MsgBox(QStringLiteral("変更箇所が見つかりませんでした。"), MB_ICONWARNING);
        pagObjectChange();
        return;
    }
    if (tab == tabSource && !IsNew()) {
        // The database exists, so its CREATE would only fail, and dropping it first to make
        // room would destroy every table in it.
        MsgBox(QStringLiteral("既存のデータベースはソースからコンパイルできません。定義情報タブで変更して下さい。"),
               MB_ICONWARNING);
        return;
    }
    if (tab == tabDefine) {
        if (IsNew())
            BuildCreateScript(lines);
        else
            BuildAlterScript(lines);
    } else if (tab == tabSource) {
        lines = fraMemo->Editor()->text().split(QLatin1Char('\n'));
    } else if (tab == tabGrant) {
        fraGrant->GetSource(lines);
    }
    // An ALTER list without differences ends up here, as does a privilege page that gives no
    // statement.
    if (lines.join(QString()).trimmed().isEmpty()) {
        MsgBox(QStringLiteral("変更箇所が見つかりませんでした。"), MB_ICONWARNING);
        SetIsNew(false);
        pagObjectChange();
        return;
    }
    const QString name = txtName->Name();
    if (!TfrmDDLPreview::ShowWindow(lines, QString(), name))
        return;
    TfrmObject* owner = Owner();
    const bool existed = !IsNew();
    // A new database has no earlier state to save.
    if (existed)
        owner->SaveBeforeSource(QString(), name, ObjType(), QString());
    const bool ran = RunCompileScript(owner, lines);
    // This runs even when the script failed, since statements before the failing one may have
    // taken effect.
    owner->SaveAfterSource(QString(), name, ObjType(), QString());
    if (!ran)
        return;
    // Cleared before the reload, so that the database just created is read from the catalog.
    SetIsNew(false);
    pagObjectChange();
}

void TfrmDatabase::actDeleteExecute()
{
    if (!actDelete->isEnabled())
        return;
    DropObjectAndClose(*this, FrameWidget(), [this] {
        Owner()->ExecuteSQL(QStringLiteral("drop database if exists ") + QuoteIdentifierIfNeeded(txtName->Name()));
    });
}

void TfrmDatabase::Reload(QObject* /*Sender*/)
{
    // The reload overwrites the controls, so any answer but Yes keeps the edits.
    if (Modified() && MsgBox(QStringLiteral("全ての変更を取り消しますか？"), MB_ICONQUESTION | MB_YESNO) != IDYES)
        return;
    pagObjectChange();
}

void TfrmDatabase::pagObjectChange()
{
    LoadDefinition();
    if (pagObject->currentWidget() == tabSource)
        fraMemo->ShowData();
    else if (pagObject->currentWidget() == tabGrant)
        fraGrant->ShowData(txtName->Name(), QString());
    UpdateActions();
}

void TfrmDatabase::RestoreWindowSize()
{
    // Saving and restoring share this key, so all database windows have one layout; change both
    // together.
    RestoreWindowLayout(QStringLiteral("DATABASE"));
}

void TfrmDatabase::SaveWindowSize()
{
    SaveWindowLayout(QStringLiteral("DATABASE"));
}
