/*
 * Checks how the program's small XML documents are read, written, found by name and sorted. Most
 * tests go through real files: the fixture points the global G_sDataDir at a temporary folder, raw
 * bytes or a command are written there, and the readers' result or exception is compared. The
 * parser test hands bytes straight to ParseVLDoc, and the sort test works on lists in memory, so
 * neither needs the folder. Failures fall into three groups that are kept apart throughout: an
 * envelope that isn't accepted, bytes that can't be read as a document, and a name that can't be
 * used as a file.
 */
#include "core/usercmd.h"
#include "core/vldoc.h"
#include "core/vlfileutil.h"
#include "core/vlsub.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Both texts are compared letter for letter with what the exceptions carry. They are read back
// with fromStdString, so what() has to hold UTF-8.
const QString kVersionMessage = QStringLiteral("このバージョンのファイルには対応していません。");
const QString kFormatMessage = QStringLiteral("指定されたファイルの形式を認識できません。");

// A data folder of its own for each test; G_sDataDir comes back afterwards.
class VLDocTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_saved = G_sDataDir;
        // The closing slash is needed because paths are made by plain concatenation, as in
        // WriteRaw.
        G_sDataDir = m_dir.path() + QLatin1Char('/');
    }
    void TearDown() override { G_sDataDir = m_saved; }
    void WriteRaw(const QString& RelativePath, const QByteArray& Bytes)
    {
        const QString path = G_sDataDir + RelativePath;
        // QFile creates the file but not its folder, so the folder has to exist before the open.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Bytes);
    }
    /// The message a check of the command file gives ("" when accepted).
    QString CheckMessage(const QString& Name, TVLDocMissingVersion Missing = TVLDocMissingVersion::Refused)
    {
        // Only the two document errors become text. An exception of another type leaves the helper
        // and fails the test, so it can't be mistaken for a refusal.
        try {
            ReadUserCommand(Name, Missing);
            return QString();
        } catch (const EVLDocVersion& e) {
            return QString::fromStdString(e.what());
        } catch (const EVLDocFormat& e) {
            return QString::fromStdString(e.what());
        }
    }

    QTemporaryDir m_dir;
    QString m_saved;
};

}  // namespace

TEST_F(VLDocTest, Issue66_EnvelopeVersionsAndFormatsOnRealFiles)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QString refused;      // readers that count a missing version as 99.9
        QString menuBuilder;  // the menus, which count it as 0
    };
    const QString none;
    // Versions up to 2 pass and 2.5 is already too new. "two" is no number and is treated like a
    // missing version: 99.9 is over the limit, 0 is under it. A root of another name or letter
    // case is refused as a wrong version in both modes, even with version 2, while bytes that
    // don't parse give the format message.
    const Case cases[] = {
        {"v1", R"(<VLDOC VLDOC-VERSION="1"><USERCMD SEQ="4"/></VLDOC>)", none, none},
        {"v2", R"(<VLDOC VLDOC-VERSION="2"><USERCMD SEQ="4"/></VLDOC>)", none, none},
        {"v2.0", R"(<VLDOC VLDOC-VERSION="2.0"><USERCMD SEQ="4"/></VLDOC>)", none, none},
        {"v2.5", R"(<VLDOC VLDOC-VERSION="2.5"><USERCMD SEQ="4"/></VLDOC>)", kVersionMessage, kVersionMessage},
        {"v3", R"(<VLDOC VLDOC-VERSION="3"><USERCMD SEQ="4"/></VLDOC>)", kVersionMessage, kVersionMessage},
        {"none", R"(<VLDOC><USERCMD SEQ="4"/></VLDOC>)", kVersionMessage, none},
        {"word", R"(<VLDOC VLDOC-VERSION="two"><USERCMD SEQ="4"/></VLDOC>)", kVersionMessage, none},
        {"lower", R"(<vldoc VLDOC-VERSION="2"><USERCMD SEQ="4"/></vldoc>)", kVersionMessage, kVersionMessage},
        {"otherroot", R"(<XLSDEF VLDOC-VERSION="2"/>)", kVersionMessage, kVersionMessage},
        {"empty", "", kFormatMessage, kFormatMessage},
        {"cut", R"(<VLDOC VLDOC-VERSION="2"><USERCMD SEQ="4" SQL="sel)", kFormatMessage, kFormatMessage},
        {"text", "not xml at all", kFormatMessage, kFormatMessage},
        {"nokind", R"(<VLDOC VLDOC-VERSION="2"><OTHER SEQ="4"/></VLDOC>)", none, none},
        {"spaced", "<VLDOC  VLDOC-VERSION=\"2\" >\n  text <OTHER/>\n <USERCMD\n SQL=\"x\" SEQ=\"4\"/></VLDOC>", none, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case name becomes the file name, so it must be unique. The files stay in the folder,
        // because the listing further down counts them all.
        WriteRaw(QStringLiteral("USERCMD/%1.cmd").arg(QLatin1String(c.name)), c.bytes);
        EXPECT_EQ(CheckMessage(QLatin1String(c.name)), c.refused);
        EXPECT_EQ(CheckMessage(QLatin1String(c.name), TVLDocMissingVersion::Accepted), c.menuBuilder);
    }
    // An accepted envelope gives its content; one without the kind element gives none.
    EXPECT_EQ(ReadUserCommand(QStringLiteral("v2.0"), TVLDocMissingVersion::Refused).Seq, 4);
    // Text, an unrelated element and line breaks inside the tag stand before the attributes here,
    // and none of them hides the number.
    EXPECT_EQ(ReadUserCommand(QStringLiteral("spaced"), TVLDocMissingVersion::Refused).Seq, 4);
    // A missing kind element is no error: the command comes back with number 0.
    EXPECT_EQ(ReadUserCommand(QStringLiteral("nokind"), TVLDocMissingVersion::Refused).Seq, 0);

    // Listing passes every failure over with number 0; the menus' reading takes the file
    // without a version.
    QMap<QString, int> listed;
    for (const TUserCommandEntry& e : ListUserCommands(TVLDocMissingVersion::Refused))
        listed.insert(e.Name, e.Seq);
    // Refused files are still listed, so the count equals the number of cases; only their number
    // falls back to 0.
    EXPECT_EQ(listed.size(), int(std::size(cases)));
    EXPECT_EQ(listed.value("v1"), 4);
    EXPECT_EQ(listed.value("none"), 0);
    EXPECT_EQ(listed.value("empty"), 0);
    EXPECT_EQ(listed.value("cut"), 0);
    for (const TUserCommandEntry& e : ListUserCommands(TVLDocMissingVersion::Accepted)) {
        if (e.Name == QLatin1String("none")) {
            EXPECT_EQ(e.Seq, 4);
        }
    }
}

