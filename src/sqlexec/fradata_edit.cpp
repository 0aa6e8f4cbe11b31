// The result-data frame's editing commands: the edit switch, insert and delete, the cell
// editors, the record and column menus and the column aggregates.
#include "sqlexec/fradata.h"

#include "core/vldatetime.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "core/vlstrutil.h"
#include "db/connection.h"
#include "db/databaseerror.h"
#include "db/dataset.h"
#include "sqlexec/flob.h"
#include "ui/fmemo.h"
#include "ui/vldbgrid.h"
#include "ui/vldbgridh.h"
#include "ui/vlgridcopy.h"
#include "ui/waitcursor.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollArea>
#include <QToolButton>

#include <functional>

namespace {

QAction* AddItem(QMenu* Menu, const char* Name, const QString& Caption)
{
    QAction* a = Menu->addAction(Caption);
    a->setObjectName(QString::fromLatin1(Name));
    return a;
}

// Runs Act each time the watched widget is shown.
class TShowFilter : public QObject {
public:
    TShowFilter(QObject* Parent, std::function<void()> Act) : QObject(Parent), m_act(std::move(Act)) {}
    bool eventFilter(QObject*, QEvent* Event) override
    {
        if (Event->type() == QEvent::Show)
            m_act();
        return false;
    }

private:
    std::function<void()> m_act;
};

}  // namespace

void TfraData::BuildEditControls()
{
    connect(btnUpdate, &QToolButton::clicked, this, [this] { btnUpdateClick(); });
    connect(btnIns, &QToolButton::clicked, this, [this] { btnInsClick(); });
    connect(btnDel, &QToolButton::clicked, this, [this] { btnDelClick(); });
    for (TvlCustomDBGrid* g : {static_cast<TvlCustomDBGrid*>(grdData1), static_cast<TvlCustomDBGrid*>(grdData2)}) {
        g->OnEditButtonClick = [this] { grdData1EditButtonClick(); };
        g->OnDblClick = [this] { grdData1EditButtonClick(); };
    }

    dtpInputDate = new QDateTimeEdit(this);
    dtpInputDate->setObjectName(QStringLiteral("dtpInputDate"));
    dtpInputDate->setCalendarPopup(true);
    dtpInputDate->hide();
    connect(dtpInputDate, &QDateTimeEdit::dateTimeChanged, this, [this] { dtpInputdateChange(); });
    // A date picked in the calendar closes the picker, as leaving it does.
    connect(dtpInputDate->calendarWidget(), &QCalendarWidget::clicked, this,
            [this] { QMetaObject::invokeMethod(this, [this] { dtpInputDateCloseUp(); }, Qt::QueuedConnection); });
    // However the calendar opens (F4, the arrow, Alt+Down, again after closing), the picker
    // hands it its date first, and a cell without a date stands at the picker's minimum (14
    // September 1752): the calendar then turns to today's month, with no day chosen.
    QWidget* popup = dtpInputDate->calendarWidget()->window();
    popup->installEventFilter(new TShowFilter(popup, [this] {
        if (!dtpInputDate->specialValueText().isEmpty() && dtpInputDate->dateTime() == dtpInputDate->minimumDateTime())
            ShowTodaysMonth();
    }));
    connect(dtpInputDate, &QDateTimeEdit::editingFinished, this, [this] {
        if (dtpInputDate->isVisible() && !dtpInputDate->calendarWidget()->isVisible())
            dtpInputDateCloseUp();
    });

    popRecord = new QMenu(this);
    popRecord->setObjectName(QStringLiteral("popRecord"));
    mnuIns = AddItem(popRecord, "mnuIns", QStringLiteral("レコードの挿入(&I)"));
    mnuCopy = AddItem(popRecord, "mnuCopy", QStringLiteral("レコードのコピー(&C)"));
    mnuPaste = AddItem(popRecord, "mnuPaste", QStringLiteral("レコードの貼り付け(&V)"));
    mnuDel = AddItem(popRecord, "mnuDel", QStringLiteral("レコードの削除(&D)"));
    connect(mnuIns, &QAction::triggered, this, [this] { btnInsClick(); });
    connect(mnuCopy, &QAction::triggered, this, [this] { mnuCopyClick(); });
    connect(mnuPaste, &QAction::triggered, this, [this] { mnuPasteClick(); });
    connect(mnuDel, &QAction::triggered, this, [this] { btnDelClick(); });

    popColumn = new QMenu(this);
    popColumn->setObjectName(QStringLiteral("popColumn"));
    connect(AddItem(popColumn, "mnuEditCopy", QStringLiteral("項目名をコピー(&C)")), &QAction::triggered, this,
            [this] { mnuEditCopyClick(); });
    connect(AddItem(popColumn, "mnuSortAscending", QStringLiteral("昇順で並び替え(&A)")), &QAction::triggered, this,
            [this] { mnuSortAscendingClick(); });
    connect(AddItem(popColumn, "mnuSortDescending", QStringLiteral("降順で並び替え(&D)")), &QAction::triggered, this,
            [this] { mnuSortDescendingClick(); });
    QMenu* group = popColumn->addMenu(QStringLiteral("集計情報を表示(&T)"));
    group->setObjectName(QStringLiteral("mnugroup"));
    group->menuAction()->setObjectName(QStringLiteral("mnugroup"));
    const std::pair<const char*, std::pair<QString, TAggregate>> items[] = {
        {"mnuCount", {QStringLiteral("件数(&C)"), TAggregate::Count}},
        {"mnuSum", {QStringLiteral("合計(&S)"), TAggregate::Sum}},
        {"mnuAverage", {QStringLiteral("平均(&A)"), TAggregate::Average}},
        {"mnuMax", {QStringLiteral("最大(&M)"), TAggregate::Max}},
        {"mnuMin", {QStringLiteral("最小(&N)"), TAggregate::Min}},
    };
    for (const auto& [name, item] : items) {
        const TAggregate kind = item.second;
        connect(AddItem(group, name, item.first), &QAction::triggered, this, [this, kind] { Aggregate(kind); });
    }
    connect(popColumn, &QMenu::aboutToShow, this, [this] { popColumnPopup(); });

    // The indicator gives the record menu, the titles the column menu; the cells none.
    const std::pair<QHeaderView*, bool> zones[] = {
        {grdData1->verticalHeader(), true}, {grdData1->horizontalHeader(), false},
        {grdData2->horizontalHeader(), true}, {grdData2->verticalHeader(), false},
    };
    for (const auto& [header, recordZone] : zones) {
        header->setContextMenuPolicy(Qt::CustomContextMenu);
        QHeaderView* h = header;
        const bool r = recordZone;
        connect(h, &QWidget::customContextMenuRequested, this, [this, h, r](const QPoint& pos) { ShowPopup(h, pos, r); });
    }
}

