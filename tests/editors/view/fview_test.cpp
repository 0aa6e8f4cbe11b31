// The view window against the sandbox: a new view typed after the template and compiled, the
// CREATE texts read back from the catalog, a script that re-creates a view whose columns need
// quotes, the data and plan tabs, Delete and the one-window rule.
#include "connections/fobjectfixture.h"

#include "connections/fddlexec.h"
#include "connections/objectwindows.h"
#include "core/vlconst.h"
#include "core/vloption.h"
#include "editors/view/fview.h"
#include "sqlexec/fradata.h"
#include "sqlexec/fraexplan.h"
#include "support/control.h"
#include "support/definitionwatch.h"
#include "ui/vlctrls.h"
#include "db/dataset.h"
#include "db/datasetmodel.h"
#include "ui/vldbgrid.h"
#include "ui/vlgrid.h"
#include "ui/vlmemo.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using testsupport::AnswerWith;
using testsupport::Control;

namespace {

class ViewWindowTest : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        ObjectWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        TfrmView::Register();
        G_Option.ShowDDL = false;
        G_Option.CloseDDL = true;
        G_Option.ShowColumnSource = false;
        G_Option.InitShowDataGrid = true;
        G_Option.ShowWhereGrid = true;
        G_ScriptOption.Owner = 0;
        G_ScriptOption.NullLine = false;
        G_Option.UseUpperName = false;  // names quoted only where needed
        Admin(QStringLiteral("use ") + Quoted(m_database));
        Admin(QStringLiteral("create table t (id int primary key, name varchar(20), n decimal(5,2) not null default 1)"));
        Admin(QStringLiteral("insert into t values (1,'abc',1),(2,'abd',2),(3,'b',3),(4,'c',4)"));
        m_owner = OpenWindow();
        // Keys and focus changes need an active window; the main window's first activation
        // offers a logon.
        QString logonText;
        AnswerWith(QStringLiteral("キャンセル"), &logonText);
        m_main->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !logonText.isEmpty() && !QApplication::activeModalWidget(); }, 20000)) << "waited for: !logonText.isEmpty() && !QApplication::activeModalWidget()";
        m_main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_main.get()));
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

    TfrmView* Open(const QString& name, TOpenMode mode = omSource)
    {
        return qobject_cast<TfrmView*>(m_owner->OpenObject(otView, m_database, name, mode, false, 0, QString()));
    }

    static TvlMemo* Editor(TfrmView* form) { return Control<TvlMemo>(form, "txtSQL"); }

    std::string Text(const QString& text) const
    {
        return QString(text).replace(m_database, QStringLiteral("<db>")).toStdString();
    }

    static QStringList VisibleTabs(TfrmView* form)
    {
        auto* pages = Control<QTabWidget>(form, "pagObject");
        QStringList tabs;
        for (int i = 0; i < pages->count(); ++i)
            if (pages->isTabVisible(i))
                tabs << pages->tabText(i);
        return tabs;
    }

    std::string Script(const QString& name, const QString& newSchema = QString(), const QString& newName = QString())
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        TfrmView::GetScript(*m_owner, m_database, name, buffer, newSchema, newName);
        const QByteArray bytes = buffer.data();
        return Text(QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2));
    }

    // Each column of a view as "name type nullable", in order.
    QString Columns(const QString& view)
    {
        return AdminValue(QStringLiteral("select group_concat(concat_ws(' ', column_name, column_type, is_nullable) "
                                         "order by ordinal_position separator '|') from information_schema.columns "
                                         "where table_schema = '%1' and table_name = '%2'")
                              .arg(m_database, view));
    }

    bool ViewExists(const QString& view)
    {
        return AdminValue(QStringLiteral("select count(*) from information_schema.views where table_schema = '%1' "
                                         "and table_name = '%2'")
                              .arg(m_database, view))
               == QLatin1String("1");
    }

    TfrmObject* m_owner = nullptr;
};

