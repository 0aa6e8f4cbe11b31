#include "reports/fcomp.h"

#include "connections/dbversion.h"
#include "connections/fobject.h"
#include "connections/objectwindows.h"
#include "core/conmgr.h"
#include "core/imagelist.h"
#include "core/imainwindow.h"
#include "core/vlcolor.h"
#include "core/vlconst.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "core/vlstrutil.h"
#include "core/xlsxbook.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/query.h"
#include "ui/dropdowncombo.h"
#include "ui/reportoutput.h"
#include "ui/vllistview.h"
#include "ui/vlui.h"
#include "ui/waitcursor.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <unordered_map>

namespace {

const QString kEqual = QStringLiteral("内容一致");
const QString kDifferent = QStringLiteral("内容不一致");
const QString kOnly1 = QStringLiteral("比較先１にのみ存在");
const QString kOnly2 = QStringLiteral("比較先２にのみ存在");

// Sub-items of a result row (columns 1-3) and the hidden fourth value.
enum { colSchema = 1, colType = 2, colResult = 3, colExtra = 4 };

// The script of one object as UTF-16 text; Ok false when none came (the writer failed or wrote
// nothing): such an object is never taken as equal to anything.
struct TScript {
    QString Text;
    bool Ok = false;
};

TScript ObjectScript(TfrmObject& Side, int Type, const TCompEntry& E, QBuffer& Stream)
{
    Stream.buffer().clear();
    Stream.seek(0);
    const bool written = Side.OutputScript(Type, E.SchemaName.trimmed(), E.ObjectName.trimmed(), Stream, QString(),
                                           QString(), Type == otIndex ? E.ParentObject.trimmed() : QString());
    const QByteArray& bytes = Stream.buffer();
    TScript s;
    s.Text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    s.Ok = written && !s.Text.isEmpty();
    return s;
}

// Script options a comparison sets for its run; the user's come back whatever happens.
struct TScriptOptionScope {
    int Owner = G_ScriptOption.Owner;
    bool Index = G_ScriptOption.Index;
    bool Insert = G_ScriptOption.Insert;
    ~TScriptOptionScope()
    {
        G_ScriptOption.Owner = Owner;
        G_ScriptOption.Index = Index;
        G_ScriptOption.Insert = Insert;
    }
};

QList<TObjectScriptArgs> ScriptArgs(const QList<TCompEntry>& Entries, const std::vector<int>& Indexes)
{
    QList<TObjectScriptArgs> args;
    for (int i : Indexes) {
        const TCompEntry& e = Entries[i];
        TObjectScriptArgs a;
        a.ObjectType = ObjectTypeCode(e.ObjectType);
        a.Database = e.SchemaName.trimmed();
        a.ObjectName = e.ObjectName.trimmed();
        if (a.ObjectType == otIndex)
            a.TableName = e.ParentObject.trimmed();
        args.append(a);
    }
    return args;
}

}  // namespace

QString TfrmComp::AllDatabases()
{
    return QStringLiteral("(全て)");
}

TfrmComp* TfrmComp::Create(TfrmObject& Owner)
{
    auto* form = new TfrmComp(Owner);
    if (MainWindow())
        MainWindow()->AddWindow(form)->show();
    else
        form->show();
    return form;
}

TfrmComp::TfrmComp(TfrmObject& Owner) : TvlForm(&Owner), FOwner2(&Owner)
{
    setWindowTitle(QStringLiteral("オブジェクト比較"));
    CreateTaskButton();
    UpdateTaskIcon(2);
    SetTaskCaption(windowTitle());
    BuildForm();
    chkEqurl->setChecked(G_CompOption.Equrl);
    chkNotEqurl->setChecked(G_CompOption.NotEqurl);
    chkOnly1->setChecked(G_CompOption.Only1);
    chkOnly2->setChecked(G_CompOption.Only2);
    const QString ownerText = Owner.DisplayName();
    FillConnectionItems(cmbDBName1, ownerText);
    cmbDBName1Change();
    FillConnectionItems(cmbDBName2, ownerText);
    cmbDBName2Change();
    UpdateActions();
}

