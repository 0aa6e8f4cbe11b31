#include "monitor/findexadviser.h"

#include "core/sqllog.h"
#include "core/vlconst.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "db/dataset.h"
#include "db/query.h"
#include "monitor/indexadvice.h"
#include "monitorwindowtest.h"
#include "ui/vlgrid.h"
#include "ui/vlmemo.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QMdiSubWindow>
#include <QMenu>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using testsupport::Control;

TEST(IndexAdvice, NamesAsWrittenBecomeComparableAndQuotedForStatements)
{
    testsupport::OptionGuard options;
    struct Case {
        const char* in;
        const char* erased;
    };
    const Case erase[] = {{"Orders;", "orders"}, {"`Or``ders`", "Or`ders"}, {"`a;b`;", "a;b"}, {"T1", "t1"}};
    for (const Case& c : erase) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(EraseStr(QString::fromUtf8(c.in)), QString::fromUtf8(c.erased));
    }
    EXPECT_EQ(ExtractBQuote(QStringLiteral("plain")), QStringLiteral("plain"));

    EXPECT_EQ(SplitList(QStringLiteral("shop.order"), u'.', QStringLiteral(".")), QStringLiteral("shop.`order`"));
    EXPECT_EQ(SplitList(QStringLiteral("a, b,  c"), u',', QStringLiteral(",")), QStringLiteral("a,b,c"));
    EXPECT_EQ(SplitList(QStringLiteral("my col"), u',', QStringLiteral(",")), QStringLiteral("my,col"))
        << "blanks cut items as a delimited text does";
    EXPECT_EQ(SplitQualifiedName(QStringLiteral("`Shop`.Orders.x")), (QStringList{"Shop", "orders.x"}));
    EXPECT_EQ(SplitQualifiedName(QStringLiteral("Orders")), (QStringList{QString(), "orders"}));
    G_Option.UseUpperName = true;
    EXPECT_EQ(EraseStr(QStringLiteral("Orders")), QStringLiteral("Orders"));
}

TEST(IndexAdvice, StatementsForEachServerVersion)
{
    const QString tail = QStringLiteral(
        ", case when collation = 'A' then 'ASC' when collation = 'D' then 'DESC' else null end as collation from "
        "information_schema.statistics where table_schema = :OWNER and table_name = :TABLENAME and seq_in_index = 1 "
        "order by index_name");
    const QString head =
        QStringLiteral("select table_schema, table_name, index_schema, index_name, non_unique, index_type, ");
    EXPECT_EQ(IndexStatisticsSQL(800, 80013), head + QStringLiteral("is_visible, expression") + tail);
    EXPECT_EQ(IndexStatisticsSQL(800, 80012), head + QStringLiteral("is_visible, null as expression") + tail);
    EXPECT_EQ(IndexStatisticsSQL(507, 50799), head + QStringLiteral("'YES' as is_visible, null as expression") + tail);

    EXPECT_EQ(IndexVisibilitySQL(QStringLiteral("shop.t"), QStringLiteral("idx_t"), true),
              QStringLiteral("alter table shop.t alter index idx_t visible"));
    EXPECT_EQ(IndexVisibilitySQL(QStringLiteral("t"), QStringLiteral("my idx"), false),
              QStringLiteral("alter table t alter index `my idx` invisible"));
    EXPECT_EQ(CreateIndexLines(QStringLiteral("idx_t"), QStringLiteral("shop.t"), QStringLiteral("a, select")),
              (QStringList{QStringLiteral("create index idx_t"), QStringLiteral("on shop.t(a,`select`)"),
                           QStringLiteral(";")}));
    EXPECT_EQ(DropIndexSQL(QStringLiteral("idx_t"), QStringLiteral("t"), QStringLiteral("my db")),
              QStringLiteral("drop index idx_t on `my db`.t"))
        << "an unqualified table is in the connection's database";
    EXPECT_EQ(DropIndexSQL(QStringLiteral("idx_t"), QStringLiteral("shop.t"), QStringLiteral("other")),
              QStringLiteral("drop index idx_t on shop.t"));
}

