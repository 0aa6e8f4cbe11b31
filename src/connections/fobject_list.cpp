#include "connections/fobject.h"

#include "connections/objectcatalog.h"
#include "connections/objectcommands.h"
#include "core/imagelist.h"
#include "core/imainwindow.h"
#include "core/tabletypes.h"
#include "core/typedname.h"
#include "core/vlconst.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "core/vlregistry.h"
#include "core/vlstrutil.h"
#include "core/vlsub.h"
#include "core/wherehistory.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/query.h"
#include "ui/vlctrls.h"
#include "ui/vllistview.h"
#include "ui/vlui.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// Item data of a list row (column 0).
static constexpr int C_ROLE_IMAGE = Qt::UserRole + 1;
static constexpr int C_ROLE_CLUSTERED = Qt::UserRole + 2;
static constexpr int C_ROLE_NAME = Qt::UserRole + 3;  // the caption as the server knows it

// Between two polls of Esc and two repaints while a list fills: often enough to react at once,
// rarely enough that the fill is not spent in the event loop.
static constexpr int C_ESC_POLL_MS = 40;
static constexpr int C_ESC_POLL_ROWS = 256;
static constexpr int C_REPAINT_MS = 250;
static constexpr int C_FETCH_BLOCK = 500;

static const QString C_FIND_HISTORY = QStringLiteral("%");

void TfrmObject::BuildListUi()
{
    auto* pnlList = Named(new QWidget(splMain), "pnlList");
    auto* list = new QVBoxLayout(pnlList);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    VL_NAMED(pnlFind, new QWidget(pnlList));
    list->addWidget(pnlFind);
    auto* find = new QHBoxLayout(pnlFind);
    find->setContentsMargins(2, 2, 2, 2);
    VL_NAMED(btnWhere, new QToolButton(pnlFind));
    btnWhere->setText(QStringLiteral("検索"));
    btnWhere->setToolTip(QStringLiteral("オブジェクト名検索"));
    VL_NAMED(cmbFind, new TvlComboBox(pnlFind));
    cmbFind->setEditable(true);
    cmbFind->setMaxVisibleItems(20);
    cmbFind->setInsertPolicy(QComboBox::NoInsert);
    find->addWidget(btnWhere);
    VL_NAMED(btnGrep, new QToolButton(pnlFind));
    find->addWidget(btnGrep);
    find->addWidget(cmbFind, 1);
    QStringList history;
    LoadWhereHistory(C_FIND_HISTORY, C_FIND_HISTORY, history);
    cmbFind->addItems(history);
    cmbFind->setCurrentIndex(-1);
    connect(btnWhere, &QToolButton::clicked, this, &TfrmObject::FindKeyPress);

    VL_NAMED(lstObject, new TvlListView(pnlList));
    list->addWidget(lstObject, 1);
    lstObject->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstObject->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstObject->setDragEnabled(true);
    lstObject->setDragDropMode(QAbstractItemView::DragOnly);
    lstObject->setColumnCount(0);
    lstObject->installEventFilter(this);
    connect(lstObject, &QTreeWidget::itemSelectionChanged, this, &TfrmObject::lstObjectChange);
    connect(lstObject, &QTreeWidget::itemChanged, this, &TfrmObject::lstObjectEdited);
    connect(lstObject, &QTreeWidget::itemClicked, this, [this] { mnuObjectClick(); });
    connect(lstObject, &QTreeWidget::itemDoubleClicked, this, [this] { CatchAndShow([this] { actOpenExecute(); }); });
}

void TfrmObject::FindKeyPress()
{
    CatchAndShow([this] { ShowObject(false); });
}

void TfrmObject::lstObjectChange()
{
    if (!FFilling && FHost)
        FHost->SetDefMessage();
}