void TfrmComp::BuildForm()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* top = new QHBoxLayout();
    top->setContentsMargins(2, 2, 2, 2);
    VL_NAMED(grpOption, new QGroupBox(QStringLiteral(" 表示するオブジェクトの条件 "), this));
    auto* optionLayout = new QGridLayout(grpOption);
    VL_NAMED(chkEqurl, new QCheckBox(QStringLiteral("内容一致"), grpOption));
    VL_NAMED(chkNotEqurl, new QCheckBox(QStringLiteral("内容不一致"), grpOption));
    VL_NAMED(chkOnly1, new QCheckBox(QStringLiteral("比較先１にのみ存在する"), grpOption));
    VL_NAMED(chkOnly2, new QCheckBox(QStringLiteral("比較先２にのみ存在する"), grpOption));
    optionLayout->addWidget(chkEqurl, 0, 0);
    optionLayout->addWidget(chkNotEqurl, 0, 1);
    optionLayout->addWidget(chkOnly1, 1, 0);
    optionLayout->addWidget(chkOnly2, 1, 1);
    top->addWidget(grpOption);
    const auto side = [this](QGroupBox*& Group, QComboBox*& Connection, TvlNameDropDownCombo*& Schema, const QString& Title,
                             const char* GroupName, const char* ConnectionName, const char* SchemaName) {
        Group = Named(new QGroupBox(Title, this), GroupName);
        auto* grid = new QGridLayout(Group);
        Connection = Named(new QComboBox(Group), ConnectionName);
        Schema = Named(new TvlNameDropDownCombo(Group), SchemaName);
        Schema->setEditable(true);
        Schema->setCompleter(nullptr);
        Schema->setMaxVisibleItems(20);
        grid->addWidget(new QLabel(QStringLiteral("接続"), Group), 0, 0);
        grid->addWidget(Connection, 0, 1);
        grid->addWidget(new QLabel(QStringLiteral("DB"), Group), 1, 0);
        grid->addWidget(Schema, 1, 1);
        grid->setColumnStretch(1, 1);
    };
    side(grpComp1, cmbDBName1, cmbSchema1, QStringLiteral("比較先１"), "grpComp1", "cmbDBName1", "cmbSchema1");
    side(grpComp2, cmbDBName2, cmbSchema2, QStringLiteral("比較先２"), "grpComp2", "cmbDBName2", "cmbSchema2");
    top->addWidget(grpComp1, 1);
    top->addWidget(grpComp2, 1);
    layout->addLayout(top);

    auto* bar = new QHBoxLayout();
    auto* pnlNewObj = Named(new QToolBar(this), "pnlNewObj");
    pnlNewObj->addWidget(new QLabel(QStringLiteral("オブジェクト "), pnlNewObj));
    struct TKindButton {
        const char* Name;
        const char* Caption;
        int Type;
    };
    static const TKindButton kinds[] = {
        {"btnTable", "テーブル", otTable},        {"btnIndex", "インデックス", otIndex},
        {"btnView", "ビュー", otView},            {"btnProc", "プロシージャ", otProcedure},
        {"btnFunc", "ファンクション", otFunction}, {"btnTrigger", "トリガー", otTrigger},
    };
    for (const TKindButton& k : kinds) {
        auto* b = Named(new QToolButton(pnlNewObj), k.Name);
        b->setCheckable(true);
        b->setIcon(ImageIcon(k.Type));
        b->setToolTip(QString::fromUtf8(k.Caption));
        b->setProperty("vlObjectType", k.Type);
        pnlNewObj->addWidget(b);
        FKindButtons << b;
    }
    bar->addWidget(pnlNewObj);
    bar->addStretch(1);
    auto* tolCmd = Named(new QToolBar(this), "tolCmd");
    tolCmd->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    VL_ACTION(this, actExec, QStringLiteral("実行(&E)"), QStringLiteral("オブジェクト比較を実行します。"), 29);
    VL_ACTION(this, actOutput, QStringLiteral("出力(&P)"), QStringLiteral("表の結果を外部に出力します。"), 37);
    VL_ACTION(this, actExcel, QStringLiteral("Excel出力"), QStringLiteral("実行結果をExcelに出力します。"), 45);
    VL_ACTION(this, actCopy, QStringLiteral("クリップボード出力"), QStringLiteral("実行結果をクリップボードにコピーします。"), 22);
    VL_ACTION(this, actExit, QStringLiteral("終了(&X)"), QStringLiteral("画面を閉じます。"), 43);
    auto* popOutput = Named(new QMenu(this), "popOutput");
    popOutput->addAction(actExcel);
    popOutput->addAction(actCopy);
    actOutput->setMenu(popOutput);
    tolCmd->addAction(actExec);
    tolCmd->addAction(actOutput);
    tolCmd->addAction(actExit);
    btnExec = Named(qobject_cast<QToolButton*>(tolCmd->widgetForAction(actExec)), "btnExec");
    btnOutput = Named(qobject_cast<QToolButton*>(tolCmd->widgetForAction(actOutput)), "btnOutput");
    btnOutput->setPopupMode(QToolButton::InstantPopup);
    btnExit = Named(qobject_cast<QToolButton*>(tolCmd->widgetForAction(actExit)), "btnExit");
    for (QToolButton* b : {btnExec, btnOutput, btnExit})
        b->setMinimumWidth(78);
    bar->addWidget(tolCmd);
    auto* pnlPersonalColor = Named(new QLabel(this), "pnlPersonalColor");
    pnlPersonalColor->setFixedWidth(24);
    pnlPersonalColor->setAutoFillBackground(true);
    if (G_ConectionMgr && OwnerForm()) {
        QPalette pal = pnlPersonalColor->palette();
        pal.setColor(QPalette::Window, ColorToQColor(G_ConectionMgr->L_fncGetBackgroundColor(OwnerForm()->MYSID())));
        pnlPersonalColor->setPalette(pal);
    }
    bar->addWidget(pnlPersonalColor);
    layout->addLayout(bar);

    VL_NAMED(lstComp, new TvlListView(this));
    lstComp->setColumnCount(4);
    lstComp->setHeaderLabels({QStringLiteral("オブジェクト名"), QStringLiteral("データベース"), QStringLiteral("タイプ"),
                              QStringLiteral("比較結果")});
    lstComp->setColumnWidth(0, 200);
    lstComp->setColumnWidth(1, 120);
    lstComp->setColumnWidth(2, 120);
    lstComp->header()->setStretchLastSection(true);
    lstComp->setRootIsDecorated(false);
    lstComp->setSelectionMode(QAbstractItemView::SingleSelection);
    lstComp->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstComp->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstComp->setContextMenuPolicy(Qt::CustomContextMenu);
    VL_NAMED(popObject, new QMenu(this));
    mnuOpen = Named(popObject->addAction(QStringLiteral("開く(&O)")), "mnuOpen");
    mnuOpen1 = Named(popObject->addAction(QStringLiteral("比較先１のオブジェクトを開く")), "mnuOpen1");
    mnuOpen2 = Named(popObject->addAction(QStringLiteral("比較先２のオブジェクトを開く")), "mnuOpen2");
    layout->addWidget(lstComp, 1);

    connect(cmbDBName1, &QComboBox::activated, this, [this] { cmbDBName1Change(); });
    connect(cmbDBName2, &QComboBox::activated, this, [this] { cmbDBName2Change(); });
    cmbSchema1->OnDropDown = [this] { FillSchemaList(cmbSchema1, Side1()); };
    cmbSchema2->OnDropDown = [this] { FillSchemaList(cmbSchema2, Side2()); };
    connect(actExec, &QAction::triggered, this, [this] { CatchAndShow([this] { btnExecClick(); }); });
    connect(actExcel, &QAction::triggered, this, [this] { CatchAndShow([this] { actExcelExecute(); }); });
    connect(actCopy, &QAction::triggered, this, [this] { CatchAndShow([this] { actCopyExecute(); }); });
    connect(actExit, &QAction::triggered, this, [this] { FrameWidget()->close(); });
    connect(mnuOpen, &QAction::triggered, this, [this] { OpenRows(true, true); });
    connect(mnuOpen1, &QAction::triggered, this, [this] { OpenRows(true, false); });
    connect(mnuOpen2, &QAction::triggered, this, [this] { OpenRows(false, true); });
    connect(lstComp, &QTreeWidget::itemDoubleClicked, this, [this] { OpenRows(true, true); });
    connect(lstComp, &QWidget::customContextMenuRequested, this, [this](const QPoint& At) {
        const bool selected = !lstComp->selectedItems().isEmpty();
        for (QAction* a : {mnuOpen, mnuOpen1, mnuOpen2})
            a->setEnabled(selected);
        popObject->popup(lstComp->viewport()->mapToGlobal(At));
    });
    resize(760, 480);
}

