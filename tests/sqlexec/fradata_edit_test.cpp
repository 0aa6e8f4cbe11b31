// Editing the rows of the result-data frame against the sandbox: delete (equal rows, a
// selection, Cancel), the cell editors, the column aggregates, and the large-value viewer.
#include "sqlexec/flob.h"
#include "sqlexec/gridframefixture.h"

#include "core/vloption.h"
#include "db/dataset.h"
#include "db/datasetmodel.h"
#include "support/control.h"
#include "support/modalanswer.h"
#include "ui/vldbgrid.h"
#include "ui/vlmemo.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QBuffer>
#include <QCryptographicHash>
#include <QContextMenuEvent>
#include <QDateTimeEdit>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QRandomGenerator>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <string_view>

using testsupport::Control;

namespace {

class Issue33Edit : public GridFrameTest {
protected:
    void SetUp() override
    {
        GridFrameTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_owner.Table = true;
        G_Option.DataColWidthV = 20;
        G_Option.DateFormat = QStringLiteral("yyyy/MM/dd");
        G_Option.TimeDelphi = QStringLiteral("HH:mm:ss");
    }

    // A double click on the cell of record Record, data column Column, as the user gives it.
    static void DoubleClickCell(TvlDBGridV* Grid, int Record, int Column)
    {
        const QRect r = Grid->visualRect(Grid->DataModel()->index(Record, Column));
        QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(Grid->viewport(), Qt::LeftButton, {}, r.center());
    }

    // Right click on a title: the column menu opens on the current cell's column.
    static QMenu* OpenColumnMenu(TfraData& Frame)
    {
        auto* grid = Control<TvlDBGridV>(&Frame, "grdData1");
        QHeaderView* h = grid->horizontalHeader();
        const QPoint at(h->sectionViewportPosition(0) + 5, h->height() / 2);
        QContextMenuEvent e(QContextMenuEvent::Mouse, at, h->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(h->viewport(), &e);
        auto* menu = Frame.findChild<QMenu*>(QStringLiteral("popColumn"));
        EXPECT_TRUE(menu && menu->isVisible());
        return menu;
    }

    QString RunAggregate(TfraData& Frame, int Column, const char* Item)
    {
        auto* grid = Control<TvlDBGridV>(&Frame, "grdData1");
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->DataModel()->index(0, Column)).center());
        QMenu* menu = OpenColumnMenu(Frame);
        QString seen;
        testsupport::AnswerWith(QStringLiteral("OK"), &seen);
        Frame.findChild<QAction*>(QString::fromLatin1(Item))->trigger();
        menu->hide();
        return seen;
    }

};

}  // namespace

// --- delete -------------------------------------------------------------------------------------

TEST_F(Issue33Edit, DeletingOneOfTwoEqualRowsDeletesNeitherAndSaysSo)
{
    ASSERT_EQ(Server().Exec(QStringLiteral("CREATE TABLE u (a INT, b VARCHAR(10))")), QString());
    ASSERT_EQ(Server().Exec(QStringLiteral("INSERT INTO u VALUES (1,'x'),(1,'x'),(2,NULL),(3,NULL)")), QString());
    auto frame = OpenFrame(QStringLiteral("select a, b from u order by a"));
    auto* del = Control<QToolButton>(frame.get(), "btnDel");
    ASSERT_TRUE(del->isEnabled());

    // Cancel deletes nothing.
    testsupport::AnswerWith(QStringLiteral("Cancel"));
    QTest::mouseClick(del, Qt::LeftButton);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from u")), QStringLiteral("4"));

    // The rows shown cannot be told apart: neither goes, and the user reads why.
    frame->Data()->setRecNo(0);
    {
        testsupport::DialogAnswers answers(QStringList{QStringLiteral("OK"), QStringLiteral("OK")});
        QTest::mouseClick(del, Qt::LeftButton);
        ASSERT_EQ(answers.Answered(), 2);
        EXPECT_TRUE(answers.Texts[0].contains(QStringLiteral("レコードを削除しますか？")));
        EXPECT_TRUE(answers.Texts[1].contains(QStringLiteral("特定できない"))) << qPrintable(answers.Texts[1]);
    }
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from u where a = 1")), QStringLiteral("2"));
    // A NULL is matched NULL-safely, and only its row goes.
    frame->Data()->setRecNo(2);
    testsupport::AnswerWith(QStringLiteral("OK"));
    QTest::mouseClick(del, Qt::LeftButton);
    EXPECT_EQ(Scalar(QStringLiteral("select group_concat(a order by a) from u")), QStringLiteral("1,1,3"));
}

