#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

// Where a saved connection goes, as the stored values name it. Every reader that brings saved
// connections from outside (a settings file, a connection-list file, another edition) asks the
// same questions here: whatever changes one of these values of an existing connection would
// send its kept password somewhere else, so such an entry comes in as a new one.

/// Equal but for the case of ASCII letters: host names, and the rule by which stored
/// connections have always been matched.
bool SameIgnoringAsciiCase(const QString& A, const QString& B);

/// Where a saved connection's first values lead, as the stored texts spell them.
struct TConnectionTarget {
    QString User;
    QString Server;
    QString Port;
    QString Database;
};

/// Whether A and B reach the same account and database on the same server as the logon reads
/// the values: blanks around user, server, port and database dropped, the port as a number
/// ("055513" is 55513; empty is the saved entries' default 3306; a text that is no number
/// compared as text), the server and the database without the case of ASCII letters.
bool ReadsAsSameConnection(const TConnectionTarget& A, const TConnectionTarget& B);

/// A value of a saved connection that decides where it goes, as whom, or which key it trusts:
/// user, server, port, socket, the SSH values and the SSL values (server key among them).
bool IsConnectionRouteValue(const QString& Name);

/// The route values that Incoming (name and text, in its order) would change: those whose text
/// differs from Stored's for the name (Stored gives an empty text for a value it lacks); host
/// names alike but for the case of ASCII letters lead the same way. Names as Incoming spells
/// them.
QStringList ChangedRouteValues(const std::function<QString(const QString& Name)>& Stored,
                               const QList<std::pair<QString, QString>>& Incoming);

/// What the user calls the values: the labels of the logon, SSH and SSL dialogs joined by "、",
/// each once (a name without a label as it stands).
QString RouteValueLabels(const QStringList& Names);