TEST(IndexAdvice, CandidatesGoRoundTheColumnsOfEachOrGroup)
{
    const QStringList abc{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    EXPECT_EQ(CyclicCandidates(abc, 2), (QStringList{"a, b", "b, c", "c, a"}));
    EXPECT_EQ(CyclicCandidates(abc, 1), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(CyclicCandidates(abc, 5), (QStringList{"a, b, c", "b, c, a", "c, a, b"}));

    int last = -1;
    const QList<TvlNewIndexList> tokens =
        ConditionTokens({"X.A", "=", "1", "or", "b", "=", "2", "OR", "c"}, last);
    EXPECT_EQ(last, 2);
    ASSERT_EQ(tokens.size(), 9);
    EXPECT_EQ(tokens[0].FTableName, QStringLiteral("x"));
    EXPECT_EQ(tokens[0].FColumnName, QStringLiteral("a"));
    QList<int> groups;
    for (const TvlNewIndexList& t : tokens)
        groups << t.FIndexNo;
    EXPECT_EQ(groups, (QList<int>{0, 0, 0, 1, 1, 1, 1, 2, 2})) << "an OR opens the next group";
}

TEST(IndexAdvice, PlanCostIsTheLastOneTheWalkMeetsAndKeysKeepTheirSchema)
{
    EXPECT_EQ(ReadQueryCost(QString()), QStringLiteral("0"));
    EXPECT_EQ(ReadQueryCost(QStringLiteral(R"({"query_block":{"select_id":1,"table":{"key":"a"}}})")),
              QStringLiteral("0"));
    // Each cost met replaces the one before; in an object that holds a cost the members after
    // it are not read.
    const QString plan = QStringLiteral(
        R"({"query_block":{"sub":[{"query_block":{"cost_info":{"query_cost":"1.50"}}}],)"
        R"("cost_info":{"query_cost":"12.25"},)"
        R"("table":{"key":"idx_a"}},)"
        R"("later":{"query_cost":"7","after":{"query_cost":"99"}}})");
    EXPECT_EQ(ReadQueryCost(plan), QStringLiteral("7"));
    EXPECT_EQ(ReadPlanKeys(plan, QStringLiteral("db")), (QList<TvlIndexList>{{"db", "idx_a"}}));
    EXPECT_EQ(ReadPlanKeys(QStringLiteral(R"([{"key":"s.t.k"},{"x":{"key":"k2"}}])"), QStringLiteral("db")),
              (QList<TvlIndexList>{{"s", "t.k"}, {"db", "k2"}}));
    // Each key with the name the plan reads its table by, also below it (an index merge's keys).
    EXPECT_EQ(ReadPlanKeys(QStringLiteral(R"({"query_block":{"nested_loop":[{"table":{"table_name":"x","key":"k1"}},)"
                                          R"({"table":{"table_name":"t2","index_merge":{"sort_union":{"range":)"
                                          R"([{"key":"k2"},{"key":"k3"}]}}}}]}})"),
                           QStringLiteral("db")),
              (QList<TvlIndexList>{{"db", "k1", "x"}, {"db", "k2", "t2"}, {"db", "k3", "t2"}}));
    EXPECT_THROW(ReadQueryCost(QStringLiteral("{no")), EPlanError);

    EXPECT_EQ(CostDifference(QStringLiteral("10"), QStringLiteral("4.5")), QStringLiteral("-5.5"));
    EXPECT_EQ(CostDifference(QStringLiteral("2"), QStringLiteral("3")), QStringLiteral("+1"));
    EXPECT_EQ(CostDifference(QStringLiteral("0"), QStringLiteral("0")), QStringLiteral(" ±0"));
}

// MariaDB's plans (as the sandbox writes them) carry no cost; the test compares the rows a plan
// expects to read.
TEST(IndexAdvice, Issue109_RowsEstimateOfPlansWithoutCost)
{
    const auto table = [](const char* Name, int Rows, int Filtered) {
        return QStringLiteral(R"({"table":{"table_name":"%1","access_type":"ALL","rows":%2,"filtered":%3}})")
            .arg(QString::fromLatin1(Name))
            .arg(Rows)
            .arg(Filtered);
    };
    const auto loop = [](const QStringList& Tables) {
        return QStringLiteral(R"({"nested_loop":[%1]})").arg(Tables.join(u','));
    };
    const struct {
        const char* what;
        QString plan;
        const char* rows;
    } cases[] = {
        {"empty text", QString(), "0"},
        {"one table", QStringLiteral(R"({"query_block":{"select_id":1,%1}})").arg(table("t", 200, 100).mid(1).chopped(1)),
         "200"},
        {"impossible where", QStringLiteral(R"({"query_block":{"select_id":1,"table":{"message":"Impossible WHERE"}}})"),
         "0"},
        // 10 rows, of which 40 % go on: the second table is read 4 times (12 rows), the third
        // 4 × 3 × 50 % = 6 times (12 rows).
        {"join", QStringLiteral(R"({"query_block":%1})").arg(loop({table("a", 10, 40), table("b", 3, 50), table("c", 2, 100)})),
         "34"},
        {"join buffer", QStringLiteral(R"({"query_block":%1})")
                            .arg(loop({table("u", 2, 100), QStringLiteral(R"({"block-nl-join":%1})").arg(table("w", 20, 100))})),
         "22"},
        {"subquery and a fraction",
         QStringLiteral(R"({"query_block":{"nested_loop":[%1],"subqueries":[{"expression_cache":{"query_block":%2}}]}})")
             .arg(table("u", 3, 100), loop({table("t", 1, 100), table("v", 1, 33)})),
         "5"},
        {"fraction", QStringLiteral(R"({"query_block":%1})").arg(loop({table("a", 3, 33), table("b", 1, 100)})),
         "3.99"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReadPlanRowsEstimate(c.plan), QString::fromLatin1(c.rows)) << c.plan.toStdString();
    }
    EXPECT_THROW(ReadPlanRowsEstimate(QStringLiteral("{no")), EPlanError);
    const QString text = CostTestResultText(QStringLiteral("100"), QStringLiteral("1"), TCostMeasure::RowsEstimate);
    EXPECT_TRUE(text.contains(QStringLiteral("※単位：推定読み取り行数　(実行計画の rows と filtered より算出します。")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("[　 　 　結果      　] 　-99"))) << text.toStdString();
}

namespace {

// The adviser opened from the main window's tool menu on the scratch database, its tables in
// a second database.
class IndexAdviserTest : public MonitorWindowTest {
protected:
    void SetUp() override
    {
        TfrmIndexAdviser::Register();
        MonitorWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        G_Option.ShowDDL = false;
        G_Option.CloseDDL = true;
        // Names as typed, quoted only where needed.
        G_Option.UseUpperName = false;
        // t(a, b, c, d) with an index on (a, c) and one on (b).
        Admin(QStringLiteral("create table %1.t (a int, b int, c int, d int)").arg(Quoted(m_second)));
        Admin(QStringLiteral("create index ix_ac on %1.t (a, c)").arg(Quoted(m_second)));
        Admin(QStringLiteral("create index ix_b on %1.t (b)").arg(Quoted(m_second)));
        Admin(QStringLiteral("insert into %1.t values (1, 2, 3, 4), (2, 3, 4, 5)").arg(Quoted(m_second)));
    }

    void TearDown() override
    {
        // The plans read the tables inside the connection's transaction: its locks go with it.
        if (m_main)
            CloseConnectionWindows();
        MonitorWindowTest::TearDown();
    }

    TfrmIndexAdviser* Open()
    {
        OpenWindow();
        auto* w = OpenFromMenu<TfrmIndexAdviser>("actToolIndexAdviser");
        if (auto* frame = w ? qobject_cast<QMdiSubWindow*>(w->parentWidget()) : nullptr)
            frame->showMaximized();
        // Clicks give the focus only in the active window; the candidate commands follow it.
        m_main->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_main.get()));
        return w;
    }
    /// Replaces the editor's text by typing.
    static void Type(TfrmIndexAdviser* W, const QString& Text)
    {
        TvlMemo* editor = W->Editor();
        editor->setFocus();
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClicks(editor, Text);
    }
    static void SetColCount(TfrmIndexAdviser* W, int Count)
    {
        auto* edit = Control<QLineEdit>(W, "txtColCount");
        edit->selectAll();
        QTest::keyClicks(edit, QString::number(Count));
    }
    static void Analyse(TfrmIndexAdviser* W, const QString& Sql)
    {
        Type(W, Sql);
        Control<QAction>(W, "actExec")->trigger();
    }
    /// Each level-1 node as "root: name | type | columns | status".
    static QStringList Nodes(TfrmIndexAdviser* W, const char* Tree)
    {
        QStringList out;
        auto* tree = Control<QTreeWidget>(W, Tree);
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* root = tree->topLevelItem(i);
            for (int c = 0; c < root->childCount(); ++c) {
                const QTreeWidgetItem* n = root->child(c);
                out << root->text(0) + QStringLiteral(": ")
                           + QStringList{n->text(0), n->text(1), n->text(2), n->text(3)}.join(QStringLiteral(" | "));
            }
        }
        return out;
    }
    /// Clicks the level-1 node Name of Tree.
    static void ClickNode(TfrmIndexAdviser* W, const char* Tree, const QString& Name)
    {
        auto* tree = Control<QTreeWidget>(W, Tree);
        const QList<QTreeWidgetItem*> found = tree->findItems(Name, Qt::MatchExactly | Qt::MatchRecursive, 0);
        ASSERT_FALSE(found.isEmpty()) << Name.toStdString();
        tree->scrollToItem(found.first());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(found.first()).center());
        ASSERT_EQ(tree->currentItem(), found.first());
    }
    QStringList IndexNames(const QString& Table)
    {
        QStringList names;
        db::Query q(m_admin, QStringLiteral("show index from %1.%2").arg(Quoted(m_second), Table));
        const auto rows = q.open();
        for (qsizetype r = 0; r < rows->recordCount(); ++r)
            if (!names.contains(rows->value(r, 2).toString()))
                names << rows->value(r, 2).toString();
        names.sort();
        return names;
    }
};

}  // namespace

