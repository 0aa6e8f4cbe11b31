// The pages of the object windows as a user meets them: the question asked before a changed
// page is left (and, for the one-page constraint window, before it closes), answered as a user
// answers it; the close of a window whose compile fails; Ctrl+PgDn beside hidden pages; the data
// tab of a window opened with a row count, and loaded once. The objects stand in a second
// database beside same-named decoys in the login database; a second session reads what the
// server holds and what it was sent. Run under X with a window manager (tests/support/xwm-run):
// the questions are modal.
#include "editors/table/tablewindowfixture.h"

#include "admin/fuser.h"
#include "connections/fddlexec.h"
#include "core/vlconst.h"
#include "core/vloption.h"
#include "db/dataset.h"
#include "editors/index/constdefinition.h"
#include "editors/table/ftable.h"
#include "sqlexec/fradata.h"
#include "support/control.h"
#include "support/modalanswer.h"
#include "support/typing.h"
#include "ui/vlforms.h"
#include "ui/vlgrid.h"
#include "ui/vlmemo.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <vector>

using testsupport::ClickButton;
using testsupport::Control;
using testsupport::DialogAnswers;
using testsupport::MessageText;

namespace {

const QString C_QUESTION = QStringLiteral("情報が変更されています。コンパイルしますか？");

enum class TAnswer { Cancel, No, YesFails, Yes };

const char* AnswerName(TAnswer A)
{
    switch (A) {
    case TAnswer::Cancel: return "キャンセル";
    case TAnswer::No: return "いいえ";
    case TAnswer::YesFails: return "はい, the compile fails";
    case TAnswer::Yes: return "はい";
    }
    return "";
}

class PageQuestionTest;

/// One object window: how the test opens it and edits it, and which server definition shows
/// the edit.
struct TWindowCase {
    const char* Name;
    std::function<QWidget*(PageQuestionTest&)> Open;
    /// The page the edit is made on, and the page the user then clicks; no OtherPage: the
    /// window has one page and the question comes with its close.
    const char* EditPage;
    const char* OtherPage;
    /// A change the server takes (its definition then holds "m120") and one it refuses.
    std::function<void(QWidget*)> Edit;
    std::function<void(QWidget*)> BadEdit;
    /// What the window shows of the edit, to tell a kept edit from a dropped one.
    std::function<QString(QWidget*)> Shown;
    /// Where the object's definition stands in ServerState, and what it holds after the edit.
    int Slot;
    QString Marker;
};

TvlMemo* MemoOf(QWidget* Form, const char* Frame)
{
    return Control<TvlMemo>(Control<QWidget>(Form, Frame), "txtSQL");
}

using testsupport::TypeInto;

// A view's CREATE text with a WHERE clause of Condition before the closing ";".
QString WithCondition(QString Text, const QString& Condition)
{
    static const QRegularExpression end(QStringLiteral("\\s*;\\s*$"));
    return Text.replace(end, QStringLiteral(" where ") + Condition + QStringLiteral("\n;"));
}

// Puts Text into the editor of Frame as typed text would stand there.
void SetMemo(QWidget* Form, const char* Frame, const QString& Text)
{
    TvlMemo* memo = MemoOf(Form, Frame);
    memo->setFocus();
    memo->setText(Text);
}

class PageQuestionTest : public TableWindowFixture, public ::testing::WithParamInterface<int> {
public:
    static const std::vector<TWindowCase>& Cases();

    void SetUp() override
    {
        TableWindowFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_db2 = m_database + QStringLiteral("_b");
        CreateDatabase(m_db2);
        Admin(QStringLiteral("alter database %1 character set utf8mb4 collate utf8mb4_general_ci").arg(Quoted(m_db2)));
        // The same objects in both: a statement that forgets its schema reaches the decoy.
        for (const QString& db : {m_database, m_db2}) {
            const QString q = Quoted(db);
            Admin(QStringLiteral("create table %1.t (id int primary key, a int, b varchar(10), key idx_a (a),"
                                 " constraint uq_b unique (b)) comment 'c0'")
                      .arg(q));
            Admin(QStringLiteral("insert into %1.t values (1, 1, 'x'), (2, 1, 'y')").arg(q));
            Admin(QStringLiteral("create trigger %1.trg before insert on %1.t for each row set new.b = coalesce(new.b, 'd')")
                      .arg(q));
            Admin(QStringLiteral("create view %1.v as select id, a from %1.t").arg(q));
            Admin(QStringLiteral("create procedure %1.p() select 1").arg(q));
        }
        m_user = QStringLiteral("vlmq_") + m_database.right(8);
        Admin(QStringLiteral("create user '%1'@'%'").arg(m_user));
        // A session that may read the second database but not change it.
        m_reader = QStringLiteral("vlmr_") + m_database.right(8);
        Admin(QStringLiteral("create user '%1'@'localhost' identified by 'pw-120'").arg(m_reader));
        Admin(QStringLiteral("grant select on %1.* to '%2'@'localhost'").arg(Quoted(m_db2), m_reader));
        Admin(QStringLiteral("grant select on %1.* to '%2'@'localhost'").arg(Quoted(m_database), m_reader));
        G_Option.CloseDDL = false;
        // The execution window is read and closed as a user does: 終了 after a run, 中止 (the
        // question it asks then is answered by the dialog answerer) after a failure.
        m_closer.start([](TfrmDDLExec*, QPushButton* cancel, bool) { cancel->click(); });
        ASSERT_TRUE(testsupport::ShowMainCancellingLogon(m_main.get()));
        m_owner = OpenWindow();
    }

