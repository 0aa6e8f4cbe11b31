/*
 * Runs one stored procedure or function with values typed into a parameter list, and can hand the
 * same call to a debugger. Parameters load into tree nodes, a single text box laid over the value
 * column edits the current node, and a run takes a snapshot of the nodes. A node's index is also
 * the number of its ":n" marker in the SQL, so the order of the nodes must not change. Both kinds
 * of run use the owner window's main connection. A debugging run ends in DebugThreadTerminate,
 * which undoes what btnDebugClick did to the main window.
 */
#include "editors/routine/fexecproc.h"

#include "connections/fobject.h"
#include "connections/objectwindows.h"
#include "core/conmgr.h"
#include "core/imagelist.h"
#include "core/imainwindow.h"
#include "core/vlcolor.h"
#include "core/vlconst.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "core/vlregistry.h"
#include "core/vlstrutil.h"
#include "db/connection.h"
#include "db/databaseerror.h"
#include "db/dataset.h"
#include "db/query.h"
#include "editors/common/objectwindow.h"
#include "ui/vlctrls.h"
#include "ui/vllistview.h"
#include "ui/vlui.h"
#include "ui/waitcursor.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// SetSubItems fills the columns after the name, so type and value must keep the positions 1 and 2.
constexpr int colName = 0;
constexpr int colType = 1;
constexpr int colValue = 2;

// Binds every ":n" marker of Query to node n's value, always as a string (an empty value is
// an empty string, never NULL).
void BindValues(db::Query& Query, const std::vector<TExecParam>& Params)
{
    for (const QString& name : Query.paramNames()) {
        // A marker that is not a number, or has no node, is left unbound: with three parameters
        // only "0", "1" and "2" are accepted.
        bool ok = false;
        const int n = name.toInt(&ok);
        if (ok && n >= 0 && size_t(n) < Params.size())
            Query.setParam(name, QVariant(Params[size_t(n)].Value.isNull() ? QStringLiteral("") : Params[size_t(n)].Value));
    }
}

}  // namespace

// The caption is also the key by which Create looks for an open window of the same routine, so the
// lookup and the constructor must both take it from here.
QString TfrmExecProc::CaptionFor(const QString& Schema, const QString& ObjectName, const QString& SID)
{
    return QStringLiteral("ストアドプログラム実行 - ") + Schema + u'.' + ObjectName + QStringLiteral(" @ ") + SID;
}

// Only EAbort is turned into a null window; another error, such as a failed parameter query,
// passes on to whoever asked for the window.
void TfrmExecProc::Register()
{
    TObjectWindowClass cls;
    cls.Create = [](TfrmObject& Owner, const TObjectWindowArgs& Args) -> QWidget* {
        try {
            return TfrmExecProc::Create(Owner, Args.Database, Args.ObjectName, Args.ObjectType);
        } catch (const EAbort&) {
            // The routine's window was open and has come forward: a loop over several
            // routines stops here, as the open window ends the request.
            return nullptr;
        }
    };
    RegisterObjectWindowClass(QStringLiteral("TfrmExecProc"), cls);
}

// Throws EAbort when a window with the same caption is already open, so a normal return means a
// new window. Any failure to load the parameters also leaves as an exception.
TfrmExecProc* TfrmExecProc::Create(TfrmObject& AOwner, const QString& Schema, const QString& ObjectName,
                                   int ObjectType)
{
    if (ShowOpenObjectWindow(TfrmExecProc::staticMetaObject, CaptionFor(Schema, ObjectName, AOwner.SID())))
        throw EAbort();
    auto* form = new TfrmExecProc(AOwner, Schema, ObjectName, ObjectType);
    // The parameters are read before the form gets a task button or a sub-window, so a failed
    // query leaves nothing on screen and the form can simply be deleted.
    try {
        form->LoadParams();
    } catch (...) {
        delete form;
        throw;
    }
    form->CreateTaskButton();
    form->UpdateTaskIcon(29);
    form->SetTaskCaption(ObjectName);
    if (MainWindow()) {
        // The sub-window would take the layout's narrow size hint, which hides the value
        // column: it opens at the window's own size (a saved size still wins when it is shown).
        const QSize size = form->size();
        QMdiSubWindow* sub = MainWindow()->AddWindow(form);
        sub->resize(size);
        sub->show();
    } else {
        form->show();
    }
    return form;
}

