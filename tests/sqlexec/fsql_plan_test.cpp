#include "sqlexec/fraexplan.h"
#include "sqlexec/fsql.h"

#include "connections/dbversion.h"
#include "core/vloption.h"
#include "core/vlregistry.h"
#include "core/vlsub.h"
#include "db/connection.h"
#include "db/connectparams.h"
#include "db/dataset.h"
#include "db/query.h"
#include "platform/settingsstore.h"
#include "sqlexec/fradata_export.h"
#include "ui/vlgrid.h"
#include "ui/vlmemo.h"
#include "support/control.h"
#include "support/modalanswer.h"
#include "support/optionguard.h"
#include "support/sandbox.h"
#include "support/server.h"
#include "../ui/fakes.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QScopeGuard>
#include <QProcess>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using testsupport::Control;

namespace {

// A connection window on a real session of the sandbox; the windows it is asked to open are
// written down (the table window is another subsystem's).
class LiveConnection : public FakeConnection {
public:
    LiveConnection(int Handle, const QString& Database) : FakeConnection(Handle, Database)
    {
        const testsupport::SandboxServer s = testsupport::sandbox();
        db::ConnectParams p;
        p.host = s.host;
        p.port = unsigned(s.port);
        p.socket = s.socket;
        p.user = s.user;
        p.password = s.password;
        p.database = Database;
        FConn.open(p);
        FVer = ComparableDBVersion(FConn.serverVersion()).DBVer;
    }
    db::Connection& dbsMain() override { return FConn; }
    int DBVer() const override { return FVer; }
    QString Text() { return FConn.params().user + QStringLiteral(" @ ") + SID(); }
    QWidget* OpenObject(int Type, const QString& Database, const QString& Name, TOpenMode Mode, bool ShowRef, int Top,
                        const QString& Table) override
    {
        Opened << QStringLiteral("%1 %2 %3 %4 %5 %6 [%7]")
                      .arg(Type)
                      .arg(Database, Name)
                      .arg(int(Mode))
                      .arg(ShowRef)
                      .arg(Top)
                      .arg(Table);
        return nullptr;
    }
    QStringList Opened;

private:
    db::Connection FConn;
    int FVer = 0;
};

QString Fixture(const QString& Name)
{
    QFile f(QStringLiteral(VLM_EXPLAN_DIR "/") + Name);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing ") + Name + u'>';
    return QString::fromUtf8(f.readAll());
}

QString DumpItem(QTreeWidgetItem* Item, int Level)
{
    QString line = QString(2 * Level, u' ') + Item->text(0);
    for (int c = 1; c < 4; ++c)
        line += QStringLiteral(" | ") + Item->text(c);
    if (Item->foreground(0).color() == QColor(Qt::red))
        line += QStringLiteral(" [red]");
    line += u'\n';
    for (int i = 0; i < Item->childCount(); ++i)
        line += DumpItem(Item->child(i), Level + 1);
    return line;
}

class Issue35Plan : public testsupport::ScratchDatabaseTest {
protected:
    Issue35Plan() : ScratchDatabaseTest("vlm_plan35") {}

    void SetUp() override
    {
        ScratchDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_store = std::make_unique<platform::SettingsStore>(m_dir.path() + QStringLiteral("/settings.reg"));
        m_savedRegistry = G_Registry;
        G_Registry = new TvlRegistry(m_store.get());
        m_guard = std::make_unique<testsupport::OptionGuard>();
        for (const char* sql : {"create table customers (id int primary key, name varchar(20))",
                                "create table orders (id int primary key, customer_id int, total int, key (customer_id))",
                                "insert into customers values (1, 'Ann'), (2, 'Bob')",
                                "insert into orders values (1, 1, 100), (2, 2, 200), (3, 1, 300)",
                                "create view v_orders as select id, total from orders"})
            ASSERT_EQ(Server().Exec(QString::fromLatin1(sql)), QString());
        m_main = std::make_unique<FakeMainWindow>();
        m_conn = std::make_unique<LiveConnection>(7, m_database);
        m_main->AddConnection(m_conn.get(), m_conn->Text());
        m_main->show();
        m_window = new TfrmSQL(m_conn.get());
        QApplication::processEvents();
    }