void TfraData::ShowPopup(QWidget* Header, const QPoint& Pos, bool RecordZone)
{
    // An owner that hides the edit switch leaves the grids without these menus.
    if (btnUpdate->isHidden())
        return;
    QWidget* origin = static_cast<QHeaderView*>(Header)->viewport();
    (RecordZone ? popRecord : popColumn)->popup(origin->mapToGlobal(Pos));
}

void TfraData::btnUpdateClick()
{
    if (!Active())
        return;
    if (!CanRequery()) {
        btnUpdate->setChecked(false);
        return;
    }
    // The query keeps its parameter values by name across the new text.
    Prepare();
    if (!Open())
        return;
    if (btnUpdate->isChecked() && !FData->canModify()) {
        MsgBox(QStringLiteral("この結果セットには書き込み出来ません。"), MB_ICONWARNING | MB_OK);
        btnUpdate->setChecked(false);
    }
}

void TfraData::ReadAgainAfterViewWrite()
{
    FReadAgainQueued = false;
    if (!Active() || FData->state() != db::DataSet::State::Browse || !CanRequery())
        return;
    TvlCustomDBGrid* grid = FGridType ? static_cast<TvlCustomDBGrid*>(grdData1) : grdData2;
    const qsizetype record = FData->recNo();
    const int line = FGridType ? grdData1->SelectedIndex() : grdData2->SelectedIndex();
    const bool focused = grid->hasFocus();
    if (!Open())
        return;
    while (record >= FData->recordCount() && FData->canFetchMore())
        FData->fetchMore(1000);
    if (record >= 0)
        FData->setRecNo(record);
    if (line >= 0)
        FGridType ? grdData1->SetSelectedIndex(line) : grdData2->SetSelectedIndex(line);
    if (focused)
        grid->setFocus();
}

void TfraData::btnInsClick()
{
    if (!Active())
        return;
    if (grdData1->isVisible())
        grdData1->SelectedRows()->Clear();
    if (grdData2->isVisible())
        grdData2->SelectedCols()->Clear();
    try {
        FData->insert();
    } catch (const db::DatabaseError& e) {
        MsgBox(e.message(), MB_ICONERROR | MB_OK);
    }
}