    void TearDown() override
    {
        m_closer.stop();
        if (m_main) {
            Admin(QStringLiteral("drop user if exists '%1'@'%'").arg(m_user));
            Admin(QStringLiteral("drop user if exists '%1'@'localhost'").arg(m_reader));
        }
        TableWindowFixture::TearDown();
    }

    /// Everything the cases can change, each definition as the second session reads it: the
    /// decoys of the login database, then the second database's table (and its rows), trigger,
    /// view, procedure and database, and the account.
    QStringList ServerState()
    {
        QStringList state;
        for (const QString& db : {m_database, m_db2}) {
            const QString q = Quoted(db);
            state << Read(QStringLiteral("show create table %1.t").arg(q), 1)
                  << Read(QStringLiteral("select group_concat(id, ':', a, ':', b order by id) from %1.t").arg(q), 0)
                  << Read(QStringLiteral("show create trigger %1.trg").arg(q), 2)
                  << Read(QStringLiteral("show create view %1.v").arg(q), 1)
                  << Read(QStringLiteral("show create procedure %1.p").arg(q), 2)
                  << Read(QStringLiteral("show create database %1").arg(q), 1);
        }
        state << Read(QStringLiteral("show create user '%1'@'%'").arg(m_user), 0);
        return state;
    }

    QString Read(const QString& Sql, int Column)
    {
        auto ds = m_admin.openDataSet(Sql);
        return ds->isEmpty() ? QString() : ds->value(0, Column).toString();
    }

    QWidget* OpenObject(int Type, const QString& Name, TOpenMode Mode, const QString& Table = QString())
    {
        return m_owner->OpenObject(Type, m_db2, Name, Mode, false, 0, Table);
    }

    QWidget* OpenDatabase(bool Reader)
    {
        TfrmObject* owner = m_owner;
        if (Reader) {
            if (!m_readerWindow)
                m_readerWindow = OpenWindow(m_reader, QStringLiteral("pw-120"));
            owner = m_readerWindow;
        }
        return owner->OpenObject(otDatabase, QString(), m_db2, omDefine, false, 0, QString());
    }

    QWidget* OpenAccount() { return TfrmUser::Create(*m_owner, m_user + QStringLiteral("@%"), omDefine); }

    // Clicks the tab of Page on the window's page control.
    static void ClickPage(QWidget* Form, const char* Page)
    {
        auto* pages = Control<QTabWidget>(Form, "pagObject");
        QTabBar* bar = pages->tabBar();
        const int index = pages->indexOf(Control<QWidget>(Form, Page));
        ASSERT_GE(index, 0) << Page;
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    }

    static QString CurrentPage(QWidget* Form) { return Control<QTabWidget>(Form, "pagObject")->currentWidget()->objectName(); }

    /// Answers every question of the flow: the page or close question with Answer, the
    /// execution window's "処理を中断しますか？" with Yes, a preview with OK, any other message
    /// with OK (or No where it asks). Returns how often the question came.
    int Answering(TAnswer Answer, const std::function<void()>& Act)
    {
        int asked = 0;
        DialogAnswers answers([&](QWidget* box) {
            const QString text = MessageText(box);
            if (text == C_QUESTION) {
                ++asked;
                ClickButton(box, Answer == TAnswer::Cancel ? QStringLiteral("Cancel")
                                 : Answer == TAnswer::No   ? QStringLiteral("No")
                                                           : QStringLiteral("Yes"));
            } else if (text == QStringLiteral("処理を中断しますか？")) {
                ClickButton(box, QStringLiteral("Yes"));
            } else if (box->inherits("TfrmDDLPreview")) {
                ClickButton(box, QStringLiteral("btnOK"));
            } else {
                ClickButton(box, box->findChild<QAbstractButton*>(QStringLiteral("OK")) ? QStringLiteral("OK")
                                                                                          : QStringLiteral("No"));
            }
        });
        Act();
        return asked;
    }

