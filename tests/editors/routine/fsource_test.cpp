// The routine window, the execution window and the sample viewer against the sandbox: CREATE
// texts read from the catalog, compiles that must never lose a routine, runs with typed values,
// and the sample files.
#include "connections/fobjectfixture.h"

#include "app/registerwindows.h"
#include "connections/fcomment.h"
#include "connections/objectwindows.h"
#include "core/vlconst.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "editors/common/grantdef.h"
#include "editors/routine/fexecproc.h"
#include "editors/routine/fsample.h"
#include "editors/routine/fsource.h"
#include "support/control.h"
#include "support/definitionwatch.h"
#include "ui/vlchklst.h"
#include "ui/vllistview.h"
#include "ui/vlradiogroup.h"
#include "ui/vlmemo.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace {

using testsupport::Control;

class RoutineWindowTest : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        ObjectWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        TfrmSource::Register();
        TfrmExecProc::Register();
        InstallSampleFiles();
        Admin(QStringLiteral("use ") + Quoted(m_database));
        Admin(QStringLiteral("create table calls (what varchar(20), a int, c decimal(5,2))"));
        Admin(QStringLiteral("create procedure p_modes(in a int, out b varchar(10), inout c decimal(5,2)) "
                             "comment 'it''s mine' "
                             "begin insert into calls values ('p_modes', a, c); set b = concat('x', a); "
                             "set c = c * 2; end"));
        Admin(QStringLiteral("create function f_add(x int, y int) returns int deterministic return x + y"));
        m_owner = OpenWindow();
        // Keys, clicks and focus changes need an active window; the main window's first
        // activation offers a logon.
        QString logonText;
        testsupport::AnswerWith(QStringLiteral("キャンセル"), &logonText);
        m_main->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !logonText.isEmpty() && !QApplication::activeModalWidget(); }, 20000)) << "waited for: !logonText.isEmpty() && !QApplication::activeModalWidget()";
        m_main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_main.get()));
    }

    // The first value of a query on a connection window's own session: the routines run there,
    // and its changes stay uncommitted while the window's autocommit is off.
    static QString OwnerValue(TfrmObject* owner, const QString& sql)
    {
        db::DataSet& ds = owner->OpenSQL(sql);
        const QString value = ds.isEmpty() || ds.isNull(0, 0) ? QString() : ds.value(0, 0).toString();
        owner->CloseSQL();
        return value;
    }

    void TearDown() override
    {
        for (const QString& user : m_users)
            Admin(QStringLiteral("drop user if exists '%1'@'localhost'").arg(user));
        ObjectWindowTest::TearDown();
    }

    TfrmSource* OpenSource(const QString& name, int type = otProcedure)
    {
        return qobject_cast<TfrmSource*>(m_owner->OpenObject(type, m_database, name, omSource, false, 0, QString()));
    }

    // The editor's text with the scratch database's name as <db>, as a std::string so that a
    // failure prints it.
    std::string Text(TfrmSource* form) const
    {
        return form->Editor()->text().replace(m_database, QStringLiteral("<db>")).toStdString();
    }

    bool RoutineExists(const QString& name, const char* type = "PROCEDURE")
    {
        return AdminValue(QStringLiteral("select count(*) from information_schema.routines where routine_schema = '%1' "
                                         "and routine_name = '%2' and routine_type = '%3'")
                              .arg(m_database, name, QLatin1String(type)))
               == QLatin1String("1");
    }

    // Compiles the editor text as a user does, answering the box that follows; returns its text.
    QString CompileWith(TfrmSource* form, const QString& text)
    {
        form->Editor()->setText(text);
        QString seen;
        testsupport::AnswerWith(QStringLiteral("OK"), &seen);
        form->findChild<QAction*>(QStringLiteral("actCompile"))->trigger();
        return seen;
    }

    // Types a value into each parameter row through the in-place editor, moving with Tab.
    static void TypeValues(TfrmExecProc* form, const QStringList& values)
    {
        auto* list = Control<TvlTreeView>(form, "lstParam");
        auto* edit = Control<QLineEdit>(form, "txtParam");
        // The list takes the focus and selects its first row, as a click on it does.
        list->setFocus();
        list->setCurrentItem(list->topLevelItem(0));
        for (qsizetype i = 0; i < values.size(); ++i) {
            if (!values[i].isEmpty())
                QTest::keyClicks(edit, values[i]);
            if (i + 1 < values.size())
                QTest::keyClick(edit, Qt::Key_Tab);
        }
    }

    static std::string Run(TfrmExecProc* form, QString* box = nullptr)
    {
        testsupport::AnswerWith(QStringLiteral("OK"), box);
        auto* exec = Control<QToolButton>(form, "btnExec");
        QTest::mouseClick(exec, Qt::LeftButton);
        return Control<QPlainTextEdit>(form, "txtOutput")->toPlainText().toStdString();
    }

    TfrmObject* m_owner = nullptr;
    QStringList m_users;
};

TEST_F(RoutineWindowTest, Issue45_CreateTextsEqualGolden)
{
    TfrmSource* proc = OpenSource(QStringLiteral("p_modes"));
    ASSERT_NE(proc, nullptr);
    EXPECT_EQ(Text(proc),
              std::string("create definer = `root`@`localhost` procedure `<db>`.`p_modes`(in a int, "
                             "out b varchar(10), inout c decimal(5,2))\ncomment 'it''s mine'\nlanguage sql\ncontains sql\n"
                             "sql security definer\nbegin insert into calls values ('p_modes', a, c); "
                             "set b = concat('x', a); set c = c * 2; end\n;"));
    EXPECT_EQ(proc->windowTitle(), QStringLiteral("PROCEDURE - ") + m_database + QStringLiteral(".p_modes @ ") + m_owner->SID());
    EXPECT_EQ(proc->ObjectMenu()->title(), QStringLiteral("PROCEDURE(&O)"));

    TfrmSource* func = OpenSource(QStringLiteral("f_add"), otFunction);
    ASSERT_NE(func, nullptr);
    EXPECT_EQ(Text(func), std::string("create definer = `root`@`localhost` function `<db>`.`f_add`(x int, y int)\n"
                                         "returns int(11)\nlanguage sql\ndeterministic\ncontains sql\n"
                                         "sql security definer\nreturn x + y\n;"));
    // A second request brings the open window forward instead of opening another.
    EXPECT_EQ(OpenSource(QStringLiteral("f_add"), otFunction), nullptr);

    // Script output writes the same text (UTF-16 into a memory stream).
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    m_owner->OutputScript(otFunction, m_database, QStringLiteral("f_add"), buffer, QString(), QString(), QString());
    const QByteArray bytes = buffer.data();
    const QString script = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    EXPECT_TRUE(script.startsWith(QStringLiteral("create definer = `root`@`localhost` function ")));
    EXPECT_TRUE(script.endsWith(QStringLiteral("return x + y\r\n;\r\n")));
}