TEST_F(IndexAdviserTest, Issue74_CandidatesByLimitGroupsParenthesesAndAliases)
{
    TfrmIndexAdviser* w = Open();
    ASSERT_NE(w, nullptr);
    const QString t = m_second + QStringLiteral(".t");
    struct Case {
        QString where;
        int limit;
        QStringList candidates;
    };
    const QString from = QStringLiteral("select * from ") + m_second + QStringLiteral(".t ");
    const Case cases[] = {
        {QStringLiteral("where a = 1 and b = 2 and c = 3"), 2,
         {"idx_t | NONUNIQUE INDEX | a, b | 未作成", "idx_t2 | NONUNIQUE INDEX | b, c | 未作成",
          "idx_t3 | NONUNIQUE INDEX | c, a | 未作成"}},
        // (b) is the index ix_b and (a) the front of ix_ac: each takes that index's name; (a, c)
        // in another order is no match.
        {QStringLiteral("where a = 1 and b = 2 and c = 3"), 1,
         {"ix_ac | NONUNIQUE INDEX | a | 作成済", "ix_b | NONUNIQUE INDEX | b | 作成済",
          "idx_t | NONUNIQUE INDEX | c | 未作成"}},
        {QStringLiteral("where a = 1 and b = 2 and c = 3"), 5,
         {"idx_t | NONUNIQUE INDEX | a, b, c | 未作成", "idx_t2 | NONUNIQUE INDEX | b, c, a | 未作成",
          "idx_t3 | NONUNIQUE INDEX | c, a, b | 未作成"}},
        {QStringLiteral("where c = 1 and a = 2"), 2, {"idx_t | NONUNIQUE INDEX | c, a | 未作成",
                                                     "ix_ac | NONUNIQUE INDEX | a, c | 作成済"}},
        {QStringLiteral("where a = 1 or b = 2"), 2,
         {"ix_ac | NONUNIQUE INDEX | a | 作成済", "ix_b | NONUNIQUE INDEX | b | 作成済"}},
        {QStringLiteral("where (a = 1 and b = 2)"), 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where.toStdString() + " limit " + std::to_string(c.limit));
        SetColCount(w, c.limit);
        Analyse(w, from + c.where);
        QStringList expected;
        for (const QString& candidate : c.candidates)
            expected << t + QStringLiteral(": ") + candidate;
        EXPECT_EQ(Nodes(w, "lstNewIndex"), expected);
    }

    // "t.a" names the table t, which the statement calls x: the column goes to the table whose
    // alias is t, and t gets only x.c.
    Admin(QStringLiteral("create table %1.w (a int)").arg(Quoted(m_second)));
    SetColCount(w, 2);
    Analyse(w, QStringLiteral("select * from %1.t x, %1.w t where t.a = 1 and x.c = 2").arg(m_second));
    EXPECT_EQ(Nodes(w, "lstNewIndex"), (QStringList{t + QStringLiteral(": idx_t | NONUNIQUE INDEX | c | 未作成"),
                                                    m_second + QStringLiteral(".w: idx_w | NONUNIQUE INDEX | a | 未作成")}));
    EXPECT_TRUE(Nodes(w, "lstIndex").contains(m_second + QStringLiteral(".w: (インデックスがありません) |  |  | ")))
        << Nodes(w, "lstIndex").join(u'\n').toStdString();
}

TEST_F(IndexAdviserTest, Issue74_PlanUsedIndexAndANameTakenFromTheOtherTree)
{
    Admin(QStringLiteral("create table %1.u (a int primary key, b int, key ix_ub (b))").arg(Quoted(m_database)));
    Admin(QStringLiteral("insert into %1.u with recursive n(i) as (select 1 union all select i + 1 from n where i < 200) "
                         "select i, i from n")
              .arg(Quoted(m_database)));
    Admin(QStringLiteral("analyze table %1.u").arg(Quoted(m_database)));
    TfrmIndexAdviser* w = Open();
    ASSERT_NE(w, nullptr);
    SetColCount(w, 2);
    Analyse(w, QStringLiteral("select * from u where b = 5 and a > 3"));
    EXPECT_EQ(Nodes(w, "lstIndex"), (QStringList{"u: ix_ub | NONUNIQUE INDEX | b | 使用",
                                                 "u: PRIMARY | UNIQUE INDEX | a | 未使用"}))
        << w->JsonText().toStdString();
    // InnoDB's ix_ub holds the primary key after b: (b, a) is what it serves already.
    EXPECT_EQ(Nodes(w, "lstNewIndex"),
              (QStringList{"u: ix_ub | NONUNIQUE INDEX | b, a | 作成済", "u: idx_u | NONUNIQUE INDEX | a, b | 未作成"}));
}