void TfrmObject::SaveColumnWidths()
{
    // The list style hides the detail columns: their widths are not the user's.
    if (!G_Registry || FViewType.isEmpty() || lstObject->columnCount() == 0 || lstObject->ViewStyle() != vsReport)
        return;
    if (!G_Registry->OpenKey(C_GUI_OBJECT_KEY, true))
        return;
    for (int i = 0; i < lstObject->columnCount(); ++i)
        G_Registry->WriteInteger(FViewType + QString::number(i), lstObject->columnWidth(i));
    G_Registry->CloseKey();
}

int TfrmObject::ObjectCount() const
{
    return lstObject->topLevelItemCount();
}

int TfrmObject::SelectedObjectCount() const
{
    return int(lstObject->selectedItems().size());
}

void TfrmObject::SetObjectListStyle(TViewStyle Style)
{
    lstObject->SetViewStyle(Style);
}

TObjectItem TfrmObject::ObjectItem(const QTreeWidgetItem* Row) const
{
    TObjectItem object;
    object.ObjectType = Row->data(0, C_ROLE_IMAGE).toInt();
    object.Database = Row->text(1);
    object.Name = Row->data(0, C_ROLE_NAME).toString();
    const int parent = ParentTableIndex(Row);
    if (parent >= 0)
        object.ParentTable = Row->text(parent + 1);
    if (object.ObjectType == otConstraint)
        object.ConstraintKind = Row->text((FViewType == QLatin1String("SOURCE") ? 7 : 3) + 1);
    object.Clustered = Row->data(0, C_ROLE_CLUSTERED).toBool();
    return object;
}

QList<TObjectItem> TfrmObject::SelectedObjects() const
{
    QList<TObjectItem> items;
    for (const QTreeWidgetItem* row : lstObject->selectedItems())
        items << ObjectItem(row);
    return items;
}

int TfrmObject::ParentTableIndex(const QTreeWidgetItem* Row) const
{
    return Row ? ParentTableSubItem(FViewType, Row->data(0, C_ROLE_IMAGE).toInt()) : -1;
}

// The catalog columns of one row as text; NULL reads as empty.
static QStringList RecordTexts(db::Connection& connection, db::DataSet& ds, qsizetype row)
{
    QStringList texts;
    texts.reserve(ds.fieldCount());
    for (int c = 0; c < ds.fieldCount(); ++c)
        texts << (ds.isNull(row, c) ? QString() : connection.decode(ds.bytes(row, c)));
    return texts;
}

void TfrmObject::ShowObject(bool IsGrep)
{
    if (FFilling) {
        FRefillRequested = true;
        FRefillIsGrep = IsGrep;
        return;
    }
    FRefillRequested = false;
    FillObjectList(IsGrep);
    while (FRefillRequested) {
        FRefillRequested = false;
        FillObjectList(FRefillIsGrep);
    }
}