TfrmObject* TfrmComp::Side1() const
{
    return dynamic_cast<TfrmObject*>(OwnerForm());
}

TfrmObject* TfrmComp::Side2() const
{
    return FOwner2.data();
}

void TfrmComp::FillConnectionItems(QComboBox* Combo, const QString& Select)
{
    if (!Combo->property("vlConnectionFace").toBool())
        ComboBoxDBNameDrawItem(Combo);
    Combo->clear();
    QList<QPair<QString, IConnectionWindow*>> items;
    if (MainWindow())
        items = MainWindow()->ConnectionItems();
    else if (Side1())
        items.append({Side1()->DisplayName(), Side1()});
    for (const auto& [text, form] : std::as_const(items))
        if (form)
            Combo->addItem(text, QVariant::fromValue(form));
    Combo->setCurrentIndex(Combo->findText(Select, Qt::MatchExactly));
}

void TfrmComp::cmbDBName1Change()
{
    const int i = cmbDBName1->currentIndex();
    auto* form = i >= 0 ? dynamic_cast<TfrmObject*>(cmbDBName1->itemData(i).value<IConnectionWindow*>()) : nullptr;
    if (!form)
        return;
    SetOwnerForm(form);
    cmbSchema1->SetName(AllDatabases());
}

void TfrmComp::cmbDBName2Change()
{
    const int i = cmbDBName2->currentIndex();
    auto* form = i >= 0 ? dynamic_cast<TfrmObject*>(cmbDBName2->itemData(i).value<IConnectionWindow*>()) : nullptr;
    if (!form)
        return;
    FOwner2 = form;
    cmbSchema2->SetName(AllDatabases());
}

