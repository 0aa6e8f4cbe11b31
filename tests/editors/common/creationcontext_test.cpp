// Views, triggers and functions made under another character set and collation than the window's
// session, in a second database with a decoy of the same name in the login one, compiled from
// their source pages: untouched, nothing is sent; with one edit, the server's snapshot (the
// recorded context, and what each object gives) differs by that edit alone.
#include "connections/fobjectfixture.h"

#include "app/registerwindows.h"
#include "connections/fddlexec.h"
#include "connections/objectwindows.h"
#include "core/vlconst.h"
#include "core/vloption.h"
#include "db/connection.h"
#include "editors/routine/fsource.h"
#include "editors/trigger/ftrigger.h"
#include "editors/view/fview.h"
#include "support/control.h"
#include "support/modalanswer.h"
#include "ui/vlmemo.h"

#include <QAction>
#include <QScopeGuard>
#include <QTabWidget>

using testsupport::Control;

namespace {

struct TContextCase {
    const char* CharacterSet;
    const char* Collation;
};

struct TObjectCase {
    int Type;
    const char* Name;
    // %1 the qualified name, %2 the qualified table of a trigger. Each holds the marker 424242.
    const char* Create;
};

class CreationContextTest : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        // The program's own registrations, and its options as a first start leaves them: the
        // compile neither previews its statements nor keeps the log open.
        RegisterWindows();
        ObjectWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_FALSE(G_Option.ShowDDL);
        ASSERT_TRUE(G_Option.CloseDDL);
        m_other = m_database + QStringLiteral("_cc");
        CreateDatabase(m_other);
        m_owner = OpenWindow();
    }

    void TearDown() override
    {
        for (TvlForm* f : TvlForm::OpenForms())
            f->SetModified(false);
        if (TfrmDDLExec::Current()) {
            testsupport::AnswerWith(QStringLiteral("Yes"));
            TfrmDDLExec::Current()->close();
        }
        ObjectWindowTest::TearDown();
    }

    // Runs Statement on the admin session under the context, as a client speaking that set does.
    void CreateUnder(const TContextCase& Context, const QString& Statement)
    {
        m_admin.setCharacterSet(QString::fromLatin1(Context.CharacterSet));
        const auto back = qScopeGuard([this] { m_admin.setCharacterSet(QStringLiteral("utf8mb4")); });
        Admin(QStringLiteral("set collation_connection = ") + QString::fromLatin1(Context.Collation));
        Admin(Statement);
    }

    // What the server holds of the object in Schema: its recorded context and what it gives.
    QString Snapshot(int Type, const QString& Schema, const QString& Name)
    {
        const QString q = Quoted(Schema) + u'.' + Quoted(Name);
        if (Type == otView)
            return AdminValue(QStringLiteral("select concat_ws(' ', character_set_client, collation_connection) from "
                                             "information_schema.views where table_schema = '%1' and table_name = '%2'")
                                  .arg(Schema, Name))
                   + u'|' + AdminValue(QStringLiteral("select concat_ws('/', eq, h, n) from ") + q);
        if (Type == otTrigger) {
            const QString t = Quoted(Schema) + QStringLiteral(".t156");
            Admin(QStringLiteral("insert into %1 (a) values (1)").arg(t));
            const QString fired = AdminValue(QStringLiteral("select concat_ws('/', a, b) from %1").arg(t));
            Admin(QStringLiteral("delete from %1").arg(t));
            return AdminValue(QStringLiteral("select concat_ws(' ', sql_mode, character_set_client, collation_connection) "
                                             "from information_schema.triggers where trigger_schema = '%1' and "
                                             "trigger_name = '%2'")
                                  .arg(Schema, Name))
                   + u'|' + fired;
        }
        return AdminValue(QStringLiteral("select concat_ws(' ', sql_mode, character_set_client, collation_connection, "
                                         "database_collation) from information_schema.routines where routine_schema = "
                                         "'%1' and routine_name = '%2'")
                              .arg(Schema, Name))
               + u'|' + AdminValue(QStringLiteral("select %1()").arg(q));
    }

    // Compiles the window's source page; the texts of the boxes that answered.
    static QStringList Compile(TvlForm* Form)
    {
        QStringList messages;
        testsupport::DialogAnswers answers([&](QWidget* w) {
            messages << testsupport::MessageText(w);
            testsupport::ClickButton(w, QStringLiteral("OK"));
        });
        Form->findChild<QAction*>(QStringLiteral("actCompile"))->trigger();
        return messages;
    }

    static TvlMemo* SourceEditor(TvlForm* Form)
    {
        auto* pages = Control<QTabWidget>(Form, "pagObject");
        QWidget* source = Control<QWidget>(Form, "tabSource");
        pages->setCurrentWidget(source);
        return source->findChild<TvlMemo*>();
    }

    TfrmObject* m_owner = nullptr;
    QString m_other;
};

