/*
 * Puts the same entries into several kinds of list and expects every search routine to give the
 * same answer for the same case. A search starts after the current entry, runs to the end, wraps
 * to the top and tries the current entry last. A hit becomes current and the search edit has the
 * focus; a miss shows a message and moves nothing. A timer closes the message boxes, since the
 * routine under test blocks while one is open, and collects their texts for the checks.
 */
#include "ui/findnext.h"

#include "core/vloption.h"
#include "core/vlsub.h"
#include "ui/vlchklst.h"
#include "ui/vlctrls.h"
#include "ui/vlgrid.h"
#include "ui/vllistview.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The same five entries in every kind of list. The statement-history lists carry them in the
// statement files, not in the captions.
const QStringList C_Entries{QStringLiteral("alpha"), QStringLiteral("XABCY"), QStringLiteral("ＡＢＣ"),
                            QStringLiteral("beta"), QStringLiteral("abc end")};

// Adapts one list to the common table. SetCurrent and Current speak in entry indexes from 0,
// whatever rows the widget itself counts; Run also gets the case's index, which only the grid
// uses.
struct TTarget {
    const char* Name;
    std::function<void(int)> SetCurrent;  // -1: no current entry
    std::function<int()> Current;
    std::function<void(TvlStrEdit*, int Current)> Run;
    // Marks the lists whose text comes from statement files, so that a case can take a file away
    // and expect another answer.
    bool History = false;
};

struct TCase {
    const char* Name;
    int Current;
    QString Find;
    int Hit;             // -1: the message, nothing moves
    int DeletedFile = -1;  // statement file removed before the search (history lists only)
    // -2 means the same answer as Hit; -1 could not serve for that, because it already stands for
    // not found.
    int HistoryHit = -2;   // the history lists' answer when it differs
};

class FindNextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Temp.isValid());
        G_Option.TempDir = Temp.path() + QLatin1Char('/');
        auto* layout = new QVBoxLayout(&Window);
        Edit = new TvlStrEdit(&Window);
        ListBox = new QListWidget(&Window);
        CheckList = new TvlCheckListBox(&Window);
        View = new TvlListView(&Window);
        Log = new TvlListView(&Window);
        Grid = new TvlStringGrid(&Window);
        for (QWidget* w : std::initializer_list<QWidget*>{Edit, ListBox, CheckList, View, Log, Grid})
            layout->addWidget(w);

        View->setColumnCount(3);  // the items fill only two of them
        Log->setColumnCount(2);
        Grid->SetColCount(3);
        // One row more than there are entries, because row 0 is the heading. The heading contains
        // "abc", so a search that wrongly included that row would stop there.
        Grid->SetRowCount(C_Entries.size() + 1);
        Grid->SetHeader({QString(), QStringLiteral("abc 見出し"), QString()});
        G_slSQLLogIdx.clear();
        G_slSQLLogFIdx.clear();
        for (int i = 0; i < C_Entries.size(); ++i) {
            const QString& e = C_Entries[i];
            ListBox->addItem(e);
            CheckList->AddItem(e);
            new QTreeWidgetItem(View, {QStringLiteral("行%1").arg(i), e});
            // Neither caption contains any of the searched texts, so a hit in these two lists can
            // come only from the files.
            new QTreeWidgetItem(Log, {QStringLiteral("履歴%1").arg(i), QStringLiteral("2026/12/13")});
            Grid->SetCells(1, i + 1, e);
            G_slSQLLogIdx << QStringLiteral("SQLLOG%1.SQL").arg(i);
            // A favourites line holds the file name, a blank and a title, while a history line is
            // the bare name; the search has to take the name off the front.
            G_slSQLLogFIdx << QStringLiteral("SQLLOGF%1.SQL お気に入り%1").arg(i);
            for (const QString& name : {G_slSQLLogIdx.last(), QStringLiteral("SQLLOGF%1.SQL").arg(i)}) {
                QFile f(QDir(Temp.path()).filePath(name));
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                // The entry stands in the third line, after CRLF breaks, so reading only the first
                // line of a statement would miss it.
                f.write(QStringLiteral("select *\r\nfrom t\r\nwhere c = '%1'\r\n").arg(e).toUtf8());
            }
        }
        Window.show();
        // QApplication::focusWidget is null while no window of the application is active, so the
        // focus checks need an active window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));

        // Every message box is read and closed.
        Answerer.setInterval(5);
        // Runs inside the message box's own event loop. A box that is not visible yet is left for
        // the next tick, and one without the expected label is recorded as "?", so it still counts
        // as a message.
        QObject::connect(&Answerer, &QTimer::timeout, [this] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box || !box->isVisible())
                return;
            auto* label = box->findChild<QLabel*>(QStringLiteral("Message"));
            Messages << (label ? label->text() : QStringLiteral("?"));
            if (auto* ok = box->findChild<QAbstractButton*>(QStringLiteral("OK")))
                ok->click();
        });
        Answerer.start();
    }

    void TearDown() override
    {
        // Stopped first, so that no later tick touches the fixture. The index lists are global and
        // name files that vanish with the temporary folder.
        Answerer.stop();
        G_slSQLLogIdx.clear();
        G_slSQLLogFIdx.clear();
    }

    std::vector<TTarget> Targets()
    {
        auto listCurrent = [](QListWidget* l) {
            return [l](int i) {
                l->setCurrentRow(i);
                if (i < 0)
                    l->setCurrentItem(nullptr);
            };
        };
        auto viewCurrent = [](TvlListView* v) {
            return [v](int i) { v->setCurrentItem(i < 0 ? nullptr : v->topLevelItem(i)); };
        };
        auto viewIndex = [](TvlListView* v) {
            // Without a current item the answer is -1, the same value that SetCurrent takes for
            // none.
            return [v] { return v->currentItem() ? v->indexOfTopLevelItem(v->currentItem()) : -1; };
        };
        // The grid cannot be without a current row, so -1 focuses row 1, but the search is still
        // given row 0 and begins with the first entry. Index 3, "beta", is row 4.
        return {
            {"ListBox", listCurrent(ListBox), [this] { return ListBox->currentRow(); },
             [this](TvlStrEdit* e, int) { FindNextInListBox(e, ListBox); }},
            {"CheckListBox", listCurrent(CheckList), [this] { return CheckList->currentRow(); },
             [this](TvlStrEdit* e, int) { FindNextInCheckListBox(e, CheckList); }},
            {"ListView", viewCurrent(View), viewIndex(View),
             [this](TvlStrEdit* e, int) { FindNextInListView(e, View); }},
            {"SQLLogHistory", viewCurrent(Log), viewIndex(Log),
             [this](TvlStrEdit* e, int) { FindNextInSQLLog(e, Log, 1); }, true},
            {"SQLLogFavourites", viewCurrent(Log), viewIndex(Log),
             [this](TvlStrEdit* e, int) { FindNextInSQLLog(e, Log, 2); }, true},
            // The grid's rows 1..5 hold the entries; the caller passes the current row.
            {"Grid", [this](int i) { Grid->FocusCell(1, i < 0 ? 1 : i + 1); },
             [this] { return Grid->Row() - 1; },
             [this](TvlStrEdit* e, int current) { FindNextInGrid(e, Grid, 1, current + 1); }},
        };
    }

    QTemporaryDir Temp;
    QWidget Window;
    TvlStrEdit* Edit = nullptr;
    QListWidget* ListBox = nullptr;
    TvlCheckListBox* CheckList = nullptr;
    TvlListView* View = nullptr;
    TvlListView* Log = nullptr;
    TvlStringGrid* Grid = nullptr;
    QTimer Answerer;
    QStringList Messages;
};