    void TearDown() override
    {
        if (m_window)
            delete m_window.data();
        m_main.reset();
        m_conn.reset();
        m_guard.reset();
        if (m_store) {
            delete G_Registry;
            G_Registry = m_savedRegistry;
        }
        ScratchDatabaseTest::TearDown();
    }

    TfraExplan* Frame() { return Control<TfraExplan>(m_window, "fraExplan"); }
    QTreeWidget* Tree() { return Control<QTreeWidget>(m_window, "lstPlan"); }
    QString Dump()
    {
        QString out;
        for (int i = 0; i < Tree()->topLevelItemCount(); ++i)
            out += DumpItem(Tree()->topLevelItem(i), 0);
        return out;
    }

    void PlanMode()
    {
        auto* button = Control<QToolButton>(m_window, "btnExplan");
        ASSERT_TRUE(button->isEnabled());
        if (!button->isChecked())
            QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(button->isChecked());
    }

    // Types the text, presses 実行 and answers every dialog with OK; the dialogs' texts.
    QStringList Run(const QString& Text)
    {
        m_window->Editor()->setText(Text);
        testsupport::DialogAnswers answers([](QWidget* Dialog) { testsupport::ClickButton(Dialog, QStringLiteral("OK")); });
        QTest::mouseClick(Control<QToolButton>(m_window, "btnExec"), Qt::LeftButton);
        QApplication::processEvents();
        return answers.Texts;
    }

