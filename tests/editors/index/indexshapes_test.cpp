// Indexes of many shapes and CHECKs of a column and of a table, in a second database with a table
// of the same name and keys in the login one, compiled through their windows as main registers
// them: unchanged, and with one edit. The judge is the server, read on a second session: the
// table's SHOW CREATE, its statistics and its check constraints.
#include "connections/fobjectfixture.h"

#include "app/registerwindows.h"
#include "connections/fddlexec.h"
#include "core/vlconst.h"
#include "core/vloption.h"
#include "support/control.h"
#include "support/modalanswer.h"
#include "ui/vlforms.h"
#include "ui/vlmemo.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTabWidget>
#include <QTest>

#include <random>

using testsupport::Control;

namespace {

struct IndexShape {
    QString Name;
    /// The key as CREATE TABLE takes it.
    QString Key;
    QStringList Features;
};

// Each index draws its parts, directions, prefixes and options with a fixed seed; the kinds take
// turns (normal, unique, MariaDB's long unique on a BLOB, fulltext, spatial), so each comes up
// within five shapes.
std::vector<IndexShape> GeneratedIndexes(int Count)
{
    std::mt19937 random(1433);
    const auto chance = [&random](int Percent) { return int(std::uniform_int_distribution<int>(0, 99)(random)) < Percent; };
    const auto pick = [&random](const QStringList& Pool) {
        return Pool[int(std::uniform_int_distribution<int>(0, int(Pool.size()) - 1)(random))];
    };
    std::vector<IndexShape> shapes;
    for (int i = 0; i < Count; ++i) {
        IndexShape s;
        s.Name = QStringLiteral("k%1").arg(i, 2, 10, QLatin1Char('0'));
        const int kind = i % 5;
        QString parts, options;
        if (kind <= 1) {
            QStringList list;
            for (const QString& column : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("e")}) {
                if (!chance(60) && !(column == QLatin1String("e") && list.isEmpty()))
                    continue;
                QString part = column;
                if (column == QLatin1String("b") && chance(50)) {
                    part += QStringLiteral("(%1)").arg(pick({QStringLiteral("5"), QStringLiteral("12")}));
                    s.Features << QStringLiteral("prefix");
                }
                if (chance(50)) {
                    part += QStringLiteral(" desc");
                    s.Features << QStringLiteral("desc");
                }
                list << part;
            }
            parts = list.join(QStringLiteral(", "));
            if (chance(30)) {
                options += QStringLiteral(" using btree");
                s.Features << QStringLiteral("using btree");
            }
            if (chance(40)) {
                options += QStringLiteral(" key_block_size=") + pick({QStringLiteral("4"), QStringLiteral("8")});
                s.Features << QStringLiteral("key_block_size");
            }
            if (chance(30)) {
                options += QStringLiteral(" ignored");
                s.Features << QStringLiteral("ignored");
            }
        } else if (kind == 2) {
            parts = QStringLiteral("c");
            options = QStringLiteral(" using hash");
            s.Features << QStringLiteral("using hash");
        } else {
            parts = kind == 3 ? QStringLiteral("tx") : QStringLiteral("g");
        }
        if (chance(50))
            options += QStringLiteral(" comment 'was %1'").arg(i);
        const QString head = kind == 0 ? QStringLiteral("key ")
                             : kind <= 2 ? QStringLiteral("unique key ")
                             : kind == 3 ? QStringLiteral("fulltext key ")
                                         : QStringLiteral("spatial key ");
        s.Features << head.trimmed();
        s.Key = head + s.Name + QStringLiteral(" (") + parts + u')' + options;
        shapes.push_back(s);
    }
    return shapes;
}

