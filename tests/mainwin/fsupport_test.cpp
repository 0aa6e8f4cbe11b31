// The support-information window: its text from facts the test gives, and the window opened from
// the main window's Help menu, its output commands chosen from the drop-down by clicks.
#include "mainwin/fsupport.h"

#include "core/sysinfo.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "mainwin/fmain.h"
#include "mainwin/supportinfo.h"
#include "support/control.h"
#include "support/modalanswer.h"
#include "support/optionguard.h"
#include "ui/vlprinter.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

using testsupport::Control;

TEST(SupportText, LinesFollowTheLabelsForGivenFacts)
{
    TvlSupportFacts f;
    f.ProductName = QStringLiteral("Velmora for MySQL");
    f.FileVersion = QStringLiteral("24.1.0");
    f.Edition = QStringLiteral("Linux");
    f.Bitness = QStringLiteral("64ビット");
    f.ProgramPath = QStringLiteral("/opt/Velmora/bin/velmora");
    f.OSName = QStringLiteral("Debian GNU/Linux 12");
    f.OSBitness = QStringLiteral("64ビット");
    f.OSVersion = QStringLiteral("6.1.0");
    f.ServicePack = QStringLiteral("該当なし");
    f.UserGroup = QStringLiteral("Users");
    f.UAC = QStringLiteral("未実装");
    f.MemoryMB = 0;
    f.ClientLibraryPath = QStringLiteral("/usr/lib/libmariadb.so.3");
    f.Path = QStringLiteral("/a::/b:");
    const QStringList golden{
        QStringLiteral("【Velmora情報】"),
        QStringLiteral("製品名          ：Velmora for MySQL"),
        QStringLiteral("バージョン      ：24.1.0"),
        QStringLiteral("エディション    ：Linux"),
        QStringLiteral("ビット数        ：64ビット"),
        QStringLiteral("パス            ：/opt/Velmora/bin/velmora"),
        QString(),
        QStringLiteral("【OS情報】"),
        QStringLiteral("OS名            ：Debian GNU/Linux 12"),
        QStringLiteral("OSのビット数    ：64ビット"),
        QStringLiteral("OSバージョン    ：6.1.0"),
        QStringLiteral("OSサービスパック：該当なし"),
        QStringLiteral("OSユーザー権限  ：Users"),
        QStringLiteral("UAC             ：未実装"),
        QStringLiteral("メモリ          ：Unknown"),
        QString(),
        QStringLiteral("【MySQL情報】"),
        QStringLiteral("libmysql.dllのパス        ：/usr/lib/libmariadb.so.3"),
        QString(),
        QStringLiteral("【PATH環境変数】"),
        QStringLiteral("/a"),
        QString(),
        QStringLiteral("/b"),
        QString(),
    };
    EXPECT_EQ(SupportLines(f), golden);

    // A known memory size has no decimals and its unit; an empty PATH still gives one line.
    f.MemoryMB = 15923.6;
    f.Path.clear();
    const QStringList lines = SupportLines(f);
    EXPECT_EQ(lines[14], QStringLiteral("メモリ          ：15924 MB"));
    EXPECT_EQ(lines.mid(20), QStringList{QString()});
}

// Drops popOutput down from btnOutput and clicks the item of Name in it, as a user does.
static void ChooseOutput(TfrmSupport* Frm, const char* Name)
{
    auto* button = Control<QToolButton>(Frm, "btnOutput");
    auto* menu = Control<QMenu>(Frm, "popOutput");
    QAction* item = Control<QAction>(Frm, Name);
    bool clicked = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (clicked || !menu->isVisible())
            return;
        clicked = true;
        poll.stop();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    });
    poll.start();
    // The drop-down opens on the press and runs its own loop until the item is clicked.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(clicked) << Name;
}

class SupportWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        VlSubInitialize();
        main = std::make_unique<TfrmMain>();
        ASSERT_TRUE(testsupport::ShowMainCancellingLogon(main.get()));
    }
    void TearDown() override
    {
        main.reset();
        VlSubFinalize();
    }

    // Opens the window from the Help menu as a user does; Act gets it while it is shown, and
    // the window is closed with its 終了 button afterwards.
    void WithSupportWindow(const std::function<void(TfrmSupport*)>& Act)
    {
        bool shown = false;
        testsupport::AnswerModal([&](QWidget* w) {
            auto* frm = qobject_cast<TfrmSupport*>(w);
            ASSERT_NE(frm, nullptr) << w->metaObject()->className();
            shown = true;
            Act(frm);
            auto* bar = Control<QToolBar>(frm, "tolCmd");
            QTest::mouseClick(bar->widgetForAction(Control<QAction>(frm, "actExit")), Qt::LeftButton);
        });
        QAction* item = Control<QAction>(main.get(), "actHelpSupport");
        QMenuBar* bar = main->menuBar();
        QAction* title = nullptr;
        for (QAction* a : bar->actions())
            if (a->menu() && a->menu()->actions().contains(item))
                title = a;
        ASSERT_NE(title, nullptr);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return title->menu()->isVisible(); }));
        ASSERT_EQ(item->text(), QStringLiteral("サポート情報(&S)..."));
        ASSERT_TRUE(item->isEnabled());
        QTest::mouseClick(title->menu(), Qt::LeftButton, {}, title->menu()->actionGeometry(item).center());
        EXPECT_TRUE(shown);
    }

    std::unique_ptr<TfrmMain> main;
    testsupport::OptionGuard options;
};

// The text is the routines' answers, as it is shown and as it is copied.
TEST_F(SupportWindow, Issue63_ShowsTheRoutinesAnswersAndCopiesTheText)
{
    const QStringList expected = SupportLines(CollectSupportFacts());
    QString message;
    WithSupportWindow([&](TfrmSupport* frm) {
        auto* text = Control<QPlainTextEdit>(frm, "txtSupport");
        EXPECT_EQ(frm->windowTitle(), QStringLiteral("サポート情報"));
        EXPECT_TRUE(text->isReadOnly());
        EXPECT_TRUE(text->font().fixedPitch());
        const QStringList shown = text->toPlainText().split(u'\n');
        EXPECT_EQ(shown, expected);
        EXPECT_TRUE(shown.contains(QStringLiteral("パス            ：") + QCoreApplication::applicationFilePath()));
        EXPECT_TRUE(shown.contains(QStringLiteral("libmysql.dllのパス        ：") + GetClientLibraryPath()));
        EXPECT_FALSE(GetClientLibraryPath().isEmpty());
        EXPECT_TRUE(shown.contains(QStringLiteral("エディション    ：Linux")));
        EXPECT_TRUE(shown.contains(QStringLiteral("OSユーザー権限  ：") + GetUserGroupName(QStringLiteral("Unknown"))));
        EXPECT_EQ(Control<QMenu>(frm, "popOutput")->actions(),
                  (QList<QAction*>{Control<QAction>(frm, "actSaveFile"), Control<QAction>(frm, "actCopy"),
                                   Control<QAction>(frm, "actPrint")}));

        QApplication::clipboard()->clear();
        testsupport::AnswerModal([&](QWidget* box) {
            message = testsupport::MessageText(box);
            testsupport::ClickButton(box, QStringLiteral("OK"));
        });
        ChooseOutput(frm, "actCopy");
    });
    EXPECT_EQ(message, QStringLiteral("クリップボードに出力しました。"));
    EXPECT_EQ(QApplication::clipboard()->text(), expected.join(QStringLiteral("\r\n")));
}

