// The result frame's exports against the sandbox: CSV files compared byte for byte with golden
// files, the clipboard text, and .xlsx workbooks read back by openpyxl. Every export is started
// by a click on the frame's button and its dialogs are answered as a user would.
#include "sqlexec/fradata.h"
#include "sqlexec/fradata_export.h"

#include "../db/dbfixture.h"
#include "../ui/fakes.h"
#include "core/vldatetime.h"
#include "core/vloption.h"
#include "core/xlsxbook.h"
#include "db/dataset.h"
#include "support/control.h"
#include "support/modalanswer.h"
#include "support/optionguard.h"
#include "ui/vlctrls.h"
#include "ui/vldbgrid.h"
#include "ui/vlradiogroup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLocale>
#include <QProcess>
#include <QScopeGuard>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <random>
#include <thread>
#include <utility>
#include <vector>

using testsupport::Control;

namespace {

class TestOwner : public IDataFrameOwner {
public:
    explicit TestOwner(db::Connection& Connection) : FConnection(Connection) {}
    db::Connection& DataConnection() override { return FConnection; }
    bool IsTableOwner() const override { return Table; }
    QString ColumnComment(const QString& Name) const override { return Comments.value(Name); }
    bool ReloadData(TfraData* Frame) override
    {
        ++Reloads;
        if (DeleteOnReload) {
            delete Frame;
            return true;
        }
        return false;
    }

    bool Table = false;
    bool DeleteOnReload = false;
    int Reloads = 0;
    QHash<QString, QString> Comments;

private:
    db::Connection& FConnection;
};

QByteArray ReadFile(const QString& Name)
{
    QFile f(Name);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing ") + Name.toUtf8() + '>';
    return f.readAll();
}

// The golden UTF-8 text in another encoding, converted by iconv itself.
QByteArray Iconv(const QByteArray& Utf8, const QString& To)
{
    QProcess p;
    p.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("UTF-8"), QStringLiteral("-t"), To});
    p.waitForStarted();
    p.write(Utf8);
    p.closeWriteChannel();
    p.waitForFinished();
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

QString Golden(const char* Name)
{
    return QStringLiteral(VLM_GOLDEN_DIR "/") + QString::fromLatin1(Name);
}

class Issue34Export : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_temp.isValid());
        G_Option.TempDir = m_temp.path() + QStringLiteral("/temp/");
        G_Option.CSVDir = m_temp.path() + u'/';
        G_Option.ExcelDir = m_temp.path() + u'/';
        G_Option.UpdateMode = false;
        ASSERT_EQ(Server().Exec(QStringLiteral(
                      "CREATE TABLE t (id INT PRIMARY KEY, s VARCHAR(40), n DECIMAL(10,2), b BLOB, v VARBINARY(8), "
                      "tx TEXT) DEFAULT CHARSET=utf8mb4")),
                  QString());
        ASSERT_EQ(Server().Exec(QStringLiteral(
                      "INSERT INTO t VALUES (1, 'abc', 1.5, x'0102', x'00FF', 'memo'), (2, 'a b', NULL, NULL, NULL, NULL),"
                      "(3, 'x\\ty', -2, NULL, NULL, NULL), (4, 'c,d', NULL, NULL, NULL, NULL),"
                      "(5, 'say \"hi\"', NULL, NULL, NULL, NULL), (6, '全角　空白', NULL, NULL, NULL, NULL),"
                      "(7, 'cr\\rx', NULL, NULL, NULL, NULL), (8, 'lf\\ny', NULL, NULL, NULL, NULL),"
                      "(9, 'crlf\\r\\nz', NULL, NULL, NULL, NULL), (10, '', NULL, NULL, NULL, NULL)")),
                  QString());
    }

    std::unique_ptr<TfraData> OpenFrame(const QString& SQL, const QString& Table = QStringLiteral("t"))
    {
        auto frame = std::make_unique<TfraData>(&m_owner);
        frame->resize(600, 300);
        frame->show();
        frame->activateWindow();
        frame->SetTableName(Table);
        frame->SetSQL(SQL);
        frame->Prepare();
        EXPECT_TRUE(frame->Open());
        return frame;
    }

    static void Click(TfraData& Frame, const char* Button)
    {
        QToolButton* b = Control<QToolButton>(&Frame, Button);
        EXPECT_TRUE(b->isEnabled()) << Button;
        QTest::mouseClick(b, Qt::LeftButton);
    }

    static void SetText(QLineEdit* Edit, const QString& Text)
    {
        Edit->selectAll();
        QTest::keyClick(Edit, Qt::Key_Delete);
        QTest::keyClicks(Edit, Text);
    }

    static void ChooseRadio(QWidget* Dialog, const char* Group, int Index)
    {
        QTest::mouseClick(Control<TvlRadioGroup>(Dialog, Group)->Button(Index), Qt::LeftButton);
    }

    // Answers every dialog of a CSV export: the CSV dialog with File, the quotation and title
    // choices given, UTF-8 and LF; each message after it with OK.
    static std::function<void(QWidget*)> CsvDialogAnswer(const QString& File, int Quotation, int Title)
    {
        return [=](QWidget* Dialog) {
            if (Dialog->objectName() == QLatin1String("frmCSVSQL")) {
                SetText(Control<TvlStrEdit>(Dialog, "txtSaveFile"), File);
                ChooseRadio(Dialog, "rdoQuotation", Quotation);
                ChooseRadio(Dialog, "rdoTitleIndex", Title);
                Control<TvlComboBox>(Dialog, "cmbEncoding")->setCurrentIndex(2);
                Control<TvlComboBox>(Dialog, "cmbLineBreak")->setCurrentIndex(1);
                testsupport::ClickButton(Dialog, QStringLiteral("btnOk"));
            } else {
                testsupport::ClickButton(Dialog, QStringLiteral("OK"));
            }
        };
    }

    // The same for an Excel export: File, records as rows from A1, column names as titles.
    static std::function<void(QWidget*)> XlsxDialogAnswer(const QString& File)
    {
        return [=](QWidget* Dialog) {
            if (Dialog->objectName() == QLatin1String("frmXlsSQL")) {
                SetText(Control<TvlStrEdit>(Dialog, "txtSaveFile"), File);
                ChooseRadio(Dialog, "rdoExcel", 0);
                ChooseRadio(Dialog, "rdoExcelTitle", 0);
                testsupport::ClickButton(Dialog, QStringLiteral("btnOk"));
            } else {
                testsupport::ClickButton(Dialog, QStringLiteral("OK"));
            }
        };
    }

    // Python's openpyxl reading workbooks, one object each in their order: {"sheet": name,
    // "cells": {"C5": [type, value]}}. One interpreter for all of a test's workbooks: its start
    // and openpyxl's import were most of such a test's time under the sanitizers on a busy machine.
    static QList<QJsonObject> ReadWorkbooks(const QStringList& Files)
    {
        QProcess p;
        const QString script = QStringLiteral(
            "import json,sys,openpyxl\n"
            "out=[]\n"
            "for name in sys.argv[1:]:\n"
            "  wb=openpyxl.load_workbook(name)\n"
            "  ws=wb.active\n"
            "  cells={}\n"
            "  for row in ws.iter_rows():\n"
            "    for c in row:\n"
            "      if c.value is not None: cells[c.coordinate]=[c.data_type,c.value]\n"
            "  out.append({'sheet':ws.title,'sheets':wb.sheetnames,'cells':cells,"
            "'widthA':ws.column_dimensions['A'].width})\n"
            "print(json.dumps(out))\n");
        // The system's interpreter: that is where python3-openpyxl is installed.
        p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + Files);
        p.waitForFinished(60000);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        QList<QJsonObject> books;
        for (const QJsonValue& book : QJsonDocument::fromJson(p.readAllStandardOutput()).array())
            books << book.toObject();
        EXPECT_EQ(books.size(), Files.size());
        return books;
    }
    static QJsonObject ReadWorkbook(const QString& File) { return ReadWorkbooks({File}).value(0); }

    testsupport::OptionGuard m_options;
    QTemporaryDir m_temp;
    TestOwner m_owner{m_conn};
};

}  // namespace

// --- CSV ------------------------------------------------------------------------------------------

TEST_F(Issue34Export, CsvBytesEqualGoldenFilesInEveryQuotingModeAndEncoding)
{
    auto frame = OpenFrame(QStringLiteral("SELECT * FROM t ORDER BY id"));
    struct Case {
        int Quotation;
        int Encoding;
        int LineBreak;
        const char* Golden;
        const char* IconvName;  // null: the golden file's own UTF-8
    };
    const Case cases[] = {
        {0, 2, 0, "csv_q0.csv", nullptr},       {1, 2, 0, "csv_q1.csv", nullptr},
        {2, 2, 0, "csv_q2.csv", nullptr},       {2, 2, 1, "csv_q2_lf.csv", nullptr},
        {0, 0, 0, "csv_q0.csv", "CP932"},       {1, 0, 0, "csv_q1.csv", "CP932"},
        {2, 0, 0, "csv_q2.csv", "CP932"},       {0, 1, 0, "csv_q0.csv", "UTF-7"},
        {1, 1, 0, "csv_q1.csv", "UTF-7"},       {2, 1, 0, "csv_q2.csv", "UTF-7"},
        {0, 3, 0, "csv_q0.csv", "UTF-16LE"},    {1, 3, 0, "csv_q1.csv", "UTF-16LE"},
        {2, 3, 0, "csv_q2.csv", "UTF-16LE"},    {0, 4, 0, "csv_q0.csv", "UTF-16BE"},
        {1, 4, 0, "csv_q1.csv", "UTF-16BE"},    {2, 4, 1, "csv_q2_lf.csv", "UTF-16BE"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Golden) + " in " + (c.IconvName ? c.IconvName : "UTF-8"));
        const QString file = m_temp.filePath(QStringLiteral("out%1.csv").arg(++n));
        testsupport::DialogAnswers answers([&](QWidget* Dialog) {
            if (Dialog->objectName() == QLatin1String("frmCSVSQL")) {
                SetText(Control<TvlStrEdit>(Dialog, "txtSaveFile"), file);
                ChooseRadio(Dialog, "rdoQuotation", c.Quotation);
                ChooseRadio(Dialog, "rdoTitleIndex", 0);
                Control<TvlComboBox>(Dialog, "cmbEncoding")->setCurrentIndex(c.Encoding);
                Control<TvlComboBox>(Dialog, "cmbLineBreak")->setCurrentIndex(c.LineBreak);
                testsupport::ClickButton(Dialog, QStringLiteral("btnOk"));
            } else {
                testsupport::ClickButton(Dialog, QStringLiteral("OK"));
            }
        });
        Click(*frame, "btnCSV");
        ASSERT_EQ(answers.Answered(), 2);
        EXPECT_TRUE(answers.Texts[1].contains(QStringLiteral("CSVを出力しました。"))) << answers.Texts[1].toStdString();
        const QByteArray utf8 = ReadFile(Golden(c.Golden));
        const QByteArray expected = c.IconvName ? Iconv(utf8, QString::fromLatin1(c.IconvName)) : utf8;
        const QByteArray actual = ReadFile(file);
        EXPECT_EQ(actual, expected);
        // No byte-order mark in any encoding.
        EXPECT_FALSE(actual.startsWith("\xEF\xBB\xBF") || actual.startsWith("\xFF\xFE") || actual.startsWith("\xFE\xFF"));
        // The dialog's choices are the options of the next export and of every later text file.
        EXPECT_EQ(G_Option.Encoding, c.Encoding);
        EXPECT_EQ(G_Option.CSVQuotation, c.Quotation);
        EXPECT_EQ(G_Option.CSVDir, m_temp.path() + u'/');
    }
}

