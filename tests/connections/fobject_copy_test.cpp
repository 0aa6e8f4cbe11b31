// Copying objects in one connection window's list and pasting them under new names, on the real
// main and connection windows with the real script writers: the main window's copy and paste
// keys, the name dialogs answered as a user does, and what the server holds afterwards.
#include "connections/copyobjects.h"
#include "connections/fddlexec.h"
#include "connections/fobjectfixture.h"

#include "core/vlconst.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "core/vlstrutil.h"
#include "editors/index/fconst.h"
#include "editors/index/findex.h"
#include "editors/routine/fsource.h"
#include "editors/table/ftable.h"
#include "editors/trigger/ftrigger.h"
#include "editors/view/fview.h"
#include "mainwin/fmain.h"
#include "support/control.h"
#include "support/modalanswer.h"
#include "ui/vlctrls.h"
#include "ui/vllistview.h"
#include "ui/vlmemo.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>

using testsupport::ClickButton;
using testsupport::Control;
using testsupport::DialogAnswers;

namespace {

// Counts the reload messages a window receives.
class ReloadCounter : public QObject {
public:
    int Count = 0;
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        if (event->type() == WM_RELOAD)
            ++Count;
        return false;
    }
};

class Issue59CopyPaste : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        ObjectWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        TfrmTable::Register();
        TfrmIndex::Register();
        TfrmConst::Register();
        TfrmSource::Register();
        TfrmTrigger::Register();
        TfrmView::Register();
        ShowEveryNode();
        G_Option.TreeSort = 0;
        G_Option.ShowDDL = false;
        G_Option.CloseDDL = true;
        G_Option.UseUpperName = false;
        G_CopyObjectList.clear();
        // The objects live in a database other than the login one, the copies in a third.
        m_src = m_database + QStringLiteral("_src");
        m_dst = m_database + QStringLiteral("_dst");
        CreateDatabase(m_src);
        CreateDatabase(m_dst);
        ASSERT_TRUE(testsupport::ShowMainCancellingLogon(m_main.get()));
    }

    void TearDown() override
    {
        if (TfrmDDLExec::Current()) {
            testsupport::AnswerWith(QStringLiteral("Yes"));
            TfrmDDLExec::Current()->close();
        }
        if (m_main)
            CloseConnectionWindows();
        G_CopyObjectList.clear();
        ObjectWindowTest::TearDown();
    }

    static TvlListView* List(TfrmObject* w) { return Control<TvlListView>(w, "lstObject"); }

    // Clicks the database's node in the tree; the list then shows its objects.
    void ClickDatabase(TfrmObject* w, const QString& database)
    {
        auto* tree = Control<QTreeWidget>(w, "lstTree");
        QTreeWidgetItem* node = TreeNode(w, {database});
        ASSERT_NE(node, nullptr) << database.toStdString();
        tree->expandItem(node->parent());
        tree->scrollToItem(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
        ASSERT_EQ(tree->currentItem(), node);
        Settle(w);
    }

    // The list follows a new tree node, and refills after statements that change objects, each
    // shortly after on a timer of the window: rows are selected once no refill is due.
    static void Settle(TfrmObject* w)
    {
        const QList<QTimer*> timers = w->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return std::none_of(timers.begin(), timers.end(), [](QTimer* t) { return t->isSingleShot() && t->isActive(); });
        }));
    }

    static QTreeWidgetItem* Row(TfrmObject* w, const QString& caption)
    {
        return List(w)->findItems(caption, Qt::MatchExactly).value(0);
    }

    static void SelectRows(TfrmObject* w, const QStringList& captions)
    {
        TvlListView* list = List(w);
        list->clearSelection();
        for (qsizetype i = 0; i < captions.size(); ++i) {
            QTreeWidgetItem* row = Row(w, captions[i]);
            ASSERT_NE(row, nullptr) << captions[i].toStdString();
            if (i == 0)
                list->setCurrentItem(row);
            row->setSelected(true);
        }
        ASSERT_EQ(list->selectedItems().size(), captions.size());
    }

    // The list's context menu: its enabling rules run before it shows.
    static void OpenListMenu(TfrmObject* w)
    {
        QWidget* viewport = List(w)->viewport();
        const QPoint at(2, 2);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QCoreApplication::sendEvent(viewport, &event);
        Control<QMenu>(w, "mnuObject")->hide();
    }

    void Focus(QWidget* control)
    {
        m_main->activateWindow();
        QApplication::setActiveWindow(m_main.get());
        control->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return QApplication::focusWidget() == control || control->isAncestorOf(QApplication::focusWidget());
        }));
        QCoreApplication::processEvents();
    }

    // The main window's copy or paste key on the list, once its command is enabled there.
    void KeyOnList(TfrmObject* w, Qt::Key key)
    {
        Focus(List(w));
        QAction* command = Control<QAction>(m_main.get(), key == Qt::Key_C ? "actEditCopy" : "actEditPaste");
        ASSERT_TRUE(QTest::qWaitFor([&] { return command->isEnabled(); })) << command->objectName().toStdString();
        QTest::keyClick(List(w), key, Qt::ControlModifier);
    }

    void Copy(TfrmObject* w, const QString& database, const QStringList& captions)
    {
        ClickDatabase(w, database);
        SelectRows(w, captions);
        KeyOnList(w, Qt::Key_C);
    }

    void Paste(TfrmObject* w, const QString& database)
    {
        ClickDatabase(w, database);
        KeyOnList(w, Qt::Key_V);
    }

    // Answers the paste's dialogs: the new names by the old ones (none cancels), the index names
    // likewise, the preview by its start button (keeping its text), a message by OK.
    struct PasteAnswers {
        QMap<QString, QString> Names;
        QMap<QString, QString> IndexNames;
        int Asked = 0;
        QStringList Previews;
        QStringList Messages;
        // The answer to a question about a typed name's blanks or invisible characters, and the
        // questions asked.
        QString TypedNameAnswer;
        QStringList TypedNameQuestions;
    };
    std::unique_ptr<DialogAnswers> Answer(PasteAnswers& a)
    {
        return std::make_unique<DialogAnswers>([&a](QWidget* dialog) {
            if (auto* log = dialog->findChild<TvlMemo*>(QStringLiteral("txtLog"))) {
                a.Previews << log->text();
                ClickButton(dialog, QStringLiteral("btnOK"));
                return;
            }
            auto* prompt = dialog->findChild<QLabel*>(QStringLiteral("Prompt"));
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("Edit"));
            if (!prompt || !edit) {
                const QString text = testsupport::MessageText(dialog);
                if (!a.TypedNameAnswer.isEmpty() && text.contains(QStringLiteral("取り除きますか"))) {
                    a.TypedNameQuestions << text;
                    ClickButton(dialog, a.TypedNameAnswer);
                    return;
                }
                a.Messages << text;
                ClickButton(dialog, QStringLiteral("OK"));
                return;
            }
            if (prompt->text() == QStringLiteral("新規インデックス名")) {
                edit->setText(a.IndexNames.value(edit->text(), edit->text()));
                ClickButton(dialog, QStringLiteral("OK"));
                return;
            }
            EXPECT_EQ(prompt->text(), QStringLiteral("新規オブジェクト名"));
            ++a.Asked;
            const QString name = a.Names.value(edit->text());
            if (name.isEmpty()) {
                ClickButton(dialog, QStringLiteral("Cancel"));
                return;
            }
            edit->setText(name);
            ClickButton(dialog, QStringLiteral("OK"));
        });
    }

    QStringList Indexes(const QString& database, const QString& table)
    {
        QStringList names;
        auto ds = m_admin.openDataSet(QStringLiteral("select distinct index_name from information_schema.statistics "
                                                     "where table_schema = '%1' and table_name = '%2' order by 1")
                                          .arg(database, table));
        for (qsizetype r = 0; r < ds->recordCount(); ++r)
            names << ds->value(r, 0).toString();
        names.sort();
        return names;
    }

    QString Checksum(const QString& database, const QString& table)
    {
        auto ds = m_admin.openDataSet(QStringLiteral("checksum table ") + Quoted(database) + u'.' + Quoted(table));
        return ds->isEmpty() ? QString() : ds->value(0, 1).toString();
    }

    QString Count(const QString& sql) { return AdminValue(QStringLiteral("select count(*) from ") + sql); }

    QString m_src;
    QString m_dst;
};