    /// The window of C, opened, its other page visited once (so it holds text of its own), and
    /// readied on the edit page; null after a failure.
    QWidget* Ready(const TWindowCase& C, bool Reader = false)
    {
        // Nothing asks while a window opens and its pages load (a message then means the object
        // is gone or broken): the message fails the test and is closed.
        DialogAnswers none([](QWidget* box) {
            ADD_FAILURE() << "unexpected message: " << MessageText(box).toStdString();
            ClickButton(box, box->findChild<QAbstractButton*>(QStringLiteral("OK")) ? QStringLiteral("OK")
                                                                                      : QStringLiteral("Cancel"));
        });
        QWidget* form = Reader ? OpenDatabase(true) : C.Open(*this);
        EXPECT_NE(form, nullptr);
        if (!form)
            return nullptr;
        if (C.OtherPage && CurrentPage(form) != QLatin1String(C.OtherPage))
            ClickPage(form, C.OtherPage);
        if (CurrentPage(form) != QLatin1String(C.EditPage))
            ClickPage(form, C.EditPage);
        EXPECT_EQ(CurrentPage(form), QLatin1String(C.EditPage));
        return form;
    }

    static void Drop(QWidget* Form)
    {
        QPointer<QWidget> alive(Form);
        if (auto* f = qobject_cast<TvlForm*>(Form))
            f->SetModified(false);
        if (alive)
            Control<QAction>(Form, "actExit")->trigger();
        // Gone, not only hidden: an open window of the object would be brought forward instead.
        EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 10000));
    }

    QString m_db2;
    QString m_user;
    QString m_reader;
    TfrmObject* m_readerWindow = nullptr;
    ExecWindowCloser m_closer;
};