TEST_F(Issue33Edit, LocatingByAllFieldsChangesOneRowEvenWithAKey)
{
    G_Option.GridUpdateMode = QStringLiteral("All");
    ASSERT_EQ(Server().Exec(QStringLiteral("CREATE TABLE k (id INT PRIMARY KEY, v VARCHAR(10))")), QString());
    ASSERT_EQ(Server().Exec(QStringLiteral("INSERT INTO k VALUES (1,'a'),(2,NULL)")), QString());
    auto frame = OpenFrame(QStringLiteral("select id, v from k order by id"));
    frame->Data()->setRecNo(1);
    testsupport::AnswerWith(QStringLiteral("OK"));
    QTest::mouseClick(Control<QToolButton>(frame.get(), "btnDel"), Qt::LeftButton);
    const QString sql = frame->Data()->lastStatement();
    EXPECT_TRUE(sql.contains(QStringLiteral("`v` <=> NULL"))) << qPrintable(sql);
    EXPECT_TRUE(sql.endsWith(QStringLiteral("LIMIT 1"))) << qPrintable(sql);
    EXPECT_EQ(Scalar(QStringLiteral("select group_concat(id) from k")), QStringLiteral("1"));
}

TEST_F(Issue33Edit, DeletingSelectedRecordsDeletesExactlyThoseAndRunsAgain)
{
    ASSERT_EQ(Server().Exec(QStringLiteral("CREATE TABLE s (id INT PRIMARY KEY)")), QString());
    ASSERT_EQ(Server().Exec(QStringLiteral("INSERT INTO s SELECT seq FROM seq_1_to_6")), QString());
    auto frame = OpenFrame(QStringLiteral("select id from s order by id"));
    auto* grid = Control<TvlDBGridV>(frame.get(), "grdData1");
    // Ctrl+click in the indicator column selects records 2, 4 and 5.
    for (int record : {1, 3, 4}) {
        const QRect r = grid->visualRect(grid->DataModel()->index(record, 0));
        QTest::mouseClick(grid->verticalHeader()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          QPoint(3, r.center().y()));
    }
    ASSERT_EQ(grid->SelectedRows()->Count(), 3);
    // A row another session adds shows only when the statement runs again.
    secondConnection()->execute(QStringLiteral("INSERT INTO s VALUES (7)"));
    testsupport::AnswerWith(QStringLiteral("OK"));
    QTest::mouseClick(Control<QToolButton>(frame.get(), "btnDel"), Qt::LeftButton);
    EXPECT_EQ(Scalar(QStringLiteral("select group_concat(id order by id) from s")), QStringLiteral("1,3,6,7"));
    ASSERT_TRUE(frame->Active());
    frame->Data()->fetchAll();
    EXPECT_EQ(frame->Data()->recordCount(), 4);
}

// --- cell editors -------------------------------------------------------------------------------

TEST_F(Issue33Edit, TextDialogPostsAndIsReadOnlyWithTheSwitchUp)
{
    ASSERT_EQ(Server().Exec(QStringLiteral("CREATE TABLE m (id INT PRIMARY KEY, s VARCHAR(40))")), QString());
    ASSERT_EQ(Server().Exec(QStringLiteral("INSERT INTO m VALUES (1,'old'),(2,'two')")), QString());
    auto frame = OpenFrame(QStringLiteral("select id, s from m order by id"));
    auto* grid = Control<TvlDBGridV>(frame.get(), "grdData1");
    testsupport::AnswerModal([](QWidget* dialog) {
        auto* memo = Control<TvlMemo>(dialog, "txtComment");
        EXPECT_EQ(memo->text(), QStringLiteral("old"));
        memo->setText(QStringLiteral("新しい値"));
        testsupport::ClickButton(dialog, QStringLiteral("btnOk"));
    });
    DoubleClickCell(grid, 0, 1);
    QTest::keyClick(grid, Qt::Key_Down);  // leaving the record posts it
    EXPECT_EQ(Scalar(QStringLiteral("select s from m where id = 1")), QStringLiteral("新しい値"));

    QTest::mouseClick(Control<QToolButton>(frame.get(), "btnUpdate"), Qt::LeftButton);
    ASSERT_TRUE(frame->Active());
    bool okEnabled = true;
    testsupport::AnswerModal([&](QWidget* dialog) {
        okEnabled = Control<QPushButton>(dialog, "btnOk")->isEnabled();
        testsupport::ClickButton(dialog, QStringLiteral("btnCancel"));
    });
    DoubleClickCell(grid, 1, 1);
    EXPECT_FALSE(okEnabled);
}

