// The index and constraint windows against the sandbox, driven by clicks and keys: a definition
// read into the controls, a change compiled through the execution window and read back from the
// catalog, a refused change that leaves the old definition, and the script output.
#include "connections/fobjectfixture.h"

#include "connections/fddlexec.h"
#include "core/vlconst.h"
#include "core/vlstrutil.h"
#include "db/dataset.h"
#include "db/query.h"
#include "editors/index/fconst.h"
#include "editors/index/findex.h"
#include "mainwin/fmain.h"
#include "ui/vlmemo.h"
#include "support/control.h"
#include "support/definitionwatch.h"
#include "support/modalanswer.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QLineEdit>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

using testsupport::Control;

namespace {

class IndexWindowTest : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        ObjectWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        TfrmIndex::Register();
        TfrmConst::Register();
        G_Option.ShowDDL = false;
        G_Option.CloseDDL = true;
        m_owner = OpenWindow();
        Admin(QStringLiteral("use ") + Quoted(m_database));
        Admin(QStringLiteral("create table parent (pid int not null primary key, pcode int not null,"
                             " unique key pk2 (pcode))"));
        Admin(QStringLiteral("insert into parent values (1, 10), (2, 20)"));
        Admin(QStringLiteral("create table `order` (id int not null primary key, `a b` varchar(40), name varchar(40),"
                             " n int, constraint `order` foreign key (n) references parent (pid) on delete cascade,"
                             " unique key `u q` (`a b`(10), id))"));
        Admin(QStringLiteral("insert into `order` values (1, 'x', 'same', 1), (2, 'y', 'same', 2)"));
        // A finished execution window that stays open after a failure is closed as a user would:
        // 継続 where it is offered, else 中止 (and Yes to its question).
        StartCloser();
    }

    void StartCloser()
    {
        m_closer.start([](TfrmDDLExec* w, QPushButton* cancel, bool done) {
            auto* ok = w->findChild<QPushButton*>(QStringLiteral("btnOK"));
            if (!done && ok && ok->isEnabled()) {
                ok->click();
                return;
            }
            if (!done)
                testsupport::AnswerWith(QStringLiteral("Yes"));
            cancel->click();
        });
    }

    void TearDown() override
    {
        m_closer.stop();
        ObjectWindowTest::TearDown();
    }

    static void Trigger(QWidget* Window, const char* Action)
    {
        auto* action = Window->findChild<QAction*>(QLatin1String(Action));
        ASSERT_NE(action, nullptr) << Action;
        ASSERT_TRUE(action->isEnabled()) << Action;
        auto* bar = Control<QToolBar>(Window, "tolCmd");
        QWidget* button = bar->widgetForAction(action);
        ASSERT_NE(button, nullptr) << Action;
        if (button->isVisible())
            QTest::mouseClick(button, Qt::LeftButton);
        else
            action->trigger();
    }

    static QStringList Items(QListWidget* List)
    {
        QStringList out;
        for (int i = 0; i < List->count(); ++i)
            out << List->item(i)->text();
        return out;
    }

    QString Stat(const QString& Index)
    {
        return AdminValue(QStringLiteral("select group_concat(concat(column_name, ':', ifnull(sub_part, '-'), ':',"
                                         " non_unique, ':', index_comment) order by seq_in_index) from"
                                         " information_schema.statistics where table_schema = '%1' and table_name ="
                                         " 'order' and index_name = '%2'")
                              .arg(m_database, Index));
    }

    // Compile with the execution window read as CompileThroughExecWindow reads it, while this
    // fixture's own reader stands aside.
    QString CompileWatched(QWidget* Window, testsupport::DefinitionWatch& Watch)
    {
        m_closer.stop();
        const QString log = CompileThroughExecWindow(Window, &Watch);
        StartCloser();
        return log;
    }

    QString ShowCreateTable(const QString& Schema, const QString& Table)
    {
        // Refused inserts of the watch take AUTO_INCREMENT values: the counter is no part of it.
        auto ds = m_admin.openDataSet(QStringLiteral("show create table %1.%2").arg(Quoted(Schema), Quoted(Table)));
        return ds->value(0, 1).toString().remove(QRegularExpression(QStringLiteral(" AUTO_INCREMENT=\\d+")));
    }

    TfrmObject* m_owner = nullptr;
    ExecWindowCloser m_closer;
};