TEST_F(RoutineWindowTest, Issue45_CompileFailureKeepsTheRoutine)
{
    TfrmSource* form = OpenSource(QStringLiteral("p_modes"));
    ASSERT_NE(form, nullptr);
    const QString box = CompileWith(form, QStringLiteral("create procedure %1.p_modes(in a int) begin select from; end")
                                              .arg(m_database));
    EXPECT_TRUE(box.contains(QString::fromUtf8("コンパイルエラーが発生しました。"))) << box.toStdString();
    EXPECT_TRUE(box.contains(QStringLiteral("SQL syntax"))) << box.toStdString();
    // The old definition is back and callable with its three parameters.
    ASSERT_TRUE(RoutineExists(QStringLiteral("p_modes")));
    Admin(QStringLiteral("set @c = 1.5"));
    Admin(QStringLiteral("call p_modes(3, @b, @c)"));
    EXPECT_EQ(AdminValue(QStringLiteral("select concat(@b, '/', @c)")), QStringLiteral("x3/3.00"));
    EXPECT_TRUE(form->Modified());
    form->SetModified(false);  // closing would ask
}

TEST_F(RoutineWindowTest, Issue45_TextNamingAnotherRoutineDropsNothing)
{
    TfrmSource* form = OpenSource(QStringLiteral("p_modes"));
    ASSERT_NE(form, nullptr);
    const QString box = CompileWith(form, QStringLiteral("create procedure other_p() begin end"));
    EXPECT_EQ(box, QString::fromUtf8("コンパイルは正常に終了しました。"));
    EXPECT_TRUE(RoutineExists(QStringLiteral("p_modes")));
    EXPECT_TRUE(RoutineExists(QStringLiteral("other_p")));
}

TEST_F(RoutineWindowTest, Issue45_EditedTextReplacesTheRoutine)
{
    TfrmSource* form = OpenSource(QStringLiteral("f_add"), otFunction);
    ASSERT_NE(form, nullptr);
    // Unqualified: the name lands in the session's current database, the window's own.
    const QString box = CompileWith(form, QStringLiteral("create function f_add(x int, y int) returns int return x * y"));
    EXPECT_EQ(box, QString::fromUtf8("コンパイルは正常に終了しました。"));
    EXPECT_EQ(AdminValue(QStringLiteral("select f_add(3, 4)")), QStringLiteral("12"));
}

TEST_F(RoutineWindowTest, Issue45_ParameterNamedLikeKeywordCompiles)
{
    // Only the names that need it are quoted, so the keywords are the test.
    G_Option.UseUpperName = false;
    Admin(QStringLiteral("create procedure p_kw(in `order` int, out `key` int) begin set `key` = `order` + 1; end"));
    TfrmSource* form = OpenSource(QStringLiteral("p_kw"));
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->Editor()->text().contains(QStringLiteral("(in `order` int, out `key` int)")));
    const QString box = CompileWith(form, form->Editor()->text().replace(QStringLiteral("+ 1"), QStringLiteral("+ 2")));
    EXPECT_EQ(box, QString::fromUtf8("コンパイルは正常に終了しました。"));
    Admin(QStringLiteral("call p_kw(41, @k)"));
    EXPECT_EQ(AdminValue(QStringLiteral("select @k")), QStringLiteral("43"));
}

TEST_F(RoutineWindowTest, Issue45_NewRoutineFromTemplate)
{
    auto* form = qobject_cast<TfrmSource*>(
        m_owner->OpenObject(otProcedure, m_database, QString(), omSource, false, 0, QString()));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("PROCEDURE - 新規"));
    auto* name = Control<QLineEdit>(form, "txtName");
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("p_new"));
    form->Editor()->setFocus();  // leaving the name writes the template
    EXPECT_EQ(Text(form), "create procedure `<db>`.`p_new`() /* (引数, 引数...) */\nbegin\nend;");
    EXPECT_FALSE(form->findChild<QAction*>(QStringLiteral("actExec"))->isEnabled());
    const QString box = CompileWith(form, form->Editor()->text());
    EXPECT_EQ(box, QString::fromUtf8("コンパイルは正常に終了しました。"));
    EXPECT_TRUE(RoutineExists(QStringLiteral("p_new")));
    EXPECT_FALSE(form->IsNew());
    EXPECT_TRUE(Text(form).starts_with("create definer = `root`@`localhost` procedure `<db>`.`p_new`()")) << Text(form);
    EXPECT_TRUE(form->findChild<QAction*>(QStringLiteral("actExec"))->isEnabled());
}