const std::vector<TWindowCase>& PageQuestionTest::Cases()
{
    static const std::vector<TWindowCase> cases = {
        {"table",
         [](PageQuestionTest& T) { return T.OpenObject(otTable, QStringLiteral("t"), omDefine); },
         "tabDefine", "tabSource",
         [](QWidget* F) { TypeInto(F, "txtComment", QStringLiteral("m120")); },
         [](QWidget* F) {
             auto* grid = Control<TvlStringGrid>(F, "grdColumn");
             for (int r = 1; r < grid->RowCount(); ++r)
                 if (grid->Cells(TfrmTable::colName, r) == QLatin1String("a"))
                     grid->SetEditText(TfrmTable::colType, r, QStringLiteral("nosuchtype"));
         },
         [](QWidget* F) {
             auto* grid = Control<TvlStringGrid>(F, "grdColumn");
             return Control<QLineEdit>(F, "txtComment")->text() + u'|' + grid->Cells(TfrmTable::colType, 2);
         },
         6, QStringLiteral("COMMENT='m120'")},
        {"view",
         [](PageQuestionTest& T) { return T.OpenObject(otView, QStringLiteral("v"), omSource); },
         "tabSource", "tabDefine",
         [](QWidget* F) { SetMemo(F, "fraMemo", WithCondition(MemoOf(F, "fraMemo")->text(), QStringLiteral("120 = 120"))); },
         [](QWidget* F) { SetMemo(F, "fraMemo", WithCondition(MemoOf(F, "fraMemo")->text(), QStringLiteral("("))); },
         [](QWidget* F) { return MemoOf(F, "fraMemo")->text(); },
         9, QStringLiteral("where 120 = 120")},
        {"index",
         [](PageQuestionTest& T) { return T.OpenObject(otIndex, QStringLiteral("idx_a"), omDefine, QStringLiteral("t")); },
         "tabDefine", "tabSource",
         [](QWidget* F) { TypeInto(F, "txtComment", QStringLiteral("m120")); },
         // Two rows hold the same value of a: the server refuses the key as unique.
         [](QWidget* F) { Control<QCheckBox>(F, "chkUnique")->click(); },
         [](QWidget* F) {
             return Control<QLineEdit>(F, "txtComment")->text()
                    + (Control<QCheckBox>(F, "chkUnique")->isChecked() ? QStringLiteral("|unique") : QString());
         },
         6, QStringLiteral("COMMENT 'm120'")},
        {"trigger",
         [](PageQuestionTest& T) { return T.OpenObject(otTrigger, QStringLiteral("trg"), omDefine); },
         "tabDefine", "tabSource",
         [](QWidget* F) { SetMemo(F, "fraBodyMemo", QStringLiteral("set new.b = 'm120'")); },
         [](QWidget* F) { SetMemo(F, "fraBodyMemo", QStringLiteral("set new.b = (")); },
         [](QWidget* F) { return MemoOf(F, "fraBodyMemo")->text(); },
         8, QStringLiteral("set new.b = 'm120'")},
        {"routine",
         [](PageQuestionTest& T) { return T.OpenObject(otProcedure, QStringLiteral("p"), omSource); },
         "tabSource", "tabGrant",
         [](QWidget* F) {
             SetMemo(F, "fraMemo", MemoOf(F, "fraMemo")->text().replace(QStringLiteral("select 1"), QStringLiteral("select 120 as m120")));
         },
         [](QWidget* F) {
             SetMemo(F, "fraMemo", MemoOf(F, "fraMemo")->text().replace(QStringLiteral("select 1"), QStringLiteral("select (")));
         },
         [](QWidget* F) { return MemoOf(F, "fraMemo")->text(); },
         10, QStringLiteral("select 120 as m120")},
        {"database",
         [](PageQuestionTest& T) { return T.OpenDatabase(false); },
         "tabDefine", "tabSource",
         [](QWidget* F) {
             auto* collate = Control<QComboBox>(F, "cmbCollate");
             collate->setCurrentIndex(collate->findText(QStringLiteral("utf8mb4_bin")));
         },
         // Made on a session that may read the database but not alter it.
         [](QWidget* F) {
             auto* collate = Control<QComboBox>(F, "cmbCollate");
             collate->setCurrentIndex(collate->findText(QStringLiteral("utf8mb4_bin")));
         },
         [](QWidget* F) { return Control<QComboBox>(F, "cmbCollate")->currentText(); },
         11, QStringLiteral("COLLATE utf8mb4_bin")},
        {"account",
         [](PageQuestionTest& T) { return T.OpenAccount(); },
         "tabDefine", "tabSource",
         [](QWidget* F) { TypeInto(F, "txtResourceQueries", QStringLiteral("120")); },
         // A plugin the server does not have, with the password a new plugin needs.
         [](QWidget* F) {
             TypeInto(F, "txtPlugin", QStringLiteral("nosuchplugin"));
             TypeInto(F, "txtPassword1", QStringLiteral("pw-nosuch"));
             TypeInto(F, "txtPassword2", QStringLiteral("pw-nosuch"));
         },
         [](QWidget* F) {
             return Control<QLineEdit>(F, "txtResourceQueries")->text() + u'|' + Control<QLineEdit>(F, "txtPlugin")->text();
         },
         12, QStringLiteral("MAX_QUERIES_PER_HOUR 120")},
        {"constraint",
         [](PageQuestionTest& T) { return T.OpenObject(otConstraint, QStringLiteral("uq_b"), omDefine, QStringLiteral("t")); },
         "tabDefine", nullptr,
         // The key gets a second column; the bad edit puts it on a, whose values repeat.
         [](QWidget* F) {
             auto* columns = Control<QListWidget>(F, "lstTabCol");
             columns->clearSelection();
             columns->findItems(QStringLiteral("id"), Qt::MatchExactly).first()->setSelected(true);
             Control<QAbstractButton>(F, "btnIns")->click();
         },
         [](QWidget* F) {
             Control<QAbstractButton>(F, "btnDelAll")->click();
             auto* columns = Control<QListWidget>(F, "lstTabCol");
             columns->clearSelection();
             columns->findItems(QStringLiteral("a"), Qt::MatchExactly).first()->setSelected(true);
             Control<QAbstractButton>(F, "btnIns")->click();
         },
         [](QWidget* F) {
             QStringList key;
             auto* list = Control<QListWidget>(F, "lstIdxCol");
             for (int i = 0; i < list->count(); ++i)
                 key << list->item(i)->text();
             return key.join(u',');
         },
         6, QStringLiteral("UNIQUE KEY `uq_b` (`b`,`id`)")},
    };
    return cases;
}

std::string CaseName(const ::testing::TestParamInfo<int>& Info)
{
    return PageQuestionTest::Cases()[size_t(Info.param)].Name;
}