TEST_F(FindNextTest, EveryRoutineFollowsTheSameTwoPasses)
{
    const QString notFound = QStringLiteral("検索対象が見つかりませんでした。");
    // From entry 1, "abc" passes entry 2, since full-width letters do not equal ASCII ones, and
    // hits 4. From 4 it wraps and hits 1. With the file of entry 1 gone, the history lists find no
    // "xabc" at all, and "abc" from 0 moves on to 4.
    const TCase cases[] = {
        {"EmptyTextDoesNothing", 1, QString(), 1},
        {"NoCurrentSearchesFromTheTop", -1, QStringLiteral("abc"), 1},
        {"NextAfterTheCurrent", 1, QStringLiteral("abc"), 4},
        {"WrapsToTheTop", 4, QStringLiteral("ABC"), 1},
        {"OnlyMatchIsTheCurrentOne", 3, QStringLiteral("bEtA"), 3},
        {"FullWidthIsNotFolded", 0, QStringLiteral("ａｂｃ"), -1},
        {"FullWidthMatchesAsItIs", 0, QStringLiteral("ＡＢＣ"), 2},
        {"NothingWithoutCurrent", -1, QStringLiteral("zzz"), -1},
        {"DeletedStatementFileIsSkipped", -1, QStringLiteral("xabc"), 1, 1, -1},
        {"DeletedFileDoesNotStopTheSearch", 0, QStringLiteral("abc"), 1, 1, 4},
    };
    for (const TCase& c : cases) {
        for (const TTarget& t : Targets()) {
            SCOPED_TRACE(std::string(c.Name) + " / " + t.Name);
            QString deletedPath;
            if (c.DeletedFile >= 0 && t.History) {
                const QString name = QStringLiteral("SQLLOG%1.SQL").arg(c.DeletedFile);
                const QString fav = QStringLiteral("SQLLOGF%1.SQL").arg(c.DeletedFile);
                // Renamed and not deleted, so the files can be put back after the check for the
                // targets and cases that follow. Both names are moved, whichever of the two
                // history lists is being tested.
                for (const QString& n : {name, fav})
                    QFile::rename(QDir(Temp.path()).filePath(n), QDir(Temp.path()).filePath(n + QStringLiteral(".gone")));
                deletedPath = name;
            }
            Window.activateWindow();  // a message box of the case before took the activation
            ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
            // Set again for each run, because a grid search switches editing off.
            Grid->SetEditing(true);
            t.SetCurrent(c.Current);
            Edit->setText(c.Find);
            // Asked from the widget and not taken from the case: for -1 the grid reports 0, and a
            // miss must leave exactly that row.
            const int before = t.Current();
            Messages.clear();
            t.Run(Edit, c.Current);
            QApplication::processEvents();
            const int expected = t.History && c.HistoryHit != -2 ? c.HistoryHit : c.Hit;
            if (expected < 0) {
                EXPECT_EQ(Messages, QStringList{notFound});
                EXPECT_EQ(t.Current(), before);
            } else {
                EXPECT_TRUE(Messages.isEmpty()) << Messages.join(QLatin1Char('|')).toStdString();
                EXPECT_EQ(t.Current(), expected);
                EXPECT_EQ(QApplication::focusWidget(), Edit);
            }
            if (!deletedPath.isEmpty()) {
                for (const QString& n : {deletedPath, QStringLiteral("SQLLOGF%1.SQL").arg(c.DeletedFile)})
                    QFile::rename(QDir(Temp.path()).filePath(n + QStringLiteral(".gone")), QDir(Temp.path()).filePath(n));
            }
        }
    }
}

TEST_F(FindNextTest, AHitSelectsOnlyTheHitItem)
{
    // In this mode making another item current does not clear the rest of the selection, so the
    // search has to do so itself. Item 0 must lose its selection and item 3, "beta", must end up
    // selected.
    ListBox->setSelectionMode(QAbstractItemView::MultiSelection);
    ListBox->item(0)->setSelected(true);
    ListBox->item(3)->setSelected(true);
    ListBox->setCurrentRow(0);
    Edit->setText(QStringLiteral("beta"));
    FindNextInListBox(Edit, ListBox);
    ASSERT_EQ(ListBox->selectedItems().size(), 1);
    EXPECT_EQ(ListBox->selectedItems().first(), ListBox->item(3));
}

TEST_F(FindNextTest, GridSearchClosesTheEditorAndSwitchesEditingOff)
{
    Grid->SetGridMode(geAccess);
    Grid->FocusCell(1, 1);
    Grid->setFocus();
    // Proves that an editor was open; otherwise finding none after the search would mean nothing.
    ASSERT_NE(Grid->InplaceEditor(), nullptr);
    Edit->setText(QStringLiteral("beta"));
    FindNextInGrid(Edit, Grid, 1, Grid->Row());
    EXPECT_EQ(Grid->Row(), 4);
    EXPECT_EQ(Grid->InplaceEditor(), nullptr);
    EXPECT_FALSE(Grid->Editing());
    EXPECT_EQ(QApplication::focusWidget(), Edit);
    // Enter in the search edit searches again without the grid taking the focus.
    FindNextInGrid(Edit, Grid, 1, Grid->Row());
    // The second search started on row 4, the only match, so it went all the way round and came
    // back to the same row.
    EXPECT_EQ(Grid->Row(), 4);
    EXPECT_EQ(QApplication::focusWidget(), Edit);
}

}  // namespace