TEST_F(ViewWindowTest, Issue44_NewViewFromTemplateCompilesAndBecomesExisting)
{
    TfrmView* form = Open(QString());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("VIEW - 新規"));
    EXPECT_EQ(VisibleTabs(form), QStringList{QStringLiteral("ソース")});
    auto* name = Control<TvlStrEdit>(form, "txtName");
    EXPECT_TRUE(name->isEnabled());
    TvlMemo* editor = Editor(form);

    // Leaving the name box with an empty editor writes the template.
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("v1"));
    editor->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->hasFocus() == true; }, 20000)) << "waited for: editor->hasFocus() == true";
    EXPECT_EQ(Text(editor->text()), "create view <db>.v1 as\nselect");

    // A new name replaces the qualified name of the first line only.
    editor->setCursorPosition(1, 6);
    QTest::keyClicks(editor, QStringLiteral(" id, name from v1src"));
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("v2"));
    editor->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->hasFocus() == true; }, 20000)) << "waited for: editor->hasFocus() == true";
    EXPECT_EQ(Text(editor->text()), "create view <db>.v2 as\nselect id, name from v1src");
    editor->setText(editor->text().replace(QStringLiteral("v1src"), QStringLiteral("t where id > 2")));

    form->findChild<QAction*>(QStringLiteral("actCompile"))->trigger();
    EXPECT_TRUE(ViewExists(QStringLiteral("v2")));
    EXPECT_FALSE(form->IsNew());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("VIEW - ") + m_database + QStringLiteral(".v2 @ ") + m_owner->SID());
    EXPECT_FALSE(name->isEnabled());
    // The sandbox reads as 5.7, but its stored definitions give the cross references.
    EXPECT_EQ(VisibleTabs(form), (QStringList{"定義情報", "ソース", "データ", "実行計画", "権限", "相関"}));
    EXPECT_TRUE(Text(editor->text()).starts_with("create or replace\n")) << Text(editor->text());

    auto* pages = Control<QTabWidget>(form, "pagObject");
    pages->setCurrentWidget(Control<QWidget>(form, "tabDefine"));
    auto* grid = Control<TvlStringGrid>(form, "grdColumn");
    ASSERT_EQ(grid->RowCount(), 3);
    EXPECT_EQ(grid->Cells(0, 1), QStringLiteral("id"));
    EXPECT_EQ(grid->Cells(1, 1), QStringLiteral("int"));
    EXPECT_EQ(grid->Cells(3, 1), QStringLiteral("1"));
    EXPECT_EQ(grid->Cells(1, 2), QStringLiteral("varchar"));
    EXPECT_EQ(grid->Cells(2, 2), QStringLiteral("20"));
    EXPECT_EQ(grid->Cells(3, 2), QString());
}

TEST_F(ViewWindowTest, Issue44_EmptyCompileOnNewViewTurnsItExisting)
{
    Admin(QStringLiteral("create view v as select id from t"));
    TfrmView* form = Open(QString());
    ASSERT_NE(form, nullptr);
    auto* name = Control<TvlStrEdit>(form, "txtName");
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("v"));
    // Leaving the name box writes the template; the user then deletes all of it.
    Editor(form)->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Editor(form)->hasFocus() == true; }, 20000)) << "waited for: Editor(form)->hasFocus() == true";
    ASSERT_FALSE(Editor(form)->text().isEmpty());
    Editor(form)->selectAll();
    QTest::keyClick(Editor(form), Qt::Key_Delete);
    ASSERT_TRUE(Editor(form)->text().isEmpty());
    QString seen;
    AnswerWith(QStringLiteral("OK"), &seen);
    form->findChild<QAction*>(QStringLiteral("actCompile"))->trigger();
    EXPECT_TRUE(seen.contains(QStringLiteral("変更箇所が見つかりませんでした。"))) << seen.toStdString();
    EXPECT_FALSE(form->IsNew());
    EXPECT_TRUE(Text(Editor(form)->text()).starts_with("create or replace\n"));
}

