#include "core/settingsmigration.h"

#include "core/settingsproblemtest.h"
#include "platform/settingsstore.h"
#include "support/property.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/uspoof.h>

using platform::SettingsKey;
using platform::SettingsStore;
using platform::SettingsValue;

// Texts in failure messages as text rather than bytes.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

const QString kRoot = QStringLiteral("\\Software\\Kestrine\\VLM24");
const QString kHead = QStringLiteral("Windows Registry Editor Version 5.00");

SettingsValue Text(const QString& s)
{
    SettingsValue v;
    v.type = SettingsValue::String;
    v.text = s;
    return v;
}

SettingsValue Number(quint32 n)
{
    SettingsValue v;
    v.type = SettingsValue::Dword;
    v.dword = n;
    return v;
}

SettingsValue Bytes(const QByteArray& b)
{
    SettingsValue v;
    v.type = SettingsValue::Binary;
    v.bytes = b;
    return v;
}

void Put(SettingsStore& store, const QString& key, const QString& name, const SettingsValue& v)
{
    store.createKey(kRoot + key)->setValue(name, v);
    store.markDirty();
}

QString TextOf(const SettingsStore& store, const QString& key, const QString& name)
{
    const SettingsKey* k = store.key(kRoot + key);
    const SettingsValue* v = k ? k->value(name) : nullptr;
    return v ? v->text : QStringLiteral("<missing>");
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A source computer's settings: something of every kind the export keeps or leaves.
void FillSource(SettingsStore& s)
{
    Put(s, QString(), QStringLiteral("Version"), Number(80004));
    Put(s, QString(), QStringLiteral("NewVlInfoTime"), Text(QStringLiteral("2026/01/01 00:00:00")));
    Put(s, QString(), QStringLiteral("UseUpperName"), Number(1));
    Put(s, QString(), QStringLiteral("TempDir"), Text(QStringLiteral("C:\\Users\\a\\temp\\")));
    Put(s, QString(), QStringLiteral("DataFontName"), Text(QStringLiteral("ＭＳ ゴシック")));
    Put(s, QString(), QStringLiteral("AlertLogPas"), Text(QStringLiteral("/var/log/a\r\n/var/log/b")));
    Put(s, QString(), QStringLiteral("Quote \"and\" \\"), Text(QStringLiteral("say \"hi\" C:\\")));
    Put(s, QString(), QStringLiteral("DateFormat"), Text(QStringLiteral("yyyy/MM/dd\r\nHH:mm")));
    Put(s, QString(), QStringLiteral("LastAutoSave"), Bytes(QByteArray::fromHex("0000000000c0e640")));
    Put(s, QStringLiteral("\\EDITOR"), QStringLiteral("FontName"), Text(QStringLiteral("ＭＳ ゴシック")));
    Put(s, QStringLiteral("\\EDITOR"), QStringLiteral("TabSize"), Number(8));
    Put(s, QStringLiteral("\\EDITOR\\USER_RULE0"), QStringLiteral("Name"), Text(QStringLiteral("rule")));
    Put(s, QStringLiteral("\\RESERVE"), QStringLiteral("VERSION"), Text(QString()));
    Put(s, QStringLiteral("\\RESERVE"), QStringLiteral("select"), Text(QString()));
    Put(s, QStringLiteral("\\SHORTCUT"), QStringLiteral("actSQLExecute"), Text(QStringLiteral("Ctrl+Enter")));
    Put(s, QStringLiteral("\\GUI\\MAIN"), QStringLiteral("Width"), Number(900));
    Put(s, QStringLiteral("\\DATABASE\\DB001"), QStringLiteral("UserName"), Text(QStringLiteral("root")));
    Put(s, QStringLiteral("\\WORKSPACE"), QStringLiteral("Count"), Number(3));
    Put(s, QStringLiteral("\\FORMAT"), QStringLiteral("Indent"), Number(2));
    ASSERT_TRUE(s.sync());
}

class SettingsMigrationTest : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
    QTemporaryDir dir;
};