TfrmExecProc::TfrmExecProc(TfrmObject& AOwner, const QString& Schema, const QString& ObjectName, int ObjectType)
    : TvlForm(&AOwner), FObjType(ObjectType), FOwner(&AOwner)
{
    // The widgets exist only after BuildForm, so it has to come before every line that fills them.
    BuildForm();
    setWindowTitle(CaptionFor(Schema, ObjectName, AOwner.SID()));
    cmbSchema->SetName(Schema);
    txtName->SetName(ObjectName);
    QPalette pal = pnlPersonalColor->palette();
    if (G_ConectionMgr)
        pal.setColor(QPalette::Window, ColorToQColor(G_ConectionMgr->L_fncGetBackgroundColor(AOwner.MYSID())));
    pnlPersonalColor->setPalette(pal);
}

TfrmExecProc::~TfrmExecProc()
{
    if (MainWindow())
        MainWindow()->SetDefMessage();
}

void TfrmExecProc::BuildForm()
{
    resize(760, 480);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    tolCmd = new QToolBar(this);
    tolCmd->setObjectName(QStringLiteral("tolCmd"));
    tolCmd->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    QAction* exec = tolCmd->addAction(ImageIcon(29), QStringLiteral("実行(&E)"));
    exec->setObjectName(QStringLiteral("btnExec"));
    QAction* exit = tolCmd->addAction(ImageIcon(43), QStringLiteral("終了(&X)"));
    exit->setObjectName(QStringLiteral("btnExit"));
    // The debug command stays hidden: it serves only the other server's debugging package.
    btnDebug = tolCmd->addAction(ImageIcon(84), QStringLiteral("デバッグ(&D)"));
    btnDebug->setObjectName(QStringLiteral("btnDebug"));
    btnDebug->setVisible(false);
    // The debug action is left out here: only the two visible buttons get an object name and a
    // minimum width on their widgets.
    for (QAction* a : {exec, exit})
        if (QWidget* w = tolCmd->widgetForAction(a)) {
            w->setObjectName(a->objectName());
            w->setMinimumWidth(78);
        }
    root->addWidget(tolCmd);

    auto* head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 0, 0);
    pnlPersonalColor = new QWidget(this);
    pnlPersonalColor->setObjectName(QStringLiteral("pnlPersonalColor"));
    pnlPersonalColor->setFixedWidth(6);
    pnlPersonalColor->setAutoFillBackground(true);
    head->addWidget(pnlPersonalColor);
    pnlName = new QWidget(this);
    pnlName->setObjectName(QStringLiteral("pnlName"));
    // The names are shown but cannot be edited. The parameter query and both kinds of run read
    // them back from these fields, so they must keep naming the routine whose parameters are
    // listed.
    pnlName->setEnabled(false);
    auto* grid = new QHBoxLayout(pnlName);
    grid->setContentsMargins(4, 2, 4, 2);
    auto* owner = new QVBoxLayout;
    owner->addWidget(new QLabel(QStringLiteral("データベース"), pnlName));
    cmbSchema = new TvlNameCombo(pnlName);
    cmbSchema->setObjectName(QStringLiteral("cmbSchema"));
    cmbSchema->setEditable(true);
    cmbSchema->setMinimumWidth(160);
    owner->addWidget(cmbSchema);
    auto* name = new QVBoxLayout;
    name->addWidget(new QLabel(QStringLiteral("名前"), pnlName));
    txtName = new TvlNameEdit(pnlName);
    txtName->setObjectName(QStringLiteral("txtName"));
    name->addWidget(txtName);
    grid->addLayout(owner);
    grid->addLayout(name, 1);
    head->addWidget(pnlName, 1);
    root->addLayout(head);

    spl1 = new QSplitter(Qt::Vertical, this);
    spl1->setObjectName(QStringLiteral("spl1"));
    spl1->setChildrenCollapsible(false);
    pnlParam = new QWidget(spl1);
    pnlParam->setObjectName(QStringLiteral("pnlParam"));
    auto* paramLay = new QVBoxLayout(pnlParam);
    paramLay->setContentsMargins(0, 0, 0, 0);
    lstParam = new TvlTreeView(pnlParam);
    lstParam->setObjectName(QStringLiteral("lstParam"));
    lstParam->setColumnCount(3);
    lstParam->setHeaderLabels({QStringLiteral("名前"), QStringLiteral("タイプ"), QStringLiteral("値")});
    lstParam->header()->setObjectName(QStringLiteral("hedParam"));
    lstParam->setColumnWidth(colName, 200);
    lstParam->setColumnWidth(colType, 110);
    lstParam->setColumnWidth(colValue, 412);
    lstParam->header()->setStretchLastSection(true);
    // The tree's own editing is off because txtParam does the editing; two editors would compete
    // for the same cell.
    lstParam->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstParam->setRootIsDecorated(false);
    lstParam->setStyleSheet(QStringLiteral("QTreeView::item:selected { color: white; background: palette(highlight); }"));
    paramLay->addWidget(lstParam);
    // As a child of the viewport, the editor shares the coordinate system of visualItemRect and
    // sectionViewportPosition, so PlaceEditor can use their results unchanged, and it is clipped
    // at the list's edges.
    txtParam = new TvlStrEdit(lstParam->viewport());
    txtParam->setObjectName(QStringLiteral("txtParam"));
    txtParam->hide();
    txtOutput = new QPlainTextEdit(spl1);
    txtOutput->setObjectName(QStringLiteral("txtOutput"));
    txtOutput->setReadOnly(true);
    txtOutput->setLineWrapMode(QPlainTextEdit::NoWrap);
    spl1->addWidget(pnlParam);
    spl1->addWidget(txtOutput);
    // Extra height goes to the parameter list when the window grows, as the output pane keeps the
    // default stretch of 0.
    spl1->setStretchFactor(0, 1);
    root->addWidget(spl1, 1);

    connect(exec, &QAction::triggered, this, [this] { btnExecClick(); });
    connect(btnDebug, &QAction::triggered, this, [this] { btnDebugClick(); });
    connect(exit, &QAction::triggered, this, [this] {
        if (QWidget* frame = FrameWidget())
            frame->close();
    });
    connect(lstParam, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* now, QTreeWidgetItem*) { lstParamChange(now); });
    // The editor is no part of the tree's item layout and does not follow it: scrolling and column
    // resizing each have to place it again.
    connect(lstParam, &TvlTreeView::OnScroll, this, [this] { PlaceEditor(); });
    connect(lstParam->header(), &QHeaderView::sectionResized, this, [this] { PlaceEditor(); });
    // Both widgets are filtered because the navigation keys can arrive at the list as well as at
    // the editor lying on it.
    txtParam->installEventFilter(this);
    lstParam->installEventFilter(this);
}