// 新規作成 on the object list's PROCEDURE node: the name box is left for the database box and back,
// which writes the template before any name is typed; the name typed then goes into its head, and
// 作成 makes the procedure under it.
TEST_F(RoutineWindowTest, Issue149_NewProcedureFromTheObjectListTakesTheNameTyped)
{
    RegisterWindows();
    ShowEveryNode();
    // The main window's first size on a desktop of 1600 × 1125 (the test platform's screen is
    // smaller than any desktop's).
    m_main->resize(1280, 900);
    TfrmObject* list = OpenWindow();
    ASSERT_NE(list, nullptr);
    QTreeWidgetItem* node = TreeNode(list, {m_database, QStringLiteral("PROCEDURE")});
    ASSERT_NE(node, nullptr);
    auto* tree = Control<QTreeWidget>(list, "lstTree");
    tree->scrollToItem(node);
    const QRect at = tree->visualItemRect(node);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at.topLeft() + QPoint(at.height() + 8, at.height() / 2));
    QAction* create = Control<QAction>(list, "actNew");
    ASSERT_TRUE(QTest::qWaitFor([&] { return create->isEnabled(); }, 5000));
    create->trigger();
    TfrmSource* form = nullptr;
    for (TvlForm* f : TvlForm::OpenForms())
        if (auto* r = qobject_cast<TfrmSource*>(f); r && r->IsNew())
            form = r;
    ASSERT_NE(form, nullptr);
    // Closed unasked however the test ends.
    const auto unmodified = qScopeGuard([form] { form->SetModified(false); });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    auto* schema = Control<QComboBox>(form, "cmbSchema");
    auto* name = Control<QLineEdit>(form, "txtName");
    ASSERT_EQ(schema->currentText(), m_database);
    // Both boxes stand on the command bar's row, not behind its overflow button.
    EXPECT_TRUE(schema->isVisible() && !schema->visibleRegion().isEmpty());
    EXPECT_TRUE(name->isVisible() && !name->visibleRegion().isEmpty());
    QTest::mouseClick(schema->lineEdit(), Qt::LeftButton);
    QTest::mouseClick(name, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return name->hasFocus(); }, 5000));
    QTest::keyClicks(name, QStringLiteral("p_new"));
    QTest::keyClick(name, Qt::Key_Tab);
    EXPECT_EQ(Text(form), "create procedure `<db>`.`p_new`() /* (引数, 引数...) */\nbegin\nend;");
    QString box;
    testsupport::AnswerWith(QStringLiteral("OK"), &box);
    form->findChild<QAction*>(QStringLiteral("actCompile"))->trigger();
    EXPECT_EQ(box, QString::fromUtf8("コンパイルは正常に終了しました。"));
    EXPECT_TRUE(RoutineExists(QStringLiteral("p_new")));
}

TEST_F(RoutineWindowTest, Issue45_ExecutesProcedureWithTypedValues)
{
    TfrmSource* source = OpenSource(QStringLiteral("p_modes"));
    ASSERT_NE(source, nullptr);
    source->findChild<QAction*>(QStringLiteral("actExec"))->trigger();
    auto* form = qobject_cast<TfrmExecProc*>(m_main->FindWindow(
        TfrmExecProc::staticMetaObject, TfrmExecProc::CaptionFor(m_database, QStringLiteral("p_modes"), m_owner->SID()),
        false));
    ASSERT_NE(form, nullptr);
    auto* list = Control<TvlTreeView>(form, "lstParam");
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->topLevelItem(1)->text(1), QStringLiteral("varchar"));
    TypeValues(form, {QStringLiteral("5"), QStringLiteral("ab"), QStringLiteral("1.5")});
    // The last value is still in the editor: the run takes it from there.
    QString box;
    EXPECT_EQ(Run(form, &box), "【 実行前パラメータ値 】\na : 5\nb : ab\nc : 1.5");
    EXPECT_EQ(box, QString::fromUtf8("プログラムを実行しました。"));
    EXPECT_EQ(form->ExecStatus, esEndComplite);
    EXPECT_EQ(OwnerValue(m_owner, QStringLiteral("select concat(what, ' ', a, ' ', c) from calls")),
              QStringLiteral("p_modes 5 1.50"));
    // The OUT and INOUT values went through @1 and @2: the INOUT one was set from the typed value.
    EXPECT_EQ(OwnerValue(m_owner, QStringLiteral("select concat(@1, '/', @2)")), QStringLiteral("x5/3.00"));
    // The same routine opens one window.
    EXPECT_EQ(FindObjectWindowClass(QStringLiteral("TfrmExecProc"))
                  ->Create(*m_owner, TObjectWindowArgs{otProcedure, m_database, QStringLiteral("p_modes")}),
              nullptr);
}

// Opened in the main window, the execution window has room for its value column: a user sees
// where to type without scrolling the list sideways.
TEST_F(RoutineWindowTest, Issue45_ExecutionWindowShowsTheValueColumn)
{
    TfrmSource* source = OpenSource(QStringLiteral("p_modes"));
    ASSERT_NE(source, nullptr);
    source->findChild<QAction*>(QStringLiteral("actExec"))->trigger();
    auto* form = qobject_cast<TfrmExecProc*>(m_main->FindWindow(
        TfrmExecProc::staticMetaObject, TfrmExecProc::CaptionFor(m_database, QStringLiteral("p_modes"), m_owner->SID()),
        false));
    ASSERT_NE(form, nullptr);
    auto* list = Control<TvlTreeView>(form, "lstParam");
    (void)QTest::qWaitFor(
        [&] { return list->isVisible() && list->header()->sectionViewportPosition(2) + 150 < list->viewport()->width(); },
        20000);
    ASSERT_TRUE(list->isVisible());
    const int valueLeft = list->header()->sectionViewportPosition(2);
    EXPECT_LT(valueLeft + 150, list->viewport()->width())
        << "value column at " << valueLeft << " of a list " << list->viewport()->width() << " pixels wide";
}

TEST_F(RoutineWindowTest, Issue45_FailingProcedureEndsAsError)
{
    Admin(QStringLiteral("create procedure p_fail(in a int) begin signal sqlstate '45000' set message_text = 'no way'; end"));
    TfrmExecProc* form = TfrmExecProc::Create(*m_owner, m_database, QStringLiteral("p_fail"), otProcedure);
    TypeValues(form, {QStringLiteral("1")});
    QString box;
    Run(form, &box);
    EXPECT_EQ(form->ExecStatus, esEndError);
    EXPECT_EQ(box, QStringLiteral("no way"));
}

