// The storage list opened from the main window's menu and driven by keys and clicks: the
// sandbox's own file-per-table tablespaces through MariaDB's catalog, and the rows of a MySQL
// server (general, undo and NDB tablespaces) listed as literal selects on the sandbox.
#include "admin/fstorage.h"

#include "admin/ftbs.h"
#include "connections/fobject.h"
#include "connections/fobjectfixture.h"
#include "core/vlconst.h"
#include "core/vloption.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/query.h"
#include "support/control.h"
#include "support/modalanswer.h"
#include "ui/vllistview.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTest>

using testsupport::Control;

namespace {

class StorageListTest : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        // As the program does at start, before the main window is made: its command follows.
        TfrmStorage::Register();
        TfrmTBS::Register();
        ObjectWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        G_Option.UseUpperName = false;
        ASSERT_TRUE(testsupport::ShowMainCancellingLogon(m_main.get()));
    }
    void TearDown() override
    {
        TfrmStorage::SetListQuery({});
        ObjectWindowTest::TearDown();
    }

    // The main window's "テーブルスペース情報(&T)".
    TfrmStorage* OpenFromMenu()
    {
        QAction* action = Control<QAction>(m_main.get(), "actAdminStorage");
        EXPECT_TRUE(action->isEnabled());
        action->trigger();
        for (TvlForm* f : TvlForm::OpenForms())
            if (auto* w = qobject_cast<TfrmStorage*>(f))
                return w;
        return nullptr;
    }
    static QTreeWidgetItem* Row(TvlListView* List, const QString& Caption)
    {
        for (int i = 0; i < List->topLevelItemCount(); ++i)
            if (List->topLevelItem(i)->text(0) == Caption)
                return List->topLevelItem(i);
        return nullptr;
    }
    static void Select(TvlListView* List, const QStringList& Names)
    {
        for (int i = 0; i < Names.size(); ++i) {
            QTreeWidgetItem* row = Row(List, Names[i]);
            ASSERT_NE(row, nullptr) << Names[i].toStdString();
            List->scrollToItem(row);
            QTest::mouseClick(List->viewport(), Qt::LeftButton, i == 0 ? Qt::NoModifier : Qt::ControlModifier,
                              List->visualItemRect(row).center());
        }
    }
    // An editor open on a caption.
    static bool Editing(TvlListView* List)
    {
        for (QLineEdit* editor : List->viewport()->findChildren<QLineEdit*>())
            if (editor->isVisible())
                return true;
        return false;
    }
    static int Column(TvlListView* List, const QString& Caption)
    {
        for (int c = 0; c < List->columnCount(); ++c)
            if (List->headerItem()->text(c) == Caption)
                return c;
        return -1;
    }
    static QString Cell(TvlListView* List, const QString& Row_, const QString& Caption)
    {
        QTreeWidgetItem* row = Row(List, Row_);
        const int c = Column(List, Caption);
        return row && c >= 0 ? row->text(c) : QStringLiteral("<missing>");
    }
    // The colours of the bar cell of a row: at the left end and the right end of its inner
    // rectangle, on the middle line.
    static std::pair<QColor, QColor> BarEnds(TvlListView* List, const QString& Caption)
    {
        QTreeWidgetItem* row = Row(List, Caption);
        const int c = Column(List, QStringLiteral("使用率"));
        if (!row || c < 0)
            return {};
        List->scrollTo(List->indexFromItem(row, c));
        const QRect cell = List->visualRect(List->indexFromItem(row, c));
        const QImage image = List->viewport()->grab().toImage();
        const int y = cell.center().y();
        return {image.pixelColor(cell.left() + 2, y), image.pixelColor(cell.right() - 2, y)};
    }
    static void ChooseUnit(TfrmStorage* Window, const QString& Unit)
    {
        auto* combo = Control<QComboBox>(Window, "cmbSize");
        const int index = combo->findText(Unit);
        ASSERT_GE(index, 0);
        combo->setFocus();
        for (int step = 0; step < 8 && combo->currentIndex() != index; ++step)
            QTest::keyClick(combo, combo->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_EQ(combo->currentIndex(), index);
    }
    static bool Enabled(TfrmStorage* Window, const char* Action)
    {
        return Control<QAction>(Window, Action)->isEnabled();
    }
    static QStringList EnabledCommands(TfrmStorage* Window)
    {
        QStringList on;
        for (const char* name : {"actOpen", "actScript", "actDelete", "actActive", "actInactive", "actOutputExcel"})
            if (Enabled(Window, name))
                on << QString::fromLatin1(name);
        return on;
    }

    // The rows of a MySQL 8 server: a general tablespace without used bytes, an undo one whose
    // used bytes pass its file size, an NDB one and a file-per-table one.
    static QString MySQLRows(TStoragePage Page)
    {
        if (Page == spTablespace)
            return QStringLiteral(
                "select 'g1','General','InnoDB','0','1048576','1048576','normal','N','1048576','4','0','0','4194304' "
                "union all select 'undo_003','Undo','InnoDB','2097152','1048576','-1048576','active','N','','','','','' "
                "union all select 'n1','DATAFILE','ndbcluster','524288','1048576','524288','NORMAL','','1048576','1',"
                "'1048576','0','0' "
                "union all select 'shop/t','Single','InnoDB','98304','98304','0','normal','N','','','','',''");
        return QStringLiteral("select './g1.ibd','g1','General','InnoDB','0','1048576','1048576','NORMAL' "
                              "union all select 'n1.dat','n1','DATAFILE','ndbcluster','524288','1048576','524288','NORMAL'");
    }
};