// Each answer on a fresh window, first at the page change (the one-page constraint window asks
// at its close), then a failing はい at the close of every window: キャンセル and a failing はい
// keep the user where the edits are, with the edits, いいえ drops them, はい applies exactly the
// page being left; the server changes only on the plain はい, and only the object of the second
// database.
TEST_P(PageQuestionTest, Issue120_TheQuestionCompilesWhatWasEditedAndAFailureKeepsIt)
{
    VLM_REQUIRE_SERVER();
    const TWindowCase& c = Cases()[size_t(GetParam())];
    const bool onePage = c.OtherPage == nullptr;
    const QStringList before = ServerState();
    struct TStep {
        TAnswer answer;
        bool close;
    };
    std::vector<TStep> steps = {{TAnswer::Cancel, onePage}, {TAnswer::No, onePage}, {TAnswer::YesFails, onePage}};
    if (!onePage)
        steps.push_back({TAnswer::YesFails, true});
    steps.push_back({TAnswer::Yes, onePage});

    for (const TStep& step : steps) {
        const TAnswer answer = step.answer;
        SCOPED_TRACE(std::string(AnswerName(answer)) + (step.close ? " at the close" : " at the page change"));
        const bool reader = answer == TAnswer::YesFails && QLatin1String(c.Name) == QLatin1String("database");
        QPointer<QWidget> form = Ready(c, reader);
        ASSERT_FALSE(form.isNull());
        auto* tvl = qobject_cast<TvlForm*>(form.data());
        const QString loaded = c.Shown(form);
        (answer == TAnswer::YesFails ? c.BadEdit : c.Edit)(form);
        const QString edited = c.Shown(form);
        ASSERT_NE(edited, loaded);
        ASSERT_TRUE(tvl->Modified());

        // Either command is settled once it returns.
        const int asked = Answering(answer, [&] {
            if (step.close)
                Control<QAction>(form, "actExit")->trigger();
            else
                ClickPage(form, c.OtherPage);
        });
        EXPECT_EQ(asked, 1);
        const bool stays = answer == TAnswer::Cancel || answer == TAnswer::YesFails;
        if (step.close) {
            // A closed window goes at idle time.
            if (!stays)
                (void)QTest::qWaitFor([&] { return form.isNull() || !form->isVisible(); }, 10000);
            EXPECT_EQ(!form.isNull() && form->isVisible(), stays);
        } else {
            EXPECT_EQ(CurrentPage(form), QLatin1String(stays ? c.EditPage : c.OtherPage));
        }
        if (stays) {
            ASSERT_FALSE(form.isNull());
            EXPECT_TRUE(tvl->Modified());
            EXPECT_EQ(c.Shown(form), edited);
        } else if (!step.close) {
            EXPECT_FALSE(tvl->Modified());
        }

        const QStringList after = ServerState();
        if (answer == TAnswer::Yes) {
            // The object of the second database has the edit; nothing else changed.
            EXPECT_TRUE(after.value(c.Slot).contains(c.Marker)) << after.value(c.Slot).toStdString();
            QStringList others = after;
            others[c.Slot] = before[c.Slot];
            EXPECT_EQ(others, before);
        } else {
            EXPECT_EQ(after, before);
        }
        if (form)
            Drop(form);
        // The next step opens the window anew.
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.isNull(); }, 10000));
    }
}

// Opened with a row count (データを開く(件数指定)), the table and the view window show that many
// rows of a larger table, and their 表示件数 says so.
TEST_F(PageQuestionTest, Issue126_ARowCountReachesTheDataTab)
{
    VLM_REQUIRE_SERVER();
    Admin(QStringLiteral("create table %1.many (id int primary key)").arg(Quoted(m_db2)));
    Admin(QStringLiteral("insert into %1.many select seq from %1.seq_1_to_300").arg(Quoted(m_db2)));
    Admin(QStringLiteral("create view %1.vmany as select id from %1.many").arg(Quoted(m_db2)));
    G_Option.InitShowDataGrid = false;
    for (const auto& [type, name] : {std::pair{int(otTable), "many"}, std::pair{int(otView), "vmany"}}) {
        SCOPED_TRACE(name);
        QWidget* form = m_owner->OpenObject(type, m_db2, QString::fromLatin1(name), omData, false, 250, QString());
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(Control<QLineEdit>(form, "txtRecord")->text(), QStringLiteral("250"));
        db::DataSet* data = Control<TfraData>(form, "fraData")->Data();
        ASSERT_NE(data, nullptr);
        data->fetchAll();
        EXPECT_EQ(data->recordCount(), 250);
    }
}

