#pragma once

#include <QString>

// The statements of the session window, apart from the window so they are checked on their text.

/// The process-list query for the two filter buttons (user sessions, background sessions); both
/// off reads as both on.
QString SessionListSQL(bool UserSessions, bool BackgroundSessions);

/// The server kinds whose KILL statements differ.
struct TSessionFlavour {
    bool TiDB = false;
    bool Aurora = false;
    bool RDS = false;
};

/// The statement that ends the session ProcessID (QueryOnly: only its running statement), in the
/// form Flavour needs. The id is read as an unsigned integer (blanks around it allowed) and
/// written back as a number; empty when it is none.
QString SessionKillSQL(const QString& ProcessID, const TSessionFlavour& Flavour, bool QueryOnly);
