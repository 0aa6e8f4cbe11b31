#include "connections/fobjectfixture.h"

#include "mainwin/foption.h"
#include "support/control.h"
#include "ui/fsoption.h"
#include "ui/vllistview.h"
#include "ui/vlradiogroup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

// The help pages are built into the core library.
static void InitHelpPages()
{
    Q_INIT_RESOURCE(resources);
}

using testsupport::Control;

namespace {

// The headings of the built-in help pages.
QStringList HelpHeadings()
{
    InitHelpPages();
    QStringList headings;
    static const QRegularExpression heading(QStringLiteral("<h1>([^<]+)</h1>"));
    for (const QString& page : QDir(QStringLiteral(":/help")).entryList({QStringLiteral("*.html")})) {
        QFile file(QStringLiteral(":/help/") + page);
        if (file.open(QIODevice::ReadOnly))
            if (const auto m = heading.match(QString::fromUtf8(file.readAll())); m.hasMatch())
                headings << m.captured(1);
    }
    return headings;
}

using OptionsWithWindows = ObjectWindowTest;

// Hands the next modal widget other than Over to Act (a message box or a file dialog shown
// over a modal dialog).
void AnswerOver(QWidget* Over, std::function<void(QWidget*)> Act)
{
    auto* timer = new QTimer(qApp);
    const QDeadlineTimer deadline(10000);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        QWidget* w = QApplication::activeModalWidget();
        const bool found = w && w != Over && w->isVisible();
        if (found || deadline.hasExpired()) {
            timer->stop();
            timer->deleteLater();
            if (found)
                Act(w);
        }
    });
    timer->start(5);
}

void AnswerMessageOver(QWidget* Over, QString* Seen)
{
    AnswerOver(Over, [Seen](QWidget* w) {
        *Seen = testsupport::DialogText(w);
        testsupport::ClickButton(w, QStringLiteral("OK"));
    });
}

// How deep the tree holds a database's node: 1 under the server when databases come first,
// 2 under a type node when types come first; 0 when it has none. The other databases on the
// server (other tests') may come and go, so only this one is looked at.
int DepthOf(TfrmObject* form, const QString& database)
{
    auto* tree = Control<TvlTreeView>(form, "lstTree");
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if ((*it)->text(0) != database)
            continue;
        int depth = 0;
        for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent())
            ++depth;
        return depth;
    }
    return 0;
}

TEST_F(OptionsWithWindows, Issue24_OkResortsTheTreesAndSetsTheListsOfEveryConnectionWindow)
{
    G_Option.TreeSort = 0;
    G_Option.Find = true;
    G_Option.RowSelect = false;
    TfrmObject* first = OpenWindow();
    TfrmObject* second = OpenWindow();
    ASSERT_EQ(DepthOf(first, m_database), 1);
    ASSERT_EQ(DepthOf(second, m_database), 1);
    testsupport::AnswerModal([](QWidget* dialog) {
        Control<TvlRadioGroup>(dialog, "rdoSort")->Button(1)->click();
        Control<QCheckBox>(dialog, "chkFind")->click();
        Control<QCheckBox>(dialog, "chkRowSelect")->click();
        QTest::mouseClick(Control<QPushButton>(dialog, "btnOk"), Qt::LeftButton);
    });
    ASSERT_TRUE(TfrmOption::ShowWindow());
    EXPECT_EQ(G_Option.TreeSort, 1);
    for (TfrmObject* form : {first, second}) {
        EXPECT_TRUE(Control<QToolButton>(form, "btnTree2")->isChecked());
        EXPECT_FALSE(form->IsTreeDown());
        EXPECT_EQ(DepthOf(form, m_database), 2);
        EXPECT_FALSE(Control<QWidget>(form, "pnlFind")->isVisibleTo(form));
        EXPECT_TRUE(Control<TvlListView>(form, "lstObject")->RowSelect());
    }
}

