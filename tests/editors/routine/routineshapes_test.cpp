// Routines of many shapes, each in a second database with a routine of the same name in the login
// one, compiled through the routine window as main registers it: unchanged, and with one
// characteristic changed. The judge is the server, read on a second session: the routine's
// SHOW CREATE, its catalog rows, its grants and what a call of it gives.
#include "connections/fobjectfixture.h"

#include "app/registerwindows.h"
#include "core/vlconst.h"
#include "core/vloption.h"
#include "editors/routine/fsource.h"
#include "support/modalanswer.h"
#include "ui/vlmemo.h"

#include <QAction>
#include <QApplication>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <random>

namespace {

struct RoutineShape {
    QString Name;
    int Type = otProcedure;
    QString Mode;
    /// The statement, "%1" where the qualified name goes.
    QString Create;
    /// What a call gives: statements whose last one's rows are compared.
    QStringList Call;
    QString Comment;
    QString Security;
};

// A string literal as a session of Mode reads it.
QString Literal(const QString& Value, const QString& Mode)
{
    QString v = Value;
    if (!Mode.contains(QLatin1String("NO_BACKSLASH_ESCAPES")))
        v.replace(u'\\', QStringLiteral("\\\\"));
    return u'\'' + v.replace(u'\'', QStringLiteral("''")) + u'\'';
}

// Each shape draws its parameter and result types, characteristics and comment from the pools
// below with a fixed seed; kind (procedure, function, aggregate function) and sql_mode take turns,
// so every pair of them comes up within fifteen shapes.
std::vector<RoutineShape> GeneratedRoutines(int Count)
{
    std::mt19937 random(143);
    const auto pick = [&random](const QStringList& Pool) {
        return Pool[int(std::uniform_int_distribution<int>(0, int(Pool.size()) - 1)(random))];
    };
    const QStringList modes = {QString(), QStringLiteral("ANSI_QUOTES"), QStringLiteral("PIPES_AS_CONCAT"),
                               QStringLiteral("NO_BACKSLASH_ESCAPES"), QStringLiteral("ORACLE")};
    const QStringList parameterTypes = {
        QStringLiteral("varchar(40) charset utf8mb4 collate utf8mb4_unicode_ci"), QStringLiteral("varchar(10)"),
        QStringLiteral("text charset latin1"), QStringLiteral("char(4) charset latin1 collate latin1_bin"),
        QStringLiteral("enum('é','b') collate utf8mb4_bin"), QStringLiteral("varchar(12) character set utf8mb3")};
    const QStringList resultTypes = {QStringLiteral("varchar(20) charset latin1"), QStringLiteral("varchar(30)"),
                                     QStringLiteral("text charset utf8mb4 collate utf8mb4_unicode_ci"),
                                     QStringLiteral("varchar(16) charset utf8mb3 collate utf8mb3_bin"),
                                     QStringLiteral("enum('éé','x') collate utf8mb4_bin")};
    const QStringList comments = {QString(), QStringLiteral("it's \"quoted\""), QStringLiteral("ends */ here"),
                                  QStringLiteral("back\\slash 'q' */")};
    const QStringList access = {QStringLiteral("contains sql"), QStringLiteral("no sql"), QStringLiteral("reads sql data"),
                                QStringLiteral("modifies sql data")};
    std::vector<RoutineShape> shapes;
    for (int i = 0; i < Count; ++i) {
        RoutineShape s;
        s.Name = QStringLiteral("r%1").arg(i, 3, 10, QLatin1Char('0'));
        s.Mode = modes[i % modes.size()];
        const int kind = i % 3;  // procedure, function, aggregate function
        const bool oracle = s.Mode == QLatin1String("ORACLE");
        s.Type = kind == 0 ? otProcedure : otFunction;
        const QString in = pick(parameterTypes);
        // An aggregate's result is built by concatenation: no ENUM.
        const QString result = kind == 2 ? pick(resultTypes.mid(0, 4)) : pick(resultTypes);
        s.Comment = pick(comments);
        s.Security = pick({QStringLiteral("definer"), QStringLiteral("invoker")});
        QStringList traits;
        if (!s.Comment.isEmpty())
            traits << QStringLiteral("comment ") + Literal(s.Comment, s.Mode);
        traits << pick({QStringLiteral("deterministic"), QStringLiteral("not deterministic")}) << pick(access)
               << QStringLiteral("sql security ") + s.Security;
        QString twice = QStringLiteral("concat(s, s)");
        if (s.Mode == QLatin1String("PIPES_AS_CONCAT") || oracle)
            twice = QStringLiteral("s || s");
        else if (s.Mode == QLatin1String("NO_BACKSLASH_ESCAPES"))
            twice = QStringLiteral("concat(s, 'a\\b')");
        else if (s.Mode == QLatin1String("ANSI_QUOTES"))
            twice = QStringLiteral("(select concat(s, s) as \"v\")");
        QString head, body;
        switch (kind) {
        case 0:
            head = QStringLiteral("create procedure %1(") + (oracle ? QStringLiteral("s IN ") + in + QStringLiteral(", o OUT varchar(100)")
                                                                     : QStringLiteral("in s ") + in + QStringLiteral(", out o varchar(100)"))
                   + u')';
            body = oracle ? QStringLiteral("AS BEGIN o := ") + twice + QStringLiteral("; END")
                          : QStringLiteral("begin set o = ") + twice + QStringLiteral("; end");
            s.Call = {QStringLiteral("call %1('é', @o)"), QStringLiteral("select hex(@o)")};
            break;
        case 1:
            head = QStringLiteral("create function %1(s ") + in + (oracle ? QStringLiteral(") return ") : QStringLiteral(") returns "))
                   + result;
            body = oracle ? QStringLiteral("AS BEGIN RETURN ") + twice + QStringLiteral("; END") : QStringLiteral("return ") + twice;
            s.Call = {QStringLiteral("select hex(%1('é'))")};
            break;
        default:
            head = QStringLiteral("create aggregate function %1(x ") + in
                   + (oracle ? QStringLiteral(") return ") : QStringLiteral(") returns ")) + result;
            body = oracle ? QStringLiteral("AS r varchar(200) := ''; BEGIN LOOP FETCH GROUP NEXT ROW; r := r || x; END LOOP; "
                                           "EXCEPTION WHEN NO_DATA_FOUND THEN RETURN r; END")
                          : QStringLiteral("begin declare r varchar(200) default ''; declare continue handler for not found "
                                           "return r; loop fetch group next row; set r = concat(r, x); end loop; end");
            s.Call = {QStringLiteral("select hex(%1(v)) from (select 'é' v union all select 'b') t")};
            break;
        }
        s.Create = head + u'\n' + traits.join(u'\n') + u'\n' + body;
        shapes.push_back(s);
    }
    return shapes;
}

class RoutineShapesTest : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        ObjectWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        RegisterWindows();
        m_other = m_database + QStringLiteral("_r");
        CreateDatabase(m_other);
        // Two databases of other character sets: a parameter or result without its own takes
        // the routine's database's, never the login one's.
        Admin(QStringLiteral("alter database %1 character set latin1").arg(Quoted(m_other)));
        Admin(QStringLiteral("alter database %1 character set utf8mb4 collate utf8mb4_bin").arg(Quoted(m_database)));
        // Accounts are server-wide: each test program's own, since the shards run side by side.
        m_grantee = QStringLiteral("'vlm143r_%1'@'localhost'").arg(QCoreApplication::applicationPid());
        Admin(QStringLiteral("create user if not exists ") + m_grantee);
        m_owner = OpenWindow();
        ASSERT_NE(m_owner, nullptr);
        G_Option.ShowDDL = false;
    }

    void TearDown() override
    {
        if (!m_grantee.isEmpty())
            Admin(QStringLiteral("drop user if exists ") + m_grantee);
        ObjectWindowTest::TearDown();
    }

    QString Kind(const RoutineShape& s) const { return s.Type == otProcedure ? QStringLiteral("procedure") : QStringLiteral("function"); }
    QString Qualified(const RoutineShape& s) const { return Quoted(m_other) + u'.' + Quoted(s.Name); }

    // What the server holds of the routine and the decoy, and what a call gives. Timestamps only
    // where asked: a change made and taken back by ALTER moves them.
    QStringList Judge(const RoutineShape& s, bool Timestamps)
    {
        QStringList out;
        out << Rows(QStringLiteral("show create ") + Kind(s) + u' ' + Qualified(s));
        out << Rows(QStringLiteral("show create ") + Kind(s) + u' ' + Quoted(m_database) + u'.' + Quoted(s.Name));
        out << Rows(QStringLiteral("select specific_name, routine_type, data_type, character_maximum_length, "
                                   "character_octet_length, character_set_name, collation_name, dtd_identifier, "
                                   "routine_body, routine_definition, external_language, is_deterministic, sql_data_access, "
                                   "security_type, sql_mode, routine_comment, definer, character_set_client, "
                                   "collation_connection, database_collation%1 from information_schema.routines "
                                   "where routine_schema = '%2' and routine_name = '%3'")
                        .arg(Timestamps ? QStringLiteral(", created, last_altered") : QString(), m_other, s.Name));
        out << Rows(QStringLiteral("select * from information_schema.parameters where specific_schema = '%1' and "
                                   "specific_name = '%2' order by ordinal_position")
                        .arg(m_other, s.Name));
        out << Rows(QStringLiteral("select user, host, proc_priv from mysql.procs_priv where db = '%1' and routine_name = '%2'")
                        .arg(m_other, s.Name));
        QStringList call;
        for (const QString& statement : s.Call)
            call = Rows(statement.contains(QLatin1String("%1")) ? statement.arg(Qualified(s)) : statement);
        out << QStringLiteral("call, %1 rows: ").arg(call.size()) + call.join(u';');
        return out;
    }

    // Compiles Window's source as a user does; returns the text of the box that answers.
    static QString Compile(QWidget* Window)
    {
        QString seen;
        testsupport::AnswerWith(QStringLiteral("OK"), &seen);
        Window->findChild<QAction*>(QStringLiteral("actCompile"))->trigger();
        return seen;
    }

    TfrmObject* m_owner = nullptr;
    QString m_other;
    QString m_grantee;
};