// Rebuilds the list from the catalog and drops all values typed so far. For a function the result
// has position 0 and becomes node 0, so arguments 1 and 2 are nodes 1 and 2. For a procedure
// positions start at 1, so its first parameter is node 0 and is bound as ":0".
void TfrmExecProc::LoadParams()
{
    TWaitCursor cursor;
    // Clearing the list would otherwise report a change of the current item, and lstParamChange
    // would write the editor's text into a node that is being deleted.
    const QSignalBlocker block(lstParam);
    txtParam->hide();
    // clear() deletes the nodes, so the pointer to the edited one is dropped first.
    FPreNode = nullptr;
    lstParam->clear();
    db::DataSet& ds = FOwner->OpenSQL(
        QStringLiteral("select ordinal_position, parameter_name, data_type, parameter_mode, character_maximum_length, "
                       "numeric_precision, numeric_scale from information_schema.parameters "
                       "where specific_schema = :SPECIFIC_SCHEMA and specific_name = :SPECIFIC_NAME "
                       "and routine_type = :ROUTINE_TYPE order by ordinal_position"),
        {cmbSchema->Name(), txtName->Name(), ObjectTypeName(FObjType)});
    ds.fetchAll();
    for (qsizetype r = 0; r < ds.recordCount(); ++r) {
        // The position decides, because the catalog gives a function's result neither a name nor a
        // mode.
        const bool result = ds.value(r, 0).toInt() == 0;
        auto* node = new TvlTreeNode(lstParam);
        node->setText(colName, result ? QStringLiteral("RESULT") : ds.value(r, 1).toString());
        node->SetSubItems({ds.value(r, 2).toString(), QString()});
        const QString mode = ds.value(r, 3).toString();
        int image = imgParamResult;
        // A mode other than the three known ones is shown as IN.
        if (!result)
            image = mode == QLatin1String("IN")    ? imgParamIn
                    : mode == QLatin1String("OUT") ? imgParamOut
                    : mode == QLatin1String("INOUT") ? imgParamInOut
                                                     : imgParamIn;
        // The image number is stored beside the icon because it cannot be read back from a QIcon;
        // Params passes it on and ShowParamValues finds the result node by it.
        node->setData(colName, Qt::UserRole + 1, image);
        node->setIcon(colName, ImageIcon(image));
    }
    // Everything needed has been copied into the nodes by now; ds is only a reference obtained
    // from the owner and must not be used after this call.
    FOwner->CloseSQL();
    lstParam->expandAll();
}

