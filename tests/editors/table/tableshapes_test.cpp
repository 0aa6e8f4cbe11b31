// Table shapes generated across MariaDB's CREATE TABLE grammar (system versioning at table and
// column level and with explicit row start and end columns, application-time periods with and
// without WITHOUT OVERLAPS, every engine of the sandbox with its options, sequences and sequence
// defaults, partitions by system time, generated, invisible and compressed columns, descending
// and prefix key parts, character sets and collations, comments with quotes). The server is the
// judge: for each shape the program's script, run by the command-line client on a fresh
// database, makes a table whose SHOW CREATE TABLE is the original's, and a re-creation through
// the table window (a column moved up) gives the original's SHOW CREATE TABLE with that line one
// place up and every row, history included, as a second session reads them; or the program
// refuses and names the attribute.
#include "editors/table/tablewindowfixture.h"

#include "connections/fddlexec.h"
#include "core/vlconst.h"
#include "core/vloption.h"
#include "editors/table/ftable.h"
#include "support/control.h"
#include "support/modalanswer.h"
#include "ui/vlgrid.h"
#include "ui/vlmemo.h"

#include <QAction>
#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <map>
#include <ostream>
#include <random>
#include <set>

inline void PrintTo(const QString& S, std::ostream* Os)
{
    *Os << '\n' << S.toStdString();
}
inline void PrintTo(const QStringList& S, std::ostream* Os)
{
    *Os << '\n' << S.join(u'\n').toStdString();
}

using namespace testsupport;

namespace {

struct ShapeColumn {
    QString Name;
    QString Definition;
    /// The value of row k (1, 2, 3) as SQL, with %1 for k; empty for a column the server fills.
    QString Value;
};

struct Shape {
    QString Name;
    QStringList Features;
    std::vector<ShapeColumn> Columns;
    QStringList Body;
    QString Options;
    bool Versioned = false;
    /// A column an UPDATE changes, leaving history in a versioned table.
    QString Update;
    /// What the program must name when it refuses to re-create the table; empty: it re-creates.
    QString Refusal;