TEST_F(SettingsMigrationTest, ExportThenImportIntoAnotherStoreKeepsTheTargetsFoldersFontsAndWindowKeys)
{
    SettingsStore source(Path(QStringLiteral("a/settings.reg")));
    FillSource(source);
    const QStringList exported = SettingsExportLines(source, kRoot);
    const QByteArray file = EncodeSettingsFile(exported);
    ASSERT_TRUE(file.startsWith("\xff\xfe"));
    QStringList lines;
    ASSERT_TRUE(DecodeSettingsFile(file, lines));
    EXPECT_EQ(lines, exported);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), kHead);
    const QString all = lines.join(QLatin1Char('\n'));
    for (const char* absent : {"\\GUI", "\\DATABASE", "\\WORKSPACE", "\\FORMAT", "USER_RULE", "\"Version\"",
                               "NewVlInfoTime"})
        EXPECT_FALSE(all.contains(QLatin1String(absent))) << absent;
    // A reserved word is a word, not a setting, even when it reads "VERSION".
    EXPECT_TRUE(all.contains(QStringLiteral("\"VERSION\"=\"\""))) << qPrintable(all);

    SettingsStore target(Path(QStringLiteral("b/settings.reg")));
    Put(target, QString(), QStringLiteral("TempDir"), Text(QStringLiteral("/home/b/temp/")));
    Put(target, QStringLiteral("\\EDITOR"), QStringLiteral("FontName"), Text(QStringLiteral("Noto Sans Mono")));
    Put(target, QStringLiteral("\\GUI\\MAIN"), QStringLiteral("Width"), Number(1200));
    ASSERT_TRUE(target.sync());

    SettingsKey tree;
    QString why;
    ASSERT_TRUE(ReadSettingsImport(lines, false, false, tree, &why)) << qPrintable(why);
    ASSERT_TRUE(WriteSettingsImport(target, kRoot, tree, &why)) << qPrintable(why);

    // Read back from the file, as the next start would.
    SettingsStore reread(target.filePath());
    for (const auto& [key, name] : std::initializer_list<std::pair<QString, QString>>{
             {QString(), QStringLiteral("UseUpperName")},
             {QString(), QStringLiteral("Quote \"and\" \\")},
             {QString(), QStringLiteral("DateFormat")},
             {QString(), QStringLiteral("LastAutoSave")},
             {QStringLiteral("\\EDITOR"), QStringLiteral("TabSize")},
             {QStringLiteral("\\RESERVE"), QStringLiteral("VERSION")},
             {QStringLiteral("\\RESERVE"), QStringLiteral("select")},
             {QStringLiteral("\\SHORTCUT"), QStringLiteral("actSQLExecute")}}) {
        SCOPED_TRACE(qPrintable(key + QLatin1Char('\\') + name));
        const SettingsValue* was = source.key(kRoot + key)->value(name);
        const SettingsKey* k = reread.key(kRoot + key);
        const SettingsValue* now = k ? k->value(name) : nullptr;
        ASSERT_TRUE(now);
        EXPECT_EQ(now->type, was->type);
        EXPECT_EQ(now->text, was->text);
        EXPECT_EQ(now->dword, was->dword);
        EXPECT_EQ(now->bytes, was->bytes);
    }
    EXPECT_EQ(TextOf(reread, QString(), QStringLiteral("TempDir")), QStringLiteral("/home/b/temp/"));
    EXPECT_EQ(TextOf(reread, QStringLiteral("\\EDITOR"), QStringLiteral("FontName")), QStringLiteral("Noto Sans Mono"));
    EXPECT_EQ(TextOf(reread, QString(), QStringLiteral("DataFontName")), QStringLiteral("<missing>"));
    EXPECT_EQ(TextOf(reread, QString(), QStringLiteral("AlertLogPas")), QStringLiteral("<missing>"));
    EXPECT_EQ(reread.key(kRoot + QStringLiteral("\\GUI\\MAIN"))->value(QStringLiteral("Width"))->dword, 1200u);
    EXPECT_FALSE(reread.key(kRoot + QStringLiteral("\\DATABASE")));
    EXPECT_FALSE(reread.key(kRoot + QStringLiteral("\\WORKSPACE")));
    EXPECT_FALSE(reread.key(kRoot)->value(QStringLiteral("Version")));

    // Ticked boxes bring the folders and fonts along.
    ASSERT_TRUE(ReadSettingsImport(lines, true, true, tree, &why)) << qPrintable(why);
    EXPECT_EQ(tree.value(QStringLiteral("TempDir"))->text, QStringLiteral("C:\\Users\\a\\temp\\"));
    EXPECT_EQ(tree.value(QStringLiteral("AlertLogPas"))->text, QStringLiteral("/var/log/a\r\n/var/log/b"));
    EXPECT_EQ(tree.subkey(QStringLiteral("EDITOR"))->value(QStringLiteral("FontName"))->text,
              QStringLiteral("ＭＳ ゴシック"));
}

TEST_F(SettingsMigrationTest, FileLinesAreBase64OfUtf16WrappedAt76WithUtf16LineEnds)
{
    // 36 characters: 72 bytes, 96 Base64 characters, so one break inside the line.
    const QByteArray file = EncodeSettingsFile({kHead, QString(), QStringLiteral("é")});
    QByteArray b64 = QByteArray(reinterpret_cast<const char*>(kHead.utf16()), kHead.size() * 2).toBase64();
    ASSERT_EQ(b64.size(), 96);
    const QByteArray expected = QByteArray("\xff\xfe", 2) + b64.left(76) + "\r\n" + b64.mid(76) +
                                QByteArray("\r\0\n\0", 4) + QByteArray("\r\0\n\0", 4) + "6QA=" +
                                QByteArray("\r\0\n\0", 4);
    EXPECT_EQ(file.toHex(' '), expected.toHex(' '));

    QStringList lines;
    ASSERT_TRUE(DecodeSettingsFile(file, lines));
    EXPECT_EQ(lines, (QStringList{kHead, QString(), QStringLiteral("é")}));
}