class IndexShapesTest : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        ObjectWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        RegisterWindows();
        G_Option.ShowDDL = false;
        G_Option.CloseDDL = true;
        m_other = m_database + QStringLiteral("_i");
        CreateDatabase(m_other);
        m_owner = OpenWindow();
        ASSERT_NE(m_owner, nullptr);
        // An execution window nobody expects (a compile that should have sent nothing) is
        // closed as a user would, so that the test fails instead of waiting.
        StartCloser();
    }

    void TearDown() override
    {
        m_closer.stop();
        ObjectWindowTest::TearDown();
    }

    void StartCloser() { FailOnAnyExecWindow(m_closer); }

    // The execution window of a compile read as CompileThroughExecWindow reads it.
    QString CompileExpected(QWidget* Window)
    {
        m_closer.stop();
        const QString log = CompileThroughExecWindow(Window);
        StartCloser();
        return log;
    }

    // The table as the server shows it: its lines (keys in any order: a key dropped and added
    // again stands last among its kind), the decoy's text, the statistics (but for cardinality)
    // and the check constraints.
    QStringList Judge()
    {
        auto ds = m_admin.openDataSet(QStringLiteral("show create table %1.t").arg(Quoted(m_other)));
        QStringList lines = ds->value(0, 1).toString().split(u'\n');
        for (QString& line : lines)
            if (line.endsWith(u','))
                line.chop(1);
        lines.sort();
        auto decoy = m_admin.openDataSet(QStringLiteral("show create table %1.t").arg(Quoted(m_database)));
        lines << QStringLiteral("decoy: ") + decoy->value(0, 1).toString();
        lines << Rows(QStringLiteral("select index_name, seq_in_index, column_name, collation, sub_part, packed, nullable, "
                                     "index_type, comment, index_comment, ignored, non_unique from information_schema.statistics "
                                     "where table_schema = '%1' and table_name = 't' order by index_name, seq_in_index")
                          .arg(m_other));
        lines << Rows(QStringLiteral("select constraint_name, level, check_clause from information_schema.check_constraints "
                                     "where constraint_schema = '%1' and table_name = 't' order by constraint_name")
                          .arg(m_other));
        return lines;
    }

    // What differs between two judgements, as "-" and "+" lines.
    static QStringList Differences(const QStringList& Before, const QStringList& After)
    {
        const QSet<QString> was(Before.begin(), Before.end());
        const QSet<QString> now(After.begin(), After.end());
        QStringList out;
        for (const QString& l : Before)
            if (!now.contains(l))
                out << u'-' + l;
        for (const QString& l : After)
            if (!was.contains(l))
                out << u'+' + l;
        return out;
    }

    // A compile the window answers with a box (nothing to send, a refusal): the box's text.
    static QString CompileAnswered(QWidget* Window)
    {
        QString seen;
        testsupport::AnswerWith(QStringLiteral("OK"), &seen);
        Window->findChild<QAction*>(QStringLiteral("actCompile"))->trigger();
        return seen;
    }

    // Compiled unchanged (after an edit taken back on the definition, and on the source page where
    // the window has one), nothing is sent and nothing changes.
    void ExpectNothingSent(QWidget* Window, const std::function<void()>& EditAndTakeBack)
    {
        const QStringList before = Judge();
        const QString mark = AdminValue(QStringLiteral("select now(6)"));
        EditAndTakeBack();
        EXPECT_TRUE(qobject_cast<TvlForm*>(Window)->Modified());
        EXPECT_EQ(CompileAnswered(Window), QString::fromUtf8("変更箇所が見つかりませんでした。"));
        if (auto* tabs = Window->findChild<QTabWidget*>(QStringLiteral("pagObject"))) {
            if (QWidget* source = Window->findChild<QWidget*>(QStringLiteral("tabSource")); source && tabs->isTabVisible(tabs->indexOf(source))) {
                tabs->setCurrentWidget(source);
                EXPECT_EQ(CompileAnswered(Window), QString::fromUtf8("変更箇所が見つかりませんでした。"));
                tabs->setCurrentIndex(0);
            }
        }
        EXPECT_EQ(DefinitionWritesSince(m_owner, mark), QStringLiteral("0"));
        EXPECT_EQ(Differences(before, Judge()).join(u'\n').toStdString(), "");
    }

    TfrmObject* m_owner = nullptr;
    QString m_other;
    ExecWindowCloser m_closer;
};

const char* const C_TABLE = "create table %1.t (id int primary key, a int, b varchar(100), c blob, g point not null, tx text, "
                            "e int, d int check (d > 0), constraint chk_e check (e < 10)%2) engine=InnoDB";