TEST_F(RoutineWindowTest, Issue45_ExecutesFunction)
{
    TfrmExecProc* form = TfrmExecProc::Create(*m_owner, m_database, QStringLiteral("f_add"), otFunction);
    ASSERT_NE(form, nullptr);
    auto* list = Control<TvlTreeView>(form, "lstParam");
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("RESULT"));
    // The return value's row can be typed in too; its value is not sent.
    TypeValues(form, {QStringLiteral("99"), QStringLiteral("2"), QStringLiteral("40")});
    EXPECT_EQ(Run(form), "【 実行後パラメータ値 】\nRESULT : 42\nx : 2\ny : 40");

    Admin(QStringLiteral("create function f_null() returns int return null"));
    TfrmExecProc* none = TfrmExecProc::Create(*m_owner, m_database, QStringLiteral("f_null"), otFunction);
    EXPECT_EQ(Run(none), "【 実行後パラメータ値 】\nRESULT : ");
}

TEST_F(RoutineWindowTest, Issue45_SchemaNamedLikeLoginUserRunsItsOwnRoutine)
{
    const QString user = QStringLiteral("vlm45_") + QString::number(QRandomGenerator::global()->bounded(100000));
    CreateDatabase(user);
    Admin(QStringLiteral("create user '%1'@'localhost' identified by 'Pw-45x'").arg(user));
    m_users << user;
    Admin(QStringLiteral("grant all on %1.* to '%2'@'localhost'").arg(Quoted(m_database), user));
    Admin(QStringLiteral("grant all on %1.* to '%2'@'localhost'").arg(Quoted(user), user));
    Admin(QStringLiteral("create procedure %1.p_side() insert into %2.calls (what) values ('schema')")
              .arg(Quoted(user), Quoted(m_database)));
    Admin(QStringLiteral("create procedure %1.p_side() insert into %1.calls (what) values ('current')")
              .arg(Quoted(m_database)));
    TfrmObject* owner = OpenWindow(user, QStringLiteral("Pw-45x"));
    ASSERT_NE(owner, nullptr);
    TfrmExecProc* form = TfrmExecProc::Create(*owner, user, QStringLiteral("p_side"), otProcedure);
    Run(form);
    EXPECT_EQ(form->ExecStatus, esEndComplite);
    EXPECT_EQ(OwnerValue(owner, QStringLiteral("select group_concat(what) from %1.calls").arg(Quoted(m_database))),
              QStringLiteral("schema"));
}