// The copy key on three rows puts their three captions on the clipboard and replaces the
// earlier copy; closing another connection window empties the list and disables the paste.
TEST_F(Issue59CopyPaste, CopyKeyTakesTheSelectedRowsAndAClosingWindowEmptiesTheList)
{
    for (const char* t : {"t1", "t2", "t3", "t4"})
        Admin(QStringLiteral("create table %1.%2 (id int primary key)").arg(Quoted(m_src), QLatin1String(t)));
    TfrmObject* w = OpenWindow();
    Copy(w, m_src, {"t4"});
    ASSERT_EQ(G_CopyObjectList.size(), 1);

    QGuiApplication::clipboard()->clear();
    Copy(w, m_src, {"t1", "t2", "t3"});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("t1\r\nt2\r\nt3"));
    ASSERT_EQ(G_CopyObjectList.size(), 3);
    EXPECT_EQ(G_CopyObjectList[0].FDatabase, m_src);
    EXPECT_EQ(G_CopyObjectList[2].FObjectName, QStringLiteral("t3"));
    EXPECT_EQ(G_CopyObjectList[2].FObjectType, int(otTable));
    EXPECT_EQ(List(w)->selectedItems().size(), 3);

    Focus(List(w));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Control<QAction>(m_main.get(), "actEditPaste")->isEnabled(); }));
    TfrmObject* other = OpenWindow();
    other->SessionKilledQuery = true;
    other->SubWindow()->close();
    EXPECT_TRUE(G_CopyObjectList.isEmpty());
    OpenListMenu(w);
    EXPECT_FALSE(Control<QAction>(w, "actPaste")->isEnabled());
    EXPECT_TRUE(Control<QAction>(w, "actCopy")->isEnabled());
    Focus(List(w));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Control<QAction>(m_main.get(), "actEditPaste")->isEnabled(); }));
}

