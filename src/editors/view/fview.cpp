/*
 * Shows one database view in a tabbed window and compiles its edited text back to the server.
 * Opening, reloading, changing the data tab and a successful compile go through pagObjectChange,
 * which has LoadDefinition read the catalog and then fills the page in front. BuildCreateScript
 * makes the CREATE text for the source page and, in smText mode, for printing, saving and
 * GetScript; SourceMode decides whether a failed read is reported or only ends in EAbort. IsNew
 * must be settled before a load, because a new view reads nothing. FShownSource keeps the loaded
 * text, so that CompileBody can tell whether the user changed it.
 */
#include "editors/view/fview.h"

#include "connections/columndefault.h"
#include "connections/dbversion.h"
#include "connections/definitionrefs.h"
#include "connections/fddlpreview.h"
#include "connections/fobject.h"
#include "connections/objectwindows.h"
#include "core/datagenhook.h"
#include "core/imagelist.h"
#include "core/imainwindow.h"
#include "core/typedname.h"
#include "core/vlconst.h"
#include "core/vlfileutil.h"
#include "core/vlmsg.h"
#include "core/vlstrutil.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/query.h"
#include "editors/common/catalogrows.h"
#include "connections/creationcontext.h"
#include "editors/common/objectwindow.h"
#include "editors/common/rcross.h"
#include "editors/common/rgrant.h"
#include "editors/common/servertext.h"
#include "sqlexec/fmemoframe.h"
#include "sqlexec/fraexplan.h"
#include "sqltext/vlsqlparse.h"
#include "ui/findnext.h"
#include "ui/fprint.h"
#include "ui/vlctrls.h"
#include "ui/vlgrid.h"
#include "ui/vlmemo.h"
#include "ui/vlui.h"
#include "ui/waitcursor.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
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

namespace {

// Split at LF only: a CR read from the server stays where it was and goes back with the text.
QStringList EditorLines(const QString& Text)
{
    // Joining the result with LF gives back the same text. An empty text yields one empty line,
    // not an empty list.
    return Text.split(u'\n');
}

/// The grid cells of one catalog column: name, type word, length, not-null mark, default.
// Row: column_name, column_type, is_nullable, column_default as read from the server.
QStringList ColumnCells(const QStringList& Row, bool MariaDB)
{
    const TDataType type = ParseDataType(Row.value(1));
    QString name = type.DataTypeName;
    if (type.IsUnsigned)
        name += QStringLiteral(" unsigned");
    if (type.IsZeroFill)
        name += QStringLiteral(" zerofill");
    QString length;
    // One rule fills the cell, tried in this order: the collection, then precision with scale (10
    // and 2 give "10, 2"), then the precision alone. A type with none of them leaves it empty.
    if (!type.Collection.isEmpty())
        length = type.Collection;
    else if (type.HasScale)
        length = QString::number(type.Precision) + QStringLiteral(", ") + QString::number(type.Scale);
    else if (type.HasLength)
        length = QString::number(type.Precision);
    // The not-null mark is "1" for is_nullable NO and empty otherwise, as the check box column
    // expects. LoadDefinition copies the values by position, so their order must match the grid's
    // columns.
    return {Row.value(0), name, length, Row.value(2) == QLatin1String("NO") ? QStringLiteral("1") : QString(),
            ReadColumnDefault(Row.value(3), MariaDB).Value};
}

}  // namespace

QString TfrmView::CaptionFor(const QString& Schema, const QString& ObjectName, const QString& SID)
{
    // Schema db1, view v1 and SID x give "VIEW - db1.v1 @ x". Create and ChangedIsNew both take
    // the caption from here, so the two cannot drift apart.
    return QStringLiteral("VIEW - ") + Schema + u'.' + ObjectName + QStringLiteral(" @ ") + SID;
}

void TfrmView::Register()
{
    TObjectWindowClass cls;
    cls.Create = [](TfrmObject& Owner, const TObjectWindowArgs& Args) -> QWidget* {
        return TfrmView::Create(Owner, Args.Database, Args.ObjectName, Args.OpenMode, Args.DefTopRecord);
    };
    // The new schema and name are passed on, so this one entry serves a plain script as well as a
    // copy under another name.
    cls.GetScript = [](TfrmObject& Owner, const TObjectScriptArgs& Args, QIODevice& Stream) {
        TfrmView::GetScript(Owner, Args.Database, Args.ObjectName, Stream, Args.NewDatabase, Args.NewObjectName);
    };
    cls.GetExcelFile = &TfrmView::GetExcelFile;
    cls.GetExcelSheet = &TfrmView::GetExcelSheet;
    RegisterObjectWindowClass(QStringLiteral("TfrmView"), cls);
}