TEST_F(Issue33Edit, DatePickerWritesThePickedDayAndStaysShutWithTheSwitchUp)
{
    ASSERT_EQ(Server().Exec(QStringLiteral("CREATE TABLE d (id INT PRIMARY KEY, dt DATE)")), QString());
    ASSERT_EQ(Server().Exec(QStringLiteral("INSERT INTO d VALUES (1,NULL),(2,'2020-01-01')")), QString());
    auto frame = OpenFrame(QStringLiteral("select id, dt from d order by id"));
    auto* grid = Control<TvlDBGridV>(frame.get(), "grdData1");
    auto* picker = Control<QDateTimeEdit>(frame.get(), "dtpInputDate");
    DoubleClickCell(grid, 0, 1);
    ASSERT_TRUE(picker->isVisible());
    picker->setDate(QDate(2024, 3, 5));  // the day picked in the calendar
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    QTest::keyClick(grid, Qt::Key_Down);
    // Written in the program's format and read back as the field reads typed text.
    EXPECT_TRUE(frame->Data()->lastStatement().contains(QStringLiteral("'2024-03-05'")))
        << qPrintable(frame->Data()->lastStatement());
    EXPECT_EQ(Scalar(QStringLiteral("select dt from d where id = 1")), QStringLiteral("2024-03-05"));
    picker->hide();

    QTest::mouseClick(Control<QToolButton>(frame.get(), "btnUpdate"), Qt::LeftButton);
    DoubleClickCell(grid, 1, 1);
    EXPECT_FALSE(picker->isVisible());
}

// --- aggregates ---------------------------------------------------------------------------------

TEST_F(Issue33Edit, AggregatesCoverTheStatementNotTheWindow)
{
    ASSERT_EQ(Server().Exec(QStringLiteral("CREATE TABLE g (`my col` INT, n INT, t VARCHAR(10), e INT)")), QString());
    ASSERT_EQ(Server().Exec(QStringLiteral(
                  "INSERT INTO g SELECT seq, IF(seq = 1, 2468, 1), IF(seq = 2, 'zeta', 'alpha'), NULL FROM seq_1_to_40")),
              QString());
    m_owner.RowLimit = true;
    m_owner.Limit = QStringLiteral("3");
    auto frame = OpenFrame(QStringLiteral("select `my col`, n, t, e from g;"));
    ASSERT_EQ(frame->Data()->recordCount(), 3);
    EXPECT_EQ(RunAggregate(*frame, 0, "mnuCount"), QStringLiteral("\"my col\"列の件数 = 40"));
    // (2468 + 39) / 40 = 62.675, which avg() gives with four decimals: all of them kept.
    EXPECT_EQ(RunAggregate(*frame, 1, "mnuSum"), QStringLiteral("\"n\"列の合計 = 2,507"));
    EXPECT_EQ(RunAggregate(*frame, 1, "mnuAverage"), QStringLiteral("\"n\"列の平均 = 62.6750"));
    EXPECT_EQ(RunAggregate(*frame, 2, "mnuMax"), QStringLiteral("\"t\"列の最大 = zeta"));
    EXPECT_EQ(RunAggregate(*frame, 0, "mnuMin"), QStringLiteral("\"my col\"列の最小 = 1"));
    EXPECT_EQ(RunAggregate(*frame, 3, "mnuSum"), QStringLiteral("レコードがありません"));
}