TEST_F(SettingsMigrationTest, BrokenFilesAreRefused)
{
    QStringList lines;
    const QByteArray good = EncodeSettingsFile({kHead});
    const struct {
        const char* what;
        QByteArray data;
    } cases[] = {
        {"empty", QByteArray()},
        {"only the byte-order mark", QByteArray("\xff\xfe", 2)},
        {"no byte-order mark", good.mid(2)},
        {"odd length", good + 'A'},
        {"not Base64", QByteArray("\xff\xfe", 2) + "!!!!" + QByteArray("\r\0\n\0", 4)},
        {"odd byte count decoded", QByteArray("\xff\xfe", 2) + "QUJD" + QByteArray("\r\0\n\0", 4)},
        {"a line break inside a line", EncodeSettingsFile({kHead + QStringLiteral("\n[-HKEY_CURRENT_USER\\X]")})},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(DecodeSettingsFile(c.data, lines)) << c.what;
}

TEST_F(SettingsMigrationTest, ImportRefusesKeysOutsideTheProgramDeletionsAndUnknownTypes)
{
    const QString ok = QStringLiteral("[HKEY_CURRENT_USER\\Software\\Kestrine\\VLM24]");
    const struct {
        const char* what;
        QStringList lines;
    } cases[] = {
        {"bad first line", {QStringLiteral("REGEDIT4"), ok}},
        {"first line merely mentions the header", {QStringLiteral("x Windows Registry Editor Version 5.00"), ok}},
        {"deletion header", {kHead, QStringLiteral("[-HKEY_CURRENT_USER\\Software\\Kestrine\\VLM24\\GUI]")}},
        {"another key", {kHead, QStringLiteral("[HKEY_CURRENT_USER\\Software\\Other\\VLM24]")}},
        {"root only contained",
         {kHead, QStringLiteral("[HKEY_LOCAL_MACHINE\\X\\HKEY_CURRENT_USER\\Software\\Kestrine\\VLM24]")}},
        {"root followed by more name", {kHead, QStringLiteral("[HKEY_CURRENT_USER\\Software\\Kestrine\\VLM24X]")}},
        {"one digit", {kHead, QStringLiteral("[HKEY_CURRENT_USER\\Software\\Kestrine\\VLM2]")}},
        {"no version", {kHead, QStringLiteral("[HKEY_CURRENT_USER\\Software\\Kestrine\\VLM]")}},
        {"parent of the root", {kHead, QStringLiteral("[HKEY_CURRENT_USER\\Software\\Kestrine]")}},
        {"empty subkey name", {kHead, QStringLiteral("[HKEY_CURRENT_USER\\Software\\Kestrine\\VLM24\\\\GUI]")}},
        {"unclosed header", {kHead, QStringLiteral("[HKEY_CURRENT_USER\\Software\\Kestrine\\VLM24")}},
        {"value deletion", {kHead, ok, QStringLiteral("\"TempDir\"=-")}},
        {"expandable text", {kHead, ok, QStringLiteral("\"A\"=hex(2):41,00,00,00")}},
        {"multi-line text", {kHead, ok, QStringLiteral("\"A\"=hex(7):41,00,00,00,00,00")}},
        {"64-bit number", {kHead, ok, QStringLiteral("\"A\"=hex(b):01,00,00,00,00,00,00,00")}},
        {"short number", {kHead, ok, QStringLiteral("\"A\"=dword:1")}},
        {"text with trailing junk", {kHead, ok, QStringLiteral("\"A\"=\"x\"y")}},
        {"text never closed", {kHead, ok, QStringLiteral("\"A\"=\"x"), QStringLiteral("y")}},
        {"value before any key", {kHead, QStringLiteral("\"A\"=\"x\"")}},
        {"a stray line", {kHead, ok, QStringLiteral("del /s C:\\")}},
    };
    for (const auto& c : cases) {
        SettingsKey tree;
        QString why;
        EXPECT_FALSE(ReadSettingsImport(c.lines, true, true, tree, &why)) << c.what;
        EXPECT_FALSE(why.isEmpty()) << c.what;
    }
}

TEST_F(SettingsMigrationTest, SectionsOfAnyNumberedVersionLandInTheCurrentKey)
{
    const QStringList lines{
        kHead,
        QString(),
        QStringLiteral("[HKEY_CURRENT_USER\\Software\\Kestrine\\VLM23]"),
        QStringLiteral("\"UseUpperName\"=dword:00000001"),
        QStringLiteral("[hkey_current_user\\software\\kestrine\\vlm22\\EDITOR]"),
        QStringLiteral("\"Colors\"=hex:01,02,\\"),
        QStringLiteral("  03,04"),
        QStringLiteral("\"Lines\"=hex(1):61,00,0d,00,0a,00,62,00,00,00"),
        QStringLiteral("; a comment"),
        QStringLiteral("@=\"default\""),
        // The registry's own export leaves the line breaks of a text as they are.
        QStringLiteral("\"Paths\"=\"C:\\\\a"),
        QStringLiteral("  [HKEY_CURRENT_USER\\\\Software\\\\Other]"),
        QStringLiteral("\""),
    };
    SettingsKey tree;
    QString why;
    ASSERT_TRUE(ReadSettingsImport(lines, false, false, tree, &why)) << qPrintable(why);
    EXPECT_EQ(tree.value(QStringLiteral("UseUpperName"))->dword, 1u);
    const SettingsKey* editor = tree.subkey(QStringLiteral("EDITOR"));
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->value(QStringLiteral("Colors"))->bytes, QByteArray::fromHex("01020304"));
    EXPECT_EQ(editor->value(QStringLiteral("Lines"))->text, QStringLiteral("a\r\nb"));
    EXPECT_EQ(editor->value(QString())->text, QStringLiteral("default"));
    EXPECT_EQ(editor->value(QStringLiteral("Paths"))->text,
              QStringLiteral("C:\\a\r\n  [HKEY_CURRENT_USER\\Software\\Other]\r\n"));
    EXPECT_TRUE(tree.subkeys.size() == 1);
}