// Every index compiled unchanged sends nothing; compiled with its comment changed, on the source
// page or on the definition, the table differs from before in that key's comment alone: DESC
// parts, prefixes, KEY_BLOCK_SIZE, IGNORED, the storage type as given (a long unique stays HASH),
// fulltext and spatial keys stand as they were. VLM_OBJECT_SHAPES=all runs forty indexes (on
// two tables) instead of the CI's ten.
TEST_F(IndexShapesTest, Issue143_GeneratedIndexesCompiledUnchangedAndWithOneEdit)
{
    VLM_REQUIRE_SERVER();
    const bool all = qEnvironmentVariable("VLM_OBJECT_SHAPES") == QLatin1String("all");
    const std::vector<IndexShape> shapes = GeneratedIndexes(all ? 40 : 10);
    QSet<QString> features;
    for (size_t from = 0; from < shapes.size(); from += 20) {
        QStringList keys;
        for (size_t i = from; i < std::min(shapes.size(), from + 20); ++i)
            keys << shapes[i].Key;
        Admin(QStringLiteral("drop table if exists %1.t, %2.t").arg(Quoted(m_other), Quoted(m_database)));
        for (const QString& db : {m_other, m_database})
            Admin(QString::fromLatin1(C_TABLE).arg(Quoted(db), u',' + keys.join(u',')));
        for (size_t i = from; i < std::min(shapes.size(), from + 20); ++i) {
            const IndexShape& s = shapes[i];
            SCOPED_TRACE(s.Key.toStdString());
            for (const QString& f : s.Features)
                features << f;
            QWidget* w = m_owner->OpenObject(otIndex, m_other, s.Name, omDefine, false, 0, QStringLiteral("t"));
            ASSERT_NE(w, nullptr);
            const auto unmodified = qScopeGuard([w] { qobject_cast<TvlForm*>(w)->SetModified(false); });
            auto* comment = Control<QLineEdit>(w, "txtComment");
            if (s.Features.contains(QStringLiteral("using hash")))
                EXPECT_TRUE(Control<QRadioButton>(w, "rdoHASH")->isChecked());
            ExpectNothingSent(w, [&] {
                comment->setFocus();
                QTest::keyClicks(comment, QStringLiteral("x"));
                QTest::keyClick(comment, Qt::Key_Backspace);
            });

            const QStringList before = Judge();
            const QString edited = QStringLiteral("edited %1").arg(i);
            auto* tabs = Control<QTabWidget>(w, "pagObject");
            if (i % 2 == 0) {
                tabs->setCurrentWidget(Control<QWidget>(w, "tabSource"));
                TvlMemo* source = Control<QWidget>(w, "fraSourceMemo")->findChild<TvlMemo*>();
                QStringList lines = source->text().split(u'\n');
                const qsizetype at = lines.indexOf(QRegularExpression(QStringLiteral("^comment .*")));
                if (at >= 0)
                    lines[at] = QStringLiteral("comment '%1'").arg(edited);
                else
                    lines.insert(lines.size() - 1, QStringLiteral("comment '%1'").arg(edited));
                source->setText(lines.join(u'\n'));
            } else {
                comment->setFocus();
                comment->selectAll();
                QTest::keyClicks(comment, edited);
            }
            const QString log = CompileExpected(w);
            EXPECT_FALSE(log.contains(QString::fromUtf8("《エラー》"))) << log.toStdString();
            const QStringList changes = Differences(before, Judge());
            // One line of the table's text and the key's statistics rows, in their comment alone.
            const QRegularExpression key(QStringLiteral("^[-+]\\s*(UNIQUE |FULLTEXT |SPATIAL )?KEY `") + s.Name + u'`');
            QStringList keyLines, statRows;
            for (const QString& c : changes) {
                if (key.match(c).hasMatch())
                    keyLines << QString(c).remove(QRegularExpression(QStringLiteral(" COMMENT '[^']*'")));
                else if (c.mid(1).startsWith(s.Name + u'|'))
                    statRows << c;
                else
                    ADD_FAILURE() << "also changed: " << c.toStdString();
            }
            ASSERT_EQ(keyLines.size(), 2) << changes.join(u'\n').toStdString();
            EXPECT_EQ(keyLines[0].mid(1), keyLines[1].mid(1)) << changes.join(u'\n').toStdString();
            EXPECT_TRUE(changes.filter(QStringLiteral("COMMENT '%1'").arg(edited)).size() == 1) << changes.join(u'\n').toStdString();
            QStringList removed, added;
            for (const QString& row : statRows) {
                QStringList fields = row.mid(1).split(u'|');
                fields[9].clear();  // index_comment
                (row[0] == u'-' ? removed : added) << fields.join(u'|');
            }
            removed.sort();
            added.sort();
            EXPECT_EQ(removed, added);
            qobject_cast<TvlForm*>(w)->SetModified(false);
            w->parentWidget()->close();
        }
    }
    for (const char* f : {"desc", "prefix", "key_block_size", "ignored", "using hash", "using btree", "key", "unique key",
                          "fulltext key", "spatial key"})
        EXPECT_TRUE(features.contains(QString::fromLatin1(f))) << "no shape had " << f;
}