TEST_F(IndexWindowTest, Issue40_IndexWindowShowsPrefixAndAppliesAChangeInOneStatement)
{
    VLM_REQUIRE_SERVER();
    QWidget* w = m_owner->OpenObject(otIndex, m_database, QStringLiteral("u q"), omDefine, false, 0, QStringLiteral("order"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), TfrmIndex::CaptionFor(m_database, QStringLiteral("order"), QStringLiteral("u q"), m_owner->SID()));
    // MariaDB reads as 5.7: no functional type; from 10.6 it ignores indexes, which the
    // visibility box shows, and from 10.8 it keeps descending parts, which the check list marks.
    auto* list = Control<QListWidget>(w, "lstIdxColCheck");
    EXPECT_TRUE(Control<QListWidget>(w, "lstIdxCol")->isHidden());
    EXPECT_EQ(Items(list), QStringList({"a b(10)", "id"}));
    EXPECT_TRUE(Control<QCheckBox>(w, "chkUnique")->isChecked());
    EXPECT_FALSE(Control<QCheckBox>(w, "chkVisibility")->isHidden());
    EXPECT_TRUE(Control<QCheckBox>(w, "chkVisibility")->isChecked());
    EXPECT_EQ(Control<QComboBox>(w, "cmbIndexType")->count(), 3);
    EXPECT_FALSE(w->findChild<QAction*>(QStringLiteral("actCompile"))->isEnabled());

    QTest::mouseClick(Control<QLineEdit>(w, "txtComment"), Qt::LeftButton);
    QTest::keyClicks(Control<QLineEdit>(w, "txtComment"), QStringLiteral("note"));
    Trigger(w, "actCompile");
    EXPECT_EQ(Stat(QStringLiteral("u q")), QStringLiteral("a b:10:0:note,id:-:0:note"));
    EXPECT_EQ(Items(list), QStringList({"a b(10)", "id"}));

    // A unique index onto duplicate values: the server refuses, the old index stays.
    list->item(0)->setSelected(true);
    list->item(1)->setSelected(true);
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(list->count(), 0);
    auto* columns = Control<QListWidget>(w, "lstTabCol");
    columns->clearSelection();
    columns->findItems(QStringLiteral("name"), Qt::MatchExactly).first()->setSelected(true);
    QTest::mouseClick(Control<QToolButton>(w, "btnIns"), Qt::LeftButton);
    EXPECT_EQ(Items(list), QStringList({"name"}));
    Trigger(w, "actCompile");
    EXPECT_EQ(TfrmDDLExec::ErrorCount(), 1);
    EXPECT_EQ(Stat(QStringLiteral("u q")), QStringLiteral("a b:10:0:note,id:-:0:note"));
    // The window keeps the refused edit for the user to mend; 戻す brings the old index back.
    EXPECT_EQ(Items(list), QStringList({"name"}));
    EXPECT_TRUE(qobject_cast<TvlForm*>(w)->Modified());
    testsupport::AnswerWith(QStringLiteral("Yes"));
    Trigger(w, "actRefresh");
    EXPECT_EQ(Items(list), QStringList({"a b(10)", "id"}));
}

// Shown in the main window, the table's schema box is wide enough to read the schema name.
TEST_F(IndexWindowTest, Issue40_SchemaBoxShowsTheWholeSchemaName)
{
    VLM_REQUIRE_SERVER();
    m_main->resize(1300, 900);
    ASSERT_TRUE(testsupport::ShowMainCancellingLogon(m_main.get()));
    QWidget* w = m_owner->OpenObject(otIndex, m_database, QStringLiteral("u q"), omDefine, false, 0, QStringLiteral("order"));
    ASSERT_NE(w, nullptr);
    auto* schema = Control<QComboBox>(w, "cmbTableOwner");
    const int text = schema->fontMetrics().horizontalAdvance(schema->currentText());
    // The layout settles on posted events: wait for it rather than for a span of time.
    (void)QTest::qWaitFor([&] { return schema->isVisible() && schema->lineEdit()->width() > text; }, 20000);
    ASSERT_TRUE(schema->isVisible());
    EXPECT_GT(schema->lineEdit()->width(), text) << "a box of " << schema->lineEdit()->width() << " pixels for "
                                                 << text << " pixels of text";
}

