// Names that read as other names inside the object windows. A server name may hold a character
// that shows as nothing or turns the text around it ("inv<U+202E>gpj.exe" reads "invexe.jpg").
// Each window is opened through the program's registrations on objects in a second database
// (itself so named) beside same-named decoys in the login database. What the window paints is
// recorded by a paint engine of the test's own and judged by ICU's properties: no such character
// reaches the screen, and each name is there with the character written as its code. The server,
// read on a second session, judges what the window sends: an untouched compile changes nothing,
// and a name cell edited after it showed the codes renames to the character, not to the letters
// (an existing object's name box cannot be typed in).
#include "connections/fobjectfixture.h"

#include "admin/fuser.h"
#include "app/registerwindows.h"
#include "connections/fddlexec.h"
#include "core/monitorhooks.h"
#include "core/vlconst.h"
#include "core/vloption.h"
#include "editors/table/ftable.h"
#include "monitor/fperform.h"
#include "sqlexec/fnametbl.h"
#include "support/control.h"
#include "support/modalanswer.h"
#include "support/paintedtext.h"
#include "ui/fsoption.h"
#include "ui/vlctrls.h"
#include "ui/vlforms.h"
#include "ui/vlgrid.h"
#include "ui/vlradiogroup.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <unicode/uchar.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>

using testsupport::Control;

namespace {

// --- the judge of the screen: what a painter is asked to draw as text ---

// Every text the window paints, each with the names of the widgets it lies in: its child
// windows and pages as they stand.
QStringList ScreenTexts(QWidget* Window)
{
    QStringList texts;
    QList<QWidget*> widgets{Window};
    widgets += Window->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        if (!w->isVisibleTo(Window) && w != Window)
            continue;
        QString painter = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
        for (QWidget* p = w->parentWidget(); p && p != Window; p = p->parentWidget())
            painter = QString::fromLatin1(p->metaObject()->className()) + QLatin1Char(' ') + p->objectName() + QLatin1Char('/') + painter;
        for (const QString& text : testsupport::PaintedTexts(w))
            texts << painter + QStringLiteral(": ") + text;
    }
    return texts;
}

// --- the judge of the characters: Unicode's properties, read from ICU here ---

// The kinds of character that read as nothing or turn the text around them.
enum class Kind { Bidirectional, Format, Ignorable, Selector, LineSeparator, ParagraphSeparator };

std::optional<Kind> KindOf(char32_t C)
{
    const auto c = UChar32(C);
    if (u_hasBinaryProperty(c, UCHAR_BIDI_CONTROL))
        return Kind::Bidirectional;
    switch (u_charType(c)) {
    case U_FORMAT_CHAR:
        return Kind::Format;
    case U_LINE_SEPARATOR:
        return Kind::LineSeparator;
    case U_PARAGRAPH_SEPARATOR:
        return Kind::ParagraphSeparator;
    default:
        break;
    }
    if (u_hasBinaryProperty(c, UCHAR_VARIATION_SELECTOR))
        return Kind::Selector;
    if (u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT))
        return Kind::Ignorable;
    return std::nullopt;
}

bool ReadsAsNothing(const QString& Text)
{
    for (char32_t c : Text.toUcs4())
        if (KindOf(c))
            return true;
    return false;
}

// One assigned character of each kind, drawn with a fixed seed from every one Unicode has in the
// basic plane (the server keeps identifiers in a three-byte character set).
std::map<Kind, char32_t> OneOfEachKind()
{
    std::map<Kind, std::vector<char32_t>> all;
    for (char32_t c = 0x80; c < 0x10000; ++c)
        if (!QChar::isSurrogate(c) && u_isdefined(UChar32(c)))
            if (const std::optional<Kind> kind = KindOf(c))
                all[*kind].push_back(c);
    std::mt19937 random(158);
    std::map<Kind, char32_t> chosen;
    for (auto& [kind, chars] : all)
        chosen[kind] = chars[std::uniform_int_distribution<size_t>(0, chars.size() - 1)(random)];
    return chosen;
}

QString Ch(char32_t C)
{
    return QString(QChar(char16_t(C)));
}

// The name as it must show: the character as "<U+XXXX>".
QString Shown(const QString& Name)
{
    QString out;
    for (char32_t c : Name.toUcs4())
        out += KindOf(c) ? QStringLiteral("<U+%1>").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper() : Ch(c);
    return out;
}