class ScriptOptions : public ObjectWindowTest {
protected:
    // The sandbox logs every statement to mysql.general_log; only what comes after counts.
    void StartGeneralLog() { m_since = AdminValue(QStringLiteral("select now(6)")); }
    // Statements the server logged since StartGeneralLog whose text holds both parts (split, so that this query's
    // own logged text never matches).
    int Logged(const QString& a, const QString& b)
    {
        return AdminValue(QStringLiteral("select count(*) from mysql.general_log where event_time >= '%3' "
                                           "and argument like concat('%%', '%1', '%2', '%%')")
                              .arg(a, b, m_since))
            .toInt();
    }
    QString m_since;
};

TEST_F(ScriptOptions, Issue24_OneScriptUnchecksAndDisablesSubFoldersAndNameTable)
{
    G_ScriptOption.OneScript = false;
    G_ScriptOption.Dir = true;
    G_ScriptOption.Path = QStringLiteral("/tmp/scripts");
    TfrmObject* form = OpenWindow();
    QString path, table;
    testsupport::AnswerModal([](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("スクリプト出力"));
        EXPECT_EQ(Control<QPushButton>(dialog, "btnOk")->text(), QStringLiteral("開始"));
        auto* dir = Control<QCheckBox>(dialog, "chkDir");
        auto* names = Control<QComboBox>(dialog, "cmbNameTable");
        EXPECT_TRUE(dir->isChecked());
        EXPECT_TRUE(names->isEnabled());
        Control<QCheckBox>(dialog, "chkOneScript")->click();
        EXPECT_FALSE(dir->isChecked());
        EXPECT_FALSE(dir->isEnabled());
        EXPECT_FALSE(names->isEnabled());
        Control<QCheckBox>(dialog, "chkOneScript")->click();
        EXPECT_TRUE(dir->isEnabled());
        EXPECT_TRUE(names->isEnabled());
        QTest::mouseClick(Control<QPushButton>(dialog, "btnOk"), Qt::LeftButton);
    });
    ASSERT_TRUE(TfrmScriptOption::ShowWindow(form, path, table));
    EXPECT_EQ(path, QStringLiteral("/tmp/scripts/"));
    EXPECT_EQ(G_ScriptOption.Path, QStringLiteral("/tmp/scripts/"));
    EXPECT_FALSE(G_ScriptOption.Dir);
}

TEST_F(ScriptOptions, Issue24_SaveDialogAppendsSqlToANameWithoutKnownExtension)
{
    QTemporaryDir folder;
    G_ScriptOption.OneScript = true;
    G_ScriptOption.Path = folder.path() + QStringLiteral("/first.sql");
    struct Case {
        const char* Typed;
        const char* Expected;
    };
    for (const Case c : {Case{"out", "out.sql"}, Case{"out.txt", "out.txt"}}) {
        SCOPED_TRACE(c.Typed);
        QString path, table;
        testsupport::AnswerModal([&](QWidget* dialog) {
            AnswerOver(dialog, [&](QWidget* w) {
                auto* files = qobject_cast<QFileDialog*>(w);
                if (!files) {
                    ADD_FAILURE() << "no file dialog";
                    w->close();
                    return;
                }
                EXPECT_EQ(files->windowTitle(), QStringLiteral("出力先の設定"));
                auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                name->setText(QString::fromLatin1(c.Typed));
                QTest::keyClick(name, Qt::Key_Return);
            });
            QTest::mouseClick(Control<QPushButton>(dialog, "btnDialog"), Qt::LeftButton);
            QTest::mouseClick(Control<QPushButton>(dialog, "btnOk"), Qt::LeftButton);
        });
        ASSERT_TRUE(TfrmScriptOption::ShowWindow(nullptr, path, table));
        EXPECT_EQ(path, folder.path() + QLatin1Char('/') + QString::fromLatin1(c.Expected));
    }
}

