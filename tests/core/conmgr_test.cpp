/*
 * Checks the colours and window assignments that TvlConectionMgr keeps per connection, and the row
 * lookup of XlsHeadingLookup. A connection is stored under a session handle taken from
 * L_fncNewSessionHandle, and its text colour is derived from its background colour. Windows are
 * mapped to such handles in the same object, with 0 as the answer for an unknown window.
 */
#include "core/conmgr.h"
#include "core/heading.h"

#include <QGuiApplication>
#include <QPalette>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Red sits in the lowest byte: Rgb(255, 0, 0) is 255 and Rgb(0, 0, 255) is 0xFF0000.
TColor Rgb(int r, int g, int b)
{
    return r | (g << 8) | (b << 16);
}

// Each byte loses 96 modulo 256 with no borrow from its neighbour: 255 gives 159, 0 gives 160, and
// 0x5F, one below 96, gives 255.
TEST(TvlConectionMgr, TextColourLowersEachByteWithWraparound)
{
    const struct {
        TColor in;
        TColor out;
    } cases[] = {
        {Rgb(255, 255, 255), Rgb(159, 159, 159)},
        {Rgb(0, 0, 0), Rgb(160, 160, 160)},
        {Rgb(255, 0, 0), Rgb(159, 160, 160)},
        {Rgb(0x60, 0x5F, 0x61), Rgb(0, 255, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(TvlConectionMgr::L_fncGetInvertColor(c.in), c.out);
    }
    // A system colour is resolved through the palette first.
    const QColor face = QGuiApplication::palette().color(QPalette::Button);
    // The expected value comes from the running palette, so the check holds under any theme.
    EXPECT_EQ(TvlConectionMgr::L_fncGetInvertColor(clBtnFace),
              TvlConectionMgr::L_fncGetInvertColor(Rgb(face.red(), face.green(), face.blue())));
}

TEST(TvlConectionMgr, ConnectionsAreKeptByProgramUniqueHandle)
{
    TvlConectionMgr mgr;
    const int first = TvlConectionMgr::L_fncNewSessionHandle();
    const int second = TvlConectionMgr::L_fncNewSessionHandle();
    ASSERT_NE(first, second);
    // 0 must stay free, because L_fncGetSessionID returns it for a window without a connection.
    ASSERT_NE(first, 0);
    // Two servers may report the same thread id; the handles still tell them apart.
    EXPECT_EQ(mgr.L_fncAddConnection(QStringLiteral("root"), QStringLiteral("server-a"), Rgb(255, 0, 0), first), first);
    mgr.L_fncAddConnection(QStringLiteral("app"), QStringLiteral("server-b"), Rgb(0, 0, 255), second);
    // Adding under a handle already in use leaves the first entry alone: the background stays red,
    // not green.
    mgr.L_fncAddConnection(QStringLiteral("other"), QStringLiteral("server-c"), Rgb(0, 255, 0), first);
    EXPECT_EQ(mgr.L_fncGetBackgroundColor(first), Rgb(255, 0, 0));
    EXPECT_EQ(mgr.L_fncGetForegroundColor(first), Rgb(159, 160, 160));
    EXPECT_EQ(mgr.L_fncGetBackgroundColor(second), Rgb(0, 0, 255));

    mgr.L_prcRemoveConnection(first);
    EXPECT_EQ(mgr.L_fncGetBackgroundColor(first), clBtnFace);
    EXPECT_EQ(mgr.L_fncGetForegroundColor(first), clBtnText);
    EXPECT_EQ(mgr.L_fncGetBackgroundColor(second), Rgb(0, 0, 255));
    // Removing an unknown handle must pass without an exception.
    mgr.L_prcRemoveConnection(12345);

    EXPECT_THROW(mgr.L_fncAddConnection(QString(), QStringLiteral("s"), 0, 9), std::invalid_argument);
    EXPECT_THROW(mgr.L_fncAddConnection(QStringLiteral("u"), QString(), 0, 9), std::invalid_argument);
    // The refused calls stored nothing, so handle 9 still gets the default colour.
    EXPECT_EQ(mgr.L_fncGetBackgroundColor(9), clBtnFace);
}

// L_prcAddHandle does not overwrite: window 10 stays with 1 after the second call. ChangeSessionID
// does, and it also adds a window that was not there, as with 11.
TEST(TvlConectionMgr, WindowsMapToTheirConnection)
{
    TvlConectionMgr mgr;
    mgr.L_prcAddHandle(10, 1);
    mgr.L_prcAddHandle(10, 2);
    EXPECT_EQ(mgr.L_fncGetSessionID(10), 1);
    mgr.ChangeSessionID(10, 3);
    EXPECT_EQ(mgr.L_fncGetSessionID(10), 3);
    mgr.ChangeSessionID(11, 4);
    EXPECT_EQ(mgr.L_fncGetSessionID(11), 4);
    mgr.L_prcRemoveHandle(10);
    EXPECT_EQ(mgr.L_fncGetSessionID(10), 0);
    EXPECT_EQ(mgr.L_fncGetSessionID(99), 0);
}

// The second argument picks the column searched, 0 for the label and 1 for the keyword. The match
// is case-sensitive, and 0 means no row.
TEST(XlsHeadingLookup, FindsRowsByLabelOrKeyword)
{
    EXPECT_EQ(XlsHeadingLookup(QStringLiteral("TABLE"), 1), 1);
    EXPECT_EQ(XlsHeadingLookup(QStringLiteral("テーブル名"), 0), 11);
    EXPECT_EQ(XlsHeadingLookup(QStringLiteral("OBJECTTYPE"), 1), 4);
    EXPECT_EQ(XlsHeadingLookup(QStringLiteral("制約・索引情報"), 0), 28);
    EXPECT_EQ(XlsHeadingLookup(QStringLiteral("CONSTVALUE"), 1), 28);
    EXPECT_EQ(XlsHeadingLookup(QStringLiteral("table"), 1), 0);
    EXPECT_EQ(XlsHeadingLookup(QStringLiteral("unknown"), 0), 0);
    EXPECT_EQ(XlsHeadingLookup(QStringLiteral("TABLE"), 0), 0);
}

}  // namespace
