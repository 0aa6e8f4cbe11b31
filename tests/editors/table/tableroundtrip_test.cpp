// Definitions that must come back exactly from the table window's ALTER and re-creation: a
// comment holding ";" lines, backslashes under NO_BACKSLASH_ESCAPES, enum members, with the DDL
// preview on and off, and characters the session's character set cannot carry, for a table
// outside the login database.
#include "editors/table/tablewindowfixture.h"

#include "core/vlconst.h"
#include "core/vloption.h"
#include "editors/table/ftable.h"
#include "support/control.h"
#include "ui/vlctrls.h"
#include "ui/vlgrid.h"

#include <QAction>

#include <functional>

using namespace testsupport;

namespace {

class TableRoundTripTest : public TableWindowFixture {
protected:
    void SetUp() override
    {
        TableWindowFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_other = m_database + QStringLiteral("_b");
        CreateDatabase(m_other);
    }

    QString ShowCreate(const QString& table) { return TableWindowFixture::ShowCreate(table, m_other); }
    bool Exists(const QString& table)
    {
        return AdminValue(QStringLiteral("select count(*) from information_schema.tables where table_schema = '%1' "
                                         "and table_name = '%2'")
                              .arg(m_other, table))
               == QLatin1String("1");
    }

    QString m_other;
};

// Written by someone else: a comment that reads as statements when cut at ";" lines, and
// backslashes that the server keeps single under NO_BACKSLASH_ESCAPES (an enum member, a
// comment), and a trigger whose string holds a ";" line. An ALTER and a re-creation (a moved
// column), each with the preview on and off, write them back exactly.
TEST_F(TableRoundTripTest, Issue54_AlterAndRecreationKeepSemicolonLinesAndBackslashesWithPreviewOnAndOff)
{
    const QString a = QStringLiteral("a enum('e\\f','x')%1 comment 'note\n;\ndrop table victim\n;'");
    const QString b = QStringLiteral("b varchar(%1) comment 'C:\\dir\\'");
    struct Case {
        const char* what;
        QString intended;  // the columns after the edit
        std::function<void(TfrmTable*)> edit;
        bool recreate;
    };
    const Case cases[] = {
        // Two columns are written again whole: a's through the not-null box, b's through its length.
        {"alter", a.arg(QStringLiteral(" not null")) + QStringLiteral(", ") + b.arg(30),
         [](TfrmTable* t) {
             Grid(t)->SetEditText(TfrmTable::colNotNull, 2, QStringLiteral("1"));
             Grid(t)->SetEditText(TfrmTable::colLength, 3, QStringLiteral("30"));
         },
         false},
        {"re-creation", b.arg(20) + QStringLiteral(", ") + a.arg(QString()),
         [](TfrmTable* t) { MoveUp(t, QStringLiteral("b")); }, true},
    };
    G_Option.BackupData = true;
    Admin(QStringLiteral("set session sql_mode = 'NO_BACKSLASH_ESCAPES'"));
    for (const Case& c : cases) {
        for (const bool preview : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (preview ? ", preview on" : ", preview off"));
            G_Option.ShowDDL = preview;
            Admin(QStringLiteral("create table %1.t (id int primary key, %2, %3)").arg(Quoted(m_other), a.arg(QString()), b.arg(20)));
            Admin(QStringLiteral("create table %1.intended (id int primary key, %2)").arg(Quoted(m_other), c.intended));
            Admin(QStringLiteral("create table %1.victim (n int)").arg(Quoted(m_other)));
            Admin(QStringLiteral("insert into %1.t values (1, 'e\\f', 'C:\\dir\\')").arg(Quoted(m_other)));
            Admin(QStringLiteral("create trigger %1.t_bi before insert on %1.t for each row set @note = 'x\n;\ny'")
                      .arg(Quoted(m_other)));
            const QString trigger = QStringLiteral("select hex(action_statement) from information_schema.triggers "
                                                   "where trigger_schema = '%1' and trigger_name = 't_bi'")
                                        .arg(m_other);
            const QString body = AdminValue(trigger);
            // The window's session reads backslashes as plain characters too.
            m_owner->ExecuteSQL(QStringLiteral("set session sql_mode = 'NO_BACKSLASH_ESCAPES'"));

            TfrmTable* t = Open(QStringLiteral("t"), m_other);
            ASSERT_NE(t, nullptr);
            c.edit(t);
            ASSERT_EQ(t->NeedsCreateScript(), c.recreate);
            EXPECT_EQ(Compile(t), QStringList());
            EXPECT_EQ(ShowCreate(QStringLiteral("t")).toStdString(), ShowCreate(QStringLiteral("intended")).toStdString());
            EXPECT_TRUE(Exists(QStringLiteral("victim")));
            EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from %1.t where a = 'e\\f' and b = 'C:\\dir\\'")
                                     .arg(Quoted(m_other))),
                      QStringLiteral("1"));
            EXPECT_EQ(AdminValue(trigger), body);
            Close(t);
            Admin(QStringLiteral("drop table if exists %1.t, %1.intended, %1.victim").arg(Quoted(m_other)));
        }
    }
}