// Compiled unchanged, nothing is sent and nothing changes; compiled with its comment or its SQL
// SECURITY changed, the server's own ALTER of that one characteristic takes the routine back to
// what it was in every other respect: character sets, collations, AGGREGATE, sql_mode, the body
// and what a call gives. VLM_OBJECT_SHAPES=all runs 120 shapes instead of the CI's fifteen. The
// shapes run in three shards side by side, each a run of five that takes every sql_mode and kind.
class RoutineShapesShard : public RoutineShapesTest, public ::testing::WithParamInterface<int> {};

TEST_P(RoutineShapesShard, Issue143_GeneratedRoutinesCompiledUnchangedAndWithOneEdit)
{
    VLM_REQUIRE_SERVER();
    const bool all = qEnvironmentVariable("VLM_OBJECT_SHAPES") == QLatin1String("all");
    Admin(QStringLiteral("use ") + Quoted(m_database));
    const std::vector<RoutineShape> shapes = GeneratedRoutines(all ? 120 : 15);
    for (size_t i = 0; i < shapes.size(); ++i) {
        if (int((i / 5) % 3) != GetParam())
            continue;
        const RoutineShape& s = shapes[i];
        SCOPED_TRACE((s.Name + u' ' + s.Mode + u'\n' + s.Create).toStdString());
        Admin(QStringLiteral("set session sql_mode = ") + Literal(s.Mode, QString()));
        Admin(s.Create.arg(Qualified(s)));
        Admin(QStringLiteral("set session sql_mode = default"));
        Admin(QStringLiteral("grant execute on %1 %2 to %3").arg(Kind(s), Qualified(s), m_grantee));
        Admin(s.Type == otProcedure ? QStringLiteral("create procedure %1() begin end").arg(Quoted(s.Name))
                                    : QStringLiteral("create function %1(s int) returns int return 7").arg(Quoted(s.Name)));
        const QStringList before = Judge(s, true);
        const QStringList bare = Judge(s, false);
        ASSERT_TRUE(before.last().startsWith(QStringLiteral("call, 1 rows"))) << before.join(u'\n').toStdString();

        auto* window = qobject_cast<TfrmSource*>(m_owner->OpenObject(s.Type, m_other, s.Name, omSource, false, 0, QString()));
        ASSERT_NE(window, nullptr);
        // Closed unasked however the shape ends.
        const auto unmodified = qScopeGuard([window] { window->SetModified(false); });
        const QString mark = AdminValue(QStringLiteral("select now(6)"));
        EXPECT_EQ(Compile(window), QString::fromUtf8("変更箇所が見つかりませんでした。"));
        EXPECT_EQ(DefinitionWritesSince(m_owner, mark), QStringLiteral("0"));
        EXPECT_EQ(Judge(s, true).join(u'\n').toStdString(), before.join(u'\n').toStdString());

        // One edit, made on the text as a user makes it.
        QStringList lines = window->Editor()->text().split(u'\n');
        QString undo;
        if (s.Name.back().digitValue() % 2 == 0) {
            const QString comment = QStringLiteral("edited */ 'q' \\ \"d\"");
            const QString line = QStringLiteral("comment ") + Literal(comment, s.Mode);
            const qsizetype at = lines.indexOf(QRegularExpression(QStringLiteral("^comment .*")));
            if (at >= 0)
                lines[at] = line;
            else
                lines.insert(s.Type == otFunction ? 2 : 1, line);
            undo = QStringLiteral("comment ") + Literal(s.Comment, QString());
        } else {
            const QString other = s.Security == QLatin1String("definer") ? QStringLiteral("invoker") : QStringLiteral("definer");
            const qsizetype at = lines.indexOf(QStringLiteral("sql security ") + s.Security);
            ASSERT_GE(at, 0) << window->Editor()->text().toStdString();
            lines[at] = QStringLiteral("sql security ") + other;
            undo = QStringLiteral("sql security ") + s.Security;
        }
        window->Editor()->setText(lines.join(u'\n'));
        EXPECT_EQ(Compile(window), QString::fromUtf8("コンパイルは正常に終了しました。")) << lines.join(u'\n').toStdString();
        const QStringList edited = Judge(s, false);
        EXPECT_NE(edited, bare) << "the edit did not reach the server";
        Admin(QStringLiteral("alter %1 %2 %3").arg(Kind(s), Qualified(s), undo));
        EXPECT_EQ(Judge(s, false).join(u'\n').toStdString(), bare.join(u'\n').toStdString());
        window->SetModified(false);
        if (QWidget* frame = window->parentWidget())
            frame->close();
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, RoutineShapesShard, ::testing::Range(0, 3));

}  // namespace
