// The trigger window against the sandbox: the order choice read from the catalog, the CREATE
// text it writes, compile (also a failing one, which must leave the old trigger in place),
// delete and the script writer, driven through the window's buttons and editors.
#include "connections/fobjectfixture.h"

#include "connections/fcomment.h"
#include "connections/objectwindows.h"
#include "core/vlconst.h"
#include "core/vloption.h"
#include "editors/trigger/ftrigger.h"
#include "mainwin/fmain.h"
#include "support/control.h"
#include "support/definitionwatch.h"
#include "support/modalanswer.h"
#include "ui/vlmemo.h"

#include <QAction>
#include <QBuffer>
#include <QScopeGuard>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

using testsupport::DefinitionWatch;
using testsupport::WatchProbe;

namespace {

class TriggerWindowTest : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        ObjectWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        TfrmTrigger::Register();
        // Names quoted only where the server needs it, so statements read as written here.
        G_Option.UseUpperName = false;
        m_owner = OpenWindow();
    }

    // Two triggers on one table and event, the second following the first: together they put
    // 1 + 10 into b, so the value shows that both fire and in which order.
    void CreateFixture()
    {
        Admin(QStringLiteral("use ") + Quoted(m_database));
        Admin(QStringLiteral("create table t (id int auto_increment primary key, b int)"));
        Admin(QStringLiteral("create trigger trg1 before insert on t for each row set new.b = 1"));
        Admin(QStringLiteral("create trigger trg2 before insert on t for each row follows trg1 set new.b = new.b * 10 + 5"));
    }

    // Inserts a row and reads back what the triggers put into b.
    QString FiredValue()
    {
        Admin(QStringLiteral("insert into %1.t (b) values (null)").arg(Quoted(m_database)));
        return AdminValue(QStringLiteral("select b from %1.t order by id desc limit 1").arg(Quoted(m_database)));
    }

    TfrmTrigger* Open(const QString& name, TOpenMode mode = omDefine)
    {
        return qobject_cast<TfrmTrigger*>(m_owner->OpenObject(otTrigger, m_database, name, mode, false, 0, QString()));
    }

    TfrmTrigger* OpenNew(const QString& table)
    {
        const TObjectWindowClass* cls = FindObjectWindowClass(QStringLiteral("TfrmTrigger"));
        TObjectWindowArgs args;
        args.ObjectType = otTrigger;
        args.Database = m_database;
        args.TableName = table;
        return qobject_cast<TfrmTrigger*>(cls->Create(*m_owner, args));
    }

    static void Click(TfrmTrigger* form, const char* action)
    {
        auto* bar = testsupport::Control<QToolBar>(form, "tolCmd");
        QWidget* button = bar->widgetForAction(testsupport::Control<QAction>(form, action));
        ASSERT_NE(button, nullptr) << action;
        ASSERT_TRUE(button->isEnabled()) << action;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Replaces the text of an editor as a user does: select all, then type.
    static void TypeInto(TvlMemo* editor, const QString& text)
    {
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClicks(editor, text);
    }

    static TvlMemo* Body(TfrmTrigger* form)
    {
        return testsupport::Control<QWidget>(form, "fraBodyMemo")->findChild<TvlMemo*>();
    }

    static QString SourceText(TfrmTrigger* form)
    {
        auto* pages = testsupport::Control<QTabWidget>(form, "pagObject");
        pages->setCurrentWidget(testsupport::Control<QWidget>(form, "tabSource"));
        return testsupport::Control<QWidget>(form, "fraSourceMemo")->findChild<TvlMemo*>()->text();
    }

    // A session that inserts into Schema's t and reads what the trigger put into b: the old
    // body's 1 or the new one's 2, never nothing.
    static WatchProbe Fires(const QString& Schema)
    {
        WatchProbe fires;
        fires.Name = QStringLiteral("insert fired on");
        fires.Statements = {QStringLiteral("insert into %1.t (b) values (null)").arg(Schema),
                            QStringLiteral("select b from %1.t where id = last_insert_id()").arg(Schema)};
        fires.Judge = [](const QString& Value, const QString& Error) -> std::optional<QString> {
            if (!Error.isEmpty())
                return QStringLiteral("refused: ") + Error;
            if (Value != QLatin1String("1") && Value != QLatin1String("2"))
                return QStringLiteral("b is '%1': no trigger fired").arg(Value);
            return std::nullopt;
        };
        return fires;
    }

    TfrmObject* m_owner = nullptr;
};