TEST_F(Issue34Export, CsvProposesANumberedNameAndChecksTheFile)
{
    auto frame = OpenFrame(QStringLiteral("SELECT id, s FROM t ORDER BY id"), QStringLiteral("table"));
    QFile existing(m_temp.filePath(QStringLiteral("table.csv")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("old");
    existing.close();
    QString proposed;
    QString folderMessage;
    QString firstOverwrite;
    QString secondOverwrite;
    // Each message of the dialog's checks comes while the dialog's own answer runs: it is
    // answered by a one-shot answerer armed just before the click.
    testsupport::DialogAnswers answers([&](QWidget* Dialog) {
        if (Dialog->objectName() != QLatin1String("frmCSVSQL")) {
            testsupport::ClickButton(Dialog, QStringLiteral("OK"));
            return;
        }
        auto* edit = Control<TvlStrEdit>(Dialog, "txtSaveFile");
        proposed = edit->text();
        SetText(edit, m_temp.filePath(QStringLiteral("none/x.csv")));
        testsupport::AnswerWith(QStringLiteral("OK"), &folderMessage);
        testsupport::ClickButton(Dialog, QStringLiteral("btnOk"));
        // An existing file is overwritten only on Yes: No keeps the dialog open.
        SetText(edit, existing.fileName());
        testsupport::AnswerWith(QStringLiteral("No"), &firstOverwrite);
        testsupport::ClickButton(Dialog, QStringLiteral("btnOk"));
        EXPECT_TRUE(Dialog->isVisible());
        ChooseRadio(Dialog, "rdoTitleIndex", 2);
        ChooseRadio(Dialog, "rdoQuotation", 2);
        Control<TvlComboBox>(Dialog, "cmbEncoding")->setCurrentIndex(2);
        Control<TvlComboBox>(Dialog, "cmbLineBreak")->setCurrentIndex(1);
        testsupport::AnswerWith(QStringLiteral("Yes"), &secondOverwrite);
        testsupport::ClickButton(Dialog, QStringLiteral("btnOk"));
    });
    Click(*frame, "btnCSV");
    EXPECT_EQ(proposed, m_temp.filePath(QStringLiteral("table01.csv")));
    EXPECT_EQ(folderMessage, QStringLiteral("指定されたフォルダは存在しないか、無効です。"));
    EXPECT_TRUE(firstOverwrite.contains(QStringLiteral("上書きしますか？")));
    EXPECT_TRUE(secondOverwrite.contains(QStringLiteral("上書きしますか？")));
    ASSERT_EQ(answers.Answered(), 2) << answers.Texts.join(u'|').toStdString();
    EXPECT_TRUE(answers.Texts.last().contains(QStringLiteral("CSVを出力しました。")));
    // Titles off: only the records, LF ends each.
    EXPECT_TRUE(ReadFile(existing.fileName()).startsWith("1,abc\n2,\"a b\"\n3,\"x\ty\"\n"));
}

TEST_F(Issue34Export, CsvEscStopsTheExportAndSaysHowManyRecordsItWrote)
{
    ASSERT_EQ(Server().Exec(QStringLiteral("CREATE TABLE big (x INT) SELECT seq AS x FROM seq_1_to_5000")), QString());
    auto frame = OpenFrame(QStringLiteral("SELECT x FROM big ORDER BY x"));
    const QString file = m_temp.filePath(QStringLiteral("partial.csv"));
    // Esc reaches the frame after a few records: each record polls the event loop once.
    QTimer esc;
    int ticks = 0;
    QObject::connect(&esc, &QTimer::timeout, [&] {
        // Counted from the export's start: the dialog has gone.
        if (QApplication::activeModalWidget())
            return;
        // The offscreen platform gives no window the activation back after a dialog: a desktop
        // returns it to the frame's window.
        if (!QApplication::activeWindow())
            frame->activateWindow();
        if (++ticks == 50 && QApplication::activeWindow())
            QTest::keyClick(QApplication::activeWindow(), Qt::Key_Escape);
    });
    testsupport::DialogAnswers answers([&](QWidget* Dialog) {
        if (Dialog->objectName() == QLatin1String("frmCSVSQL")) {
            SetText(Control<TvlStrEdit>(Dialog, "txtSaveFile"), file);
            ChooseRadio(Dialog, "rdoTitleIndex", 2);
            Control<TvlComboBox>(Dialog, "cmbLineBreak")->setCurrentIndex(1);
            testsupport::ClickButton(Dialog, QStringLiteral("btnOk"));
            esc.start(0);
        } else {
            testsupport::ClickButton(Dialog, QStringLiteral("OK"));
        }
    });
    Click(*frame, "btnCSV");
    esc.stop();
    ASSERT_EQ(answers.Answered(), 2);
    const QByteArray text = ReadFile(file);
    const qsizetype lines = text.count('\n');
    EXPECT_GT(lines, 0);
    EXPECT_LT(lines, 5000);
    EXPECT_EQ(answers.Texts[1], QStringLiteral("出力を中断しました。%1 件を出力済みです。").arg(lines));
    EXPECT_FALSE(answers.Texts[1].contains(QStringLiteral("CSVを出力しました。")));
}

// The frame shows a first block and leaves the rest streaming: the export reads the rest into the
// grid as it writes it, and the statement runs once (the server's general log counts its runs): a
// CALL or a SELECT … FOR UPDATE must never run again unasked.
TEST_F(Issue34Export, Issue119CsvOfAStreamingResultRunsItsStatementOnceAndTheGridKeepsEveryRow)
{
    ASSERT_EQ(Server().Exec(QStringLiteral("CREATE TABLE big (x INT PRIMARY KEY, s VARCHAR(20)) "
                                           "SELECT seq AS x, CONCAT('値 ', seq) AS s FROM seq_1_to_5000")),
              QString());
    const QString statement = QStringLiteral("SELECT x, s FROM big ORDER BY x FOR UPDATE");
    const QString runs = QStringLiteral("select count(*) from mysql.general_log where thread_id = %1 "
                                        "and command_type = 'Query' and argument = '%2'")
                             .arg(m_conn.threadId())
                             .arg(statement);
    auto frame = OpenFrame(statement);
    ASSERT_TRUE(frame->Data()->canFetchMore());
    EXPECT_EQ(Server().Value(runs), QStringLiteral("1"));
    const QString file = m_temp.filePath(QStringLiteral("stream.csv"));
    testsupport::DialogAnswers answers(CsvDialogAnswer(file, 2, 0));
    Click(*frame, "btnCSV");
    ASSERT_EQ(answers.Answered(), 2);
    EXPECT_EQ(answers.Texts[1], QStringLiteral("CSVを出力しました。"));
    QByteArray expected = "\"x\",\"s\"\n";
    for (int i = 1; i <= 5000; ++i)
        expected += QByteArray::number(i) + ",\"値 " + QByteArray::number(i) + "\"\n";
    EXPECT_EQ(ReadFile(file), expected);
    EXPECT_EQ(Server().Value(runs), QStringLiteral("1"));
    ASSERT_NE(frame->Data(), nullptr);
    EXPECT_FALSE(frame->Data()->canFetchMore());
    EXPECT_EQ(frame->Data()->recordCount(), 5000);
    EXPECT_EQ(frame->Data()->value(4999, 1).toString(), QStringLiteral("値 5000"));
}

// The export of a result still streaming reads the rest into it, a block at a time, whether or
// not the program found idle time for it before.
TEST_F(Issue34Export, Issue119CsvWriterReadsTheRestIntoTheDataSet)
{
    ASSERT_EQ(Server().Exec(QStringLiteral("CREATE TABLE big (x INT PRIMARY KEY) SELECT seq AS x FROM seq_1_to_20000")),
              QString());
    auto data = m_conn.openDataSet(QStringLiteral("SELECT x FROM big ORDER BY x"), db::FetchOptions{1000, 0});
    ASSERT_TRUE(data->canFetchMore());
    TCSVOptions options;
    options.Quotation = 2;
    options.CRLF = false;
    const QString file = m_temp.filePath(QStringLiteral("rest.csv"));
    const TExportResult result = WriteCSV(*data, file, options, TExportProgress());
    EXPECT_EQ(result.Records, 20000);
    EXPECT_FALSE(result.Interrupted);
    EXPECT_EQ(ReadFile(file).count('\n'), 20000);
    EXPECT_FALSE(data->canFetchMore());
    EXPECT_EQ(data->recordCount(), 20000);
    EXPECT_EQ(data->value(19999, 0).toInt(), 20000);
}

// A server error after the first rows reached the file: the export says it failed and the file
// it was to replace stays as it was, never a part of the result under the name of the whole.
TEST_F(Issue34Export, Issue111CsvFailingMidStreamLeavesTheFileAsItWas)
{
    ASSERT_EQ(Server().Exec(QStringLiteral("CREATE TABLE big (x INT PRIMARY KEY) SELECT seq AS x FROM seq_1_to_5000")),
              QString());
    // The subquery gives two rows for x = 3000 only: the server fails there, after 2,999 rows.
    auto frame = OpenFrame(QStringLiteral("SELECT x, (SELECT 1 UNION SELECT 2 FROM DUAL WHERE x = 3000) AS y FROM big ORDER BY x"));
    ASSERT_TRUE(frame->Data()->canFetchMore());
    const QString file = m_temp.filePath(QStringLiteral("kept.csv"));
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old text\n");
    old.close();
    testsupport::DialogAnswers answers([&](QWidget* Dialog) {
        if (Dialog->objectName() == QLatin1String("frmCSVSQL")) {
            SetText(Control<TvlStrEdit>(Dialog, "txtSaveFile"), file);
            testsupport::AnswerWith(QStringLiteral("Yes"));  // overwrite
            testsupport::ClickButton(Dialog, QStringLiteral("btnOk"));
        } else {
            testsupport::ClickButton(Dialog, QStringLiteral("OK"));
        }
    });
    Click(*frame, "btnCSV");
    ASSERT_EQ(answers.Answered(), 2) << answers.Texts.join(u'|').toStdString();
    EXPECT_TRUE(answers.Texts[1].startsWith(QStringLiteral("結果の読み込みに失敗したため、CSVを出力できませんでした。")))
        << answers.Texts[1].toStdString();
    EXPECT_TRUE(answers.Texts[1].contains(QStringLiteral("Subquery returns more than 1 row"))) << answers.Texts[1].toStdString();
    EXPECT_FALSE(answers.Texts[1].contains(QStringLiteral("CSVを出力しました。")));
    EXPECT_EQ(ReadFile(file), QByteArray("old text\n"));
    EXPECT_EQ(QDir(m_temp.path()).entryList(QDir::Files), QStringList{QStringLiteral("kept.csv")});
    // The session is free for the next statement.
    EXPECT_NO_THROW(m_conn.execute(QStringLiteral("SELECT 1")));
}

TEST_F(Issue34Export, RefreshRunsTheOwnersReloadAndAFrameFreedByItEndsTheExport)
{
    auto frame = OpenFrame(QStringLiteral("SELECT id FROM t"));
    m_owner.DeleteOnReload = true;
    TfraData* raw = frame.release();
    testsupport::DialogAnswers answers([&](QWidget* Dialog) {
        if (Dialog->objectName() == QLatin1String("frmCSVSQL")) {
            SetText(Control<TvlStrEdit>(Dialog, "txtSaveFile"), m_temp.filePath(QStringLiteral("gone.csv")));
            auto* refresh = Control<QCheckBox>(Dialog, "chkRefresh");
            if (!refresh->isChecked())
                QTest::mouseClick(refresh, Qt::LeftButton, {}, QPoint(5, refresh->height() / 2));
            testsupport::ClickButton(Dialog, QStringLiteral("btnOk"));
        } else {
            testsupport::ClickButton(Dialog, QStringLiteral("OK"));
        }
    });
    Click(*raw, "btnCSV");
    EXPECT_EQ(m_owner.Reloads, 1);
    ASSERT_EQ(answers.Answered(), 2);
    EXPECT_TRUE(answers.Texts[1].contains(QStringLiteral("出力を中止しました。")));
    EXPECT_FALSE(QFile::exists(m_temp.filePath(QStringLiteral("gone.csv"))));
    EXPECT_TRUE(G_Option.CSVRefresh);
}

// --- clipboard ------------------------------------------------------------------------------------

TEST_F(Issue34Export, ClipboardSeparatorsTitlesAndLineBreaksInsideQuotes)
{
    auto frame = OpenFrame(QStringLiteral("SELECT id, s, n FROM t WHERE id IN (1, 4, 5, 9) ORDER BY id"));
    G_Option.PasteCompDialog = true;
    struct Case {
        int PasteColumn;
        TTitleMode Title;
        QString Expected;
    };
    const QString crlf = QStringLiteral("\r\n");
    const Case cases[] = {
        {0, tmColumnName,
         QStringLiteral("id\ts\tn") + crlf + QStringLiteral("1\tabc\t1.50") + crlf + QStringLiteral("4\tc,d\t") + crlf
             + QStringLiteral("5\t\"say \"\"hi\"\"\"\t") + crlf + QStringLiteral("9\t\"crlf\nz\"\t") + crlf},
        {1, tmNone,
         QStringLiteral("1,abc,1.50") + crlf + QStringLiteral("4,c,d,") + crlf + QStringLiteral("5,\"say \"\"hi\"\"\",")
             + crlf + QStringLiteral("9,\"crlf\nz\",") + crlf},
    };
    for (const Case& c : cases) {
        G_Option.PasteColumn = c.PasteColumn;
        G_Option.PasteTitle = c.Title;
        QApplication::clipboard()->clear();
        QString seen;
        testsupport::AnswerWith(QStringLiteral("OK"), &seen);
        Click(*frame, "btnCopy");
        EXPECT_EQ(seen, QStringLiteral("クリップボードに出力しました。"));
        EXPECT_EQ(QApplication::clipboard()->text(), c.Expected);
    }
}

// Numbers as the server writes them and dates as the grid shows them, in the CSV file and on
// the clipboard: the server's own text (read by a second session) and the grid's cell text are
// the judges, under the default formats, a fixed layout of other fields and formats only the
// locale writes.
TEST_F(Issue34Export, Issue118_NumbersAsTheServerWritesThemDatesAsTheGridShowsThem)
{
    ASSERT_EQ(Server().Exec(QStringLiteral(
                  "CREATE TABLE f (id INT PRIMARY KEY, fl FLOAT, db DOUBLE, d DATE, dt DATETIME(6), ts TIMESTAMP(3) NULL,"
                  " tm TIME(2))")),
              QString());
    ASSERT_EQ(Server().Exec(QStringLiteral(
                  "INSERT INTO f VALUES (1, 0.0000001, 0.0000001, '2024-02-29', '2024-02-29 23:59:58.123456',"
                  " '2001-02-03 04:05:06.789', '-838:59:59.99'),"
                  " (2, 1e15, 1e15, '0000-00-00', '0000-00-00 00:00:00', NULL, '00:00:00'),"
                  " (3, 3.4e38, 123456789012345680000, '0001-01-01', '9999-12-31 23:59:59', '2038-01-19 03:14:07', '12:00:00.5'),"
                  " (4, -0.5, -2.2250738585072014e-308, '1999-12-31', '2000-01-01 00:00:00.000001', NULL, NULL),"
                  " (5, 1.5e-7, 0.1, NULL, NULL, NULL, '01:02:03')")),
              QString());
    // The program's formats are global: put back whatever way the test ends.
    struct FormatsBack {
        const TDateTimeFormats Saved = G_DateTimeFormats;
        ~FormatsBack() { G_DateTimeFormats = Saved; }
    } back;
    struct Formats {
        const char* Date;
        const char* Time;
    } const formats[] = {{"", ""}, {"yyyy\"年\"mm\"月\"dd\"日\"", "hh時nn分ss秒"}, {"d/m/yy", "h:nn am/pm"}};
    QStringList books;
    QList<QList<QStringList>> wanted;
    for (const Formats& fm : formats) {
        SCOPED_TRACE(std::string(fm.Date) + " | " + fm.Time);
        ApplyDateTimeFormats(QString::fromUtf8(fm.Date), QString::fromUtf8(fm.Time));
        auto frame = OpenFrame(QStringLiteral("SELECT * FROM f ORDER BY id"), QStringLiteral("f"));
        const db::DataSet& data = *frame->Data();
        // What each cell must read: the server's digits for numbers, the grid's text for dates.
        const testsupport::Rows server = Server().Query(QStringLiteral("SELECT id, fl, db, tm FROM f ORDER BY id"));
        ASSERT_EQ(server.size(), 5u);
        QList<QStringList> want;
        for (qsizetype r = 0; r < data.recordCount(); ++r) {
            const auto& row = server[size_t(r)];
            want << QStringList{*row[0], row[1].value_or(QString()), row[2].value_or(QString()), GridCellText(data, r, 3),
                                GridCellText(data, r, 4), GridCellText(data, r, 5), row[3].value_or(QString())};
        }
        EXPECT_EQ(want[0][1], QStringLiteral("0.0000001"));  // the server's text, not "1e-07"
        // The CSV file, quoting where the text needs it.
        const QString file = m_temp.filePath(QStringLiteral("f.csv"));
        QFile::remove(file);
        {
            testsupport::DialogAnswers answers(CsvDialogAnswer(file, 2, 0));
            Click(*frame, "btnCSV");
            ASSERT_EQ(answers.Answered(), 2);
        }
        QString csv = QStringLiteral("\"id\",\"fl\",\"db\",\"d\",\"dt\",\"ts\",\"tm\"\n");
        for (const QStringList& row : want) {
            QStringList cells;
            for (const QString& c : row)
                cells << (c.contains(u' ') || c.contains(u',') ? u'"' + c + u'"' : c);
            csv += cells.join(u',') + u'\n';
        }
        EXPECT_EQ(ReadFile(file).toStdString(), csv.toStdString());
        // The clipboard.
        G_Option.PasteCompDialog = false;
        G_Option.PasteColumn = 0;
        G_Option.PasteTitle = tmNone;
        QApplication::clipboard()->clear();
        Click(*frame, "btnCopy");
        QString clip;
        for (const QStringList& row : want)
            clip += row.join(u'\t') + QStringLiteral("\r\n");
        EXPECT_EQ(QApplication::clipboard()->text().toStdString(), clip.toStdString());
        // The workbook, read with the others after the last format.
        const QString book = m_temp.filePath(QStringLiteral("f%1.xlsx").arg(&fm - formats));
        testsupport::DialogAnswers xlsx(XlsxDialogAnswer(book));
        Click(*frame, "btnExcel");
        ASSERT_EQ(xlsx.Answered(), 2);
        books << book;
        wanted << want;
    }
    // Numbers as number cells (the server's digits as a number, of which the sheet keeps 16),
    // dates and times as text cells with the grid's text; NULL no cell.
    const QList<QJsonObject> read = ReadWorkbooks(books);
    ASSERT_EQ(read.size(), books.size());
    for (qsizetype b = 0; b < books.size(); ++b) {
        SCOPED_TRACE(books[b].toStdString());
        const QJsonObject cells = read[b].value(QStringLiteral("cells")).toObject();
        const QList<QStringList>& want = wanted[b];
        for (qsizetype r = 0; r < want.size(); ++r) {
            for (int c = 0; c < want[r].size(); ++c) {
                const QString ref = XlsxColumnName(c) + QString::number(r + 2);
                const QString& text = want[r][c];
                if (text.isEmpty()) {
                    EXPECT_FALSE(cells.contains(ref)) << ref.toStdString();
                    continue;
                }
                const QJsonArray cell = cells.value(ref).toArray();
                if (c <= 2) {
                    EXPECT_EQ(cell.at(0).toString(), QStringLiteral("n")) << ref.toStdString();
                    const double number = text.toDouble();
                    EXPECT_NEAR(cell.at(1).toDouble(), number, std::abs(number) * 1e-15) << ref.toStdString();
                } else {
                    EXPECT_EQ(cell, (QJsonArray{QStringLiteral("s"), text})) << ref.toStdString();
                }
            }
        }
    }
}

// The clipboard text is built from the cells' bytes: it must be, value for value, the value
// text of each field with the clipboard quoting, on every kind of column, past the first block
// the frame reads, with either separator.
TEST_F(Issue34Export, Issue111ClipboardTextIsEachValueTextQuotedOnEveryColumnKind)
{
    ASSERT_EQ(Server().Exec(QStringLiteral(
                  "CREATE TABLE k (id INT PRIMARY KEY, ti TINYINT, ub BIGINT UNSIGNED, de DECIMAL(20,6), fl FLOAT,"
                  " db DOUBLE, dt DATE, dtm DATETIME(6), ts TIMESTAMP NULL, tm TIME(3), yr YEAR, bt BIT(10),"
                  " ch CHAR(10), vc VARCHAR(60), tx TEXT, lt VARCHAR(20) CHARACTER SET latin1,"
                  " en ENUM('a','b c','\"q\"'), st SET('x','y'), bn BINARY(4), vb VARBINARY(20), bl BLOB, js JSON,"
                  " mt MEDIUMTEXT) DEFAULT CHARSET=utf8mb4")),
              QString());
    // Hand-picked values first: every byte length of UTF-8, the characters that quote, a
    // leading byte-order mark, empty texts, zero dates, extreme numbers; then NULL everywhere.
    ASSERT_EQ(Server().Exec(QStringLiteral(
                  "INSERT INTO k VALUES"
                  " (1, -128, 18446744073709551615, -12345678901234.123456, 0.1, 1e20, '2024-02-29',"
                  " '2024-02-29 23:59:58.123456', '2001-02-03 04:05:06', '-838:59:59.999', 2155, b'1010101010',"
                  " 'ab', 'é値😀', 'tab\\there', 'Ünïcödé', 'b c', 'x,y', x'00FF7F80', x'DEADBEEF', x'0102',"
                  " '{\"k\": \"v\"}', CONCAT(x'EFBBBF', 'bom')),"
                  " (2, 0, 0, 0, -0.000001, 2.2250738585072014e-308, '0000-00-00', '0000-00-00 00:00:00', NULL,"
                  " '00:00:00', 0, b'0', '', '', '', '', '\"q\"', '', x'', x'', x'', '[]', ''),"
                  " (3, 1, 1, 1, 3.4e38, -1.7976931348623157e308, '1000-01-01', '9999-12-31 23:59:59', NULL,"
                  " '12:34:56.5', 1901, b'1111111111', 'x\"y', 'say \"hi\"', 'cr\\rx', 'a\\nb', 'a', 'y',"
                  " x'22090D0A', x'0D0A', NULL, '\"\"', 'crlf\\r\\nz'),"
                  " (4, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,"
                  " NULL, NULL, NULL, NULL, NULL, NULL, NULL)")),
              QString());
    // Enough more records that the frame streams the rest after its first block.
    ASSERT_EQ(Server().Exec(QStringLiteral(
                  "INSERT INTO k SELECT seq, seq % 100, seq * 1000003, seq / 7, seq / 3,"
                  // Digits times powers of ten: either side of where a double's text takes an exponent.
                  " IF(seq = 11, -0e0, IF(seq % 2, seq / 9, (seq % 97) * POW(10, CAST(seq % 41 AS SIGNED) - 20))), '2020-01-01' + INTERVAL seq DAY,"
                  " '2020-01-01 00:00:00' + INTERVAL seq SECOND, NULL, SEC_TO_TIME(seq), 1901 + seq % 255, seq % 1024,"
                  " CONCAT('c', seq), CONCAT('値', seq, IF(seq % 50 = 0, ',\"q\"', '')), REPEAT('あ', seq % 7),"
                  " CONCAT('l', seq), 'a', 'x', UNHEX(HEX(seq)), UNHEX(HEX(seq * 7)), NULL, CONCAT('[', seq, ']'),"
                  // Four long texts: each outgrows its first room several times. (Seventeen made
                  // the test's time under the sanitizers; four prove the same.)
                  " IF(seq % 3 = 0, NULL, IF(seq % 400 = 1, REPEAT('長', 400000), CONCAT('全角　', seq)))"
                  " FROM seq_10_to_2600")),
              QString());
    auto frame = OpenFrame(QStringLiteral("SELECT * FROM k ORDER BY id"), QStringLiteral("k"));
    ASSERT_TRUE(frame->Data()->canFetchMore());
    G_Option.PasteCompDialog = false;
    for (const int column : {0, 1}) {
        SCOPED_TRACE(column ? "comma" : "tab");
        G_Option.PasteColumn = column;
        G_Option.PasteTitle = tmColumnName;
        QApplication::clipboard()->clear();
        Click(*frame, "btnCopy");
        const db::DataSet& data = *frame->Data();
        ASSERT_EQ(data.recordCount(), 2595);
        const QChar separator = column ? u',' : u'\t';
        QString expected = ExportTitles(data, tmColumnName, {}).join(separator) + QStringLiteral("\r\n");
        for (qsizetype r = 0; r < data.recordCount(); ++r) {
            for (int f = 0; f < data.fieldCount(); ++f) {
                if (f > 0)
                    expected += separator;
                expected += ClipboardQuoted(ExportValueText(data, r, f));
            }
            expected += QStringLiteral("\r\n");
        }
        const QString text = QApplication::clipboard()->text();
        if (text != expected) {
            // The first differing line, to read rather than two texts of 14 MB (only on a
            // failure: splitting and converting both texts took more than the copy itself).
            const QStringList lines = text.split(QStringLiteral("\r\n"));
            const QStringList want = expected.split(QStringLiteral("\r\n"));
            for (qsizetype i = 0; i < std::min(lines.size(), want.size()); ++i)
                ASSERT_EQ(lines[i].toStdString(), want[i].toStdString()) << "line " << i;
            ADD_FAILURE() << "the texts differ in length only: " << text.size() << " against " << expected.size();
        }
        // Spot checks that the values are the ones read back: multi-byte text, binary in hex.
        EXPECT_TRUE(text.contains(separator + QStringLiteral("é値😀") + separator));
        EXPECT_TRUE(text.contains(separator + QStringLiteral("DEADBEEF") + separator));
        EXPECT_TRUE(text.contains(QStringLiteral("\"crlf\nz\"\r\n")));
        EXPECT_GT(text.size(), 4 * 400'000);
    }
}

// The rows stop coming part way (here the server fails at x = 3000, read in idle time or by the
// copy itself): the copy says why and leaves the clipboard as it was.
TEST_F(Issue34Export, Issue119ClipboardOfAResultThatFailsPartWayTellsTheError)
{
    ASSERT_EQ(Server().Exec(QStringLiteral("CREATE TABLE big (x INT PRIMARY KEY) SELECT seq AS x FROM seq_1_to_5000")),
              QString());
    auto frame = OpenFrame(QStringLiteral("SELECT x, (SELECT 1 UNION SELECT 2 FROM DUAL WHERE x = 3000) AS y FROM big ORDER BY x"));
    ASSERT_TRUE(frame->Data()->canFetchMore());
    G_Option.PasteDialog = false;
    G_Option.PasteCompDialog = false;
    QApplication::clipboard()->setText(QStringLiteral("before"));
    testsupport::DialogAnswers answers({QStringLiteral("OK")});
    Click(*frame, "btnCopy");
    ASSERT_EQ(answers.Answered(), 1);
    EXPECT_TRUE(answers.Texts[0].contains(QStringLiteral("Subquery returns more than 1 row"))) << answers.Texts[0].toStdString();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
    // The session is free for the next statement.
    EXPECT_NO_THROW(m_conn.execute(QStringLiteral("SELECT 1")));
}

TEST_F(Issue34Export, ClipboardDialogChecksAndCommentTitles)
{
    m_owner.Table = true;
    m_owner.Comments.insert(QStringLiteral("s"), QStringLiteral("文字列"));
    auto frame = OpenFrame(QStringLiteral("SELECT id, s FROM t WHERE id = 1"));
    G_Option.PasteDialog = true;
    G_Option.PasteCompDialog = false;
    G_Option.PasteColumn = 0;
    G_Option.PasteTitle = tmComment;
    testsupport::AnswerModal([](QWidget* Box) {
        // Both boxes ticked: titles and the comma.
        const auto boxes = Box->findChildren<QCheckBox*>();
        for (QCheckBox* b : boxes) {
            if (!b->isChecked())
                QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, b->height() / 2));
        }
        testsupport::ClickButton(Box, QStringLiteral("Yes"));
    });
    Click(*frame, "btnCopy");
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("id,文字列\r\n1,abc\r\n"));
    EXPECT_EQ(G_Option.PasteColumn, 1);
}