// A CHECK of a column (MariaDB names it after the column and has no constraint of its own to drop)
// and one of the table: compiled unchanged, nothing is sent; with the clause changed, the table
// differs in that CHECK alone, the column's other attributes as they were; a deleted column CHECK
// leaves the column as it was without it.
TEST_F(IndexShapesTest, Issue143_ColumnAndTableChecksCompiledUnchangedAndWithOneEdit)
{
    VLM_REQUIRE_SERVER();
    for (const QString& db : {m_other, m_database})
        Admin(QString::fromLatin1(C_TABLE).arg(Quoted(db), QString()));
    Admin(QStringLiteral("alter table %1.t modify d int default 3 invisible comment 'dee' check (d > 0)").arg(Quoted(m_other)));
    for (const auto& [name, clause, line] :
         {std::tuple{QStringLiteral("d"), QStringLiteral("`d` > -1"), QStringLiteral("`d` int(11) INVISIBLE DEFAULT 3 COMMENT 'dee' CHECK (`d` > -1)")},
          std::tuple{QStringLiteral("chk_e"), QStringLiteral("`e` < 20"), QStringLiteral("CONSTRAINT `chk_e` CHECK (`e` < 20)")}}) {
        SCOPED_TRACE(name.toStdString());
        QWidget* w = m_owner->OpenObject(otConstraint, m_other, name, omDefine, false, 0, QStringLiteral("t"));
        ASSERT_NE(w, nullptr);
        const auto unmodified = qScopeGuard([w] { qobject_cast<TvlForm*>(w)->SetModified(false); });
        TvlMemo* editor = Control<QWidget>(w, "fraMemo")->findChild<TvlMemo*>();
        const QString shown = editor->text();
        ExpectNothingSent(w, [&] {
            editor->setText(shown + u' ');
            editor->setText(shown);
        });
        const QStringList before = Judge();
        editor->setText(clause);
        const QString log = CompileExpected(w);
        EXPECT_FALSE(log.contains(QString::fromUtf8("《エラー》"))) << log.toStdString();
        const QStringList changes = Differences(before, Judge());
        EXPECT_EQ(changes.filter(QRegularExpression(QStringLiteral("^[-+]\\s*(`d`|CONSTRAINT `chk_e`)"))).size(), 2)
            << changes.join(u'\n').toStdString();
        EXPECT_TRUE(changes.contains(u'+' + QStringLiteral("  ") + line)) << changes.join(u'\n').toStdString();
        EXPECT_EQ(changes.size(), 4) << changes.join(u'\n').toStdString();  // the line and the catalog row
        qobject_cast<TvlForm*>(w)->SetModified(false);
        w->parentWidget()->close();
    }

    // Deleted, the column's CHECK goes and the column stays as it was.
    const QStringList before = Judge();
    QWidget* w = m_owner->OpenObject(otConstraint, m_other, QStringLiteral("d"), omDefine, false, 0, QStringLiteral("t"));
    ASSERT_NE(w, nullptr);
    {
        testsupport::DialogAnswers answers({QStringLiteral("Yes"), QStringLiteral("OK")});
        Control<QAction>(w, "actDelete")->trigger();
    }
    const QStringList changes = Differences(before, Judge());
    EXPECT_TRUE(changes.contains(QStringLiteral("+  `d` int(11) INVISIBLE DEFAULT 3 COMMENT 'dee'"))) << changes.join(u'\n').toStdString();
    EXPECT_EQ(changes.size(), 3) << changes.join(u'\n').toStdString();
}

}  // namespace