void TfrmComp::FillSchemaList(TvlNameDropDownCombo* Combo, TfrmObject* Side)
{
    if (!Side)
        return;
    QStringList names;
    Side->GetDatabase(names);
    names.prepend(AllDatabases());
    const QString name = Combo->Name();
    Combo->SetNames(names);
    Combo->SetName(name);
}

void TfrmComp::DBChange(QObject*)
{
    FillConnectionItems(cmbDBName1, cmbDBName1->currentText());
    FillConnectionItems(cmbDBName2, cmbDBName2->currentText());
    const bool none = !MainWindow() || MainWindow()->ConnectionItems().isEmpty();
    if (none || cmbDBName1->currentIndex() < 0 || cmbDBName2->currentIndex() < 0 || !Side1() || !Side2())
        FrameWidget()->close();
}

void TfrmComp::RestoreWindowSize()
{
    RestoreWindowLayout(QStringLiteral("COMP"));
}

void TfrmComp::SaveWindowSize()
{
    SaveWindowLayout(QStringLiteral("COMP"));
}

void TfrmComp::FormCloseQuery(bool& CanClose)
{
    if (MainWindow())
        MainWindow()->SetDefMessage();
    CanClose = true;
}

bool TfrmComp::IsSchemaFree() const
{
    const QString s1 = cmbSchema1->Name();
    const QString s2 = cmbSchema2->Name();
    if (s1 == AllDatabases() || s2 == AllDatabases())
        return false;
    return !(cmbDBName1->currentText() == cmbDBName2->currentText() && s1 == s2);
}