// A table opened on its data tab is read once: one catalog batch, one SELECT of its rows and no
// other statement twice reach the server from the window's session.
TEST_F(PageQuestionTest, Issue126_ATableOpenedOnItsDataIsLoadedOnce)
{
    VLM_REQUIRE_SERVER();
    G_Option.InitShowDataGrid = true;
    const QString since = AdminValue(QStringLiteral("select now(6)"));
    QWidget* form = m_owner->OpenObject(otTable, m_db2, QStringLiteral("t"), omData, false, 0, QString());
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(CurrentPage(form), QStringLiteral("tabData"));
    const auto count = [&](const QString& Like) {
        return AdminValue(QStringLiteral("select count(*) from mysql.general_log where thread_id = %1 and event_time >= '%2'"
                                         " and command_type = 'Query' and convert(argument using utf8mb4) like '%3'")
                              .arg(m_owner->ServerSessionID())
                              .arg(since, Like));
    };
    EXPECT_EQ(count(QStringLiteral("select %from `%1`.`t`%").arg(m_db2)), QStringLiteral("1"));
    EXPECT_EQ(count(QStringLiteral("%generation_expression from information_schema.columns%")), QStringLiteral("1"));
    // Nor does anything else of the load go twice.
    EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from (select argument from mysql.general_log where thread_id = %1"
                                        " and event_time >= '%2' and command_type = 'Query'"
                                        " group by argument having count(*) > 1) twice")
                             .arg(m_owner->ServerSessionID())
                             .arg(since)),
              QStringLiteral("0"));
}