TfrmView* TfrmView::Create(TfrmObject& AOwner, const QString& Schema, const QString& ObjectName, TOpenMode OpenMode,
                           int DefTopRecord)
{
    return OpenObjectWindow<TfrmView>(
        CaptionFor(Schema, ObjectName, AOwner.SID()), [&] { return new TfrmView(AOwner, Schema, ObjectName); },
        [&](TfrmView& Form) {
            Form.CreateTaskButton();
            Form.UpdateTaskIcon(otView);
            // This flag is what pagObjectChange hands to LoadData. A positive DefTopRecord sets
            // the row limit and raises the flag whatever the InitShowDataGrid option says.
            Form.FCanOpenData = G_Option.InitShowDataGrid;
            if (DefTopRecord > 0) {
                Form.fraDataTab->SetRowLimit(DefTopRecord);
                Form.FCanOpenData = true;
            }
            // The tab is chosen before the window knows whether the view is new: nothing loads yet.
            switch (OpenMode) {
            case omSource: Form.SelectPage(Form.tabSource); break;
            case omData: Form.SelectPage(Form.tabData); break;
            case omCross: Form.SelectPage(Form.tabCross); break;
            case omGrant: Form.SelectPage(Form.tabGrant); break;
            default: Form.SelectPage(Form.tabDefine); break;
            }
            Form.fraDataTab->LoadHistory();
            Form.SetIsNew(ObjectName.isEmpty());
            Form.SetReportList();
            // The first load is called by hand, now that the tab and the new state are both
            // settled. An EAbort from a view whose columns cannot be read leaves this function.
            Form.pagObjectChange();
        });
}