// A table with two indexes and rows of Japanese text and NULLs, and a second table with an
// index of the same name and a unique key, pasted together with both boxes ticked: each copy
// has the index names answered for it and the same rows.
TEST_F(Issue59CopyPaste, TablesArePastedWithTheirIndexesAndRows)
{
    Admin(QStringLiteral("create table %1.t (id int primary key auto_increment, a varchar(40), b text, c int,"
                         " index idx_a (a), index idx_cb (c, b(10)))").arg(Quoted(m_src)));
    Admin(QStringLiteral("insert into %1.t (a, b, c) with recursive n(i) as (select 1 union all select i + 1 from n"
                         " where i < 300) select concat('名前', i), if(i % 7 = 0, null, repeat('テキスト', i % 5)),"
                         " if(i % 3 = 0, null, i) from n").arg(Quoted(m_src)));
    Admin(QStringLiteral("create table %1.u (id int primary key, a int, b int, index idx_a (a), unique key uk_b (b))")
              .arg(Quoted(m_src)));
    Admin(QStringLiteral("insert into %1.u values (1, 10, null), (2, null, 5)").arg(Quoted(m_src)));
    G_Option.ShowDDL = true;
    TfrmObject* w = OpenWindow();
    Copy(w, m_src, {"t", "u"});

    PasteAnswers a;
    a.Names = {{"t", "t_copy"}, {"u", "u_copy"}};
    // Answered by old name: the second table's idx_a must get its own answer, asked anew.
    QStringList asked;
    auto answers = std::make_unique<DialogAnswers>([&](QWidget* dialog) {
        auto* prompt = dialog->findChild<QLabel*>(QStringLiteral("Prompt"));
        if (prompt && prompt->text() == QStringLiteral("新規インデックス名")) {
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("Edit"));
            asked << edit->text();
            const QString old = edit->text();
            edit->setText(asked.size() <= 2 ? QStringLiteral("t_") + old : QStringLiteral("u_") + old);
            ClickButton(dialog, QStringLiteral("OK"));
            return;
        }
        if (auto* log = dialog->findChild<TvlMemo*>(QStringLiteral("txtLog"))) {
            a.Previews << log->text();
            ClickButton(dialog, QStringLiteral("btnOK"));
            return;
        }
        if (!prompt) {
            a.Messages << testsupport::MessageText(dialog);
            ClickButton(dialog, QStringLiteral("OK"));
            return;
        }
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("Edit"));
        edit->setText(a.Names.value(edit->text()));
        EXPECT_TRUE(Control<QCheckBox>(dialog, "Check0")->isChecked());
        EXPECT_TRUE(Control<QCheckBox>(dialog, "Check1")->isChecked());
        EXPECT_EQ(Control<QCheckBox>(dialog, "Check0")->text(), QStringLiteral("インデックスも含める"));
        EXPECT_EQ(Control<QCheckBox>(dialog, "Check1")->text(), QStringLiteral("テーブルデータも含める"));
        ClickButton(dialog, QStringLiteral("OK"));
    });
    Paste(w, m_dst);
    ASSERT_TRUE(QTest::qWaitFor([&] { return a.Previews.size() == 2 && !TfrmDDLExec::Current(); }, 30000));
    answers.reset();
    EXPECT_EQ(asked, (QStringList{"idx_a", "idx_cb", "idx_a", "uk_b"}));
    EXPECT_TRUE(a.Messages.isEmpty()) << a.Messages.join(u'\n').toStdString();
    EXPECT_EQ(TfrmDDLExec::ErrorCount(), 0);

    ASSERT_EQ(a.Previews.size(), 2);
    const QString target = QuoteIdentifierIfNeeded(m_dst) + u'.';
    EXPECT_TRUE(a.Previews[0].contains(QStringLiteral("index t_idx_a"))) << a.Previews[0].toStdString();
    EXPECT_TRUE(a.Previews[0].contains(QStringLiteral("index t_idx_cb"))) << a.Previews[0].toStdString();
    EXPECT_TRUE(a.Previews[0].contains(QStringLiteral("insert into ") + target + QStringLiteral("t_copy select * from ")
                                       + QuoteIdentifierIfNeeded(m_src) + QStringLiteral(".t")))
        << a.Previews[0].toStdString();
    EXPECT_TRUE(a.Previews[0].contains(QStringLiteral("\ncommit\n")) || a.Previews[0].contains(QStringLiteral("\r\ncommit\r\n")))
        << a.Previews[0].toStdString();
    EXPECT_FALSE(a.Previews[0].contains(QStringLiteral("index idx_"))) << a.Previews[0].toStdString();

    EXPECT_EQ(Indexes(m_dst, "t_copy"), (QStringList{"PRIMARY", "t_idx_a", "t_idx_cb"}));
    EXPECT_EQ(Indexes(m_dst, "u_copy"), (QStringList{"PRIMARY", "u_idx_a", "u_uk_b"}));
    EXPECT_EQ(AdminValue(QStringLiteral("select non_unique from information_schema.statistics where table_schema = '%1' "
                                        "and table_name = 'u_copy' and index_name = 'u_uk_b'").arg(m_dst)),
              QStringLiteral("0"));
    EXPECT_EQ(Indexes(m_src, "t"), (QStringList{"PRIMARY", "idx_a", "idx_cb"}));
    EXPECT_EQ(Count(Quoted(m_dst) + QStringLiteral(".t_copy")), QStringLiteral("300"));
    EXPECT_FALSE(Checksum(m_src, "t").isEmpty());
    EXPECT_EQ(Checksum(m_dst, "t_copy"), Checksum(m_src, "t"));
    EXPECT_EQ(Checksum(m_dst, "u_copy"), Checksum(m_src, "u"));
}