TEST_F(IndexWindowTest, Issue40_NewIndexChecksThenCreatesAndScriptRecreatesIt)
{
    VLM_REQUIRE_SERVER();
    QWidget* w = m_owner->OpenObject(otIndex, m_database, QString(), omDefine, false, 0, QStringLiteral("order"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("INDEX - 新規"));
    QTest::keyClicks(Control<QLineEdit>(w, "txtName"), QStringLiteral("ix-n"));
    {
        QString seen;
        testsupport::AnswerWith(QStringLiteral("OK"), &seen);
        Trigger(w, "actCompile");
        EXPECT_EQ(seen, QStringLiteral("インデックス列を指定して下さい。"));
    }
    auto* columns = Control<QListWidget>(w, "lstTabCol");
    ASSERT_EQ(Items(columns), QStringList({"id", "a b", "name", "n"}));
    // The buttons between the lists show which way they move a column.
    for (const char* name : {"btnIns", "btnDel"}) {
        auto* button = Control<QToolButton>(w, name);
        EXPECT_FALSE(button->icon().isNull() && button->text().isEmpty()) << name << " is blank";
    }
    columns->setCurrentRow(3);
    QTest::keyClick(columns, Qt::Key_Return);
    Trigger(w, "actCompile");
    EXPECT_EQ(Stat(QStringLiteral("ix-n")), QStringLiteral("n:-:1:"));
    EXPECT_EQ(w->windowTitle(), TfrmIndex::CaptionFor(m_database, QStringLiteral("order"), QStringLiteral("ix-n"), m_owner->SID()));

    QBuffer memory;
    memory.open(QIODevice::WriteOnly);
    m_owner->OutputScript(otIndex, m_database, QStringLiteral("u q"), memory, QString(), QString(), QStringLiteral("order"));
    const QByteArray bytes = memory.data();
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    // No storage type: the server's own CREATE TABLE text shows none for this index.
    EXPECT_EQ(text.toStdString(), QStringLiteral("create unique index `u q`\r\non `order`\r\n(`a b`(10), %1)\r\n;\r\n")
                                      .arg(QuoteIdentifierIfNeeded(QStringLiteral("id")))
                                      .toStdString());
    // The script re-creates the index on a copy of the table.
    Admin(QStringLiteral("create table copy1 like `order`"));
    Admin(QStringLiteral("alter table copy1 drop index `u q`"));
    QString onCopy = text;
    onCopy.replace(QStringLiteral("on `order`"), QStringLiteral("on copy1"));
    onCopy.remove(QStringLiteral("\r\n;\r\n"));
    Admin(onCopy);
    EXPECT_EQ(AdminValue(QStringLiteral("select group_concat(concat(column_name, ':', ifnull(sub_part, '-'), ':', non_unique)"
                                        " order by seq_in_index) from information_schema.statistics where table_schema ="
                                        " '%1' and table_name = 'copy1' and index_name = 'u q'")
                             .arg(m_database)),
              QStringLiteral("a b:10:0,id:-:0"));
    // An index the catalog does not hold writes nothing.
    QBuffer none;
    none.open(QIODevice::WriteOnly);
    m_owner->OutputScript(otInvisibleIndex, m_database, QStringLiteral("nosuch"), none, QString(), QString(), QStringLiteral("order"));
    EXPECT_TRUE(none.data().isEmpty());
}

// MariaDB's ignored index in a second database: the window shows it invisible, a change keeps it
// ignored, the box makes it used again, and its script writes IGNORED. The login database's
// table of the same name and its index are left as they were.
TEST_F(IndexWindowTest, Issue123_IgnoredIndexKeptChangedAndScripted)
{
    VLM_REQUIRE_SERVER();
    const QString other = m_database + QStringLiteral("_x");
    CreateDatabase(other);
    for (const QString& db : {other, m_database})
        Admin(QStringLiteral("create table %1.t (id int primary key, a int, key ka (a))").arg(Quoted(db)));
    Admin(QStringLiteral("alter table %1.t alter index ka ignored").arg(Quoted(other)));
    const auto state = [&](const QString& Db) {
        return AdminValue(QStringLiteral("select concat(ignored, ':', index_comment) from information_schema.statistics "
                                         "where table_schema = '%1' and table_name = 't' and index_name = 'ka'")
                              .arg(Db));
    };
    QWidget* w = m_owner->OpenObject(otIndex, other, QStringLiteral("ka"), omDefine, false, 0, QStringLiteral("t"));
    ASSERT_NE(w, nullptr);
    auto* visible = Control<QCheckBox>(w, "chkVisibility");
    EXPECT_FALSE(visible->isHidden());
    EXPECT_FALSE(visible->isChecked());

    // A changed comment re-creates the index: still ignored.
    QTest::mouseClick(Control<QLineEdit>(w, "txtComment"), Qt::LeftButton);
    QTest::keyClicks(Control<QLineEdit>(w, "txtComment"), QStringLiteral("note"));
    Trigger(w, "actCompile");
    EXPECT_EQ(state(other), QStringLiteral("YES:note"));

    // Its script writes what the server needs to make it again as it is.
    QBuffer memory;
    memory.open(QIODevice::WriteOnly);
    m_owner->OutputScript(otIndex, other, QStringLiteral("ka"), memory, QString(), QString(), QStringLiteral("t"));
    const QByteArray bytes = memory.data();
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nignored\r\n"))) << text.toStdString();
    Admin(QStringLiteral("drop index ka on %1.t").arg(Quoted(other)));
    Admin(QStringLiteral("use ") + Quoted(other));
    QString script = text;
    Admin(script.remove(QStringLiteral("\r\n;\r\n")));
    Admin(QStringLiteral("use ") + Quoted(m_database));
    EXPECT_EQ(state(other), QStringLiteral("YES:note"));

    // The box ticked: used again.
    visible->click();
    Trigger(w, "actCompile");
    EXPECT_EQ(state(other), QStringLiteral("NO:note"));
    EXPECT_EQ(state(m_database), QStringLiteral("NO:"));
}

TEST_F(IndexWindowTest, Issue40_ConstraintWindowChangesAForeignKeyAndRestoresItWhenTheNewOneFails)
{
    VLM_REQUIRE_SERVER();
    QWidget* w = m_owner->OpenObject(otConstraint, m_database, QStringLiteral("order"), omDefine, false, 0,
                                     QStringLiteral("order"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Control<QComboBox>(w, "cmbConstType")->currentText(), QStringLiteral("FOREIGN KEY"));
    EXPECT_EQ(Control<QComboBox>(w, "cmbOnDelete")->currentText(), QStringLiteral("CASCADE"));
    auto* grid = Control<QTableWidget>(w, "grdForeign");
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("pid"));
    auto* column = qobject_cast<QComboBox*>(grid->cellWidget(0, 1));
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->currentText(), QStringLiteral("n"));

    Control<QComboBox>(w, "cmbOnDelete")->setCurrentText(QStringLiteral("SET NULL"));
    Trigger(w, "actCompile");
    EXPECT_EQ(AdminValue(QStringLiteral("select concat(delete_rule, ':', update_rule) from"
                                        " information_schema.referential_constraints where constraint_schema = '%1'"
                                        " and constraint_name = 'order'")
                             .arg(m_database)),
              QStringLiteral("SET NULL:RESTRICT"));

    // Onto a column whose values the parent lacks: the add fails and the old key comes back.
    column = qobject_cast<QComboBox*>(grid->cellWidget(0, 1));
    column->setCurrentText(QStringLiteral("id"));
    Admin(QStringLiteral("update `order` set id = 7 where id = 2"));
    Trigger(w, "actCompile");
    EXPECT_EQ(AdminValue(QStringLiteral("select concat(column_name, ':', referenced_column_name) from"
                                        " information_schema.key_column_usage where constraint_schema = '%1'"
                                        " and constraint_name = 'order'")
                             .arg(m_database)),
              QStringLiteral("n:pid"));
    // The window keeps the refused edit for the user to mend; 戻す reads the old key again.
    EXPECT_EQ(qobject_cast<QComboBox*>(grid->cellWidget(0, 1))->currentText(), QStringLiteral("id"));
    EXPECT_TRUE(qobject_cast<TvlForm*>(w)->Modified());
    testsupport::AnswerWith(QStringLiteral("Yes"));
    Trigger(w, "actRefresh");
    EXPECT_EQ(qobject_cast<QComboBox*>(grid->cellWidget(0, 1))->currentText(), QStringLiteral("n"));
}