TEST_F(Issue34Export, ClipboardEscKeepsTheRecordsSoFarAndStillReadsTheRest)
{
    ASSERT_EQ(Server().Exec(QStringLiteral("CREATE TABLE big (x INT) SELECT seq AS x FROM seq_1_to_20000")), QString());
    auto frame = OpenFrame(QStringLiteral("SELECT x FROM big ORDER BY x"));
    G_Option.PasteCompDialog = false;
    G_Option.PasteTitle = tmNone;
    G_Option.PasteColumn = 0;
    QTimer esc;
    int ticks = 0;
    QObject::connect(&esc, &QTimer::timeout, [&] {
        if (++ticks == 50 && QApplication::activeWindow())
            QTest::keyClick(QApplication::activeWindow(), Qt::Key_Escape);
    });
    esc.start(0);
    QString seen;
    testsupport::AnswerWith(QStringLiteral("OK"), &seen);
    Click(*frame, "btnCopy");
    esc.stop();
    const QString text = QApplication::clipboard()->text();
    const qsizetype lines = text.count(QStringLiteral("\r\n"));
    EXPECT_GT(lines, 0);
    EXPECT_LT(lines, 20000);
    QString expected;
    for (int i = 1; i <= lines; ++i)
        expected += QString::number(i) + QStringLiteral("\r\n");
    EXPECT_EQ(text, expected);
    EXPECT_EQ(seen, QStringLiteral("出力を中断しました。%1 件を出力済みです。").arg(lines));
    // Every record is read, Esc or not: the grid holds them all.
    EXPECT_EQ(frame->Data()->recordCount(), 20000);
    EXPECT_FALSE(frame->Data()->canFetchMore());
}