TEST_F(TriggerWindowTest, Issue41_LoadShowsOrderChoiceAndCompiledBodyFires)
{
    CreateFixture();
    ASSERT_EQ(FiredValue(), QStringLiteral("15"));

    // The first is followed by the second: PRECEDES that one.
    TfrmTrigger* first = Open(QStringLiteral("trg1"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(testsupport::Control<QComboBox>(first, "cmbOrder")->currentText(), QStringLiteral("trg2"));
    EXPECT_TRUE(testsupport::Control<QRadioButton>(first, "rdoOrderBefore")->isChecked());
    EXPECT_TRUE(testsupport::Control<QRadioButton>(first, "rdoBefore")->isChecked());
    EXPECT_TRUE(testsupport::Control<QRadioButton>(first, "rdoInsert")->isChecked());
    EXPECT_EQ(testsupport::Control<QComboBox>(first, "cmbTableName")->currentText(), QStringLiteral("t"));
    EXPECT_EQ(first->Order(), 1);
    EXPECT_FALSE(first->Modified());
    EXPECT_EQ(first->windowTitle(), TfrmTrigger::CaptionFor(m_database, QStringLiteral("trg1"), m_owner->SID()));

    // The second is the last: FOLLOWS the last other one.
    TfrmTrigger* second = Open(QStringLiteral("trg2"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(testsupport::Control<QComboBox>(second, "cmbOrder")->currentText(), QStringLiteral("trg1"));
    EXPECT_TRUE(testsupport::Control<QRadioButton>(second, "rdoOrderAfter")->isChecked());
    EXPECT_EQ(second->Order(), 2);
    EXPECT_TRUE(SourceText(second).contains(QStringLiteral("\nfollows trg1\n"))) << SourceText(second).toStdString();

    // A new body for the first, compiled from the definition tab: it fires, still before the second.
    TypeInto(Body(first), QStringLiteral("set new.b = 3"));
    EXPECT_TRUE(first->Modified());
    {
        testsupport::DialogAnswers answers({QStringLiteral("OK")});
        Click(first, "actCompile");
        ASSERT_EQ(answers.Answered(), 1);
        EXPECT_TRUE(answers.Texts[0].contains(QString::fromUtf8("コンパイルは正常に終了しました。")));
    }
    EXPECT_EQ(FiredValue(), QStringLiteral("35"));
    EXPECT_FALSE(first->Modified());
    EXPECT_EQ(Body(first)->text(), QStringLiteral("set new.b = 3"));
}

TEST_F(TriggerWindowTest, Issue41_FailingCompileKeepsTheOldTrigger)
{
    CreateFixture();
    TfrmTrigger* form = Open(QStringLiteral("trg1"));
    ASSERT_NE(form, nullptr);
    TypeInto(Body(form), QStringLiteral("set new.b = = 3"));
    {
        testsupport::DialogAnswers answers({QStringLiteral("OK"), QStringLiteral("OK")});
        Click(form, "actCompile");
        ASSERT_EQ(answers.Answered(), 2);
        EXPECT_TRUE(answers.Texts[0].contains(QString::fromUtf8("コンパイルエラーが発生しました。")));
        // The server's own message; the trigger was never taken away, so nothing is put back.
        EXPECT_TRUE(answers.Texts[1].contains(QStringLiteral("SQL syntax"))) << answers.Texts[1].toStdString();
        EXPECT_FALSE(answers.Texts[1].contains(QString::fromUtf8("元に戻")));
    }
    // Still there, still first, still firing; the user's text stays for another attempt.
    EXPECT_EQ(AdminValue(QStringLiteral("select action_order from information_schema.triggers where trigger_schema = '%1' "
                                        "and trigger_name = 'trg1'")
                             .arg(m_database)),
              QStringLiteral("1"));
    EXPECT_EQ(FiredValue(), QStringLiteral("15"));
    EXPECT_EQ(Body(form)->text(), QStringLiteral("set new.b = = 3"));
    EXPECT_TRUE(form->Modified());
    form->SetModified(false);
}

TEST_F(TriggerWindowTest, Issue41_NewTriggerCreatedOrLeftNew)
{
    CreateFixture();
    TfrmTrigger* form = OpenNew(QStringLiteral("t"));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8("TRIGGER - 新規"));
    EXPECT_EQ(Body(form)->text(), QStringLiteral("begin\r\nend;"));
    EXPECT_EQ(testsupport::Control<QComboBox>(form, "cmbTableName")->currentText(), QStringLiteral("t"));
    EXPECT_FALSE(testsupport::Control<QAction>(form, "actDelete")->isEnabled());
    auto* pages = testsupport::Control<QTabWidget>(form, "pagObject");
    EXPECT_FALSE(pages->isTabVisible(pages->indexOf(testsupport::Control<QWidget>(form, "tabSource"))));

    // Without a name nothing runs.
    TypeInto(Body(form), QStringLiteral("set new.b = = 0"));
    {
        testsupport::DialogAnswers answers({QStringLiteral("OK")});
        Click(form, "actCompile");
        ASSERT_EQ(answers.Answered(), 1);
        EXPECT_TRUE(answers.Texts[0].contains(QString::fromUtf8("名前を入力して下さい。")));
    }

    // A create that fails leaves the window on a new trigger.
    auto* name = testsupport::Control<QLineEdit>(form, "txtName");
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("trg0"));
    {
        testsupport::DialogAnswers answers({QStringLiteral("OK"), QStringLiteral("OK")});
        Click(form, "actCompile");
        ASSERT_EQ(answers.Answered(), 2);
        EXPECT_TRUE(answers.Texts[0].contains(QString::fromUtf8("コンパイルエラーが発生しました。")));
        EXPECT_FALSE(answers.Texts[1].contains(QString::fromUtf8("元に戻")));
    }
    EXPECT_TRUE(form->IsNew());
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8("TRIGGER - 新規"));

    // The drop-down puts the trigger with action order 2 into the choice; PRECEDES it.
    auto* order = testsupport::Control<QComboBox>(form, "cmbOrder");
    order->showPopup();
    order->hidePopup();
    EXPECT_EQ(order->currentText(), QStringLiteral("trg2"));
    EXPECT_EQ(order->count(), 3);
    TypeInto(Body(form), QStringLiteral("set new.b = 7"));
    {
        testsupport::DialogAnswers answers({QStringLiteral("OK")});
        Click(form, "actCompile");
        ASSERT_EQ(answers.Answered(), 1);
    }
    EXPECT_FALSE(form->IsNew());
    EXPECT_EQ(form->windowTitle(), TfrmTrigger::CaptionFor(m_database, QStringLiteral("trg0"), m_owner->SID()));
    // trg1, trg0, trg2: 1, then 7, then 7 * 10 + 5.
    EXPECT_EQ(FiredValue(), QStringLiteral("75"));
}

TEST_F(TriggerWindowTest, Issue41_DefinerWrittenWithoutWildcardHost)
{
    Admin(QStringLiteral("use ") + Quoted(m_database));
    Admin(QStringLiteral("create table t (b int)"));
    struct Case {
        const char* definer;
        const char* line;
    };
    const Case cases[] = {
        {"'vlm_app'@'%'", "definer = vlm_app"},
        {"'vlm app'@'localhost'", "definer = `vlm app`@localhost"},
        {"'vlm_app'@'10.0.0.%'", "definer = vlm_app@`10.0.0.%`"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString name = QStringLiteral("trg_d%1").arg(++n);
        Admin(QStringLiteral("create definer = %1 trigger %2 before delete on t for each row set @x = 1")
                  .arg(QLatin1String(c.definer), name));
        TfrmTrigger* form = Open(name, omSource);
        ASSERT_NE(form, nullptr) << c.definer;
        const QStringList lines =
            testsupport::Control<QWidget>(form, "fraSourceMemo")->findChild<TvlMemo*>()->text().split(u'\n');
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(lines[0], QStringLiteral("create"));
        EXPECT_EQ(lines[1], QLatin1String(c.line)) << c.definer;
        // Triggers of one timing and event follow each other in the order of creation.
        if (n > 1) {
            EXPECT_EQ(lines.value(5), QStringLiteral("follows trg_d%1").arg(n - 1)) << lines.join(u'|').toStdString();
        }
    }
}

TEST_F(TriggerWindowTest, Issue41_DeleteDropsAndClosesAndScriptWritesCreateText)
{
    CreateFixture();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    m_owner->OutputScript(otTrigger, m_database, QStringLiteral("trg2"), buffer, QString(), QString(), QString());
    const QByteArray bytes = buffer.data();
    const QString script = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    EXPECT_TRUE(script.startsWith(QStringLiteral("create\r\n"))) << script.toStdString();
    EXPECT_TRUE(script.contains(QStringLiteral("trigger ")));
    // The server keeps no order clause of trg2's: none is made up (one naming a trigger a
    // script makes later stops its run).
    EXPECT_TRUE(script.contains(QStringLiteral("for each row \r\nset new.b = new.b * 10 + 5\r\n;\r\n")))
        << script.toStdString();
    QBuffer none;
    none.open(QIODevice::WriteOnly);
    m_owner->OutputScript(otTrigger, m_database, QStringLiteral("missing"), none, QString(), QString(), QString());
    EXPECT_TRUE(none.data().isEmpty());

    TfrmTrigger* form = Open(QStringLiteral("trg2"));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Open(QStringLiteral("trg2")), nullptr);
    QPointer<TfrmTrigger> alive(form);
    {
        testsupport::DialogAnswers answers({QStringLiteral("Yes"), QStringLiteral("OK")});
        Click(form, "actDelete");
        ASSERT_EQ(answers.Answered(), 2);
        EXPECT_TRUE(answers.Texts[0].contains(QString::fromUtf8("オブジェクトを削除しますか？")));
        EXPECT_TRUE(answers.Texts[1].contains(QString::fromUtf8("オブジェクトが削除されました。")));
    }
    QApplication::processEvents();
    EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from information_schema.triggers where trigger_schema = '%1'")
                             .arg(m_database)),
              QStringLiteral("1"));
    EXPECT_TRUE(alive.isNull() || !alive->isVisible());
}

