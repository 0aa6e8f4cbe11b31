// The table picker against the sandbox: the list by schema, kind and case-sensitive find text,
// the kind buttons that never both go up, the reload message and the names handed back.
#include "connections/fobjectfixture.h"

#include "core/vlmsg.h"
#include "ui/ftablelist.h"
#include "support/control.h"
#include "ui/vlctrls.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QListWidget>
#include <QTest>
#include <QToolButton>

using testsupport::AnswerModal;
using testsupport::Control;

namespace {

// Cases for the table picker. The dialog is modal: ShowWindow does not return until it closes, so
// a case hands its clicks and checks to AnswerModal first and then calls ShowWindow. The four
// objects differ in what the find text meets: xabcx holds "abc" in the middle, Abc differs in
// case, zz does not match, and v_abc is a view.
class TablePickerTest : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        ObjectWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The create statements below name no schema, so the admin connection has to be in the
        // test database first.
        Admin(QStringLiteral("use ") + Quoted(m_database));
        Admin(QStringLiteral("create table xabcx (a int)"));
        Admin(QStringLiteral("create table `Abc` (a int)"));
        Admin(QStringLiteral("create table zz (a int)"));
        Admin(QStringLiteral("create view v_abc as select 1 as a"));
    }

    // Each list entry as "name:type", with the type taken from the item's data: 46 for a table, 48
    // for a view.
    static QStringList Items(QListWidget* list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text() + QLatin1Char(':') + list->item(i)->data(Qt::UserRole).toString();
        return out;
    }
};

TEST_F(TablePickerTest, Issue38_ListFindKindsAndQualifiedNames)
{
    TfrmObject* owner = OpenWindow();
    // An entry that is already there shows that the picker adds to the caller's list and does not
    // replace it.
    QStringList picked{QStringLiteral("kept")};
    AnswerModal([&](QWidget* dialog) {
        auto* list = Control<QListWidget>(dialog, "lstTable");
        auto* table = Control<QToolButton>(dialog, "btnTable");
        auto* view = Control<QToolButton>(dialog, "btnView");
        EXPECT_EQ(Control<QComboBox>(dialog, "cmbDatabase")->currentText(), m_database);
        EXPECT_EQ(Items(list), (QStringList{"Abc:46", "v_abc:48", "xabcx:46", "zz:46"}));

        auto* find = Control<TvlStrEdit>(dialog, "txtFindTable");
        QTest::keyClicks(find, QStringLiteral(" abc"));
        // The typed text is applied with Return.
        QTest::keyClick(find, Qt::Key_Return);
        EXPECT_EQ(Items(list), QStringList{}) << "the blank is part of the find text";
        // keyClicks types after what is already there, so the earlier text has to go first.
        find->clear();
        QTest::keyClicks(find, QStringLiteral("abc"));
        QTest::keyClick(find, Qt::Key_Return);
        // The text may stand anywhere in the name, but its case counts: Abc and zz drop out.
        EXPECT_EQ(Items(list), (QStringList{"v_abc:48", "xabcx:46"}));

        QTest::mouseClick(table, Qt::LeftButton);
        EXPECT_EQ(Items(list), (QStringList{"v_abc:48"}));
        QTest::mouseClick(view, Qt::LeftButton);
        // The table kind is already off, so this click would leave no kind at all; the button
        // stays down and the list keeps its view.
        EXPECT_TRUE(view->isChecked()) << "the last kind stays down";
        EXPECT_FALSE(table->isChecked());
        EXPECT_EQ(Items(list), (QStringList{"v_abc:48"}));
        // With the table kind down again the view kind can go up.
        QTest::mouseClick(table, Qt::LeftButton);
        QTest::mouseClick(view, Qt::LeftButton);
        EXPECT_EQ(Items(list), (QStringList{"xabcx:46"}));

        // The reload message refills from the catalog.
        QTest::mouseClick(view, Qt::LeftButton);
        // Created behind the open dialog, which shows it only after the reload.
        Admin(QStringLiteral("create table abc2 (a int)"));
        QEvent reload(WM_RELOAD);
        // sendEvent returns after the event is handled and does not take ownership, so an event on
        // the stack will do and the list can be checked at once. The find text still applies: abc2
        // joins, zz stays out.
        QCoreApplication::sendEvent(dialog, &reload);
        EXPECT_EQ(Items(list), (QStringList{"abc2:46", "v_abc:48", "xabcx:46"}));

        list->selectAll();
        QTest::mouseClick(Control<QToolButton>(dialog, "btnOk"), Qt::LeftButton);
    });
    TfrmTableList::ShowWindow(owner, picked);
    // The names come back with their schema, after the entry that was there before.
    EXPECT_EQ(picked, (QStringList{"kept", m_database + ".abc2", m_database + ".v_abc", m_database + ".xabcx"}));

    // Cancel hands back nothing.
    AnswerModal([&](QWidget* dialog) {
        // Everything is selected so that leaving by the exit button has something to discard; the
        // list keeps its 4 entries.
        Control<QListWidget>(dialog, "lstTable")->selectAll();
        QTest::mouseClick(Control<QToolButton>(dialog, "btnExit"), Qt::LeftButton);
    });
    TfrmTableList::ShowWindow(owner, picked);
    EXPECT_EQ(picked.size(), 4);
}