void TfrmObject::FillObjectList(bool IsGrep)
{
    // A lost session keeps the list it showed rather than an empty one.
    FConnection->ensureOpen();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    // A selection change still waiting for its delay is shown by this fill.
    FTreeChangeTimer->stop();
    SaveColumnWidths();
    FObjectListCancelled = false;
    {
        const QSignalBlocker block(lstObject);
        lstObject->clear();
        lstObject->setColumnCount(0);
        lstObject->setHeaderLabels({});
    }
    QTreeWidgetItem* node = lstTree->currentItem();
    if (!node)
        return;
    FTreeLevel = 0;
    for (QTreeWidgetItem* p = node->parent(); p; p = p->parent())
        ++FTreeLevel;

    const QString all = QStringLiteral("%");
    const QString login = FDatabase;
    const QString loginOrAll = Disp == 1 ? login : all;
    QString type;
    QString schema;
    switch (FTreeLevel) {
    case 0:
        if (!G_Option.ShowLevel0)
            return;
        type = all;
        schema = loginOrAll;
        break;
    case 1:
        if (!G_Option.ShowLevel1)
            return;
        if (FIsTreeDown) {
            type = all;
            schema = node->text(0);
        } else {
            type = node->text(0);
            schema = loginOrAll;
        }
        break;
    default:
        if (FIsTreeDown) {
            type = node->text(0);
            schema = node->parent()->text(0);
        } else {
            type = node->parent()->text(0);
            schema = node->text(0);
        }
        break;
    }

    // Values become parameters of one query, which escapes them as bytes of the session's
    // character set and joins them to the statement's bytes. Escaped bytes are never turned back
    // into text: under cp932 a character ending in 0x5C read as UTF-8 leaves a bare backslash
    // that swallows the closing quote.
    QVariantList values;
    const TSqlQuote quote = [&values](const QString& s) {
        values.append(s);
        return QStringLiteral(":V%1").arg(values.size());
    };
    const QString schemaClause = BuildSchemaClause(schema, Disp, ShownDatabases(), quote);
    QString pattern = all;
    if (!IsGrep && G_Option.Find && !cmbFind->currentText().trimmed().isEmpty()) {
        const QString text = cmbFind->currentText();
        pattern = ObjectNamePattern(text, G_Option.FindAuto);
        QStringList history;
        for (int i = 0; i < cmbFind->count(); ++i)
            history << cmbFind->itemText(i);
        PushFindHistory(history, text);
        const QSignalBlocker block(cmbFind);
        cmbFind->clear();
        cmbFind->addItems(history);
        cmbFind->setCurrentIndex(0);
        SaveWhereHistory(C_FIND_HISTORY, C_FIND_HISTORY, history.mid(0, 20));
    }

    const QString upperType = type.toUpper();
    static const QStringList detailedTypes{QStringLiteral("TABLE"), QStringLiteral("VIEW"), QStringLiteral("INDEX"),
                                           QStringLiteral("TRIGGER"), QStringLiteral("PROCEDURE"), QStringLiteral("FUNCTION")};
    const bool detailed = G_Option.TreeData && detailedTypes.contains(upperType);
    const QString sql = BuildObjectListSQL(schemaClause, pattern, type, detailed,
                                           {FIsTiDB, FDBVerEx, VersionTextIsMariaDB(dbsMain().serverVersion())}, quote);
    const TObjectListLayout layout = ObjectListLayout(type, detailed);

    QStringList captions;
    for (const TObjectListColumn& c : layout.Columns)
        captions << c.Caption;
    lstObject->setHeaderLabels(captions);
    bool keyOpen = G_Registry && G_Registry->OpenKey(C_GUI_OBJECT_KEY, true);
    for (int i = 0; i < layout.Columns.size(); ++i) {
        const TObjectListColumn& c = layout.Columns.at(i);
        const int width = keyOpen ? G_Registry->GetInteger(layout.Prefix + QString::number(i), c.Width) : c.Width;
        lstObject->setColumnWidth(i, width);
        if (c.RightAligned)
            lstObject->headerItem()->setTextAlignment(i, Qt::AlignRight | Qt::AlignVCenter);
    }
    if (keyOpen)
        G_Registry->CloseKey();
    FViewType = layout.Prefix;
    QVector<bool> right(layout.Columns.size());
    for (int i = 0; i < layout.Columns.size(); ++i)
        right[i] = layout.Columns.at(i).RightAligned;

    FFilling = true;
    if (FHost)
        FHost->SetLoopMessage(0, 0);
    const bool progress = G_Option.Progress;
    QList<QTreeWidgetItem*> pending;
    const auto flush = [&] {
        if (!pending.isEmpty()) {
            const QSignalBlocker block(lstObject);
            lstObject->addTopLevelItems(pending);
            pending.clear();
        }
    };
    const auto finish = qScopeGuard([&] {
        flush();
        lstObject->SortItems();
        FFilling = false;
        if (FHost) {
            FHost->SetDefMessage();
            if (FObjectListCancelled && !FRefillRequested)
                FHost->SetStatusPanelText(2, QString::number(lstObject->topLevelItemCount()) +
                                                 QStringLiteral("個のオブジェクトを表示したところで中断しました。"));
        }
    });

    QHash<int, QIcon> icons;
    QElapsedTimer escClock, paintClock;
    escClock.start();
    paintClock.start();
    db::FetchOptions options;
    options.initialRows = 0;
    db::Query query(*FConnection, sql);
    // Not every statement uses every value (the type goes only into the routine lists).
    const QStringList used = query.paramNames();
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QString name = QStringLiteral("V%1").arg(i + 1);
        if (used.contains(name, Qt::CaseInsensitive))
            query.setParam(name, values.at(i));
    }
    std::unique_ptr<db::DataSet> ds = query.open(options);
    qsizetype row = 0;
    while (true) {
        if (row >= ds->recordCount()) {
            if (!ds->canFetchMore() || ds->fetchMore(C_FETCH_BLOCK) == 0)
                break;
        }
        const TObjectRow r = ObjectRowFromRecord(RecordTexts(*FConnection, *ds, row), layout.Prefix);
        ++row;
        QStringList texts;
        texts.reserve(r.SubItems.size() + 1);
        texts << r.Caption << r.SubItems;
        auto* item = new QTreeWidgetItem(texts);
        item->setData(0, C_ROLE_IMAGE, r.ImageIndex);
        item->setData(0, C_ROLE_NAME, r.Caption);
        if (r.Clustered)
            item->setData(0, C_ROLE_CLUSTERED, true);
        auto icon = icons.find(r.ImageIndex);
        if (icon == icons.end())
            icon = icons.insert(r.ImageIndex, ImageIcon(r.ImageIndex));
        item->setIcon(0, *icon);
        for (int i = 0; i < right.size(); ++i) {
            if (right[i])
                item->setTextAlignment(i, Qt::AlignRight | Qt::AlignVCenter);
        }
        // Tables and indexes of the login database are renamed in place.
        if ((r.ImageIndex == otTable || r.ImageIndex == otIndex) && r.SubItems.value(0) == login)
            item->setFlags(item->flags() | Qt::ItemIsEditable);
        pending.append(item);
        if (progress && paintClock.elapsed() >= C_REPAINT_MS) {
            flush();
            if (FHost)
                FHost->SetLoopMessage(int(row), 0);
            repaint();
            paintClock.restart();
        }
        if (row % C_ESC_POLL_ROWS == 0 || escClock.elapsed() >= C_ESC_POLL_MS) {
            escClock.restart();
            if (EscapePressed()) {
                FObjectListCancelled = true;
                break;
            }
            if (FRefillRequested)
                break;
        }
    }
}

void TfrmObject::lstObjectEdited(QTreeWidgetItem* item, int column)
{
    if (FFilling || column != 0 || !item)
        return;
    const QString old = item->data(0, C_ROLE_NAME).toString();
    QString name = item->text(0);
    if (!G_Option.UseUpperName)
        name = QLocale().toLower(name);
    const QSignalBlocker block(lstObject);
    // A typed name is asked about as in every other place names are typed: blanks at its ends
    // or a character that reads as nothing make it read as another name. Cancel keeps the old.
    if (name != old && !ConfirmTypedName(QStringLiteral("オブジェクト名"), name)) {
        item->setText(0, old);
        return;
    }
    if (name == old || name.isEmpty()) {
        item->setText(0, old);
        return;
    }
    try {
        // The row shows the new name itself; no refill follows a rename made here.
        FQuietList = true;
        const auto quiet = qScopeGuard([this] { FQuietList = false; });
        if (!RenameObject(*this, ObjectItem(item), name)) {
            item->setText(0, old);
            return;
        }
        item->setText(0, name);
        item->setData(0, C_ROLE_NAME, name);
    } catch (const std::exception& e) {
        item->setText(0, old);
        ShowException(e);
    }
}