    QString Create(const QString& Table) const
    {
        QStringList parts;
        for (const ShapeColumn& c : Columns)
            parts << c.Definition;
        parts << Body;
        return QStringLiteral("create table %1 (%2) %3").arg(Table, parts.join(QStringLiteral(", ")), Options);
    }
    QStringList Inserts(const QString& Table) const
    {
        QStringList names;
        for (const ShapeColumn& c : Columns)
            if (!c.Value.isEmpty())
                names << c.Name;
        QStringList out;
        for (int k = 1; k <= 3; ++k) {
            QStringList values;
            for (const ShapeColumn& c : Columns)
                if (!c.Value.isEmpty())
                    values << QString(c.Value).replace(QStringLiteral("%1"), QString::number(k));
            out << QStringLiteral("insert into %1 (%2) values (%3)").arg(Table, names.join(u','), values.join(u','));
        }
        return out;
    }
};

// The shapes: each draws its engine, versioning, period, columns and keys from the pools below
// with a fixed seed, so every run judges the same tables; a combination the server refuses is
// passed over (the coverage check at the end says whether enough of each kind stood).
std::vector<Shape> GeneratedShapes(int Count, const QString& Sequence)
{
    std::mt19937 random(134);
    const auto pick = [&random](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(random)); };
    const QStringList engines = {"InnoDB", "MyISAM", "Aria", "MEMORY", "CSV"};
    const std::map<QString, QStringList> engineOptions = {
        {"InnoDB", {"", "row_format=compact", "stats_persistent=0 stats_sample_pages=7", "page_compressed=1",
                    "row_format=compressed key_block_size=8"}},
        {"MyISAM", {"pack_keys=1 checksum=1 delay_key_write=1", "max_rows=1000 avg_row_length=40", ""}},
        {"Aria", {"", "page_checksum=0 transactional=0", "row_format=dynamic transactional=0"}},
        {"MEMORY", {"max_rows=100 min_rows=10", ""}},
        {"CSV", {"", "ietf_quotes=yes"}},
    };
    std::vector<Shape> shapes;
    for (int i = 0; i < Count; ++i) {
        Shape s;
        s.Name = QStringLiteral("s%1").arg(i, 2, 10, QLatin1Char('0'));
        // Every engine in turn, so each comes up whatever the other draws.
        const QString engine = engines[i % engines.size()];
        // Each engine's options in turn.
        const QStringList& choices = engineOptions.at(engine);
        const QString options = choices[(i / int(engines.size())) % choices.size()];
        s.Features << QStringLiteral("engine ") + engine;
        if (!options.isEmpty())
            s.Features << QStringLiteral("options ") + engine;
        const bool csv = engine == QLatin1String("CSV");
        const bool memory = engine == QLatin1String("MEMORY");
        const bool innodb = engine == QLatin1String("InnoDB");
        // CSV keeps no NULL and no key.
        const QString nn = csv ? QStringLiteral(" not null") : QString();

        s.Columns.push_back({"id", "id int not null", "%1"});
        s.Columns.push_back({"nm", "nm varchar(30) not null default 'x' comment 'it''s \"q\" \\\\ x'", "concat('n', %1)"});
        s.Columns.push_back({"iu", "iu int unsigned" + nn + " default 7", "%1 * 10"});

        // Versioning: none, the table's, the table's with a column left out, explicit row start
        // and end (visible or invisible), a column's own, the table's with system-time partitions.
        const int versioning = csv ? 0 : pick(7);
        QString period;
        switch (versioning) {
        case 1:
            s.Versioned = true;
            s.Features << QStringLiteral("versioning table");
            break;
        case 2:
            s.Versioned = true;
            s.Columns[2].Definition += QStringLiteral(" without system versioning");
            s.Features << QStringLiteral("versioning without column");
            break;
        case 3:
        case 4: {
            s.Versioned = true;
            const QString hidden = versioning == 4 ? QStringLiteral(" invisible") : QString();
            s.Columns.push_back({"rs", "rs timestamp(6) generated always as row start" + hidden, ""});
            s.Columns.push_back({"re", "re timestamp(6) generated always as row end" + hidden, ""});
            period = QStringLiteral("period for system_time (rs, re)");
            s.Features << QStringLiteral("versioning explicit");
            break;
        }
        case 5:
            s.Versioned = true;
            s.Columns[1].Definition += QStringLiteral(" with system versioning");
            s.Features << QStringLiteral("versioning column");
            break;
        case 6:
            if (innodb) {
                s.Versioned = true;
                s.Features << QStringLiteral("versioning partitions");
            }
            break;
        }
        if (s.Versioned)
            s.Update = QStringLiteral("nm");

        // Application-time period: none, plain, in the primary key, in a unique key.
        const int app = csv || memory ? 0 : pick(4);
        if (app > 0) {
            s.Columns.push_back({"vs", "vs date not null", "'2020-01-0%1'"});
            s.Columns.push_back({"ve", "ve date not null", "'2020-02-0%1'"});
            s.Body << QStringLiteral("period for valid (vs, ve)");
            s.Features << QStringLiteral("period");
        }
        if (app == 2) {
            s.Body << QStringLiteral("primary key (id, valid without overlaps)");
            s.Features << QStringLiteral("without overlaps");
        } else if (!csv) {
            s.Body << QStringLiteral("primary key (id)");
        }
        if (app == 3) {
            s.Body << QStringLiteral("unique key uo (iu, valid without overlaps)");
            s.Features << QStringLiteral("without overlaps");
        }
        if (!period.isEmpty())
            s.Body << period;

        // Further columns, two of a pool of kinds.
        std::set<int> kinds;
        while (kinds.size() < 2)
            kinds.insert(pick(9));
        for (const int kind : kinds) {
            switch (kind) {
            case 0:
                if (!csv && !memory) {
                    s.Columns.push_back({"cz", "cz varchar(200) compressed default null", "repeat('z', %1 * 20)"});
                    s.Columns.push_back({"bz", "bz blob compressed", "repeat('b', %1)"});
                    s.Features << QStringLiteral("compressed");
                }
                break;
            case 1:
                s.Columns.push_back({"lt", "lt varchar(20) character set latin1 collate latin1_german1_ci" + nn + " default 'ä'",
                                     "'lat%1'"});
                s.Columns.push_back({"u3", "u3 varchar(10) character set utf8mb3" + nn + " default ''", "'u%1'"});
                s.Features << QStringLiteral("charsets");
                break;
            case 2:
                if (!csv) {
                    s.Columns.push_back({"gv", "gv int as (iu * 2) virtual", ""});
                    s.Columns.push_back({"gs", "gs varchar(40) as (concat(nm, '!')) stored", ""});
                    s.Features << QStringLiteral("generated");
                }
                break;
            case 3:
                s.Columns.push_back({"hid", "hid int" + nn + " invisible default 5", "%1 + 100"});
                s.Features << QStringLiteral("invisible");
                break;
            case 4:
                s.Columns.push_back({"sd", "sd bigint not null default (next value for " + Sequence + ")", ""});
                s.Features << QStringLiteral("sequence default");
                break;
            case 5:
                if (!csv) {
                    s.Columns.push_back({"en", "en enum('a','b''c') default 'b''c'", "'a'"});
                    s.Columns.push_back({"dt", "dt datetime(3) default current_timestamp(3) on update current_timestamp(3)",
                                         "'2021-03-0%1 10:00:00.123'"});
                    s.Features << QStringLiteral("enum and on update");
                }
                break;
            case 6:
                if (!csv) {
                    s.Columns.push_back({"ex", "ex varchar(20) default (concat('a', 'b'))", "'e%1'"});
                    s.Columns.push_back({"bt", "bt bit(3) default b'101'", "b'011'"});
                    s.Features << QStringLiteral("expression default");
                }
                break;
            case 7:
                if (!csv && !memory) {
                    s.Columns.push_back({"js", "js json", "json_object('k', %1)"});
                    s.Features << QStringLiteral("json");
                }
                break;
            case 8:
                s.Columns.push_back({"dc", "dc decimal(9,3) unsigned zerofill" + nn + " default 1.5", "%1.25"});
                s.Features << QStringLiteral("zerofill");
                break;
            }
        }

        // Keys: descending and prefix parts, an ignored one with a comment, a unique key, a full
        // text key, a long unique key (kept by a hash), a check.
        if (!csv) {
            std::set<int> keys;
            while (keys.size() < 2)
                keys.insert(pick(6));
            for (const int key : keys) {
                switch (key) {
                case 0:
                    s.Body << QStringLiteral("key ix_desc (nm desc, iu)");
                    s.Features << QStringLiteral("desc key");
                    break;
                case 1:
                    s.Body << QStringLiteral("key ix_pre (nm(5))");
                    s.Features << QStringLiteral("prefix key");
                    break;
                case 2:
                    s.Body << QStringLiteral("key ix_ign (iu) comment 'ign''s' ignored");
                    s.Features << QStringLiteral("ignored key");
                    break;
                case 3:
                    if (!memory) {
                        s.Body << QStringLiteral("fulltext key ft (nm)");
                        s.Features << QStringLiteral("fulltext");
                    }
                    break;
                case 4:
                    s.Body << QStringLiteral("constraint ck check (iu >= 0)");
                    s.Features << QStringLiteral("check");
                    break;
                case 5:
                    if (!memory) {
                        s.Columns.push_back({"lu", "lu text", "concat('long', %1)"});
                        s.Body << QStringLiteral("unique key ux_hash (lu)");
                        s.Features << QStringLiteral("long unique");
                    }
                    break;
                }
            }
        }

        s.Options = QStringLiteral("engine=") + engine + u' ' + options + QStringLiteral(" comment 'tbl''s \"c\"'");
        if (s.Versioned)
            s.Options += QStringLiteral(" with system versioning");
        if (versioning == 6 && innodb)
            s.Options += QStringLiteral(" partition by system_time (partition ph history, partition pc current)");
        else if (innodb && !s.Versioned && app == 0 && i % 3 == 0) {
            s.Options += QStringLiteral(" partition by hash (id) partitions 3");
            s.Features << QStringLiteral("partitions");
        }
        shapes.push_back(s);
    }
    return shapes;
}

