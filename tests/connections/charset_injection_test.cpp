#include "connections/fobjectfixture.h"

#include "connections/flogon.h"
#include "core/vloption.h"
#include "core/vlregistry.h"
#include "core/vlsub.h"
#include "support/control.h"
#include "ui/vlctrls.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <map>

using testsupport::Control;

// Names and search texts through the object list and the in-place rename under every character
// set the logon dialog offers. Each set gets characters of its own; under cp932, sjis, gbk and
// big5 they end in the byte 0x5C, which the server reads as a backslash when a character's
// first byte is lost. A trap function in the names counts every call it gets.
namespace {

struct CharsetCase {
    const char* set;
    const char* text;  // characters the set holds; the sets Qt cannot convert get ASCII only
    bool backslash;    // whether a backslash reads back as itself under the set
};

const std::map<QString, CharsetCase>& Cases()
{
    static const std::map<QString, CharsetCase> cases = [] {
        const CharsetCase list[] = {
            {"armscii8", "", true},        {"ascii", "", true},          {"big5", "功許", true},
            {"binary", "表乗功", true},    {"cp1250", "ěš", true},       {"cp1251", "жф", true},
            {"cp1256", "عر", true},        {"cp1257", "ąž", true},       {"cp850", "éü", true},
            {"cp852", "ěš", true},         {"cp866", "жф", true},        {"cp932", "ﾐ表ソ", true},
            {"dec8", "", true},            {"eucjpms", "表乗", true},    {"euckr", "한국", true},
            {"gb18030", "乗表功", true},   {"gb2312", "表功", true},     {"gbk", "乗表功", true},
            {"geostd8", "", true},         {"greek", "αβ", true},        {"hebrew", "של", true},
            {"hp8", "éü", true},           {"keybcs2", "", true},        {"koi8r", "жф", true},
            {"koi8u", "жф", true},         {"latin1", "éü", true},       {"latin2", "ěš", true},
            {"latin5", "ğş", true},        {"latin7", "ąž", true},       {"macce", "éü", true},
            {"macroman", "éü", true},
            // The server's sjis reads 0x5C as the yen sign and swe7 as Ö; neither holds a
            // backslash.
            {"sjis", "ﾐ表ソ", false},      {"swe7", "", false},
            {"tis620", "ไท", true},        {"ujis", "表乗", true},       {"utf8", "表乗功", true},
            {"utf8mb4", "表乗功", true},
        };
        std::map<QString, CharsetCase> m;
        for (const CharsetCase& c : list)
            m.emplace(QString::fromLatin1(c.set), c);
        return m;
    }();
    return cases;
}

class CharsetTest : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        ObjectWindowTest::SetUp();
        if (IsSkipped())
            return;
        ShowEveryNode();
        G_Option.Find = G_Option.FindAuto = true;
        G_Option.Progress = false;
        G_Option.TreeData = false;
        G_Option.UseUpperName = false;
        Admin(QStringLiteral("create table `%1`.hits (n int)").arg(m_database));
        Admin(QStringLiteral("create function `%1`.trap() returns int modifies sql data "
                             "begin insert into `%1`.hits values (1); return 0; end")
                  .arg(m_database));
    }

    int Hits() { return AdminValue(QStringLiteral("select count(*) from `%1`.hits").arg(m_database)).toInt(); }

    // Text that ends a string literal early when a backslash is left before its quote.
    QString Trap(const QString& text) const
    {
        return text + QStringLiteral("' or ") + m_database + QStringLiteral(".trap()=0 -- x");
    }

    TfrmObject* Open(const QString& set)
    {
        return TfrmObject::Create(m_main.get(), m_server.user, m_server.password, QString(), 3306, m_database, set,
                                  0x00C0FFC0, {});
    }

    QStringList Names(TfrmObject* w, int column = 0)
    {
        QStringList names;
        for (int i = 0; i < Control<TvlListView>(w, "lstObject")->topLevelItemCount(); ++i)
            names << Control<TvlListView>(w, "lstObject")->topLevelItem(i)->text(column);
        return names;
    }

    // A set the server lacks (MariaDB has no gb18030) must be refused at logon, not answered in
    // another set. Returns whether the window opened.
    bool OpenOrRefused(const QString& set, TfrmObject** w)
    {
        *w = nullptr;
        const bool known = set == QLatin1String("utf8") || AdminValue(QStringLiteral("select count(*) from information_schema.character_sets "
                                                     "where character_set_name = '%1'").arg(set)) == QLatin1String("1");
        try {
            *w = Open(set);
        } catch (const db::DatabaseError& e) {
            EXPECT_FALSE(known) << e.what();
            EXPECT_EQ(e.errorNumber(), 1115u) << e.what();
            return false;
        }
        EXPECT_TRUE(known) << "connected with a set the server does not know";
        return true;
    }

    QTreeWidgetItem* Child(QTreeWidgetItem* node, const QString& text)
    {
        for (int i = 0; node && i < node->childCount(); ++i) {
            if (node->child(i)->text(0) == text)
                return node->child(i);
        }
        return nullptr;
    }

    QStringList m_schemas;
};