TEST_F(StorageListTest, Issue80_SandboxTablesAreSingleTablespacesOnBothPages)
{
    // A database and a table whose names the server keeps in its file-name encoding; a
    // same-named empty table in the login database.
    const QString db = m_database + QStringLiteral("_a`b;c");
    CreateDatabase(db);
    const QString table = QStringLiteral("テーブル");
    // Statistics only when asked for, so the server's figures stay put while the test reads them.
    for (const QString& d : {db, m_database})
        Admin(QStringLiteral("create table %1.%2 (id int primary key, v varchar(200)) engine=InnoDB stats_auto_recalc=0")
                  .arg(Quoted(d), Quoted(table)));
    Admin(QStringLiteral("insert into %1.%2 with recursive n(i) as (select 1 union all select i + 1 from n where i < 900) "
                         "select i, repeat('x', 200) from n")
              .arg(Quoted(db), Quoted(table)));
    Admin(QStringLiteral("analyze table %1.%2").arg(Quoted(db), Quoted(table)));
    Admin(QStringLiteral("create table %1.t2 (id int) engine=InnoDB").arg(Quoted(m_database)));
    const QString caption = db + u'/' + table;
    const QString stored = m_database + QStringLiteral("_a@0060b@003bc/@30c6@30fc@30d6@30eb");
    // What the server reports: the table's data and index bytes, its free bytes, its file's size.
    const QString where = QStringLiteral(" from information_schema.tables where table_schema = '%1' and table_name = '%2'")
                              .arg(db, table);
    const qint64 used = AdminValue(QStringLiteral("select data_length + index_length") + where).toLongLong();
    const qint64 free = AdminValue(QStringLiteral("select data_free") + where).toLongLong();
    const qint64 fileBytes = AdminValue(QStringLiteral("select file_size from information_schema.innodb_sys_tablespaces "
                                                       "where name = '%1'")
                                            .arg(stored))
                                 .toLongLong();
    ASSERT_GT(used, 65536);
    ASSERT_GT(fileBytes, used);
    ASSERT_NE(OpenWindow(), nullptr);
    TfrmStorage* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->windowTitle().startsWith(QStringLiteral("テーブルスペース情報 - ")));
    auto* list = Control<TvlListView>(w, "lstObject");
    EXPECT_EQ(Control<QComboBox>(w, "cmbSize")->currentText(), QStringLiteral("MB"));
    ASSERT_NE(Row(list, caption), nullptr);
    ASSERT_NE(Row(list, m_database + u'/' + table), nullptr);
    ASSERT_NE(Row(list, m_database + QStringLiteral("/t2")), nullptr);
    EXPECT_EQ(Row(list, stored), nullptr);
    EXPECT_EQ(Cell(list, caption, QStringLiteral("種別")), QStringLiteral("Single"));
    EXPECT_EQ(Cell(list, caption, QStringLiteral("ENGINE")), QStringLiteral("InnoDB"));
    EXPECT_EQ(Cell(list, caption, QStringLiteral("状態")), QString());

    const QString bytes = QLocale(QLocale::English).toString(fileBytes);
    const QString kib = QLocale(QLocale::English).toString(double(fileBytes) / 1024, 'f', 1);
    const QString mib = QString::number(double(fileBytes) / 1048576, 'f', 1);
    const struct {
        const char* unit;
        QString size;
    } units[] = {{"B", bytes}, {"KB", kib}, {"MB", mib}, {"GB", QStringLiteral("0.0")}, {"TB", QStringLiteral("0.0")}};
    for (const auto& u : units) {
        SCOPED_TRACE(u.unit);
        ChooseUnit(w, QString::fromLatin1(u.unit));
        EXPECT_EQ(Cell(list, caption, QStringLiteral("サイズ")).trimmed(), u.size);
    }
    ChooseUnit(w, QStringLiteral("B"));
    EXPECT_EQ(Cell(list, caption, QStringLiteral("使用済")).trimmed(), QLocale(QLocale::English).toString(used));
    EXPECT_EQ(Cell(list, caption, QStringLiteral("未使用")).trimmed(), QLocale(QLocale::English).toString(free));
    // The bar shows the used part in blue, the rest of the file in silver.
    const auto [left, right] = BarEnds(list, caption);
    EXPECT_EQ(left, QColor(0, 0, 0xFF));
    EXPECT_NE(right, QColor(0, 0, 0xFF));

    Select(list, {caption});
    EXPECT_EQ(EnabledCommands(w), QStringList{"actOutputExcel"});
    QTest::keyClick(list, Qt::Key_F2);
    EXPECT_FALSE(Editing(list));

    // The data-file page: the file name as it is on disk, then the tablespace, kind and engine.
    QTest::mouseClick(Control<QTabWidget>(w, "pagStorage")->tabBar(), Qt::LeftButton, {},
                      Control<QTabWidget>(w, "pagStorage")->tabBar()->tabRect(1).center());
    const QString file = QStringLiteral("./") + stored + QStringLiteral(".ibd");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Row(list, file) != nullptr; }, 5000));
    EXPECT_EQ(list->parentWidget(), Control<QWidget>(w, "tabFile"));
    EXPECT_EQ(Cell(list, file, QStringLiteral("テーブルスペース名")), caption);
    EXPECT_EQ(Cell(list, file, QStringLiteral("種別")), QStringLiteral("Single"));
    EXPECT_EQ(Cell(list, file, QStringLiteral("サイズ")).trimmed(), bytes);
    EXPECT_EQ(Cell(list, file, QStringLiteral("使用済")).trimmed(), QLocale(QLocale::English).toString(used));
    EXPECT_EQ(BarEnds(list, file).first, QColor(0, 0, 0xFF));
    EXPECT_NE(BarEnds(list, file).second, QColor(0, 0, 0xFF));
    Select(list, {file});
    EXPECT_EQ(EnabledCommands(w), QStringList{"actOutputExcel"});
}