TEST_F(SupportWindow, Issue63_SavesUtf8WithTheTextExtensionAndRemembersTheFolder)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    const QByteArray expected = SupportLines(CollectSupportFacts()).join(QStringLiteral("\r\n")).toUtf8();
    struct Case {
        const char* typed;   // empty: cancelled
        const char* written;
    };
    const Case cases[] = {{"support", "support.txt"}, {"support.log", "support.log"}, {"", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        G_Option.FileDir = QStringLiteral("/nonexistent/start/");
        const QString typed = QString::fromUtf8(c.typed);
        QStringList seen;
        WithSupportWindow([&](TfrmSupport* frm) {
            testsupport::DialogAnswers answers([&](QWidget* w) {
                if (w == frm)  // the window itself, already answered from outside
                    return;
                if (auto* files = qobject_cast<QFileDialog*>(w)) {
                    seen << files->windowTitle() << files->directory().absolutePath()
                         << files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
                    if (typed.isEmpty())
                        files->reject();
                    else
                        testsupport::ChooseFile(files, folder + typed);
                } else {
                    seen << testsupport::MessageText(w);
                    testsupport::ClickButton(w, QStringLiteral("OK"));
                }
            });
            ChooseOutput(frm, "actSaveFile");
        });
        ASSERT_GE(seen.size(), 3);
        EXPECT_EQ(seen[0], QStringLiteral("名前を付けて保存"));
        EXPECT_EQ(seen[2], QStringLiteral("VLサポート情報.txt"));
        if (!c.written) {
            EXPECT_EQ(seen.size(), 3);
            EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
            EXPECT_EQ(G_Option.FileDir, QStringLiteral("/nonexistent/start/"));
            continue;
        }
        EXPECT_EQ(seen.value(3), QStringLiteral("ファイルに出力しました。"));
        QFile saved(folder + QString::fromUtf8(c.written));
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << c.written;
        EXPECT_EQ(saved.readAll(), expected);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QString::fromUtf8(c.written)});
        saved.remove();
        EXPECT_EQ(G_Option.FileDir, folder);
    }
}

TEST_F(SupportWindow, Issue63_PrintsTheTitleAndTheLinesToPdf)
{
    if (G_Printer.Printers() != QStringList{C_PDF_PRINTER_NAME})
        GTEST_SKIP() << "a printer is installed: the print would not go to a file";
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("support.pdf"));
    // A short PATH keeps the text on one page; /usr/bin stays on it for pdftotext.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", "/usr/bin::/bin:");
    QStringList expected;
    TvlPrintdata document;
    SetPrintData(&document);
    WithSupportWindow([&](TfrmSupport* frm) {
        expected = Control<QPlainTextEdit>(frm, "txtSupport")->toPlainText().split(u'\n');
        testsupport::DialogAnswers answers([&](QWidget* w) {
            if (w == frm)  // the window itself, already answered from outside
                return;
            if (auto* files = qobject_cast<QFileDialog*>(w))
                testsupport::ChooseFile(files, pdf);
            else
                QTest::mouseClick(Control<QPushButton>(w, "btnOk"), Qt::LeftButton);
        });
        ChooseOutput(frm, "actPrint");
    });
    SetPrintData(nullptr);
    qputenv("PATH", path);
    ASSERT_TRUE(expected.contains(QStringLiteral("/bin")));
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(30000));
    // Blanks are laid out by the printer's font: the lines are compared without them.
    const auto bare = [](QString s) { return s.remove(u' ').remove(QChar(0x3000)); };
    QStringList printed;
    for (const QString& l : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n'))
        if (!bare(l).trimmed().isEmpty() && l.trimmed() != QStringLiteral("\f"))
            printed << bare(l).trimmed();
    ASSERT_GE(printed.size(), 3);
    EXPECT_EQ(printed.first(), QStringLiteral("サポート情報"));
    QStringList want;
    for (const QString& l : expected)
        if (!bare(l).isEmpty())
            want << bare(l);
    // A line longer than the page (the program's path in a deep folder) wraps onto the next
    // printed line: the text is compared as one run, in order, after the title and before the
    // page number.
    EXPECT_EQ(printed.mid(1, printed.size() - 2).join(QString()), want.join(QString()));
}