TEST_F(IndexAdviserTest, Issue74_CreateTestAndDeleteIndexes)
{
    // Enough rows that an index on (b, d) reads far fewer of them than ix_b.
    Admin(QStringLiteral("insert into %1.t select seq, seq mod 2, seq, seq from %1.seq_10_to_400").arg(Quoted(m_second)));
    Admin(QStringLiteral("analyze table %1.t").arg(Quoted(m_second)));
    const QString sql = QStringLiteral("select * from ") + m_second + QStringLiteral(".t where d = 3 and b = 1");
    // The server's own estimate of the rows it reads (one table: its plan's rows), without and
    // with the index the test makes (before the window's session reads the table and holds it).
    const auto planRows = [&] {
        db::Query q(m_admin, QStringLiteral("explain ") + sql);
        const auto rows = q.open();
        return rows->recordCount() == 1 ? rows->value(0, 8).toString() : QString();
    };
    const QString rowsBefore = planRows();
    Admin(QStringLiteral("create index probe on %1.t (b, d)").arg(Quoted(m_second)));
    const QString rowsAfter = planRows();
    Admin(QStringLiteral("drop index probe on %1.t").arg(Quoted(m_second)));
    ASSERT_GT(rowsBefore.toInt(), rowsAfter.toInt());
    TfrmIndexAdviser* w = Open();
    ASSERT_NE(w, nullptr);
    SetColCount(w, 2);
    Analyse(w, sql);
    ASSERT_EQ(Nodes(w, "lstNewIndex").size(), 2);

    // テスト: the index is made for the plan and dropped again; this server's plans carry no
    // cost, so the result compares the rows each plan expects to read.
    ClickNode(w, "lstNewIndex", QStringLiteral("idx_t2"));
    ASSERT_TRUE(Control<QAction>(w, "actTest")->isEnabled());
    QStringList texts;
    {
        testsupport::DialogAnswers answers({QStringLiteral("Yes"), QStringLiteral("OK")});
        QTest::mouseClick(Control<QToolButton>(w, "btnTest"), Qt::LeftButton);
        texts = answers.Texts;
    }
    ASSERT_EQ(texts.size(), 2);
    for (const QString& line :
         {QStringLiteral("【テスト結果】"), QStringLiteral("[インデックス作成前]　　") + rowsBefore,
          QStringLiteral("[インデックス作成後]　　") + rowsAfter,
          QStringLiteral("[　 　 　結果      　] 　-") + QString::number(rowsBefore.toInt() - rowsAfter.toInt()),
          QStringLiteral("※単位：推定読み取り行数　(実行計画の rows と filtered より算出します。")})
        EXPECT_TRUE(texts[1].contains(line)) << texts[1].toStdString();
    EXPECT_EQ(IndexNames(QStringLiteral("t")), (QStringList{"ix_ac", "ix_b"}));

    // 作成 through the preview: the index is there and the candidate turns 作成済.
    G_Option.ShowDDL = true;
    ClickNode(w, "lstNewIndex", QStringLiteral("idx_t"));
    QString preview;
    testsupport::AnswerModal([&preview](QWidget* Dialog) {
        preview = Control<TvlMemo>(Dialog, "txtLog")->text();
        testsupport::ClickButton(Dialog, QStringLiteral("btnOK"));
    });
    QTest::mouseClick(Control<QToolButton>(w, "btnCreate"), Qt::LeftButton);
    EXPECT_TRUE(preview.contains(QStringLiteral("create index idx_t"))) << preview.toStdString();
    EXPECT_TRUE(preview.contains(QStringLiteral("on ") + m_second + QStringLiteral(".t(d,b)"))) << preview.toStdString();
    EXPECT_EQ(IndexNames(QStringLiteral("t")), (QStringList{"idx_t", "ix_ac", "ix_b"}));
    EXPECT_TRUE(Nodes(w, "lstNewIndex").contains(m_second + QStringLiteral(".t: idx_t | NONUNIQUE INDEX | d, b | 作成済")))
        << Nodes(w, "lstNewIndex").join(u'\n').toStdString();

    // The Delete key on an existing index, answered Yes: the question is the one for an index
    // the statement's plan reads when the server's own plan reads it.
    const QStringList plan = Rows(QStringLiteral("explain ") + sql);
    ASSERT_EQ(plan.size(), 1);
    const bool read = plan.first().split(u'|').value(5) == QLatin1String("idx_t");
    ClickNode(w, "lstIndex", QStringLiteral("idx_t"));
    testsupport::DialogAnswers drop({QStringLiteral("Yes"), QStringLiteral("OK")});
    QTest::keyClick(Control<QTreeWidget>(w, "lstIndex"), Qt::Key_Delete);
    ASSERT_EQ(drop.Texts.size(), 2);
    EXPECT_EQ(drop.Texts[0].contains(QStringLiteral("他のSQLで使用される場合もありますが")), !read)
        << plan.first().toStdString() << '\n' << drop.Texts[0].toStdString();
    EXPECT_TRUE(drop.Texts[1].contains(QStringLiteral("インデックスが削除されました。"))) << drop.Texts[1].toStdString();
    EXPECT_EQ(IndexNames(QStringLiteral("t")), (QStringList{"ix_ac", "ix_b"}));
}