    QTreeWidgetItem* FindNode(const QString& Text)
    {
        const QList<QTreeWidgetItem*> found = Tree()->findItems(Text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }

    void DoubleClick(QTreeWidgetItem* Item)
    {
        Tree()->scrollToItem(Item);
        const QRect rect = Tree()->visualItemRect(Item);
        // As the desktop sends it: a click, then the second press as the double click.
        QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(Tree()->viewport(), Qt::LeftButton, {}, rect.center());
        QApplication::processEvents();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<platform::SettingsStore> m_store;
    TvlRegistry* m_savedRegistry = nullptr;
    std::unique_ptr<testsupport::OptionGuard> m_guard;
    std::unique_ptr<FakeMainWindow> m_main;
    std::unique_ptr<LiveConnection> m_conn;
    QPointer<TfrmSQL> m_window;
};

using Issue109Plan = Issue35Plan;

}  // namespace

TEST_F(Issue35Plan, PlanModeShowsTheTreeOfAJoinOnThePlanPage)
{
    PlanMode();
    EXPECT_TRUE(Run(QStringLiteral("select o.id, c.name\nfrom orders o join customers c on c.id = o.customer_id\n"
                                   "where c.name like 'A%'"))
                    .isEmpty());
    EXPECT_TRUE(Control<QTabWidget>(m_window, "pagExplan")->isVisible());
    EXPECT_FALSE(Control<QTabWidget>(m_window, "pagData")->isVisible());
    EXPECT_EQ(Control<QTabWidget>(m_window, "pagExplan")->tabText(0), QStringLiteral("実行計画"));
    const QString dump = Dump();
    EXPECT_TRUE(dump.startsWith(QStringLiteral("query_block | "))) << dump.toStdString();
    // Both tables of the join hang under the array's member, each with its table in the object column.
    QTreeWidgetItem* loop = FindNode(QStringLiteral("nested_loop"));
    ASSERT_NE(loop, nullptr) << dump.toStdString();
    ASSERT_EQ(loop->childCount(), 2) << dump.toStdString();
    QStringList tables;
    for (int i = 0; i < 2; ++i)
        tables << loop->child(i)->text(1);
    tables.sort();
    EXPECT_EQ(tables, (QStringList{QStringLiteral("c"), QStringLiteral("o")}));
    // The optimizer picks the order; one of the tables is read whole and drawn red.
    EXPECT_TRUE(dump.contains(QRegularExpression(QStringLiteral("\\n    table \\(ALL scan\\) \\| [co] \\|  \\|  \\[red\\]\\n"))))
        << dump.toStdString();
    EXPECT_TRUE(m_main->Status.startsWith(QStringLiteral("処理時間(HH:MM:SS.Ms)：00:")));
}

// The sandbox's plan (MariaDB) has no costs: each table's access type, estimated rows and
// filtered share are what the window has to show, read against the server's own tabular plan.
TEST_F(Issue109Plan, EachTableShowsTheServersAccessTypeRowsAndFilteredShare)
{
    testsupport::ScratchDatabase other("vlm_plan109");
    ASSERT_EQ(other.Error(), QString());
    const QString orders = QStringLiteral("`%1`.orders").arg(other.Name());
    ASSERT_EQ(Server().Exec(QStringLiteral("create table %1 (id int primary key, customer_id int, total int, key (customer_id))")
                                .arg(orders)),
              QString());
    ASSERT_EQ(Server().Exec(QStringLiteral("insert into %1 select seq, seq mod 2 + 1, seq * 10 from seq_1_to_40").arg(orders)),
              QString());
    ASSERT_EQ(Server().Exec(QStringLiteral("analyze table %1").arg(orders)), QString());
    const QString sql = QStringLiteral("select o.id, c.name from %1 o join customers c on c.id = o.customer_id "
                                       "where o.total > 50")
                            .arg(orders);
    PlanMode();
    EXPECT_TRUE(Run(sql).isEmpty());
    const QString dump = Dump();
    // id, select_type, table, type, possible_keys, key, key_len, ref, rows, filtered, Extra
    const testsupport::Rows expected = Server().Query(QStringLiteral("explain extended ") + sql);
    ASSERT_EQ(expected.size(), 2u) << Server().Error().toStdString();
    for (const auto& row : expected) {
        const QString alias = row[2].value_or(QString());
        SCOPED_TRACE(alias.toStdString());
        QTreeWidgetItem* table = nullptr;
        QTreeWidgetItemIterator it(Tree());
        for (; *it; ++it)
            if ((*it)->text(0).startsWith(QStringLiteral("table (")) && (*it)->text(1) == alias)
                table = *it;
        ASSERT_NE(table, nullptr) << dump.toStdString();
        EXPECT_EQ(table->text(0), QStringLiteral("table (%1 scan)").arg(row[3].value_or(QString())));
        QString rows, filtered;
        for (int i = 0; i < table->childCount(); ++i) {
            const QString text = table->child(i)->text(0);
            if (text == QLatin1String("rows"))
                rows = table->child(i)->text(3);
            else if (text.startsWith(QStringLiteral("filtered (")))
                filtered = text.mid(10).chopped(2);
        }
        EXPECT_EQ(rows, row[8].value_or(QString())) << dump.toStdString();
        EXPECT_EQ(filtered.toDouble(), row[9].value_or(QString()).toDouble()) << dump.toStdString();
    }
}

// MariaDB writes a filesort's order as "sort_key": the plan shows it in the object column, as the
// server's own JSON plan holds it.
TEST_F(Issue109Plan, Issue123_FilesortShowsItsSortKey)
{
    testsupport::ScratchDatabase other("vlm_plan123");
    ASSERT_EQ(other.Error(), QString());
    const QString orders = QStringLiteral("`%1`.orders").arg(other.Name());
    ASSERT_EQ(Server().Exec(QStringLiteral("create table %1 (id int primary key, amount int)").arg(orders)), QString());
    ASSERT_EQ(Server().Exec(QStringLiteral("insert into %1 select seq, seq mod 7 from seq_1_to_40").arg(orders)), QString());
    const QString sql = QStringLiteral("select id from %1 where amount > 2 order by amount desc, id").arg(orders);
    const testsupport::Rows json = Server().Query(QStringLiteral("explain format = json ") + sql);
    ASSERT_EQ(json.size(), 1u) << Server().Error().toStdString();
    const QJsonDocument document = QJsonDocument::fromJson(json[0][0].value_or(QString()).toUtf8());
    QStringList keys;
    const std::function<void(const QJsonValue&)> find = [&](const QJsonValue& Value) {
        if (Value.isObject()) {
            const QJsonObject object = Value.toObject();
            for (auto it = object.begin(); it != object.end(); ++it) {
                if (it.key() == QLatin1String("sort_key"))
                    keys << it.value().toString();
                find(it.value());
            }
        } else if (Value.isArray()) {
            for (const QJsonValue& item : Value.toArray())
                find(item);
        }
    };
    find(document.object());
    ASSERT_EQ(keys.size(), 1) << json[0][0].value_or(QString()).toStdString();

    PlanMode();
    EXPECT_TRUE(Run(sql).isEmpty());
    QTreeWidgetItem* node = FindNode(QStringLiteral("sort_key"));
    ASSERT_NE(node, nullptr) << Dump().toStdString();
    EXPECT_EQ(node->text(1), keys[0]);
}

TEST_F(Issue35Plan, SetSQLDropsOneFinalSemicolonAndKeepsCreateFreeOfParameters)
{
    const struct {
        const char* in;
        const char* sql;
        bool params;
    } cases[] = {
        {"  select * from t where id = :ID;\n", "select * from t where id = :ID\r\n", true},
        {"select 1 ; ;", "select 1 ; \r\n", true},
        {"cReAtE procedure p() begin select :x; end;", "cReAtE procedure p() begin select :x; end\r\n", false},
        {"select a\r\nfrom t", "select a\r\nfrom t\r\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        Frame()->SetSQL(QString::fromUtf8(c.in));
        EXPECT_EQ(Frame()->SQL(), QString::fromUtf8(c.sql));
        ASSERT_NE(Frame()->DataQuery(), nullptr);
        EXPECT_EQ(Frame()->DataQuery()->paramCreation(), c.params);
    }
    EXPECT_EQ(Frame()->DataQuery()->paramCount(), 0);
    Frame()->SetSQL(QStringLiteral("select :A, :b, :a"));
    EXPECT_EQ(Frame()->DataQuery()->paramNames(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
}

TEST_F(Issue35Plan, OnlyTheFirstStatementIsExplainedInEitherMode)
{
    PlanMode();
    EXPECT_TRUE(Run(QStringLiteral("REM plan\nselect * from orders\n;\nselect * from no_such_table")).isEmpty());
    EXPECT_EQ(Frame()->SQL(), QStringLiteral("select * from orders\r\n"));
    auto* box = Control<QCheckBox>(m_window, "chkSemikoron");
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
    ASSERT_TRUE(m_window->AllowSemikoron());
    EXPECT_TRUE(Run(QStringLiteral("select * from customers; select * from no_such_table;")).isEmpty());
    EXPECT_EQ(Frame()->SQL(), QStringLiteral("select * from customers\r\n"));
    EXPECT_TRUE(Dump().contains(QStringLiteral(" | customers | "))) << Dump().toStdString();
}

TEST_F(Issue35Plan, AParameterIsAskedForBeforeThePlanIsRun)
{
    PlanMode();
    EXPECT_TRUE(Run(QStringLiteral("select * from orders where id = :P")).isEmpty());
    auto* grid = Control<TvlStringGrid>(m_window, "grdParam");
    EXPECT_TRUE(grid->isVisible());
    EXPECT_EQ(grid->Cells(0, 1), QStringLiteral("P"));
    EXPECT_EQ(m_main->Status, QStringLiteral("バインド変数値を入力して下さい。"));
    EXPECT_EQ(Tree()->topLevelItemCount(), 0);

    grid->SetCells(1, 1, QStringLiteral("2"));
    EXPECT_TRUE(Run(QStringLiteral("select * from orders where id = :P")).isEmpty());
    EXPECT_TRUE(Dump().startsWith(QStringLiteral("query_block"))) << Dump().toStdString();
    // A value the server cannot take as a number still reaches it as one quoted literal.
    grid->SetCells(1, 1, QStringLiteral("1' or '1'='1"));
    EXPECT_TRUE(Run(QStringLiteral("select * from orders where id = :P")).isEmpty());
}

TEST_F(Issue35Plan, ARejectedStatementWarnsAndKeepsThePreviousTree)
{
    PlanMode();
    ASSERT_TRUE(Run(QStringLiteral("select * from orders o join customers c on c.id = o.customer_id")).isEmpty());
    const QString before = Dump();
    ASSERT_FALSE(before.isEmpty());
    EXPECT_EQ(Run(QStringLiteral("select * from no_such_table")),
              QStringList{QStringLiteral("実行計画を取得できません。SQLを確認してください。")});
    EXPECT_EQ(Dump(), before);
}

TEST_F(Issue35Plan, DoubleClickOpensTheTableOrViewANodeNames)
{
    PlanMode();
    Run(QStringLiteral("select * from orders"));
    const QString json = QStringLiteral(
                             R"({"query_block": {"nested_loop": [
                                 {"table": {"table_name": "%1.orders", "access_type": "ALL"}},
                                 {"view": {"table_name": "v_orders"}},
                                 {"alias": {"table_name": "o"}},
                                 {"index": {"key": "%1.customer_id"}}]}})")
                             .arg(m_database);
    Frame()->ShowJsonPlan(json);
    for (const char* node : {"table (ALL scan)", "view", "alias", "index", "nested_loop"}) {
        QTreeWidgetItem* item = FindNode(QString::fromLatin1(node));
        ASSERT_NE(item, nullptr) << node;
        DoubleClick(item);
    }
    EXPECT_EQ(m_conn->Opened, (QStringList{QStringLiteral("46 %1 orders 0 1 0 []").arg(m_database),
                                           QStringLiteral("48 %1 v_orders 0 1 0 []").arg(m_database)}));
}

TEST_F(Issue35Plan, CopyAndWorkbookHoldTheTreeWithItsIndentation)
{
    PlanMode();
    Frame()->ShowJsonPlan(Fixture(QStringLiteral("join.json")));
    G_Option.PasteDialog = true;
    G_Option.PasteCompDialog = true;
    G_Option.PasteColumn = 1;
    QStringList texts;
    {
        testsupport::DialogAnswers answers([&](QWidget* Dialog) {
            texts << testsupport::MessageText(Dialog);
            // Tab separated: the comma box is cleared.
            for (QCheckBox* box : Dialog->findChildren<QCheckBox*>())
                if (box->isChecked())
                    box->click();
            testsupport::ClickButton(Dialog, texts.size() == 1 ? QStringLiteral("Yes") : QStringLiteral("OK"));
        });
        QTest::mouseClick(Control<QToolButton>(m_window, "btnCopy"), Qt::LeftButton);
    }
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0], QStringLiteral("結果をクリップボードにコピーしますか？"));
    EXPECT_EQ(texts[1], QStringLiteral("クリップボードに出力しました。"));
    EXPECT_EQ(G_Option.PasteColumn, 0);
    const QString copied = QApplication::clipboard()->text();
    EXPECT_EQ(copied.toStdString(), Fixture(QStringLiteral("join.copy")).toStdString());