// Returns copies in node order, so index n of the vector belongs to marker ":n". Text still in the
// editor is not included: call StoreEditedValue first.
std::vector<TExecParam> TfrmExecProc::Params() const
{
    std::vector<TExecParam> out;
    for (int i = 0; i < lstParam->topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = lstParam->topLevelItem(i);
        out.push_back(TExecParam{node->text(colName), node->text(colType),
                                 node->data(colName, Qt::UserRole + 1).toInt(), node->text(colValue)});
    }
    return out;
}

// Copies the editor's text into its node and keeps the node current, so it may be called at any
// time and repeatedly; without an edited node it does nothing.
void TfrmExecProc::StoreEditedValue()
{
    if (FPreNode)
        FPreNode->setText(colValue, txtParam->text());
}

// Moves the editor from one node to another. Going from node 0 to node 1 writes the text to node
// 0, makes node 1 the edited one and loads its value.
void TfrmExecProc::lstParamChange(QTreeWidgetItem* Node)
{
    // Must come before FPreNode changes, or the old node's text would end up in the new node.
    StoreEditedValue();
    if (!Node) {
        txtParam->hide();
        FPreNode = nullptr;
        return;
    }
    FPreNode = Node;
    txtParam->setText(Node->text(colValue));
    PlaceEditor();
    txtParam->show();
    txtParam->raise();
    txtParam->setFocus();
    // With the whole value selected, typing replaces it.
    txtParam->selectAll();
}

// Lays the editor over the value cell of the edited node, or hides it when there is none. It does
// not show a hidden editor; lstParamChange does that.
void TfrmExecProc::PlaceEditor()
{
    if (!FPreNode) {
        txtParam->hide();
        return;
    }
    const QRect row = lstParam->visualItemRect(FPreNode);
    QHeaderView* header = lstParam->header();
    const int left = header->sectionViewportPosition(colValue);
    // The right edge stops at the viewport. With the column starting at 310, 412 wide, in a
    // viewport of 700, right is min(700, 722) = 700 and the editor is 700 - 310 - 2 = 388 wide. A
    // column scrolled out past the right edge would give a negative width, which becomes 0.
    const int right = std::min(lstParam->viewport()->width(), left + header->sectionSize(colValue));
    txtParam->setGeometry(left + 2, row.top(), std::max(0, right - left - 2), row.height());
}