// --- .xlsx ----------------------------------------------------------------------------------------

namespace {
QJsonArray Cell(const QJsonObject& Book, const char* Ref)
{
    return Book.value(QStringLiteral("cells")).toObject().value(QString::fromLatin1(Ref)).toArray();
}
}  // namespace

TEST_F(Issue34Export, XlsxStartCellTitlesDirectionsSheetAndText)
{
    ASSERT_EQ(Server().Exec(QStringLiteral("CREATE TABLE k (code CHAR(3), qty INT, d DATE)")), QString());
    ASSERT_EQ(Server().Exec(QStringLiteral("INSERT INTO k VALUES ('007', 12, '2024-03-05'), ('010', 3, NULL)")),
              QString());
    auto frame = OpenFrame(QStringLiteral("SELECT code, qty, d FROM k ORDER BY code"), QStringLiteral("k"));
    struct Case {
        const char* Name;
        int Column;
        QString Row;
        int Direction;
        int Title;
        QString Sheet;
    };
    const Case cases[] = {
        {"C5 with titles", 2, QStringLiteral("5"), 0, 0, QString()},
        {"no titles from the start row", 1, QStringLiteral("2"), 0, 2, QStringLiteral("データ")},
        {"horizontal", 0, QStringLiteral("1"), 1, 0, QString()},
    };
    int n = 0;
    QStringList files;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString file = m_temp.filePath(QStringLiteral("book%1.xlsx").arg(++n));
        files << file;
        testsupport::DialogAnswers answers([&](QWidget* Dialog) {
            if (Dialog->objectName() == QLatin1String("frmXlsSQL")) {
                SetText(Control<TvlStrEdit>(Dialog, "txtSaveFile"), file);
                if (!c.Sheet.isEmpty())
                    Control<TvlStrEdit>(Dialog, "txtSheet")->setText(c.Sheet);
                Control<TvlComboBox>(Dialog, "cmbColumn")->setCurrentIndex(c.Column);
                SetText(Control<TvlNumEdit>(Dialog, "txtRow"), c.Row);
                ChooseRadio(Dialog, "rdoExcel", c.Direction);
                ChooseRadio(Dialog, "rdoExcelTitle", c.Title);
                testsupport::ClickButton(Dialog, QStringLiteral("btnOk"));
            } else {
                testsupport::ClickButton(Dialog, QStringLiteral("OK"));
            }
        });
        Click(*frame, "btnExcel");
        ASSERT_EQ(answers.Answered(), 2);
        EXPECT_EQ(answers.Texts[1], QStringLiteral("ファイルに出力しました。"));
    }
    const QList<QJsonObject> books = ReadWorkbooks(files);
    ASSERT_EQ(books.size(), files.size());
    for (n = 1; n <= int(books.size()); ++n) {
        SCOPED_TRACE(cases[n - 1].Name);
        const QJsonObject& book = books[n - 1];
        const QJsonObject cells = book.value(QStringLiteral("cells")).toObject();
        auto is = [&](const char* Ref, const char* Type, const QJsonValue& Value) {
            EXPECT_EQ(Cell(book, Ref), (QJsonArray{QString::fromLatin1(Type), Value})) << Ref;
        };
        if (n == 1) {
            is("C5", "s", QStringLiteral("code"));
            is("D5", "s", QStringLiteral("qty"));
            is("C6", "s", QStringLiteral("007"));
            is("D6", "n", 12);
            is("E6", "s", QStringLiteral("2024/03/05"));
            is("C7", "s", QStringLiteral("010"));
            EXPECT_EQ(cells.size(), 8);
        } else if (n == 2) {
            EXPECT_EQ(book.value(QStringLiteral("sheet")).toString(), QStringLiteral("データ"));
            is("B2", "s", QStringLiteral("007"));
            is("C3", "n", 3);
            EXPECT_EQ(cells.size(), 5);
        } else {
            is("A1", "s", QStringLiteral("code"));
            is("A3", "s", QStringLiteral("d"));
            is("B1", "s", QStringLiteral("007"));
            is("B2", "n", 12);
            is("C1", "s", QStringLiteral("010"));
            EXPECT_DOUBLE_EQ(book.value(QStringLiteral("widthA")).toDouble(), 20.7109375);
            EXPECT_EQ(cells.size(), 8);
        }
    }
}