    G_Option.ExcelDir = m_dir.path() + u'/';
    const QString file = m_dir.filePath(QStringLiteral("plan.xlsx"));
    QStringList shown;
    {
        testsupport::DialogAnswers answers([&](QWidget* Dialog) {
            if (auto* save = qobject_cast<QFileDialog*>(Dialog)) {
                shown << save->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
                testsupport::ChooseFile(save, file);
                return;
            }
            shown << testsupport::MessageText(Dialog);
            testsupport::ClickButton(Dialog, QStringLiteral("OK"));
        });
        QTest::mouseClick(Control<QToolButton>(m_window, "btnExcel"), Qt::LeftButton);
    }
    EXPECT_EQ(shown, (QStringList{QStringLiteral("EXECUTEPLAN.xlsx"), QStringLiteral("ファイルに出力しました。")}));
    EXPECT_EQ(G_Option.ExcelDir, m_dir.path() + u'/');
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys,openpyxl\n"
                            "ws=openpyxl.load_workbook(sys.argv[1]).active\n"
                            "print(ws.column_dimensions['A'].width, ws.column_dimensions['B'].width)\n"
                            "for row in ws.iter_rows(values_only=True):\n"
                            "  print('\\t'.join('' if v is None else str(v) for v in row))\n"),
             file});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines.takeFirst().startsWith(QStringLiteral("50")));
    EXPECT_EQ(lines.takeFirst(), QStringLiteral("操作\tオブジェクト\tCOST\tROWS"));
    // Each node's row holds what the copy's line holds (trailing empty cells are not read back).
    QStringList copiedLines = copied.split(QStringLiteral("\r\n"));
    copiedLines.removeAll(QString());
    lines.removeAll(QString());
    ASSERT_EQ(lines.size(), copiedLines.size());
    const auto trimmed = [](QString Line) {
        while (Line.endsWith(u'\t'))
            Line.chop(1);
        return Line;
    };
    for (int i = 0; i < lines.size(); ++i)
        EXPECT_EQ(trimmed(lines[i]).toStdString(), trimmed(copiedLines[i]).toStdString()) << i;
}