TEST_F(RoutineWindowTest, Issue45_SampleViewerShowsInstalledFilesAndIsReused)
{
    TfrmSource* proc = OpenSource(QStringLiteral("p_modes"));
    ASSERT_NE(proc, nullptr);
    QAction* sample = proc->findChild<QAction*>(QStringLiteral("actSample"));
    sample->trigger();
    QPointer<TfrmSample> viewer = proc->SampleWindow;
    ASSERT_TRUE(viewer);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->windowTitle(), QString::fromUtf8("PROCEDURE - サンプル"));
    EXPECT_TRUE(viewer->Text()->isReadOnly());
    QFile file(G_sDataDir + QStringLiteral("sample/procedure.sql"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString procText = QString::fromUtf8(file.readAll());
    EXPECT_EQ(viewer->Text()->text(), procText);
    sample->trigger();
    EXPECT_EQ(proc->SampleWindow, viewer);

    TfrmSource* func = OpenSource(QStringLiteral("f_add"), otFunction);
    func->findChild<QAction*>(QStringLiteral("actSample"))->trigger();
    ASSERT_TRUE(func->SampleWindow);
    EXPECT_EQ(func->SampleWindow->windowTitle(), QString::fromUtf8("FUNCTION - サンプル"));
    const QString funcText = func->SampleWindow->Text()->text();

    // Both samples run as they stand.
    m_owner->ExecuteSQL(procText.split(u'\n'), false);
    m_owner->ExecuteSQL(funcText.split(u'\n'), false);
    Admin(QStringLiteral("insert into sample_order (customer_id, order_date, amount) values (1001, '2024-05-01', 1000), "
                         "(1001, '2024-05-02', 980), (1002, '2024-05-03', 5)"));
    Admin(QStringLiteral("set @rate = null"));
    Admin(QStringLiteral("call sample_order_summary(1001, '2024-04-01', '2024-06-30', @cnt, @total, @rate)"));
    EXPECT_EQ(AdminValue(QStringLiteral("select concat(@cnt, '/', @total, '/', @rate)")), QStringLiteral("2/2178.00/10"));
    EXPECT_EQ(AdminValue(QStringLiteral("select sample_tax_included(1980, 10)")), QStringLiteral("2178"));

    // Closing frees the viewer; a missing file is reported and leaves none open.
    viewer->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(viewer);
    EXPECT_FALSE(proc->SampleWindow);
    ASSERT_TRUE(QFile::remove(G_sDataDir + QStringLiteral("sample/procedure.sql")));
    QString box;
    testsupport::AnswerWith(QStringLiteral("OK"), &box);
    sample->trigger();
    EXPECT_EQ(box, QString::fromUtf8("ファイルが見つかりません。"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(proc->SampleWindow);
}

// The caret's line (1-based) and its text in the routine window's editor.
QString CaretLineText(TfrmSource* form, int* lineNo)
{
    int line = 0, index = 0;
    form->Editor()->getCursorPosition(&line, &index);
    *lineNo = line + 1;
    return form->Editor()->text(line);
}

TEST_F(RoutineWindowTest, Issue47_CommentCheckOpensTheRoutineWindowAtTheLineAndMovesItsCaretAgain)
{
    Admin(QStringLiteral("create procedure p_notes() comment 'c'\n"
                         "begin\n"
                         "  select 1;\n"
                         "  -- first note\n"
                         "  select 2;\n"
                         "  -- second note\n"
                         "end"));
    TfrmComment* check = TfrmComment::Create(
        *m_owner, {{QStringLiteral("p_notes"), m_database, QStringLiteral("PROCEDURE"), otProcedure, {}}});
    ASSERT_NE(check, nullptr);
    auto* grid = Control<QTableWidget>(check, "grdComment");
    ASSERT_EQ(grid->rowCount(), 2);
    ASSERT_TRUE(grid->item(0, 3)->text().contains(QStringLiteral("first note")));
    const int firstLine = grid->item(0, 2)->text().toInt();
    const int secondLine = grid->item(1, 2)->text().toInt();
    ASSERT_GT(firstLine, 1);

    grid->setCurrentCell(0, 3);
    Control<QAction>(check, "mnuSource")->trigger();
    const QString caption = TfrmSource::CaptionFor(otProcedure, m_database, QStringLiteral("p_notes"), m_owner->SID());
    auto* form = qobject_cast<TfrmSource*>(MainWindow()->FindWindow(TfrmSource::staticMetaObject, caption, false));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Control<QTabWidget>(form, "pagObject")->currentWidget(), Control<QWidget>(form, "tabSource"));
    // The window's text numbers its lines as the check's script does.
    int line = 0;
    EXPECT_TRUE(CaretLineText(form, &line).contains(QStringLiteral("-- first note")));
    EXPECT_EQ(line, firstLine);

    // The second time the open window comes forward and its caret moves; no other one opens.
    const auto windows = MainWindow()->Windows().size();
    grid->setCurrentCell(1, 3);
    Control<QAction>(check, "mnuSource")->trigger();
    EXPECT_EQ(MainWindow()->Windows().size(), windows);
    EXPECT_TRUE(CaretLineText(form, &line).contains(QStringLiteral("-- second note")));
    EXPECT_EQ(line, secondLine);

    // On the privilege tab the window comes forward with nothing moved.
    // (The tab change itself reloads the text and puts the caret on its first line.)
    Control<QTabWidget>(form, "pagObject")->setCurrentWidget(Control<QWidget>(form, "tabGrant"));
    int before = 0;
    CaretLineText(form, &before);
    auto* source = dynamic_cast<ISourceLineWindow*>(static_cast<QWidget*>(form));
    ASSERT_NE(source, nullptr);
    EXPECT_FALSE(source->JumpToSourceLine(firstLine));
    EXPECT_EQ(check->ShowSource(0), form);
    CaretLineText(form, &line);
    EXPECT_EQ(line, before);
    EXPECT_NE(line, firstLine);
}

// Many routines' scripts are read in one catalog pass when prepared; each script equals the one
// read on its own, a procedure and a function of one name kept apart, and a routine the pass did
// not name is still read on its own.
TEST_F(RoutineWindowTest, Issue47_PreparedScriptsEqualScriptsReadOneByOne)
{
    Admin(QStringLiteral("create procedure f_add(in z int, out w int) set w = z"));
    const auto script = [this](int type, const QString& name) {
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        m_owner->OutputScript(type, m_database, name, buffer, {}, {}, {});
        const QByteArray bytes = buffer.data();
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    };
    const QList<QPair<int, QString>> routines = {
        {otProcedure, QStringLiteral("p_modes")}, {otFunction, QStringLiteral("f_add")}, {otProcedure, QStringLiteral("f_add")}};
    QStringList alone;
    for (const auto& [type, name] : routines)
        alone << script(type, name);
    ASSERT_TRUE(alone[1].contains(QStringLiteral("returns "))) << alone[1].toStdString();
    ASSERT_TRUE(alone[2].contains(QStringLiteral("out w int"))) << alone[2].toStdString();

    QList<TObjectScriptArgs> objects;
    for (const auto& [type, name] : routines) {
        TObjectScriptArgs a;
        a.ObjectType = type;
        a.Database = m_database;
        a.ObjectName = name;
        objects << a;
    }
    {
        const auto prepared = PrepareObjectScripts(*m_owner, objects);
        ASSERT_EQ(prepared.size(), 1u);
        // The scripts now come from the one pass: a routine dropped since is still written.
        Admin(QStringLiteral("drop procedure p_modes"));
        Admin(QStringLiteral("create procedure p_late() select 1"));
        for (qsizetype i = 0; i < routines.size(); ++i)
            EXPECT_EQ(script(routines[i].first, routines[i].second).toStdString(), alone[i].toStdString());
        EXPECT_TRUE(script(otProcedure, QStringLiteral("p_late")).contains(QStringLiteral("select 1")));
    }
    // Released, every script is read afresh.
    EXPECT_TRUE(script(otProcedure, QStringLiteral("p_modes")).isEmpty());
}

TEST_F(RoutineWindowTest, Issue45_PrivilegeTabGrantsExecuteThroughCompile)
{
    G_Option.ShowDDL = false;
    G_Option.CloseDDL = true;
    // Its own account: another copy of this case may be making and dropping one at the same time.
    const QString user = QStringLiteral("vlm_routine_exec_%1").arg(QCoreApplication::applicationPid());
    Admin(QStringLiteral("create or replace user '%1'@'localhost'").arg(user));
    m_users << user;
    auto* form = qobject_cast<TfrmSource*>(
        m_owner->OpenObject(otProcedure, m_database, QStringLiteral("p_modes"), omGrant, false, 0, QString()));
    ASSERT_NE(form, nullptr);
    qobject_cast<QMdiSubWindow*>(form->parentWidget())->resize(1100, 700);
    QApplication::processEvents();
    auto* list = Control<TvlListView>(form, "lstGrant");
    auto* checks = Control<TvlCheckListBox>(form, "chkGrant");
    // Every account, then the new one selected and EXECUTE ticked by a click on its box.
    QTest::mouseClick(Control<TvlRadioGroup>(form, "rdoShowMode")->Button(1), Qt::LeftButton);
    QTreeWidgetItem* row = nullptr;
    for (int r = 0; r < list->topLevelItemCount(); ++r)
        if (list->topLevelItem(r)->text(0) == user && list->topLevelItem(r)->text(1) == QLatin1String("localhost"))
            row = list->topLevelItem(r);
    ASSERT_NE(row, nullptr);
    list->scrollToItem(row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(row).center());
    if (!row->isSelected()) {
        list->clearSelection();
        row->setSelected(true);
    }
    int execute = -1;
    const auto& privileges = GrantPrivileges(otProcedure);
    for (size_t i = 0; i < privileges.size(); ++i)
        if (privileges[i].Name == QLatin1String("EXECUTE"))
            execute = int(i);
    ASSERT_GE(execute, 0);
    checks->scrollToItem(checks->item(execute));
    const QRect box = checks->visualItemRect(checks->item(execute));
    QTest::mouseClick(checks->viewport(), Qt::LeftButton, {},
                      QPoint(box.left() + checks->CheckWidth() / 2, box.center().y()));
    ASSERT_TRUE(form->Modified());

    Control<QAction>(form, "actCompile")->trigger();
    EXPECT_EQ(AdminValue(QStringLiteral("select concat(routine_type, '/', proc_priv) from mysql.procs_priv "
                                        "where db = '%1' and user = '%2' and routine_name = 'p_modes'")
                             .arg(m_database, user)),
              QStringLiteral("PROCEDURE/Execute"));
    // The tab reloads from the catalog: the account now shows the privilege.
    EXPECT_FALSE(form->Modified());
    row = nullptr;
    for (int r = 0; r < list->topLevelItemCount(); ++r)
        if (list->topLevelItem(r)->text(0) == user)
            row = list->topLevelItem(r);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(2 + execute), QStringLiteral("*"));
}

// A routine outside the login database whose new text fails stays in its own database, under its
// own sql_mode, and nothing is made anywhere else.
TEST_F(RoutineWindowTest, Issue54_FailedCompileLeavesTheRoutineInItsOwnDatabase)
{
    const QString other = m_database + QStringLiteral("_b");
    CreateDatabase(other);
    Admin(QStringLiteral("set session sql_mode = 'PIPES_AS_CONCAT'"));
    Admin(QStringLiteral("create procedure %1.p_far(in a int) comment 'far' begin select 'a' || 'b'; end").arg(Quoted(other)));
    Admin(QStringLiteral("set session sql_mode = default"));
    const auto routine = [&](const QString& schema) {
        return AdminValue(QStringLiteral("select concat(sql_mode, '/', routine_comment, '/', routine_definition) "
                                         "from information_schema.routines where routine_schema = '%1' "
                                         "and routine_name = 'p_far'")
                              .arg(schema));
    };
    const QString before = routine(other);
    ASSERT_TRUE(before.startsWith(QStringLiteral("PIPES_AS_CONCAT/far/"))) << before.toStdString();

    auto* form = qobject_cast<TfrmSource*>(
        m_owner->OpenObject(otProcedure, other, QStringLiteral("p_far"), omSource, false, 0, QString()));
    ASSERT_NE(form, nullptr);
    const QString box = CompileWith(form, QStringLiteral("create procedure %1.p_far(in a int) begin select from; end")
                                              .arg(Quoted(other)));
    // Replaced in one statement, it was never taken away: nothing is put back.
    EXPECT_TRUE(box.contains(QStringLiteral("SQL syntax"))) << box.toStdString();
    EXPECT_FALSE(box.contains(QString::fromUtf8("作成し直"))) << box.toStdString();
    EXPECT_EQ(routine(other), before);
    EXPECT_EQ(routine(m_database), QString());
    // The session is back in the database it was in.
    EXPECT_EQ(OwnerValue(m_owner, QStringLiteral("select database()")), m_database);
    form->SetModified(false);
}

// Compiled without change, a routine's text sends nothing; compiled with one characteristic
// changed, the rest goes back byte for byte: its body's line ends, a ";" line inside one of its
// strings, and a backslash under NO_BACKSLASH_ESCAPES.
TEST_F(RoutineWindowTest, Issue54_EditedRecompileSendsTheRestBackByteForByte)
{
    const QString other = m_database + QStringLiteral("_b");
    CreateDatabase(other);
    Admin(QStringLiteral("set session sql_mode = 'NO_BACKSLASH_ESCAPES'"));
    Admin(QStringLiteral("create procedure %1.p_text() comment 'C:\\dir\\' begin\n  select 'x\n;\ny' as s;\n"
                         "  select 1;\nend")
              .arg(Quoted(other)));
    Admin(QStringLiteral("set session sql_mode = default"));
    const auto routine = [&] {
        return AdminValue(QStringLiteral("select hex(concat(routine_comment, '|', routine_definition)) "
                                         "from information_schema.routines where routine_schema = '%1' "
                                         "and routine_name = 'p_text'")
                              .arg(other));
    };
    const QString before = routine();
    ASSERT_FALSE(before.isEmpty());
    m_owner->ExecuteSQL(QStringLiteral("set session sql_mode = 'NO_BACKSLASH_ESCAPES'"));

    auto* form = qobject_cast<TfrmSource*>(
        m_owner->OpenObject(otProcedure, other, QStringLiteral("p_text"), omSource, false, 0, QString()));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(CompileWith(form, form->Editor()->text()), QString::fromUtf8("変更箇所が見つかりませんでした。"));
    const QString access = QStringLiteral("select sql_data_access from information_schema.routines where "
                                          "routine_schema = '%1' and routine_name = 'p_text'")
                               .arg(other);
    ASSERT_EQ(AdminValue(access), QStringLiteral("CONTAINS SQL"));
    const QString box = CompileWith(form, form->Editor()->text().replace(QStringLiteral("\ncontains sql\n"),
                                                                         QStringLiteral("\nreads sql data\n")));
    EXPECT_EQ(box, QString::fromUtf8("コンパイルは正常に終了しました。"));
    EXPECT_EQ(AdminValue(access), QStringLiteral("READS SQL DATA"));
    EXPECT_EQ(routine(), before);
}

// Under a session character set that cannot hold the comment, the compile is refused before
// anything is dropped, naming the routine and the set; the routine keeps its characters.
TEST_F(RoutineWindowTest, Issue54_CharactersTheSessionCannotCarryRefuseTheCompile)
{
    const QString other = m_database + QStringLiteral("_b");
    CreateDatabase(other);
    const QString comment = QString::fromUtf8("한국어 ά");
    Admin(QStringLiteral("create procedure %1.p_kr() comment '%2' begin select 1; end").arg(Quoted(other), comment));
    TfrmObject* cp932 = TfrmObject::Create(m_main.get(), m_server.user, m_server.password, QString(), 3306, m_database,
                                           QStringLiteral("cp932"), 0x00C0FFC0, {});
    ASSERT_NE(cp932, nullptr);
    auto* form = qobject_cast<TfrmSource*>(
        cp932->OpenObject(otProcedure, other, QStringLiteral("p_kr"), omSource, false, 0, QString()));
    ASSERT_NE(form, nullptr);
    // Read whole: the editor shows the characters, not "?".
    EXPECT_TRUE(form->Editor()->text().contains(comment)) << form->Editor()->text().toStdString();
    const QString box = CompileWith(form, form->Editor()->text().replace(QStringLiteral("select 1"), QStringLiteral("select 2")));
    EXPECT_TRUE(box.contains(other + QStringLiteral(".p_kr"))) << box.toStdString();
    EXPECT_TRUE(box.contains(QStringLiteral("cp932"))) << box.toStdString();
    EXPECT_EQ(AdminValue(QStringLiteral("select routine_comment from information_schema.routines where "
                                        "routine_schema = '%1' and routine_name = 'p_kr'")
                             .arg(other)),
              comment);
    form->SetModified(false);
}

}  // namespace