TEST_F(VLDocTest, Issue66_CommandRoundTripKeepsEveryFieldAndWritesTheEnvelope)
{
    TUserCommand command;
    command.Seq = 12;
    // The name holds each character that would break an attribute if written raw: <, & and the
    // double quote.
    command.Name = QStringLiteral("名前 <&> \"q\"");
    command.ShortCut = 0x6074;
    command.Dialog = true;
    command.SQLWindow = false;
    command.Error = true;
    // An XML reader turns raw line breaks and tabs in an attribute into blanks, so they survive
    // only when written as character references. The literal &amp; must come back as these five
    // characters, not as a single &.
    command.SQL = QStringLiteral("select '&NAME'\r\n  from\t&OWNER.&NAME -- 日本語\n\"x\" <>&amp;\r\n");
    // The folder must not exist yet, or the test would not show that the writer creates it.
    ASSERT_FALSE(QDir(G_sDataDir + QStringLiteral("USERCMD")).exists());
    WriteUserCommand(QStringLiteral("cmd1"), command);

    // The writer made the folder; the file is the envelope with the attributes in order.
    QFile file(G_sDataDir + QStringLiteral("USERCMD/cmd1.cmd"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith(R"(<VLDOC VLDOC-VERSION="2"><USERCMD SEQ="12" NAME=")")) << bytes.constData();
    EXPECT_FALSE(bytes.contains("<?xml"));
    // The leading blank and the equals sign keep " SQL=" from matching SQLWINDOW. 24692 is 0x6074
    // in decimal. An attribute that is absent gives -1, which breaks the rising order; SEQ, as the
    // first, is covered by the startsWith check above.
    const QList<qsizetype> order = {bytes.indexOf(" SEQ="), bytes.indexOf(" NAME="), bytes.indexOf(" SHORTCUT=\"24692\""),
                                    bytes.indexOf(" DIALOG=\"1\""), bytes.indexOf(" SQLWINDOW=\"0\""),
                                    bytes.indexOf(" ERROR=\"1\""), bytes.indexOf(" SQL=")};
    for (int i = 1; i < order.size(); ++i)
        EXPECT_LT(order[i - 1], order[i]) << i;

    const TUserCommand back = ReadUserCommand(QStringLiteral("cmd1"), TVLDocMissingVersion::Refused);
    EXPECT_EQ(back.Seq, command.Seq);
    EXPECT_EQ(back.Name, command.Name);
    EXPECT_EQ(back.ShortCut, command.ShortCut);
    EXPECT_EQ(back.Dialog, command.Dialog);
    EXPECT_EQ(back.SQLWindow, command.SQLWindow);
    EXPECT_EQ(back.Error, command.Error);
    EXPECT_EQ(back.SQL, command.SQL);
}

TEST_F(VLDocTest, Issue66_FoldersAndFilesAreFoundWhateverTheirLetterCase)
{
    // Copied from another installation: folder and file in other case.
    WriteRaw(QStringLiteral("UserCmd/Mixed.CMD"), R"(<VLDOC VLDOC-VERSION="2"><USERCMD SEQ="7"/></VLDOC>)");
    // The listed name keeps the spelling on disk and loses its extension, whatever the case of
    // that extension.
    EXPECT_EQ(ListVLDocs(TVLDocKind::UserCmd), QStringList({"Mixed"}));
    EXPECT_EQ(ReadUserCommand(QStringLiteral("mixed"), TVLDocMissingVersion::Refused).Seq, 7);

    // Writing under a name of other case replaces that file; no second folder or file appears.
    TUserCommand command;
    command.Seq = 9;
    command.SQL = QStringLiteral("select 1");
    WriteUserCommand(QStringLiteral("MIXED"), command);
    // Exact lists are compared, so a second USERCMD folder or a MIXED.cmd beside the old file
    // would fail here.
    EXPECT_EQ(QDir(G_sDataDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList({"UserCmd"}));
    EXPECT_EQ(QDir(G_sDataDir + QStringLiteral("UserCmd")).entryList(QDir::Files), QStringList({"Mixed.CMD"}));
    EXPECT_EQ(ReadUserCommand(QStringLiteral("Mixed"), TVLDocMissingVersion::Refused).Seq, 9);

    // The other kinds' folders keep their one spelling.
    EXPECT_EQ(VLDocFolder(TVLDocKind::XlsDef), G_sDataDir + QStringLiteral("xlsdef/"));
    EXPECT_EQ(VLDocFolder(TVLDocKind::DataGen), G_sDataDir + QStringLiteral("DATAGEN/"));
    // This must come after the two folder checks: once XLSDEF exists on disk, its spelling
    // replaces the default xlsdef/, and the path takes the file's own spelling as well.
    WriteRaw(QStringLiteral("XLSDEF/a.DEF"), R"(<VLDOC VLDOC-VERSION="2"><XLSDEF/></VLDOC>)");
    EXPECT_EQ(VLDocPath(TVLDocKind::XlsDef, QStringLiteral("A")), G_sDataDir + QStringLiteral("XLSDEF/a.DEF"));
}

TEST_F(VLDocTest, Issue66_NamesThatLeaveTheFolderAreRefusedLikeInvalidFileNames)
{
    TUserCommand command;
    command.SQL = QStringLiteral("select 1");
    // The backslash is refused although Linux allows it in a file name. "../evil" would land in
    // the data folder itself, which is why the check below looks there and includes hidden
    // entries. It also shows that a refused name doesn't even create USERCMD.
    for (const QString& name : {QStringLiteral("../evil"), QStringLiteral("a/b"), QStringLiteral("a\\b"),
                                QStringLiteral(".hidden"), QStringLiteral(".."), QString()}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_THROW(WriteUserCommand(name, command), EFileError);
    }
    // Nothing was written, in the folder or beside it.
    EXPECT_TRUE(QDir(G_sDataDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    EXPECT_THROW(ReadUserCommand(QStringLiteral("../evil"), TVLDocMissingVersion::Refused), EFileError);
    // An ordinary name with dots, blanks and Japanese stays one file.
    WriteUserCommand(QStringLiteral("表 a.b c"), command);
    // The extension is appended to the whole name; nothing after the dot in "a.b c" is taken for
    // an extension and replaced.
    EXPECT_TRUE(QFile::exists(G_sDataDir + QStringLiteral("USERCMD/表 a.b c.cmd")));
}

TEST(Issue66_SortUserCommands, NameOrderThenTheExchangeSortByNumber)
{
    struct Case {
        QList<TUserCommandEntry> in;
        QStringList out;
    };
    // The sort by number is not stable, and the expected orders depend on that. With A 2, B 2, C
    // 1, position 0 swaps A with C, giving C, B, A, and the equal B and A then stay put. A stable
    // sort would give C, A, B.
    const Case cases[] = {
        {{{"B", 1}, {"A", 2}, {"C", 1}}, {"B", "C", "A"}},
        {{{"A", 2}, {"B", 2}, {"C", 1}}, {"C", "B", "A"}},
        {{{"A", 1}, {"B", 1}, {"C", 0}}, {"C", "B", "A"}},
        {{{"b", 0}, {"A", 0}, {"c", 0}}, {"A", "b", "c"}},
        {{{"x", -1}, {"y", 5}}, {"x", "y"}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        // Sorting happens in place, so each case works on a copy.
        QList<TUserCommandEntry> entries = c.in;
        SortUserCommands(entries);
        QStringList names;
        for (const auto& e : entries)
            names << e.Name;
        EXPECT_EQ(names, c.out);
    }
}

// What the reader keeps of a document: the kind element's attributes in the file's order with
// their references resolved, its child elements in order at every depth, and only a direct child
// of the envelope as the kind element; declarations, comments, instructions and text around
// elements are passed over, and anything after the envelope makes the file unreadable.
TEST(VLDocParse, ElementsAttributesAndWhatIsPassedOver)
{
    // Writes an element as Name(attribute=value;children), so one string comparison covers names,
    // values, order and depth: an E with N="1" and a child D gives E(N=1;D()). A lambda can't
    // refer to itself by name, so it receives itself as the second argument.
    const auto shape = [](const TVLDocElement& e, const auto& self) -> QString {
        QString s = e.Name + u'(';
        for (const auto& [name, value] : e.Attributes)
            s += name + u'=' + value + u';';
        for (const TVLDocElement& child : e.Children)
            s += self(child, self);
        return s + u')';
    };
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* kind;
        QString expected;  // the kind element's shape; "none", or the error
    };
    // Z, A, M shows that attributes aren't sorted. The prefix p is never declared, yet the name is
    // accepted as written. In the second-root and trailing-text cases USERCMD is already complete
    // when the error comes, so the parser has to read to the end before it returns anything.
    const Case cases[] = {
        {"order and depth",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- saved -->\n<VLDOC VLDOC-VERSION=\"2\"><?note x?>"
         "<XLSDEF Z=\"1\" A=\"2\" M=\"3\">text<C X=\"&lt;&amp;&#13;&#10;&#9;&quot;日本\"><D/><!-- c --><E N=\"1\"/></C>"
         "<C/></XLSDEF></VLDOC>",
         "XLSDEF", QStringLiteral("XLSDEF(Z=1;A=2;M=3;C(X=<&\r\n\t\"日本;D()E(N=1;))C())")},
        {"first of two", R"(<VLDOC VLDOC-VERSION="2"><USERCMD SEQ="1"/><USERCMD SEQ="2"/></VLDOC>)", "USERCMD",
         QStringLiteral("USERCMD(SEQ=1;)")},
        {"not a direct child", R"(<VLDOC VLDOC-VERSION="2"><X><USERCMD SEQ="1"/></X></VLDOC>)", "USERCMD",
         QStringLiteral("none")},
        {"prefixed name as written", R"(<VLDOC VLDOC-VERSION="2"><p:USERCMD p:SEQ="1"/></VLDOC>)", "p:USERCMD",
         QStringLiteral("p:USERCMD(p:SEQ=1;)")},
        {"internal entity", "<!DOCTYPE VLDOC [<!ENTITY who \"me &amp; you\">]><VLDOC VLDOC-VERSION=\"2\"><USERCMD NAME=\"&who;\"/></VLDOC>",
         "USERCMD", QStringLiteral("USERCMD(NAME=me & you;)")},
        {"second root", R"(<VLDOC VLDOC-VERSION="2"><USERCMD/></VLDOC><VLDOC/>)", "USERCMD", kFormatMessage},
        {"text after the root", R"(<VLDOC VLDOC-VERSION="2"><USERCMD/></VLDOC>tail)", "USERCMD", kFormatMessage},
        {"unclosed child", R"(<VLDOC VLDOC-VERSION="2"><USERCMD><X></USERCMD></VLDOC>)", "USERCMD", kFormatMessage},
        {"repeated attribute", R"(<VLDOC VLDOC-VERSION="2"><USERCMD A="1" A="2"/></VLDOC>)", "USERCMD", kFormatMessage},
        {"undeclared entity", R"(<VLDOC VLDOC-VERSION="2"><USERCMD A="&nope;"/></VLDOC>)", "USERCMD", kFormatMessage},
        {"comment only", "<!-- nothing -->", "USERCMD", kFormatMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString got;
        try {
            const auto kind = ParseVLDoc(c.bytes, QLatin1String(c.kind), TVLDocMissingVersion::Refused);
            // An accepted document without the kind element gives an empty result rather than an
            // exception, which is why "none" is separate from the error texts.
            got = kind ? shape(*kind, shape) : QStringLiteral("none");
        } catch (const std::runtime_error& e) {
            got = QString::fromStdString(e.what());
        }
        EXPECT_EQ(got, c.expected) << qPrintable(got);
    }
}