TEST_F(CreationContextTest, Issue156_CompiledUnderTheContextTheObjectRecordsAndUntouchedSendsNothing)
{
    VLM_REQUIRE_SERVER();
    const TContextCase contexts[] = {{"utf8mb4", "utf8mb4_bin"}, {"cp932", "cp932_japanese_ci"}};
    const TObjectCase objects[] = {
        {otView, "v156", "create view %1 as select 'abc' = 'ABC' as eq, hex('ア') as h, 424242 as n"},
        {otTrigger, "g156",
         "create trigger %1 before insert on %2 for each row "
         "set new.a = ('abc' = 'ABC') + new.a * 10, new.b = concat(hex('ア'), ':', 424242)"},
        {otFunction, "f156", "create function %1() returns varchar(60) return concat('abc' = 'ABC', ':', hex('ア'), ':', 424242)"},
    };
    for (const QString& schema : {m_other, m_database})
        Admin(QStringLiteral("create table %1.t156 (a int, b varchar(40))").arg(Quoted(schema)));
    for (const TContextCase& context : contexts) {
        for (const TObjectCase& object : objects) {
            SCOPED_TRACE(std::string(context.Collation) + ' ' + object.Name);
            const QString name = QString::fromLatin1(object.Name);
            const QString create = QString::fromUtf8(object.Create);
            const QString drop = object.Type == otView      ? QStringLiteral("drop view if exists %1")
                                 : object.Type == otTrigger ? QStringLiteral("drop trigger if exists %1")
                                                            : QStringLiteral("drop function if exists %1");
            for (const QString& schema : {m_other, m_database})
                Admin(drop.arg(Quoted(schema) + u'.' + name));
            CreateUnder(context, create.arg(Quoted(m_other) + u'.' + name, Quoted(m_other) + QStringLiteral(".t156")));
            // The decoy, made under the session's own context.
            Admin(create.arg(Quoted(m_database) + u'.' + name, Quoted(m_database) + QStringLiteral(".t156")));
            const QString before = Snapshot(object.Type, m_other, name);
            const QString decoy = Snapshot(object.Type, m_database, name);
            ASSERT_TRUE(before.contains(QString::fromLatin1(context.Collation))) << before.toStdString();

            TvlForm* form = qobject_cast<TvlForm*>(m_owner->OpenObject(object.Type, m_other, name, omSource, false, 0, QString()));
            ASSERT_NE(form, nullptr);
            const auto unmodified = qScopeGuard([form] { form->SetModified(false); });
            TvlMemo* editor = SourceEditor(form);
            ASSERT_NE(editor, nullptr);
            const QString mark = AdminValue(QStringLiteral("select now(6)"));
            EXPECT_EQ(Compile(form), QStringList{QString::fromUtf8("変更箇所が見つかりませんでした。")});
            EXPECT_EQ(DefinitionWritesSince(m_owner, mark), QStringLiteral("0"));
            EXPECT_EQ(Snapshot(object.Type, m_other, name).toStdString(), before.toStdString());

            QString text = SourceEditor(form)->text();
            ASSERT_TRUE(text.contains(QStringLiteral("424242"))) << text.toStdString();
            SourceEditor(form)->setText(text.replace(QStringLiteral("424242"), QStringLiteral("434343")));
            Compile(form);
            EXPECT_EQ(TfrmDDLExec::ErrorCount(), 0);
            EXPECT_EQ(Snapshot(object.Type, m_other, name).toStdString(),
                      QString(before).replace(QStringLiteral("424242"), QStringLiteral("434343")).toStdString());
            EXPECT_EQ(Snapshot(object.Type, m_database, name).toStdString(), decoy.toStdString());
            // The session the window works in has its own context back.
            EXPECT_EQ(m_owner->dbsMain().codec().name(), QStringLiteral("utf8mb4"));
            form->SetModified(false);
            form->findChild<QAction*>(QStringLiteral("actExit"))->trigger();
            QCoreApplication::processEvents();
        }
    }
}

// A routine's string parameter written without a character set has the one of its database's
// default when it was made. Edited after that default changed, it keeps it (the text then says
// it, as the server resolved it); what a call gives is changed by the edit alone.
TEST_F(CreationContextTest, Issue156_ParameterWithoutACharacterSetKeepsTheOneItWasMadeWith)
{
    VLM_REQUIRE_SERVER();
    Admin(QStringLiteral("alter database %1 character set latin1 collate latin1_swedish_ci").arg(Quoted(m_other)));
    for (const QString& schema : {m_other, m_database})
        Admin(QStringLiteral("create function %1.p156(p varchar(10), n int) returns varchar(60) "
                             "return concat(charset(p), ':', collation(p), ':', 424242)")
                  .arg(Quoted(schema)));
    Admin(QStringLiteral("alter database %1 character set utf8mb4 collate utf8mb4_unicode_ci").arg(Quoted(m_other)));
    const auto snapshot = [&](const QString& Schema) {
        return Rows(QStringLiteral("select concat_ws(' ', parameter_name, character_set_name, collation_name) from "
                                   "information_schema.parameters where specific_schema = '%1' and specific_name = 'p156' "
                                   "order by ordinal_position")
                        .arg(Schema))
               << AdminValue(QStringLiteral("select %1.p156('x', 1)").arg(Quoted(Schema)));
    };
    const QStringList before = snapshot(m_other);
    const QStringList decoy = snapshot(m_database);
    ASSERT_TRUE(before.last().startsWith(QStringLiteral("latin1:latin1_swedish_ci:"))) << before.join(u'\n').toStdString();

    TvlForm* form = qobject_cast<TvlForm*>(m_owner->OpenObject(otFunction, m_other, QStringLiteral("p156"), omSource, false, 0, QString()));
    ASSERT_NE(form, nullptr);
    const auto unmodified = qScopeGuard([form] { form->SetModified(false); });
    EXPECT_EQ(Compile(form), QStringList{QString::fromUtf8("変更箇所が見つかりませんでした。")});
    QString text = SourceEditor(form)->text();
    SourceEditor(form)->setText(text.replace(QStringLiteral("424242"), QStringLiteral("434343")));
    Compile(form);
    QStringList expected = before;
    expected.last().replace(QStringLiteral("424242"), QStringLiteral("434343"));
    EXPECT_EQ(snapshot(m_other), expected);
    EXPECT_EQ(snapshot(m_database), decoy);
}

}  // namespace
