/*
 * Records keystrokes in an editor, replays them into another one and checks the macro file format.
 * The editors share the global G_MacroList, which moves between idle, recording and waiting: a
 * recording or a load leaves records in it, ExecMacro plays them, and cancelling a recording
 * empties it. As the list outlives every test, the fixture resets it before and after each one.
 * Further tests cover editors destroyed while a macro is recorded or replayed, and the mapping
 * between virtual keys and Qt keys.
 */
#include "ui/vlmacro.h"

#include "core/vlfileutil.h"
#include "ui/vlmemo.h"

#include <QAction>
#include <QFile>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// What one press of A records; the file tests load this same record from text.
constexpr TKeyMacroData KeyDownA{CN_KEYDOWN, 65, 0x1E0001, 0, 0, 0};

// Two editors in one active window, both on the program's macro list, which each test starts
// empty and idle.
class MacroTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* layout = new QHBoxLayout(&window);
        first = new TvlMemo(&window);
        second = new TvlMemo(&window);
        layout->addWidget(first);
        layout->addWidget(second);
        window.resize(800, 300);
        window.show();
        window.activateWindow();
        // setFocus takes effect only in an active window, so the tests must not start before this
        // one is.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        ResetList();
    }
    // The editors die with the window member, after this call, and so find the list already idle.
    void TearDown() override { ResetList(); }
    static void ResetList()
    {
        // Since there is one list for the whole program, an editor made just for this can reset
        // it, whatever became of the test's own editors.
        TvlMemo scratch;
        scratch.CancelMacroExec();
        scratch.BeginMacroRec();   // from any idle state: cleared and recording
        scratch.CancelMacroRec();  // cleared and idle
        ASSERT_EQ(G_MacroList->Status(), msNone);
    }
    static std::vector<TKeyMacroData> Records()
    {
        // A copy, so a test can hold the records while the list goes on changing.
        std::vector<TKeyMacroData> r;
        for (int i = 0; i < G_MacroList->Count(); ++i)
            r.push_back((*G_MacroList)[i]);
        return r;
    }
    QString WriteFile(const QByteArray& Bytes)
    {
        // The counter gives each file of a test a name of its own: m1.vlmcr, m2.vlmcr and so on.
        // The QFile is closed on return, so the bytes are on disk before the caller loads the
        // path.
        const QString path = dir.filePath(QStringLiteral("m%1.vlmcr").arg(++files));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Bytes);
        return path;
    }
    static QByteArray ReadFile(const QString& Path)
    {
        QFile f(Path);
        // A file that cannot be opened reads as empty and so fails a comparison with expected
        // content.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QWidget window;
    TvlMemo* first = nullptr;
    TvlMemo* second = nullptr;
    QTemporaryDir dir;
    int files = 0;
};

TEST_F(MacroTest, TypingAbRecordsKeyDownsAndCharactersAndReplaysIntoAnotherEditor)
{
    first->setFocus();
    first->BeginMacroRec();
    QTest::keyClicks(first, QStringLiteral("ab"));
    first->EndMacroRec();
    EXPECT_EQ(first->text(), QStringLiteral("ab"));
    // Each typed letter leaves two records, the key down with the code of the key (65) and the
    // character produced (97).
    const std::vector<TKeyMacroData> expected{KeyDownA,
                                              {CN_CHAR, 97, 0x1E0001, 0, 0, 0},
                                              {CN_KEYDOWN, 66, 0x300001, 0, 0, 0},
                                              {CN_CHAR, 98, 0x300001, 0, 0, 0}};
    EXPECT_EQ(Records(), expected);
    EXPECT_EQ(G_MacroList->Status(), msWaiting);

    second->setText(QStringLiteral("xy"));
    // The replay types at the caret of the receiving editor: between x and y, "ab" gives "xaby".
    // The letters appear once although each has two records.
    second->setCursorPosition(0, 1);
    second->ExecMacro();
    EXPECT_EQ(second->text(), QStringLiteral("xaby"));
    // Replaying does not use the records up; the list is ready for another run.
    EXPECT_EQ(G_MacroList->Status(), msWaiting);
}