// The name table is named by free text; only "[schema.]table" is ever sent, quoted.
TEST_F(ScriptOptions, Issue24_NameTableMustBeAPlainNameWithTheFourColumns)
{
    Admin(QStringLiteral("create table `%1`.names_ok (db varchar(64), object_name varchar(64), object_type "
                         "varchar(64), script_name varchar(64))").arg(m_database));
    Admin(QStringLiteral("create table `%1`.names_short (db varchar(64), object_name varchar(64), object_type "
                         "varchar(64))").arg(m_database));
    G_ScriptOption.OneScript = false;
    G_ScriptOption.Path = QStringLiteral("/tmp/scripts/");
    TfrmObject* form = OpenWindow();
    StartGeneralLog();
    const QString message = QStringLiteral("名前TBLで設定されたテーブルが利用できる形式のテーブルではありません。");
    QString path, table;
    QStringList seen;
    testsupport::AnswerModal([&](QWidget* dialog) {
        auto* names = Control<QComboBox>(dialog, "cmbNameTable");
        // The drop-down lists the login database's tables.
        names->showPopup();
        EXPECT_GE(names->findText(QStringLiteral("names_ok")), 0);
        EXPECT_GE(names->findText(QStringLiteral("names_short")), 0);
        names->hidePopup();
        for (const QString& text : {QStringLiteral("t; drop table x"), QStringLiteral("names_short"),
                                    m_database + QStringLiteral(".names_short")}) {
            names->setEditText(text);
            QString shown;
            AnswerMessageOver(dialog, &shown);
            QTest::mouseClick(Control<QPushButton>(dialog, "btnOk"), Qt::LeftButton);
            EXPECT_TRUE(dialog->isVisible()) << text.toStdString();
            seen << shown;
        }
        names->setEditText(m_database + QStringLiteral(".names_ok"));
        QTest::mouseClick(Control<QPushButton>(dialog, "btnOk"), Qt::LeftButton);
    });
    ASSERT_TRUE(TfrmScriptOption::ShowWindow(form, path, table));
    ASSERT_EQ(seen.size(), 3);
    for (const QString& s : seen)
        EXPECT_TRUE(s.contains(message)) << s.toStdString();
    // The page the message sends the user to is one of the help's pages, by its heading.
    static const QRegularExpression pointer(QStringLiteral("ヘルプ→「([^」]+)」"));
    const QRegularExpressionMatch named = pointer.match(seen.value(0));
    ASSERT_TRUE(named.hasMatch()) << seen.value(0).toStdString();
    EXPECT_TRUE(HelpHeadings().contains(named.captured(1)))
        << named.captured(1).toStdString() << " among " << HelpHeadings().join(u'|').toStdString();
    EXPECT_EQ(Logged(QStringLiteral("t; drop"), QStringLiteral(" table x")), 0);
    // The log was on: the accepted name was probed, quoted, without reading a row.
    EXPECT_EQ(Logged(QStringLiteral("from `%1`.`names_ok` ").arg(m_database), QStringLiteral("limit 0")), 1);
    EXPECT_EQ(table, m_database + QStringLiteral(".names_ok"));
    EXPECT_EQ(NameTableEntry(G_ScriptOption.NameTable, m_database), table);
}

TEST_F(ScriptOptions, Issue24_ToolsMenuFormHasNoNameTableAndNeedsAPath)
{
    G_ScriptOption.Path.clear();
    QString shown;
    testsupport::AnswerModal([&](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("スクリプト出力オプション"));
        EXPECT_EQ(Control<QPushButton>(dialog, "btnOk")->text(), QStringLiteral("OK"));
        EXPECT_FALSE(Control<QLabel>(dialog, "lblNameTable")->isVisible());
        EXPECT_FALSE(Control<QPushButton>(dialog, "btnNameTable")->isVisible());
        EXPECT_FALSE(Control<QComboBox>(dialog, "cmbNameTable")->isEnabled());
        AnswerMessageOver(dialog, &shown);
        QTest::mouseClick(Control<QPushButton>(dialog, "btnOk"), Qt::LeftButton);
        EXPECT_TRUE(dialog->isVisible());
        Control<QLineEdit>(dialog, "txtDir")->setText(QStringLiteral("/tmp/out"));
        QTest::mouseClick(Control<QPushButton>(dialog, "btnOk"), Qt::LeftButton);
    });
    ASSERT_TRUE(TfrmScriptOption::ShowWindow());
    EXPECT_TRUE(shown.contains(QStringLiteral("出力先を指定してください。"))) << shown.toStdString();
    EXPECT_EQ(G_ScriptOption.Path, QStringLiteral("/tmp/out/"));
}

}  // namespace