void TfrmExecProc::MoveNode(int Step)
{
    QTreeWidgetItem* current = lstParam->currentItem();
    if (!current)
        return;
    // There is no wrapping at the ends: with three rows, a step of 1 from index 2 gives 3 and is
    // ignored. A valid step changes the current item, and that signal stores the old value and
    // moves the editor.
    const int index = lstParam->indexOfTopLevelItem(current) + Step;
    if (index >= 0 && index < lstParam->topLevelItemCount())
        lstParam->setCurrentItem(lstParam->topLevelItem(index));
}

// Makes Tab and Down go to the next parameter, Shift+Tab and Up to the previous one. Without a
// current item the keys keep their usual meaning.
bool TfrmExecProc::eventFilter(QObject* Watched, QEvent* e)
{
    if ((Watched == txtParam || Watched == lstParam) && e->type() == QEvent::KeyPress && lstParam->currentItem()) {
        auto* key = static_cast<QKeyEvent*>(e);
        const bool shift = key->modifiers() & Qt::ShiftModifier;
        // Shift+Tab may arrive as Backtab or as Tab with the shift modifier, so both are accepted,
        // and this test has to precede the one for plain Tab.
        if (key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && shift) || key->key() == Qt::Key_Up) {
            MoveNode(-1);
            // The key is consumed even when the first or last row stops the move, so Tab does not
            // carry the focus out of the list.
            return true;
        }
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Down) {
            MoveNode(1);
            return true;
        }
    }
    // Focus given to the list is passed on to the editor, so typing goes into the value after a
    // click on a row. The event itself still reaches the list.
    if (Watched == lstParam && e->type() == QEvent::FocusIn && txtParam->isVisible())
        txtParam->setFocus();
    return TvlForm::eventFilter(Watched, e);
}

void TfrmExecProc::RunProcedure(const std::vector<TExecParam>& Params)
{
    // Each statement runs on its own and the first failure ends the run: the session is the
    // connection window's, so nothing may be left open on it (no transaction is begun).
    db::Connection& connection = FOwner->dbsMain();
    for (const QString& statement : BuildProcedureStatements(RoutineObjectName(cmbSchema->Name(), txtName->Name()), Params)) {
        db::Query query(connection, statement);
        // Each statement gets the full parameter list, since markers are node numbers and not
        // positions within the statement; only those that occur in it are bound.
        BindValues(query, Params);
        query.openAll();
    }
}

// Evaluates the function through a select and takes the first field of the first row. HasResult
// tells a NULL result (true, with an empty Result) from no row at all (false). If the query
// throws, neither output is changed.
void TfrmExecProc::RunFunction(const std::vector<TExecParam>& Params, QString& Result, bool& HasResult)
{
    db::Query query(FOwner->dbsMain(),
                    BuildFunctionSelect(RoutineObjectName(cmbSchema->Name(), txtName->Name()), Params));
    BindValues(query, Params);
    const std::unique_ptr<db::DataSet> ds = query.open();
    HasResult = ds->recordCount() > 0 && ds->fieldCount() > 0;
    Result = HasResult && !ds->isNull(0, 0) ? ds->value(0, 0).toString() : QString();
}

// Runs the routine with the values on screen and reports the time taken. The order matters: the
// editor's text is stored first, then the snapshot is taken, and both the binding and the output
// pane use that snapshot.
void TfrmExecProc::btnExecClick()
{
    TWaitCursor cursor;
    StoreEditedValue();
    const std::vector<TExecParam> params = Params();
    if (MainWindow())
        MainWindow()->SetStatusPanelText(2, QStringLiteral("ストアドプログラム実行中..."));
    QElapsedTimer timer;
    timer.start();
    QString result;
    bool hasResult = false;
    try {
        FOwner->CloseSQL();
        if (FObjType == otProcedure)
            RunProcedure(params);
        else
            RunFunction(params, result, hasResult);
        // The elapsed milliseconds are formatted as a time of day: 83456 becomes 00:01:23.456.
        if (MainWindow())
            MainWindow()->SetStatusPanelText(
                2, QStringLiteral("処理時間(HH:MM:SS.Ms)：")
                       + QTime::fromMSecsSinceStartOfDay(int(timer.elapsed())).toString(QStringLiteral("hh:mm:ss.zzz")));
        // Set as the last step of the try block, so an exception from any step before it ends in
        // esEndError.
        ExecStatus = esEndComplite;
    } catch (const std::exception& e) {
        ExecStatus = esEndError;
        ShowException(e);
    }

    // The pane is filled after a failure too, so the values that led to the error can be seen;
    // Result is still empty then.
    ShowParamValues(params, result);
    if (ExecStatus == esEndComplite)
        MsgBox(QStringLiteral("プログラムを実行しました。"), MB_ICONINFORMATION);
}