class TableShapesTest : public TableWindowFixture {
protected:
    void SetUp() override
    {
        TableWindowFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        G_Option.BackupData = true;
        m_a = m_database + QStringLiteral("_a");
        m_fresh = m_database + QStringLiteral("_f");
        CreateDatabase(m_a);
        CreateDatabase(m_fresh);
        G_ScriptOption = TScriptOption();
        G_ScriptOption.Owner = 2;
        G_ScriptOption.Storage = true;
        G_ScriptOption.Index = true;
        G_ScriptOption.Insert = false;
        Admin(QStringLiteral("use ") + Quoted(m_database));
    }

    QString Show(const QString& schema, const QString& table)
    {
        try {
            return TableWindowFixture::ShowCreate(table, schema);
        } catch (const db::DatabaseError& e) {
            return QString::fromUtf8(e.what());
        }
    }

    // Every row of A.table, history included, every column (invisible ones and the system's row
    // start and end too), sorted.
    QStringList AllRows(const QString& table, bool versioned)
    {
        QStringList columns = Rows(QStringLiteral("select concat('`', column_name, '`') from information_schema.columns "
                                                  "where table_schema = '%1' and table_name = '%2' order by column_name")
                                       .arg(m_a, table));
        if (versioned && !columns.contains(QStringLiteral("`rs`")))
            columns << QStringLiteral("row_start") << QStringLiteral("row_end");
        QStringList rows;
        try {
            rows = Rows(QStringLiteral("select %1 from %2.%3%4")
                            .arg(columns.join(u','), Quoted(m_a), Quoted(table),
                                 versioned ? QStringLiteral(" for system_time all") : QString()));
        } catch (const db::DatabaseError& e) {
            return {QString::fromUtf8(e.what())};
        }
        rows.sort();
        return rows;
    }