TEST_F(ViewWindowTest, Issue44_CreateTextsEqualGolden)
{
    Admin(QStringLiteral("create definer = root@localhost sql security invoker view v_local as "
                         "select id, name as nm from t where n > 1"));
    Admin(QStringLiteral("create definer = 'root'@'%' view v_any as select id from t"));
    // The definition as the formatter lays it out, keywords in lower case.
    const std::string body = "select `<db>`.`t`.`id` as `id`\n"
                             "      ,`<db>`.`t`.`name` as `nm`\n"
                             "  from `<db>`.`t`\n"
                             " where `<db>`.`t`.`n` > 1\n";
    TfrmView* form = Open(QStringLiteral("v_local"));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Text(Editor(form)->text()),
              "create or replace\ndefiner =  root@localhost\nsql security INVOKER\nview <db>.v_local\nas\n" + body + "\n;");

    // The column list in the window follows ShowColumnSource; the script follows ViewCol.
    G_Option.ShowColumnSource = true;
    form->findChild<QAction*>(QStringLiteral("actRefresh"))->trigger();
    EXPECT_EQ(Text(Editor(form)->text()), "create or replace\ndefiner =  root@localhost\nsql security INVOKER\n"
                                          "view <db>.v_local\n    (id,nm)\nas\n" + body + "\n;");

    G_ScriptOption.ViewCol = false;
    std::string crlfBody = body;
    for (size_t p = 0; (p = crlfBody.find('\n', p)) != std::string::npos; p += 2)
        crlfBody.replace(p, 1, "\r\n");
    EXPECT_EQ(Script(QStringLiteral("v_local")), "create or replace\r\ndefiner =  root@localhost\r\n"
                                                 "sql security INVOKER\r\nview <db>.v_local\r\nas\r\n" + crlfBody + "\r\n;\r\n");
    G_ScriptOption.ViewCol = true;
    EXPECT_EQ(Script(QStringLiteral("v_local"), QStringLiteral("other"), QStringLiteral("copy 1")),
              "create or replace\r\ndefiner =  root@localhost\r\nsql security INVOKER\r\nview other.`copy 1`\r\n"
              "    (id,nm)\r\nas\r\n" + crlfBody + "\r\n;\r\n");
    // Only one of the two copy names: the view's own.
    EXPECT_EQ(Script(QStringLiteral("v_any"), QString(), QStringLiteral("copy 1")),
              "create or replace\r\ndefiner =  root\r\nsql security DEFINER\r\nview <db>.v_any\r\n    (id)\r\nas\r\n"
              "select `<db>`.`t`.`id` as `id`\r\n  from `<db>`.`t`\r\n\r\n;\r\n");
    // A view the catalog does not show writes nothing.
    EXPECT_EQ(Script(QStringLiteral("missing")), "");
}

TEST_F(ViewWindowTest, Issue44_ScriptWithQuotedColumnsRecreatesTheView)
{
    Admin(QStringLiteral("create view vq as select id as `order`, name as `a b`, n as `x``y` from t"));
    G_Option.ShowColumnSource = true;
    TfrmView* form = Open(QStringLiteral("vq"));
    ASSERT_NE(form, nullptr);
    const QString shown = Editor(form)->text();
    EXPECT_TRUE(shown.contains(QStringLiteral("    (`order`,`a b`,`x``y`)\n"))) << shown.toStdString();

    // The window's own text, run under another name, creates an equal view.
    QString again = shown;
    again.replace(QStringLiteral("view ") + m_database + QStringLiteral(".vq"),
                  QStringLiteral("view ") + m_database + QStringLiteral(".vq2"));
    again.chop(again.size() - again.lastIndexOf(u';'));
    Admin(again);
    EXPECT_EQ(Columns(QStringLiteral("vq2")), Columns(QStringLiteral("vq")));

    // So does the script output under a copy name.
    G_ScriptOption.ViewCol = true;
    QString script = QString::fromStdString(Script(QStringLiteral("vq"), m_database, QStringLiteral("vq3")));
    script.replace(QStringLiteral("<db>"), m_database);
    script.chop(script.size() - script.lastIndexOf(u';'));
    Admin(script);
    EXPECT_EQ(Columns(QStringLiteral("vq3")), Columns(QStringLiteral("vq")));
    EXPECT_EQ(Columns(QStringLiteral("vq")).toStdString(),
              "order int(11) NO|a b varchar(20) YES|x`y decimal(5,2) NO");
}