// Replaces the pane's text with a title and one "name : value" line per parameter. A procedure
// lists the values it was called with. A function with p1 = 5 that returns 12 lists "RESULT : 12"
// and "p1 : 5".
void TfrmExecProc::ShowParamValues(const std::vector<TExecParam>& Values, const QString& Result)
{
    QStringList out;
    if (FObjType == otProcedure) {
        out << QStringLiteral("【 実行前パラメータ値 】");
        for (const TExecParam& p : Values)
            out << p.Name + QStringLiteral(" : ") + p.Value;
    } else {
        out << QStringLiteral("【 実行後パラメータ値 】");
        for (const TExecParam& p : Values) {
            // The result is recognized by its image and not by its name, as an argument may be
            // called RESULT too.
            if (p.Image == imgParamResult)
                out << p.Name + QStringLiteral(" : ") + Result;
            else
                out << p.Name + QStringLiteral(" : ") + p.Value;
        }
    }
    txtOutput->setPlainText(out.join(u'\n'));
}

// Prepares a debugging run in stages: probe query, options, recompiling, package initialization,
// target, start. Each stage that fails reports its error and returns before the next, so the main
// window is disabled only once a debugger has been started.
void TfrmExecProc::btnDebugClick()
{
    // Without the debugger's layer in the program there is nothing to debug with.
    if (!DebugSessionStarter())
        return;
    StoreEditedValue();
    L_DebugErrors.clear();
    db::Connection& main = FOwner->dbsMain();
    const QString schema = cmbSchema->Name();
    const QString name = txtName->Name();
    const QString object = RoutineObjectName(schema, name);
    const QString type = FObjType == otProcedure ? QStringLiteral("PROCEDURE") : QStringLiteral("FUNCTION");
    // This query serves as a gate: if it cannot be run, the error is shown and no recompiling or
    // session setup is attempted.
    const bool infoRead = CatchAndShow([&] {
        db::Query info(main, DebugInfoFlagSQL());
        info.setParam(QStringLiteral("OWNER"), schema);
        info.setParam(QStringLiteral("NAME"), name);
        info.setParam(QStringLiteral("TYPE"), type);
        info.open()->fetchAll();
    });
    if (!infoRead)
        return;
    // Without the dialog the stored option alone decides about recompiling. With it, both boxes
    // start unchecked and the user's choice replaces the option.
    bool recompile = G_Option.DebugCompile;
    bool withSubPrograms = false;
    if (G_Option.DebugDialog) {
        recompile = false;
        const TvlCheckList checks{{QStringLiteral("再コンパイルを行いデバッグ情報を生成する"), &recompile},
                                  {QStringLiteral("サブプログラムを一括コンパイル"), &withSubPrograms}};
        if (MsgBoxWithChecks(QStringLiteral("デバッグ実行を行いますか？"), MB_ICONQUESTION | MB_YESNO, checks) != IDYES)
            return;
    }
    const bool prepared = CatchAndShow([&] {
        // Choosing only the subprograms recompiles the routine itself as well.
        if (recompile || withSubPrograms)
            main.execute(DebugRecompileSQL(type, object));
        if (withSubPrograms) {
            db::Query deps(main, DebugDependenciesSQL());
            deps.setParam(QStringLiteral("OWNER"), schema);
            deps.setParam(QStringLiteral("NAME"), name);
            const std::unique_ptr<db::DataSet> ds = deps.open();
            // All rows are read before the loop sends further statements over the same connection.
            ds->fetchAll();
            for (qsizetype r = 0; r < ds->recordCount(); ++r)
                main.execute(DebugRecompileSQL(ds->value(r, 2).toString(),
                                               RoutineObjectName(ds->value(r, 0).toString(), ds->value(r, 1).toString())));
        }
        main.execute(DebugOutputEnableSQL(G_Option.OutputBuf));
    });
    if (!prepared)
        return;
    QString serial;
    // Any failure here, including a missing RET field or an empty result, gives the one message
    // that the package was not found, in place of the server's own text.
    try {
        db::Query init(main, DebugInitializeSQL());
        init.setParam(QStringLiteral("RET"), QString());
        const std::unique_ptr<db::DataSet> ds = init.open();
        ds->fetchAll();
        const int field = ds->fieldIndex(QStringLiteral("RET"));
        if (field < 0 || ds->recordCount() == 0)
            throw db::DatabaseError(db::DatabaseError::UnknownName, QString(), QStringLiteral("RET"));
        serial = ds->value(0, field).toString();
    } catch (const std::exception&) {
        MsgBox(QStringLiteral("デバッグ実行に必要なパッケージが見つかりません。"), MB_ICONERROR);
        return;
    }
    const std::vector<TExecParam> params = Params();
    const bool canOpen = FObjType != otProcedure;
    QList<QPair<QString, QVariant>> binds;
    // Each value is bound under its node number as a string, a null one as an empty string. The
    // list is the same for both call forms, as the target ignores names its statement lacks.
    for (size_t n = 0; n < params.size(); ++n)
        binds.append({QString::number(n), params[n].Value.isNull() ? QStringLiteral("") : params[n].Value});
    binds.append({QStringLiteral("VL_DEBUG_ERROR"), QStringLiteral("")});
    const int count = int(params.size());
    std::unique_ptr<IDebugTarget> target;
    // The target is made before debug mode is switched on, so if making it fails the session is
    // not left in debug mode.
    const bool ready = CatchAndShow([&] {
        target = NewQueryDebugTarget(main, canOpen ? DebugTargetQuerySQL(object, count) : DebugTargetBlockSQL(object, count), binds);
        main.execute(DebugDefaultTimeoutSQL());
        main.execute(DebugOnSQL());
    });
    if (!ready)
        return;
    if (MainWindow())
        MainWindow()->SetStatusPanelText(2, QStringLiteral("ストアドプログラム実行中..."));
    // The callback may come after this window has been destroyed; the QPointer is null then and
    // the call is skipped.
    const QPointer<TfrmExecProc> self(this);
    // Ownership of the target passes to the debugger, so target must not be used after this call.
    // The runner and the owner window are passed by reference and have to stay alive during the
    // run.
    const TDebugSession session = DebugSessionStarter()(*this, *FOwner, std::move(target), canOpen, serial, [self] {
        if (self)
            self->DebugThreadTerminate();
    });
    FDebug = session.Window;
    FDebugClose = session.Close;
    // Blocks the whole main window while the target thread uses the main connection;
    // DebugThreadTerminate enables it again.
    if (MainWindow())
        MainWindow()->Widget()->setEnabled(false);
}

