#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>

#include <exception>

namespace db {

/// The server family a session is on. Most error numbers mean the same on both, since they
/// share their older numbers; a few later ones were given out by each on its own, so that the
/// same number means another error on the other (4031: MySQL 8 closed an idle session, MariaDB
/// refused a trigger that names a missing one).
enum class ServerFamily : quint8 { Unknown, MariaDB, MySQL };

/// The one exception of the data-access layer: a server or client-library error, or a
/// failure of the layer itself (then errorNumber() is one of the layer's own numbers below).
/// The message is kept as the server sent it, Japanese included.
class DatabaseError : public std::exception {
public:
    /// Numbers the layer raises itself; they stay below the server's (1000+) and the client
    /// library's (2000+) ranges.
    enum LayerError : unsigned {
        IdentifierTooLong = 323,  ///< a parameter name of more than 255 characters
        NotConnected = 400,       ///< an operation needs an open connection
        InvalidState = 401,       ///< a data-set operation in the wrong state
        RecordNotFound = 402,     ///< post/delete found no record (changed by another user)
        InvalidValue = 403,       ///< a value that cannot be written as SQL
        UnknownName = 404,        ///< an unknown field or parameter name
        ReadOnly = 405,           ///< the data set or the field cannot be changed
        InsecureLogon = 406,      ///< the logon would send the password unprotected
        AmbiguousRecord = 407,    ///< a keyless post/delete matched more than one row
    };

    DatabaseError() = default;
    DatabaseError(unsigned errorNumber, const QString& sqlState, const QString& message,
                  const QString& statement = QString());

    unsigned errorNumber() const { return m_errorNumber; }
    /// The family of the server that raised it; Unknown for the layer's own errors and the
    /// client library's before a logon.
    ServerFamily serverFamily() const { return m_family; }
    void setServerFamily(ServerFamily family) { m_family = family; }
    /// The same error with another message (and statement), its number read as before.
    DatabaseError withMessage(const QString& message, const QString& statement) const;
    QString sqlState() const { return m_sqlState; }
    QString message() const { return m_message; }
    /// The statement that failed, where the layer built it (post, delete); otherwise empty.
    QString statement() const { return m_statement; }
    void setStatement(const QString& statement) { m_statement = statement; }

    /// A privilege failure: the server's "Access denied " text or one of its access errors.
    bool isAccessDenied() const;
    /// The connection is gone (server gone away, lost during a query, killed), or was: every
    /// statement after the loss fails with NotConnected, which counts too.
    bool isConnectionLost() const;
    static bool isConnectionLostNumber(unsigned errorNumber, ServerFamily family);

    /// Whether `errorNumber`, raised by a server of `family`, is the error the program reads that
    /// number as: every rule that reads a number asks this first. False for a number that only
    /// one family gives that meaning when it comes from the other, or from a server of unknown
    /// family.
    static bool readsAsKnown(unsigned errorNumber, ServerFamily family);

    const char* what() const noexcept override { return m_what.constData(); }

private:
    unsigned m_errorNumber = 0;
    ServerFamily m_family = ServerFamily::Unknown;
    QString m_sqlState;
    QString m_message;
    QString m_statement;
    QByteArray m_what;
};

}  // namespace db

Q_DECLARE_METATYPE(db::DatabaseError)