TEST_F(Issue33Edit, AverageShowsSeparatorsAndAFailedStatementWarns)
{
    ASSERT_EQ(Server().Exec(QStringLiteral("CREATE TABLE h (n INT)")), QString());
    ASSERT_EQ(Server().Exec(QStringLiteral("INSERT INTO h VALUES (1234567),(1234568)")), QString());
    auto frame = OpenFrame(QStringLiteral("select n from h"));
    EXPECT_EQ(RunAggregate(*frame, 0, "mnuAverage"), QStringLiteral("\"n\"列の平均 = 1,234,567.5000"));
    // The statement is gone from under the frame: the aggregate cannot run.
    ASSERT_EQ(Server().Exec(QStringLiteral("DROP TABLE h")), QString());
    EXPECT_EQ(RunAggregate(*frame, 0, "mnuCount"), QStringLiteral("集計情報を求めることができません。"));
}

namespace {

// The server's text of a number as the aggregate message should show it: thousands separators
// of the locale in the integer part of a plain decimal, every digit of the fraction kept; any
// other text (a double's exponent form) as it is.
QString GroupedLikeTheServer(const QString& Server)
{
    static const QRegularExpression plain(QStringLiteral("^(-?)([0-9]+)(?:\\.([0-9]+))?$"));
    const QRegularExpressionMatch m = plain.match(Server);
    if (!m.hasMatch())
        return Server;
    const QLocale locale;
    QString whole = m.captured(2);
    for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
        whole.insert(at, locale.groupSeparator());
    QString r = (m.captured(1).isEmpty() ? QString() : locale.negativeSign()) + whole;
    if (m.hasCaptured(3))
        r += locale.decimalPoint() + m.captured(3);
    return r;
}

}  // namespace