class DisguisedNames : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        ObjectWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        RegisterWindows();
        G_Option.ShowDDL = false;
        G_Option.CloseDDL = true;
        m_owner = OpenWindow();
        ASSERT_NE(m_owner, nullptr);
        StartCloser();
    }

    void TearDown() override
    {
        m_closer.stop();
        for (const QString& account : m_accounts)
            Admin(QStringLiteral("drop user if exists ") + account);
        ObjectWindowTest::TearDown();
    }

    void StartCloser() { FailOnAnyExecWindow(m_closer); }

    // The objects of one character C: a database named with it, and in it a table (its column,
    // index and trigger), a view, a procedure and a child table with a foreign key to the table,
    // all named with it; the same names, in plain definitions, stand in the login database as
    // decoys.
    struct Objects {
        QString Database, Table, Column, Index, Trigger, View, Procedure, Child, ForeignKey;
    };
    Objects MakeObjects(char32_t C)
    {
        const QString c = Ch(C);
        Objects o{m_database + QStringLiteral("_") + c + QStringLiteral("d"),
                  QStringLiteral("t") + c + QStringLiteral("x"),
                  QStringLiteral("c") + c + QStringLiteral("1"),
                  QStringLiteral("i") + c + QStringLiteral("x"),
                  QStringLiteral("g") + c + QStringLiteral("x"),
                  QStringLiteral("v") + c + QStringLiteral("x"),
                  QStringLiteral("p") + c + QStringLiteral("x"),
                  QStringLiteral("r") + c + QStringLiteral("x"),
                  QStringLiteral("f") + c + QStringLiteral("x")};
        CreateDatabase(o.Database);
        for (const QString& db : {o.Database, m_database}) {
            const QString d = Quoted(db) + QLatin1Char('.');
            const bool decoy = db == m_database;
            Admin(QStringLiteral("create table %1%2 (%3 int primary key, w int)")
                      .arg(d, Quoted(o.Table), Quoted(decoy ? QStringLiteral("decoy") : o.Column)));
            Admin(QStringLiteral("create index %1 on %2%3 (w)").arg(Quoted(o.Index), d, Quoted(o.Table)));
            Admin(QStringLiteral("create trigger %1%2 before insert on %1%3 for each row set new.w = 1")
                      .arg(d, Quoted(o.Trigger), Quoted(o.Table)));
            Admin(QStringLiteral("create view %1%2 as select %3 from %1%4")
                      .arg(d, Quoted(o.View), Quoted(decoy ? QStringLiteral("decoy") : o.Column), Quoted(o.Table)));
            Admin(QStringLiteral("create procedure %1%2() select 1").arg(d, Quoted(o.Procedure)));
            const QString key = Quoted(decoy ? QStringLiteral("decoy") : o.Column);
            Admin(QStringLiteral("create table %1%2 (%3 int, constraint %4 foreign key (%3) references %1%5 (%3))")
                      .arg(d, Quoted(o.Child), key, Quoted(o.ForeignKey), Quoted(o.Table)));
        }
        Admin(QStringLiteral("insert into %1.%2 (%3) values (5)").arg(Quoted(o.Database), Quoted(o.Table), Quoted(o.Column)));
        return o;
    }

    // The definitions as the server shows them, both databases.
    QStringList Definitions(const Objects& o)
    {
        QStringList out;
        for (const QString& db : {o.Database, m_database}) {
            const QString d = Quoted(db) + QLatin1Char('.');
            for (const auto& [kind, name] : std::initializer_list<std::pair<QString, QString>>{
                     {QStringLiteral("table"), o.Table}, {QStringLiteral("view"), o.View},
                     {QStringLiteral("procedure"), o.Procedure}, {QStringLiteral("trigger"), o.Trigger},
                     {QStringLiteral("table"), o.Child}})
                out << Rows(QStringLiteral("show create %1 %2%3").arg(kind, d, Quoted(name)));
            out << Rows(QStringLiteral("show create database %1").arg(Quoted(db)));
        }
        return out;
    }

    // Every text Window paints is free of such characters, and each of Names is among them as
    // it must show.
    static void ExpectShown(QWidget* Window, const QStringList& Names)
    {
        const QStringList texts = ScreenTexts(Window);
        for (const QString& text : texts)
            EXPECT_FALSE(ReadsAsNothing(text)) << Window->metaObject()->className() << " paints " << Shown(text).toStdString();
        const QString all = texts.join(QLatin1Char('\n'));
        for (const QString& name : Names)
            EXPECT_TRUE(all.contains(Shown(name)))
                << Window->metaObject()->className() << " does not show " << Shown(name).toStdString() << " in:\n"
                << Shown(all).toStdString();
    }

    // Compiles Window untouched: no execution window (the closer fails the test), no message,
    // nothing that changes a definition reaches the server.
    void ExpectUntouchedCompileSendsNothing(QWidget* Window, const Objects& o)
    {
        const QStringList before = Definitions(o);
        const QString mark = AdminValue(QStringLiteral("select now(6)"));
        // The table window tells that it found nothing to change; nothing else may be asked.
        testsupport::DialogAnswers answers([](QWidget* w) {
            const QString text = testsupport::MessageText(w);
            if (text != QStringLiteral("変更箇所が見つかりませんでした。"))
                ADD_FAILURE() << "a message nobody expected: " << text.toStdString();
            w->close();
        });
        Control<QAction>(Window, "actCompile")->trigger();
        EXPECT_EQ(DefinitionWritesSince(m_owner, mark), QStringLiteral("0")) << Window->metaObject()->className();
        EXPECT_EQ(Definitions(o), before) << Window->metaObject()->className();
    }

    QWidget* Open(int Type, const QString& Database, const QString& Name, const QString& Table = QString())
    {
        QWidget* w = m_owner->OpenObject(Type, Database, Name, omDefine, false, 0, Table);
        if (w) {
            w->resize(1400, 900);
            QApplication::processEvents();
        }
        return w;
    }

    static void ShowPage(QWidget* Window, const char* Page)
    {
        auto* tabs = Control<QTabWidget>(Window, "pagObject");
        tabs->setCurrentWidget(Control<QWidget>(Window, Page));
        QApplication::processEvents();
    }

    // Opens Box's list as the user does (the window fills it then): every item reads as ICU
    // judges it, and the item of Name, shown as its codes, is picked.
    static void Pick(QComboBox* Box, const QString& Name)
    {
        Box->showPopup();
        QApplication::processEvents();
        const auto* names = qobject_cast<TvlNameCombo*>(Box);
        int at = -1;
        for (int i = 0; i < Box->count(); ++i) {
            EXPECT_FALSE(ReadsAsNothing(Box->itemText(i)))
                << Box->objectName().toStdString() << " lists " << Shown(Box->itemText(i)).toStdString();
            if (names && names->NameAt(i) == Name)
                at = i;
        }
        Box->hidePopup();
        ASSERT_NE(names, nullptr) << Box->objectName().toStdString() << " keeps no name behind its items";
        ASSERT_GE(at, 0) << Box->objectName().toStdString() << " lists no " << Shown(Name).toStdString();
        EXPECT_EQ(Box->itemText(at), Shown(Name));
        Box->setCurrentIndex(at);
        QApplication::processEvents();
        EXPECT_EQ(names->Name(), Name);
    }

    // How many statements the owner's session sent since Mark holding Text (the server's
    // general log, as it records them with their values).
    QString SentHolding(const QString& Mark, const QString& Text)
    {
        return AdminValue(QStringLiteral("select count(*) from mysql.general_log where thread_id = %1 and event_time >= '%2'"
                                         " and instr(convert(argument using utf8mb4), '%3') > 0")
                              .arg(m_owner->dbsMain().threadId())
                              .arg(Mark, QString(Text).replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("''"))));
    }

    TfrmObject* m_owner = nullptr;
    ExecWindowCloser m_closer;
    QStringList m_accounts;
};