TEST_F(Issue34Export, XlsxNumbersAsTextAndAnEmptyTemplateIsRefused)
{
    auto frame = OpenFrame(QStringLiteral("SELECT id, n FROM t WHERE id = 1"));
    const QString file = m_temp.filePath(QStringLiteral("text.xlsx"));
    const QString form = m_temp.filePath(QStringLiteral("form.xlsx"));
    QFile f(form);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    for (bool withForm : {false, true}) {
        testsupport::DialogAnswers answers([&](QWidget* Dialog) {
            if (Dialog->objectName() == QLatin1String("frmXlsSQL")) {
                SetText(Control<TvlStrEdit>(Dialog, "txtSaveFile"), withForm ? file + QStringLiteral("2") : file);
                SetText(Control<TvlStrEdit>(Dialog, "txtFormFile"), withForm ? form : QString());
                Control<TvlComboBox>(Dialog, "cmbColumn")->setCurrentIndex(0);
                SetText(Control<TvlNumEdit>(Dialog, "txtRow"), QStringLiteral("1"));
                ChooseRadio(Dialog, "rdoExcel", 0);
                ChooseRadio(Dialog, "rdoExcelTitle", 2);
                auto* asText = Control<QCheckBox>(Dialog, "chkExportAsString");
                if (!asText->isChecked())
                    QTest::mouseClick(asText, Qt::LeftButton, {}, QPoint(5, asText->height() / 2));
                testsupport::ClickButton(Dialog, QStringLiteral("btnOk"));
            } else {
                testsupport::ClickButton(Dialog, QStringLiteral("OK"));
            }
        });
        Click(*frame, "btnExcel");
        ASSERT_EQ(answers.Answered(), 2);
        if (withForm) {
            // An empty file is no workbook: refused with the reason, nothing written.
            EXPECT_TRUE(answers.Texts[1].contains(QStringLiteral("フォームファイル「%1」を開けません").arg(form)))
                << answers.Texts[1].toStdString();
            EXPECT_TRUE(answers.Texts[1].contains(QStringLiteral("Excel ブックではありません")));
            EXPECT_FALSE(QFile::exists(file + QStringLiteral("2")));
            EXPECT_EQ(QFileInfo(form).size(), 0);
        } else {
            const QJsonObject book = ReadWorkbook(file);
            EXPECT_EQ(Cell(book, "A1"), (QJsonArray{QStringLiteral("s"), QStringLiteral("1")}));
            EXPECT_EQ(Cell(book, "B1"), (QJsonArray{QStringLiteral("s"), QStringLiteral("1.50")}));
        }
    }
}