TEST_F(CharsetTest, Issue13_ObjectListShowsOddNamesExactlyAndNeverRunsThem)
{
    for (const QString& set : LogonCharacterSets()) {
        SCOPED_TRACE(set.toStdString());
        ASSERT_EQ(Cases().count(set), 1u) << "no case for an offered character set";
        const CharsetCase& c = Cases().at(set);
        const QString text = QString::fromUtf8(c.text);
        const QString slash = c.backslash ? QStringLiteral("\\") : QString();
        const QString schema = Trap(QString::number(m_schemas.size()) + text + slash);
        const QString table = text + QStringLiteral("'") + slash + QStringLiteral("--t");
        m_schemas << schema;
        CreateDatabase(schema);
        Admin(QStringLiteral("create table ") + Quoted(schema) + u'.' + Quoted(table) + QStringLiteral(" (id int)"));
        Admin(QStringLiteral("create table ") + Quoted(schema) + QStringLiteral(".other (id int)"));

        TfrmObject* w = nullptr;
        if (!OpenOrRefused(set, &w))
            continue;
        ASSERT_TRUE(G_Registry->OpenKey(C_REG_ROOT + QStringLiteral("\\OBJECTTREE\\") + w->SID(), true));
        G_Registry->WriteString(QStringLiteral("Database"), m_database + QStringLiteral("\r\n") + schema + QStringLiteral("\r\n"));
        G_Registry->CloseKey();
        w->Disp = 2;
        Control<QToolButton>(w, "btnTree1")->click();
        QCoreApplication::processEvents();

        QTreeWidgetItem* server = Control<TvlTreeView>(w, "lstTree")->topLevelItem(0);
        QTreeWidgetItem* node = Child(server, schema);
        ASSERT_NE(node, nullptr) << "the tree lacks the schema: " << [&] {
            QStringList texts;
            for (int i = 0; i < server->childCount(); ++i)
                texts << server->child(i)->text(0);
            return texts.join(u'|').toStdString();
        }();
        const auto show = [&](QTreeWidgetItem* n, const QString& find) {
            Control<TvlComboBox>(w, "cmbFind")->setEditText(find);
            Control<TvlTreeView>(w, "lstTree")->setCurrentItem(n);
            w->ShowObject(false);
        };
        ASSERT_NO_THROW(show(Child(node, QStringLiteral("TABLE")), QString()));
        QStringList names = Names(w);
        names.sort();
        QStringList expected{QStringLiteral("other"), table};
        expected.sort();
        EXPECT_EQ(names, expected);
        EXPECT_EQ(Names(w, 1), QStringList({schema, schema}));

        // Every schema shown, every type: the table rows of both schemas.
        ASSERT_NO_THROW(show(server, text + QStringLiteral("'")));
        EXPECT_EQ(Names(w), QStringList({table}));
        ASSERT_NO_THROW(show(node, Trap(text)));
        EXPECT_EQ(Names(w), QStringList());
        EXPECT_EQ(Hits(), 0) << "the trap function ran";

        w->SessionKilledQuery = true;
        w->SubWindow()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Renaming in place in the list sends the new name bare or quoted as the options ask; under
// every set the table must then carry exactly that name.
TEST_F(CharsetTest, Issue13_RenameInPlaceKeepsTheNameUnderEverySet)
{
    G_Option.UseUpperName = false;
    int n = 0;
    for (const QString& set : LogonCharacterSets()) {
        SCOPED_TRACE(set.toStdString());
        const CharsetCase& c = Cases().at(set);
        const QString old = QStringLiteral("t%1").arg(++n);
        const QString name = QStringLiteral("r") + QString::fromUtf8(c.text).toLower() + QString::number(n);
        Admin(QStringLiteral("create table `%1`.%2 (id int)").arg(m_database, old));

        TfrmObject* w = nullptr;
        if (!OpenOrRefused(set, &w))
            continue;
        Control<TvlComboBox>(w, "cmbFind")->setEditText(old);
        Control<TvlTreeView>(w, "lstTree")->setCurrentItem(Child(Child(Control<TvlTreeView>(w, "lstTree")->topLevelItem(0), m_database), QStringLiteral("TABLE")));
        ASSERT_NO_THROW(w->ShowObject(false));
        ASSERT_EQ(Names(w), QStringList({old}));

        testsupport::DialogAnswers closer([](QWidget* box) { box->close(); });
        QTreeWidgetItem* item = Control<TvlListView>(w, "lstObject")->topLevelItem(0);
        Control<TvlListView>(w, "lstObject")->editItem(item, 0);
        auto* editor = Control<TvlListView>(w, "lstObject")->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        // Typed through an input method: key events carry ASCII only.
        editor->setText(name);
        QTest::keyClick(editor, Qt::Key_Return);
        (void)QTest::qWaitFor([&] { return item->text(0) == name || !closer.Texts.isEmpty(); }, 20000);
        EXPECT_EQ(closer.Texts, QStringList());
        EXPECT_EQ(item->text(0), name);
        EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from information_schema.tables where table_schema = '%1' "
                                            "and table_name = _utf8mb4 X'%2'")
                                 .arg(m_database, QString::fromLatin1(name.toUtf8().toHex()))),
                  QStringLiteral("1"));
        w->SessionKilledQuery = true;
        w->SubWindow()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A name the session's set cannot hold is refused with a message that names the character,
// instead of arriving as substitute bytes under another name.
TEST_F(CharsetTest, Issue13_NameOutsideTheSetIsRefusedClearly)
{
    Admin(QStringLiteral("create table `%1`.t_old (id int)").arg(m_database));
    TfrmObject* w = Open(QStringLiteral("latin1"));
    Control<TvlComboBox>(w, "cmbFind")->setEditText(QStringLiteral("t_old"));
    Control<TvlTreeView>(w, "lstTree")->setCurrentItem(Child(Child(Control<TvlTreeView>(w, "lstTree")->topLevelItem(0), m_database), QStringLiteral("TABLE")));
    w->ShowObject(false);
    ASSERT_EQ(Names(w), QStringList({QStringLiteral("t_old")}));
    testsupport::DialogAnswers closer([](QWidget* box) { box->close(); });
    Control<TvlListView>(w, "lstObject")->topLevelItem(0)->setText(0, QStringLiteral("日本語"));
    (void)QTest::qWaitFor([&] { return !closer.Texts.isEmpty(); }, 20000);
    ASSERT_EQ(closer.Texts.size(), 1) << closer.Texts.join(u'|').toStdString();
    EXPECT_TRUE(closer.Texts[0].contains(QStringLiteral("日"))) << closer.Texts[0].toStdString();
    EXPECT_TRUE(closer.Texts[0].contains(QStringLiteral("latin1"))) << closer.Texts[0].toStdString();
    EXPECT_EQ(Control<TvlListView>(w, "lstObject")->topLevelItem(0)->text(0), QStringLiteral("t_old"));
    EXPECT_EQ(AdminValue(QStringLiteral("select group_concat(table_name order by table_name) from "
                                        "information_schema.tables where table_schema = '%1'")
                             .arg(m_database)),
              QStringLiteral("hits,t_old"));
}

}  // namespace
