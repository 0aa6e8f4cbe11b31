// Definitions that must come back exactly from the table window's ALTER: a comment holding ";"
// lines, backslashes under NO_BACKSLASH_ESCAPES, enum members, with the DDL preview on and off,
// for a table outside the login database.
#include "connections/fobjectfixture.h"

#include "connections/fddlexec.h"
#include "connections/fddlpreview.h"
#include "core/vlconst.h"
#include "core/vloption.h"
#include "editors/table/ftable.h"
#include "support/control.h"
#include "support/modalanswer.h"
#include "ui/vlgrid.h"

#include <QAction>
#include <QCoreApplication>
#include <QListWidget>
#include <QPushButton>

using namespace testsupport;

namespace {

class TableRoundTripTest : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        ObjectWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        TfrmTable::Register();
        m_owner = OpenWindow();
        G_Option.CloseDDL = true;
        G_Option.ShowStorageSource = false;
        G_Option.DefaultAutoQuote = false;
        G_Option.UseUpperName = false;
        m_other = m_database + QStringLiteral("_b");
        CreateDatabase(m_other);
    }
    void TearDown() override
    {
        for (TvlForm* f : TvlForm::OpenForms())
            f->SetModified(false);
        if (TfrmDDLExec::Current()) {
            AnswerWith(QStringLiteral("Yes"));
            TfrmDDLExec::Current()->close();
        }
        ObjectWindowTest::TearDown();
    }

    QString ShowCreate(const QString& table)
    {
        auto ds = m_admin.openDataSet(QStringLiteral("show create table ") + Quoted(m_other) + u'.' + Quoted(table));
        return ds->value(0, 1).toString().replace(Quoted(table), QStringLiteral("`T`"));
    }
    bool Exists(const QString& table)
    {
        return AdminValue(QStringLiteral("select count(*) from information_schema.tables where table_schema = '%1' "
                                         "and table_name = '%2'")
                              .arg(m_other, table))
               == QLatin1String("1");
    }

    // Compiles by the window's command: the preview (when on) is started, messages are collected.
    QStringList Compile(TfrmTable* t)
    {
        QStringList messages;
        DialogAnswers answers([&](QWidget* w) {
            if (w->inherits("TfrmDDLPreview")) {
                ClickButton(w, QStringLiteral("btnOK"));
                return;
            }
            messages << MessageText(w);
            ClickButton(w, QStringLiteral("OK"));
        });
        Control<QAction>(t, "actCompile")->trigger();
        return messages;
    }

    TfrmObject* m_owner = nullptr;
    QString m_other;
};

TEST_F(TableRoundTripTest, Issue54_AlterKeepsSemicolonLinesAndBackslashesWithPreviewOnAndOff)
{
    // Written by someone else: a comment that reads as statements when cut at ";" lines, and
    // backslashes that the server keeps single under NO_BACKSLASH_ESCAPES.
    const QString note = QStringLiteral("note\n;\ndrop table victim\n;");
    Admin(QStringLiteral("set session sql_mode = 'NO_BACKSLASH_ESCAPES'"));
    for (const bool preview : {false, true}) {
        SCOPED_TRACE(preview ? "preview on" : "preview off");
        G_Option.ShowDDL = preview;
        const QString columns = QStringLiteral("(id int primary key, a enum('e\\f','x')%2 comment '%1', "
                                               "b varchar(%3) comment 'C:\\dir\\')");
        Admin(QStringLiteral("create table %1.t %2").arg(Quoted(m_other), columns.arg(note, QString(), QStringLiteral("20"))));
        Admin(QStringLiteral("create table %1.intended %2")
                  .arg(Quoted(m_other), columns.arg(note, QStringLiteral(" not null"), QStringLiteral("30"))));
        Admin(QStringLiteral("create table %1.victim (n int)").arg(Quoted(m_other)));
        Admin(QStringLiteral("insert into %1.t values (1, 'e\\f', 'x')").arg(Quoted(m_other)));
        // The window's session reads backslashes as plain characters too.
        m_owner->ExecuteSQL(QStringLiteral("set session sql_mode = 'NO_BACKSLASH_ESCAPES'"));

        auto* t = qobject_cast<TfrmTable*>(m_owner->OpenObject(otTable, m_other, QStringLiteral("t"), omDefine, false, 0, QString()));
        ASSERT_NE(t, nullptr);
        auto* grid = Control<TvlStringGrid>(t, "grdColumn");
        // Two columns are written again whole: a's through the not-null box, b's through its length.
        grid->SetEditText(TfrmTable::colNotNull, 2, QStringLiteral("1"));
        grid->SetEditText(TfrmTable::colLength, 3, QStringLiteral("30"));
        ASSERT_FALSE(t->NeedsCreateScript());
        EXPECT_EQ(Compile(t), QStringList());
        EXPECT_EQ(ShowCreate(QStringLiteral("t")).toStdString(), ShowCreate(QStringLiteral("intended")).toStdString());
        EXPECT_TRUE(Exists(QStringLiteral("victim")));
        EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from %1.t where a = 'e\\f'").arg(Quoted(m_other))),
                  QStringLiteral("1"));
        t->SetModified(false);
        Control<QAction>(t, "actExit")->trigger();
        QCoreApplication::processEvents();
        Admin(QStringLiteral("drop table if exists %1.t, %1.intended, %1.victim").arg(Quoted(m_other)));
    }
}

}  // namespace