TEST_F(TriggerWindowTest, Issue47_CommentCheckOpensTheSourceTabAtTheCommentLine)
{
    Admin(QStringLiteral("use ") + Quoted(m_database));
    Admin(QStringLiteral("create table tc (id int primary key, b int)"));
    Admin(QStringLiteral("create trigger trc before insert on tc for each row\n"
                         "begin\n"
                         "  set new.b = 1;\n"
                         "  -- the note\n"
                         "  set new.b = 2;\n"
                         "end"));
    TfrmComment* check = TfrmComment::Create(
        *m_owner, {{QStringLiteral("trc"), m_database, QStringLiteral("TRIGGER"), otTrigger, QStringLiteral("tc")}});
    auto* grid = testsupport::Control<QTableWidget>(check, "grdComment");
    ASSERT_EQ(grid->rowCount(), 1);
    const int listed = grid->item(0, 2)->text().toInt();
    ASSERT_GT(listed, 1);
    grid->setCurrentCell(0, 3);
    testsupport::Control<QAction>(check, "mnuSource")->trigger();
    auto* form = qobject_cast<TfrmTrigger*>(MainWindow()->FindWindow(
        TfrmTrigger::staticMetaObject, TfrmTrigger::CaptionFor(m_database, QStringLiteral("trc"), m_owner->SID()), false));
    ASSERT_NE(form, nullptr);
    auto* pages = testsupport::Control<QTabWidget>(form, "pagObject");
    EXPECT_EQ(pages->currentWidget(), testsupport::Control<QWidget>(form, "tabSource"));
    TvlMemo* source = testsupport::Control<QWidget>(form, "fraSourceMemo")->findChild<TvlMemo*>();
    int line = 0, index = 0;
    source->getCursorPosition(&line, &index);
    EXPECT_EQ(line + 1, listed);
    EXPECT_TRUE(source->text(line).contains(QStringLiteral("-- the note"))) << source->text(line).toStdString();

    // The definition tab has no whole text to point into: the jump is refused.
    pages->setCurrentWidget(testsupport::Control<QWidget>(form, "tabDefine"));
    auto* jump = dynamic_cast<ISourceLineWindow*>(static_cast<QWidget*>(form));
    ASSERT_NE(jump, nullptr);
    EXPECT_FALSE(jump->JumpToSourceLine(1));
}

}  // namespace