// An integer or decimal that a number cell (a double) would round is written as a text cell
// holding the server's digits; every other number stays a number cell. Edge values and a seeded
// draw of every width, in a new workbook and in a template, judged in Python's decimal arithmetic
// against the server's own text of each value.
TEST_F(Issue34Export, Issue149XlsxKeepsTheDigitsANumberCellWouldRound)
{
    ASSERT_EQ(Server().Exec(QStringLiteral("CREATE TABLE big (id INT PRIMARY KEY, u BIGINT UNSIGNED, s BIGINT, "
                                           "d DECIMAL(65,30), e DECIMAL(40,0), f BIT(64))")),
              QString());
    using Row = std::array<QString, 4>;  // u, s, d and e; f holds u
    std::vector<Row> rows;
    const char* const edges[][4] = {
        {"18446744073709551615", "-9223372036854775808",
         "99999999999999999999999999999999999.999999999999999999999999999999", "9999999999999999999999999999999999999999"},
        {"9007199254740993", "-9007199254740993", "1234567890123456.7", "9007199254740993"},
        {"9007199254740992", "-9007199254740992", "9.99999999999999", "9007199254740992"},
        {"9007199254740994", "9223372036854775807", "0.07", "1000000000000000000000000000000000000000"},
        {"10000000000000000000", "999999999999999", "-0.000000000000000000000000000001", "1000000000000000"},
        {"0", "-1", "12345678901234.5", "123"},
    };
    for (const auto& e : edges)
        rows.push_back({QString::fromLatin1(e[0]), QString::fromLatin1(e[1]), QString::fromLatin1(e[2]), QString::fromLatin1(e[3])});
    std::mt19937_64 random(149);
    auto digits = [&](int Count) {
        QString t;
        for (int i = 0; i < Count; ++i)
            t += QChar(u'0' + int(random() % 10));
        return t;
    };
    for (int i = 0; i < 150; ++i) {
        const quint64 u = random() >> (random() % 64);
        const qint64 s = qint64(random() >> (random() % 64)) * (random() % 2 ? -1 : 1);
        // Short decimals as often as long ones: both kinds of cell are drawn.
        const int whole = int(random() % (i % 2 ? 36 : 9));
        const int fraction = int(random() % (i % 2 ? 31 : 7));
        const QString d = (random() % 2 ? QStringLiteral("-") : QString()) + (whole ? digits(whole) : QStringLiteral("0"))
                          + (fraction ? QStringLiteral(".") + digits(fraction) : QString());
        rows.push_back({QString::number(u), QString::number(s), d, QString::number(random() % 9 + 1) + digits(int(random() % 40))});
    }
    QStringList values;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        values << QStringLiteral("(%1, %2, %3, %4, %5, %2)").arg(i).arg(r[0], r[1], r[2], r[3]);
    }
    ASSERT_EQ(Server().Exec(QStringLiteral("INSERT INTO big VALUES ") + values.join(u',')), QString());

    // The server's own text of every value, by cell: titles in row 1, id in column A.
    QJsonObject expected;
    const testsupport::Rows server = Server().Query(QStringLiteral(
        "SELECT CAST(u AS CHAR), CAST(s AS CHAR), CAST(d AS CHAR), CAST(e AS CHAR), CAST(f + 0 AS CHAR) FROM big ORDER BY id"));
    ASSERT_EQ(server.size(), rows.size());
    for (size_t r = 0; r < server.size(); ++r) {
        for (size_t c = 0; c < server[r].size(); ++c)
            expected.insert(XlsxColumnName(int(c) + 1) + QString::number(r + 2), server[r][c].value_or(QString()));
    }
    const QString expectedFile = m_temp.filePath(QStringLiteral("expected.json"));
    {
        QFile f(expectedFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(expected).toJson());
    }
    // Every cell: a text cell holds the server's text, and only for a value of more than 15
    // significant digits; a number cell, rounded to the value's own significant digits, is the
    // value. Prints the faults and how many cells of each kind were seen. The template's merged
    // cells show only their first cell, so the others are passed over.
    const QString judge = QStringLiteral(
        "import json,sys,openpyxl\n"
        "from decimal import Decimal,Context,getcontext\n"
        "getcontext().prec=200\n"
        "ws=openpyxl.load_workbook(sys.argv[1]).active\n"
        "exp=json.load(open(sys.argv[2]))\n"
        "bad=[];seen={'s':0,'n':0}\n"
        "def sig(d):\n"
        "  return 0 if d==0 else len(d.normalize().as_tuple().digits)\n"
        "for ref,v in exp.items():\n"
        "  c=ws[ref];V=Decimal(v);t='none' if c.value is None else c.data_type\n"
        "  if type(c).__name__=='MergedCell': continue\n"
        "  seen[t]=seen.get(t,0)+1\n"
        "  if t=='s':\n"
        "    if c.value!=v or sig(V)<=15: bad.append([ref,v,t,str(c.value)])\n"
        "  elif t=='n':\n"
        "    got=Decimal(repr(c.value)) if isinstance(c.value,float) else Decimal(c.value)\n"
        "    if Context(prec=max(sig(V),1)).plus(got)!=V: bad.append([ref,v,t,repr(c.value)])\n"
        "  else: bad.append([ref,v,t,str(c.value)])\n"
        "print(json.dumps({'bad':bad,'seen':seen}))\n");
    for (const bool withForm : {false, true}) {
        SCOPED_TRACE(withForm ? "template" : "new workbook");
        auto frame = OpenFrame(QStringLiteral("SELECT * FROM big ORDER BY id"), QStringLiteral("big"));
        const QString file = m_temp.filePath(withForm ? QStringLiteral("big-form.xlsx") : QStringLiteral("big.xlsx"));
        const QString form = m_temp.filePath(QStringLiteral("form.xlsx"));
        if (withForm)
            ASSERT_TRUE(QFile::copy(QStringLiteral(VLM_XLSX_FIXTURES "/template.xlsx"), form));
        testsupport::DialogAnswers answers([&](QWidget* Dialog) {
            if (Dialog->objectName() == QLatin1String("frmXlsSQL")) {
                SetText(Control<TvlStrEdit>(Dialog, "txtSaveFile"), file);
                SetText(Control<TvlStrEdit>(Dialog, "txtFormFile"), withForm ? form : QString());
                Control<TvlComboBox>(Dialog, "cmbColumn")->setCurrentIndex(0);
                SetText(Control<TvlNumEdit>(Dialog, "txtRow"), QStringLiteral("1"));
                ChooseRadio(Dialog, "rdoExcel", 0);
                ChooseRadio(Dialog, "rdoExcelTitle", 0);
                testsupport::ClickButton(Dialog, QStringLiteral("btnOk"));
            } else {
                testsupport::ClickButton(Dialog, QStringLiteral("OK"));
            }
        });
        Click(*frame, "btnExcel");
        ASSERT_EQ(answers.Answered(), 2);
        EXPECT_EQ(answers.Texts[1], QStringLiteral("ファイルに出力しました。"));
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), judge, file, expectedFile});
        p.waitForFinished(60000);
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        const QJsonObject verdict = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        const QJsonArray bad = verdict.value(QStringLiteral("bad")).toArray();
        EXPECT_TRUE(bad.isEmpty()) << bad.size() << " cells lose digits: "
                                   << QJsonDocument(bad).toJson(QJsonDocument::Compact).toStdString();
        // The draw holds both kinds of cell.
        const QJsonObject seen = verdict.value(QStringLiteral("seen")).toObject();
        EXPECT_GT(seen.value(QStringLiteral("s")).toInt(), 100);
        EXPECT_GT(seen.value(QStringLiteral("n")).toInt(), 100);
    }
}

// The template form: the rows land in the named sheet at the start cell, a sheet the template
// lacks is added, and the template and its other sheets stay as they were.
TEST_F(Issue34Export, Issue82XlsxTemplateFillsTheNamedOrANewSheet)
{
    auto frame = OpenFrame(QStringLiteral("SELECT id, s FROM t WHERE id IN (1, 6) ORDER BY id"));
    const QString form = m_temp.filePath(QStringLiteral("雛形.xlsx"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VLM_XLSX_FIXTURES "/template.xlsx"), form));
    const QByteArray formBytes = ReadFile(form);
    const QString sheets = QStringLiteral(
        "import json,sys,openpyxl\n"
        "wb=openpyxl.load_workbook(sys.argv[1])\n"
        "print(json.dumps({'active':wb.active.title,'sheets':{ws.title:{c.coordinate:c.value for r in ws.iter_rows()"
        " for c in r if c.value is not None} for ws in wb.worksheets}}, ensure_ascii=False))\n");
    auto read = [&](const QString& File) {
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), sheets, File});
        p.waitForFinished(60000);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    };
    const QJsonObject original = read(form);
    struct Case {
        QString Sheet;
        int Column;
        const char* Row;
        QStringList Order;
    };
    const Case cases[] = {
        {QStringLiteral("雛形"), 2, "12", {QStringLiteral("表紙"), QStringLiteral("雛形")}},
        {QStringLiteral("結果"), 1, "2", {QStringLiteral("表紙"), QStringLiteral("結果"), QStringLiteral("雛形")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Sheet.toStdString());
        const QString file = m_temp.filePath(QStringLiteral("出力-") + c.Sheet + QStringLiteral(".xlsx"));
        testsupport::DialogAnswers answers([&](QWidget* Dialog) {
            if (Dialog->objectName() == QLatin1String("frmXlsSQL")) {
                // Typed keys carry Latin text only: the Japanese names are put in directly.
                Control<TvlStrEdit>(Dialog, "txtSaveFile")->setText(file);
                Control<TvlStrEdit>(Dialog, "txtSheet")->setText(c.Sheet);
                Control<TvlStrEdit>(Dialog, "txtFormFile")->setText(form);
                Control<TvlComboBox>(Dialog, "cmbColumn")->setCurrentIndex(c.Column);
                SetText(Control<TvlNumEdit>(Dialog, "txtRow"), QLatin1String(c.Row));
                ChooseRadio(Dialog, "rdoExcel", 0);
                ChooseRadio(Dialog, "rdoExcelTitle", 0);
                auto* asText = Control<QCheckBox>(Dialog, "chkExportAsString");
                if (asText->isChecked())
                    QTest::mouseClick(asText, Qt::LeftButton, {}, QPoint(5, asText->height() / 2));
                testsupport::ClickButton(Dialog, QStringLiteral("btnOk"));
            } else {
                testsupport::ClickButton(Dialog, QStringLiteral("OK"));
            }
        });
        Click(*frame, "btnExcel");
        ASSERT_EQ(answers.Answered(), 2);
        EXPECT_EQ(answers.Texts[1], QStringLiteral("ファイルに出力しました。"));
        const QJsonObject book = read(file);
        EXPECT_EQ(book.value(QStringLiteral("active")).toString(), c.Sheet);
        const QJsonObject all = book.value(QStringLiteral("sheets")).toObject();
        EXPECT_EQ(all.keys().size(), c.Order.size());
        for (const QString& name : c.Order)
            EXPECT_TRUE(all.contains(name)) << name.toStdString();
        QJsonObject expected = all.value(c.Sheet).toObject();
        const QString col = QString(QChar(u'A' + c.Column));
        const QString col2 = QString(QChar(u'A' + c.Column + 1));
        const int row = QByteArray(c.Row).toInt();
        const QJsonObject written{{col + QString::number(row), QStringLiteral("id")},
                                  {col2 + QString::number(row), QStringLiteral("s")},
                                  {col + QString::number(row + 1), 1},
                                  {col2 + QString::number(row + 1), QStringLiteral("abc")},
                                  {col + QString::number(row + 2), 6},
                                  {col2 + QString::number(row + 2), QStringLiteral("全角　空白")}};
        for (auto it = written.begin(); it != written.end(); ++it)
            EXPECT_EQ(expected.take(it.key()), it.value()) << it.key().toStdString();
        // What remains of the sheet is the template's own, and every other sheet is untouched.
        EXPECT_EQ(expected, original.value(QStringLiteral("sheets")).toObject().value(c.Sheet).toObject());
        for (const QString& other : original.value(QStringLiteral("sheets")).toObject().keys()) {
            if (other != c.Sheet) {
                EXPECT_EQ(all.value(other), original.value(QStringLiteral("sheets")).toObject().value(other)) << other.toStdString();
            }
        }
    }
    EXPECT_EQ(ReadFile(form), formBytes);
}