// The output pane opens with room for the lines a run writes: the title and every parameter
// are on screen without scrolling.
TEST_F(RoutineWindowTest, Issue56_OutputPaneShowsEveryLineOfARun)
{
    TfrmExecProc* form = TfrmExecProc::Create(*m_owner, m_database, QStringLiteral("p_modes"), otProcedure);
    ASSERT_NE(form, nullptr);
    QTest::qWaitForWindowExposed(form);
    TypeValues(form, {QStringLiteral("5"), QStringLiteral("ab"), QStringLiteral("1.5")});
    EXPECT_EQ(Run(form), "【 実行前パラメータ値 】\na : 5\nb : ab\nc : 1.5");
    auto* output = Control<QPlainTextEdit>(form, "txtOutput");
    QTextCursor last(output->document()->lastBlock());
    const QRect lastLine = output->cursorRect(last);
    EXPECT_EQ(output->verticalScrollBar()->value(), 0);
    EXPECT_LE(lastLine.bottom(), output->viewport()->height())
        << "last line ends at " << lastLine.bottom() << " in a pane " << output->viewport()->height() << " high";
    // The parameter list keeps the larger part.
    EXPECT_GT(Control<TvlTreeView>(form, "lstParam")->height(), output->height());
}

// A procedure and a function in a second database (decoys of the same names in the login one),
// each replaced while a second session asks every few milliseconds whether it stands and an
// account that holds EXECUTE on it calls it: through a compile that succeeds and one that fails
// with its error box left open. The routine never goes missing, its grantee can always call it,
// it keeps its grants, definer, sql_mode and comment, and the failure leaves it as it was.
TEST_F(RoutineWindowTest, Issue133_ReplacedRoutineNeverMissingAndKeepsItsGrants)
{
    const QString other = m_database + QStringLiteral("_b");
    CreateDatabase(other);
    const QString o = Quoted(other);
    struct Case {
        int type;
        const char* kind;
        const char* name;
        const char* create;  // %1 the database
        const char* call;
        const char* from;    // replaced by to in the editor's text
        const char* to;
    };
    const Case cases[] = {
        {otProcedure, "PROCEDURE", "r_w", "create procedure %1.r_w(in a int) comment 'kept' begin select 'a' || 'b'; end",
         "call %1.r_w(1)", "'a' || 'b'", "'a' || 'c'"},
        {otFunction, "FUNCTION", "r_w", "create function %1.r_w(a int) returns varchar(10) comment 'kept' return 'a' || 'b'",
         "select %1.r_w(1)", "'a' || 'b'", "'a' || 'c'"},
    };
    const QString grantee = QStringLiteral("vlm_rw_%1").arg(QCoreApplication::applicationPid());
    Admin(QStringLiteral("create or replace user '%1'@'localhost' identified by 'pw'").arg(grantee));
    m_users << grantee;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const QString kind = QLatin1String(c.kind);
        Admin(QStringLiteral("set session sql_mode = 'PIPES_AS_CONCAT'"));
        Admin(QString::fromLatin1(c.create).arg(o));
        Admin(QStringLiteral("set session sql_mode = default"));
        Admin(QString::fromLatin1(c.create).arg(Quoted(m_database)));
        Admin(QStringLiteral("grant execute on %1 %2.r_w to '%3'@'localhost'").arg(kind.toLower(), o, grantee));
        const auto showCreate = [&](const QString& schema) {
            auto ds = m_admin.openDataSet(QStringLiteral("show create %1 %2.r_w").arg(kind.toLower(), Quoted(schema)));
            QStringList cells;
            for (int i = 0; i < ds->fieldCount(); ++i)
                cells << ds->value(0, i).toString();
            return cells.join(u'|').toStdString();
        };
        const auto state = [&] {
            return AdminValue(QStringLiteral("select concat_ws('/', sql_mode, definer, routine_comment, routine_definition) "
                                             "from information_schema.routines where routine_schema = '%1' and "
                                             "routine_name = 'r_w' and routine_type = '%2'")
                                  .arg(other, kind))
                .toStdString();
        };
        const auto grants = [&] {
            QStringList lines;
            auto ds = m_admin.openDataSet(QStringLiteral("show grants for '%1'@'localhost'").arg(grantee));
            ds->fetchAll();
            for (int r = 0; r < ds->recordCount(); ++r)
                lines << ds->value(r, 0).toString();
            return lines.join(u'\n').toStdString();
        };
        const std::string decoy = showCreate(m_database);
        const std::string granted = grants();
        ASSERT_NE(granted.find("EXECUTE ON " + kind.toStdString()), std::string::npos) << granted;

        testsupport::WatchProbe calls;
        calls.Name = QStringLiteral("grantee calls it");
        calls.User = grantee;
        calls.Password = QStringLiteral("pw");
        calls.Statements = {QString::fromLatin1(c.call).arg(o)};
        calls.Judge = [](const QString& Value, const QString& Error) -> std::optional<QString> {
            if (!Error.isEmpty())
                return QStringLiteral("refused: ") + Error;
            if (Value != QLatin1String("ab") && Value != QLatin1String("ac"))
                return QStringLiteral("gave '%1'").arg(Value);
            return std::nullopt;
        };
        testsupport::DefinitionWatch watch(
            {testsupport::ExpectValue(QStringLiteral("routine stands"),
                                      {QStringLiteral("select count(*) from information_schema.routines where "
                                                      "routine_schema = '%1' and routine_name = 'r_w' and routine_type = '%2'")
                                           .arg(other, kind)},
                                      QStringLiteral("1")),
             calls});
        watch.Start();

        auto* form = qobject_cast<TfrmSource*>(
            m_owner->OpenObject(c.type, other, QStringLiteral("r_w"), omSource, false, 0, QString()));
        ASSERT_NE(form, nullptr);
        const QString text = form->Editor()->text();
        ASSERT_TRUE(text.contains(QLatin1String(c.from))) << text.toStdString();
        const QString box = CompileWith(form, QString(text).replace(QLatin1String(c.from), QLatin1String(c.to)));
        EXPECT_EQ(box, QString::fromUtf8("コンパイルは正常に終了しました。"));
        watch.WaitTurns(5);
        const std::string after = state();
        EXPECT_EQ(after.substr(0, after.find('/')), "PIPES_AS_CONCAT") << after;
        EXPECT_NE(after.find("/kept/"), std::string::npos) << after;
        EXPECT_NE(after.find(c.to), std::string::npos) << after;
        EXPECT_EQ(grants(), granted);
        EXPECT_EQ(showCreate(m_database), decoy);

        // A text the server refuses; its box stays open while the sessions go on.
        const std::string before = showCreate(other);
        form->Editor()->setText(QString(text).replace(QLatin1String(c.from), QStringLiteral("'a' ||")));
        {
            testsupport::DialogAnswers answers([&](QWidget* Box) {
                watch.WaitTurns(40);
                testsupport::ClickButton(Box, QStringLiteral("OK"));
            });
            Control<QAction>(form, "actCompile")->trigger();
            ASSERT_EQ(answers.Answered(), 1);
            EXPECT_TRUE(answers.Texts[0].contains(QString::fromUtf8("コンパイルエラーが発生しました。")))
                << answers.Texts[0].toStdString();
        }
        watch.Stop();
        EXPECT_EQ(showCreate(other), before);
        EXPECT_EQ(grants(), granted);
        EXPECT_EQ(showCreate(m_database), decoy);
        EXPECT_TRUE(watch.Clean());
        form->SetModified(false);
        form->parentWidget()->close();
    }
}