    // The table's script as the connection window's script output writes it.
    QString Script(const QString& table)
    {
        QBuffer memory;
        memory.open(QIODevice::WriteOnly);
        m_owner->OutputScript(otTable, m_a, table, memory, QString(), QString(), QString());
        const QByteArray bytes = memory.data();
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    }

    // Runs Text with the command-line client on Database; the client's output when it fails.
    QString RunClient(const QString& Text, const QString& Database)
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("script.sql")));
        if (!file.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot write the script file");
        file.write(Text.toUtf8());
        file.close();
        return RunClientScript(m_server, file.fileName(), Database);
    }

    // SHOW CREATE TABLE as a definition: the database's name made neutral and the counter,
    // which is state rather than definition, left out.
    QString Definition(const QString& schema, const QString& table)
    {
        QString text = Show(schema, table);
        text.replace(Quoted(schema) + u'.', QStringLiteral("`DB`."));
        text.remove(QRegularExpression(QStringLiteral(" AUTO_INCREMENT=\\d+")));
        return text;
    }

    // The script of the table written by the program runs on the fresh database and makes the
    // same table; a re-creation moving its second column up keeps it and its rows.
    void Judge(const QString& table, const QString& second, bool versioned, const QString& refusal,
               const QString& prelude = QString())
    {
        SCOPED_TRACE(table.toStdString());
        const QString script = Script(table);
        EXPECT_FALSE(script.isEmpty());
        const QString failure = RunClient(prelude + script, m_fresh);
        EXPECT_EQ(failure.toStdString(), "") << script.toStdString();
        EXPECT_EQ(Definition(m_fresh, table).toStdString(), Definition(m_a, table).toStdString()) << script.toStdString();

        const QString before = Show(m_a, table);
        const QStringList rows = AllRows(table, versioned);
        const QString login = Show(m_database, table);
        TfrmTable* t = Open(table, m_a);
        ASSERT_NE(t, nullptr);
        MoveUp(t, second);
        m_log.clear();
        const QStringList messages = CompileClosingStops(t);
        if (!refusal.isEmpty()) {
            ASSERT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString();
            EXPECT_TRUE(messages[0].contains(refusal)) << messages[0].toStdString();
            EXPECT_EQ(Show(m_a, table), before);
        } else {
            EXPECT_EQ(messages, QStringList()) << m_log.toStdString();
            EXPECT_EQ(Show(m_a, table).toStdString(), MovedUp(before, second).toStdString()) << m_log.toStdString();
        }
        EXPECT_EQ(AllRows(table, versioned), rows);
        EXPECT_EQ(Rows(QStringLiteral("show tables from ") + Quoted(m_a) + QStringLiteral(" like '") + table + QStringLiteral("\\_%'")),
                  QStringList());
        EXPECT_EQ(Show(m_database, table), login);
        Close(t);
    }

    QString m_a;
    QString m_fresh;
};