namespace {

// The 相関 tab holds the cross-reference frame: chosen, it shows the
// trigger with its table under it. The sandbox (MariaDB) offers the tab.
TEST_F(TriggerWindowTest, Issue43_CrossTabShowsTheTriggersTable)
{
    CreateFixture();
    TfrmTrigger* form = Open(QStringLiteral("trg1"));
    ASSERT_NE(form, nullptr);
    G_Option.CrossLevel = 1;
    auto* pages = testsupport::Control<QTabWidget>(form, "pagObject");
    auto* tab = testsupport::Control<QWidget>(form, "tabCross");
    EXPECT_TRUE(pages->isTabVisible(pages->indexOf(tab)));
    // The main window stays hidden (shown, it would ask for a logon): the tab is chosen as the
    // tab bar does it.
    pages->tabBar()->setCurrentIndex(pages->indexOf(tab));
    ASSERT_EQ(pages->currentWidget(), tab);

    auto* left = testsupport::Control<QTreeWidget>(tab, "lstTree1");
    ASSERT_EQ(left->topLevelItemCount(), 1);
    QTreeWidgetItem* root = left->topLevelItem(0);
    EXPECT_EQ(root->text(0), m_database + QStringLiteral(".trg1"));
    ASSERT_EQ(root->childCount(), 1);
    EXPECT_EQ(root->child(0)->text(0), m_database + QStringLiteral(".t"));
    auto* right = testsupport::Control<QTreeWidget>(tab, "lstTree2");
    ASSERT_EQ(right->topLevelItemCount(), 1);
    EXPECT_EQ(right->topLevelItem(0)->childCount(), 0);
}

// With the editor's tool palette on (the option's default), a window opened from the list
// gets its body editor laid out before it is shown: the editor must come out with room to
// type in, not squeezed to nothing beside the palette.
TEST_F(TriggerWindowTest, Issue41_BodyEditorVisibleBesideThePalette)
{
    CreateFixture();
    G_CodeAssistOption.ShowToolPalette = true;
    // In the main window, as a user opens it (the first activation's logon is cancelled).
    m_main->resize(1300, 900);
    ASSERT_TRUE(testsupport::ShowMainCancellingLogon(m_main.get()));
    TfrmTrigger* form = Open(QStringLiteral("trg1"));
    ASSERT_NE(form, nullptr);
    TvlMemo* body = Body(form);
    (void)QTest::qWaitFor([&] { return form->isVisible() && body->width() > form->width() / 3; }, 20000);
    ASSERT_TRUE(form->isVisible());
    EXPECT_GT(body->width(), form->width() / 3) << "the body editor is " << body->width() << " of "
                                                << form->width() << " pixels wide";
    EXPECT_TRUE(body->text().contains(QStringLiteral("set new.b = 1"))) << body->text().toStdString();
}

// A trigger outside the login database: compiled unchanged, a ";" line inside a string of its body
// stays inside it and the trigger keeps its own sql_mode; a failing text leaves it as it was.
TEST_F(TriggerWindowTest, Issue54_BodyKeptWholeAndRestoredInItsOwnDatabaseAndMode)
{
    const QString other = m_database + QStringLiteral("_b");
    CreateDatabase(other);
    Admin(QStringLiteral("create table %1.t (a int, b int)").arg(Quoted(other)));
    Admin(QStringLiteral("set session sql_mode = 'PIPES_AS_CONCAT'"));
    Admin(QStringLiteral("create trigger %1.trg_far before insert on %1.t for each row "
                         "set new.b = length('a\n;\nb' || 'c')")
              .arg(Quoted(other)));
    Admin(QStringLiteral("set session sql_mode = default"));
    const auto state = [&](const QString& schema) {
        return AdminValue(QStringLiteral("select concat(sql_mode, '/', action_statement) from information_schema.triggers "
                                         "where trigger_schema = '%1' and trigger_name = 'trg_far'")
                              .arg(schema));
    };
    const QString before = state(other);
    ASSERT_TRUE(before.startsWith(QStringLiteral("PIPES_AS_CONCAT/"))) << before.toStdString();
    const auto open = [&] {
        return qobject_cast<TfrmTrigger*>(
            m_owner->OpenObject(otTrigger, other, QStringLiteral("trg_far"), omDefine, false, 0, QString()));
    };

    TfrmTrigger* form = open();
    ASSERT_NE(form, nullptr);
    // A blank typed and taken back: the window counts as changed, the text is as read, and
    // nothing is sent.
    Body(form)->setFocus();
    QTest::keyClick(Body(form), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(Body(form), Qt::Key_Space);
    QTest::keyClick(Body(form), Qt::Key_Backspace);
    ASSERT_TRUE(form->Modified());
    {
        testsupport::DialogAnswers answers({QStringLiteral("OK")});
        Click(form, "actCompile");
        ASSERT_EQ(answers.Answered(), 1);
        EXPECT_TRUE(answers.Texts[0].contains(QString::fromUtf8("変更箇所が見つかりませんでした。")))
            << answers.Texts[0].toStdString();
    }
    EXPECT_EQ(state(other).toStdString(), before.toStdString());
    // One word of the body changed: the rest of it comes back whole, under the trigger's own mode.
    QString edited = Body(form)->text();
    ASSERT_TRUE(edited.contains(QStringLiteral("'c')")));
    Body(form)->setText(edited.replace(QStringLiteral("'c')"), QStringLiteral("'cd')")));
    {
        testsupport::DialogAnswers answers({QStringLiteral("OK")});
        Click(form, "actCompile");
        ASSERT_EQ(answers.Answered(), 1);
        EXPECT_TRUE(answers.Texts[0].contains(QString::fromUtf8("コンパイルは正常に終了しました。")))
            << answers.Texts[0].toStdString();
    }
    const QString compiled = QString(before).replace(QStringLiteral("'c')"), QStringLiteral("'cd')"));
    EXPECT_EQ(state(other).toStdString(), compiled.toStdString());
    Admin(QStringLiteral("insert into %1.t (a) values (1)").arg(Quoted(other)));
    EXPECT_EQ(AdminValue(QStringLiteral("select b from %1.t").arg(Quoted(other))), QStringLiteral("7"));
    Click(form, "actRefresh");
    TypeInto(Body(form), QStringLiteral("set new.b = = 3"));
    {
        testsupport::DialogAnswers answers({QStringLiteral("OK"), QStringLiteral("OK")});
        Click(form, "actCompile");
        ASSERT_EQ(answers.Answered(), 2);
        EXPECT_TRUE(answers.Texts[1].contains(QStringLiteral("SQL syntax"))) << answers.Texts[1].toStdString();
    }
    EXPECT_EQ(state(other), compiled);
    EXPECT_EQ(state(m_database), QString());
    form->SetModified(false);
}

}  // namespace

namespace {

// A trigger in a second database (a decoy of the same name in the login one) replaced while a
// second session asks every few milliseconds whether it stands and a third inserts rows it must
// fire on: through a compile that succeeds and through one that fails, its error boxes left open
// for a while. It is never missing, every row is fired on (by the old body or the new), the
// success keeps its place, definer and sql_mode, and the failure leaves it exactly as it was.
TEST_F(TriggerWindowTest, Issue133_ReplacedTriggerNeverMissingNorSkipped)
{
    const QString other = m_database + QStringLiteral("_b");
    CreateDatabase(other);
    const QString o = Quoted(other);
    Admin(QStringLiteral("use ") + Quoted(m_database));
    Admin(QStringLiteral("create table %1.t (id int auto_increment primary key, b int)").arg(o));
    Admin(QStringLiteral("create table t (id int auto_increment primary key, b int)"));
    // A definer of its own, not the one who compiles.
    const QString definer = m_database + QStringLiteral("_d");
    Admin(QStringLiteral("create user '%1'@'localhost'").arg(definer));
    const auto dropDefiner = qScopeGuard([&] { Admin(QStringLiteral("drop user if exists '%1'@'localhost'").arg(definer)); });
    Admin(QStringLiteral("grant all on %1.* to '%2'@'localhost'").arg(o, definer));
    Admin(QStringLiteral("set session sql_mode = 'PIPES_AS_CONCAT'"));
    Admin(QStringLiteral("create definer = '%2'@'localhost' trigger %1.trg1 before insert on %1.t for each row "
                         "set new.b = ('1' || '')").arg(o, definer));
    Admin(QStringLiteral("create trigger %1.trg2 before insert on %1.t for each row follows trg1 set new.b = new.b + 0")
              .arg(o));
    Admin(QStringLiteral("set session sql_mode = default"));
    Admin(QStringLiteral("create trigger %1.trg1 before insert on %1.t for each row set new.b = 99")
              .arg(Quoted(m_database)));
    const auto state = [&](const QString& schema) {
        return AdminValue(QStringLiteral("select concat_ws('/', sql_mode, definer, action_order, action_statement) from "
                                         "information_schema.triggers where trigger_schema = '%1' and trigger_name = 'trg1'")
                              .arg(schema));
    };
    const auto showCreate = [&] {
        auto ds = m_admin.openDataSet(QStringLiteral("show create trigger %1.trg1").arg(o));
        QStringList cells;
        for (int c = 0; c < ds->fieldCount(); ++c)
            cells << ds->value(0, c).toString();
        return cells.join(u'|');
    };
    const QString decoy = state(m_database);

    const WatchProbe fires = Fires(o);
    DefinitionWatch watch(
        {testsupport::ExpectValue(QStringLiteral("trigger stands"),
                                  {QStringLiteral("select count(*) from information_schema.triggers where trigger_schema = '%1' "
                                                  "and trigger_name = 'trg1'").arg(other)},
                                  QStringLiteral("1")),
         fires});
    watch.Start();

    TfrmTrigger* form = qobject_cast<TfrmTrigger*>(
        m_owner->OpenObject(otTrigger, other, QStringLiteral("trg1"), omDefine, false, 0, QString()));
    ASSERT_NE(form, nullptr);
    TypeInto(Body(form), QStringLiteral("set new.b = ('2' || '')"));
    {
        testsupport::DialogAnswers answers({QStringLiteral("OK")});
        Click(form, "actCompile");
        ASSERT_EQ(answers.Answered(), 1);
        EXPECT_TRUE(answers.Texts[0].contains(QString::fromUtf8("コンパイルは正常に終了しました。")))
            << answers.Texts[0].toStdString();
    }
    watch.WaitTurns(5);
    // Its own sql_mode (|| joins strings), its definer and its place before trg2.
    EXPECT_EQ(state(other).toStdString(),
              QStringLiteral("PIPES_AS_CONCAT/%1@localhost/1/set new.b = ('2' || '')").arg(definer).toStdString());
    EXPECT_EQ(state(m_database).toStdString(), decoy.toStdString());

    // A body the server refuses: both boxes stay open while the sessions go on.
    const QString before = showCreate();
    TypeInto(Body(form), QStringLiteral("set new.b = = 3"));
    {
        testsupport::DialogAnswers answers([&](QWidget* Box) {
            watch.WaitTurns(40);
            testsupport::ClickButton(Box, QStringLiteral("OK"));
        });
        Click(form, "actCompile");
        ASSERT_EQ(answers.Answered(), 2);
        EXPECT_TRUE(answers.Texts[0].contains(QString::fromUtf8("コンパイルエラーが発生しました。")));
        EXPECT_TRUE(answers.Texts[1].contains(QStringLiteral("SQL syntax"))) << answers.Texts[1].toStdString();
    }
    watch.Stop();
    EXPECT_EQ(showCreate().toStdString(), before.toStdString());
    EXPECT_EQ(state(m_database).toStdString(), decoy.toStdString());
    EXPECT_TRUE(watch.Clean());
    EXPECT_EQ(Body(form)->text(), QStringLiteral("set new.b = = 3"));
    EXPECT_TRUE(form->Modified());
    form->SetModified(false);
}

}  // namespace

namespace {

// Without CREATE OR REPLACE TRIGGER (MySQL 8; here the version option makes the sandbox's
// connection read as one) the trigger is dropped and created again under its table's write
// lock, and a text that fails puts the old one back before the lock goes and before anything is
// shown: every row another session inserts meanwhile waits and is fired on.
TEST_F(TriggerWindowTest, Issue133_WithoutTheAtomicFormTheTableIsLockedAndTheTriggerPutBack)
{
    const QString other = m_database + QStringLiteral("_b");
    CreateDatabase(other);
    const QString o = Quoted(other);
    Admin(QStringLiteral("create table %1.t (id int auto_increment primary key, b int)").arg(o));
    Admin(QStringLiteral("create trigger %1.trg1 before insert on %1.t for each row set new.b = 1").arg(o));
    const auto state = [&] {
        auto ds = m_admin.openDataSet(QStringLiteral("show create trigger %1.trg1").arg(o));
        return QStringList{ds->value(0, 1).toString(), ds->value(0, 2).toString()}.join(u'|');
    };
    G_nVersionOverride = 80035;
    TfrmObject* mysql = OpenWindow();
    ASSERT_NE(mysql, nullptr);
    ASSERT_EQ(mysql->DBVerEx(), 80035);

    const WatchProbe fires = Fires(o);
    DefinitionWatch watch({fires});
    watch.Start();
    auto* form = qobject_cast<TfrmTrigger*>(
        mysql->OpenObject(otTrigger, other, QStringLiteral("trg1"), omDefine, false, 0, QString()));
    ASSERT_NE(form, nullptr);
    TypeInto(Body(form), QStringLiteral("set new.b = = 2"));
    const QString before = state();
    {
        testsupport::DialogAnswers answers([&](QWidget* Box) {
            watch.WaitTurns(20);
            testsupport::ClickButton(Box, QStringLiteral("OK"));
        });
        Click(form, "actCompile");
        ASSERT_EQ(answers.Answered(), 2);
        EXPECT_TRUE(answers.Texts[1].contains(QString::fromUtf8("変更前のトリガーを元に戻しました。")))
            << answers.Texts[1].toStdString();
    }
    EXPECT_EQ(state().toStdString(), before.toStdString());
    TypeInto(Body(form), QStringLiteral("set new.b = 2"));
    {
        testsupport::DialogAnswers answers({QStringLiteral("OK")});
        Click(form, "actCompile");
        ASSERT_EQ(answers.Answered(), 1);
        EXPECT_TRUE(answers.Texts[0].contains(QString::fromUtf8("コンパイルは正常に終了しました。")));
    }
    watch.WaitTurns(5);
    watch.Stop();
    EXPECT_EQ(AdminValue(QStringLiteral("select action_statement from information_schema.triggers where "
                                        "trigger_schema = '%1' and trigger_name = 'trg1'").arg(other)),
              QStringLiteral("set new.b = 2"));
    EXPECT_TRUE(watch.Clean());
    // The lock is gone with the compile. A statement of the window's own reading the trigger back
    // holds a lock while it runs, so the question is whether one stays, not whether one is seen.
    const QString locks = QStringLiteral("select count(*) from information_schema.metadata_lock_info where table_schema = '%1'")
                              .arg(other);
    const bool released = QTest::qWaitFor([&] { return AdminValue(locks) == QLatin1String("0"); }, 15000);
    EXPECT_TRUE(released) << AdminValue(QStringLiteral("select group_concat(concat(thread_id, ' ', lock_mode, ' ', "
                                                       "lock_type, ' ', table_name)) from information_schema.metadata_lock_info "
                                                       "where table_schema = '%1'")
                                            .arg(other))
                                 .toStdString();
    form->SetModified(false);
}

}  // namespace