// Ctrl+PgUp/PgDn pass over the pages a window hides: a new table shows only 定義情報 and 領域情報,
// so the keys step between those two, and from 領域情報, its last shown page, Ctrl+PgDn stays.
TEST_F(PageQuestionTest, Issue126_CtrlPgDnNeverStepsOntoAHiddenPage)
{
    VLM_REQUIRE_SERVER();
    const struct {
        const char* name;
        const char* from;
        Qt::Key key;
        const char* to;
    } cases[] = {
        {"after the last shown page", "tabStorage", Qt::Key_PageDown, "tabStorage"},
        {"over hidden pages forward", "tabDefine", Qt::Key_PageDown, "tabStorage"},
        {"over hidden pages back", "tabStorage", Qt::Key_PageUp, "tabDefine"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* form = OpenObject(otTable, QString(), omDefine);
        ASSERT_NE(form, nullptr);
        ClickPage(form, c.from);
        ASSERT_EQ(CurrentPage(form), QLatin1String(c.from));
        QStringList shown;
        {
            DialogAnswers answers([&](QWidget* box) {
                shown << MessageText(box);
                ClickButton(box, QStringLiteral("OK"));
            });
            QWidget* focus = Control<QTabWidget>(form, "pagObject")->tabBar();
            focus->setFocus();
            QTest::keyClick(focus, c.key, Qt::ControlModifier);
        }
        EXPECT_EQ(CurrentPage(form), QLatin1String(c.to));
        EXPECT_EQ(shown, QStringList());
        Drop(form);
    }
}

// A new object's name typed with a blank after it, a blank before it or a zero-width space in it
// is asked about before anything is sent, in every window that takes a typed name: はい makes the
// object under the name without them, いいえ under the name exactly as typed (the server refuses
// a trailing blank in most names: then nothing is made), キャンセル makes nothing and leaves the
// name in its box. The answers turn with the window, so each window meets each answer and each
// name, and each pair of the two comes more than once. The second session reads the catalog of
// both databases: the login database's objects are never touched.
TEST_F(PageQuestionTest, Issue147_ATypedNameWithBlanksOrInvisibleCharactersIsAskedAbout)
{
    VLM_REQUIRE_SERVER();
    struct TNewObject {
        const char* Name;
        QString Kind;
        std::function<QWidget*(PageQuestionTest&)> Open;
        // After the name is typed and left: what else the window needs to create the object.
        std::function<void(QWidget*)> Fill;
        // The names of such objects in database %1.
        QString Catalog;
        // Databases are the server's, not a database's: their names start with the test's own.
        bool Database = false;
    };
    const auto appendToSource = [](const QString& Tail) {
        return [Tail](QWidget* F) { SetMemo(F, "fraMemo", MemoOf(F, "fraMemo")->text() + Tail); };
    };
    // The key of the table's first column.
    const auto columns = [](QWidget* F) {
        auto* list = Control<QListWidget>(F, "lstTabCol");
        list->clearSelection();
        list->item(0)->setSelected(true);
        Control<QAbstractButton>(F, "btnIns")->click();
    };
    const std::vector<TNewObject> objects = {
        {"table", QStringLiteral("テーブル名"),
         [](PageQuestionTest& T) { return T.OpenObject(otTable, QString(), omDefine); },
         [](QWidget* F) {
             auto* grid = Control<TvlStringGrid>(F, "grdColumn");
             grid->SetEditText(TfrmTable::colName, 1, QStringLiteral("c"));
             grid->SetEditText(TfrmTable::colType, 1, QStringLiteral("int"));
         },
         QStringLiteral("select table_name from information_schema.tables where table_schema = '%1' and table_type = 'BASE TABLE'")},
        {"view", QStringLiteral("ビュー名"), [](PageQuestionTest& T) { return T.OpenObject(otView, QString(), omSource); },
         appendToSource(QStringLiteral(" 1 as c")),
         QStringLiteral("select table_name from information_schema.tables where table_schema = '%1' and table_type = 'VIEW'")},
        {"procedure", QStringLiteral("プロシージャ名"),
         [](PageQuestionTest& T) { return T.OpenObject(otProcedure, QString(), omSource); }, [](QWidget*) {},
         QStringLiteral("select routine_name from information_schema.routines where routine_schema = '%1' and routine_type = 'PROCEDURE'")},
        {"function", QStringLiteral("ファンクション名"),
         [](PageQuestionTest& T) { return T.OpenObject(otFunction, QString(), omSource); },
         [](QWidget* F) {
             QString text = MemoOf(F, "fraMemo")->text();
             text.replace(QStringLiteral("returns -- 戻り値のデータ型"), QStringLiteral("returns int"));
             text.replace(QStringLiteral("end;"), QStringLiteral("return 1;\nend;"));
             SetMemo(F, "fraMemo", text);
         },
         QStringLiteral("select routine_name from information_schema.routines where routine_schema = '%1' and routine_type = 'FUNCTION'")},
        {"trigger", QStringLiteral("トリガー名"),
         [](PageQuestionTest& T) { return T.OpenObject(otTrigger, QString(), omDefine, QStringLiteral("t")); },
         [](QWidget* F) {
             Control<QComboBox>(F, "cmbTableName")->setEditText(QStringLiteral("t"));
             SetMemo(F, "fraBodyMemo", QStringLiteral("set @fired = 1"));
         },
         QStringLiteral("select trigger_name from information_schema.triggers where trigger_schema = '%1'")},
        {"index", QStringLiteral("インデックス名"),
         [](PageQuestionTest& T) { return T.OpenObject(otIndex, QString(), omDefine, QStringLiteral("t")); }, columns,
         QStringLiteral("select distinct index_name from information_schema.statistics where table_schema = '%1' and table_name = 't'")},
        {"constraint", QStringLiteral("制約名"),
         [](PageQuestionTest& T) {
             QWidget* form = T.OpenObject(otConstraint, QString(), omDefine, QStringLiteral("t"));
             if (form) {
                 auto* type = Control<QComboBox>(form, "cmbConstType");
                 type->setCurrentIndex(ckUnique);
                 emit type->activated(ckUnique);
             }
             return form;
         },
         columns,
         QStringLiteral("select constraint_name from information_schema.table_constraints where table_schema = '%1' and table_name = 't'")},
        {"database", QStringLiteral("データベース名"), [this](PageQuestionTest&) { return m_owner->OpenObject(otDatabase, QString(), QString(), omDefine, false, 0, QString()); },
         [](QWidget*) {}, QStringLiteral("select schema_name from information_schema.schemata where schema_name like '%1\\_%'"), true},
    };
    const auto dropMade = qScopeGuard([&] {
        auto ds = m_admin.openDataSet(objects.back().Catalog.arg(m_db2));
        ds->fetchAll();
        QStringList made;
        for (qsizetype r = 0; r < ds->recordCount(); ++r)
            made << ds->value(r, 0).toString();
        for (const QString& db : made)
            Admin(QStringLiteral("drop database ") + Quoted(db));
    });
    struct TTyped {
        const char* What;
        QString Name;
        // The name as the question shows it, and what the question says of it.
        QString Shown;
        QString Question;
    };
    const QString blanks = QStringLiteral("の前後に空白があります。空白を取り除きますか？");
    const QString invisible = QStringLiteral("に見えない文字が含まれています。見えない文字を取り除きますか？");
    const QString answers[] = {QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("Cancel")};

    const auto names = [&](const QString& Catalog, const QString& Db) {
        QStringList list;
        auto ds = m_admin.openDataSet(Catalog.arg(Db));
        ds->fetchAll();
        for (qsizetype r = 0; r < ds->recordCount(); ++r)
            list << ds->value(r, 0).toString();
        list.sort();
        return list;
    };
    for (size_t k = 0; k < objects.size(); ++k) {
        const TNewObject& o = objects[k];
        const QStringList decoys = o.Database ? QStringList() : names(o.Catalog, m_database);
        // A name of its own for each window: tables and views, indexes and unique keys share theirs.
        const QString prefix = o.Database ? m_db2 + u'_' : QString();
        const QString plain = prefix + QStringLiteral("n147_%1").arg(k);
        const QString tail = plain.mid(prefix.size() + 1);
        const TTyped typed[] = {
            {"a blank after", plain + u' ', plain + u' ', blanks},
            {"a blank before", u' ' + plain, u' ' + plain, blanks},
            {"a zero-width space", prefix + u'n' + QChar(0x200B) + tail, prefix + QStringLiteral("n<U+200B>") + tail, invisible},
        };
        for (size_t v = 0; v < std::size(typed); ++v) {
            const TTyped& t = typed[v];
            const QString& answer = answers[(v + k) % std::size(answers)];
            SCOPED_TRACE(std::string(o.Name) + ", " + t.What + ", " + answer.toStdString());
            const QStringList before = names(o.Catalog, m_db2);
            const QString since = AdminValue(QStringLiteral("select now(6)"));
            QPointer<QWidget> form;
            {
                DialogAnswers none([](QWidget* box) {
                    ADD_FAILURE() << "unexpected message: " << MessageText(box).toStdString();
                    ClickButton(box, QStringLiteral("OK"));
                });
                form = o.Open(*this);
                ASSERT_FALSE(form.isNull());
                TypeInto(form, "txtName", t.Name);
                // Leaving the name box writes the name into the text of a source page.
                if (TvlMemo* memo = form->findChild<QWidget*>(QStringLiteral("fraMemo")) ? MemoOf(form, "fraMemo") : nullptr) {
                    memo->setFocus();
                    ASSERT_TRUE(QTest::qWaitFor([&] { return memo->hasFocus(); }, 10000));
                }
                o.Fill(form);
            }
            QStringList asked;
            QStringList others;
            {
                DialogAnswers replies([&](QWidget* box) {
                    const QString text = MessageText(box);
                    if (text.contains(QStringLiteral("取り除きますか"))) {
                        asked << text;
                        ClickButton(box, answer);
                    } else if (box->inherits("TfrmDDLPreview")) {
                        ClickButton(box, QStringLiteral("btnOK"));
                    } else if (text == QStringLiteral("処理を中断しますか？")) {
                        ClickButton(box, QStringLiteral("Yes"));
                    } else {
                        others << text;
                        ClickButton(box, QStringLiteral("OK"));
                    }
                });
                Control<QAction>(form, "actCompile")->trigger();
            }
            SCOPED_TRACE("other messages: " + others.join(QStringLiteral(" | ")).toStdString());
            // What the window's session sent that names the object, whatever the server made of it.
            const QString sent = AdminValue(
                QStringLiteral("select group_concat(convert(argument using utf8mb4) separator ' | ') from mysql.general_log"
                               " where thread_id = %1 and event_time >= '%2' and command_type = 'Query'"
                               " and convert(argument using utf8mb4) like '%n%%3%'")
                    .arg(m_owner->ServerSessionID())
                    .arg(since, tail));
            SCOPED_TRACE("sent: " + sent.toStdString());
            EXPECT_EQ(asked.join(u'|').toStdString(), (o.Kind + u'「' + t.Shown + u'」' + t.Question).toStdString());
            QStringList expected = before;
            if (answer == QLatin1String("Yes")) {
                expected << plain;
            } else if (answer == QLatin1String("No")) {
                expected << t.Name;
            }
            expected.sort();
            const QStringList after = names(o.Catalog, m_db2);
            if (answer == QLatin1String("No") && t.Name.endsWith(u' ') && after == before) {
                // Refused by the server as typed, never made under another name: the name went as typed.
                EXPECT_TRUE(sent.contains(u'`' + plain + QStringLiteral(" `"))) << sent.toStdString();
            } else {
                EXPECT_EQ(after.join(u'|').toStdString(), expected.join(u'|').toStdString());
            }
            if (answer == QLatin1String("Cancel")) {
                // Back in the window with the name as typed.
                ASSERT_FALSE(form.isNull());
                EXPECT_TRUE(qobject_cast<TvlForm*>(form.data())->IsNew());
                EXPECT_EQ(Control<QLineEdit>(form, "txtName")->text(), t.Name);
            }
            if (!o.Database)
                EXPECT_EQ(names(o.Catalog, m_database).join(u'|').toStdString(), decoys.join(u'|').toStdString());
            if (form)
                Drop(form);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ObjectWindows, PageQuestionTest,
                         ::testing::Range(0, int(PageQuestionTest::Cases().size())), CaseName);

}  // namespace