TEST_F(IndexWindowTest, Issue40_NewUniqueConstraintWithQuotedNameThenDelete)
{
    VLM_REQUIRE_SERVER();
    QWidget* w = m_owner->OpenObject(otConstraint, m_database, QString(), omDefine, false, 0, QStringLiteral("order"));
    ASSERT_NE(w, nullptr);
    auto* name = Control<QLineEdit>(w, "txtName");
    EXPECT_EQ(name->text(), QStringLiteral("PRIMARY"));
    EXPECT_FALSE(name->isEnabled());
    auto* type = Control<QComboBox>(w, "cmbConstType");
    // MariaDB reads as 5.7: no CHECK type.
    EXPECT_EQ(type->count(), 3);
    type->setCurrentIndex(ckUnique);
    emit type->activated(ckUnique);
    EXPECT_TRUE(name->text().isEmpty());
    EXPECT_TRUE(name->isEnabled());
    {
        QString seen;
        QTest::keyClicks(name, QStringLiteral("a b"));
        testsupport::AnswerWith(QStringLiteral("OK"), &seen);
        Trigger(w, "actCompile");
        EXPECT_EQ(seen, QStringLiteral("列を指定して下さい。"));
    }
    EXPECT_EQ(Items(Control<QListWidget>(w, "lstTabCol")), QStringList({"id", "a b", "name", "n"}));
    Control<QToolButton>(w, "btnInsAll")->click();
    Control<QToolButton>(w, "btnInsAll")->click();
    EXPECT_EQ(Items(Control<QListWidget>(w, "lstIdxCol")), QStringList({"id", "a b", "name", "n"}));
    Trigger(w, "actCompile");
    EXPECT_EQ(AdminValue(QStringLiteral("select group_concat(column_name order by seq_in_index) from"
                                        " information_schema.statistics where table_schema = '%1' and table_name ="
                                        " 'order' and index_name = 'a b'")
                             .arg(m_database)),
              QStringLiteral("id,a b,name,n"));

    testsupport::DialogAnswers answers({QStringLiteral("Yes"), QStringLiteral("OK")});
    Trigger(w, "actDelete");
    EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from information_schema.table_constraints where"
                                        " constraint_schema = '%1' and constraint_name = 'a b'")
                             .arg(m_database)),
              QStringLiteral("0"));
}