// 合計 and 平均 show what the server's sum() and avg() give, every decimal kept (an average of
// 12 is 12.0000), with separators in the integer part only: over generated columns of integers,
// decimals of several scales, doubles and NULLs, judged by the server's own aggregates read
// through the client library.
TEST_F(Issue33Edit, Issue149_SumAndAverageKeepEveryDecimalTheServerGives)
{
    G_Option.DataColWidthV = 6;  // every column in view, to be clicked
    ASSERT_EQ(Server().Exec(QStringLiteral(
                  "CREATE TABLE n (i INT, big BIGINT, twelve INT, d0 DECIMAL(12,0), d2 DECIMAL(9,2),"
                  " d5 DECIMAL(20,5), dbl DOUBLE, fl FLOAT)")),
              QString());
    const QStringList columns = {QStringLiteral("i"),  QStringLiteral("big"), QStringLiteral("twelve"),
                                 QStringLiteral("d0"), QStringLiteral("d2"),  QStringLiteral("d5"),
                                 QStringLiteral("dbl"), QStringLiteral("fl")};
    for (quint32 seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        QRandomGenerator rng(seed);
        // A value of Range's size around zero, NULL one time in four.
        auto value = [&](qint64 range, int scale) {
            if (rng.bounded(4) == 0)
                return QStringLiteral("NULL");
            const qint64 units = qint64(rng.bounded(quint64(range))) - range / 2;
            return scale == 0 ? QString::number(units) : QString::number(double(units) / std::pow(10.0, scale), 'f', scale);
        };
        ASSERT_EQ(Server().Exec(QStringLiteral("DELETE FROM n")), QString());
        const int rows = 3 + int(rng.bounded(6));
        for (int r = 0; r < rows; ++r) {
            const QString values = QStringList{value(2000000, 0), value(qint64(1) << 52, 0),
                                               rng.bounded(3) == 0 ? QStringLiteral("NULL") : QStringLiteral("12"),
                                               value(qint64(1e12), 0), value(qint64(1e9), 2), value(qint64(1e17), 5),
                                               value(qint64(1e12), 3), value(qint64(1e6), 2)}
                                       .join(QStringLiteral(", "));
            ASSERT_EQ(Server().Exec(QStringLiteral("INSERT INTO n VALUES (%1)").arg(values)), QString());
        }
        // The column of twelves: its average is 12.0000 whenever it holds a value.
        ASSERT_EQ(Server().Exec(QStringLiteral("UPDATE n SET twelve = 12 LIMIT 1")), QString());
        auto frame = OpenFrame(QStringLiteral("select ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" from n"));
        for (int c = 0; c < columns.size(); ++c) {
            const struct {
                const char* Item;
                const char* Function;
                const char* Label;
            } aggregates[] = {{"mnuSum", "sum", "\"列の合計 = "}, {"mnuAverage", "avg", "\"列の平均 = "}};
            for (const auto& a : aggregates) {
                SCOPED_TRACE(QStringLiteral("%1(%2)").arg(QLatin1String(a.Function), columns[c]).toStdString());
                const testsupport::Rows server =
                    Server().Query(QStringLiteral("select %1(%2) from n").arg(QLatin1String(a.Function), columns[c]));
                ASSERT_EQ(server.size(), 1u) << qPrintable(Server().Error());
                const QString expected = server[0][0]
                    ? QStringLiteral("\"") + columns[c] + QString::fromUtf8(a.Label) + GroupedLikeTheServer(*server[0][0])
                    : QStringLiteral("レコードがありません");
                const QString shown = RunAggregate(*frame, c, a.Item);
                EXPECT_EQ(shown, expected) << qPrintable(shown) << " / " << qPrintable(expected);
            }
        }
    }
    EXPECT_EQ(Server().Value(QStringLiteral("select avg(twelve) from n")), QStringLiteral("12.0000"));
}

// A date cell without a date opens the picker showing no date, its calendar on today's month;
// any day picked then is a change and is written, today's too. A cell with a date opens on it.
TEST_F(Issue33Edit, Issue149_DatePickerOfANullCellShowsNoDateUntilOnePicked)
{
    ASSERT_EQ(Server().Exec(QStringLiteral("CREATE TABLE d (id INT PRIMARY KEY, dt DATE, ts DATETIME)")), QString());
    ASSERT_EQ(Server().Exec(QStringLiteral("INSERT INTO d VALUES (1, NULL, NULL), (2, '2020-01-02', '2021-02-03 04:05:06')")),
              QString());
    auto frame = OpenFrame(QStringLiteral("select id, dt, ts from d order by id"));
    auto* grid = Control<TvlDBGridV>(frame.get(), "grdData1");
    auto* picker = Control<QDateTimeEdit>(frame.get(), "dtpInputDate");
    for (const char* column : {"dt", "ts"}) {
        SCOPED_TRACE(column);
        const QDate before = QDate::currentDate();
        DoubleClickCell(grid, 0, column == std::string_view("dt") ? 1 : 2);
        const QDate after = QDate::currentDate();
        ASSERT_TRUE(picker->isVisible());
        EXPECT_EQ(picker->text().trimmed(), QString());
        const auto onToday = [&] {
            const QDate shown(picker->calendarWidget()->yearShown(), picker->calendarWidget()->monthShown(), 1);
            EXPECT_TRUE(shown == QDate(before.year(), before.month(), 1) || shown == QDate(after.year(), after.month(), 1))
                << qPrintable(shown.toString(Qt::ISODate));
        };
        {
            SCOPED_TRACE("opened with the cell's editor");
            onToday();
        }
        // Closed and opened again by its arrow, as a user does: still today's month, no date.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !picker->calendarWidget()->isVisible(); }));
        QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(picker->width() - 4, picker->height() / 2));
        ASSERT_TRUE(QTest::qWaitFor([&] { return picker->calendarWidget()->isVisible(); }));
        {
            SCOPED_TRACE("opened again by its arrow");
            onToday();
        }
        EXPECT_EQ(picker->text().trimmed(), QString());
        EXPECT_EQ(Scalar(QStringLiteral("select %1 is null from d where id = 1").arg(QLatin1String(column))),
                  QStringLiteral("1"));
        picker->setDate(after);  // the day picked in the calendar
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        picker->hide();
        QTest::keyClick(grid, Qt::Key_Down);
        EXPECT_EQ(Scalar(QStringLiteral("select date(%1) from d where id = 1").arg(QLatin1String(column))),
                  after.toString(Qt::ISODate));
        frame->Data()->setRecNo(0);
    }
    DoubleClickCell(grid, 1, 1);
    ASSERT_TRUE(picker->isVisible());
    EXPECT_EQ(picker->date(), QDate(2020, 1, 2));
    EXPECT_EQ(picker->text(), QStringLiteral("2020/01/02"));
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
}

// レコードの貼り付け puts the records where the cursor stands, in the order pasted and written in
// that order, each of them posted: no empty record comes and goes.
TEST_F(Issue33Edit, Issue149_PastedRecordsStandInTheOrderPasted)
{
    ASSERT_EQ(Server().Exec(QStringLiteral("CREATE TABLE p (id INT AUTO_INCREMENT PRIMARY KEY, v VARCHAR(10))")), QString());
    ASSERT_EQ(Server().Exec(QStringLiteral("INSERT INTO p VALUES (1, 'x'), (2, 'y'), (3, 'z')")), QString());
    auto frame = OpenFrame(QStringLiteral("select id, v from p order by id"));
    auto* grid = Control<TvlDBGridV>(frame.get(), "grdData1");
    qsizetype inserted = 0;
    QObject::connect(frame->Data(), &db::DataSet::rowsInserted, frame.get(),
                     [&](qsizetype first, qsizetype last) { inserted += last - first + 1; });
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->DataModel()->index(1, 1)).center());
    ASSERT_EQ(frame->Data()->recNo(), 1);
    QGuiApplication::clipboard()->setText(QStringLiteral("\tfirst\r\n\tsecond\r\n"));
    frame->findChild<QAction*>(QStringLiteral("mnuPaste"))->trigger();
    EXPECT_EQ(inserted, 2);
    EXPECT_EQ(frame->Data()->state(), db::DataSet::State::Browse);
    ASSERT_EQ(grid->DataModel()->rowCount(), 5);
    QStringList shown;
    for (qsizetype r = 0; r < frame->Data()->recordCount(); ++r)
        shown << frame->Data()->value(r, 0).toString() + u':' + frame->Data()->value(r, 1).toString();
    // The server numbered them in the order they were written.
    const QString ids = Scalar(QStringLiteral("select group_concat(id order by id) from p where v in ('first', 'second')"));
    const QString first = ids.section(u',', 0, 0), second = ids.section(u',', 1, 1);
    EXPECT_EQ(Scalar(QStringLiteral("select group_concat(v order by id) from p")), QStringLiteral("x,y,z,first,second"));
    EXPECT_EQ(shown.join(u','), QStringLiteral("1:x,%1:first,%2:second,2:y,3:z").arg(first, second));
}