// A candidate renamed with a blank around the name or a zero-width space in it is asked about as
// the object windows ask: Cancel keeps the candidate's name, Yes takes the name without them, No
// the name as typed; 作成 then makes the index under that name, as the server's catalog shows.
TEST_F(IndexAdviserTest, Issue147_ARenamedCandidateWithBlanksOrAZeroWidthSpaceIsAskedAbout)
{
    TfrmIndexAdviser* w = Open();
    ASSERT_NE(w, nullptr);
    SetColCount(w, 2);
    Analyse(w, QStringLiteral("select * from ") + m_second + QStringLiteral(".t where d = 3 and b = 1"));
    ASSERT_EQ(Nodes(w, "lstNewIndex").size(), 2);
    const QString zw = QStringLiteral("i") + QChar(0x200B) + QStringLiteral("x2");
    const struct {
        const char* answer;
        QString typed;
        QString question;
        // The candidate's name after the answer; none: the name it had.
        QString named;
    } cases[] = {
        {"Cancel", QStringLiteral(" idx_r"), QStringLiteral("インデックス名「 idx_r」の前後に空白があります。空白を取り除きますか？"), {}},
        {"Yes", QStringLiteral("idx_r "), QStringLiteral("インデックス名「idx_r 」の前後に空白があります。空白を取り除きますか？"),
         QStringLiteral("idx_r")},
        {"No", zw, QStringLiteral("インデックス名「i<U+200B>x2」に見えない文字が含まれています。見えない文字を取り除きますか？"), zw},
    };
    // The first candidate not made yet.
    const auto candidate = [&] {
        auto* tree = Control<QTreeWidget>(w, "lstNewIndex");
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            for (int c = 0; c < tree->topLevelItem(i)->childCount(); ++c)
                if (tree->topLevelItem(i)->child(c)->text(3) == QStringLiteral("未作成"))
                    return tree->topLevelItem(i)->child(c)->text(0);
        return QString();
    };
    QStringList made = {QStringLiteral("ix_ac"), QStringLiteral("ix_b")};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        const QString before = candidate();
        ASSERT_FALSE(before.isEmpty());
        ClickNode(w, "lstNewIndex", before);
        QStringList asked;
        {
            testsupport::DialogAnswers answers([&](QWidget* Dialog) {
                if (auto* edit = Dialog->findChild<QLineEdit*>(QStringLiteral("Edit"))) {
                    edit->setText(c.typed);
                    testsupport::ClickButton(Dialog, QStringLiteral("OK"));
                    return;
                }
                asked << testsupport::MessageText(Dialog);
                testsupport::ClickButton(Dialog, QString::fromLatin1(c.answer));
            });
            Control<QAction>(w, "actNameChange")->trigger();
        }
        EXPECT_EQ(asked, QStringList{c.question});
        EXPECT_EQ(candidate(), c.named.isNull() ? before : c.named);
        if (c.named.isNull())
            continue;
        ClickNode(w, "lstNewIndex", c.named);
        {
            testsupport::DialogAnswers answers([](QWidget* Dialog) {
                ADD_FAILURE() << "unexpected message: " << testsupport::MessageText(Dialog).toStdString();
                testsupport::ClickButton(Dialog, QStringLiteral("OK"));
            });
            QTest::mouseClick(Control<QToolButton>(w, "btnCreate"), Qt::LeftButton);
        }
        made << c.named;
        made.sort();
        EXPECT_EQ(IndexNames(QStringLiteral("t")), made);
    }
}

TEST_F(IndexAdviserTest, Issue74_ATestWhosePlanFailsOnceTheIndexExistsLeavesNoIndex)
{
    TfrmIndexAdviser* w = Open();
    ASSERT_NE(w, nullptr);
    SetColCount(w, 1);
    // With an index on d the server reads the subquery while planning, and it has two rows.
    Analyse(w, QStringLiteral("select * from %1.t where d = (select a from %1.t)").arg(m_second));
    ASSERT_EQ(Nodes(w, "lstNewIndex"), (QStringList{m_second + QStringLiteral(".t: idx_t | NONUNIQUE INDEX | d | 未作成")}));
    ClickNode(w, "lstNewIndex", QStringLiteral("idx_t"));
    testsupport::DialogAnswers answers({QStringLiteral("Yes"), QStringLiteral("OK")});
    QTest::mouseClick(Control<QToolButton>(w, "btnTest"), Qt::LeftButton);
    ASSERT_EQ(answers.Texts.size(), 2);
    EXPECT_TRUE(answers.Texts[1].contains(QStringLiteral("Subquery returns more than 1 row")))
        << answers.Texts[1].toStdString();
    EXPECT_EQ(IndexNames(QStringLiteral("t")), (QStringList{"ix_ac", "ix_b"}));
}

// 解析 and the cost test read plans and statistics under autocommit off: the session used to
// keep the explained tables' metadata locks until its next COMMIT, and another session's CREATE
// INDEX waited on them. The server tells what the session holds after each.
TEST_F(IndexAdviserTest, Issue131_AnalysisLeavesNoLockOnTheTablesItExplained)
{
    TfrmIndexAdviser* w = Open();
    ASSERT_NE(w, nullptr);
    db::Connection& session = w->OwnerForm()->dbsMain();
    session.execute(QStringLiteral("rollback"));
    ASSERT_EQ(SessionHolds(session.threadId()), QStringList());
    SetColCount(w, 2);
    Analyse(w, QStringLiteral("select * from %1.t where d = 3 and b = 1").arg(m_second));
    ASSERT_EQ(Nodes(w, "lstNewIndex").size(), 2);
    EXPECT_EQ(SessionHolds(session.threadId()), QStringList()) << "after 解析";
    ClickNode(w, "lstNewIndex", QStringLiteral("idx_t2"));
    {
        testsupport::DialogAnswers answers({QStringLiteral("Yes"), QStringLiteral("OK")});
        QTest::mouseClick(Control<QToolButton>(w, "btnTest"), Qt::LeftButton);
        EXPECT_EQ(answers.Answered(), 2);
    }
    EXPECT_EQ(SessionHolds(session.threadId()), QStringList()) << "after the cost test";
    Admin(QStringLiteral("set session lock_wait_timeout = 5"));
    Admin(QStringLiteral("create index ix_d on %1.t (d)").arg(Quoted(m_second)));
    EXPECT_EQ(IndexNames(QStringLiteral("t")), (QStringList{"ix_ac", "ix_b", "ix_d"}));
}