// The catalog shows the tablespaces only to an account with PROCESS; MariaDB then answers the
// list's statement (a join) with no rows rather than a refusal. The window says which right it
// lacks and shows no empty list as the server's answer, on both pages.
TEST_F(StorageListTest, Issue131_AccountWithoutProcessIsToldWhichRightItLacks)
{
    const QString user = QStringLiteral("p") + m_database.section(u'_', -1);
    Admin(QStringLiteral("create user '%1'@'localhost' identified by 'pw-%1'").arg(user));
    const auto dropUser = qScopeGuard([&] { Admin(QStringLiteral("drop user '%1'@'localhost'").arg(user)); });
    // Everything but PROCESS that the lists read.
    Admin(QStringLiteral("grant select, show view on *.* to '%1'@'localhost'").arg(user));
    Admin(QStringLiteral("create table %1.t (id int primary key) engine=InnoDB").arg(Quoted(m_database)));
    ASSERT_NE(OpenWindow(user, QStringLiteral("pw-") + user), nullptr);
    QString seen;
    testsupport::AnswerWith(QStringLiteral("OK"), &seen);
    TfrmStorage* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(seen.startsWith(QStringLiteral("権限が不足している為、情報を表示する事が出来ません。"))) << seen.toStdString();
    EXPECT_TRUE(seen.contains(QLatin1String("PROCESS"))) << seen.toStdString();
    auto* list = Control<TvlListView>(w, "lstObject");
    EXPECT_EQ(list->topLevelItemCount(), 0);
    // Once the box is answered the empty list still says why it is empty.
    EXPECT_TRUE(list->EmptyText().startsWith(QStringLiteral("権限が不足している為"))) << list->EmptyText().toStdString();
    EXPECT_TRUE(list->EmptyText().contains(QLatin1String("PROCESS"))) << list->EmptyText().toStdString();
    seen.clear();
    testsupport::AnswerWith(QStringLiteral("OK"), &seen);
    auto* pages = Control<QTabWidget>(w, "pagStorage");
    QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(1).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.isEmpty(); }, 10000));
    EXPECT_TRUE(seen.contains(QLatin1String("PROCESS"))) << seen.toStdString();
}