void TfraData::btnDelClick()
{
    if (!Active())
        return;
    TvlCustomDBGrid* grid = FGridType ? static_cast<TvlCustomDBGrid*>(grdData1) : static_cast<TvlCustomDBGrid*>(grdData2);
    TBookmarkList* selected = grid->GridSelectedRecords();
    // The grid's own question: several selected records are asked about as all of them.
    if (MsgBox(selected->Count() > 1 ? SDeleteMultipleRecordsQuestion : SDeleteRecordQuestion, MB_OKCANCEL | MB_ICONQUESTION)
        != IDOK)
        return;
    if (selected->Count() == 0) {
        try {
            // A record not posted yet is dropped, not one of the stored ones.
            if (FData->state() == db::DataSet::State::Insert) {
                FData->cancel();
                return;
            }
            if (FData->state() != db::DataSet::State::Browse)
                FData->cancel();
            FData->deleteRecord();
            if (G_Option.UpdateToCommit)
                FData->connection()->commit();
        } catch (const db::DatabaseError& e) {
            MsgBox(e.message(), MB_ICONERROR | MB_OK);
        }
        return;
    }
    {
        TWaitCursor wait;
        grid->GridDisableControls();
        try {
            if (FData->state() != db::DataSet::State::Browse)
                FData->cancel();
            selected->Delete();
            if (G_Option.UpdateToCommit)
                FData->connection()->commit();
        } catch (const db::DatabaseError& e) {
            grid->GridEnableControls();
            MsgBox(e.message(), MB_ICONERROR | MB_OK);
            Open();
            return;
        }
        grid->GridEnableControls();
    }
    Open();
}

int TfraData::VisibleSelectedField() const
{
    return FGridType ? grdData1->SelectedField() : grdData2->SelectedField();
}

void TfraData::grdData1EditButtonClick()
{
    if (!Active())
        return;
    const int field = VisibleSelectedField();
    if (field < 0 || field >= FData->fieldCount() || FData->recNo() < 0)
        return;
    EditTextValue(field);
    EditDateValue(field);
    EditLargeValue(field);
}

void TfraData::EditTextValue(int Field)
{
    const TDataFieldType type = DataFieldType(FData->field(Field));
    if (type != TDataFieldType::ftString && type != TDataFieldType::ftWideString && type != TDataFieldType::ftWideMemo)
        return;
    const int line = FGridType ? grdData1->SelectedIndex() : grdData2->SelectedIndex();
    const TColumnButtonStyle style = FGridType
        ? (line >= 0 && line < grdData1->Columns()->Count() ? grdData1->Columns()->Items(line)->ButtonStyle() : cbsAuto)
        : (line >= 0 && line < grdData2->Rows()->Count() ? grdData2->Rows()->Items(line)->ButtonStyle() : cbsAuto);
    if (style != cbsEllipsis)
        return;
    QWidget* grid = FGridType ? static_cast<QWidget*>(grdData1) : static_cast<QWidget*>(grdData2);
    // The cell editor closes first: the dialog's text is the value, not a half-typed edit.
    static_cast<TvlCustomDBGrid*>(FGridType ? static_cast<TvlCustomDBGrid*>(grdData1) : grdData2)->GridHideEditor();
    const QString current = FData->isNull(Field) ? QString() : FData->value(Field).toString();
    QString text = current;
    const bool readOnly = !btnUpdate->isChecked() || FData->isReadOnly() || !FData->canModify()
        || FData->field(Field).readOnly;
    if (TfrmMemo::ShowWindow(text, readOnly) == 1 && text != current) {
        try {
            FData->edit();
            // Empty text is stored as NULL, as the grid stores an emptied cell.
            FData->setValue(Field, text.isEmpty() ? QVariant() : QVariant(text));
        } catch (const db::DatabaseError& e) {
            MsgBox(e.message(), MB_ICONERROR | MB_OK);
        }
    }
    grid->setFocus();
}

