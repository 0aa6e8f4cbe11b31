// The table window's DDL against the sandbox: CREATE texts for new tables, ALTER compiles run on
// the server and read back with SHOW CREATE TABLE, the edits that need a re-creation, the
// validation, printing to PDF and saving to a file.
#include "editors/table/tablewindowfixture.h"

#include "connections/fddlexec.h"
#include "core/vlconst.h"
#include "core/vloption.h"
#include "core/vlstrutil.h"
#include "editors/table/ftable.h"
#include "support/control.h"
#include "support/modalanswer.h"
#include "ui/vlctrls.h"
#include "ui/vlgrid.h"
#include "ui/vllistview.h"
#include "ui/vlprinter.h"

#include <QCheckBox>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <ostream>

// Readable failure output for the texts compared here.
inline void PrintTo(const QString& S, std::ostream* Os)
{
    *Os << '\n' << S.toStdString();
}
inline void PrintTo(const QStringList& S, std::ostream* Os)
{
    *Os << '\n' << S.join(QStringLiteral("\n<>")).toStdString();
}

using namespace testsupport;

namespace {

enum { K = TfrmTable::colKey, N = TfrmTable::colName, Ty = TfrmTable::colType, L = TfrmTable::colLength,
       NN = TfrmTable::colNotNull, Df = TfrmTable::colDefault, G = TfrmTable::colGenerated,
       Co = TfrmTable::colCollation, Cm = TfrmTable::colComment };

class TableDdlTest : public TableWindowFixture {
protected:
    // A new table's window with Rows typed into the grid (each row: column → text).
    TfrmTable* NewTable(const QString& name, const QList<QMap<int, QString>>& rows)
    {
        TfrmTable* t = Open(QString());
        auto* edit = Control<TvlStrEdit>(t, "txtName");
        edit->setText(name);
        emit edit->textEdited(name);
        TvlStringGrid* g = Grid(t);
        int r = 1;
        for (const auto& row : rows) {
            for (auto it = row.begin(); it != row.end(); ++it)
                g->SetEditText(it.key(), r, it.value());
            ++r;
        }
        return t;
    }
    static QString Create(TfrmTable* t)
    {
        QStringList lines;
        t->BuildCreateScript(lines);
        return lines.join(u'\n');
    }
    static QString Alter(TfrmTable* t)
    {
        QStringList lines;
        t->BuildAlterScript(lines);
        return lines.join(u'\n').replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }
};

// The column line's head: four blanks, the name and blanks up to 31 units.
QString Col(const QString& name, int blanks, const QString& def)
{
    return QStringLiteral("    ") + name + QString(blanks, u' ') + def;
}

TEST_F(TableDdlTest, Issue37_CreateTextsOfNewTables)
{
    const QString db = QuoteIdentifierIfNeeded(m_database);
    struct Case {
        const char* what;
        QList<QMap<int, QString>> rows;
        QStringList expected;
        bool serverTakes = true;
    };
    const QString wide31 = QString(31, u'x');
    const QString jp = QStringLiteral("名前");
    const QList<Case> cases = {
        {"two columns, the first as key",
         {{{N, "id"}, {Ty, "int"}, {K, "1"}}, {{N, "label"}, {Ty, "varchar"}, {L, "20"}, {Cm, "名前"}}},
         {"create table " + db + ".t", "(", Col("id", 29, "int not null,"),
          Col("label", 26, "varchar(20) comment '名前',"), "    primary key (id)", ")", ";"}},
        {"no key", {{{N, "a"}, {Ty, "int"}}, {{N, "b"}, {Ty, "int unsigned zerofill"}, {L, "5"}, {NN, "1"}}},
         {"create table " + db + ".t", "(", Col("a", 30, "int,"), Col("b", 30, "int(5) unsigned zerofill not null"), ")", ";"}},
        {"names 31 units and wider, full-width counting two",
         {{{N, wide31}, {Ty, "int"}}, {{N, jp}, {Ty, "int"}}, {{N, QString(16, QChar(0x540D))}, {Ty, "int"}}},
         {"create table " + db + ".t", "(", Col(wide31, 1, "int,"), Col("`" + jp + "`", 25, "int,"),
          Col("`" + QString(16, QChar(0x540D)) + "`", 1, "int"), ")", ";"}},
        {"defaults by type",
         {{{N, "s"}, {Ty, "varchar"}, {L, "10"}, {Df, "abc"}},
          {{N, "n"}, {Ty, "int"}, {Df, "0"}},
          {{N, "d"}, {Ty, "datetime"}, {Df, "Current_Timestamp"}},
          {{N, "e"}, {Ty, "int"}, {Df, "(1 + 1)"}},
          {{N, "q"}, {Ty, "varchar"}, {L, "10"}, {Df, "'x'"}}},
         {"create table " + db + ".t", "(", Col("s", 30, "varchar(10) default 'abc',"), Col("n", 30, "int default 0,"),
          Col("d", 30, "datetime default Current_Timestamp,"), Col("e", 30, "int default (1 + 1),"),
          Col("q", 30, "varchar(10) default 'x'"), ")", ";"}},
        {"generated column",
         {{{N, "a"}, {Ty, "varchar"}, {L, "10"}},
          {{N, "g"}, {Ty, "varchar"}, {L, "20"}, {Co, "utf8mb4_bin"}, {Df, "concat(a, 'x')"}, {G, "stored"}, {NN, "1"}}},
         {"create table " + db + ".t", "(", Col("a", 30, "varchar(10),"),
          Col("g", 30, "varchar(20) collate utf8mb4_bin generated always as (concat(a, 'x')) stored not null"), ")",
          ";"},
         false},  // MariaDB has no NOT NULL for generated columns
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TfrmTable* t = NewTable(QStringLiteral("t"), c.rows);
        const QString text = Create(t);
        EXPECT_EQ(text, c.expected.join(u'\n'));
        // Each text is one the server takes.
        if (c.serverTakes) {
            Admin(QStringLiteral("use ") + Quoted(m_database));
            Admin(QString(text).remove(QStringLiteral("\n;")));
            Admin(QStringLiteral("drop table t"));
        }
        Close(t);
    }
}

TEST_F(TableDdlTest, Issue37_NotEnforcedCheckAndCopyScripts)
{
    Admin(QStringLiteral("use ") + Quoted(m_database));
    Admin(QStringLiteral("create table p (k int primary key)"));
    Admin(QStringLiteral("create table t (id int primary key, k int, constraint uq unique (k), "
                         "constraint fk foreign key (k) references p (k), constraint ck check (k > 0)) comment 'c'"));
    TfrmTable* t = Open(QStringLiteral("t"));
    ASSERT_NE(t, nullptr);
    // The constraint as an 8.0.16 server reports a check that is not enforced.
    auto* tree = Control<TvlTreeView>(t, "lstConst");
    const QList<QTreeWidgetItem*> found = tree->findItems(QStringLiteral("ck"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    auto* ck = static_cast<TvlTreeNode*>(found[0]);
    ck->SetSubItems({QStringLiteral("CHECK"), QStringLiteral("(`k` > 0)"), QStringLiteral("DISABLED")});
    const QString db = QuoteIdentifierIfNeeded(m_database);
    const QString cols = Col("id", 29, "int(11) not null,") + "\n" + Col("k", 30, "int(11),");
    EXPECT_EQ(Create(t), "create table " + db + ".t\n(\n" + cols + "\n    constraint primary key (id),\n"
                             "    constraint uq unique (k),\n    constraint ck check (`k` > 0) not enforced,\n"
                             "    constraint fk foreign key (k) references " + db
                             + ".p (k)\n)\n;\nalter table " + db
                             + ".t comment = 'c'\n;");

    t->CopyDatabase = db;
    t->CopyTable = QStringLiteral("t2");
    t->CopyIndex = false;
    const QString copyCols = Col("id", 29, "int(11) not null,") + "\n" + Col("k", 30, "int(11)");
    EXPECT_EQ(Create(t), "create table " + db + ".t2\n(\n" + copyCols + "\n)\n;\nalter table " + db + ".t2 comment = 'c'\n;");
    t->CopyIndex = true;
    EXPECT_EQ(Create(t), "create table " + db + ".t2\n(\n" + cols + "\n    constraint primary key (id)\n)\n;\nalter table "
                             + db + ".t2 comment = 'c'\n;");
    // The window's own name is untouched by a copy.
    EXPECT_EQ(Control<TvlStrEdit>(t, "txtName")->text(), QStringLiteral("t"));
}

struct RoundTrip {
    const char* what;
    const char* before;  // columns of the table as created
    std::function<void(TvlStringGrid*)> edit;
    const char* intended;  // the definition the edit should give
    QStringList statements;  // the ALTER text, statement by statement (T for the table)
};

TEST_F(TableDdlTest, Issue37_AlterRoundTrips)
{
    const QList<RoundTrip> cases = {
        {"one column added at the end", "a int",
         [](TvlStringGrid* g) { g->SetEditText(N, 2, "b"); g->SetEditText(Ty, 2, "varchar"); g->SetEditText(L, 2, "10"); },
         "a int, b varchar(10)", {"alter table T\nadd b varchar(10)"}},
        {"type changed", "a int, b int",
         [](TvlStringGrid* g) { g->SetEditText(Ty, 1, "bigint"); g->SetEditText(L, 1, ""); },
         "a bigint, b int", {"alter table T\nmodify a bigint"}},
        {"rename alone", "a int, b int", [](TvlStringGrid* g) { g->SetEditText(N, 1, "c"); }, "c int, b int",
         {"alter table D rename column a to c"}},
        {"rename with a type change", "a int, b int",
         [](TvlStringGrid* g) { g->SetEditText(N, 1, "c"); g->SetEditText(Ty, 1, "smallint"); g->SetEditText(L, 1, ""); },
         "c smallint, b int", {"alter table T\nmodify a smallint", "alter table D rename column a to c"}},
        {"last column dropped", "a int, b int", [](TvlStringGrid* g) {
             g->FocusCell(N, 2);
             QTest::mouseClick(Control<QToolButton>(g->window(), "btnColDelete"), Qt::LeftButton);
         },
         "a int", {"alter table D drop column b"}},
        {"second key column", "a int primary key, b int not null", [](TvlStringGrid* g) { g->SetEditText(K, 2, "1"); },
         "a int, b int not null, primary key (a, b)",
         {"alter table T drop primary key", "alter table T add constraint \nprimary key (a, b)"}},
        {"auto_increment on", "id int unsigned primary key, n int",
         [](TvlStringGrid* g) { g->SetEditText(Df, 1, "auto_increment"); },
         "id int unsigned not null auto_increment primary key, n int",
         {"alter table T\nmodify id int(10) unsigned not null", "alter table T change id id int(10) unsigned auto_increment"}},
        {"auto_increment off", "id int auto_increment primary key, n int",
         [](TvlStringGrid* g) { g->SetEditText(Df, 1, ""); }, "id int primary key, n int",
         {"alter table T\nchange id id int(11) not null"}},
        {"comment of an auto_increment column", "id int auto_increment primary key, n int",
         [](TvlStringGrid* g) { g->SetEditText(Cm, 1, "番号"); },
         "id int auto_increment primary key comment '番号', n int",
         {"alter table T\nmodify id int(11) not null auto_increment comment '番号'"}},
    };
    Admin(QStringLiteral("use ") + Quoted(m_database));
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.what);
        Admin(QStringLiteral("create table t (%1)").arg(QString::fromUtf8(c.before)));
        Admin(QStringLiteral("create table intended (%1)").arg(QString::fromUtf8(c.intended)));
        TfrmTable* t = Open(QStringLiteral("t"));
        ASSERT_NE(t, nullptr);
        c.edit(Grid(t));
        EXPECT_TRUE(t->Modified());
        EXPECT_FALSE(t->NeedsCreateScript());
        QStringList statements;
        for (QString s : c.statements)
            statements << s.replace(QStringLiteral("T"), QuoteIdentifierIfNeeded(m_database) + QStringLiteral(".t"))
                              .replace(QStringLiteral("D"), QuoteIdentifierIfNeeded(m_database) + QStringLiteral(".t"))
                              + QStringLiteral("\n;");
        EXPECT_EQ(Alter(t), statements.join(u'\n'));
        EXPECT_EQ(Compile(t), QStringList());  // no confirmation, no message
        EXPECT_EQ(ShowCreate(QStringLiteral("t")), ShowCreate(QStringLiteral("intended")));
        // Reloaded from the catalog: nothing pending.
        EXPECT_FALSE(t->Modified());
        EXPECT_EQ(Alter(t), QString());
        Close(t);
        Admin(QStringLiteral("drop table t, intended"));
    }
}

TEST_F(TableDdlTest, Issue37_TableCommentAndAutoQuotedDefault)
{
    Admin(QStringLiteral("use ") + Quoted(m_database));
    Admin(QStringLiteral("create table t (a int, v varchar(10))"));
    TfrmTable* t = Open(QStringLiteral("t"));
    ASSERT_NE(t, nullptr);
    const QString comment = QStringLiteral("it's a \\ table");
    auto* edit = Control<TvlStrEdit>(t, "txtComment");
    edit->setFocus();
    edit->setText(comment);
    emit edit->textEdited(comment);
    G_Option.DefaultAutoQuote = true;
    Grid(t)->SetEditText(Df, 2, QStringLiteral("abc"));
    EXPECT_EQ(Compile(t), QStringList());
    EXPECT_EQ(AdminValue(QStringLiteral("select table_comment from information_schema.tables where table_schema = '%1' "
                                        "and table_name = 't'").arg(m_database)),
              comment);
    // Quoted once: the value stored is abc, not 'abc'.
    EXPECT_EQ(AdminValue(QStringLiteral("select column_default from information_schema.columns where table_schema = '%1' "
                                        "and table_name = 't' and column_name = 'v'").arg(m_database)),
              QStringLiteral("'abc'"));
    EXPECT_EQ(Grid(t)->Cells(Df, 2), QStringLiteral("abc"));
}

// A comment typed on 領域情報, in a second database beside a same-named decoy. On a table with
// subpartitions the partition's own comment is refused with the reason (MariaDB keeps none on
// such a partition: the grid shows none, as SHOW CREATE TABLE says) and nothing is sent; a
// subpartition's comment, and a partition's on a table without subpartitions, reach the server,
// the other comments kept; options nobody changed are never sent (no rebuild for nothing).
TEST_F(TableDdlTest, Issue160_PartitionCommentsAreAppliedOrRefusedWithTheReason)
{
    const QString db2 = m_database + QStringLiteral("_p");
    CreateDatabase(db2);
    const QString sub = QStringLiteral(
        "(id int) partition by range (id) subpartition by hash (id) ("
        "partition p0 values less than (10) (subpartition s0 comment 'sc0', subpartition s1 comment 'sc1'),"
        " partition p1 values less than maxvalue (subpartition s2, subpartition s3))");
    const QString plain = QStringLiteral(
        "(id int) partition by range (id) (partition p0 values less than (10) comment 'old', partition p1 values less than maxvalue)");
    for (const QString& db : {db2, m_database}) {
        Admin(QStringLiteral("create table %1.rs ").arg(Quoted(db)) + sub);
        Admin(QStringLiteral("create table %1.r ").arg(Quoted(db)) + plain);
    }
    const QString decoySub = ShowCreate(QStringLiteral("rs")), decoyPlain = ShowCreate(QStringLiteral("r"));
    const auto comments = [&](const QString& table) {
        return Rows(QStringLiteral("select concat_ws(':', partition_name, subpartition_name, partition_comment) from "
                                   "information_schema.partitions where table_schema = '%1' and table_name = '%2' "
                                   "order by partition_ordinal_position, subpartition_ordinal_position")
                        .arg(db2, table));
    };
    const auto storageTab = [](TfrmTable* t) {
        auto* pages = Control<QTabWidget>(t, "pagObject");
        pages->setCurrentWidget(Control<QWidget>(t, "tabStorage"));
    };

    TfrmTable* t = Open(QStringLiteral("rs"), db2);
    ASSERT_NE(t, nullptr);
    storageTab(t);
    auto* parts = Control<TvlStringGrid>(t, "grdPartition");
    auto* subs = Control<TvlStringGrid>(t, "grdSubPartition");
    // What the server holds: no comment on p0 or p1, each subpartition's own.
    const QString before = ShowCreate(QStringLiteral("rs"), db2);
    EXPECT_FALSE(before.contains(QStringLiteral("VALUES LESS THAN (10) COMMENT"))) << before.toStdString();
    EXPECT_EQ(parts->Cells(7, 1), QString());
    EXPECT_EQ(parts->Cells(7, 2), QString());
    EXPECT_EQ(subs->Cells(7, 1), QStringLiteral("sc0"));
    EXPECT_EQ(subs->Cells(7, 2), QStringLiteral("sc1"));

    const QString mark = AdminValue(QStringLiteral("select now(6)"));
    parts->SetEditText(7, 1, QStringLiteral("p0 note"));
    const QStringList refused = Compile(t);
    ASSERT_EQ(refused.size(), 1) << refused.join(u'\n').toStdString();
    EXPECT_TRUE(refused[0].contains(QStringLiteral("パーティション p0 のコメントは保存できません"))) << refused[0].toStdString();
    EXPECT_TRUE(refused[0].contains(QStringLiteral("サブパーティション"))) << refused[0].toStdString();
    EXPECT_EQ(DefinitionWritesSince(m_owner, mark), QStringLiteral("0"));
    EXPECT_EQ(ShowCreate(QStringLiteral("rs"), db2), before);

    parts->SetEditText(7, 1, QString());
    subs->SetEditText(7, 3, QStringLiteral("s2 note"));
    EXPECT_EQ(Compile(t), QStringList());
    EXPECT_EQ(comments(QStringLiteral("rs")),
              (QStringList{"p0:s0:sc0", "p0:s1:sc1", "p1:s2:s2 note", "p1:s3:"}));
    EXPECT_EQ(ShowCreate(QStringLiteral("rs")), decoySub);
    Close(t);

    t = Open(QStringLiteral("r"), db2);
    ASSERT_NE(t, nullptr);
    storageTab(t);
    Control<TvlStringGrid>(t, "grdPartition")->SetEditText(7, 2, QStringLiteral("it's new"));
    EXPECT_EQ(Compile(t), QStringList());
    EXPECT_EQ(comments(QStringLiteral("r")), (QStringList{"p0:old", "p1:it's new"}));
    EXPECT_EQ(ShowCreate(QStringLiteral("r")), decoyPlain);

    // Compiled unchanged on the storage tab: nothing is sent.
    const QString unchanged = AdminValue(QStringLiteral("select now(6)"));
    const QString same = ShowCreate(QStringLiteral("r"), db2);
    Compile(t);
    EXPECT_EQ(DefinitionWritesSince(m_owner, unchanged), QStringLiteral("0"));
    EXPECT_EQ(ShowCreate(QStringLiteral("r"), db2), same);
    // The options, nobody having changed them, went with none of the compiles.
    EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from mysql.general_log where thread_id = %1 and event_time >= '%2' "
                                        "and convert(argument using utf8mb4) like '%engine = %'")
                             .arg(m_owner->ServerSessionID())
                             .arg(mark)),
              QStringLiteral("0"));
}