TEST_F(Issue34Export, XlsxRowRangeIsChecked)
{
    auto frame = OpenFrame(QStringLiteral("SELECT id FROM t"));
    QString rangeMessage;
    testsupport::DialogAnswers answers([&](QWidget* Dialog) {
        if (Dialog->objectName() == QLatin1String("frmXlsSQL")) {
            SetText(Control<TvlNumEdit>(Dialog, "txtRow"), QStringLiteral("65537"));
            testsupport::AnswerWith(QStringLiteral("OK"), &rangeMessage);
            testsupport::ClickButton(Dialog, QStringLiteral("btnOk"));
            testsupport::ClickButton(Dialog, QStringLiteral("btnCancel"));
        } else {
            ADD_FAILURE() << testsupport::MessageText(Dialog).toStdString();
            testsupport::ClickButton(Dialog, QStringLiteral("OK"));
        }
    });
    Click(*frame, "btnExcel");
    EXPECT_EQ(rangeMessage, QStringLiteral("行は 1 ～ 65536 の範囲で指定して下さい。"));
}

TEST_F(Issue34Export, XlsxRefusesTooManyColumnsAndCutsLongTexts)
{
    // Records as columns: 16,384 records and the title column do not fit a sheet's columns.
    ASSERT_EQ(Server().Exec(QStringLiteral("CREATE TABLE wide (x INT) SELECT seq AS x FROM seq_1_to_16384")), QString());
    ASSERT_EQ(Server().Exec(QStringLiteral("CREATE TABLE lt (s MEDIUMTEXT) SELECT REPEAT('あ', 40000) AS s")), QString());
    struct Case {
        const char* SQL;
        int Direction;
        QString File;
        QString Message;
    };
    const Case cases[] = {
        {"SELECT x FROM wide", 1, m_temp.filePath(QStringLiteral("wide.xlsx")),
         QStringLiteral("Excelの最大列数を超えているため、出力できません。")},
        {"SELECT s FROM lt", 0, m_temp.filePath(QStringLiteral("long.xlsx")),
         QStringLiteral("ファイルに出力しました。\r\n1 個の値は 32767 文字を超えたため、先頭の 32767 文字だけを出力しました。")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.SQL);
        auto frame = OpenFrame(QString::fromLatin1(c.SQL));
        testsupport::DialogAnswers answers([&](QWidget* Dialog) {
            if (Dialog->objectName() == QLatin1String("frmXlsSQL")) {
                SetText(Control<TvlStrEdit>(Dialog, "txtSaveFile"), c.File);
                SetText(Control<TvlStrEdit>(Dialog, "txtFormFile"), QString());
                Control<TvlComboBox>(Dialog, "cmbColumn")->setCurrentIndex(0);
                SetText(Control<TvlNumEdit>(Dialog, "txtRow"), QStringLiteral("1"));
                ChooseRadio(Dialog, "rdoExcel", c.Direction);
                ChooseRadio(Dialog, "rdoExcelTitle", 0);
                testsupport::ClickButton(Dialog, QStringLiteral("btnOk"));
            } else {
                testsupport::ClickButton(Dialog, QStringLiteral("OK"));
            }
        });
        Click(*frame, "btnExcel");
        ASSERT_EQ(answers.Answered(), 2);
        EXPECT_EQ(answers.Texts[1], c.Message);
        if (c.Direction == 1) {
            EXPECT_FALSE(QFile::exists(c.File));
        } else {
            const QJsonArray cell = Cell(ReadWorkbook(c.File), "A2");
            EXPECT_EQ(cell.at(1).toString(), QString(32767, QChar(0x3042)));
        }
    }
}

// The workbook is written as the rows stream in; whatever stops it part way (the server failing
// after the first rows, a sheet name the workbook refuses, a record past the sheet's last row or
// column) leaves a file of the target's name as it was and no other file beside it, and never
// says the file was written. A whole export holds every row, the statement having run once.
TEST_F(Issue34Export, Issue159XlsxStreamsItsRowsAndAWorkbookGivenUpLeavesTheFileAsItWas)
{
    ASSERT_EQ(Server().Exec(QStringLiteral("CREATE TABLE big (x INT PRIMARY KEY, s VARCHAR(20)) "
                                           "SELECT seq AS x, CONCAT('値 ', seq) AS s FROM seq_1_to_5000")),
              QString());
    const QByteArray old = "the workbook that was there\n";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("book.xlsx"));
    const auto keptAsItWas = [&] {
        EXPECT_EQ(ReadFile(file), old);
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("book.xlsx")});
    };
    const auto putOld = [&] {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(old);
    };

    // Through the frame's button, the result still streaming when the export starts.
    struct Case {
        const char* Name;
        const char* SQL;
        const char* Sheet;
        QString Message;  // the closing message's start
        bool Written;
    };
    const Case cases[] = {
        {"whole", "SELECT x, s FROM big ORDER BY x FOR UPDATE", "", QStringLiteral("ファイルに出力しました。"), true},
        // The subquery gives two rows for x = 3000 only: the server fails there, after 2,999 rows.
        {"server error", "SELECT x, (SELECT 1 UNION SELECT 2 FROM DUAL WHERE x = 3000) AS y FROM big ORDER BY x", "",
         QStringLiteral("結果の読み込みに失敗したため、Excelファイルを出力できませんでした。\r\nSubquery returns more than 1 row"),
         false},
        {"sheet name refused", "SELECT x, s FROM big ORDER BY x", "a[1]", QStringLiteral("book.xlsx の保存に失敗しました。"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        putOld();
        const QString statement = QString::fromUtf8(c.SQL);
        auto frame = OpenFrame(statement, QStringLiteral("big"));
        ASSERT_TRUE(frame->Data()->canFetchMore());
        testsupport::DialogAnswers answers([&](QWidget* Dialog) {
            if (Dialog->objectName() == QLatin1String("frmXlsSQL")) {
                SetText(Control<TvlStrEdit>(Dialog, "txtSaveFile"), file);
                SetText(Control<TvlStrEdit>(Dialog, "txtSheet"), QString::fromUtf8(c.Sheet));
                SetText(Control<TvlStrEdit>(Dialog, "txtFormFile"), QString());
                Control<TvlComboBox>(Dialog, "cmbColumn")->setCurrentIndex(0);
                SetText(Control<TvlNumEdit>(Dialog, "txtRow"), QStringLiteral("1"));
                ChooseRadio(Dialog, "rdoExcel", 0);
                ChooseRadio(Dialog, "rdoExcelTitle", 0);
                testsupport::AnswerWith(QStringLiteral("Yes"));  // overwrite
                testsupport::ClickButton(Dialog, QStringLiteral("btnOk"));
            } else {
                testsupport::ClickButton(Dialog, QStringLiteral("OK"));
            }
        });
        Click(*frame, "btnExcel");
        ASSERT_EQ(answers.Answered(), 2) << answers.Texts.join(u'|').toStdString();
        EXPECT_TRUE(answers.Texts[1].startsWith(c.Message)) << answers.Texts[1].toStdString();
        EXPECT_EQ(answers.Texts[1].contains(QStringLiteral("ファイルに出力しました。")), c.Written);
        if (c.Written) {
            const QJsonObject book = ReadWorkbook(file);
            EXPECT_EQ(book.value(QStringLiteral("cells")).toObject().size(), 2 * 5001);
            for (int x : {1, 999, 1000, 1001, 4097, 5000}) {
                const QByteArray row = QByteArray::number(x + 1);
                EXPECT_EQ(Cell(book, ("A" + row).constData()).at(1).toInt(), x);
                EXPECT_EQ(Cell(book, ("B" + row).constData()).at(1).toString(), QStringLiteral("値 %1").arg(x));
            }
            const QString runs = QStringLiteral("select count(*) from mysql.general_log where thread_id = %1 "
                                                "and command_type = 'Query' and argument = '%2'")
                                     .arg(m_conn.threadId())
                                     .arg(statement);
            EXPECT_EQ(Server().Value(runs), QStringLiteral("1"));
            ASSERT_NE(frame->Data(), nullptr);
            EXPECT_EQ(frame->Data()->recordCount(), 5000);
        } else {
            keptAsItWas();
        }
        EXPECT_NO_THROW(m_conn.execute(QStringLiteral("SELECT 1")));
    }

    // A record past the sheet's last row (records as rows) or column (as columns) while the
    // rows stream: the start cell leaves room for 1,500 records under the title.
    for (const bool horizontal : {false, true}) {
        SCOPED_TRACE(horizontal ? "records as columns" : "records as rows");
        putOld();
        auto data = m_conn.openDataSet(QStringLiteral("SELECT x, s FROM big ORDER BY x"), db::FetchOptions{1000, 0});
        ASSERT_TRUE(data->canFetchMore());
        TXlsxOptions options;
        options.Horizontal = horizontal;
        options.Titles = QStringList{QStringLiteral("x"), QStringLiteral("s")};
        (horizontal ? options.StartCol : options.StartRow) = (horizontal ? TXlsxBook::MaxColumns : TXlsxBook::MaxRows) - 1501;
        QString error;
        const TExportResult result = WriteXlsx(*data, file, options, TExportProgress(), &error);
        EXPECT_TRUE(result.Overflow);
        EXPECT_EQ(result.Records, 0);
        keptAsItWas();
        // One record fewer fits.
        auto fits = m_conn.openDataSet(QStringLiteral("SELECT x, s FROM big WHERE x <= 1500 ORDER BY x"), db::FetchOptions{1000, 0});
        const TExportResult whole = WriteXlsx(*fits, file, options, TExportProgress(), &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_FALSE(whole.Overflow);
        EXPECT_EQ(whole.Records, 1500);
        // The last record in the sheet's last column or row, read from the sheet's XML (a reader
        // of every cell from A1 would walk a million empty rows).
        const QString last = horizontal ? XlsxColumnName(TXlsxBook::MaxColumns - 1) + QStringLiteral("1")
                                        : QStringLiteral("A") + QString::number(TXlsxBook::MaxRows);
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"),
                 QStringLiteral("import re,sys,zipfile\n"
                                "x=zipfile.ZipFile(sys.argv[1]).read('xl/worksheets/sheet1.xml').decode()\n"
                                "m=re.search(r'<c r=\"%s\"[^>]*><v>([^<]*)</v>' % sys.argv[2],x)\n"
                                "print(m.group(1) if m else 'none')\n"),
                 file, last});
        p.waitForFinished(60000);
        EXPECT_EQ(p.readAllStandardOutput().trimmed(), QByteArray("1500")) << p.readAllStandardError().toStdString();
    }
}