// --- large-value viewer -------------------------------------------------------------------------

namespace {

// Opens the viewer on the current record's field through the cell's double click and hands it
// to Act; Act closes it.
void ViewCell(TfraData& Frame, int Column, std::function<void(QWidget*)> Act)
{
    auto* grid = Control<TvlDBGridV>(&Frame, "grdData1");
    testsupport::AnswerModal(std::move(Act));
    const QRect r = grid->visualRect(grid->DataModel()->index(int(Frame.Data()->recNo()), Column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, r.center());
}

QByteArray Bmp()
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    image.save(&b, "BMP");
    return out;
}

QByteArray Jpeg()
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    image.save(&b, "JPEG");
    return out;
}

}  // namespace

TEST(Issue33Lob, HexLinesSixteenBytesALine)
{
    EXPECT_EQ(TfrmLob::HexLines(QByteArray()), QStringList{QString()});
    const QStringList two = TfrmLob::HexLines(QByteArray(32, '\xab'));
    ASSERT_EQ(two.size(), 3);
    EXPECT_EQ(two[0], QStringLiteral("AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB"));
    EXPECT_EQ(two[2], QString());
    const QStringList seventeen = TfrmLob::HexLines(QByteArray::fromHex("000102030405060708090a0b0c0d0e0fff"));
    EXPECT_EQ(seventeen, (QStringList{QStringLiteral("00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F"), QStringLiteral("FF")}));
}