QList<int> TfrmComp::ChosenTypes() const
{
    QList<int> types;
    for (QToolButton* b : FKindButtons)
        if (b->isChecked())
            types << b->property("vlObjectType").toInt();
    return types;
}

void TfrmComp::btnExecClick()
{
    const auto refuse = [](const QString& Text, QWidget* Focus) {
        MsgBox(Text, MB_ICONWARNING | MB_OK);
        Focus->setFocus();
    };
    if (!chkEqurl->isChecked() && !chkNotEqurl->isChecked() && !chkOnly1->isChecked() && !chkOnly2->isChecked())
        return refuse(QStringLiteral("表示するオブジェクト条件を指定して下さい。"), chkEqurl);
    if (cmbSchema1->Name().trimmed().isEmpty())
        return refuse(QStringLiteral("比較先１のデータベースを指定して下さい。"), cmbSchema1);
    if (cmbSchema2->Name().trimmed().isEmpty())
        return refuse(QStringLiteral("比較先２のデータベースを指定して下さい。"), cmbSchema2);
    if (cmbDBName1->currentText() == cmbDBName2->currentText() && cmbSchema1->Name() == cmbSchema2->Name())
        return refuse(QStringLiteral("比較先が同一の場所を示しています。"), cmbSchema1);
    if (!Side1() || !Side2())
        return;
    CompareObjects();
}

QList<TCompEntry> TfrmComp::LoadObjectList(TfrmObject& Side, const QString& Schema, bool& Stopped)
{
    const bool named = Schema != AllDatabases();
    db::Query query(Side.dbsMain(),
                    BuildCatalogQuery(ChosenTypes(), named, VersionTextIsMariaDB(Side.dbsMain().serverVersion())));
    if (named)
        query.setParam(QStringLiteral("DB"), Schema);
    const std::unique_ptr<db::DataSet> rows = query.open();
    rows->fetchAll();
    QList<TCompEntry> entries;
    entries.reserve(rows->recordCount());
    for (qsizetype r = 0; r < rows->recordCount(); ++r) {
        if (EscapePressed()) {
            Stopped = true;
            return {};
        }
        entries.append({rows->value(r, 2).toString(), rows->value(r, 1).toString(), rows->value(r, 0).toString(),
                        rows->value(r, 3).toString()});
    }
    return entries;
}

void TfrmComp::AddRow(const QString& Name, int Type, const QString& Schema, const QString& TypeName,
                      const QString& Result, const QString& Extra)
{
    auto* row = new QTreeWidgetItem(lstComp, {Name, Schema, TypeName, Result});
    row->setIcon(0, ImageIcon(Type));
    row->setData(0, Qt::UserRole, Type);
    row->setData(colExtra - 1, Qt::UserRole, Extra);
    lstComp->scrollToItem(row);
}