// A procedure and a function pasted under new names into the other database are callable
// there; the originals are unchanged. With UseUpperName on (its default) every name is quoted.
TEST_F(Issue59CopyPaste, RoutinesArePastedUnderTheirNewNames)
{
    G_Option.UseUpperName = true;
    Admin(QStringLiteral("create procedure %1.p(in x int) begin set @doubled = x * 2; end").arg(Quoted(m_src)));
    Admin(QStringLiteral("create function %1.f(x int) returns int deterministic return x + 1").arg(Quoted(m_src)));
    const QString before = AdminValue(QStringLiteral("select group_concat(routine_name, ':', routine_definition order by 1) "
                                                     "from information_schema.routines where routine_schema = '%1'").arg(m_src));
    TfrmObject* w = OpenWindow();
    Copy(w, m_src, {"f", "p"});
    PasteAnswers a;
    a.Names = {{"f", "f2"}, {"p", "p2"}};
    auto answers = Answer(a);
    Paste(w, m_dst);
    ASSERT_TRUE(QTest::qWaitFor([&] { return a.Asked == int(a.Names.size()) && !TfrmDDLExec::Current(); }, 30000));
    answers.reset();
    EXPECT_EQ(TfrmDDLExec::ErrorCount(), 0);

    EXPECT_EQ(AdminValue(QStringLiteral("select %1.f2(41)").arg(Quoted(m_dst))), QStringLiteral("42"));
    Admin(QStringLiteral("call %1.p2(21)").arg(Quoted(m_dst)));
    EXPECT_EQ(AdminValue(QStringLiteral("select @doubled")), QStringLiteral("42"));
    EXPECT_EQ(AdminValue(QStringLiteral("select group_concat(routine_name, ':', routine_definition order by 1) "
                                        "from information_schema.routines where routine_schema = '%1'").arg(m_src)),
              before);
}