TEST_F(Issue33Edit, ViewerChoosesThePictureTabsAndAsksBeforeLongHex)
{
    ASSERT_EQ(Server().Exec(QStringLiteral("CREATE TABLE p (id INT PRIMARY KEY, v BLOB)")), QString());
    const QByteArray values[] = {Bmp(), Jpeg(), QByteArray(4999, 'a'), QByteArray(5000, 'a')};
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(Server().Exec(QStringLiteral("INSERT INTO p VALUES (%1, 0x%2)").arg(i).arg(QString::fromLatin1(values[i].toHex()))),
                  QString());
    }
    auto frame = OpenFrame(QStringLiteral("select id, v from p order by id"));
    frame->Data()->setRecNo(0);
    ViewCell(*frame, 1, [](QWidget* dialog) {
        auto* tabs = Control<QTabWidget>(dialog, "pagData");
        EXPECT_EQ(tabs->currentWidget()->objectName(), QStringLiteral("tabBMPImage"));
        EXPECT_FALSE(Control<QLabel>(dialog, "imgBmp")->pixmap().isNull());
        testsupport::ClickButton(dialog, QStringLiteral("btnCancel"));
    });
    frame->Data()->setRecNo(1);
    ViewCell(*frame, 1, [](QWidget* dialog) {
        auto* tabs = Control<QTabWidget>(dialog, "pagData");
        EXPECT_EQ(tabs->currentWidget()->objectName(), QStringLiteral("tabJpegImage"));
        EXPECT_EQ(Control<QLabel>(dialog, "imgJpeg")->pixmap().size(), QSize(40, 30));
        EXPECT_FALSE(tabs->isTabVisible(tabs->indexOf(Control<QWidget>(dialog, "tabBMPImage"))));
        testsupport::ClickButton(dialog, QStringLiteral("btnCancel"));
    });
    // 4999 bytes open on the hex tab at once: 312 full lines and one of 7 bytes.
    frame->Data()->setRecNo(2);
    ViewCell(*frame, 1, [](QWidget* dialog) {
        auto* hex = Control<TvlMemo>(dialog, "txtBinary");
        EXPECT_EQ(hex->lines(), 313);
        testsupport::ClickButton(dialog, QStringLiteral("btnCancel"));
    });
    frame->Data()->setRecNo(3);
    QString asked;
    testsupport::DialogAnswers answers([&](QWidget* w) {
        if (w->objectName() == QStringLiteral("frmLob")) {
            EXPECT_TRUE(Control<TvlMemo>(w, "txtBinary")->text().isEmpty());
            testsupport::ClickButton(w, QStringLiteral("btnCancel"));
        } else {
            asked = testsupport::MessageText(w);
            testsupport::ClickButton(w, QStringLiteral("No"));
        }
    });
    auto* grid = Control<TvlDBGridV>(frame.get(), "grdData1");
    const QPoint at = grid->visualRect(grid->DataModel()->index(3, 1)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(asked, QStringLiteral("5000バイト以上ありますが表示しますか？"));
}

TEST_F(Issue33Edit, ViewerClearsToNullAndRoundTripsFourByteText)
{
    ASSERT_EQ(Server().Exec(QStringLiteral("CREATE TABLE c (id INT PRIMARY KEY, v BLOB)")), QString());
    ASSERT_EQ(Server().Exec(QStringLiteral("INSERT INTO c VALUES (1, 0x0102), (2, NULL)")), QString());
    auto frame = OpenFrame(QStringLiteral("select id, v from c order by id"));
    auto* grid = Control<TvlDBGridV>(frame.get(), "grdData1");
    frame->Data()->setRecNo(0);
    ViewCell(*frame, 1, [](QWidget* dialog) {
        Control<QTabWidget>(dialog, "pagData")->setCurrentWidget(Control<QWidget>(dialog, "tabOther"));
        testsupport::AnswerWith(QStringLiteral("Yes"));
        QTest::mouseClick(Control<QPushButton>(dialog, "btnDataDelete"), Qt::LeftButton);
    });
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(Scalar(QStringLiteral("select v from c where id = 1")), QStringLiteral("(null)"));

    const QString text = QStringLiteral("絵文字 \U0001F600 と 𠮷");
    frame->Data()->setRecNo(1);
    ViewCell(*frame, 1, [&](QWidget* dialog) {
        auto* tabs = Control<QTabWidget>(dialog, "pagData");
        EXPECT_EQ(tabs->currentWidget()->objectName(), QStringLiteral("tabText"));  // NULL opens as text
        Control<TvlMemo>(dialog, "txtData")->setText(text);
        testsupport::ClickButton(dialog, QStringLiteral("btnOk"));
    });
    QTest::keyClick(grid, Qt::Key_Up);
    frame->Prepare();
    ASSERT_TRUE(frame->Open());
    frame->Data()->setRecNo(1);
    ViewCell(*frame, 1, [&](QWidget* dialog) {
        Control<QTabWidget>(dialog, "pagData")->setCurrentWidget(Control<QWidget>(dialog, "tabText"));
        EXPECT_EQ(Control<TvlMemo>(dialog, "txtData")->text(), text);
        testsupport::ClickButton(dialog, QStringLiteral("btnCancel"));
    });
}