TEST_F(MacroTest, KeysTypedIntoAnyEditorGoToTheOneList)
{
    first->BeginMacroRec();
    second->setFocus();
    QTest::keyClick(second, Qt::Key_Z);
    // The recording was begun in one editor and the key typed into the other, yet its key down and
    // its character both arrive.
    EXPECT_EQ(G_MacroList->Count(), 2);
    EXPECT_EQ(G_MacroList->Status(), msRecording);
    first->CancelMacroRec();
    EXPECT_EQ(G_MacroList->Count(), 0);
    EXPECT_EQ(G_MacroList->Status(), msNone);
}

TEST_F(MacroTest, CtrlHomeReplaysWithCtrl)
{
    first->setText(QStringLiteral("one\ntwo"));
    first->setFocus();
    first->setCursorPosition(1, 2);
    first->BeginMacroRec();
    QTest::keyClick(first, Qt::Key_Home, Qt::ControlModifier);
    first->EndMacroRec();
    const std::vector<TKeyMacroData> r = Records();
    ASSERT_FALSE(r.empty());
    // Just the last record is compared, because pressing Ctrl may leave records in front of it.
    // The 0x80 in the fifth field is the state that makes the replay press Ctrl with Home.
    EXPECT_EQ(r.back(), (TKeyMacroData{CN_KEYDOWN, 0x24, 0x01470001, 0, 0x80, 0}));

    second->setText(QStringLiteral("one\ntwo\nthree"));
    second->setCursorPosition(2, 3);
    second->ExecMacro();
    // Values no caret can have, so a position that was never filled in cannot pass for row 0.
    int line = -1, index = -1;
    second->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 0);   // Home alone would stay on row 2
    EXPECT_EQ(index, 0);
}

TEST_F(MacroTest, InputMethodTextIsOneRecordPerCharacterWithoutCharacterRecords)
{
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Escape);   // QTest leaves the last test's Ctrl in the modifier state
    first->BeginMacroRec();
    QInputMethodEvent ev;
    // One commit of two characters has to become two records, holding the UTF-16 codes 0x65E5 and
    // 0x672C.
    ev.setCommitString(QStringLiteral("日本"));
    QCoreApplication::sendEvent(first, &ev);
    QTest::keyClick(first, Qt::Key_C);   // a key typed after it keeps its character record
    first->EndMacroRec();
    const std::vector<TKeyMacroData> expected{{WM_IME_CHAR, 0x65E5, 1, 0, 0, 0},
                                              {WM_IME_CHAR, 0x672C, 1, 0, 0, 0},
                                              {CN_KEYDOWN, 67, 0x2E0001, 0, 0, 0},
                                              {CN_CHAR, 99, 0x2E0001, 0, 0, 0}};
    EXPECT_EQ(Records(), expected);
    second->ExecMacro();
    EXPECT_EQ(second->text(), QStringLiteral("日本c"));
}

TEST_F(MacroTest, FileLineLoadsAsKeyDownAndSavesBackByteForByte)
{
    // 48384 is CN_KEYDOWN and 1966081 is 0x1E0001 (30 * 65536 + 1), so the line is KeyDownA
    // written in decimal. Saving must give back the quotes, the commas and the CR LF as well.
    const QByteArray line = "\"48384\",\"65\",\"1966081\",\"0\",\"0\",\"0\"\r\n";
    EXPECT_TRUE(first->LoadMacroFile(WriteFile(line)));
    EXPECT_EQ(Records(), std::vector<TKeyMacroData>{KeyDownA});
    EXPECT_EQ(G_MacroList->Status(), msWaiting);
    const QString out = dir.filePath(QStringLiteral("out.vlmcr"));
    first->SaveMacroFile(out);
    EXPECT_EQ(ReadFile(out), line);
}

TEST_F(MacroTest, SavedFileKeepsSignAndWidthOfEachField)
{
    TvlMacroList& list = *G_MacroList;
    first->BeginMacroRec();
    // The values sit at the edge of their widths. The third field is signed: 0xC0480001 is
    // 3225944065, less 4294967296 gives the -1069023231 in the file. The others are written
    // unsigned, 0x81 as 129 and not as a negative number.
    list.Add(TKeyMacroData{CN_KEYDOWN, 0xFFFF, int32_t(0xC0480001u), 0x81, 0x80, 0xFF});
    const QString out = dir.filePath(QStringLiteral("signs.vlmcr"));
    first->SaveMacroFile(out);   // ends the recording
    EXPECT_EQ(list.Status(), msWaiting);
    EXPECT_EQ(ReadFile(out), QByteArray("\"48384\",\"65535\",\"-1069023231\",\"129\",\"128\",\"255\"\r\n"));
    ASSERT_TRUE(first->LoadMacroFile(out));
    EXPECT_EQ(list[0], (TKeyMacroData{CN_KEYDOWN, 0xFFFF, int32_t(0xC0480001u), 0x81, 0x80, 0xFF}));
}