// Each kind of character, in every window that shows a database's objects: the name box, the
// database and table drop-downs, the column grid, the key and trigger tree, the index and
// constraint windows' column lists, the foreign key's parent and its column pairs, and the data
// tab's column titles.
TEST_F(DisguisedNames, Issue158_EveryObjectWindowShowsTheNameAsItsCodesAndCompilesNothingUntouched)
{
    for (const auto& [kind, c] : OneOfEachKind()) {
        SCOPED_TRACE(QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toStdString());
        const Objects o = MakeObjects(c);

        QWidget* table = Open(otTable, o.Database, o.Table);
        ASSERT_NE(table, nullptr);
        ExpectShown(table, {o.Table, o.Database, o.Column, o.Index, o.Trigger});
        ExpectUntouchedCompileSendsNothing(table, o);
        ShowPage(table, "tabData");
        // The row the table holds, painted.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QStringList texts = ScreenTexts(table);
                return std::any_of(texts.begin(), texts.end(), [](const QString& t) { return t.endsWith(QStringLiteral(": 5")); });
            },
            20000));
        ExpectShown(table, {o.Column});
        table->close();

        // The other windows: the type, the object, its table, and the names each must show.
        const struct {
            int Type;
            QString Name, Table;
            QStringList Shows;
        } windows[] = {
            {otView, o.View, {}, {o.View, o.Database, o.Column}},
            {otProcedure, o.Procedure, {}, {o.Procedure, o.Database}},
            {otTrigger, o.Trigger, {}, {o.Trigger, o.Database, o.Table}},
            {otIndex, o.Index, o.Table, {o.Index, o.Database, o.Table, o.Column}},
            {otConstraint, o.ForeignKey, o.Child, {o.ForeignKey, o.Database, o.Child, o.Table, o.Column}},
            {otDatabase, o.Database, {}, {o.Database}},
        };
        for (const auto& window : windows) {
            SCOPED_TRACE(window.Type);
            QWidget* w = Open(window.Type, o.Database, window.Name, window.Table);
            ASSERT_NE(w, nullptr);
            ExpectShown(w, window.Shows);
            ExpectUntouchedCompileSendsNothing(w, o);
            w->close();
        }
    }
}