TEST_F(TableDdlTest, Issue37_KeyAddedByAlterLeavesNoStaleKeyInLaterCreate)
{
    Admin(QStringLiteral("use ") + Quoted(m_database));
    Admin(QStringLiteral("create table t (a int primary key, b int not null, constraint uq unique (b))"));
    TfrmTable* t = Open(QStringLiteral("t"));
    ASSERT_NE(t, nullptr);
    Grid(t)->SetEditText(K, 2, QStringLiteral("1"));
    EXPECT_EQ(Compile(t), QStringList());
    // The CREATE written afterwards (source tab, print, a copy) is one the server takes.
    t->CopyDatabase = m_database;
    t->CopyTable = QStringLiteral("copy");
    t->CopyIndex = true;
    QStringList lines;
    t->BuildCreateScript(lines);
    t->CopyDatabase.clear();
    t->CopyTable.clear();
    const QString text = lines.join(u'\n');
    Admin(text.left(text.indexOf(QStringLiteral("\n;"))));
    Admin(QStringLiteral("create table intended (a int, b int not null, primary key (a, b))"));
    EXPECT_EQ(ShowCreate(QStringLiteral("copy")), ShowCreate(QStringLiteral("intended")));
    lines.clear();
    t->BuildCreateScript(lines);
    Admin(QStringLiteral("drop table copy"));
    Admin(lines.join(u'\n').replace(QStringLiteral(".t\n"), QStringLiteral(".copy\n")).remove(QStringLiteral("\n;")));
    Admin(QStringLiteral("alter table intended add constraint uq unique (b)"));
    EXPECT_EQ(ShowCreate(QStringLiteral("copy")), ShowCreate(QStringLiteral("intended")));
}