TEST_F(TableShapesTest, Issue134_GeneratedShapesComeBackThroughScriptAndRecreation)
{
    const QString A = Quoted(m_a);
    Admin(QStringLiteral("create sequence %1.sq start with 100 increment by 5").arg(A));
    // The script of the sequence itself makes it on the fresh database first.
    const QString sequenceScript = Script(QStringLiteral("sq"));
    EXPECT_EQ(RunClient(sequenceScript, m_fresh).toStdString(), "") << sequenceScript.toStdString();
    EXPECT_EQ(Definition(m_fresh, QStringLiteral("sq")), Definition(m_a, QStringLiteral("sq")));
    EXPECT_EQ(Rows(QStringLiteral("select concat(minimum_value, ',', start_value, ',', increment) from information_schema.tables "
                                  "join %1.sq where table_schema = '%2' and table_name = 'sq' and table_type = 'SEQUENCE'")
                       .arg(Quoted(m_a), m_fresh)),
              QStringList({"1,100,5"}));

    std::map<QString, int> covered;
    int made = 0;
    const std::vector<Shape> shapes = GeneratedShapes(30, A + QStringLiteral(".sq"));
    for (const Shape& s : shapes) {
        const QString table = A + u'.' + s.Name;
        try {
            Admin(s.Create(table));
        } catch (const db::DatabaseError& e) {
            std::printf("shape %s not made by the server (%s): %s\n", qPrintable(s.Name), e.what(), qPrintable(s.Create(table)));
            continue;
        }
        ++made;
        for (const QString& f : s.Features)
            ++covered[f];
        for (const QString& insert : s.Inserts(table))
            Admin(insert);
        if (s.Versioned) {
            Admin(QStringLiteral("update %1 set %2 = concat(%2, 'u') where id = 1").arg(table, s.Update));
            Admin(QStringLiteral("update %1 set %2 = concat(%2, 'v') where id = 1").arg(table, s.Update));
        }
        // A same-named table in the login database stays as it is.
        Admin(QStringLiteral("create table %1 (id int, other int)").arg(Quoted(s.Name)));
        Judge(s.Name, s.Columns[1].Name, s.Versioned, s.Refusal);
    }
    const QStringList needed = {"engine InnoDB", "engine MyISAM", "engine Aria", "engine MEMORY", "engine CSV",
                                "options MyISAM", "options Aria", "options MEMORY", "versioning table",
                                "versioning without column", "versioning explicit", "versioning column",
                                "versioning partitions", "period", "without overlaps", "compressed", "charsets",
                                "generated", "invisible", "sequence default", "desc key", "prefix key", "ignored key",
                                "fulltext", "check", "long unique"};
    for (const QString& f : needed)
        EXPECT_GT(covered[f], 0) << "no shape of kind " << f.toStdString() << " was made";
    EXPECT_GE(made, int(shapes.size()) * 3 / 4);
}

// A sequence and a MERGE table hold what a table's CREATE and its rows cannot carry (the
// sequence's own definition, rows that live in other tables): their scripts make them again,
// and a re-creation is refused with the attribute named.
TEST_F(TableShapesTest, Issue134_SequenceAndMergeTableAreScriptedAndTheirRecreationRefused)
{
    const QString A = Quoted(m_a);
    Admin(QStringLiteral("create sequence %1.sq2 start with -5 minvalue -10 maxvalue 100 increment by -1 cache 0 cycle "
                         "comment 'c''s' engine=MyISAM").arg(A));
    Admin(QStringLiteral("select nextval(%1.sq2)").arg(A));
    Admin(QStringLiteral("create table %1.m1 (id int not null, a varchar(10), key (id)) engine=MyISAM").arg(A));
    Admin(QStringLiteral("create table %1.m2 like %1.m1").arg(A));
    Admin(QStringLiteral("insert into %1.m1 values (1, 'a'), (2, 'b')").arg(A));
    Admin(QStringLiteral("insert into %1.m2 values (3, 'c')").arg(A));
    Admin(QStringLiteral("use ") + A);
    Admin(QStringLiteral("create table %1.mg (id int not null, a varchar(10), key (id)) engine=MRG_MyISAM union=(m1, m2) "
                         "insert_method=last").arg(A));
    Judge(QStringLiteral("sq2"), QStringLiteral("minimum_value"), false, QStringLiteral("SEQUENCE"));
    Judge(QStringLiteral("mg"), QStringLiteral("a"), false, QStringLiteral("MRG_MyISAM"), Script(QStringLiteral("m1"))
                                                                                           + Script(QStringLiteral("m2")));
    EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from %1.mg").arg(A)), QStringLiteral("3"));
}

// A table versioned by transaction ids: the server writes a row's start and end itself, so no
// copy can carry the history; the re-creation is refused before anything runs, naming it.
TEST_F(TableShapesTest, Issue145_TransactionVersionedTableRefusedNamingTheAttribute)
{
    const QString table = Quoted(m_a) + QStringLiteral(".tv");
    Admin(QStringLiteral("create table %1 (id int primary key, nm varchar(10), rs bigint unsigned generated always as row start, "
                         "re bigint unsigned generated always as row end, period for system_time (rs, re)) engine=InnoDB "
                         "with system versioning").arg(table));
    Admin(QStringLiteral("insert into %1 (id, nm) values (1, 'a'), (2, 'b')").arg(table));
    Admin(QStringLiteral("update %1 set nm = 'c' where id = 1").arg(table));
    Admin(QStringLiteral("create table tv (id int, other int)"));
    Judge(QStringLiteral("tv"), QStringLiteral("nm"), true, QStringLiteral("ROW START"));
}

}  // namespace