// The end of a debugging run, called on the interface thread once the target thread has ended. It
// frees the main window first, then closes the debugger window and shows the values.
void TfrmExecProc::DebugThreadTerminate()
{
    if (MainWindow())
        MainWindow()->Widget()->setEnabled(true);
    if (FDebug) {
        // The window refuses ordinary close requests, so it is closed through the function that
        // came with it. Both members are then cleared, so a later call does not touch a closed
        // window.
        if (FDebugClose)
            FDebugClose();
        FDebug = nullptr;
        FDebugClose = {};
        // After a failed run the main connection is closed, so its session is not used further.
        if (ExecStatus == esEndError)
            FOwner->dbsMain().close();
    }
    // No result value is passed, so a function's RESULT line stays empty after debugging.
    ShowParamValues(Params(), QString());
    if (ExecStatus == esEndComplite)
        MsgBox(QStringLiteral("プログラムを実行しました。"), MB_ICONINFORMATION);
}

void TfrmExecProc::StopKeepAlive()
{
    // The connection window's keep-alive timer, by its name: SetOptionKeepAlive starts it again.
    if (auto* timer = FOwner->findChild<QTimer*>(QStringLiteral("tmrConnect")))
        timer->stop();
}

void TfrmExecProc::ApplyKeepAlive()
{
    FOwner->SetOptionKeepAlive();
}