TEST_F(TableDdlTest, Issue37_KeyOfACancelledAlterIsForgottenOnReload)
{
    Admin(QStringLiteral("use ") + Quoted(m_database));
    Admin(QStringLiteral("create table t (a int primary key, b int not null)"));
    TfrmTable* t = Open(QStringLiteral("t"));
    ASSERT_NE(t, nullptr);
    Grid(t)->SetEditText(K, 2, QStringLiteral("1"));
    G_Option.ShowDDL = true;
    {
        DialogAnswers cancel(QStringList{QStringLiteral("btnCancel")});
        Control<QAction>(t, "actCompile")->trigger();
    }
    {
        DialogAnswers yes(QStringList{QStringLiteral("Yes")});
        t->Reload(nullptr);
    }
    // The key is the server's again, in the CREATE text as in the grid.
    QStringList lines;
    t->BuildCreateScript(lines);
    EXPECT_TRUE(lines.contains(QStringLiteral("    constraint primary key (a)"))) << lines.join(u'\n').toStdString();
    EXPECT_FALSE(lines.join(u'\n').contains(QStringLiteral("(a, b)"))) << lines.join(u'\n').toStdString();
}

TEST_F(TableDdlTest, Issue37_RecreationDeclinedRunsNothingAndUnchangedSaysSo)
{
    G_Option.BackupData = false;
    Admin(QStringLiteral("use ") + Quoted(m_database));
    Admin(QStringLiteral("create table t (a int, b int, c int)"));
    const QString before = ShowCreate(QStringLiteral("t"));
    TfrmTable* t = Open(QStringLiteral("t"));
    ASSERT_NE(t, nullptr);
    // Edited and put back: pending, but nothing to change.
    auto* comment = Control<TvlStrEdit>(t, "txtComment");
    emit comment->textEdited(QString());
    ASSERT_TRUE(t->Modified());
    EXPECT_EQ(Compile(t), QStringList({"変更箇所が見つかりませんでした。"}));

    const QList<std::pair<const char*, std::function<void()>>> edits = {
        {"moved", [&] { Grid(t)->FocusCell(N, 1); Control<QAction>(t, "actColDown")->trigger(); }},
        {"added in the middle",
         [&] {
             Grid(t)->FocusCell(N, 2);
             QTest::mouseClick(Control<QToolButton>(t, "btnColInsert"), Qt::LeftButton);
             Grid(t)->SetEditText(N, 2, QStringLiteral("x"));
             Grid(t)->SetEditText(Ty, 2, QStringLiteral("int"));
         }},
        {"two added at the end",
         [&] {
             for (int r : {4, 5}) {
                 Grid(t)->SetEditText(N, r, QStringLiteral("x%1").arg(r));
                 Grid(t)->SetEditText(Ty, r, QStringLiteral("int"));
             }
         }},
        {"middle column deleted",
         [&] { Grid(t)->FocusCell(N, 2); QTest::mouseClick(Control<QToolButton>(t, "btnColDelete"), Qt::LeftButton); }},
    };
    for (const auto& [what, edit] : edits) {
        SCOPED_TRACE(what);
        edit();
        EXPECT_TRUE(t->NeedsCreateScript());
        // Without BackupData the re-creation asks first; No runs nothing.
        QStringList messages;
        {
            DialogAnswers no([&](QWidget* w) { messages << MessageText(w); ClickButton(w, QStringLiteral("No")); });
            Control<QAction>(t, "actCompile")->trigger();
        }
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(QStringLiteral("再作成"))) << messages[0].toStdString();
        EXPECT_EQ(ShowCreate(QStringLiteral("t")), before);
        EXPECT_TRUE(t->Modified());
        DialogAnswers yes(QStringList{QStringLiteral("Yes")});
        t->Reload(nullptr);
    }
}

