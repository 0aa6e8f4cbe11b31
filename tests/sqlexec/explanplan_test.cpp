#include "sqlexec/explanplan.h"
#include "sqlexec/fraexplan.h"

#include "support/control.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QTreeWidget>

#include <gtest/gtest.h>

using testsupport::Control;

namespace {

QString ReadFile(const QString& Name)
{
    QFile f(QStringLiteral(VLM_EXPLAN_DIR "/") + Name);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing ") + Name + u'>';
    return QString::fromUtf8(f.readAll());
}

// Each node as the user sees it: indented by level, its four columns, and "[red]" when drawn red.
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

QString DumpTree(QTreeWidget* Tree)
{
    QString out;
    for (int i = 0; i < Tree->topLevelItemCount(); ++i)
        out += DumpItem(Tree->topLevelItem(i), 0);
    return out;
}

// With VLM_WRITE_ACTUAL set, what the frame showed goes to /tmp for review.
void ExpectGolden(const QString& Golden, const QString& Actual)
{
    if (qEnvironmentVariableIsSet("VLM_WRITE_ACTUAL")) {
        QFile out(QStringLiteral("/tmp/") + Golden + QStringLiteral(".actual"));
        if (out.open(QIODevice::WriteOnly))
            out.write(Actual.toUtf8());
    }
    EXPECT_EQ(Actual.toStdString(), ReadFile(Golden).toStdString());
}

QList<QStringList> TiDBRows()
{
    QList<QStringList> rows;
    for (const QString& line : ReadFile(QStringLiteral("tidb.tsv")).split(u'\n'))
        if (!line.isEmpty())
            rows << line.split(u'\t');
    return rows;
}

}  // namespace

// MySQL 8 plan documents: a join (an array of tables), a subquery, full scans with their cost
// objects, two possible keys, "filtered" 100.00, and a document out of alphabetical order with
// a second top-level member. MariaDB's analyzed join: its estimated and measured rows in the
// rows column, no costs.
TEST(Issue35ExplanGolden, JsonPlansShowTheGoldenTree)
{
    for (const char* name : {"join", "subquery", "unordered", "mariadb"}) {
        SCOPED_TRACE(name);
        TfraExplan frame(nullptr, nullptr);
        frame.resize(900, 400);
        frame.ShowJsonPlan(ReadFile(QString::fromLatin1(name) + QStringLiteral(".json")));
        auto* tree = Control<QTreeWidget>(&frame, "lstPlan");
        ExpectGolden(QString::fromLatin1(name) + QStringLiteral(".tree"), DumpTree(tree));
        // The whole tree is open after the fill.
        QTreeWidgetItemIterator it(tree);
        for (; *it; ++it) {
            if ((*it)->childCount() > 0) {
                EXPECT_TRUE((*it)->isExpanded()) << (*it)->text(0).toStdString();
            }
        }
    }
}

TEST(Issue35ExplanGolden, TiDBRowsShowTheGoldenTreeWithTheDetailColumn)
{
    TfraExplan frame(nullptr, nullptr);
    frame.ShowTiDBPlan(TiDBRows());
    auto* tree = Control<QTreeWidget>(&frame, "lstPlan");
    ExpectGolden(QStringLiteral("tidb.tree"), DumpTree(tree));
    EXPECT_EQ(tree->headerItem()->text(2), QStringLiteral("詳細"));
    EXPECT_EQ(tree->header()->sectionSize(2), 300);
}

TEST(Issue35ExplanGolden, PlanLevelCountsThePrefixInPairs)
{
    const struct {
        const char* text;
        int level;
        const char* node;
    } cases[] = {
        {"Projection_7", 0, "Projection_7"},
        {"└─HashJoin_9", 1, "HashJoin_9"},
        {"  │ └─Selection_15", 3, "Selection_15"},
        {"    └─dual_21", 6, ""},  // no upper-case letter: the whole text counts as prefix
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PlanLevel(QString::fromUtf8(c.text)), c.level);
        EXPECT_EQ(PlanNodeText(QString::fromUtf8(c.text)), QString::fromUtf8(c.node));
    }
}

TEST(Issue35ExplanGolden, ARejectedDocumentThrowsAndAnArrayDocumentGivesNoTree)
{
    EXPECT_THROW(JsonPlanTree(QStringLiteral("{\"query_block\": ")), EPlanError);
    EXPECT_TRUE(JsonPlanTree(QStringLiteral("[1, 2]")).IsEmpty());
}

TEST(Issue35ExplanGolden, HeaderSectionZeroTakesTheRestButNeverLessThanThirty)
{
    TfraExplan frame(nullptr, nullptr);
    auto* tree = Control<QTreeWidget>(&frame, "lstPlan");
    frame.resize(1000, 300);
    frame.show();
    frame.ShowJsonPlan(ReadFile(QStringLiteral("join.json")));
    QApplication::processEvents();
    const int client = tree->viewport()->width();
    EXPECT_EQ(tree->header()->sectionSize(0), client - 300 - 80 - 80 - 20);
    frame.resize(200, 300);
    QApplication::processEvents();
    EXPECT_EQ(tree->header()->sectionSize(0), 30);
}

TEST(Issue35ExplanGolden, CopyTextIndentsByLevelAndFlattensBreaks)
{
    const std::vector<TPlanRow> rows = {
        {0, QStringLiteral("query_block"), {QString(), QString(), QString()}},
        {1, QStringLiteral("table (ALL scan)"), {QStringLiteral("o"), QString(), QString()}},
        {2, QStringLiteral("a\tb"), {QStringLiteral("x\r\ny"), QStringLiteral("1.0"), QStringLiteral("3")}},
    };
    TExportResult result;
    EXPECT_EQ(PlanClipboardText(rows, u',', {}, &result),
              QStringLiteral("query_block,,,\r\n"
                             "  ┗table (ALL scan),o,,\r\n"
                             "    ┗a b,x y,1.0,3\r\n"));
    EXPECT_EQ(result.Records, 3);
    EXPECT_FALSE(result.Interrupted);
    int polls = 0;
    TExportProgress stopAfterTwo;
    stopAfterTwo.Cancelled = [&] { return ++polls > 2; };
    EXPECT_EQ(PlanClipboardText(rows, u'\t', stopAfterTwo, &result),
              QStringLiteral("query_block\t\t\t\r\n  ┗table (ALL scan)\to\t\t\r\n"));
    EXPECT_TRUE(result.Interrupted);
    EXPECT_EQ(result.Records, 2);
}