// A check constraint and a trigger pasted under new names go onto the same-named table of the
// target database; the source table keeps its constraints and triggers as they were.
TEST_F(Issue59CopyPaste, CheckConstraintAndTriggerArePastedOntoTheTargetTable)
{
    Admin(QStringLiteral("create table %1.t (a int, constraint c check (a > 0))").arg(Quoted(m_src)));
    Admin(QStringLiteral("create trigger %1.trg before insert on %1.t for each row set new.a = new.a * 10").arg(Quoted(m_src)));
    Admin(QStringLiteral("create table %1.t (a int)").arg(Quoted(m_dst)));
    const auto constraints = [&](const QString& database) {
        return AdminValue(QStringLiteral("select group_concat(constraint_name, ' ', constraint_type order by 1) "
                                         "from information_schema.table_constraints "
                                         "where table_schema = '%1' and table_name = 't'").arg(database));
    };
    const auto triggers = [&](const QString& database) {
        return AdminValue(QStringLiteral("select group_concat(trigger_name, ' ', event_object_table order by 1) "
                                         "from information_schema.triggers where trigger_schema = '%1'").arg(database));
    };
    const QString before = constraints(m_src);
    ASSERT_EQ(before, QStringLiteral("c CHECK"));
    TfrmObject* w = OpenWindow();
    Copy(w, m_src, {"c", "trg"});
    ASSERT_EQ(G_CopyObjectList.value(0).FObjectType, int(otConstraint));
    ASSERT_EQ(G_CopyObjectList.value(1).FObjectType, int(otTrigger));
    PasteAnswers a;
    a.Names = {{"c", "c2"}, {"trg", "trg2"}};
    auto answers = Answer(a);
    Paste(w, m_dst);
    ASSERT_TRUE(QTest::qWaitFor([&] { return a.Asked == int(a.Names.size()) && !TfrmDDLExec::Current(); }, 30000));
    answers.reset();
    EXPECT_TRUE(a.Messages.isEmpty()) << a.Messages.join(u'\n').toStdString();
    EXPECT_EQ(TfrmDDLExec::ErrorCount(), 0);
    EXPECT_EQ(constraints(m_dst), QStringLiteral("c2 CHECK"));
    EXPECT_EQ(constraints(m_src), before);
    EXPECT_EQ(triggers(m_dst), QStringLiteral("trg2 t"));
    EXPECT_EQ(triggers(m_src), QStringLiteral("trg t"));
    EXPECT_THROW(Admin(QStringLiteral("insert into %1.t values (-1)").arg(Quoted(m_dst))), std::exception);
    Admin(QStringLiteral("insert into %1.t values (2)").arg(Quoted(m_dst)));
    EXPECT_EQ(AdminValue(QStringLiteral("select a from %1.t").arg(Quoted(m_dst))), QStringLiteral("20"));
}