void TfrmComp::CompareObjects()
{
    G_CompOption.Equrl = chkEqurl->isChecked();
    G_CompOption.NotEqurl = chkNotEqurl->isChecked();
    G_CompOption.Only1 = chkOnly1->isChecked();
    G_CompOption.Only2 = chkOnly2->isChecked();
    TfrmObject& side1 = *Side1();
    TfrmObject& side2 = *Side2();
    const QString schema1 = cmbSchema1->Name();
    const QString schema2 = cmbSchema2->Name();
    const bool schemaFree = IsSchemaFree();

    TScriptOptionScope restore;
    TWaitCursor wait;
    const auto settle = qScopeGuard([this] {
        if (MainWindow())
            MainWindow()->SetDefMessage();
        UpdateActions();
    });
    if (MainWindow()) {
        MainWindow()->SetStatusPanelText(2, QStringLiteral(" 比較中... [ESC]キーを押すと処理を中断"));
        MainWindow()->Widget()->repaint();
    }
    bool stopped = false;
    const QList<TCompEntry> list1 = LoadObjectList(side1, schema1, stopped);
    const QList<TCompEntry> list2 = stopped ? QList<TCompEntry>() : LoadObjectList(side2, schema2, stopped);
    // Esc while reading: the list keeps the earlier run's rows rather than a comparison with a side missing.
    if (stopped)
        return;
    if (schemaFree)
        G_ScriptOption.Owner = 2;
    G_ScriptOption.Index = false;
    G_ScriptOption.Insert = false;
    lstComp->clear();
    FUnscripted = 0;

    std::vector<int> only1;
    std::vector<int> only2;
    const std::vector<TCompPair> pairs = PairCompEntries(list1, list2, schemaFree, &only1, &only2);
    // The writers read the catalog once for all objects of a schema instead of once per object.
    std::vector<int> paired1;
    std::vector<int> paired2;
    for (const TCompPair& p : pairs) {
        paired1.push_back(p.Index1);
        paired2.push_back(p.Index2);
    }
    // One connection window holds one preparation per class: both sides' objects go in it.
    std::vector<std::shared_ptr<void>> prepared1;
    std::vector<std::shared_ptr<void>> prepared2;
    if (&side1 == &side2) {
        prepared1 = PrepareObjectScripts(side1, ScriptArgs(list1, paired1) + ScriptArgs(list2, paired2));
    } else {
        prepared1 = PrepareObjectScripts(side1, ScriptArgs(list1, paired1));
        prepared2 = PrepareObjectScripts(side2, ScriptArgs(list2, paired2));
    }
    lstComp->setUpdatesEnabled(false);
    const auto paint = qScopeGuard([this] { lstComp->setUpdatesEnabled(true); });

    QBuffer stream1;
    QBuffer stream2;
    stream1.open(QIODevice::ReadWrite);
    stream2.open(QIODevice::ReadWrite);
    for (const TCompPair& p : pairs) {
        if (EscapePressed())
            return;
        const TCompEntry& e1 = list1[p.Index1];
        const TCompEntry& e2 = list2[p.Index2];
        const int type = ObjectTypeCode(e1.ObjectType.trimmed());
        const TScript script2 = ObjectScript(side2, type, e2, stream2);
        const TScript script1 = ObjectScript(side1, type, e1, stream1);
        bool equal = false;
        if (!script1.Ok || !script2.Ok)
            ++FUnscripted;
        else if (type == otIndex)
            equal = script1.Text == script2.Text;
        else
            equal = RemoveSchemaQualifiers(script1.Text, e1.SchemaName.trimmed())
                    == RemoveSchemaQualifiers(script2.Text, e2.SchemaName.trimmed());
        if ((equal && chkEqurl->isChecked()) || (!equal && chkNotEqurl->isChecked()))
            AddRow(e1.ObjectName.trimmed(), type, e1.SchemaName.trimmed(), e1.ObjectType.trimmed(),
                   equal ? kEqual : kDifferent, e1.ParentObject.trimmed());
    }
    const auto addOnly = [&](const QList<TCompEntry>& List, const std::vector<int>& Only, const QString& Result,
                             const QString& ComboSchema) {
        for (auto it = Only.rbegin(); it != Only.rend(); ++it) {
            if (EscapePressed())
                return false;
            const TCompEntry& e = List[*it];
            AddRow(e.ObjectName.trimmed(), ObjectTypeCode(e.ObjectType.trimmed()),
                   schemaFree ? ComboSchema : e.SchemaName.trimmed(), e.ObjectType.trimmed(), Result,
                   e.ParentObject.trimmed());
        }
        return true;
    };
    if (chkOnly1->isChecked() && !addOnly(list1, only1, kOnly1, schema1))
        return;
    if (chkOnly2->isChecked() && !addOnly(list2, only2, kOnly2, schema2))
        return;
    lstComp->SortItems();
    // Objects without a script are listed as different; the message says how many there were.
    QString done = QStringLiteral("オブジェクト比較を終了しました。");
    if (FUnscripted > 0)
        done += QStringLiteral("\r\nスクリプトを取得できなかったオブジェクトが %1 件あります（内容不一致として表示）。")
                    .arg(FUnscripted);
    MsgBox(done, (FUnscripted > 0 ? MB_ICONWARNING : MB_ICONINFORMATION) | MB_OK);
}