// A system-versioned table of a second database is listed with the tables, as the server's own
// SHOW FULL TABLES names them; the login database's table of that name is not.
TEST_F(TablePickerTest, Issue123_SystemVersionedTableListedAsATable)
{
    const QString other = m_database + QStringLiteral("_v");
    CreateDatabase(other);
    // MariaDB gives such a table the type SYSTEM VERSIONED and not BASE TABLE, so a filter on BASE
    // TABLE alone would miss it.
    Admin(QStringLiteral("create table %1.hist (a int) with system versioning").arg(Quoted(other)));
    Admin(QStringLiteral("create table %1.plain (a int)").arg(Quoted(other)));
    Admin(QStringLiteral("create view %1.vw as select a from %1.plain").arg(Quoted(other)));
    // Same name in the login database: a picker that looked in the wrong schema would show hist
    // without plain and vw.
    Admin(QStringLiteral("create table hist (a int)"));
    QStringList expected;
    {
        auto rows = m_admin.openDataSet(QStringLiteral("show full tables from %1").arg(Quoted(other)));
        rows->fetchAll();
        // Whatever the server does not call VIEW counts as a table here, which puts the versioned
        // one under 46.
        for (qsizetype r = 0; r < rows->recordCount(); ++r)
            expected << rows->value(r, 0).toString() + QLatin1Char(':')
                            + (rows->value(r, 1).toString() == QLatin1String("VIEW") ? QStringLiteral("48")
                                                                                    : QStringLiteral("46"));
    }
    expected.sort();
    // Pins the server's answer first, so that an empty or odd result cannot pass as the
    // expectation for the dialog.
    ASSERT_EQ(expected, (QStringList{"hist:46", "plain:46", "vw:48"}));
    TfrmObject* owner = OpenWindow();
    QStringList picked;
    AnswerModal([&](QWidget* dialog) {
        auto* db = Control<QComboBox>(dialog, "cmbDatabase");
        db->setFocus();
        // Typing moves the combo box to the entry that starts with the keys. The login database's
        // name is a prefix of this one, so the text is checked before the list is.
        QTest::keyClicks(db, other);
        ASSERT_EQ(db->currentText(), other);
        auto* list = Control<QListWidget>(dialog, "lstTable");
        EXPECT_EQ(Items(list), expected);
        // The table kind alone: the tables, the versioned one with them.
        QTest::mouseClick(Control<QToolButton>(dialog, "btnView"), Qt::LeftButton);
        EXPECT_EQ(Items(list), (QStringList{"hist:46", "plain:46"}));
        // Both kinds again: the buttons' states outlive the dialog.
        QTest::mouseClick(Control<QToolButton>(dialog, "btnView"), Qt::LeftButton);
        QTest::mouseClick(Control<QToolButton>(dialog, "btnExit"), Qt::LeftButton);
    });
    TfrmTableList::ShowWindow(owner, picked);
}

TEST_F(TablePickerTest, Issue38_WithoutDatabaseNothingIsSelected)
{
    // Opened with an empty database name, so the picker has no schema to start from.
    TfrmObject* owner = TfrmObject::Create(m_main.get(), m_server.user, m_server.password, QString(), 3306, QString(),
                                           QStringLiteral("utf8mb4"), 0x00C0FFC0, {});
    ASSERT_NE(owner, nullptr);
    QStringList picked;
    AnswerModal([&](QWidget* dialog) {
        auto* db = Control<QComboBox>(dialog, "cmbDatabase");
        auto* list = Control<QListWidget>(dialog, "lstTable");
        // The schemas are offered but none is chosen, and the table list stays empty until one is.
        EXPECT_EQ(db->currentIndex(), -1);
        EXPECT_GT(db->count(), 0);
        EXPECT_EQ(list->count(), 0);
        // Picking the schema by keys refills the list.
        db->setFocus();
        QTest::keyClicks(db, m_database);
        EXPECT_EQ(db->currentText(), m_database);
        EXPECT_EQ(Items(list), (QStringList{"Abc:46", "v_abc:48", "xabcx:46", "zz:46"}));
        ASSERT_GT(list->count(), 0);
        // A double click picks the item under the mouse.
        const QPoint at = list->visualItemRect(list->item(0)).center();
        // Item rectangles are in viewport coordinates, so the mouse events go to the viewport and
        // not to the list itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    });
    TfrmTableList::ShowWindow(owner, picked);
    // The double click both picks and closes: ShowWindow returned without the OK button, with the
    // first item alone.
    EXPECT_EQ(picked, (QStringList{m_database + ".Abc"}));
}

}  // namespace