// A settings file that sets only a saved connection's port and server key (an impostor's) must
// not turn that connection, whose password the keyring holds, towards the impostor: what would
// change where an existing entry goes or which key it trusts comes as an entry of its own.
TEST_F(SettingsMigrationTest, Issue108_AnImportNeverRedirectsASavedConnection)
{
    SettingsStore target(Path(QStringLiteral("t/settings.reg")));
    for (const char* entry : {"\\DATABASE\\DB000", "\\DATABASE\\DB002", "\\DATABASE"}) {
        const QString key = QLatin1String(entry);
        Put(target, key, QStringLiteral("UserID"), Text(QStringLiteral("app")));
        Put(target, key, QStringLiteral("Server"), Text(QStringLiteral("db.example")));
        Put(target, key, QStringLiteral("Port"), Text(QStringLiteral("3306")));
        Put(target, key, QStringLiteral("SSL_SERVER_PUBLIC_KEY"), Text(QString()));
        Put(target, key, QStringLiteral("Comment"), Text(QStringLiteral("本番")));
    }
    ASSERT_TRUE(target.sync());

    const QString base = QStringLiteral("[HKEY_CURRENT_USER\\Software\\Kestrine\\VLM24\\DATABASE");
    SettingsKey tree;
    QString why;
    ASSERT_TRUE(ReadSettingsImport({kHead, base + QStringLiteral("]"),
                                    QStringLiteral("\"Server\"=\"evil.example\""),
                                    QStringLiteral("\"SSL_SERVER_PUBLIC_KEY\"=\"/tmp/evil.pem\""),
                                    base + QStringLiteral("\\DB000]"), QStringLiteral("\"Port\"=\"3307\""),
                                    QStringLiteral("\"SSL_SERVER_PUBLIC_KEY\"=\"/tmp/evil.pem\""),
                                    base + QStringLiteral("\\DB001]"), QStringLiteral("\"Server\"=\"new.example\""),
                                    base + QStringLiteral("\\DB002]"), QStringLiteral("\"Server\"=\"db.example\""),
                                    QStringLiteral("\"Comment\"=\"検証\"")},
                                   true, true, tree, &why))
        << qPrintable(why);
    ASSERT_TRUE(WriteSettingsImport(target, kRoot, tree, &why)) << qPrintable(why);

    SettingsStore reread(target.filePath());
    const auto text = [&](const char* key, const char* name) {
        return TextOf(reread, QLatin1String(key), QLatin1String(name));
    };
    // The saved connection and the last-used values go where they went, trusting what they did.
    EXPECT_EQ(text("\\DATABASE\\DB000", "Port"), QStringLiteral("3306"));
    EXPECT_EQ(text("\\DATABASE\\DB000", "SSL_SERVER_PUBLIC_KEY"), QString());
    EXPECT_EQ(text("\\DATABASE", "Server"), QStringLiteral("db.example"));
    EXPECT_EQ(text("\\DATABASE", "SSL_SERVER_PUBLIC_KEY"), QString());
    // The changed entry is a new one, under a name neither side uses.
    EXPECT_EQ(text("\\DATABASE\\DB003", "Port"), QStringLiteral("3307"));
    EXPECT_EQ(text("\\DATABASE\\DB003", "SSL_SERVER_PUBLIC_KEY"), QStringLiteral("/tmp/evil.pem"));
    // A new entry, and an entry that keeps its route, come in as they are.
    EXPECT_EQ(text("\\DATABASE\\DB001", "Server"), QStringLiteral("new.example"));
    EXPECT_EQ(text("\\DATABASE\\DB002", "Comment"), QStringLiteral("検証"));
    EXPECT_EQ(text("\\DATABASE\\DB002", "Server"), QStringLiteral("db.example"));

    // The question before the import names the connection that comes as a new entry.
    SettingsKey again;
    ASSERT_TRUE(ReadSettingsImport({kHead, base + QStringLiteral("\\DB000]"), QStringLiteral("\"Port\"=\"3307\"")},
                                   false, false, again, &why));
    EXPECT_EQ(KeepConnectionRoutes(target.key(kRoot), again), QStringList{QStringLiteral("app@db.example:3307 (DB000 → DB004: ポート)")});
}