TEST_F(StorageListTest, Issue80_AccountWithoutPrivilegeIsToldAndTheWindowStays)
{
    const QString user = QStringLiteral("s") + m_database.section(u'_', -1);
    Admin(QStringLiteral("create user '%1'@'localhost' identified by 'pw-%1'").arg(user));
    const auto dropUser = qScopeGuard([&] { Admin(QStringLiteral("drop user '%1'@'localhost'").arg(user)); });
    Admin(QStringLiteral("grant select on %1.* to '%2'@'localhost'").arg(Quoted(m_database), user));
    ASSERT_NE(OpenWindow(user, QStringLiteral("pw-") + user), nullptr);
    QString seen;
    testsupport::AnswerWith(QStringLiteral("OK"), &seen);
    TfrmStorage* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(seen.startsWith(QStringLiteral("権限が不足している為、情報を表示する事が出来ません。\r\n"))) << seen.toStdString();
    EXPECT_TRUE(seen.contains(QLatin1String("PROCESS"))) << seen.toStdString();
    EXPECT_TRUE(TvlForm::OpenForms().contains(w));
    EXPECT_EQ(Control<TvlListView>(w, "lstObject")->topLevelItemCount(), 0);
}

TEST_F(StorageListTest, Issue80_CommandsFollowTheFirstSelectedRow)
{
    TfrmStorage::SetListQuery(&StorageListTest::MySQLRows);
    TfrmObject* owner = OpenWindow();
    ASSERT_NE(owner, nullptr);
    owner->SetVersion(800, 80014);
    TfrmStorage* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    auto* list = Control<TvlListView>(w, "lstObject");
    ASSERT_EQ(list->topLevelItemCount(), 4);
    const QStringList editable{"actOpen", "actScript", "actDelete", "actOutputExcel"};
    const QStringList undo{"actOpen", "actScript", "actDelete", "actActive", "actInactive", "actOutputExcel"};
    const struct {
        QStringList rows;
        QStringList enabled;
    } cases[] = {
        {{"g1"}, editable},
        {{"undo_003"}, undo},
        {{"n1"}, {"actOutputExcel"}},
        {{"shop/t"}, {"actOutputExcel"}},
        // The first selected row in list order decides, whatever was clicked first.
        {{"n1", "g1"}, editable},
        {{"g1", "n1"}, editable},
        {{"shop/t", "undo_003"}, {"actOutputExcel"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows.join(QLatin1Char(',')).toStdString());
        Select(list, c.rows);
        EXPECT_EQ(EnabledCommands(w), c.enabled);
    }
    owner->SetVersion(800, 80013);
    Select(list, {"undo_003"});
    EXPECT_FALSE(Enabled(w, "actActive"));

    // Sizes and bars of the Part's cases, in MB.
    EXPECT_EQ(Cell(list, "g1", QStringLiteral("使用済")).trimmed(), QStringLiteral("0.0"));
    EXPECT_EQ(Cell(list, "undo_003", QStringLiteral("サイズ")).trimmed(), QStringLiteral("2.0"));
    const QColor silver(0xC0, 0xC0, 0xC0);
    const QColor blue(0, 0, 0xFF);
    list->clearSelection();
    EXPECT_EQ(BarEnds(list, "g1"), std::make_pair(silver, silver));
    EXPECT_EQ(BarEnds(list, "undo_003"), std::make_pair(blue, blue));
    EXPECT_EQ(BarEnds(list, "n1"), std::make_pair(blue, silver));
}

TEST_F(StorageListTest, Issue80_ActiveRenameAndDeleteSendTheirStatements)
{
    TfrmStorage::SetListQuery(&StorageListTest::MySQLRows);
    TfrmObject* owner = OpenWindow();
    ASSERT_NE(owner, nullptr);
    owner->SetVersion(804, 80400);
    TfrmStorage* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    auto* list = Control<TvlListView>(w, "lstObject");

    // The sandbox refuses MySQL's statements, and its message quotes the text from the
    // keyword it stopped at: no engine clause from 8.4.
    Select(list, {"undo_003"});
    QString seen;
    testsupport::AnswerWith(QStringLiteral("OK"), &seen);
    Control<QAction>(w, "actActive")->trigger();
    EXPECT_TRUE(seen.contains(QLatin1String("'undo tablespace undo_003 set active'"))) << seen.toStdString();
    // Rename in place: F2 on a general tablespace; a refusal puts the old caption back.
    Select(list, {"g1"});
    QTest::keyClick(list, Qt::Key_F2);
    QLineEdit* editor = nullptr;
    for (QLineEdit* open : list->viewport()->findChildren<QLineEdit*>())
        if (open->isVisible())
            editor = open;
    ASSERT_NE(editor, nullptr);
    testsupport::AnswerWith(QStringLiteral("OK"), &seen);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("g2"));
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.contains(QLatin1String("rename to g2")); }, 5000))
        << seen.toStdString() << " / " << list->topLevelItem(0)->text(0).toStdString();
    EXPECT_NE(Row(list, "g1"), nullptr);
    // Not on an undo tablespace.
    Select(list, {"undo_003"});
    QTest::keyClick(list, Qt::Key_F2);
    EXPECT_FALSE(Editing(list));

    // Delete on the data-file page names the tablespace that goes.
    auto* pages = Control<QTabWidget>(w, "pagStorage");
    QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(1).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Row(list, "./g1.ibd") != nullptr; }, 5000));
    Select(list, {"./g1.ibd"});
    testsupport::AnswerWith(QStringLiteral("No"), &seen);
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_TRUE(seen.contains(QLatin1String("g1"))) << seen.toStdString();
    EXPECT_TRUE(seen.contains(QStringLiteral("テーブルスペース全体を削除します"))) << seen.toStdString();

    // Below 8.4 the engine clause stays.
    owner->SetVersion(800, 80014);
    testsupport::AnswerWith(QStringLiteral("OK"), &seen);
    pages->setCurrentIndex(0);
    Select(list, {"undo_003"});
    Control<QAction>(w, "actInactive")->trigger();
    EXPECT_TRUE(seen.contains(QLatin1String("'undo tablespace undo_003 set inactive engine=InnoDB'"))) << seen.toStdString();
}