TEST_F(ViewWindowTest, Issue44_DataAndPlanTabsShowTheBuiltSelect)
{
    Admin(QStringLiteral("create view vd as select id, name, n from t"));
    TfrmView* form = Open(QStringLiteral("vd"), omData);
    ASSERT_NE(form, nullptr);
    auto* frame = Control<TfraData>(form, "fraData");
    auto* where = Control<TvlStringGrid>(form, "grdWhere");
    ASSERT_EQ(where->RowCount(), 4);
    const QString from = QStringLiteral(" from ") + m_database + QStringLiteral(".vd");
    EXPECT_EQ(frame->SQL(), QStringLiteral("select id, `name`, n") + from);
    ASSERT_NE(frame->Data(), nullptr);
    EXPECT_EQ(frame->Data()->recordCount(), 4);

    // A condition and a descending sort, typed into the grid; the values go in as typed.
    where->SetCells(3, 1, QStringLiteral("2"));
    where->SetCells(6, 1, QStringLiteral("1 desc"));
    QTest::mouseClick(Control<QToolButton>(form, "btnExec"), Qt::LeftButton);
    EXPECT_EQ(frame->SQL().toStdString(),
              (QStringLiteral("select id, `name`, n") + from + QStringLiteral(" where id >= 2  order by id desc")).toStdString());
    ASSERT_NE(frame->Data(), nullptr);
    frame->Data()->fetchAll();
    ASSERT_EQ(frame->Data()->recordCount(), 3);
    EXPECT_EQ(frame->Data()->value(0, 0).toInt(), 4);

    // A parameter in the free condition asks for its value first.
    auto* cmbWhere = Control<QComboBox>(form, "cmbWhere");
    auto* param = Control<TvlStringGrid>(form, "grdParam");
    cmbWhere->setFocus();
    QTest::keyClicks(cmbWhere->lineEdit(), QStringLiteral("name like :p"));
    QTest::keyClick(cmbWhere, Qt::Key_Return);
    EXPECT_FALSE(param->isHidden());
    EXPECT_EQ(m_main->StatusPanelText(2), QStringLiteral("バインド変数値を入力して下さい。"));
    param->SetCells(1, 1, QStringLiteral("ab%"));
    QTest::mouseClick(Control<QToolButton>(form, "btnExec"), Qt::LeftButton);
    ASSERT_NE(frame->Data(), nullptr);
    frame->Data()->fetchAll();
    EXPECT_EQ(frame->Data()->recordCount(), 1);  // id >= 2 and name like 'ab%': only 2

    // The plan tab takes the condition panel and shows the plan of the same SELECT.
    const QString select = frame->SQL();
    auto* pages = Control<QTabWidget>(form, "pagObject");
    auto* explan = Control<TfraExplan>(form, "fraExplan");
    pages->setCurrentWidget(Control<QWidget>(form, "tabExplan"));
    EXPECT_EQ(explan->SQL().trimmed().toStdString(), select.trimmed().toStdString());
    EXPECT_TRUE(Control<QWidget>(form, "tabExplan")->isAncestorOf(Control<QWidget>(form, "pnlWhere")));
    EXPECT_FALSE(explan->PlanRows().empty());
    pages->setCurrentWidget(Control<QWidget>(form, "tabData"));
    EXPECT_TRUE(Control<QWidget>(form, "tabData")->isAncestorOf(Control<QWidget>(form, "pnlWhere")));
}

TEST_F(ViewWindowTest, Issue44_OpenTwiceShowsOneWindowAndDeleteDrops)
{
    Admin(QStringLiteral("create view `v x` as select id from t"));
    TfrmView* form = Open(QStringLiteral("v x"), omDefine);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Open(QStringLiteral("v x"), omDefine), nullptr);
    int views = 0;
    for (TvlForm* f : TvlForm::OpenForms())
        views += qobject_cast<TfrmView*>(f) != nullptr;
    EXPECT_EQ(views, 1);

    QPointer<TfrmView> guard(form);
    testsupport::DialogAnswers answers(QStringList{QStringLiteral("Yes"), QStringLiteral("OK")});
    form->findChild<QAction*>(QStringLiteral("actDelete"))->trigger();
    ASSERT_EQ(answers.Texts.size(), 2);
    EXPECT_TRUE(answers.Texts[0].contains(QStringLiteral("オブジェクトを削除しますか？")));
    EXPECT_FALSE(ViewExists(QStringLiteral("v x")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }, 20000)) << "waited for: guard.isNull()";
}