void TfraData::EditDateValue(int Field)
{
    const TDataFieldType type = DataFieldType(FData->field(Field));
    if (type != TDataFieldType::ftDate && type != TDataFieldType::ftDateTime && type != TDataFieldType::ftTimeStamp)
        return;
    if (!btnUpdate->isChecked() || FData->isReadOnly() || !FData->canModify() || FData->field(Field).readOnly)
        return;
    QTableView* grid = FGridType ? static_cast<QTableView*>(grdData1) : static_cast<QTableView*>(grdData2);
    static_cast<TvlCustomDBGrid*>(grid)->GridHideEditor();
    const QRect cell = grid->visualRect(grid->currentIndex());
    const QPoint topLeft = grid->viewport()->mapTo(this, cell.topLeft());
    FDateField = -1;  // no change event while the picker is set up
    const QString editText = GridFieldText(*FData, FData->recNo(), Field).trimmed();
    const QString dateFormat = G_DateTimeFormats.ShortDateFormat;
    const bool withTime = editText.size() > dateFormat.size();
    dtpInputDate->setDisplayFormat(withTime ? QtDateTimeFormat(dateFormat) + QStringLiteral(" ")
                                                  + QtDateTimeFormat(G_DateTimeFormats.LongTimeFormat)
                                            : QtDateTimeFormat(dateFormat));
    // The server's text, not the value: a date-time with microseconds is no QDateTime.
    const QString server = QString::fromLatin1(FData->bytesView(FData->recNo(), Field));
    const QDateTime current = server.size() >= 19
        ? QDateTime::fromString(server.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"))
        : QDateTime(QDate::fromString(server.left(10), QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    // A cell without a date (NULL, or a zero date no calendar holds) shows no date until one is
    // picked: the picker stands at its minimum, which it shows as a blank, while its calendar
    // opens on today's month with no day chosen, so that any day picked is a change.
    const bool noDate = editText.isEmpty() || !current.isValid();
    dtpInputDate->setSpecialValueText(noDate ? QStringLiteral(" ") : QString());
    dtpInputDate->setDateTime(noDate ? dtpInputDate->minimumDateTime() : current);
    dtpInputDate->setGeometry(topLeft.x(), topLeft.y() - 1, cell.width() + 1, cell.height() + 2);
    dtpInputDate->show();
    dtpInputDate->raise();
    dtpInputDate->setFocus();
    FDateField = Field;
    QKeyEvent f4(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier);
    QCoreApplication::sendEvent(dtpInputDate, &f4);
    // The key's path hands the calendar its date once more after showing it.
    if (noDate)
        ShowTodaysMonth();
}

void TfraData::ShowTodaysMonth()
{
    const QDate today = QDate::currentDate();
    dtpInputDate->calendarWidget()->setCurrentPage(today.year(), today.month());
}

void TfraData::dtpInputdateChange()
{
    if (FDateField < 0 || !Active() || FDateField >= FData->fieldCount())
        return;
    // The value goes in the program's own format, midnight as the date alone, and is read back
    // as the field reads any text typed into it.
    const QString text = DateTimeToStr(dtpInputDate->dateTime());
    try {
        FData->edit();
        FData->setValue(FDateField, FieldValueFromText(FData->field(FDateField), text));
    } catch (const db::DatabaseError& e) {
        MsgBox(e.message(), MB_ICONERROR | MB_OK);
    }
}

void TfraData::dtpInputDateCloseUp()
{
    FDateField = -1;
    dtpInputDate->hide();
    (FGridType ? static_cast<QWidget*>(grdData1) : static_cast<QWidget*>(grdData2))->setFocus();
}

void TfraData::EditLargeValue(int Field)
{
    const TDataFieldType type = DataFieldType(FData->field(Field));
    if (type != TDataFieldType::ftVarBytes && type != TDataFieldType::ftBlob && type != TDataFieldType::ftMemo)
        return;
    const bool readOnly = FOwner->IsSQLWindowOwner() || FOwner->IsViewOwner() || !btnUpdate->isChecked()
        || FData->isReadOnly() || !FData->canModify();
    static_cast<TvlCustomDBGrid*>(FGridType ? static_cast<TvlCustomDBGrid*>(grdData1) : grdData2)->GridHideEditor();
    QByteArray stream;
    if (!TfrmLob::ShowWindow(*FData, Field, stream, readOnly))
        return;
    try {
        FData->edit();
        // Nothing written into a large value leaves it NULL.
        FData->setValue(Field, stream.isEmpty() ? QVariant() : QVariant(stream));
    } catch (const db::DatabaseError& e) {
        MsgBox(e.message(), MB_ICONERROR | MB_OK);
    }
    (FGridType ? static_cast<QWidget*>(grdData1) : static_cast<QWidget*>(grdData2))->setFocus();
}

void TfraData::mnuCopyClick()
{
    (FGridType ? static_cast<TvlCustomDBGrid*>(grdData1) : grdData2)->WMCopy();
}

void TfraData::mnuPasteClick()
{
    QWidget* grid = FGridType ? static_cast<QWidget*>(grdData1) : static_cast<QWidget*>(grdData2);
    grid->setFocus();
    // The grid's own paste key: the cell editor opens and inserts the clipboard's records.
    QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
    QCoreApplication::sendEvent(grid, &paste);
}

void TfraData::popColumnPopup()
{
    if (FGridType) {
        SelectedColumn = std::max(0, grdData1->SelectedIndex());
    } else {
        SelectedRow = std::max(0, grdData2->SelectedIndex());
    }
}

void TfraData::mnuEditCopyClick()
{
    if (FGridType) {
        if (SelectedColumn < grdData1->Columns()->Count())
            QApplication::clipboard()->setText(grdData1->Columns()->Items(SelectedColumn)->Title()->Caption());
    } else if (SelectedRow < grdData2->Rows()->Count()) {
        QApplication::clipboard()->setText(grdData2->Rows()->Items(SelectedRow)->Title()->Caption());
    }
}

// The statement's ordinal of the field a column (row) shows, wherever the user moved it to.
QString TfraData::FieldOrdinal(int Line, bool Transposed) const
{
    const int field = Transposed ? grdData2->Rows()->Items(Line)->Field() : grdData1->Columns()->Items(Line)->Field();
    return QString::number(field + 1);
}

void TfraData::mnuSortAscendingClick()
{
    if (FGridType) {
        if (SelectedColumn < grdData1->Columns()->Count())
            SortByColumn(grdData1->Columns()->Items(SelectedColumn), FieldOrdinal(SelectedColumn, false), false);
    } else if (SelectedRow < grdData2->Rows()->Count()) {
        SortByRow(grdData2->Rows()->Items(SelectedRow), FieldOrdinal(SelectedRow, true), false);
    }
}

void TfraData::mnuSortDescendingClick()
{
    if (FGridType) {
        if (SelectedColumn < grdData1->Columns()->Count())
            SortByColumn(grdData1->Columns()->Items(SelectedColumn), FieldOrdinal(SelectedColumn, false), true);
    } else if (SelectedRow < grdData2->Rows()->Count()) {
        SortByRow(grdData2->Rows()->Items(SelectedRow), FieldOrdinal(SelectedRow, true), true);
    }
}

void TfraData::Aggregate(TAggregate Kind)
{
    if (!Active() || !CanRequery())
        return;
    QString s = FSQL.trimmed();
    if (s.endsWith(u';'))
        s.chop(1);
    int field = -1;
    if (FGridType && SelectedColumn < grdData1->Columns()->Count())
        field = grdData1->Columns()->Items(SelectedColumn)->Field();
    else if (!FGridType && SelectedRow < grdData2->Rows()->Count())
        field = grdData2->Rows()->Items(SelectedRow)->Field();
    if (field < 0 || field >= FData->fieldCount())
        return;
    const QString name = FData->field(field).name;
    static const char* const functions[] = {"count", "sum", "avg", "max", "min"};
    static const char* const labels[] = {"\"列の件数 = ", "\"列の合計 = ", "\"列の平均 = ", "\"列の最大 = ", "\"列の最小 = "};
    const int k = int(Kind);
    // The column is named by its position: a result may hold several columns of its name.
    QStringList columns;
    for (int i = 0; i < FData->fieldCount(); ++i)
        columns << QStringLiteral("c") + QString::number(i + 1);
    const QString sql = QStringLiteral("with t (") + columns.join(QStringLiteral(", ")) + QStringLiteral(") as (")
        + s.trimmed() + QStringLiteral("\r\n)\r\nselect ") + QLatin1String(functions[k]) + u'(' + columns[field]
        + QStringLiteral(") from t");
    std::unique_ptr<db::DataSet> result;
    try {
        TWaitCursor wait;
        db::FetchOptions total;
        total.ownRead = true;
        result = FOwner->DataConnection().openDataSet(sql, total);
    } catch (const db::DatabaseError&) {
        MsgBox(QStringLiteral("集計情報を求めることができません。"), MB_ICONWARNING | MB_OK);
        return;
    }
    if (!result || result->recordCount() == 0 || result->fieldCount() == 0)
        return;
    if (result->isNull(0, 0)) {
        MsgBox(QStringLiteral("レコードがありません"), MB_ICONWARNING | MB_OK);
        return;
    }
    QString value = result->field(0).kind == db::Field::Kind::Text ? result->value(0, 0).toString()
                                                                    : QString::fromUtf8(result->bytes(0, 0));
    if (Kind == TAggregate::Count || Kind == TAggregate::Sum || Kind == TAggregate::Average)
        value = FormatNumberString(value);
    MsgBox(QStringLiteral("\"") + name + QString::fromUtf8(labels[k]) + value, MB_OK);
}