// One megabyte out through "内容をファイルに保存" and another in through "ファイルの内容をセット",
// both through the viewer's own file dialogs: the file and the stored value equal byte for byte.
TEST_F(Issue33Edit, ViewerSavesAndLoadsAMegabyteThroughItsFileDialogs)
{
    ASSERT_EQ(Server().Exec(QStringLiteral("CREATE TABLE m (id INT PRIMARY KEY, v LONGBLOB)")), QString());
    QByteArray first(1 << 20, '\0'), second(1 << 20, '\0');
    for (QByteArray* b : {&first, &second})
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(b->data()), b->size() / 4);
    ASSERT_EQ(Server().Exec(QStringLiteral("INSERT INTO m VALUES (1, 0x%1), (2, NULL)").arg(QString::fromLatin1(first.toHex()))),
              QString());
    const QString saved = m_temp.path() + QStringLiteral("/saved");
    const QString source = m_temp.path() + QStringLiteral("/source.bin");
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(second), second.size());
    }
    auto frame = OpenFrame(QStringLiteral("select id, v from m order by id"));
    auto* grid = Control<TvlDBGridV>(frame.get(), "grdData1");

    // The viewer's button is clicked from outside the answer, since the file dialog runs a loop
    // of its own; every later dialog is answered by the same watcher.
    QStringList messages;
    QString pick;
    const char* button = nullptr;
    QPointer<QWidget> lob;
    testsupport::DialogAnswers answers([&](QWidget* w) {
        if (auto* files = qobject_cast<QFileDialog*>(w)) {
            if (files->acceptMode() == QFileDialog::AcceptSave)
                files->selectNameFilter(files->nameFilters().value(1));  // JPEG: its suffix is added
            testsupport::ChooseFile(files, pick);
        } else if (w->objectName() == QStringLiteral("frmLob")) {
            lob = w;
            Control<QTabWidget>(w, "pagData")->setCurrentWidget(Control<QWidget>(w, "tabOther"));
            auto* b = Control<QPushButton>(w, button);
            QTimer::singleShot(0, b, [b] { QTest::mouseClick(b, Qt::LeftButton); });
        } else if (testsupport::MessageText(w).startsWith(QStringLiteral("5000バイト以上"))) {
            testsupport::ClickButton(w, QStringLiteral("No"));  // no hex dump of a megabyte
        } else {
            messages << testsupport::MessageText(w);
            testsupport::ClickButton(w, QStringLiteral("OK"));
            // After the save the viewer stays open: close it as the user would.
            if (lob && messages.last() == QStringLiteral("ファイルに出力しました。")) {
                QWidget* open = lob;
                QTimer::singleShot(0, open, [open] { testsupport::ClickButton(open, QStringLiteral("btnCancel")); });
            }
        }
    });
    pick = saved;
    button = "btnSaveToFile";
    frame->Data()->setRecNo(0);
    DoubleClickCell(grid, 0, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return (!lob || !lob->isVisible()) && messages.size() == 1; }, 20000));
    ASSERT_EQ(messages, QStringList{QStringLiteral("ファイルに出力しました。")});
    {
        QFile f(saved + QStringLiteral(".jpg"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll() == first);
    }

    pick = source;
    button = "btnLoadFromFile";
    frame->Data()->setRecNo(1);
    DoubleClickCell(grid, 1, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return (!lob || !lob->isVisible()) && messages.size() == 2; }, 20000));
    EXPECT_EQ(messages[1], QStringLiteral("ファイルからデータを読込みました。"));
    QTest::keyClick(grid, Qt::Key_Up);  // leaves the row: posted
    EXPECT_EQ(Scalar(QStringLiteral("select md5(v) from m where id = 2")),
              QString::fromLatin1(QCryptographicHash::hash(second, QCryptographicHash::Md5).toHex()));

    // What was loaded, read again from the server and saved back, is the file it came from.
    frame->Prepare();
    ASSERT_TRUE(frame->Open());
    pick = m_temp.path() + QStringLiteral("/back.txt");
    button = "btnSaveToFile";
    frame->Data()->setRecNo(1);
    DoubleClickCell(grid, 1, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return (!lob || !lob->isVisible()) && messages.size() == 3; }, 20000));
    QFile back(pick);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_TRUE(back.readAll() == second);
}