// Esc during the copy: the rows so far stay on the clipboard and the message says the copy
// was interrupted, not that it was done.
TEST_F(Issue35Plan, Issue35_EscDuringTheCopySaysItWasInterrupted)
{
    PlanMode();
    QString json = QStringLiteral(R"({"query_block": {"nested_loop": [)");
    const int tables = 3000;
    for (int i = 0; i < tables; ++i)
        json += QStringLiteral(R"(%1{"table": {"table_name": "t%2", "access_type": "ALL"}})")
                    .arg(i ? QStringLiteral(",") : QString())
                    .arg(i);
    json += QStringLiteral("]}}");
    Frame()->ShowJsonPlan(json);
    G_Option.PasteDialog = false;
    G_Option.PasteCompDialog = false;
    QTimer esc;
    int ticks = 0;
    QObject::connect(&esc, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget())
            return;
        if (!QApplication::activeWindow())
            m_main->activateWindow();
        if (++ticks == 50 && QApplication::activeWindow())
            QTest::keyClick(QApplication::activeWindow(), Qt::Key_Escape);
    });
    QStringList texts;
    testsupport::DialogAnswers answers([&](QWidget* Dialog) {
        esc.stop();
        texts << testsupport::MessageText(Dialog);
        testsupport::ClickButton(Dialog, QStringLiteral("OK"));
    });
    esc.start(0);
    QTest::mouseClick(Control<QToolButton>(m_window, "btnCopy"), Qt::LeftButton);
    esc.stop();
    QStringList copied = QApplication::clipboard()->text().split(QStringLiteral("\r\n"));
    copied.removeAll(QString());
    ASSERT_GT(copied.size(), 0);
    ASSERT_LT(copied.size(), tables + 2);
    EXPECT_EQ(texts, QStringList{ExportInterruptedText(copied.size())});
    EXPECT_EQ(copied.first(), QStringLiteral("query_block\t\t\t"));
}