TEST_F(MacroTest, LoadingFollowsTheFileRules)
{
    struct Case {
        const char* Name;
        QByteArray Content;
        bool Result;
        std::vector<TKeyMacroData> Records;
    };
    // The cut fields keep their low bits: 65601 - 65536 = 65, 4296933377 - 4294967296 = 1966081,
    // and 384 is 0x180, which leaves 0x80. Numbers may be decimal, $ hex or 0x hex, with or
    // without quotes, and the last line needs no line end.
    const Case cases[] = {
        {"five fields", "\"48384\",\"65\",\"1966081\",\"0\",\"0\"\r\n", false, {}},
        {"empty file", "", false, {}},
        {"empty field", "\"48384\",\"\",\"1966081\",\"0\",\"0\",\"0\"\r\n", false, {}},
        {"not a number", "\"48384\",\"6a5\",\"1966081\",\"0\",\"0\",\"0\"\r\n", false, {}},
        {"a bad second line clears the first", "\"48384\",\"65\",\"1966081\",\"0\",\"0\",\"0\"\r\nx\r\n", false, {}},
        {"char code cut to 16 bits", "\"48384\",\"65601\",\"1966081\",\"0\",\"0\",\"0\"\r\n", true,
         {{CN_KEYDOWN, 65, 0x1E0001, 0, 0, 0}}},
        {"unquoted, hex and blanks", "48384, $41 ,0x1E0001,0,0,0\n", true, {KeyDownA}},
        {"key state cut to 8 bits, key data to 32", "\"48384\",\"65\",\"4296933377\",\"384\",\"0\",\"0\"", true,
         {{CN_KEYDOWN, 65, 0x1E0001, 0x80, 0, 0}}},
        {"byte-order mark", "\xEF\xBB\xBF\"48386\",\"97\",\"1966081\",\"0\",\"0\",\"0\"\r\n", true,
         {{CN_CHAR, 97, 0x1E0001, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(first->LoadMacroFile(WriteFile(c.Content)), c.Result);
        EXPECT_EQ(Records(), c.Records);
        // A refused file also ends in the waiting state, with an empty list. Each case starts from
        // what the one before left, so the record check also shows that a load in this state
        // replaces the old records.
        EXPECT_EQ(G_MacroList->Status(), msWaiting);
    }
}

TEST_F(MacroTest, LoadedCharacterRecordTypesItsCharacter)
{
    ASSERT_TRUE(first->LoadMacroFile(WriteFile("\"48386\",\"97\",\"1966081\",\"0\",\"0\",\"0\"\r\n")));
    // A character record needs no key down before it to type its character.
    second->ExecMacro();
    EXPECT_EQ(second->text(), QStringLiteral("a"));
}

TEST_F(MacroTest, LoadingWhileRecordingAppendsToTheRecords)
{
    first->setFocus();
    first->BeginMacroRec();
    QTest::keyClick(first, Qt::Key_A);
    EXPECT_TRUE(first->LoadMacroFile(WriteFile("\"48386\",\"98\",\"3145729\",\"0\",\"0\",\"0\"\r\n")));
    // Two records from the typed key and one from the file. During a recording the load adds to
    // the list instead of replacing it, and it also ends the recording.
    EXPECT_EQ(G_MacroList->Count(), 3);
    EXPECT_EQ(G_MacroList->Status(), msWaiting);
}

TEST_F(MacroTest, MissingFileReachesTheCallerAndEndsTheLoad)
{
    EXPECT_THROW(first->LoadMacroFile(dir.filePath(QStringLiteral("none.vlmcr"))), EFileError);
    // The exception must not leave the list stuck in the middle of a load.
    EXPECT_EQ(G_MacroList->Status(), msWaiting);
}

TEST_F(MacroTest, SavingWithoutRecordsCreatesNoFile)
{
    const QString out = dir.filePath(QStringLiteral("empty.vlmcr"));
    first->SaveMacroFile(out);
    // The second save meets a recording that has no records yet; like the idle list before it, it
    // must write nothing.
    first->BeginMacroRec();
    first->SaveMacroFile(out);
    EXPECT_FALSE(QFile::exists(out));
}

TEST_F(MacroTest, BeginIsIgnoredWhileRecordingAndReplayNeedsRecords)
{
    first->setFocus();
    first->BeginMacroRec();
    QTest::keyClick(first, Qt::Key_A);
    first->BeginMacroRec();   // no restart: the key stays recorded
    EXPECT_EQ(G_MacroList->Count(), 2);
    second->ExecMacro();      // still recording: nothing is replayed
    EXPECT_EQ(second->text(), QString());
    first->EndMacroRec();
    // Ending twice is allowed and leaves the list waiting.
    first->EndMacroRec();
    EXPECT_EQ(G_MacroList->Status(), msWaiting);
}

TEST_F(MacroTest, EditorDestroyedWhileRecordingEndsTheRecording)
{
    auto* memo = new TvlMemo(&window);
    memo->BeginMacroRec();
    ASSERT_EQ(G_MacroList->Status(), msRecording);
    delete memo;
    // The list outlives the editor, so without this step it would stay recording with no editor
    // left to end it.
    EXPECT_EQ(G_MacroList->Status(), msWaiting);
}

TEST_F(MacroTest, CommandClosingTheEditorDuringReplayEndsTheReplay)
{
    // F9 is a window command that closes the editor being replayed into; the records after it
    // must not be replayed anywhere.
    auto* memo = new TvlMemo(&window);
    window.layout()->addWidget(memo);
    memo->show();
    auto* close = new QAction(&window);
    close->setShortcut(Qt::Key_F9);
    window.addAction(close);
    // memo is captured by reference, so the test sees it become null once the command has run. The
    // editor is deleted inside its own ExecMacro call, which therefore may not touch a member
    // after a replayed record has closed it.
    QObject::connect(close, &QAction::triggered, &window, [&memo] {
        delete memo;
        memo = nullptr;
    });
    memo->setFocus();
    memo->BeginMacroRec();
    QTest::keyClick(memo, Qt::Key_X);
    memo->EndMacroRec();
    // Added by hand, since pressing F9 during the recording would already close the editor.
    G_MacroList->Add(TKeyMacroData{CN_KEYDOWN, 0x78, 0x430001, 0, 0, 0});   // F9
    G_MacroList->Add(TKeyMacroData{CN_CHAR, 'y', 0x150001, 0, 0, 0});
    memo->ExecMacro();
    EXPECT_EQ(memo, nullptr);
    EXPECT_EQ(G_MacroList->Status(), msWaiting);
    first->setFocus();
    // F9 is in the list again here; memo is null by now, and deleting a null pointer does nothing.
    first->ExecMacro();   // the list is intact and replays in full elsewhere
    EXPECT_EQ(first->text(), QStringLiteral("xy"));
}

TEST_F(MacroTest, WrapAroundSearchKeepsARecordingGoing)
{
    // The wrap-around tries the search on a hidden editor that is destroyed right after.
    first->setText(QStringLiteral("emp x"));
    // The caret stands at the end of the text, behind the one match, so the search has to wrap
    // around to find it.
    first->setCursorPosition(0, 5);
    first->SetSearchValue(QStringLiteral("emp"));
    first->SetResearch(true);
    first->BeginMacroRec();
    EXPECT_EQ(first->NextSearch(), 6);
    // Destroying the editor that records ends a recording; the hidden one did not begin it, so its
    // end must change nothing.
    EXPECT_EQ(G_MacroList->Status(), msRecording);
}

TEST(VirtualKeys, EveryCodeComesBackFromItsQtKey)
{
    int known = 0;
    for (int vk = 1; vk < 256; ++vk) {
        Qt::KeyboardModifiers mods;
        // The modifiers go back in together with the key, because the key alone may not be enough
        // to tell one virtual key from another.
        const int key = QtKeyOfVirtualKey(uint16_t(vk), &mods);
        if (!key)
            continue;
        ++known;
        SCOPED_TRACE(vk);
        EXPECT_EQ(VirtualKeyOfQtKey(key, mods).VK, vk);
    }
    // Codes without a Qt key are skipped above, so a mapping that answered 0 throughout would pass
    // unnoticed without this lower bound.
    EXPECT_GT(known, 90);
}

}   // namespace