TEST_F(TableDdlTest, Issue37_ValidationMessagesInOrder)
{
    struct Case {
        const char* what;
        QList<QMap<int, QString>> rows;
        QString name;
        QString message;
    };
    const QList<Case> cases = {
        {"no table name", {{{N, "a"}, {Ty, "int"}}}, "", "名前を入力して下さい。"},
        {"only NOT NULL in a row", {{{N, "a"}, {Ty, "int"}}, {{NN, "1"}}}, "t", "列の名前を指定して下さい。"},
        {"no type", {{{N, "a"}}}, "t", "列の型を指定して下さい。"},
        {"varchar without length", {{{N, "a"}, {Ty, "varchar"}}}, "t", "列の長さを指定して下さい。"},
        {"no column", {}, "t", "項目列を１つ以上指定して下さい。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TfrmTable* t = NewTable(c.name, c.rows);
        EXPECT_EQ(Compile(t), QStringList{c.message});
        EXPECT_TRUE(t->IsNew());
        t->SetModified(false);
        Close(t);
    }
    // An int column needs no length; a new table compiles to its CREATE without a question.
    TfrmTable* t = NewTable(QStringLiteral("t"), {{{N, "a"}, {Ty, "int"}}});
    EXPECT_EQ(Compile(t), QStringList());
    EXPECT_FALSE(t->IsNew());
    EXPECT_EQ(t->windowTitle(), TfrmTable::CaptionFor(m_database, QStringLiteral("t"), m_owner->SID()));
    Admin(QStringLiteral("create table %1.intended (a int)").arg(Quoted(m_database)));
    EXPECT_EQ(ShowCreate(QStringLiteral("t")), ShowCreate(QStringLiteral("intended")));
}

// A column name typed with a blank before or after it, or with a character that shows as nothing,
// is asked about before anything runs: Yes takes them away, No keeps the name as typed, Cancel
// runs nothing. A name as the server holds it, blank and all, is never asked about.
TEST_F(TableDdlTest, Issue137_BlanksAroundATypedColumnNameAreAskedAbout)
{
    const QString other = m_database + QStringLiteral("_b");
    CreateDatabase(other);
    for (const QString& db : {other, m_database})
        Admin(QStringLiteral("create table %1.t (a int, ` kept` int)").arg(Quoted(db)));
    const auto columns = [&](const QString& Db) {
        return AdminValue(QStringLiteral("select group_concat(concat('[', column_name, ']') order by ordinal_position) "
                                         "from information_schema.columns where table_schema = '%1' and table_name = 't'")
                              .arg(Db));
    };
    const QString blanks = QStringLiteral("の前後に空白があります。空白を取り除きますか？");
    const QString invisible = QStringLiteral("に見えない文字が含まれています。見えない文字を取り除きますか？");
    // A zero-width space reads as nothing: the question shows it.
    const struct {
        const char* answer;
        const char* typed;
        const char* after;
        const char* shown;
        QString question;
    } cases[] = {
        {"Cancel", " nc", "[a],[ kept]", " nc", blanks},
        {"Yes", " nc", "[a],[ kept],[nc]", " nc", blanks},
        {"No", " nd", "[a],[ kept],[nc],[ nd]", " nd", blanks},
        {"Yes", "z\u200Bw", "[a],[ kept],[nc],[ nd],[zw]", "z<U+200B>w", invisible},
        {"No", "y\u200By", "[a],[ kept],[nc],[ nd],[zw],[y\u200By]", "y<U+200B>y", invisible},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        TfrmTable* t = Open(QStringLiteral("t"), other);
        ASSERT_NE(t, nullptr);
        TvlStringGrid* g = Grid(t);
        const int row = g->RowCount() - 1;
        g->SetEditText(N, row, QString::fromUtf8(c.typed));
        g->SetEditText(Ty, row, QStringLiteral("int"));
        QStringList asked;
        {
            testsupport::DialogAnswers answers([&](QWidget* w) {
                if (w->inherits("TfrmDDLPreview")) {
                    testsupport::ClickButton(w, QStringLiteral("btnOK"));
                    return;
                }
                asked << testsupport::MessageText(w);
                testsupport::ClickButton(w, asked.size() == 1 ? QString::fromLatin1(c.answer) : QStringLiteral("OK"));
            });
            Control<QAction>(t, "actCompile")->trigger();
        }
        ASSERT_FALSE(asked.isEmpty());
        EXPECT_EQ(asked[0], QStringLiteral("列名「%1」").arg(QString::fromUtf8(c.shown)) + c.question);
        EXPECT_EQ(columns(other), QString::fromUtf8(c.after));
        Close(t);
    }
    EXPECT_EQ(columns(m_database), QStringLiteral("[a],[ kept]"));
    // Read from the server, " kept" compiles on without a question.
    TfrmTable* t = Open(QStringLiteral("t"), other);
    ASSERT_NE(t, nullptr);
    Grid(t)->SetEditText(Cm, 2, QStringLiteral("note"));
    EXPECT_EQ(Compile(t), QStringList());
    Close(t);
}

TEST_F(TableDdlTest, Issue37_PrintToPdfAndSaveToFile)
{
    Admin(QStringLiteral("create table %1.t (a int comment '列') comment '表'").arg(Quoted(m_database)));
    TfrmTable* t = Open(QStringLiteral("t"));
    ASSERT_NE(t, nullptr);
    // Printed as script text: the storage lines and names as the script options write them.
    QStringList create;
    t->SourceMode = smText;
    t->BuildCreateScript(create);
    t->SourceMode = smShow;
    ASSERT_TRUE(create.contains(QStringLiteral("engine = InnoDB")));
    QTemporaryDir dir;

    if (G_Printer.Printers() == QStringList{C_PDF_PRINTER_NAME}) {
        TvlPrintdata document;
        SetPrintData(&document);
        const QString pdf = dir.filePath(QStringLiteral("t.pdf"));
        {
            DialogAnswers answers([&](QWidget* w) {
                if (auto* files = qobject_cast<QFileDialog*>(w)) {
                    testsupport::ChooseFile(files, pdf);
                } else {
                    QTest::mouseClick(Control<QPushButton>(w, "btnOk"), Qt::LeftButton);
                }
            });
            Control<QAction>(t, "actPrint")->trigger();
        }
        SetPrintData(nullptr);
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        ASSERT_TRUE(p.waitForFinished(30000));
        QStringList lines;
        for (const QString& l : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n'))
            if (!l.trimmed().isEmpty() && l.trimmed() != QStringLiteral("\f"))
                lines << l.trimmed();
        ASSERT_GE(lines.size(), 3);
        EXPECT_EQ(lines.first(), m_database + QStringLiteral(".t"));
        QStringList expected;
        for (const QString& l : create)
            expected << l.simplified();
        QStringList body;
        for (const QString& l : lines.mid(1, lines.size() - 2))
            body << l.simplified();
        EXPECT_EQ(body, expected);
    }

    G_Option.Encoding = 0;  // CP932
    G_Option.FileDir = dir.path() + u'/';
    const QString file = dir.filePath(QStringLiteral("out"));
    QString message;
    {
        DialogAnswers answers([&](QWidget* w) {
            if (auto* files = qobject_cast<QFileDialog*>(w)) {
                EXPECT_EQ(files->windowTitle(), QStringLiteral("名前を付けて保存"));
                testsupport::ChooseFile(files, file);
            } else {
                message = MessageText(w);
                ClickButton(w, QStringLiteral("OK"));
            }
        });
        Control<QAction>(t, "actSave")->trigger();
    }
    EXPECT_EQ(message, QStringLiteral("スクリプトが出力されました。"));
    QFile saved(file + QStringLiteral(".sql"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    // 列 in Shift_JIS is 97 F1.
    EXPECT_TRUE(bytes.contains("\x97\xF1")) << bytes.toHex().toStdString();
    EXPECT_EQ(QString::fromLatin1(bytes).contains(QStringLiteral("create table ")), true);
}

}  // namespace

namespace {

TEST_F(TableDdlTest, Issue37_StorageTabAlterHasNoBareStatementWithoutStorageText)
{
    Admin(QStringLiteral("create table %1.t (a int)").arg(Quoted(m_database)));
    TfrmTable* t = Open(QStringLiteral("t"));
    ASSERT_NE(t, nullptr);
    auto* pages = Control<QTabWidget>(t, "pagObject");
    pages->setCurrentWidget(Control<QWidget>(t, "tabStorage"));
    ASSERT_EQ(pages->currentWidget()->objectName(), QStringLiteral("tabStorage"));
    EXPECT_FALSE(t->NeedsCreateScript());
    EXPECT_EQ(Alter(t), QString());
    G_Option.ShowStorageSource = true;
    // Unchanged options are not sent (they would rebuild the table for nothing); a changed one
    // goes with the storage text.
    EXPECT_EQ(Alter(t), QString());
    auto* recalc = Control<QCheckBox>(t, "chkStatsAutoRecalc");
    ASSERT_NE(recalc, nullptr);
    recalc->setChecked(!recalc->isChecked());
    const QString alter = Alter(t);
    EXPECT_TRUE(alter.startsWith(QStringLiteral("alter table ") + QuoteIdentifierIfNeeded(m_database) + QStringLiteral(".t\nengine = InnoDB")))
        << alter.toStdString();
}

}  // namespace

namespace {

// Every time function a temporal column may default to, at every precision its type takes: the
// table's CREATE text, run again, makes the table the server showed (a default written as a
// string is refused, 1067).
TEST_F(TableDdlTest, Issue145_TimeDefaultsAtEveryPrecisionComeBackAsExpressions)
{
    Admin(QStringLiteral("use ") + Quoted(m_database));
    QStringList columns;
    for (int p = 0; p <= 6; ++p) {
        const QString n = p ? QStringLiteral("(%1)").arg(p) : QStringLiteral("()");
        const QString t = p ? QStringLiteral("(%1)").arg(p) : QString();
        columns << QStringLiteral("d%1 datetime%2 default current_timestamp%3").arg(p).arg(t, n)
                << QStringLiteral("n%1 datetime%2 default now%3").arg(p).arg(t, n)
                << QStringLiteral("l%1 timestamp%2 null default localtimestamp%3").arg(p).arg(t, n)
                << QStringLiteral("t%1 time%2 default curtime%3").arg(p).arg(t, n);
    }
    Admin(QStringLiteral("create table tf (id int primary key, %1)").arg(columns.join(QStringLiteral(", "))));
    const QString before = ShowCreate(QStringLiteral("tf"));
    TfrmTable* t = Open(QStringLiteral("tf"));
    ASSERT_NE(t, nullptr);
    const QString create = Create(t);
    Close(t);
    Admin(QStringLiteral("drop table tf"));
    for (const QString& statement : create.split(QStringLiteral("\n;\n"), Qt::SkipEmptyParts)) {
        const QString sql = QString(statement).remove(QRegularExpression(QStringLiteral("\\n;\\s*$"))).trimmed();
        if (!sql.isEmpty() && sql != QLatin1String(";"))
            ASSERT_NO_THROW(Admin(sql)) << sql.toStdString();
    }
    EXPECT_EQ(ShowCreate(QStringLiteral("tf")), before) << create.toStdString();
}

}  // namespace