// --- a result cut by the memory budget ------------------------------------------------------------

// A result far larger than the memory budget: the grid keeps its first rows and says so above
// the rows and in the status bar, and each export writes those rows and says that it holds them
// only. The judges are the server's row count and the files and texts themselves.
TEST_F(Issue34Export, Issue136_AResultCutByTheMemoryBudgetSaysSoInTheGridTheStatusAndEveryExport)
{
    FakeMainWindow main;
    G_Option.PasteCompDialog = false;
    G_Option.PasteTitle = tmNone;
    // Room for about 24 MiB of rows: 1 KB each, 100,000 of them.
    G_Option.ResultMemoryMB = int(db::residentBytes() >> 20) + 24;
    auto frame = OpenFrame(QStringLiteral("select seq, repeat(char(97 + seq % 26 using ascii), 1000) as s from seq_1_to_100000"));
    db::DataSet* data = frame->Data();
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !data->isReading(); }, 120000));
    ASSERT_TRUE(data->isDroppingRows());
    const qsizetype kept = data->keptRows();
    EXPECT_EQ(kept + data->droppedRows(), 100000);
    EXPECT_GT(kept, 1000);
    EXPECT_LT(kept, 50000);
    const QString keptText = QLocale(QLocale::Japanese, QLocale::Japan).toString(kept);
    const QString budget = QString::number(G_Option.ResultMemoryMB);
    const QString held = QStringLiteral("メモリの上限 (%1 MiB) に達したため、結果 100,000 行のうち先頭の %2 行だけを保持しています。")
                             .arg(budget, keptText);
    auto* notice = Control<QLabel>(frame.get(), "lblDroppedRows");
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), held);
    EXPECT_EQ(main.Status, held);
    const QString exported = QStringLiteral("メモリの上限 (%1 MiB) に達したため、出力したのは結果 100,000 行のうち先頭の %2 行だけです。")
                                 .arg(budget, keptText);

    // CSV: the kept rows, each line as the server wrote the row.
    const QString csv = m_temp.filePath(QStringLiteral("cut.csv"));
    {
        testsupport::DialogAnswers csvAnswers(CsvDialogAnswer(csv, 2, 2));
        Click(*frame, "btnCSV");
        ASSERT_EQ(csvAnswers.Answered(), 2);
        EXPECT_EQ(csvAnswers.Texts[1], QStringLiteral("CSVを出力しました。\r\n") + exported);
    }
    const QList<QByteArray> lines = ReadFile(csv).split('\n');
    ASSERT_EQ(lines.size(), kept + 1);  // the last line break ends the text
    EXPECT_EQ(lines[0], "1," + QByteArray(1000, 'b'));
    EXPECT_EQ(lines[kept - 1], QByteArray::number(kept) + ',' + QByteArray(1000, char('a' + kept % 26)));

    // The clipboard: the same rows, and a message even where the completion goes to the status bar.
    QString copied;
    testsupport::AnswerWith(QStringLiteral("OK"), &copied);
    Click(*frame, "btnCopy");
    EXPECT_EQ(copied, QStringLiteral("クリップボードに出力しました。\r\n") + exported);
    EXPECT_EQ(QApplication::clipboard()->text().count(QStringLiteral("\r\n")), kept);

    // The workbook: the same rows under the title row.
    const QString book = m_temp.filePath(QStringLiteral("cut.xlsx"));
    testsupport::DialogAnswers xlsxAnswers(XlsxDialogAnswer(book));
    Click(*frame, "btnExcel");
    ASSERT_EQ(xlsxAnswers.Answered(), 2);
    EXPECT_EQ(xlsxAnswers.Texts[1], QStringLiteral("ファイルに出力しました。\r\n") + exported);
    QProcess rows;
    rows.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-c"),
                QStringLiteral("import re,sys,zipfile\n"
                               "x=zipfile.ZipFile(sys.argv[1]).read('xl/worksheets/sheet1.xml')\n"
                               "print(len(re.findall(rb'<row ',x)))\n"),
                book});
    rows.waitForFinished(60000);
    EXPECT_EQ(rows.readAllStandardOutput().trimmed(), QByteArray::number(kept + 1));
}

// The exports of a result hold the user's data: a new CSV file, a new workbook (SQL.xlsx, the
// SQL window's default name) and a workbook filled from a template are the owner's alone, as the
// dump beside them is, whatever the umask would give a new file.
// The mode of every file of a folder as it is made, written, renamed in or changed, looked at by
// a second thread as soon as the kernel reports the change.
class TFolderModes {
public:
    explicit TFolderModes(const QString& Folder)
    {
        const QByteArray path = QFile::encodeName(Folder);
        m_inotify = ::inotify_init1(IN_CLOEXEC);
        m_folder = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_inotify < 0 || m_folder < 0 || ::pipe2(m_stop, O_CLOEXEC) != 0
            || ::inotify_add_watch(m_inotify, path.constData(), IN_CREATE | IN_MODIFY | IN_ATTRIB | IN_MOVED_TO | IN_CLOSE_WRITE) < 0)
            return;
        m_thread = std::thread([this] { Watch(); });
    }
    ~TFolderModes()
    {
        Stop();
        for (int fd : {m_inotify, m_folder, m_stop[0], m_stop[1]})
            if (fd >= 0)
                ::close(fd);
    }
    bool Watching() const { return m_thread.joinable(); }
    /// Every (name, mode) seen, once the events reported so far are read.
    std::vector<std::pair<QString, unsigned>> Stop()
    {
        if (m_thread.joinable()) {
            const char c = 0;
            (void)!::write(m_stop[1], &c, 1);
            m_thread.join();
        }
        return m_seen;
    }

private:
    void Watch()
    {
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            pollfd fds[2] = {{m_inotify, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0)
                return;
            if (fds[0].revents & POLLIN) {
                const ssize_t n = ::read(m_inotify, buffer, sizeof buffer);
                for (ssize_t at = 0; n > 0 && at < n;) {
                    const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                    struct stat st {};
                    if (e->len > 0 && ::fstatat(m_folder, e->name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                        m_seen.emplace_back(QFile::decodeName(e->name), unsigned(st.st_mode & 07777));
                    at += ssize_t(sizeof(inotify_event) + e->len);
                }
                continue;
            }
            if (fds[1].revents & POLLIN)
                return;
        }
    }

    int m_inotify = -1;
    int m_folder = -1;
    int m_stop[2] = {-1, -1};
    std::thread m_thread;
    std::vector<std::pair<QString, unsigned>> m_seen;
};

TEST_F(Issue34Export, Issue147_ExportedFilesAreTheOwnersAlone)
{
    const mode_t umaskWas = ::umask(022);
    const auto restore = qScopeGuard([&] { ::umask(umaskWas); });
    const auto mode = [](const QString& Path) {
        struct stat st {};
        return ::stat(QFile::encodeName(Path).constData(), &st) == 0 ? (st.st_mode & 0777) : 0xFFFFu;
    };
    auto data = m_conn.openDataSet(QStringLiteral("SELECT 1 AS id, 'secret' AS s"));
    const QString csv = m_temp.filePath(QStringLiteral("SQL.csv"));
    WriteCSV(*data, csv, TCSVOptions(), TExportProgress());
    EXPECT_EQ(mode(csv), 0600u);

    QString error;
    const QString book = m_temp.filePath(QStringLiteral("SQL.xlsx"));
    WriteXlsx(*data, book, TXlsxOptions(), TExportProgress(), &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(mode(book), 0600u);

    TXlsxOptions filled;
    filled.FormFile = m_temp.filePath(QStringLiteral("雛形.xlsx"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VLM_XLSX_FIXTURES "/template.xlsx"), filled.FormFile));
    const QString fromForm = m_temp.filePath(QStringLiteral("SQL_2.xlsx"));
    WriteXlsx(*data, fromForm, filled, TExportProgress(), &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(mode(fromForm), 0600u);

    // Nor is any file of a template-filled workbook readable by others while it is written: a
    // result large enough that the package is written for a while, watched in a folder of its own.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    auto rows = m_conn.openDataSet(QStringLiteral("SELECT seq AS id, repeat('secret ', 20) AS s FROM seq_1_to_20000"));
    const QString watched = folder.filePath(QStringLiteral("SQL.xlsx"));
    std::vector<std::pair<QString, unsigned>> seen;
    {
        TFolderModes modes(folder.path());
        ASSERT_TRUE(modes.Watching());
        WriteXlsx(*rows, watched, filled, TExportProgress(), &error);
        seen = modes.Stop();
    }
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(mode(watched), 0600u);
    bool sawTemp = false;
    QStringList wide;
    for (const auto& [name, bits] : seen) {
        if (bits & 077u)
            wide << QStringLiteral("%1 %2").arg(name).arg(bits, 0, 8);
        sawTemp = sawTemp || name != QStringLiteral("SQL.xlsx");
    }
    wide.removeDuplicates();
    EXPECT_EQ(wide, QStringList());
    // The watch saw the package while it was written, not only the finished file.
    EXPECT_TRUE(sawTemp);
}