TEST_F(StorageListTest, Issue80_ColumnChoiceAndWidthsAreKept)
{
    TfrmStorage::SetListQuery(&StorageListTest::MySQLRows);
    ASSERT_NE(OpenWindow(), nullptr);
    TfrmStorage* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    auto* list = Control<TvlListView>(w, "lstObject");
    auto* chooser = Control<QMenu>(w, "mnuColList");
    ASSERT_EQ(chooser->actions().size(), 13);
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(chooser->actions()[i]->isEnabled(), i >= 3) << i;
    EXPECT_EQ(Column(list, QStringLiteral("EXTENT SIZE")), -1);

    const auto choose = [&](const QString& Caption) {
        for (QAction* a : chooser->actions())
            if (a->text() == Caption)
                a->trigger();
    };
    list->setColumnWidth(Column(list, QStringLiteral("使用率")), 150);
    choose(QStringLiteral("使用率"));
    EXPECT_EQ(Column(list, QStringLiteral("使用率")), -1);
    choose(QStringLiteral("使用率"));
    ASSERT_GE(Column(list, QStringLiteral("使用率")), 0);
    EXPECT_EQ(list->columnWidth(Column(list, QStringLiteral("使用率"))), 200);
    choose(QStringLiteral("EXTENT SIZE"));
    EXPECT_EQ(Cell(list, "g1", QStringLiteral("EXTENT SIZE")), QStringLiteral("1048576"));

    // A width set by the user survives a page change and the closing of the window.
    list->setColumnWidth(Column(list, QStringLiteral("種別")), 133);
    auto* pages = Control<QTabWidget>(w, "pagStorage");
    pages->setCurrentIndex(1);
    EXPECT_EQ(Control<QMenu>(w, "mnuColList")->actions().size(), 9);
    list->setColumnWidth(Column(list, QStringLiteral("ファイル名")), 321);
    pages->setCurrentIndex(0);
    EXPECT_EQ(list->columnWidth(Column(list, QStringLiteral("種別"))), 133);
    qobject_cast<QMdiSubWindow*>(w->parentWidget())->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !TvlForm::OpenForms().contains(w); }, 5000));

    TfrmStorage* again = OpenFromMenu();
    ASSERT_NE(again, nullptr);
    auto* list2 = Control<TvlListView>(again, "lstObject");
    EXPECT_EQ(list2->columnWidth(Column(list2, QStringLiteral("種別"))), 133);
    EXPECT_GE(Column(list2, QStringLiteral("EXTENT SIZE")), 0);
    Control<QTabWidget>(again, "pagStorage")->setCurrentIndex(1);
    EXPECT_EQ(list2->columnWidth(Column(list2, QStringLiteral("ファイル名"))), 321);
}

}  // namespace