// The storage type is the table's engine's choice, on MariaDB as on MySQL 8: an InnoDB index
// stays BTREE whatever USING says (while SHOW CREATE TABLE would repeat a USING HASH), a MEMORY
// index may be either. The tables are in a second database; the login database has tables of
// the same names with the engines the other way round.
TEST_F(IndexWindowTest, Issue137_StorageChoiceFollowsTheEngine)
{
    VLM_REQUIRE_SERVER();
    const QString other = m_database + QStringLiteral("_x");
    CreateDatabase(other);
    for (const auto& [db, innoDB, memory] : {std::tuple{other, "ti", "tm"}, std::tuple{m_database, "tm", "ti"}}) {
        Admin(QStringLiteral("create table %1.%2 (id int not null primary key, a int) engine=InnoDB").arg(Quoted(db), QLatin1String(innoDB)));
        Admin(QStringLiteral("create table %1.%2 (id int not null primary key, a int) engine=MEMORY").arg(Quoted(db), QLatin1String(memory)));
    }
    const auto createTable = [&](const QString& Table) {
        db::Query query(m_admin, QStringLiteral("show create table %1.%2").arg(Quoted(other), Table));
        const auto rows = query.open();
        return rows->recordCount() ? rows->value(0, 1).toString() : QString();
    };
    for (const QString table : {QStringLiteral("ti"), QStringLiteral("tm")}) {
        SCOPED_TRACE(table.toStdString());
        const bool memory = table == QLatin1String("tm");
        QWidget* w = m_owner->OpenObject(otIndex, other, QString(), omDefine, false, 0, table);
        ASSERT_NE(w, nullptr);
        auto* type = Control<QComboBox>(w, "cmbIndexType");
        const int normal = type->findText(QStringLiteral("通常索引"));
        ASSERT_GE(normal, 0);
        type->setCurrentIndex(normal);
        emit type->activated(normal);
        auto* hash = Control<QRadioButton>(w, "rdoHASH");
        EXPECT_EQ(Control<QWidget>(w, "rdoTreeHash")->isEnabled(), memory);
        EXPECT_TRUE(Control<QRadioButton>(w, "rdoBTREE")->isChecked());
        QTest::mouseClick(hash, Qt::LeftButton, {}, QPoint(4, hash->height() / 2));
        EXPECT_EQ(hash->isChecked(), memory);
        QTest::keyClicks(Control<QLineEdit>(w, "txtName"), QStringLiteral("ix137"));
        auto* columns = Control<QListWidget>(w, "lstTabCol");
        columns->setCurrentRow(int(Items(columns).indexOf(QStringLiteral("a"))));
        QTest::keyClick(columns, Qt::Key_Return);
        Trigger(w, "actCompile");
        // What the server holds, and what its CREATE text says, agree with the window.
        EXPECT_EQ(AdminValue(QStringLiteral("select index_type from information_schema.statistics where table_schema = "
                                            "'%1' and table_name = '%2' and index_name = 'ix137'")
                                 .arg(other, table)),
                  memory ? QStringLiteral("HASH") : QStringLiteral("BTREE"));
        const QString create = createTable(table);
        const qsizetype at = create.indexOf(QStringLiteral("KEY `ix137`"));
        ASSERT_GE(at, 0) << create.toStdString();
        EXPECT_EQ(create.mid(at, create.indexOf(u'\n', at) - at).contains(QStringLiteral("USING HASH")), memory)
            << create.toStdString();

        // A primary key in the constraint window has the same choice; a unique key may be a hash
        // of its parts on any engine (MariaDB's long unique).
        QWidget* c = m_owner->OpenObject(otConstraint, other, QString(), omDefine, false, 0, table);
        ASSERT_NE(c, nullptr);
        auto* kind = Control<QComboBox>(c, "cmbConstType");
        EXPECT_EQ(Control<QWidget>(c, "rdoTreeHash")->isEnabled(), memory);
        kind->setCurrentIndex(ckUnique);
        emit kind->activated(ckUnique);
        EXPECT_TRUE(Control<QWidget>(c, "rdoTreeHash")->isEnabled());
        kind->setCurrentIndex(ckForeign);
        emit kind->activated(ckForeign);
        EXPECT_FALSE(Control<QWidget>(c, "rdoTreeHash")->isEnabled());
        // Left unsaved, as a user who only looked would.
        testsupport::DialogAnswers answers({QStringLiteral("No")});
        c->parentWidget()->close();
    }
}