// What cannot be pasted, what is skipped, and a cancel part way.
TEST_F(Issue59CopyPaste, IndexesAreSkippedAndCancelEndsThePaste)
{
    Admin(QStringLiteral("create table %1.t (id int primary key, a int, index ix (a))").arg(Quoted(m_src)));
    for (const char* t : {"t1", "t2", "t3"})
        Admin(QStringLiteral("create table %1.%2 (id int)").arg(Quoted(m_src), QLatin1String(t)));
    TfrmObject* w = OpenWindow();
    ReloadCounter reloads;
    w->installEventFilter(&reloads);

    // An index alone: the message, nothing run, no reload.
    Copy(w, m_src, {"ix"});
    {
        PasteAnswers a;
        auto answers = Answer(a);
        Paste(w, m_dst);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !a.Messages.isEmpty(); }));
        EXPECT_EQ(a.Messages, QStringList{QStringLiteral("選択したオブジェクトはコピーできません。")});
    }
    EXPECT_EQ(reloads.Count, 0);
    EXPECT_EQ(Count(QStringLiteral("information_schema.tables where table_schema = '%1'").arg(m_dst)), QStringLiteral("0"));

    // An index with its table: the table only, then the reload.
    Copy(w, m_src, {"ix", "t"});
    {
        PasteAnswers a;
        a.Names = {{"t", "t_new"}};
        auto answers = Answer(a);
        Paste(w, m_dst);
        ASSERT_TRUE(QTest::qWaitFor([&] { return reloads.Count == 1; }, 30000));
        EXPECT_TRUE(a.Messages.isEmpty()) << a.Messages.join(u'\n').toStdString();
        EXPECT_EQ(a.Asked, 1);
    }
    EXPECT_EQ(Indexes(m_dst, "t_new"), (QStringList{"PRIMARY", "ix"}));

    // Cancel at the second of three: the first is pasted, nothing more, no reload, and the
    // script options are the user's again.
    G_ScriptOption.Owner = 2;
    G_ScriptOption.Insert = true;
    G_ScriptOption.Index = false;
    Copy(w, m_src, {"t1", "t2", "t3"});
    {
        PasteAnswers a;
        a.Names = {{"t1", "t1_new"}};
        auto answers = Answer(a);
        Paste(w, m_dst);
        ASSERT_TRUE(QTest::qWaitFor([&] { return a.Asked == 2 && !QApplication::activeModalWidget(); }, 30000));
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(reloads.Count, 1);
    EXPECT_EQ(Count(QStringLiteral("information_schema.tables where table_schema = '%1' and table_name like 't%_new'").arg(m_dst)),
              QStringLiteral("2"));
    EXPECT_EQ(Count(QStringLiteral("information_schema.tables where table_schema = '%1' and table_name = 't1_new'").arg(m_dst)),
              QStringLiteral("1"));
    EXPECT_EQ(G_ScriptOption.Owner, 2);
    EXPECT_TRUE(G_ScriptOption.Insert);
    EXPECT_FALSE(G_ScriptOption.Index);
    w->removeEventFilter(&reloads);
}

// Names with a backtick, a blank and Japanese letters are found and written exactly: a table
// with such an index and a procedure.
TEST_F(Issue59CopyPaste, NamesThatNeedQuotesArePastedExactly)
{
    Admin(QStringLiteral("create table %1.`a``b` (id int primary key, v int, index `ix``1` (v))").arg(Quoted(m_src)));
    Admin(QStringLiteral("insert into %1.`a``b` values (1, 1), (2, null)").arg(Quoted(m_src)));
    Admin(QStringLiteral("create procedure %1.`表 1`() begin set @seven = 7; end").arg(Quoted(m_src)));
    TfrmObject* w = OpenWindow();
    Copy(w, m_src, {"a`b", "表 1"});
    PasteAnswers a;
    a.Names = {{"a`b", "a`b 2"}, {"表 1", "表 2"}};
    a.IndexNames.insert(QStringLiteral("ix`1"), QStringLiteral("索引 `2"));
    auto answers = Answer(a);
    Paste(w, m_dst);
    ASSERT_TRUE(QTest::qWaitFor([&] { return a.Asked == int(a.Names.size()) && !TfrmDDLExec::Current(); }, 30000));
    answers.reset();
    EXPECT_TRUE(a.Messages.isEmpty()) << a.Messages.join(u'\n').toStdString();
    EXPECT_EQ(TfrmDDLExec::ErrorCount(), 0);
    EXPECT_EQ(Indexes(m_dst, "a`b 2"), (QStringList{"PRIMARY", "索引 `2"}));
    EXPECT_EQ(Checksum(m_dst, "a`b 2"), Checksum(m_src, "a`b"));
    Admin(QStringLiteral("call %1.`表 2`()").arg(Quoted(m_dst)));
    EXPECT_EQ(AdminValue(QStringLiteral("select @seven")), QStringLiteral("7"));
}