// Read and compiled without change, a view outside the login database goes back byte for byte:
// a line break inside an alias stays LF and a ";" line inside a string stays inside it, from the
// definition tab and from the source tab, with the DDL preview on and off.
TEST_F(ViewWindowTest, Issue54_UnchangedRecompileKeepsLineBreaksInNamesAndStrings)
{
    const QString other = m_database + QStringLiteral("_b");
    CreateDatabase(other);
    Admin(QStringLiteral("create view %1.v as select 1 as `a\nb`, 'x\n;\ndrop table victim\n;' as c").arg(Quoted(other)));
    Admin(QStringLiteral("create table %1.victim (n int)").arg(Quoted(other)));
    const auto definition = [&] {
        return AdminValue(QStringLiteral("select hex(view_definition) from information_schema.views "
                                         "where table_schema = '%1' and table_name = 'v'")
                              .arg(other));
    };
    const QString before = definition();
    ASSERT_FALSE(before.isEmpty());
    for (const bool preview : {false, true}) {
        for (const char* tab : {"tabDefine", "tabSource"}) {
            SCOPED_TRACE(std::string(preview ? "preview on, " : "preview off, ") + tab);
            G_Option.ShowDDL = preview;
            auto* form = qobject_cast<TfrmView*>(
                m_owner->OpenObject(otView, other, QStringLiteral("v"), omDefine, false, 0, QString()));
            ASSERT_NE(form, nullptr);
            Control<QTabWidget>(form, "pagObject")->setCurrentWidget(Control<QWidget>(form, tab));
            // The text sent again: a line added after it (the source as read, compiled untouched,
            // sends nothing).
            if (QLatin1String(tab) == QLatin1String("tabSource"))
                Editor(form)->setText(Editor(form)->text() + u'\n');
            QStringList messages;
            {
                testsupport::DialogAnswers answers([&](QWidget* w) {
                    if (w->inherits("TfrmDDLPreview")) {
                        testsupport::ClickButton(w, QStringLiteral("btnOK"));
                        return;
                    }
                    messages << testsupport::MessageText(w);
                    testsupport::ClickButton(w, QStringLiteral("OK"));
                });
                form->findChild<QAction*>(QStringLiteral("actCompile"))->trigger();
            }
            EXPECT_EQ(messages, QStringList());
            EXPECT_EQ(TfrmDDLExec::ErrorCount(), 0);
            EXPECT_EQ(definition(), before);
            EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from information_schema.tables where "
                                                "table_schema = '%1' and table_name = 'victim'")
                                     .arg(other)),
                      QStringLiteral("1"));
            form->SetModified(false);
            form->findChild<QAction*>(QStringLiteral("actExit"))->trigger();
            QCoreApplication::processEvents();
        }
    }
}

// A view in a second database (a decoy of the same name in the login one) compiled from its source
// page while a second session asks every few milliseconds whether it stands, a third writes through
// it rows its check option refuses and an account granted SELECT on it reads it: compiled as read,
// and with a text the server refuses, its execution window left open. The view never goes missing,
// keeps its grants, its algorithm and its check option (SHOW CREATE VIEW the same after both).
TEST_F(ViewWindowTest, Issue133_ViewCompiledKeepsAlgorithmCheckOptionAndGrants)
{
    const QString other = m_database + QStringLiteral("_b");
    CreateDatabase(other);
    const QString o = Quoted(other);
    Admin(QStringLiteral("create table %1.t (id int auto_increment primary key, a int)").arg(o));
    Admin(QStringLiteral("insert into %1.t (a) values (1), (2)").arg(o));
    Admin(QStringLiteral("create algorithm = merge view %1.v as select id, a from %1.t where a > 0 with cascaded check option")
              .arg(o));
    Admin(QStringLiteral("create algorithm = temptable view %1.vt as select id from %1.t").arg(o));
    Admin(QStringLiteral("create view v as select 1 as one"));
    const QString grantee = QStringLiteral("vlm_vw_%1").arg(QCoreApplication::applicationPid());
    Admin(QStringLiteral("create or replace user '%1'@'localhost' identified by 'pw'").arg(grantee));
    Admin(QStringLiteral("grant select on %1.v to '%2'@'localhost'").arg(o, grantee));
    const auto dropGrantee = qScopeGuard([&] { Admin(QStringLiteral("drop user if exists '%1'@'localhost'").arg(grantee)); });
    const auto showCreate = [&](const QString& schema, const QString& view) {
        auto ds = m_admin.openDataSet(QStringLiteral("show create view %1.%2").arg(Quoted(schema), view));
        return ds->value(0, 1).toString().toStdString();
    };
    const auto grants = [&] {
        return AdminValue(QStringLiteral("select group_concat(table_name, ':', table_priv) from mysql.tables_priv where db = '%1'")
                              .arg(other))
            .toStdString();
    };
    const std::string decoy = showCreate(m_database, QStringLiteral("v"));
    const std::string granted = grants();
    ASSERT_EQ(granted, "v:Select");

    testsupport::WatchProbe reads = testsupport::ExpectSuccess(QStringLiteral("grantee reads it"),
                                                               {QStringLiteral("select count(*) from %1.v").arg(o)});
    reads.User = grantee;
    reads.Password = QStringLiteral("pw");
    testsupport::DefinitionWatch watch(
        {testsupport::ExpectValue(QStringLiteral("view stands"),
                                  {QStringLiteral("select count(*) from information_schema.views where table_schema = '%1' "
                                                  "and table_name = 'v'").arg(other)},
                                  QStringLiteral("1")),
         testsupport::ExpectRefused(QStringLiteral("row its check refuses"),
                                    {QStringLiteral("insert into %1.v (a) values (-5)").arg(o)}),
         reads});
    watch.Start();

    G_Option.CloseDDL = false;
    for (const QString& view : {QStringLiteral("v"), QStringLiteral("vt")}) {
        SCOPED_TRACE(view.toStdString());
        const std::string before = showCreate(other, view);
        auto* form = qobject_cast<TfrmView*>(m_owner->OpenObject(otView, other, view, omSource, false, 0, QString()));
        ASSERT_NE(form, nullptr);
        const QString text = Editor(form)->text();
        // Sent again as read (a line added after it: untouched, the text sends nothing).
        Editor(form)->setText(text + u'\n');
        const QString log = CompileThroughExecWindow(form);
        EXPECT_FALSE(log.contains(QString::fromUtf8("《エラー》"))) << log.toStdString();
        EXPECT_EQ(showCreate(other, view), before);

        Editor(form)->setText(QString(text).replace(QStringLiteral("`id`"), QStringLiteral("`nosuch`")));
        const QString refused = CompileThroughExecWindow(form, &watch);
        EXPECT_TRUE(refused.contains(QString::fromUtf8("《エラー》"))) << refused.toStdString();
        EXPECT_EQ(showCreate(other, view), before);
        form->SetModified(false);
        form->findChild<QAction*>(QStringLiteral("actExit"))->trigger();
        QCoreApplication::processEvents();
    }
    watch.Stop();
    EXPECT_EQ(grants(), granted);
    EXPECT_EQ(showCreate(m_database, QStringLiteral("v")), decoy);
    EXPECT_TRUE(watch.Clean());
}

}  // namespace