// The ソース page of an existing index in a second database (a decoy of the same name in the
// login one): a changed text replaces the index in one ALTER TABLE, so that while a second session
// asks every few milliseconds whether it stands and a third inserts duplicates it must refuse, it
// never goes missing: through a compile that succeeds and one the server refuses (duplicates on
// the new key) with its execution window left open.
TEST_F(IndexWindowTest, Issue133_SourcePageReplacesTheIndexInOneStatement)
{
    VLM_REQUIRE_SERVER();
    const QString other = m_database + QStringLiteral("_b");
    CreateDatabase(other);
    const QString o = Quoted(other);
    Admin(QStringLiteral("create table %1.t (id int auto_increment primary key, a int, b int, unique key ux (a) comment 'old')")
              .arg(o));
    Admin(QStringLiteral("insert into %1.t (a, b) values (1, 1), (2, 1)").arg(o));
    Admin(QStringLiteral("create table t (id int primary key, a int, b int, unique key ux (b))"));
    const QString decoy = ShowCreateTable(m_database, QStringLiteral("t"));
    testsupport::DefinitionWatch watch(
        {testsupport::ExpectValue(QStringLiteral("index stands"),
                                  {QStringLiteral("select count(distinct index_name) from information_schema.statistics "
                                                  "where table_schema = '%1' and table_name = 't' and index_name = 'ux'")
                                       .arg(other)},
                                  QStringLiteral("1")),
         testsupport::ExpectRefused(QStringLiteral("duplicate refused"),
                                    {QStringLiteral("insert into %1.t (a, b) values (1, 5)").arg(o)})});
    watch.Start();

    // The log of a run that succeeds is read too.
    G_Option.CloseDDL = false;
    QWidget* w = m_owner->OpenObject(otIndex, other, QStringLiteral("ux"), omSource, false, 0, QStringLiteral("t"));
    ASSERT_NE(w, nullptr);
    TvlMemo* source = Control<QWidget>(w, "fraSourceMemo")->findChild<TvlMemo*>();
    const QString text = source->text();
    ASSERT_TRUE(text.contains(QStringLiteral("comment 'old'"))) << text.toStdString();
    source->setText(QString(text).replace(QStringLiteral("comment 'old'"), QStringLiteral("comment 'new'")));
    const QString done = CompileWatched(w, watch);
    EXPECT_TRUE(done.contains(QStringLiteral("alter table"))) << done.toStdString();
    EXPECT_FALSE(done.contains(QStringLiteral("drop index ux on"))) << done.toStdString();
    // Only the comment changed: no storage type the key did not have.
    EXPECT_TRUE(ShowCreateTable(other, QStringLiteral("t")).contains(QStringLiteral("UNIQUE KEY `ux` (`a`) COMMENT 'new'\n")))
        << ShowCreateTable(other, QStringLiteral("t")).toStdString();

    const QString before = ShowCreateTable(other, QStringLiteral("t"));
    const QString refused = QString(source->text()).replace(QRegularExpression(QStringLiteral("\\(`?a`?\\)")),
                                                            QStringLiteral("(b)"));
    ASSERT_NE(refused, source->text());
    source->setText(refused);
    const QString log = CompileWatched(w, watch);
    watch.Stop();
    EXPECT_TRUE(log.contains(QString::fromUtf8("《エラー》"))) << log.toStdString();
    EXPECT_EQ(ShowCreateTable(other, QStringLiteral("t")).toStdString(), before.toStdString());
    EXPECT_EQ(ShowCreateTable(m_database, QStringLiteral("t")).toStdString(), decoy.toStdString());
    EXPECT_TRUE(watch.Clean());
    qobject_cast<TvlForm*>(w)->SetModified(false);
}