// A new name typed with a blank around it or a zero-width space in it is asked about, as in the
// object windows: Yes pastes under the name without them (a new index name too), No under the
// name as typed, Cancel ends the paste with nothing sent. The server's catalog of the target
// database judges; the source and the login database keep their tables.
TEST_F(Issue59CopyPaste, Issue147_ATypedNewNameWithBlanksOrAZeroWidthSpaceIsAskedAbout)
{
    Admin(QStringLiteral("create table %1.t (id int primary key, a int, index ix (a))").arg(Quoted(m_src)));
    Admin(QStringLiteral("create table %1.t (id int primary key)").arg(Quoted(m_database)));
    TfrmObject* w = OpenWindow();
    const QString zw = QString(QChar(0x200B));
    const auto tables = [&](const QString& Db) {
        QStringList names;
        auto ds = m_admin.openDataSet(
            QStringLiteral("select table_name from information_schema.tables where table_schema = '%1' order by 1").arg(Db));
        for (qsizetype r = 0; r < ds->recordCount(); ++r)
            names << ds->value(r, 0).toString();
        return names;
    };
    const struct {
        const char* answer;
        QString name;
        QString index;
        QStringList questions;
        QStringList after;
    } cases[] = {
        {"Cancel", QStringLiteral(" t1"), QString(),
         {QStringLiteral("オブジェクト名「 t1」の前後に空白があります。空白を取り除きますか？")}, {}},
        {"Yes", QStringLiteral("t2 "), QStringLiteral("i") + zw + QStringLiteral("x2"),
         {QStringLiteral("オブジェクト名「t2 」の前後に空白があります。空白を取り除きますか？"),
          QStringLiteral("インデックス名「i<U+200B>x2」に見えない文字が含まれています。見えない文字を取り除きますか？")},
         {QStringLiteral("t2")}},
        {"No", QStringLiteral("t") + zw + QStringLiteral("3"), QStringLiteral(" ix3"),
         {QStringLiteral("オブジェクト名「t<U+200B>3」に見えない文字が含まれています。見えない文字を取り除きますか？"),
          QStringLiteral("インデックス名「 ix3」の前後に空白があります。空白を取り除きますか？")},
         {QStringLiteral("t2"), QStringLiteral("t") + zw + QStringLiteral("3")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        Copy(w, m_src, {"t"});
        PasteAnswers a;
        a.Names = {{"t", c.name}};
        if (!c.index.isNull())
            a.IndexNames.insert(QStringLiteral("ix"), c.index);
        a.TypedNameAnswer = QString::fromLatin1(c.answer);
        {
            auto answers = Answer(a);
            Paste(w, m_dst);
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return a.TypedNameQuestions.size() == c.questions.size() && !QApplication::activeModalWidget() && !TfrmDDLExec::Current(); },
                30000));
        }
        EXPECT_TRUE(a.Messages.isEmpty()) << a.Messages.join(u'\n').toStdString();
        EXPECT_EQ(a.TypedNameQuestions, c.questions);
        EXPECT_EQ(tables(m_dst), c.after);
    }
    EXPECT_EQ(Indexes(m_dst, QStringLiteral("t2")), (QStringList{"PRIMARY", "ix2"}));
    EXPECT_EQ(Indexes(m_dst, QStringLiteral("t") + zw + QStringLiteral("3")), (QStringList{" ix3", "PRIMARY"}));
    EXPECT_EQ(tables(m_src), QStringList{"t"});
    EXPECT_EQ(tables(m_database), QStringList{"t"});
}

// The search field: lower case while UseUpperName is off, and the copy key copies its text.
TEST_F(Issue59CopyPaste, SearchFieldTakesLowerCaseAndItsOwnCopyKey)
{
    Admin(QStringLiteral("create table %1.t1 (id int)").arg(Quoted(m_src)));
    TfrmObject* w = OpenWindow();
    Copy(w, m_src, {"t1"});
    ASSERT_EQ(G_CopyObjectList.size(), 1);
    G_CopyObjectList.clear();
    auto* find = Control<TvlComboBox>(w, "cmbFind");
    Focus(find);
    QTest::keyClicks(find->lineEdit(), QStringLiteral("ABC"));
    EXPECT_EQ(find->currentText(), QStringLiteral("abc"));
    find->lineEdit()->selectAll();
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(find->lineEdit(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("abc"));
    EXPECT_TRUE(G_CopyObjectList.isEmpty());
    // The list takes the key back.
    KeyOnList(w, Qt::Key_C);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("t1"));
    EXPECT_EQ(G_CopyObjectList.size(), 1);
}

}  // namespace