// The plan of a view for an account that may read the view but not all it stands on: the server
// refuses it for a missing right, which the message names with the server's own words, not the
// statement. The account may read the view without SHOW VIEW (1345), and may read an invoker's
// view whose function it may not run (1356).
TEST_F(Issue35Plan, Issue144_APlanRefusedForAMissingRightNamesTheRight)
{
    const testsupport::SandboxServer s = testsupport::sandbox();
    if (s.port <= 0)
        GTEST_SKIP() << "the sandbox has no TCP port";
    const QString user = m_database;
    ASSERT_EQ(Server().Exec(QStringLiteral("CREATE FUNCTION f_plan (i INT) RETURNS INT RETURN i + 1")), QString());
    ASSERT_EQ(Server().Exec(QStringLiteral("CREATE SQL SECURITY INVOKER VIEW v_inv AS SELECT f_plan(id) AS k FROM orders")), QString());
    ASSERT_EQ(Server().Exec(QStringLiteral("CREATE USER '%1'@'127.0.0.1' IDENTIFIED BY 'pw144'").arg(user)), QString());
    const auto dropUser = qScopeGuard([&] { Server().Exec(QStringLiteral("DROP USER IF EXISTS '%1'@'127.0.0.1'").arg(user)); });
    for (const char* grant : {"GRANT SELECT ON `%1`.v_orders TO '%2'@'127.0.0.1'", "GRANT SELECT, SHOW VIEW ON `%1`.v_inv TO '%2'@'127.0.0.1'",
                              "GRANT SELECT ON `%1`.orders TO '%2'@'127.0.0.1'"})
        ASSERT_EQ(Server().Exec(QString::fromLatin1(grant).arg(m_database, user)), QString());
    db::ConnectParams p = m_conn->dbsMain().params();
    p.host = s.host.isEmpty() ? QStringLiteral("127.0.0.1") : s.host;
    p.port = unsigned(s.port);
    p.socket.clear();
    p.user = user;
    p.password = QStringLiteral("pw144");
    m_conn->dbsMain().close();
    m_conn->dbsMain().open(p);

    PlanMode();
    struct TCase {
        const char* Statement;
        const char* Right;   // the right the message names
        const char* Number;  // the server's error
        const char* Server;  // the server's own words
    } const cases[] = {
        {"select * from v_orders", "SHOW VIEW 権限", "1345", "lacking privileges"},
        {"select * from v_inv", "権限", "1356", "lack rights"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Statement);
        const QStringList shown = Run(QString::fromLatin1(c.Statement));
        ASSERT_EQ(shown.size(), 1) << shown.join(u'\n').toStdString();
        EXPECT_TRUE(shown[0].contains(QString::fromUtf8(c.Right))) << shown[0].toStdString();
        EXPECT_TRUE(shown[0].contains(QString::fromLatin1(c.Number))) << shown[0].toStdString();
        EXPECT_TRUE(shown[0].contains(QString::fromLatin1(c.Server))) << shown[0].toStdString();
        EXPECT_FALSE(shown[0].contains(QStringLiteral("SQLを確認"))) << shown[0].toStdString();
    }
    // The statement itself runs for that account: the refusal is the plan's alone.
    EXPECT_EQ(m_conn->dbsMain().openDataSet(QStringLiteral("select count(*) from v_orders"))->value(0, 0).toInt(), 3);

    // With the rights the server asks for, the same statement gives its plan.
    ASSERT_EQ(Server().Exec(QStringLiteral("GRANT SHOW VIEW ON `%1`.v_orders TO '%2'@'127.0.0.1'").arg(m_database, user)), QString());
    EXPECT_EQ(Run(QStringLiteral("select * from v_orders")), QStringList());
    EXPECT_TRUE(Dump().startsWith(QStringLiteral("query_block"))) << Dump().toStdString();
}