// A default typed bare and quoted by the window (DefaultAutoQuote) keeps its backslashes single
// under NO_BACKSLASH_ESCAPES.
TEST_F(TableRoundTripTest, Issue54_AutoQuotedDefaultKeepsBackslashesUnderNoBackslashEscapes)
{
    Admin(QStringLiteral("set session sql_mode = 'NO_BACKSLASH_ESCAPES'"));
    Admin(QStringLiteral("create table %1.t (id int primary key, v varchar(20))").arg(Quoted(m_other)));
    Admin(QStringLiteral("create table %1.intended (id int primary key, v varchar(20) default 'C:\\dir\\')").arg(Quoted(m_other)));
    m_owner->ExecuteSQL(QStringLiteral("set session sql_mode = 'NO_BACKSLASH_ESCAPES'"));
    G_Option.DefaultAutoQuote = true;
    TfrmTable* t = Open(QStringLiteral("t"), m_other);
    ASSERT_NE(t, nullptr);
    Grid(t)->SetEditText(TfrmTable::colDefault, 2, QStringLiteral("C:\\dir\\"));
    EXPECT_EQ(Compile(t), QStringList());
    EXPECT_EQ(ShowCreate(QStringLiteral("t")).toStdString(), ShowCreate(QStringLiteral("intended")).toStdString());
}

// Under a session character set that cannot hold a comment (cp932; Korean and accented Greek),
// the table window reads it whole and refuses an ALTER or a re-creation that would send it,
// naming the table and the set; an ALTER that does not carry it runs. Nothing is written back
// as "?".
TEST_F(TableRoundTripTest, Issue54_CharactersTheSessionCannotCarryAreReadWholeAndNeverWrittenBack)
{
    const QString comment = QString::fromUtf8("한국어 ά");
    G_Option.BackupData = true;
    Admin(QStringLiteral("create table %1.t (id int primary key, a varchar(10) comment '%2', b int, c int) comment '%2'")
              .arg(Quoted(m_other), comment));
    const QString before = ShowCreate(QStringLiteral("t"));
    TfrmObject* cp932 = TfrmObject::Create(m_main.get(), m_server.user, m_server.password, QString(), 3306, m_database,
                                           QStringLiteral("cp932"), 0x00C0FFC0, {});
    ASSERT_NE(cp932, nullptr);
    m_owner = cp932;
    TfrmTable* t = Open(QStringLiteral("t"), m_other);
    ASSERT_NE(t, nullptr);
    TvlStringGrid* grid = Grid(t);
    EXPECT_EQ(grid->Cells(TfrmTable::colComment, 2), comment);
    EXPECT_EQ(Control<TvlStrEdit>(t, "txtComment")->text(), comment);

    struct Case {
        const char* name;
        std::function<void()> edit;
    };
    const Case refused[] = {
        {"alter of the column with the comment", [&] { grid->SetEditText(TfrmTable::colNotNull, 2, QStringLiteral("1")); }},
        {"re-creation", [&] { MoveUp(t, QStringLiteral("b")); }},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        c.edit();
        const QStringList messages = Compile(t);
        EXPECT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString();
        EXPECT_TRUE(messages.value(0).contains(m_other + QStringLiteral(".t"))) << messages.value(0).toStdString();
        EXPECT_TRUE(messages.value(0).contains(QStringLiteral("cp932"))) << messages.value(0).toStdString();
        EXPECT_EQ(ShowCreate(QStringLiteral("t")).toStdString(), before.toStdString());
        // The edit stays in the window for the user to take elsewhere; a fresh window starts clean.
        EXPECT_TRUE(t->Modified());
        Close(t);
        t = Open(QStringLiteral("t"), m_other);
        ASSERT_NE(t, nullptr);
        grid = Grid(t);
    }

    // A change that does not carry the characters runs; the comments stay as they were.
    grid->SetEditText(TfrmTable::colNotNull, 4, QStringLiteral("1"));
    EXPECT_EQ(Compile(t), QStringList());
    EXPECT_EQ(AdminValue(QStringLiteral("select concat(is_nullable, '|', column_comment) from information_schema.columns "
                                        "where table_schema = '%1' and table_name = 't' and column_name = 'a'")
                             .arg(m_other)),
              QStringLiteral("YES|") + comment);
    EXPECT_EQ(AdminValue(QStringLiteral("select is_nullable from information_schema.columns "
                                        "where table_schema = '%1' and table_name = 't' and column_name = 'c'")
                             .arg(m_other)),
              QStringLiteral("NO"));
    EXPECT_EQ(AdminValue(QStringLiteral("select table_comment from information_schema.tables "
                                        "where table_schema = '%1' and table_name = 't'")
                             .arg(m_other)),
              comment);
}

}  // namespace