// The work after the base call is done on the first showing only, so showing the window again
// neither resets a splitter the user has moved nor connects the signal twice.
void TfrmExecProc::showEvent(QShowEvent* e)
{
    TvlForm::showEvent(e);
    if (FFirstShown)
        return;
    FFirstShown = true;
    PlaceOutputPane();
    // A form that is its own frame has no sub-window whose state could be watched.
    if (QWidget* frame = FrameWidget(); frame && frame != this)
        connect(qobject_cast<QMdiSubWindow*>(frame), &QMdiSubWindow::windowStateChanged, this,
                [](Qt::WindowStates old, Qt::WindowStates now) {
                    // Only the change from active to inactive counts; other state changes, such as
                    // maximizing, leave the message alone.
                    if (old.testFlag(Qt::WindowActive) && !now.testFlag(Qt::WindowActive) && MainWindow())
                        MainWindow()->SetDefMessage();
                });
}

void TfrmExecProc::resizeEvent(QResizeEvent* e)
{
    TvlForm::resizeEvent(e);
    // The editor's right edge depends on the viewport's width, so it is placed again after a
    // resize.
    PlaceEditor();
}

void TfrmExecProc::RestoreWindowSize()
{
    RestoreWindowLayout(QStringLiteral("EXECPROC"), [this](TvlRegistry& reg) {
        // -1 stands for no stored height. The value is only remembered here; PlaceOutputPane
        // applies it on the first showing, so it has to be read before that.
        FStoredOutputHeight = reg.GetInteger(QStringLiteral("OutputHeight"), -1);
    });
}

void TfrmExecProc::PlaceOutputPane()
{
    // Placed once the window is laid out: before that the splitter has its default height.
    // Without a stored height the pane gets room for the lines a run writes (the title and one
    // per parameter), up to half the window; its own first height showed two of them.
    const int total = spl1->height();
    // With a height of 400, a computed room of 90 gives the output 90 and the list 310; a room of
    // 362 is cut to 200. A stored height is not limited to half.
    const int output = FStoredOutputHeight >= 0 ? FStoredOutputHeight : std::min(OutputRoom(), total / 2);
    // The minimums keep both panes visible: a stored height of 390 in 400 asks for 40 and 390, and
    // the splitter fits the two to the space it has.
    spl1->setSizes({std::max(40, total - output), std::max(20, output)});
}

int TfrmExecProc::OutputRoom() const
{
    // The 1 is for the title line, so three parameters need four lines, as ShowParamValues writes
    // them.
    const int lines = 1 + lstParam->topLevelItemCount();
    const int margins = 2 * (txtOutput->frameWidth() + int(txtOutput->document()->documentMargin()));
    // The lines are not wrapped: a long value brings the horizontal scroll bar.
    const int scrollBar = txtOutput->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, txtOutput);
    return lines * txtOutput->fontMetrics().lineSpacing() + margins + scrollBar;
}

// Stores the height of the text pane itself, the same measure PlaceOutputPane gives the splitter.
// Section and value name must match those in RestoreWindowSize.
void TfrmExecProc::SaveWindowSize()
{
    SaveWindowLayout(QStringLiteral("EXECPROC"),
                     [this](TvlRegistry& reg) { reg.WriteInteger(QStringLiteral("OutputHeight"), txtOutput->height()); });
}