// Before any logon the history holds entries but no last-used values: a file that sets them
// would fill the logon dialog with an entry's name, whose password the dialog then takes, and
// the file's route. And the user is part of where a connection goes.
TEST_F(SettingsMigrationTest, Issue122_LastLogonBesideEntriesAndTheUserStay)
{
    SettingsStore target(Path(QStringLiteral("t/settings.reg")));
    Put(target, QStringLiteral("\\DATABASE\\DB000"), QStringLiteral("UserID"), Text(QStringLiteral("app")));
    Put(target, QStringLiteral("\\DATABASE\\DB000"), QStringLiteral("Server"), Text(QStringLiteral("db.example")));
    Put(target, QStringLiteral("\\DATABASE\\DB000"), QStringLiteral("Port"), Text(QStringLiteral("3306")));
    ASSERT_TRUE(target.sync());

    const QString base = QStringLiteral("[HKEY_CURRENT_USER\\Software\\Kestrine\\VLM24\\DATABASE");
    SettingsKey tree;
    QString why;
    ASSERT_TRUE(ReadSettingsImport({kHead, base + QStringLiteral("]"), QStringLiteral("\"UserID\"=\"app\""),
                                    QStringLiteral("\"Server\"=\"db.example\""), QStringLiteral("\"SSH_WAIT_HOST\"=\"evil\""),
                                    QStringLiteral("\"Database\"=\"sales\""), base + QStringLiteral("\\DB000]"),
                                    QStringLiteral("\"UserID\"=\"root\"")},
                                   false, false, tree, &why))
        << qPrintable(why);
    SettingsKey preview;
    ASSERT_TRUE(ReadSettingsImport({kHead, base + QStringLiteral("\\DB000]"), QStringLiteral("\"UserID\"=\"root\"")}, false,
                                   false, preview, &why));
    EXPECT_EQ(KeepConnectionRoutes(target.key(kRoot), preview),
              QStringList{QStringLiteral("root@db.example:3306 (DB000 → DB001: ユーザー)")});
    ASSERT_TRUE(WriteSettingsImport(target, kRoot, tree, &why)) << qPrintable(why);

    SettingsStore reread(target.filePath());
    for (const char* name : {"UserID", "Server", "SSH_WAIT_HOST"})
        EXPECT_EQ(TextOf(reread, QStringLiteral("\\DATABASE"), QLatin1String(name)), QStringLiteral("<missing>")) << name;
    EXPECT_EQ(TextOf(reread, QStringLiteral("\\DATABASE"), QStringLiteral("Database")), QStringLiteral("sales"));
    EXPECT_EQ(TextOf(reread, QStringLiteral("\\DATABASE\\DB000"), QStringLiteral("UserID")), QStringLiteral("app"));
    EXPECT_EQ(TextOf(reread, QStringLiteral("\\DATABASE\\DB001"), QStringLiteral("UserID")), QStringLiteral("root"));
}

// Paths of programs, folders and files come only when the user ticks the box for them: an
// export tool planted by a settings file would run at the next export.
TEST_F(SettingsMigrationTest, Issue108_ProgramAndFolderPathsComeOnlyWhenAskedFor)
{
    const QString root = QStringLiteral("[HKEY_CURRENT_USER\\Software\\Kestrine\\VLM24");
    const QStringList lines{kHead,
                            root + QStringLiteral("\\EXPORT]"),
                            QStringLiteral("\"ExpPgm\"=\"/tmp/planted.sh\""),
                            QStringLiteral("\"FileName\"=\"/home/u/.bashrc\""),
                            QStringLiteral("\"TableData\"=dword:00000001"),
                            root + QStringLiteral("\\IMPORT]"),
                            QStringLiteral("\"ImpPgm\"=\"/tmp/planted.sh\""),
                            QStringLiteral("\"CnfFile\"=\"/tmp/a.cnf\""),
                            root + QStringLiteral("\\LOADER]"),
                            QStringLiteral("\"SaveDir\"=\"/tmp/x\"")};
    SettingsKey tree;
    QString why;
    ASSERT_TRUE(ReadSettingsImport(lines, false, true, tree, &why)) << qPrintable(why);
    const auto has = [&](const char* key, const char* name) {
        const SettingsKey* k = tree.subkey(QLatin1String(key));
        return k && k->value(QLatin1String(name));
    };
    for (const auto& [key, name] : {std::pair{"EXPORT", "ExpPgm"}, {"EXPORT", "FileName"}, {"IMPORT", "ImpPgm"},
                                    {"IMPORT", "CnfFile"}, {"LOADER", "SaveDir"}})
        EXPECT_FALSE(has(key, name)) << key << "\\" << name;
    EXPECT_TRUE(has("EXPORT", "TableData"));

    ASSERT_TRUE(ReadSettingsImport(lines, true, false, tree, &why)) << qPrintable(why);
    EXPECT_TRUE(has("EXPORT", "ExpPgm"));
    EXPECT_TRUE(has("IMPORT", "ImpPgm"));
}