// The account window shows a user and a host so named as their codes, and sends nothing when
// compiled untouched.
TEST_F(DisguisedNames, Issue158_TheAccountWindowShowsUserAndHostAsTheirCodes)
{
    for (const auto& [kind, c] : OneOfEachKind()) {
        SCOPED_TRACE(QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toStdString());
        const QString user = QStringLiteral("vlm_u") + Ch(c) + m_database.right(6);
        const QString host = QStringLiteral("h") + Ch(c) + QStringLiteral("x");
        const QString account = QStringLiteral("'%1'@'%2'").arg(user, host);
        Admin(QStringLiteral("create user ") + account);
        m_accounts << account;
        const QString grants = Rows(QStringLiteral("show grants for ") + account).join(QLatin1Char('\n'));
        // The account list opens its window so.
        QWidget* w = TfrmUser::Create(*m_owner, user + QLatin1Char('@') + host, omDefine);
        ASSERT_NE(w, nullptr);
        w->resize(1400, 900);
        QApplication::processEvents();
        ExpectShown(w, {user, host});
        const QString mark = AdminValue(QStringLiteral("select now(6)"));
        testsupport::DialogAnswers answers([](QWidget* d) {
            ADD_FAILURE() << "a message nobody expected: " << testsupport::MessageText(d).toStdString();
            d->close();
        });
        Control<QAction>(w, "actCompile")->trigger();
        EXPECT_EQ(DefinitionWritesSince(m_owner, mark), QStringLiteral("0"));
        EXPECT_EQ(Rows(QStringLiteral("show grants for ") + account).join(QLatin1Char('\n')), grants);
        w->close();
    }
}

// A column name cell that showed the codes, edited by the user: the column is renamed to the
// name with the character itself, never to the letters of its code; the decoy stays as it was.
TEST_F(DisguisedNames, Issue158_AnEditedNameCellRenamesToTheCharacterNotItsCode)
{
    const char32_t c = OneOfEachKind().at(Kind::Bidirectional);
    const Objects o = MakeObjects(c);
    const QString decoy = Rows(QStringLiteral("show create table %1.%2").arg(Quoted(m_database), Quoted(o.Table))).join(QString());
    auto* table = qobject_cast<TfrmTable*>(Open(otTable, o.Database, o.Table));
    ASSERT_NE(table, nullptr);
    auto* grid = Control<TvlStringGrid>(table, "grdColumn");
    int row = -1;
    for (int r = 1; r < grid->RowCount(); ++r)
        if (grid->Cells(TfrmTable::colName, r) == o.Column)
            row = r;
    ASSERT_GT(row, 0);
    grid->setFocus();
    grid->FocusCell(TfrmTable::colName, row);
    grid->ShowEditor();
    TvlInplaceEditor* editor = grid->InplaceEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->text(), Shown(o.Column));
    editor->end(false);
    QTest::keyClicks(editor, QStringLiteral("2"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The typed-name question names the character by its code, as typed; いいえ keeps it.
    m_closer.stop();
    QString log;
    ExecWindowCloser closer;
    closer.start([&](TfrmDDLExec* exec, QPushButton* cancel, bool) {
        if (auto* memo = exec->findChild<QWidget*>(QStringLiteral("txtLog")))
            log = memo->property("plainText").toString();
        cancel->click();
    });
    QStringList asked;
    testsupport::DialogAnswers boxes([&](QWidget* Box) {
        asked << testsupport::DialogText(Box);
        testsupport::ClickButton(Box, QStringLiteral("No"));
    });
    Control<QAction>(table, "actCompile")->trigger();
    closer.stop();
    StartCloser();
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked.value(0).contains(QStringLiteral("「") + Shown(o.Column) + QStringLiteral("2」"))) << asked.join(u'\n').toStdString();
    EXPECT_EQ(Rows(QStringLiteral("select column_name from information_schema.columns where table_schema = '%1' "
                                  "and table_name = '%2' order by ordinal_position")
                       .arg(o.Database, o.Table)),
              (QStringList{o.Column + QStringLiteral("2"), QStringLiteral("w")}));
    EXPECT_EQ(Rows(QStringLiteral("show create table %1.%2").arg(Quoted(m_database), Quoted(o.Table))).join(QString()), decoy);
    table->close();
}

}  // namespace