void TfrmView::GetScript(TfrmObject& AOwner, const QString& Schema, const QString& ObjectName, QIODevice& Stream,
                         const QString& NewSchema, const QString& NewName)
{
    // This window is never shown: it only lends its queries and its name boxes to the script. The
    // unique_ptr destroys it on every way out.
    std::unique_ptr<TfrmView> form(new TfrmView(AOwner, Schema, ObjectName));
    // A copy needs both parts. With only one given, the script keeps the view's own schema and
    // name.
    if (!NewSchema.isEmpty() && !NewName.isEmpty()) {
        form->CopySchema = NewSchema;
        form->CopyView = NewName;
    }
    // Must be set before the build. In this mode BuildCreateScript reads the column names itself,
    // since the grid of this window was never loaded, and an unreadable view ends in EAbort
    // without a message box.
    form->SourceMode = smText;
    QStringList lines;
    try {
        form->BuildCreateScript(lines);
    } catch (const EAbort&) {
        // Nothing has been written yet, so Stream gets no part of a script that could not be
        // built.
        return;
    }
    if (G_ScriptOption.NullLine)
        RemoveEmptyLines(lines);
    // The text is closed with a line end of its own, so whatever is written to the same stream
    // next starts on a new line.
    WriteScriptText(Stream, lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

TfrmView::TfrmView(TfrmObject& AOwner, const QString& Schema, const QString& ObjectName)
    : TvlObjectForm(&AOwner)
{
    SetObjType(otView);
    // Creates the controls, so it has to run before the schema and name are filled in below.
    BuildForm();
    BuildActions();
    // The check option and MariaDB's algorithm come with the definition: a view compiled again
    // keeps them.
    FAlgorithmInCatalog = ServerIsMariaDB(AOwner);
    // BuildCreateScript reads these columns by position. Where the catalog has no algorithm
    // column, the null holds its place and the row still has five values.
    qryView = QStringLiteral("select view_definition, definer, security_type, check_option, ")
              + (FAlgorithmInCatalog ? QStringLiteral("algorithm") : QStringLiteral("null"))
              + QStringLiteral(" from information_schema.views where table_schema = :TABLE_SCHEMA and table_name = :TABLE_NAME");
    qryColumn = QStringLiteral(
        "select column_name, column_type, is_nullable, column_default from information_schema.columns "
        "where table_schema = :TABLE_SCHEMA and table_name = :TABLE_NAME order by ordinal_position");
    // OnChange returns at once while FLoading is set, so filling in the names cannot mark the
    // window as modified.
    FLoading = true;
    cmbSchema->SetName(Schema);
    txtName->SetName(ObjectName);
    FLoading = false;
}

TfrmView::~TfrmView() = default;

QString TfrmView::Schema() const
{
    return cmbSchema->Name();
}

QString TfrmView::ViewName() const
{
    return txtName->Name();
}

TvlMemo* TfrmView::Editor() const
{
    return fraMemo->Editor();
}

void TfrmView::BuildForm()
{
    setWindowTitle(QStringLiteral("VIEW - 新規"));
    resize(760, 520);
    QVBoxLayout* root = BuildHead();
    VL_NAMED(cmbSchema, new TvlNameCombo);
    cmbSchema->setEditable(true);
    cmbSchema->setMaxVisibleItems(20);
    AddSchemaAndName(cmbSchema, 180);
    BuildPages(root);

    VL_NAMED(tabDefine, new QWidget);
    auto* def = new QVBoxLayout(tabDefine);
    def->setContentsMargins(0, 0, 0, 0);
    def->setSpacing(0);
    auto* pnlFind = new QWidget(tabDefine);
    pnlFind->setObjectName(QStringLiteral("pnlFind"));
    auto* find = new QHBoxLayout(pnlFind);
    find->setContentsMargins(2, 2, 2, 2);
    VL_NAMED(txtFind, new TvlStrEdit(pnlFind));
    find->addWidget(txtFind, 1);
    VL_NAMED(btnFind, new QToolButton(pnlFind));
    btnFind->setToolTip(QStringLiteral("項目名を検索"));
    btnFind->setIcon(ImageIcon(24));
    btnFind->setProperty("ImageIndex", 24);
    find->addWidget(btnFind);
    def->addWidget(pnlFind);
    VL_NAMED(grdColumn, new TvlStringGrid(tabDefine));
    grdColumn->SetFixedCols(0);
    grdColumn->SetFixedRows(1);
    grdColumn->SetColCount(colCount);
    // Row 0 is the fixed header, so the empty grid has two rows and the view's columns start at
    // row 1.
    grdColumn->SetRowCount(2);
    grdColumn->SetHeader({QStringLiteral("項目名"), QStringLiteral("型"), QStringLiteral("長さ"), QStringLiteral("必須"),
                          QStringLiteral("省略時値")});
    const int widths[] = {180, 130, 100, 60, 100};
    for (int c = 0; c < colCount; ++c)
        grdColumn->setColumnWidth(c, widths[c]);
    grdColumn->SetGridMode(geNormal);
    grdColumn->SetEditStyles(colNotNull, geViewCheckBox);
    grdColumn->SetNameColumn(0, true);
    // The grid only shows the catalog: no cell ever takes an editor.
    grdColumn->SetEditing(false);
    // Applied again at each change of the current cell, so that moving through the grid cannot
    // leave an editor open.
    connect(grdColumn, &QTableWidget::currentCellChanged, grdColumn, [this](int, int, int, int) {
        grdColumn->HideEditor();
        grdColumn->SetEditing(false);
    });
    def->addWidget(grdColumn, 1);
    // These are the starting widths; SizeNameColumn takes them anew once the name column has its
    // final size.
    for (int c = 0; c < colCount; ++c)
        L_wBeforeColWidths.push_back(grdColumn->columnWidth(c));

    VL_NAMED(tabSource, new QWidget);
    auto* src = new QVBoxLayout(tabSource);
    src->setContentsMargins(0, 0, 0, 0);
    VL_NAMED(fraMemo, new TfraMemo(tabSource));
    src->addWidget(fraMemo);

    VL_NAMED(tabData, new QWidget);
    auto* data = new QVBoxLayout(tabData);
    data->setContentsMargins(0, 0, 0, 0);
    VL_NAMED(fraDataTab, new TDataTab(this, TDataTab::dtView, tabData));
    data->addWidget(fraDataTab);

    VL_NAMED(tabExplan, new QWidget);
    auto* plan = new QVBoxLayout(tabExplan);
    plan->setContentsMargins(0, 0, 0, 0);
    plan->setSpacing(0);
    VL_NAMED(fraExplan, new TfraExplan(this, tabExplan));
    plan->addWidget(fraExplan, 1);

    VL_NAMED(tabGrant, new QWidget);
    auto* grant = new QVBoxLayout(tabGrant);
    grant->setContentsMargins(0, 0, 0, 0);
    VL_NAMED(fraGrant, new TfraGrant(this, tabGrant));
    grant->addWidget(fraGrant);
    VL_NAMED(tabCross, new QWidget);
    auto* cross = new QVBoxLayout(tabCross);
    cross->setContentsMargins(0, 0, 0, 0);
    VL_NAMED(fraCross, new TfraCross(this, tabCross));
    cross->addWidget(fraCross);

    // The code here looks pages up by widget pointer, not by number, and ChangedIsNew hides some
    // of them instead of removing them. Their order can change without touching those methods.
    pagObject->addTab(tabDefine, QStringLiteral("定義情報"));
    pagObject->addTab(tabSource, QStringLiteral("ソース"));
    pagObject->addTab(tabData, QStringLiteral("データ"));
    pagObject->addTab(tabExplan, QStringLiteral("実行計画"));
    pagObject->addTab(tabGrant, QStringLiteral("権限"));
    pagObject->addTab(tabCross, QStringLiteral("相関"));

    // Needs fraMemo, which Editor() goes through, so the source page must have been built above.
    connect(Editor(), &QsciScintilla::textChanged, this, &TfrmView::OnChange);
    connect(btnFind, &QToolButton::clicked, this, [this] { FindNextInGrid(txtFind, grdColumn, colName, grdColumn->Row()); });
    txtFind->installEventFilter(this);
    txtName->installEventFilter(this);
    // The filter sits on the box and on its line edit, because eventFilter tells the events of the
    // two apart.
    cmbSchema->installEventFilter(this);
    if (cmbSchema->lineEdit())
        cmbSchema->lineEdit()->installEventFilter(this);
}

void TfrmView::BuildActions()
{
    BuildCommands(QStringLiteral("VIEW(&O)"));
    VL_ACTION(this, actDataGenerate, QStringLiteral("生成(&W)"),
              QStringLiteral("テーブルデータを自動生成します。|テーブルデータを自動生成します。"), 104);
    VL_ACTION(this, actOutput, QStringLiteral("出力(&P)"),
              QStringLiteral("オブジェクトの情報を外部に出力します。|オブジェクトの情報を外部に出力します。"), 37);
    VL_ACTION(this, actPrint, QStringLiteral("印刷(&P)"), QStringLiteral("印刷|オブジェクトの情報を印刷します。"), 99);
    VL_ACTION(this, actSave, QStringLiteral("ファイル保存(&S)"),
              QStringLiteral("ファイル保存|オブジェクトの情報をファイルに保存します。"), 19);

    ShowCommands({actCompile, actDataGenerate, actOutput, actDelete, actRefresh, actExit});
    btnOutput = AttachOutputMenu(this, tolCmd, actOutput, actPrint, actSave, popOutput);
    addActions({actDataGenerate, actOutput, actPrint, actSave});

    mnuObject->addAction(actDataGenerate);
    mnuObject->addSeparator();
    mnuObject->addAction(actPrint);
    mnuObject->addAction(actSave);

    connect(actOutput, &QAction::triggered, this, [this] {
        if (btnOutput)
            btnOutput->showMenu();
    });
    connect(actPrint, &QAction::triggered, this, [this] { CatchAndShow([this] { actPrintExecute(); }); });
    connect(actDataGenerate, &QAction::triggered, this, [this] {
        // The hook can be unset. UpdateActions disables the action in that case, and this test
        // makes a trigger do nothing.
        if (OwnerForm() && G_ShowDataGenerateWindow)
            CatchAndShow([this] { G_ShowDataGenerateWindow(OwnerForm(), Schema(), ViewName()); });
    });
    connect(actSave, &QAction::triggered, this, [this] { CatchAndShow([this] { actSaveExecute(); }); });
}

void TfrmView::UpdateActions()
{
    QWidget* tab = pagObject->currentWidget();
    // The source page allows a compile even without a change; CompileBody then finds the text
    // equal to the loaded one and says that nothing changed.
    actCompile->setEnabled(Modified() || tab == tabSource);
    actRefresh->setEnabled(true);
    actDelete->setEnabled(!IsNew() && tab != tabData);
    actDataGenerate->setEnabled(!IsNew() && G_ShowDataGenerateWindow && !(OwnerForm() && OwnerForm()->IsTiDB()));
    // Print and save build their text from the catalog, not from the editor, so output waits until
    // there are no open changes and the view exists.
    actOutput->setEnabled(!Modified() && !IsNew());
    actPrint->setEnabled(!Modified() && !IsNew());
    actSave->setEnabled(!Modified() && !IsNew());
    actExit->setEnabled(true);
}

void TfrmView::OnChange()
{
    // The setText of LoadDefinition raises the same signal and must not count as an edit. The
    // rewrite in txtNameExit runs outside a load, so it does mark the window as modified.
    if (FLoading)
        return;
    SetModified(true);
    UpdateActions();
}

void TfrmView::ChangedIsNew()
{
    TfrmObject* owner = Owner();
    ShowObjectCaption(*this, QStringLiteral("VIEW"), CaptionFor(Schema(), ViewName(), owner ? owner->SID() : QString()),
                      ViewName());
    // The schema and name are the key by which the queries find the view, so they can be typed
    // only until it exists.
    pnlName->setEnabled(IsNew());
    const bool tidb = owner && owner->IsTiDB();
    // A new view keeps just its source page, since the others show what the server holds. On TiDB
    // the grant and cross pages stay hidden for existing views too.
    pagObject->setTabVisible(pagObject->indexOf(tabDefine), !IsNew());
    pagObject->setTabVisible(pagObject->indexOf(tabData), !IsNew());
    pagObject->setTabVisible(pagObject->indexOf(tabExplan), !IsNew());
    pagObject->setTabVisible(pagObject->indexOf(tabGrant), !IsNew() && !tidb);
    // The tests run from left to right: HasCrossReferences is called only for an existing view and
    // with an owner that is not null.
    pagObject->setTabVisible(pagObject->indexOf(tabCross), !IsNew() && owner && HasCrossReferences(*owner) && !tidb);
    // Overrides the page Create chose from the open mode, which may have been hidden just now.
    if (IsNew()) {
        SelectPage(tabSource);
        txtName->setFocus();
    }
    TvlForm::ChangedIsNew();
    UpdateActions();
}

void TfrmView::showEvent(QShowEvent* e)
{
    TvlForm::showEvent(e);
    // Only the first show sizes the name column; a later one would undo widths the user has
    // dragged since. The sizing waits for the show because it depends on the grid's width.
    if (FFirstActivated)
        return;
    FFirstActivated = true;
    SizeNameColumn();
}

void TfrmView::SizeNameColumn()
{
    // The count starts at row 0, so the header text takes part as well.
    int chars = 0;
    for (int r = 0; r < grdColumn->RowCount(); ++r)
        chars = std::max(chars, DisplayWidth(grdColumn->Cells(colName, r)));
    // The widest text is measured as that many letters M, then held between 100 and a third of the
    // grid. With 20 characters at 9 pixels the result is 180, which a grid 480 wide cuts to 160.
    // The minimum is tested first, so in a grid 240 wide a result of 90 still becomes 100, not 80.
    int width = grdColumn->fontMetrics().horizontalAdvance(QString(chars, QLatin1Char('M')));
    if (width < 100)
        width = 100;
    else if (width > grdColumn->width() / 3)
        width = grdColumn->width() / 3;
    grdColumn->setColumnWidth(colName, width);
    L_wBeforeColWidths.clear();
    for (int c = 0; c < grdColumn->ColCount(); ++c)
        L_wBeforeColWidths.push_back(grdColumn->columnWidth(c));
}

void TfrmView::FormCloseQuery(bool& /*CanClose*/)
{
    // The data frame closes its query with the window.
}

bool TfrmView::eventFilter(QObject* Watched, QEvent* e)
{
    const bool schema = Watched == cmbSchema || (cmbSchema->lineEdit() && Watched == cmbSchema->lineEdit());
    if (Watched == txtFind && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            FindNextInGrid(txtFind, grdColumn, colName, grdColumn->Row());
            // True ends the key here; otherwise Return would also go on to the box itself.
            return true;
        }
    } else if (Watched == txtName || schema) {
        // The value at this moment is the old name, which txtNameExit looks for in the source text
        // when the focus leaves.
        if (e->type() == QEvent::FocusIn) {
            if (Watched == txtName)
                FSavedName = ViewName();
            else
                FSavedSchema = Schema();
        } else if (e->type() == QEvent::FocusOut) {
            // The combo and its line edit each lose the focus; one pass per leaving is enough.
            if (Watched == txtName || Watched == cmbSchema)
                txtNameExit(Watched == txtName ? static_cast<QObject*>(txtName) : cmbSchema);
        } else if (e->type() == QEvent::MouseButtonPress && Watched == cmbSchema) {
            // The filter sees the press before the box does, so the database list is read anew
            // before the box reacts to the click.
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

void TfrmView::txtNameExit(QObject* Control)
{
    // Keeps the name in the source text in step with the boxes. A blank editor gets the template
    // for the current name. Otherwise the old name is replaced, and the editor is left alone when
    // the value did not change or ReplaceViewName returns false.
    const QString text = Editor()->text();
    QStringList lines = EditorLines(text);
    if (text.trimmed().isEmpty()) {
        lines = ViewTemplate(SchemaPrefix(Schema()) + QuoteIdentifierIfNeeded(ViewName()));
    } else {
        const bool isName = Control == txtName;
        const QString oldValue = isName ? FSavedName : FSavedSchema;
        const QString newValue = isName ? ViewName() : Schema();
        if (oldValue == newValue || !ReplaceViewName(lines, isName, oldValue, newValue))
            return;
    }
    Editor()->setText(lines.join(u'\n'));
    // CompileBody can call this while the box still has the focus, and no new focus-in will
    // refresh the saved value. After a change from a to b, a later change to c must search for b.
    if (Control == txtName)
        FSavedName = ViewName();
    else
        FSavedSchema = Schema();
}

std::vector<QStringList> TfrmView::ReadRows(const QString& SQL) const
{
    // The values follow the order of the parameters in qryView and qryColumn, schema first; a
    // query passed to this method must keep it. The owner must not be null.
    return ReadWholeCatalogRows(Owner()->dbsMain(), SQL, {Schema(), ViewName()});
}

void TfrmView::LoadDefinition()
{
    TWaitCursor cursor;
    FLoading = true;
    // The destructor runs on every way out, EAbort included. No load can leave FLoading set, which
    // would make OnChange ignore all later edits, and the window counts as unmodified afterwards.
    struct Done {
        TfrmView* t;
        ~Done()
        {
            t->FLoading = false;
            t->SetModified(false);
        }
    } done{this};
    if (!IsNew()) {
        grdColumn->Clear();
        grdColumn->SetRowCount(2);
        const std::vector<QStringList> rows = ReadRows(qryColumn);
        // A view has at least one column, so no rows means that the catalog does not show it to
        // this user or that it is gone. EAbort follows in each mode, but the message appears only
        // in smShow.
        if (rows.empty()) {
            if (SourceMode == smShow)
                MsgBox(QStringLiteral("権限が不足している為、情報を表示する事が出来ません。\r\n"
                                      "列を読むには、列またはテーブルに対するいずれかの権限（SELECT など）が必要です。"),
                       MB_ICONWARNING);
            throw EAbort();
        }
        // One row more for the header: 7 columns make 8 rows, and the loop fills rows 1 to 7.
        grdColumn->SetRowCount(int(rows.size()) + 1);
        QList<TWhereColumn> columns;
        const bool maria = VersionTextIsMariaDB(Owner()->dbsMain().serverVersion());
        for (size_t i = 0; i < rows.size(); ++i) {
            const QStringList cells = ColumnCells(rows[i], maria);
            for (int c = 0; c < colCount; ++c)
                grdColumn->SetCells(c, int(i) + 1, cells[c]);
            columns.append({cells[colName], cells[colType]});
        }
        grdColumn->FocusCell(colName, 1);
        // The view keeps condition values as typed: no automatic quoting after a load.
        fraDataTab->RefreshWhereGrid(columns, false);
    }
    grdColumn->Save();
    // The text is built only when the source page is in front. It replaces whatever the editor
    // held, which is why Reload asks first when there are changes.
    if (pagObject->currentWidget() == tabSource && !IsNew()) {
        QStringList lines;
        // The grid must be filled by now, because in smShow mode the column names are taken from
        // it.
        BuildCreateScript(lines);
        Editor()->setText(lines.join(u'\n'));
        // Without this, Undo would take the user back to the text from before the load.
        Editor()->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
        Editor()->setCursorPosition(0, 0);
        // Read back from the editor, not taken from lines, so that CompileBody later compares two
        // texts that both went through the editor.
        FShownSource = Editor()->text();
    }
    if (IsNew())
        return;
    if (pagObject->currentWidget() == tabGrant)
        fraGrant->ShowData(Schema(), ViewName());
    else if (pagObject->currentWidget() == tabCross)
        // A catalog the server lacks is reported and the window stays, also when it opens here.
        CatchAndShow([this] { fraCross->ShowData(Schema(), ViewName()); });
}

void TfrmView::BuildCreateScript(QStringList& Lines, bool AnyTab)
{
    // The names must stay in the view's column order, because a column list in CREATE VIEW names
    // the select items by position. qryColumn sorts by ordinal_position for this, and the grid
    // keeps that order.
    QStringList columns;
    if (SourceMode == smText) {
        for (const QStringList& row : ReadRows(qryColumn))
            columns.append(row.value(0));
        if (columns.isEmpty())
            throw EAbort();
    } else {
        for (int r = 1; r < grdColumn->RowCount(); ++r)
            if (!grdColumn->Cells(colName, r).isEmpty())
                columns.append(grdColumn->Cells(colName, r));
    }
    TWaitCursor cursor;
    // Off the source page nothing is read and Lines stays as it was unless AnyTab is set, so
    // callers must be ready for an empty list.
    if (SourceMode == smShow && !AnyTab && pagObject->currentWidget() != tabSource)
        return;
    const std::vector<QStringList> rows = ReadRows(qryView);
    if (rows.empty()) {
        if (SourceMode == smShow)
            ShowDefinitionUnread(QStringLiteral("ビューに対する SHOW VIEW 権限と SELECT 権限"));
        throw EAbort();
    }
    // Without SHOW VIEW the catalog gives the view's row with an empty definition: a script
    // without a body would be taken for the view's.
    if (SourceMode == smText && rows[0].value(0).isEmpty())
        throw EAbort();
    // A copy is named by its target while the catalog is read for the source view.
    const bool copy = !CopySchema.isEmpty() && !CopyView.isEmpty();
    const QString name = SchemaPrefix(copy ? CopySchema : Schema()) + QuoteIdentifierIfNeeded(copy ? CopyView : ViewName());
    // The source page and the scripts each follow their own option; when it is off, null is passed
    // instead of the column list.
    const bool withColumns = SourceMode == smShow ? G_Option.ShowColumnSource : G_ScriptOption.ViewCol;
    // The values go in as definition, definer, security type, algorithm, check option. The
    // algorithm is column 4 of qryView and the check option column 3, so the last two indexes do
    // not ascend.
    TViewSource source{rows[0].value(0), rows[0].value(1), rows[0].value(2), rows[0].value(4), rows[0].value(3)};
    // The catalog names every table with its schema: a script written without schemas makes a
    // view that reads the tables of the database it runs in, as its own name says.
    if (SourceMode == smText && !copy && SchemaPrefix(Schema()).isEmpty())
        source.Definition = ViewDefinitionWithoutSchema(source.Definition, Schema());
    if (!FAlgorithmInCatalog) {
        // MySQL's catalog has no algorithm: the server's own CREATE text names it.
        static const QRegularExpression algorithm(QStringLiteral("^CREATE\\s+ALGORITHM\\s*=\\s*(\\w+)"),
                                                  QRegularExpression::CaseInsensitiveOption);
        const std::vector<QStringList> shown = ReadWholeCatalogRows(
            Owner()->dbsMain(), QStringLiteral("show create view ") + QuoteIdentifier(Schema()) + u'.' + QuoteIdentifier(ViewName()));
        // Column 1 of the answer holds the CREATE text. From "CREATE ALGORITHM=MERGE DEFINER=..."
        // the capture is MERGE; no row or no match gives an empty string.
        source.Algorithm = shown.empty() ? QString() : algorithm.match(shown.front().value(1)).captured(1);
    }
    Lines.append(BuildViewCreateText(source, name, withColumns ? &columns : nullptr, G_FormatOption));
}

void TfrmView::pagObjectChange()
{
    QWidget* tab = pagObject->currentWidget();
    // Runs first for every tab. An EAbort from here skips the rest, so neither data nor plan is
    // requested for a view whose columns could not be read.
    LoadDefinition();
    if (tab == tabSource)
        fraMemo->ShowData();
    // The data page and the plan page share this one condition panel. DockWherePanel takes it back
    // for the data page, and the plan branch moves it over when it is not there yet, so both work
    // on the same conditions.
    QWidget* panel = fraDataTab->WherePanel();
    if (tab == tabData) {
        SetModified(false);
        fraDataTab->DockWherePanel();
        fraDataTab->LoadData(Schema() + u'.' + ViewName(), QStringList(), FCanOpenData);
    } else if (tab == tabExplan) {
        SetModified(false);
        auto* lay = static_cast<QVBoxLayout*>(tabExplan->layout());
        if (panel->parentWidget() != tabExplan)
            lay->insertWidget(0, panel);
        // Qt hides a widget when its parent changes, so the panel has to be shown again after the
        // move.
        panel->show();
        const std::optional<QString> sql = fraDataTab->BuildDataSelect();
        // Without a value the plan page stays as it was. An empty statement is still handed to
        // SetSQL, but no plan is requested for it.
        if (sql) {
            fraExplan->SetSQL(*sql);
            // The plan of a statement with unfilled bind values waits like the data does.
            db::Query* q = fraExplan->DataQuery();
            if (!sql->isEmpty() && (!q || fraDataTab->BindDataParams(*q)))
                fraExplan->ShowData();
        }
    }
    // What Create allowed for a row limit holds until another page is loaded; from then on the
    // option decides again.
    if (tab != tabData)
        FCanOpenData = G_Option.InitShowDataGrid;
    UpdateActions();
}

void TfrmView::Reload(QObject* /*Sender*/)
{
    CatchAndShow([this] {
        // The reload overwrites the source text and clears the modified mark, so open changes need
        // a yes first. A no leaves only this lambda, and UpdateActions below still runs.
        if (Modified() && MsgBox(QStringLiteral("全ての変更を取り消しますか？"), MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        try {
            pagObjectChange();
        } catch (const EAbort&) {
        }
    });
    UpdateActions();
}

void TfrmView::Compile(QObject* /*Sender*/)
{
    CatchAndShow([this] {
        try {
            CompileBody();
        } catch (const EAbort&) {
        }
    });
    UpdateActions();
}

void TfrmView::CompileBody()
{
    // Compile can start while a name box still has the focus, so its focus-out has not come yet.
    // The source text is brought in step here; otherwise it would be sent with the old name.
    QWidget* focus = QApplication::focusWidget();
    if (focus == txtName)
        txtNameExit(txtName);
    else if (focus && (focus == cmbSchema || cmbSchema->isAncestorOf(focus)))
        txtNameExit(cmbSchema);
    if (IsNew()) {
        QString name = ViewName();
        // The call may change the name, so it works on a copy that is compared with the box
        // afterwards. A false answer ends the compile before anything is sent.
        if (!ConfirmTypedName(QStringLiteral("ビュー名"), name)) {
            txtName->setFocus();
            return;
        }
        if (name != ViewName()) {
            txtName->SetName(name);
            // The text on the source page carries the name: it follows the answer.
            if (!name.isEmpty())
                txtNameExit(txtName);
        }
    }
    if (ViewName().isEmpty()) {
        MsgBox(QStringLiteral("名前を入力して下さい。"), MB_ICONWARNING);
        txtName->setFocus();
        return;
    }
    if (Schema().isEmpty()) {
        MsgBox(QStringLiteral("スキーマ名を入力して下さい。"), MB_ICONWARNING);
        cmbSchema->setFocus();
        return;
    }
    QWidget* tab = pagObject->currentWidget();
    QStringList lines;
    // The page in front decides what is sent: the grant statements, the edited source or the text
    // built for the definition page. The other pages, and a source text equal to FShownSource,
    // leave lines empty and end in the message below.
    if (tab == tabGrant)
        fraGrant->GetSource(lines);
    // The text as loaded is the server's own view: sent again it would only be written anew.
    else if (tab == tabSource && (IsNew() || Editor()->text() != FShownSource))
        lines = EditorLines(Editor()->text());
    else if (tab == tabDefine)
        BuildCreateScript(lines);
    // The lines are joined before the test, so a text of nothing but blank lines also counts as
    // nothing to send.
    if (lines.join(QString()).trimmed().isEmpty()) {
        MsgBox(QStringLiteral("変更箇所が見つかりませんでした。"), MB_ICONWARNING);
        SetIsNew(false);
        fraDataTab->ClearShowFld();
        pagObjectChange();
        return;
    }
    TfrmObject* owner = Owner();
    const QString refusal = UncarriedTextMessage(owner->dbsMain(), Schema() + u'.' + ViewName(), {lines.join(u'\n')});
    // A message here refuses the compile before the preview opens and before anything is saved or
    // run.
    if (!refusal.isEmpty()) {
        MsgBox(refusal, MB_ICONERROR);
        return;
    }
    // The preview comes before the save and the run, so when it returns false the view on the
    // server is untouched.
    if (!TfrmDDLPreview::ShowWindow(lines, Schema(), ViewName()))
        return;
    // Has to come before the script runs, while the server still holds the old view. A new view
    // has no earlier source to keep.
    if (!IsNew())
        owner->SaveBeforeSource(Schema(), ViewName(), otView, QString());
    StripRemarkLines(lines);
    // The slash goes first: in a text ending with ";/" the semicolon is the last character only
    // once the slash is gone.
    lines = EditorLines(TrimTrailingChar(lines.join(u'\n'), u'/'));
    lines = EditorLines(TrimTrailingChar(lines.join(u'\n'), u';'));
    // The view is compiled under the context it records (its literals' character set and
    // collation), not the session's; the grant page's statements need none.
    db::Connection& dbs = owner->dbsMain();
    owner->CloseSQL();
    const TCreationContext context =
        IsNew() || tab == tabGrant ? TCreationContext{} : ReadCreationContext(dbs, QStringLiteral("VIEW"), Schema(), ViewName());
    bool ran = false;
    RunUnderContext(dbs, context, [&] { ran = RunCompileScript(owner, lines); });
    owner->SaveAfterSource(Schema(), ViewName(), otView, QString());
    // After a failed script the window is not reloaded: the editor keeps the typed text and a new
    // view stays new, ready for another try. SaveAfterSource has already been called in both
    // cases.
    if (!ran)
        return;
    // Must come before the reload, because LoadDefinition reads neither columns nor source while
    // the view counts as new.
    SetIsNew(false);
    fraDataTab->ClearShowFld();
    pagObjectChange();
}

void TfrmView::actDeleteExecute()
{
    if (IsNew())
        return;
    DropObjectAndClose(*this, FrameWidget(), [this] {
        Owner()->ExecuteSQL(QStringLiteral("drop view ") + SchemaPrefix(Schema()) + QuoteIdentifierIfNeeded(ViewName()));
    });
}

QStringList TfrmView::TextScript()
{
    // Builds the same kind of text as GetScript whatever page is in front. Restore puts the old
    // mode back on every way out; if smText stayed set, later failed loads in this window would
    // end without a message.
    const TSourceMode previous = SourceMode;
    SourceMode = smText;
    struct Restore {
        TfrmView* t;
        TSourceMode m;
        ~Restore() { t->SourceMode = m; }
    } restore{this, previous};
    QStringList lines;
    BuildCreateScript(lines);
    return lines;
}

void TfrmView::actPrintExecute()
{
    const QString title = Schema() + u'.' + ViewName();
    TfrmPrint::ShowWindow(title, [this, title] {
        // EndPrint is tied to an object declared after this call, so it runs once BeginPrint has
        // returned and on every way out. A view that cannot be read prints no source, yet the job
        // is still closed.
        TfrmPrint::BeginPrint();
        struct End {
            ~End() { TfrmPrint::EndPrint(); }
        } end;
        try {
            TfrmPrint::PrintSource(title, TextScript(), true);
        } catch (const EAbort&) {
        }
    });
}

void TfrmView::actSaveExecute()
{
    SaveScriptFile(this, Schema() + u'.' + ViewName(), [this]() -> std::optional<QString> {
        try {
            // Ends its lines as GetScript does, but does not apply the NullLine option, so empty
            // lines stay in the saved file.
            return TextScript().join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        } catch (const EAbort&) {
            // No value, rather than an empty text, so that an unreadable view is not taken for an
            // empty script.
            return std::nullopt;
        }
    });
}

IConnectionWindow* TfrmView::DataTabConnection()
{
    return Owner();
}

QString TfrmView::DataTabFrom() const
{
    // Quoted where needed, as in the CREATE and drop statements; the name pagObjectChange gives to
    // LoadData is the plain one without quotes.
    return SchemaPrefix(Schema()) + QuoteIdentifierIfNeeded(ViewName());
}

void TfrmView::DataTabReloadCurrentTab()
{
    // Only EAbort ends here. Unlike Reload there is no CatchAndShow around the call, so other
    // exceptions go on to the caller.
    try {
        pagObjectChange();
    } catch (const EAbort&) {
    }
}

void TfrmView::RestoreWindowSize()
{
    RestoreWindowLayout(QStringLiteral("VIEW"));
}

void TfrmView::SaveWindowSize()
{
    // The key must stay the same as in RestoreWindowSize, or the saved layout would not be found
    // again.
    SaveWindowLayout(QStringLiteral("VIEW"));
}