void TfrmComp::UpdateActions()
{
    const bool rows = lstComp->topLevelItemCount() > 0;
    actOutput->setEnabled(rows);
    actExcel->setEnabled(rows);
    actCopy->setEnabled(rows);
}

void TfrmComp::OpenOnSide(TfrmObject* Side, const QTreeWidgetItem* Row, int SideNo)
{
    if (!Side)
        return;
    const QString s1 = cmbSchema1->Name();
    const QString s2 = cmbSchema2->Name();
    const bool ownDatabase = s1 != s2 && s1 != AllDatabases() && s2 != AllDatabases();
    const QString schema = ownDatabase ? (SideNo == 1 ? s1 : s2) : Row->text(colSchema);
    const int type = Row->data(0, Qt::UserRole).toInt();
    CatchAndShow([&] {
        Side->OpenObject(type, schema, Row->text(0), G_Option.OpenMode, false, 0,
                         type == otIndex ? Row->data(colExtra - 1, Qt::UserRole).toString() : QString());
    });
}

void TfrmComp::OpenRows(bool OnSide1, bool OnSide2)
{
    const QList<QTreeWidgetItem*> rows = lstComp->selectedItems();
    if (rows.isEmpty())
        return;
    const auto settle = qScopeGuard([] {
        if (MainWindow())
            MainWindow()->SetDefMessage();
    });
    int n = 0;
    for (QTreeWidgetItem* row : rows) {
        if (EscapePressed())
            break;
        if (MainWindow())
            MainWindow()->SetLoopMessage(++n, int(rows.size()));
        const QString result = row->text(colResult);
        const bool both = result == kEqual || result == kDifferent;
        if (OnSide1 && (both || result == kOnly1))
            OpenOnSide(Side1(), row, 1);
        if (OnSide2 && (both || result == kOnly2))
            OpenOnSide(Side2(), row, 2);
        row->setSelected(false);
    }
}

QString TfrmComp::WriteXlsx(const QString& FileName) const
{
    if (const QString error = MakeWayForWorkbook(FileName); !error.isEmpty())
        return error;
    TXlsxBook book(FileName, QString());
    if (!book.IsOpen())
        return book.Close();
    const int columns = lstComp->columnCount();
    for (int c = 0; c < columns; ++c) {
        book.SetColumn(c, c == 0 ? 30 : 18, true);
        book.WriteText(0, c, lstComp->headerItem()->text(c));
    }
    for (int r = 0; r < lstComp->topLevelItemCount(); ++r) {
        const QTreeWidgetItem* row = lstComp->topLevelItem(r);
        for (int c = 0; c < columns; ++c)
            book.WriteText(r + 1, c, JoinedLines(row->text(c)));
    }
    return book.Close();
}

void TfrmComp::actExcelExecute()
{
    const QString fileName = ChooseWorkbookFile(this, QStringLiteral("OBJECTCOMP"));
    if (fileName.isEmpty())
        return;
    QString error;
    {
        TWaitCursor wait;
        error = WriteXlsx(fileName);
    }
    if (MainWindow())
        MainWindow()->SetDefMessage();
    ReportWorkbookWritten(fileName, error);
}

void TfrmComp::actCopyExecute()
{
    const int columns = lstComp->columnCount();
    CopyRowsToClipboard(lstComp->topLevelItemCount(), [this, columns](int Row) {
        const QTreeWidgetItem* item = lstComp->topLevelItem(Row);
        QStringList cells;
        for (int c = 0; c < columns; ++c)
            cells << item->text(c);
        return cells;
    });
}
