#pragma once

#include "core/vlcolor.h"

#include <QHash>
#include <QString>

// The registry of open connections and of the windows that work on them, for the colours of
// task tabs, connection combos and header panels. A "session id" here is the program-unique
// handle a connection window takes from L_fncNewSessionHandle when it connects: the server's
// own connection id is not unique when two servers are open. Interface thread only.

struct TvlConnectionData {
    TColor BackgroundColor = clBtnFace;
    TColor ForegroundColor = clBtnText;
    QString Schema;        ///< the login user name
    QString DatabaseName;  ///< the connection's server identifier as its window shows it
    int SessionId = 0;
};

struct TvlWindowData {
    int SelfHandle = 0;  ///< the window's FormID
    int SessionId = 0;
};

class TvlConectionMgr {
public:
    /// A new handle, unique for the program run and never 0 (0 means "no connection").
    static int L_fncNewSessionHandle();

    /// Adds the connection unless the handle is already present; returns i_nSessionID.
    /// Throws std::invalid_argument when the user name or the server identifier is empty.
    int L_fncAddConnection(const QString& i_sSchema, const QString& i_sDatabase, TColor i_wColor,
                           int i_nSessionID);
    void L_prcRemoveConnection(int SessionID);
    /// The connection's colour; clBtnFace for an unknown handle.
    TColor L_fncGetBackgroundColor(int SessionID) const;
    /// The text colour for the connection's colour; clBtnText for an unknown handle.
    TColor L_fncGetForegroundColor(int SessionID) const;
    /// The text colour for a background: each of red, green and blue lowered by 0x60, wrapping
    /// below zero (a fixed shade, not a complement).
    static TColor L_fncGetInvertColor(TColor Color);

    /// Maps a window to a connection unless the window is already mapped.
    void L_prcAddHandle(int FormID, int SessionID);
    void L_prcRemoveHandle(int FormID);
    /// The connection of a window; 0 when the window is unknown.
    int L_fncGetSessionID(int FormID) const;
    /// Moves a window to another connection, registering it when it was not.
    void ChangeSessionID(int FormID, int SessionID);

private:
    QHash<int, TvlConnectionData> L_wConnectionDictionary;
    QHash<int, TvlWindowData> L_wWindowDictionary;
};

/// The one manager, created by the main window before the options are loaded and freed when
/// it closes; null outside that time.
extern TvlConectionMgr* G_ConectionMgr;