// MariaDB lists its system tablespace (ibdata1) and its other tablespaces of its own beside the
// file-per-table ones, as its catalog holds them; it runs no tablespace statement, so every
// command that would send one stays off and says why, in the list and in the editor.
TEST_F(StorageListTest, Issue137_MariaDBShowsItsOwnTablespacesAndOffersOnlyWhatItRuns)
{
    TfrmObject* owner = OpenWindow();
    ASSERT_NE(owner, nullptr);
    TfrmStorage* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    auto* list = Control<TvlListView>(w, "lstObject");
    ChooseUnit(w, QStringLiteral("B"));
    // A second session reads what the server holds.
    db::Query spaces(m_admin, QStringLiteral("select name, file_size, filename from information_schema.innodb_sys_tablespaces "
                                             "where instr(name, '/') = 0"));
    const auto own = spaces.open();
    own->fetchAll();
    ASSERT_GT(own->recordCount(), 0);
    QStringList files;
    for (qsizetype r = 0; r < own->recordCount(); ++r) {
        const QString name = own->value(r, 0).toString();
        SCOPED_TRACE(name.toStdString());
        ASSERT_NE(Row(list, name), nullptr);
        EXPECT_EQ(Cell(list, name, QStringLiteral("ENGINE")), QStringLiteral("InnoDB"));
        EXPECT_EQ(Cell(list, name, QStringLiteral("サイズ")).trimmed(),
                  QLocale(QLocale::English).toString(own->value(r, 1).toLongLong()));
        // What it uses MariaDB does not say: no figure, no bar.
        EXPECT_TRUE(Cell(list, name, QStringLiteral("使用済")).trimmed().isEmpty());
        EXPECT_EQ(BarEnds(list, name).second, list->palette().base().color());
        files << own->value(r, 2).toString();
    }
    EXPECT_EQ(Cell(list, QStringLiteral("innodb_system"), QStringLiteral("種別")), QStringLiteral("System"));

    const QString refusal = QStringLiteral("MariaDB ではテーブルスペースを作成・変更・削除できません "
                                           "(CREATE / ALTER / DROP TABLESPACE がありません)。");
    auto* note = Control<QLabel>(w, "lblServerNote");
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(note->text().startsWith(refusal)) << note->text().toStdString();
    for (const char* name : {"actNew", "actOpen", "actScript", "actDelete", "actActive", "actInactive"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Enabled(w, name));
        EXPECT_EQ(Control<QAction>(w, name)->toolTip(), refusal);
    }
    Select(list, {QStringLiteral("innodb_system")});
    EXPECT_EQ(EnabledCommands(w), QStringList{"actOutputExcel"});
    Control<QAction>(w, "actNew")->trigger();
    for (TvlForm* f : TvlForm::OpenForms())
        EXPECT_EQ(qobject_cast<TfrmTBS*>(f), nullptr) << "a tablespace window opened";

    QTest::mouseClick(Control<QTabWidget>(w, "pagStorage")->tabBar(), Qt::LeftButton, {},
                      Control<QTabWidget>(w, "pagStorage")->tabBar()->tabRect(1).center());
    for (const QString& file : files)
        EXPECT_TRUE(QTest::qWaitFor([&] { return Row(list, file) != nullptr; }, 5000)) << file.toStdString();

    // The editor, reached through the connection window, only shows: it says why, its compile is
    // off, and the question of a changed page sends nothing either.
    QWidget* editor = owner->OpenObject(otTablespace, QString(), QString(), omDefine, false, 0, QString());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(Control<QLabel>(editor, "lblServerNote")->text(), refusal);
    EXPECT_FALSE(Control<QLabel>(editor, "lblServerNote")->isHidden());
    QAction* compile = Control<QAction>(editor, "actCompile");
    QTest::keyClicks(Control<QLineEdit>(editor, "txtName"), QStringLiteral("ts137"));
    EXPECT_FALSE(compile->isEnabled());
    EXPECT_EQ(compile->toolTip(), refusal);
    QStringList texts;
    {
        testsupport::DialogAnswers answers(QStringList{QStringLiteral("Yes"), QStringLiteral("OK")});
        auto* pages = Control<QTabWidget>(editor, "pagObject");
        pages->setCurrentIndex(pages->indexOf(Control<QWidget>(editor, "tabSource")));
        texts = answers.Texts;
    }
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[1], refusal);
    EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from mysql.general_log where thread_id = %1 and "
                                        "argument like '%%tablespace%%ts137%%'")
                             .arg(owner->dbsMain().threadId())),
              QStringLiteral("0"));
    testsupport::DialogAnswers answers({QStringLiteral("No")});
    editor->parentWidget()->close();
}
