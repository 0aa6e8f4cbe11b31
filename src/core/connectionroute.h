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

/// The address a host text stands for when the resolver reads it as a number (getaddrinfo with
/// AI_NUMERICHOST: "127.1", "0177.0.0.1", "2130706433", "0x7f000001", "0:0:0:0:0:0:0:1",
/// "::0001"), written in its one canonical form; an IPv4 address mapped into IPv6
/// ("::ffff:127.0.0.1") is the IPv4 address it reaches. Empty for a host name.
QString NumericHostAddress(const QString& Host);

/// Whether two host texts lead to the same server: the same address when both are numbers
/// (NumericHostAddress), else equal but for the case of ASCII letters.
bool SameHost(const QString& A, const QString& B);

/// Whether a label of Host mixes letters of scripts that no one writing system mixes
/// (Unicode's script property; digits, punctuation and combining marks belong to none):
/// "db.exаmple" with a Cyrillic "а" looks like a Latin name it is not, while Latin with Han and
/// kana ("日本語db") is Japanese as written.
bool HostMixesScripts(const QString& Host);

/// Host with every character outside printable ASCII written as "<U+0430>", for naming a host
/// whose letters are not what they look like.
QString HostCodes(const QString& Host);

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
/// compared as text), the server as SameHost reads it and the database without the case of
/// ASCII letters.
bool ReadsAsSameConnection(const TConnectionTarget& A, const TConnectionTarget& B);

/// A value of a saved connection that decides where it goes, as whom, or which key it trusts:
/// user, server, port, socket, the SSH values and the SSL values (server key among them).
bool IsConnectionRouteValue(const QString& Name);

/// The route values that Incoming (name and text, in its order) would change: those whose text
/// differs from Stored's for the name (Stored gives an empty text for a value it lacks); hosts
/// that SameHost takes for one lead the same way. Names as Incoming spells
/// them.
QStringList ChangedRouteValues(const std::function<QString(const QString& Name)>& Stored,
                               const QList<std::pair<QString, QString>>& Incoming);

/// What the user calls the values: the labels of the logon, SSH and SSL dialogs joined by "、",
/// each once (a name without a label as it stands).
QString RouteValueLabels(const QStringList& Names);