// Without CREATE OR REPLACE PROCEDURE (MySQL 8; here the version option makes the sandbox's
// connection read as one) the text is compiled under a name of its own first, so that a text the
// server refuses never touches the routine; one it takes replaces the routine, whose grants are
// given back.
TEST_F(RoutineWindowTest, Issue133_WithoutTheAtomicFormTheTextIsTriedFirstAndGrantsComeBack)
{
    const QString other = m_database + QStringLiteral("_b");
    CreateDatabase(other);
    const QString o = Quoted(other);
    Admin(QStringLiteral("set session sql_mode = 'PIPES_AS_CONCAT'"));
    Admin(QStringLiteral("create procedure %1.r_w(in a int) comment 'kept' begin select 'a' || 'b'; end").arg(o));
    Admin(QStringLiteral("set session sql_mode = default"));
    const QString grantee = QStringLiteral("vlm_rwm_%1").arg(QCoreApplication::applicationPid());
    Admin(QStringLiteral("create or replace user '%1'@'localhost' identified by 'pw'").arg(grantee));
    m_users << grantee;
    Admin(QStringLiteral("grant execute, alter routine on procedure %1.r_w to '%2'@'localhost' with grant option").arg(o, grantee));
    const auto grants = [&] {
        return AdminValue(QStringLiteral("select concat(proc_priv, '/', count(*)) from mysql.procs_priv where db = '%1'").arg(other));
    };
    const auto state = [&] {
        auto ds = m_admin.openDataSet(QStringLiteral("show create procedure %1.r_w").arg(o));
        return QStringList{ds->value(0, 1).toString(), ds->value(0, 2).toString()}.join(u'|').toStdString();
    };
    const QString granted = grants();
    ASSERT_EQ(granted, QStringLiteral("Execute,Alter Routine,Grant/1"));

    G_nVersionOverride = 80035;
    TfrmObject* mysql = OpenWindow();
    ASSERT_NE(mysql, nullptr);
    auto* form = qobject_cast<TfrmSource*>(
        mysql->OpenObject(otProcedure, other, QStringLiteral("r_w"), omSource, false, 0, QString()));
    ASSERT_NE(form, nullptr);
    const QString text = form->Editor()->text();
    const std::string before = state();
    QString box = CompileWith(form, QString(text).replace(QStringLiteral("'a' || 'b'"), QStringLiteral("'a' ||")));
    EXPECT_TRUE(box.contains(QString::fromUtf8("コンパイルエラーが発生しました。"))) << box.toStdString();
    EXPECT_FALSE(box.contains(QString::fromUtf8("作成し直"))) << box.toStdString();
    EXPECT_EQ(state(), before);
    EXPECT_EQ(grants(), granted);
    EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from information_schema.routines where routine_schema = '%1'")
                             .arg(other)),
              QStringLiteral("1"));

    box = CompileWith(form, QString(text).replace(QStringLiteral("'a' || 'b'"), QStringLiteral("'a' || 'c'")));
    EXPECT_EQ(box, QString::fromUtf8("コンパイルは正常に終了しました。"));
    // This form drops the routine (which takes its grants with it on every server) and gives
    // the grants back.
    EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from mysql.general_log where argument = "
                                        "'drop procedure `%1`.`r_w`'").arg(other)),
              QStringLiteral("1"));
    EXPECT_EQ(grants(), granted);
    EXPECT_EQ(AdminValue(QStringLiteral("select concat(sql_mode, '/', routine_comment, '/', routine_definition) from "
                                        "information_schema.routines where routine_schema = '%1'")
                             .arg(other)),
              QStringLiteral("PIPES_AS_CONCAT/kept/begin select 'a' || 'c'; end"));
    EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from information_schema.routines where routine_schema = '%1'")
                             .arg(other)),
              QStringLiteral("1"));
    form->SetModified(false);
}