TEST_F(IndexAdviserTest, Issue74_BindValuesAreAskedForThenPlannedAndTheStatementGoesToTheHistory)
{
    G_Option.SQLBuf = 100;
    const qsizetype recorded = G_slSQLLogIdx.size();
    TfrmIndexAdviser* w = Open();
    ASSERT_NE(w, nullptr);
    SetColCount(w, 2);
    const QString sql = QStringLiteral("select * from %1.t where a = :A and b = :B").arg(m_second);
    Analyse(w, sql);
    auto* grid = Control<TvlStringGrid>(w, "grdParam");
    EXPECT_FALSE(grid->isHidden());
    EXPECT_EQ(m_main->StatusPanelText(2), QStringLiteral("バインド変数値を入力して下さい。"));
    EXPECT_TRUE(Nodes(w, "lstNewIndex").isEmpty());
    ASSERT_EQ(grid->RowCount(), 3);
    EXPECT_EQ(grid->Cells(0, 1), QStringLiteral("A"));

    // The values go into the plan request in place of the markers.
    grid->SetCells(1, 1, QStringLiteral("1"));
    grid->SetCells(1, 2, QStringLiteral("x"));
    {
        // A plan request that failed would say so in a box: none may come.
        testsupport::DialogAnswers none(QStringList{});
        Control<QAction>(w, "actExec")->trigger();
    }
    EXPECT_FALSE(w->JsonText().isEmpty());
    EXPECT_EQ(Nodes(w, "lstNewIndex"),
              (QStringList{m_second + QStringLiteral(".t: idx_t | NONUNIQUE INDEX | a, b | 未作成"),
                           m_second + QStringLiteral(".t: idx_t2 | NONUNIQUE INDEX | b, a | 未作成")}));

    // The first analysis recorded the statement as the SQL window does; 前 loads it back.
    ASSERT_EQ(G_slSQLLogIdx.size(), recorded + 1) << "the unchanged text is not recorded twice";
    QStringList lines;
    ASSERT_TRUE(ReadSQLLogLines(G_slSQLLogIdx.first(), lines));
    EXPECT_EQ(lines, QStringList{sql});
    EXPECT_TRUE(QFile::exists(SQLLogFolder() + C_SQLLogIdxName));
    Type(w, QStringLiteral("select 1"));
    Control<QAction>(w, "actNext")->trigger();
    EXPECT_EQ(w->Editor()->text(), QString());
    Control<QAction>(w, "actPrev")->trigger();
    EXPECT_EQ(w->Editor()->text(), sql);
    EXPECT_FALSE(w->Editor()->isModified());
}

namespace {

// The index tree's menu by a right click on the node Name; the menu stays open.
QMenu* IndexMenu(TfrmIndexAdviser* W, const QString& Name)
{
    auto* tree = Control<QTreeWidget>(W, "lstIndex");
    const QList<QTreeWidgetItem*> found = tree->findItems(Name, Qt::MatchExactly | Qt::MatchRecursive, 0);
    if (found.isEmpty())
        return nullptr;
    tree->setCurrentItem(found.first());
    const QPoint pos = tree->visualItemRect(found.first()).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, tree->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(tree->viewport(), &event);
    auto* menu = Control<QMenu>(W, "popIndex");
    return menu->isVisible() ? menu : nullptr;
}

}  // namespace

// MariaDB's ignored index is listed as an invisible one and switched with MariaDB's words, on
// the table of the second database and not on the login database's table of the same name.
TEST_F(IndexAdviserTest, Issue123_IgnoredIndexListedInvisibleAndSwitched)
{
    Admin(QStringLiteral("alter table %1.t alter index ix_b ignored").arg(Quoted(m_second)));
    Admin(QStringLiteral("create table %1.t (a int, b int, key ix_b (b))").arg(Quoted(m_database)));
    const auto ignored = [&](const QString& Db) {
        return AdminValue(QStringLiteral("select group_concat(index_name, '=', ignored order by index_name) from "
                                         "information_schema.statistics where table_schema = '%1' and table_name = 't' "
                                         "and seq_in_index = 1")
                              .arg(Db));
    };
    TfrmIndexAdviser* w = Open();
    ASSERT_NE(w, nullptr);
    Analyse(w, QStringLiteral("select * from %1.t where b = 1").arg(m_second));
    auto* tree = Control<QTreeWidget>(w, "lstIndex");
    const auto image = [&](const QString& Name) {
        const QList<QTreeWidgetItem*> found = tree->findItems(Name, Qt::MatchExactly | Qt::MatchRecursive, 0);
        return found.isEmpty() ? -1 : found.first()->data(0, Qt::UserRole).toInt();
    };
    EXPECT_EQ(image(QStringLiteral("ix_b")), otInvisibleIndex);
    EXPECT_EQ(image(QStringLiteral("ix_ac")), otIndex);

    struct Step {
        const char* index;
        const char* offered;
        const char* refused;
        const char* after;
    };
    for (const Step& step : {Step{"ix_b", "mnuIndexVisible", "mnuIndexInvisible", "ix_ac=NO,ix_b=NO"},
                             Step{"ix_ac", "mnuIndexInvisible", "mnuIndexVisible", "ix_ac=YES,ix_b=NO"}}) {
        SCOPED_TRACE(step.index);
        QMenu* menu = IndexMenu(w, QLatin1String(step.index));
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(Control<QAction>(w, step.offered)->isVisible());
        EXPECT_TRUE(Control<QAction>(w, step.offered)->isEnabled());
        EXPECT_FALSE(Control<QAction>(w, step.refused)->isEnabled());
        menu->hide();
        testsupport::DialogAnswers answers({QStringLiteral("Yes")});
        Control<QAction>(w, step.offered)->trigger();
        EXPECT_EQ(answers.Answered(), 1);
        EXPECT_EQ(ignored(m_second), QLatin1String(step.after));
    }
    EXPECT_EQ(ignored(m_database), QStringLiteral("ix_b=NO"));
    // The list read again after each change: ix_ac is the invisible one now.
    EXPECT_EQ(image(QStringLiteral("ix_b")), otIndex);
    EXPECT_EQ(image(QStringLiteral("ix_ac")), otInvisibleIndex);
}