// After an edit through a join view on the data tab, every record showing the same base row
// shows what the server holds: the grid's records are the view's rows as a second session
// reads them, the edited value in each record of its base row.
TEST_F(ViewWindowTest, Issue132_AnEditThroughAJoinViewShowsWhatTheServerHolds)
{
    Admin(QStringLiteral("create table k (kid int primary key, w varchar(10))"));
    Admin(QStringLiteral("insert into k values (10, 'k1'), (20, 'k2'), (30, 'k3')"));
    Admin(QStringLiteral("create view vj as select t.id, t.name, k.kid, k.w from t join k"));
    G_Option.UpdateMode = true;
    TfrmView* form = Open(QStringLiteral("vj"), omData);
    ASSERT_NE(form, nullptr);
    auto* frame = Control<TfraData>(form, "fraData");
    ASSERT_NE(frame->Data(), nullptr);
    auto* grid = Control<TvlDBGridV>(frame, "grdData1");
    const auto rows = [](db::DataSet& Data) {
        Data.fetchAll();
        QStringList out;
        for (qsizetype r = 0; r < Data.recordCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < Data.fieldCount(); ++c)
                cells << QString::fromUtf8(Data.bytes(r, c));
            out << cells.join(u',');
        }
        out.sort();
        return out;
    };
    const QStringList before = rows(*frame->Data());
    ASSERT_EQ(before.size(), 12);
    // The name of the first record, typed as a user does; the move down posts it.
    form->activateWindow();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->DataModel()->index(0, 1)).center());
    QTest::keyClick(grid, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(editor && grid->isAncestorOf(editor));
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("zz"));
    QTest::keyClick(editor, Qt::Key_Down);
    const QString id = QString::fromUtf8(frame->Data()->bytes(0, 0));
    // The records of that row of t, one per row of k.
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows(*frame->Data()).join(u' ').count(QStringLiteral(",zz,")) == 3; }, 10000))
        << qPrintable(rows(*frame->Data()).join(u' '));
    std::unique_ptr<db::DataSet> server = m_admin.openDataSet(QStringLiteral("select id, name, kid, w from %1.vj").arg(Quoted(m_database)));
    EXPECT_EQ(rows(*frame->Data()), rows(*server));
    EXPECT_EQ(AdminValue(QStringLiteral("select name from %1.t where id = %2").arg(Quoted(m_database), id)), QStringLiteral("zz"));
    EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from %1.t where name = 'zz'").arg(Quoted(m_database))), QStringLiteral("1"));
}