// The tool windows' drop-downs of databases and tables list a name so made as its codes, and a
// run on the picked names reaches the server with the names themselves: the performance
// window's statistics and the name-table window's table (which it also stores as it is).
TEST_F(DisguisedNames, Issue158_ToolWindowDropDownsShowTheCodesAndRunOnTheRealNames)
{
    // The name-table window is modal: its loop is answered below.
    m_closer.stop();
    for (const auto& [kind, c] : OneOfEachKind()) {
        SCOPED_TRACE(QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toStdString());
        const Objects o = MakeObjects(c);

        G_OpenPerformWindow(m_owner);
        TfrmPerform* perform = nullptr;
        for (TvlForm* f : TvlForm::OpenForms())
            if (auto* w = qobject_cast<TfrmPerform*>(f))
                perform = w;
        ASSERT_NE(perform, nullptr);
        Pick(Control<QComboBox>(perform, "cmbSchema"), o.Database);
        Pick(Control<QComboBox>(perform, "cmbTableName"), o.Table);
        QTest::mouseClick(Control<TvlRadioGroup>(perform, "rdoGrouping")->Button(1), Qt::LeftButton);
        QString mark = AdminValue(QStringLiteral("select now(6)"));
        Control<QAction>(perform, "actRefresh")->trigger();
        EXPECT_NE(SentHolding(mark, o.Database), QStringLiteral("0"));
        EXPECT_NE(SentHolding(mark, o.Table), QStringLiteral("0"));
        EXPECT_EQ(SentHolding(mark, QStringLiteral("<U+")), QStringLiteral("0"));
        perform->close();
        QApplication::processEvents();

        // A name table of the layout the script output reads, so named, in that database.
        const QString nameTable = QStringLiteral("n") + Ch(c) + QStringLiteral("x");
        Admin(NameTableCreateSQL(o.Database, nameTable));
        QStringList messages;
        bool seen = false;
        testsupport::DialogAnswers answers([&](QWidget* dialog) {
            auto* window = qobject_cast<TfrmNameTable*>(dialog);
            if (!window) {
                messages << testsupport::MessageText(dialog);
                dialog->close();
                return;
            }
            seen = true;
            QTimer::singleShot(0, window, [&, window] {
                Pick(Control<QComboBox>(window, "cmbSchema"), o.Database);
                Pick(Control<QComboBox>(window, "cmbName"), nameTable);
                ExpectShown(window, {o.Database, nameTable});
                mark = AdminValue(QStringLiteral("select now(6)"));
                QTest::mouseClick(Control<QAbstractButton>(window, "btnCommit"), Qt::LeftButton, {}, QPoint(5, 5));
                QTest::mouseClick(Control<QAbstractButton>(window, "btnExit"), Qt::LeftButton);
            });
        });
        const QString stored = NameTableEntry(G_ScriptOption.NameTable, m_owner->LoginDatabase());
        G_ShowNameTableWindow(m_owner);
        EXPECT_TRUE(seen);
        // The script output reads only tables it can name safely and the window refuses any
        // other before it sends a statement (its own tests cover which).
        if (NameTableProbeSQL(o.Database + QLatin1Char('.') + nameTable).isEmpty()) {
            EXPECT_EQ(messages.size(), 1);
            EXPECT_EQ(NameTableEntry(G_ScriptOption.NameTable, m_owner->LoginDatabase()), stored);
            continue;
        }
        EXPECT_EQ(messages, QStringList());
        EXPECT_NE(SentHolding(mark, o.Database), QStringLiteral("0"));
        EXPECT_NE(SentHolding(mark, nameTable), QStringLiteral("0"));
        EXPECT_EQ(SentHolding(mark, QStringLiteral("<U+")), QStringLiteral("0"));
        EXPECT_EQ(NameTableEntry(G_ScriptOption.NameTable, m_owner->LoginDatabase()), o.Database + QLatin1Char('.') + nameTable);
    }
    // The name table read in the window's session holds it until the session ends.
    testsupport::DialogAnswers answers([](QWidget* d) {
        ADD_FAILURE() << "a message nobody expected: " << testsupport::MessageText(d).toStdString();
        d->close();
    });
    CloseConnectionWindows();
}