// The test's result in one number format, the plan's, whatever the desktop's locale groups.
TEST_F(IndexAdviserTest, Issue123_CostTestWritesOneNumberFormat)
{
    Admin(QStringLiteral("insert into %1.t select seq, seq mod 2, seq, seq from %1.seq_10_to_30000").arg(Quoted(m_second)));
    Admin(QStringLiteral("analyze table %1.t").arg(Quoted(m_second)));
    TfrmIndexAdviser* w = Open();
    ASSERT_NE(w, nullptr);
    SetColCount(w, 2);
    Analyse(w, QStringLiteral("select * from %1.t where d = 3 and b = 1").arg(m_second));
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany),
                                  QLocale(QLocale::Japanese, QLocale::Japan)}) {
        SCOPED_TRACE(locale.name().toStdString());
        const QLocale saved;
        QLocale::setDefault(locale);
        const auto restore = qScopeGuard([&] { QLocale::setDefault(saved); });
        ClickNode(w, "lstNewIndex", QStringLiteral("idx_t2"));
        QStringList texts;
        {
            testsupport::DialogAnswers answers({QStringLiteral("Yes"), QStringLiteral("OK")});
            QTest::mouseClick(Control<QToolButton>(w, "btnTest"), Qt::LeftButton);
            texts = answers.Texts;
        }
        ASSERT_EQ(texts.size(), 2);
        const QRegularExpression line(QStringLiteral("作成前\\]　　(\\S+)\\s+\\[インデックス作成後\\]　　(\\S+)\\s+-+\\s+"
                                                     "\\[　 　 　結果      　\\] 　(\\S+)"));
        const QRegularExpressionMatch m = line.match(texts[1]);
        ASSERT_TRUE(m.hasMatch()) << texts[1].toStdString();
        bool ok1 = false, ok2 = false;
        const double before = m.captured(1).toDouble(&ok1);
        const double after = m.captured(2).toDouble(&ok2);
        ASSERT_TRUE(ok1 && ok2) << texts[1].toStdString();
        ASSERT_GT(before - after, 1000) << "a difference of four digits";
        EXPECT_EQ(m.captured(3), QStringLiteral("-") + QString::number(before - after, 'g', 15));
    }
}

// A system-versioned table is a table to the adviser: its candidates, no "not found".
TEST_F(IndexAdviserTest, Issue123_SystemVersionedTableGetsCandidates)
{
    Admin(QStringLiteral("create table %1.hist (a int, b int) with system versioning").arg(Quoted(m_second)));
    Admin(QStringLiteral("create table %1.hist (a int, b int)").arg(Quoted(m_database)));
    TfrmIndexAdviser* w = Open();
    ASSERT_NE(w, nullptr);
    SetColCount(w, 1);
    testsupport::DialogAnswers none{QStringList{}};
    Analyse(w, QStringLiteral("select * from %1.hist where a = 1").arg(m_second));
    EXPECT_EQ(none.Answered(), 0) << none.Texts.join(u'|').toStdString();
    EXPECT_EQ(Nodes(w, "lstNewIndex"),
              QStringList{m_second + QStringLiteral(".hist: idx_hist | NONUNIQUE INDEX | a | 未作成")});
}

// An index serves a candidate when the server can read the candidate's columns, in its order,
// from the front of that index: the server itself says so when it orders by them through the
// index without a sort of its own. InnoDB's secondary indexes carry the clustered key after
// their own columns (the primary key, or a unique key of NOT NULL columns), MyISAM's do not; a
// prefix part serves no whole column.
TEST_F(IndexAdviserTest, Issue137_ACandidateAnIndexAlreadyServesIsMade)
{
    const QStringList columns{"id", "k", "a", "b", "s"};
    QList<QStringList> candidates;
    for (const QString& x : columns) {
        candidates << QStringList{x};
        for (const QString& y : columns)
            if (y != x) {
                candidates << QStringList{x, y};
                for (const QString& z : columns)
                    if (z != x && z != y)
                        candidates << QStringList{x, y, z};
            }
    }
    TAdviceInput input;
    input.DBVer = 507;
    input.DBVerEx = 50799;
    int table = 0;
    int made = 0;
    for (const char* engine : {"InnoDB", "MyISAM"})
        for (const char* key : {"primary key (id)", "primary key (id, k)", "unique key uk (k)", "key ik (k)"}) {
            const QString name = QStringLiteral("c%1").arg(++table);
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(engine), QLatin1String(key)).toStdString());
            Admin(QStringLiteral("create table %1.%2 (id int not null, k int not null, a int, b int, s varchar(20), %3, "
                                 "key ia (a), key iab (a, b), key ikb (k, b), key is5 (s(5)), key isa (s, a)) engine=%4")
                      .arg(Quoted(m_second), name, QLatin1String(key), QLatin1String(engine)));
            Admin(QStringLiteral("insert into %1.%2 values (1, 4, 1, 1, 'a'), (2, 3, 1, 2, 'b'), (3, 2, 2, 1, 'c'), "
                                 "(4, 1, 2, 2, 'd')")
                      .arg(Quoted(m_second), name));
            const QList<TExistingIndex> indexes = ReadTableIndexes(m_admin, m_second, name, input);
            ASSERT_FALSE(indexes.isEmpty());
            for (const QStringList& candidate : candidates) {
                const QString list = candidate.join(QStringLiteral(", "));
                QStringList serving;
                for (const TExistingIndex& index : indexes) {
                    db::Query explain(m_admin, QStringLiteral("explain select %1 from %2.%3 force index (%4) order by %1")
                                                   .arg(list, Quoted(m_second), name, Quoted(index.Name)));
                    const auto plan = explain.open();
                    plan->fetchAll();
                    ASSERT_EQ(plan->recordCount(), 1);
                    const QString extra = plan->value(0, plan->fieldIndex(QStringLiteral("Extra"))).toString();
                    const QString used = plan->value(0, plan->fieldIndex(QStringLiteral("key"))).toString();
                    if (used == index.Name && !extra.contains(QStringLiteral("filesort")))
                        serving << index.Name;
                }
                const TExistingIndex* covering = CoveringIndex(indexes, list);
                SCOPED_TRACE(list.toStdString() + " served by " + serving.join(u' ').toStdString());
                if (serving.isEmpty()) {
                    EXPECT_EQ(covering, nullptr) << covering->Name.toStdString();
                } else {
                    ASSERT_NE(covering, nullptr);
                    EXPECT_TRUE(serving.contains(covering->Name)) << covering->Name.toStdString();
                    ++made;
                }
            }
        }
    EXPECT_GT(made, 0);

    // In the window: (last_name, customer_id) is what idx_last_name already holds on InnoDB.
    Admin(QStringLiteral("create table %1.customer (customer_id int primary key, last_name varchar(45), "
                         "first_name varchar(45), key idx_last_name (last_name)) engine=InnoDB")
              .arg(Quoted(m_second)));
    TfrmIndexAdviser* w = Open();
    ASSERT_NE(w, nullptr);
    SetColCount(w, 2);
    Analyse(w, QStringLiteral("select * from %1.customer where last_name = 'x' and customer_id = 5").arg(m_second));
    const QString t = m_second + QStringLiteral(".customer: ");
    EXPECT_EQ(Nodes(w, "lstNewIndex"),
              (QStringList{t + QStringLiteral("idx_last_name | NONUNIQUE INDEX | last_name, customer_id | 作成済"),
                           t + QStringLiteral("idx_customer | NONUNIQUE INDEX | customer_id, last_name | 未作成")}));
}