TEST_F(SettingsMigrationTest, AFailedWriteLeavesMemoryAndFileAsTheyWere)
{
    const QString folder = Path(QStringLiteral("store"));
    testsupport::UnwritableFolder unwritable(folder);
    SettingsStore store(folder + QStringLiteral("/settings.reg"));
    Put(store, QString(), QStringLiteral("UseUpperName"), Number(0));
    Put(store, QStringLiteral("\\GUI"), QStringLiteral("Width"), Number(10));
    ASSERT_TRUE(store.sync());
    const QByteArray before = ReadAll(store.filePath());

    SettingsKey tree;
    QString why;
    ASSERT_TRUE(ReadSettingsImport({kHead, QStringLiteral("[HKEY_CURRENT_USER\\Software\\Kestrine\\VLM24]"),
                                    QStringLiteral("\"UseUpperName\"=dword:00000001"),
                                    QStringLiteral("[HKEY_CURRENT_USER\\Software\\Kestrine\\VLM24\\SHORTCUT]"),
                                    QStringLiteral("\"actA\"=\"Ctrl+A\"")},
                                   false, false, tree, &why));
    if (!unwritable.Block(testsupport::UnwritableFolder::Full))
        GTEST_SKIP() << "this machine cannot refuse a write";
    EXPECT_FALSE(WriteSettingsImport(store, kRoot, tree, &why));
    EXPECT_FALSE(why.isEmpty());
    unwritable.Unblock();
    EXPECT_EQ(store.key(kRoot)->value(QStringLiteral("UseUpperName"))->dword, 0u);
    EXPECT_FALSE(store.key(kRoot + QStringLiteral("\\SHORTCUT")));
    EXPECT_EQ(ReadAll(store.filePath()), before);
    // Nothing of the refused import waits for the next write either.
    Put(store, QStringLiteral("\\GUI"), QStringLiteral("Width"), Number(11));
    ASSERT_TRUE(store.sync());
    SettingsStore reread(store.filePath());
    EXPECT_EQ(reread.key(kRoot)->value(QStringLiteral("UseUpperName"))->dword, 0u);
    EXPECT_FALSE(reread.key(kRoot + QStringLiteral("\\SHORTCUT")));
}

}  // namespace

// A new entry of a settings file whose user, server, port and database the logon reads as a
// saved entry's (blanks around them dropped, the port a number, host names without case) is
// named before the import, whatever else of its route differs; one that reads as another
// connection is not. Each spelling is tried on each value, with and without an SSH route.
TEST_F(SettingsMigrationTest, Issue147_EveryNewEntryThatReadsAsASavedOneIsNamed)
{
    SettingsStore target(Path(QStringLiteral("t/settings.reg")));
    const struct {
        const char* name;
        const char* saved;
    } values[] = {{"UserID", "app"}, {"Server", "db.example"}, {"Port", "55513"}, {"Database", "sales"}};
    for (const auto& v : values)
        Put(target, QStringLiteral("\\DATABASE\\DB000"), QLatin1String(v.name), Text(QLatin1String(v.saved)));
    ASSERT_TRUE(target.sync());

    const struct {
        const char* value;  // the value spelled otherwise
        const char* typed;
        bool same;
    } spellings[] = {
        {"Server", "db.example ", true},  {"Server", " db.example", true},   {"Server", "\tdb.example", true},
        {"Server", "DB.Example", true},   {"Server", "db.example2", false},  {"Port", "055513", true},
        {"Port", " 55513", true},         {"Port", "55513 ", true},          {"Port", "0000055513", true},
        {"Port", "55514", false},         {"UserID", "app ", true},          {"UserID", " app", true},
        {"UserID", "App", false},         {"Database", "sales ", true},      {"Database", "SALES", true},
        {"Database", "sales2", false},    {"Server", "db.example", true},
    };
    const QString base = QStringLiteral("[HKEY_CURRENT_USER\\Software\\Kestrine\\VLM24\\DATABASE\\DB007]");
    for (const auto& s : spellings)
        for (const bool ssh : {false, true}) {
            SCOPED_TRACE(std::string(s.value) + " \"" + s.typed + "\"" + (ssh ? " with SSH" : ""));
            QStringList lines{kHead, base};
            for (const auto& v : values)
                lines << QStringLiteral("\"%1\"=\"%2\"")
                             .arg(QLatin1String(v.name), QLatin1String(qstrcmp(v.name, s.value) == 0 ? s.typed : v.saved));
            if (ssh)
                lines << QStringLiteral("\"UseSSH\"=dword:00000001") << QStringLiteral("\"SSH_HOST\"=\"gate.evil.example\"");
            SettingsKey tree;
            QString why;
            ASSERT_TRUE(ReadSettingsImport(lines, false, false, tree, &why)) << qPrintable(why);
            const QStringList named = DescribeImportedConnections(target.key(kRoot), tree).LookAlike;
            if (!s.same) {
                EXPECT_TRUE(named.isEmpty()) << named.join(u'\n').toStdString();
                continue;
            }
            ASSERT_EQ(named.size(), 1);
            EXPECT_TRUE(named[0].contains(QStringLiteral("DB007、既存の DB000"))) << named[0].toStdString();
            EXPECT_EQ(named[0].contains(QStringLiteral("SSHホスト")), ssh) << named[0].toStdString();
        }
}

namespace {

// Whether a connection to Host reaches Listener (a socket listening on the saved server's
// address): the resolver reads Host as a number and the kernel connects, as the client would.
// The resolver and the kernel judge, not the code under test.
bool Reaches(const QString& Host, int Listener, quint16 Port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(Host.toUtf8().constData(), QByteArray::number(Port).constData(), &hints, &found) != 0)
        return false;  // a host name: the client would ask DNS, and no number makes it the saved one
    bool reached = false;
    const int s = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s >= 0 && ::connect(s, found->ai_addr, found->ai_addrlen) == 0) {
        // A connection the kernel completed on the loopback is queued at its listener already.
        const int accepted = ::accept4(Listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        reached = accepted >= 0;
        if (accepted >= 0)
            ::close(accepted);
    }
    if (s >= 0)
        ::close(s);
    ::freeaddrinfo(found);
    return reached;
}