// A CHECK constraint on MariaDB, which drops one with DROP CONSTRAINT: a change goes as one ALTER
// TABLE in that form, so the window can change one at all, and while rows that break both the
// old and the new check are refused throughout, the check never goes missing, also while the
// refused change's execution window stands open.
TEST_F(IndexWindowTest, Issue133_CheckConstraintChangedInOneStatementInMariaDBsForm)
{
    VLM_REQUIRE_SERVER();
    const QString other = m_database + QStringLiteral("_b");
    CreateDatabase(other);
    const QString o = Quoted(other);
    Admin(QStringLiteral("create table %1.c (id int auto_increment primary key, a int, constraint chk_a check (a > 0))").arg(o));
    Admin(QStringLiteral("insert into %1.c (a) values (1), (5)").arg(o));
    Admin(QStringLiteral("create table c (id int primary key, a int, constraint chk_a check (a < 100))"));
    const QString decoy = ShowCreateTable(m_database, QStringLiteral("c"));
    testsupport::DefinitionWatch watch(
        {testsupport::ExpectValue(QStringLiteral("check stands"),
                                  {QStringLiteral("select count(*) from information_schema.check_constraints where "
                                                  "constraint_schema = '%1' and table_name = 'c' and constraint_name = 'chk_a'")
                                       .arg(other)},
                                  QStringLiteral("1")),
         testsupport::ExpectRefused(QStringLiteral("negative refused"),
                                    {QStringLiteral("insert into %1.c (a) values (-5)").arg(o)})});
    watch.Start();
    QWidget* w = m_owner->OpenObject(otConstraint, other, QStringLiteral("chk_a"), omDefine, false, 0, QStringLiteral("c"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Control<QComboBox>(w, "cmbConstType")->currentText(), QStringLiteral("CHECK"));
    // MariaDB has no NOT ENFORCED: the box is not offered.
    EXPECT_FALSE(Control<QCheckBox>(w, "chkEnabled")->isVisible() && Control<QCheckBox>(w, "chkEnabled")->isEnabled());
    TvlMemo* clause = Control<QWidget>(w, "fraMemo")->findChild<TvlMemo*>();
    clause->setText(QStringLiteral("`a` > -1"));
    const QString done = CompileWatched(w, watch);
    EXPECT_FALSE(done.contains(QString::fromUtf8("《エラー》"))) << done.toStdString();
    EXPECT_TRUE(ShowCreateTable(other, QStringLiteral("c")).contains(QStringLiteral("CONSTRAINT `chk_a` CHECK (`a` > -1)")))
        << ShowCreateTable(other, QStringLiteral("c")).toStdString();

    const QString before = ShowCreateTable(other, QStringLiteral("c"));
    clause->setText(QStringLiteral("`a` > 1"));
    const QString log = CompileWatched(w, watch);
    watch.Stop();
    EXPECT_TRUE(log.contains(QString::fromUtf8("《エラー》"))) << log.toStdString();
    EXPECT_EQ(ShowCreateTable(other, QStringLiteral("c")).toStdString(), before.toStdString());
    EXPECT_EQ(ShowCreateTable(m_database, QStringLiteral("c")).toStdString(), decoy.toStdString());
    EXPECT_TRUE(watch.Clean());
    qobject_cast<TvlForm*>(w)->SetModified(false);
}

// A foreign key that keeps its name, which MariaDB cannot drop and add in one ALTER TABLE: the new
// key is added under a name of its own in the statement that drops the old one, then takes the
// name back in a second, so that some key between the two tables refuses orphan rows at every
// moment: through a compile that succeeds and one whose key the rows break, its execution window
// left open. Afterwards the table is exactly as expected.
TEST_F(IndexWindowTest, Issue133_ForeignKeyNeverLetsAnOrphanIn)
{
    VLM_REQUIRE_SERVER();
    const QString other = m_database + QStringLiteral("_b");
    CreateDatabase(other);
    const QString o = Quoted(other);
    Admin(QStringLiteral("create table %1.p (id int primary key)").arg(o));
    Admin(QStringLiteral("insert into %1.p values (1), (2)").arg(o));
    Admin(QStringLiteral("create table %1.c (id int auto_increment primary key, pid int, q int, "
                         "constraint fk foreign key (pid) references p (id))").arg(o));
    Admin(QStringLiteral("insert into %1.c (pid, q) values (1, 1), (2, 99)").arg(o));
    Admin(QStringLiteral("create table c (id int primary key, pid int, constraint fk foreign key (pid) references parent (pid))"));
    const QString decoy = ShowCreateTable(m_database, QStringLiteral("c"));
    testsupport::DefinitionWatch watch(
        {testsupport::ExpectValue(QStringLiteral("a key from c.pid to p.id stands"),
                                  {QStringLiteral("select count(*) from information_schema.key_column_usage where "
                                                  "table_schema = '%1' and table_name = 'c' and column_name = 'pid' and "
                                                  "referenced_table_name = 'p' and referenced_column_name = 'id'")
                                       .arg(other)},
                                  QStringLiteral("1")),
         testsupport::ExpectRefused(QStringLiteral("orphan refused"),
                                    {QStringLiteral("insert into %1.c (pid, q) values (999, 1)").arg(o)})});
    watch.Start();
    QWidget* w = m_owner->OpenObject(otConstraint, other, QStringLiteral("fk"), omDefine, false, 0, QStringLiteral("c"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Control<QComboBox>(w, "cmbConstType")->currentText(), QStringLiteral("FOREIGN KEY"));
    Control<QComboBox>(w, "cmbOnDelete")->setCurrentText(QStringLiteral("CASCADE"));
    const QString done = CompileWatched(w, watch);
    EXPECT_FALSE(done.contains(QString::fromUtf8("《エラー》"))) << done.toStdString();
    const QString changed = ShowCreateTable(other, QStringLiteral("c"));
    EXPECT_TRUE(changed.contains(QStringLiteral("CONSTRAINT `fk` FOREIGN KEY (`pid`) REFERENCES `p` (`id`) ON DELETE CASCADE")))
        << changed.toStdString();
    EXPECT_TRUE(changed.contains(QStringLiteral("KEY `fk` (`pid`)"))) << changed.toStdString();
    EXPECT_EQ(changed.count(QStringLiteral("CONSTRAINT")), 1) << changed.toStdString();

    // Onto a column whose values the parent lacks: refused, the key stays as it was.
    auto* grid = Control<QTableWidget>(w, "grdForeign");
    qobject_cast<QComboBox*>(grid->cellWidget(0, 1))->setCurrentText(QStringLiteral("q"));
    const QString log = CompileWatched(w, watch);
    watch.Stop();
    EXPECT_TRUE(log.contains(QString::fromUtf8("《エラー》"))) << log.toStdString();
    EXPECT_EQ(ShowCreateTable(other, QStringLiteral("c")).toStdString(), changed.toStdString());
    EXPECT_EQ(ShowCreateTable(m_database, QStringLiteral("c")).toStdString(), decoy.toStdString());
    EXPECT_TRUE(watch.Clean());
    qobject_cast<TvlForm*>(w)->SetModified(false);
}

}  // namespace