// An index is 使用 exactly when the server's own plan of the statement reads it, whichever
// database the table is in and whatever the statement calls it; a same-named table with
// same-named indexes in the login database is a table of its own.
TEST_F(IndexAdviserTest, Issue149_AnIndexIsUsedWhereTheServersPlanReadsIt)
{
    for (const QString& db : {m_second, m_database}) {
        Admin(QStringLiteral("create table %1.o (id int primary key, g int, h int, key ix_g (g), key ix_h (h))")
                  .arg(Quoted(db)));
        Admin(QStringLiteral("create table %1.q (id int primary key, oid int, key ix_oid (oid))").arg(Quoted(db)));
        Admin(QStringLiteral("insert into %1.o with recursive n(i) as (select 1 union all select i + 1 from n where "
                             "i < 400) select i, i mod 97, i mod 89 from n")
                  .arg(Quoted(db)));
        Admin(QStringLiteral("insert into %1.q select id, id mod 50 from %1.o").arg(Quoted(db)));
        Admin(QStringLiteral("analyze table %1.o, %1.q").arg(Quoted(db)));
    }
    const QString s = m_second;
    struct Case {
        QString sql;
        // The name the server's plan calls each table by → the adviser's tree node of that table.
        QList<QPair<QString, QString>> tables;
    };
    const Case cases[] = {
        {QStringLiteral("select * from %1.o where g = 5").arg(s), {{"o", s + ".o"}}},
        {QStringLiteral("select * from %1.o x where x.h = 7").arg(s), {{"x", s + ".o"}}},
        {QStringLiteral("select * from %1.o where g = 5 or h = 7").arg(s), {{"o", s + ".o"}}},
        {QStringLiteral("select * from %1.q join %1.o on o.id = q.oid where q.oid = 3").arg(s),
         {{"q", s + ".q"}, {"o", s + ".o"}}},
        {QStringLiteral("select * from o where g = 1"), {{"o", "o"}}},
        {QStringLiteral("select * from %1.o a, o b where a.g = 1 and b.h = 2").arg(s), {{"a", s + ".o"}, {"b", "o"}}},
    };
    TfrmIndexAdviser* w = Open();
    ASSERT_NE(w, nullptr);
    Admin(QStringLiteral("use %1").arg(Quoted(m_database)));
    int read = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        QStringList served;
        for (const QString& row : Rows(QStringLiteral("explain ") + c.sql)) {
            // id|select_type|table|type|possible_keys|key|…
            const QStringList f = row.split(u'|');
            const auto table = std::find_if(c.tables.begin(), c.tables.end(),
                                            [&f](const auto& T) { return T.first == f.value(2); });
            ASSERT_NE(table, c.tables.end()) << row.toStdString();
            if (f.value(5) != QLatin1String("<null>"))
                for (const QString& key : f.value(5).split(u','))
                    served << table->second + QStringLiteral(": ") + key;
        }
        read += int(served.size());
        Analyse(w, c.sql);
        QStringList used;
        for (const QString& node : Nodes(w, "lstIndex"))
            if (node.endsWith(QStringLiteral(" | 使用")))
                used << node.section(QStringLiteral(" | "), 0, 0);
        served.sort();
        used.sort();
        EXPECT_EQ(used, served) << w->JsonText().toStdString();
    }
    EXPECT_GT(read, 0) << "the server's plans read no index: the cases prove nothing";
}

// An ignored index serves no candidate: the server will not read it (its plan scans instead),
// so the candidate stays to be made, while a visible index of the same columns serves it.
TEST_F(IndexAdviserTest, Issue149_AnIgnoredIndexServesNoCandidate)
{
    Admin(QStringLiteral("insert into %1.t with recursive n(i) as (select 1 union all select i + 1 from n where "
                         "i < 300) select i, i, i, i from n")
              .arg(Quoted(m_second)));
    Admin(QStringLiteral("analyze table %1.t").arg(Quoted(m_second)));
    const QString sql = QStringLiteral("select * from %1.t where b = 2").arg(m_second);
    const QString node = m_second + QStringLiteral(".t: ");
    TfrmIndexAdviser* w = Open();
    ASSERT_NE(w, nullptr);
    SetColCount(w, 1);
    for (const bool ignored : {false, true}) {
        SCOPED_TRACE(ignored ? "ignored" : "visible");
        Admin(QStringLiteral("alter table %1.t alter index ix_b %2").arg(Quoted(m_second), ignored ? "ignored" : "not ignored"));
        const QStringList plan = Rows(QStringLiteral("explain ") + sql);
        ASSERT_EQ(plan.size(), 1);
        const bool serverReadsIt = plan.first().split(u'|').value(5) == QLatin1String("ix_b");
        EXPECT_EQ(serverReadsIt, !ignored) << plan.first().toStdString();
        Analyse(w, sql);
        EXPECT_EQ(Nodes(w, "lstNewIndex"), QStringList{node + (serverReadsIt ? QStringLiteral("ix_b | NONUNIQUE INDEX | b | 作成済")
                                                                              : QStringLiteral("idx_t | NONUNIQUE INDEX | b | 未作成"))});
    }
}