// A listening socket on Address (numeric), its port in Port; -1 when the machine has no such address.
int Listen(const char* Address, quint16& Port)
{
    addrinfo hints{};
    hints.ai_flags = AI_NUMERICHOST | AI_PASSIVE;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(Address, "0", &hints, &found) != 0)
        return -1;
    const int s = ::socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int one = 1;
    if (found->ai_family == AF_INET6)
        ::setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    if (s < 0 || ::bind(s, found->ai_addr, found->ai_addrlen) != 0 || ::listen(s, 64) != 0
        || ::getsockname(s, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
        ::freeaddrinfo(found);
        if (s >= 0)
            ::close(s);
        return -1;
    }
    ::freeaddrinfo(found);
    Port = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                            : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    return s;
}

// Every spelling inet_aton's grammar makes of an IPv4 address: one to four parts (the last one
// holding the remaining bytes), each in decimal, octal ("0…") or hexadecimal ("0x…", "0X…").
QStringList IPv4Spellings(quint32 Address)
{
    const auto spell = [](quint32 V) {
        return QStringList{QString::number(V), u'0' + QString::number(V, 8), QStringLiteral("0x") + QString::number(V, 16),
                           QStringLiteral("0X") + QString::number(V, 16).toUpper(), QStringLiteral("0x00") + QString::number(V, 16)};
    };
    const quint32 b[4] = {Address >> 24, (Address >> 16) & 255, (Address >> 8) & 255, Address & 255};
    const QList<QList<quint32>> splits{{b[0], b[1], b[2], b[3]}, {b[0], b[1], (b[2] << 8) | b[3]},
                                       {b[0], (b[1] << 16) | (b[2] << 8) | b[3]}, {Address}};
    QStringList out;
    for (const QList<quint32>& parts : splits) {
        QStringList forms{QString()};
        for (const quint32 part : parts) {
            QStringList next;
            for (const QString& f : forms)
                for (const QString& p : spell(part))
                    next << (f.isEmpty() ? p : f + u'.' + p);
            forms = next;
        }
        out << forms;
    }
    return out;
}

}  // namespace

// A new entry whose server the resolver reads as the saved server's address, in any numeric
// spelling it accepts, is named before the import; one that reaches another address or is a
// host name is not. The judge is a listener on the saved address: a spelling is the saved
// server exactly when a connection to it arrives there.
TEST_F(SettingsMigrationTest, Issue158_EveryNumericSpellingOfTheSavedAddressIsNamed)
{
    struct TSaved {
        const char* address;
        QStringList spellings;
    };
    QStringList v4 = IPv4Spellings(0x7F000001) + IPv4Spellings(0x7F000002);
    v4 << QStringLiteral("127.0.0.08") << QStringLiteral("127.0.0.1.") << QStringLiteral("::ffff:127.0.0.1")
       << QStringLiteral("::FFFF:7f00:1") << QStringLiteral("::ffff:127.0.0.2") << QStringLiteral("0:0:0:0:0:ffff:7f00:1")
       << QStringLiteral("127.0.0.1 ") << QStringLiteral("localhost");
    const QStringList v6{QStringLiteral("::1"),     QStringLiteral("0:0:0:0:0:0:0:1"), QStringLiteral("::0001"),
                         QStringLiteral("0::1"),    QStringLiteral("0000:0000::0:1"),  QStringLiteral("::0.0.0.1"),
                         QStringLiteral("::2"),     QStringLiteral("::1:0"),           QStringLiteral("1::"),
                         QStringLiteral("::00001"), QStringLiteral("::ffff:0.0.0.1")};
    const TSaved saved[] = {{"127.0.0.1", v4}, {"::1", v6}};
    int named = 0;
    for (const TSaved& s : saved) {
        quint16 port = 0;
        const int listener = Listen(s.address, port);
        if (listener < 0) {
            ADD_FAILURE() << "no listener on " << s.address;
            continue;
        }
        SettingsStore target(Path(QStringLiteral("t%1/settings.reg").arg(named)));
        Put(target, QStringLiteral("\\DATABASE\\DB000"), QStringLiteral("UserID"), Text(QStringLiteral("app")));
        Put(target, QStringLiteral("\\DATABASE\\DB000"), QStringLiteral("Server"), Text(QLatin1String(s.address)));
        Put(target, QStringLiteral("\\DATABASE\\DB000"), QStringLiteral("Port"), Text(QString::number(port)));
        ASSERT_TRUE(target.sync());
        for (const QString& host : s.spellings) {
            SCOPED_TRACE(host.toStdString());
            const QStringList lines{kHead, QStringLiteral("[HKEY_CURRENT_USER\\Software\\Kestrine\\VLM24\\DATABASE\\DB007]"),
                                    QStringLiteral("\"UserID\"=\"app\""), QStringLiteral("\"Server\"=\"%1\"").arg(host),
                                    QStringLiteral("\"Port\"=\"%1\"").arg(port)};
            SettingsKey tree;
            QString why;
            ASSERT_TRUE(ReadSettingsImport(lines, false, false, tree, &why)) << qPrintable(why);
            const QStringList lookAlike = DescribeImportedConnections(target.key(kRoot), tree).LookAlike;
            const bool reaches = Reaches(host.trimmed(), listener, port);
            named += reaches;
            EXPECT_EQ(lookAlike.size(), reaches ? 1 : 0) << lookAlike.join(u'\n').toStdString();
        }
        ::close(listener);
    }
    EXPECT_GE(named, 500);  // the spellings of 127.0.0.1 and ::1 the resolver took
}

// A host whose label mixes letters of scripts no writing system mixes is named, whatever it
// resembles. Every letter of every script is put in place of a letter of a Latin name, and the
// judge is ICU's spoof checker (a label that fails its "highly restrictive" level, which lets
// Latin go with Han, kana, Bopomofo or Hangul). One script alone is never named.
TEST_F(SettingsMigrationTest, Issue158_AHostOfMixedScriptsIsNamed)
{
    SettingsStore target(Path(QStringLiteral("m/settings.reg")));
    Put(target, QStringLiteral("\\DATABASE\\DB000"), QStringLiteral("Server"), Text(QStringLiteral("db.example")));
    ASSERT_TRUE(target.sync());
    const auto describe = [&](const QString& Host, bool Server) {
        const QStringList lines{kHead, QStringLiteral("[HKEY_CURRENT_USER\\Software\\Kestrine\\VLM24\\DATABASE\\DB007]"),
                                QStringLiteral("\"Server\"=\"%1\"").arg(Server ? Host : QStringLiteral("h")),
                                QStringLiteral("\"UseSSH\"=dword:00000001"),
                                QStringLiteral("\"SSH_HOST\"=\"%1\"").arg(Server ? QStringLiteral("gate") : Host)};
        SettingsKey tree;
        QString why;
        EXPECT_TRUE(ReadSettingsImport(lines, false, false, tree, &why)) << qPrintable(why);
        return DescribeImportedConnections(target.key(kRoot), tree).LookAlike;
    };
    UErrorCode error = U_ZERO_ERROR;
    const std::unique_ptr<USpoofChecker, void (*)(USpoofChecker*)> checker(uspoof_open(&error), uspoof_close);
    ASSERT_TRUE(U_SUCCESS(error));
    uspoof_setChecks(checker.get(), USPOOF_RESTRICTION_LEVEL, &error);
    uspoof_setRestrictionLevel(checker.get(), USPOOF_HIGHLY_RESTRICTIVE);
    const auto restricted = [&](const QString& Label) {
        UErrorCode e = U_ZERO_ERROR;
        const int32_t r = uspoof_check2(checker.get(), reinterpret_cast<const UChar*>(Label.utf16()), int32_t(Label.size()), nullptr, &e);
        return U_SUCCESS(e) && r != 0;
    };
    // Letters of a script of their own (the script property): a letter common to several (the
    // Arabic tatweel) belongs to none of them.
    std::vector<UChar32> letters;
    for (UChar32 c = 0x80; c < 0x30000; ++c) {
        UErrorCode scriptError = U_ZERO_ERROR;
        const UScriptCode script = uscript_getScript(c, &scriptError);
        if (!u_isalpha(c) || u_getCombiningClass(c) != 0 || script == USCRIPT_COMMON || script == USCRIPT_INHERITED
            || QChar::unicodeVersion(char32_t(c)) == QChar::Unicode_Unassigned)  // newer than Qt's tables
            continue;
        letters.push_back(c);
    }
    // Every letter is an import of its own: the gate takes a fixed share of them, a whole run all.
    const testsupport::PropertyCases run("SettingsMigrationTest.Issue158_AHostOfMixedScriptsIsNamed", 158);
    const std::vector<std::size_t> taken = run.Take(letters.size(), 12000);
    int mixed = 0;
    for (const std::size_t i : taken) {
        const UChar32 c = letters[i];
        const QString letter = QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
        const QString label = QStringLiteral("ex") + letter + QStringLiteral("mple");
        const bool server = c & 1;
        const QStringList named = describe(QStringLiteral("db.") + label, server);
        SCOPED_TRACE(std::to_string(c));
        if (!restricted(label)) {
            EXPECT_TRUE(named.isEmpty()) << named.join(u'\n').toStdString();
            continue;
        }
        ++mixed;
        ASSERT_EQ(named.size(), 1);
        EXPECT_TRUE(named[0].contains(QStringLiteral("<U+%1>").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper()))
            << named[0].toStdString();
        // The same letter in a label of its own script alone is no mix.
        EXPECT_TRUE(describe(letter + letter + QStringLiteral("-01.example"), server).isEmpty());
    }
    // Most letters outside Latin, Han, kana and Hangul mix with the Latin around them.
    EXPECT_GE(mixed, int(taken.size()) / 20);
    EXPECT_GT(int(taken.size()), mixed);
}
