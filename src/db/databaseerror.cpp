#include "db/databaseerror.h"

namespace db {

DatabaseError::DatabaseError(unsigned errorNumber, const QString& sqlState,
                             const QString& message, const QString& statement)
    : m_errorNumber(errorNumber),
      m_sqlState(sqlState),
      m_message(message),
      m_statement(statement),
      m_what(message.toUtf8())
{
}

DatabaseError DatabaseError::withMessage(const QString& message, const QString& statement) const
{
    DatabaseError error(m_errorNumber, m_sqlState, message, statement);
    error.m_family = m_family;
    return error;
}

namespace {

// The numbers the program reads whose meaning only one family gives them. Every other number it
// reads (access, lock waits, deadlocks, missing objects, values the server changed, views it will
// not write) lies in the range both families share (below 1700: the same symbol on both, as
// MariaDB's mysqld_error.h and MySQL's error reference list them); the client library's own
// (2000 to 2999, 5000 up) come from the library, whatever the server.
struct OwnNumber {
    unsigned number;
    ServerFamily family;
};
constexpr OwnNumber kOwnNumbers[] = {
    {1906, ServerFamily::MariaDB},  // ER_WARNING_NON_DEFAULT_VALUE_FOR_GENERATED_COLUMN
    {1927, ServerFamily::MariaDB},  // ER_CONNECTION_KILLED
    {3105, ServerFamily::MySQL},    // ER_WARNING_NON_DEFAULT_VALUE_FOR_GENERATED_COLUMN (MariaDB: none)
    {4031, ServerFamily::MySQL},    // ER_CLIENT_INTERACTION_TIMEOUT (MariaDB: ER_REFERENCED_TRG_DOES_NOT_EXIST)
    {4091, ServerFamily::MariaDB},  // ER_UNKNOWN_SEQUENCES (MySQL: another error)
};

}  // namespace

bool DatabaseError::readsAsKnown(unsigned errorNumber, ServerFamily family)
{
    for (const OwnNumber& own : kOwnNumbers)
        if (own.number == errorNumber)
            return own.family == family;
    return true;
}

bool DatabaseError::isAccessDenied() const
{
    switch (m_errorNumber) {
    case 1044:  // ER_DBACCESS_DENIED_ERROR
    case 1045:  // ER_ACCESS_DENIED_ERROR
    case 1142:  // ER_TABLEACCESS_DENIED_ERROR
    case 1143:  // ER_COLUMNACCESS_DENIED_ERROR
    case 1227:  // ER_SPECIFIC_ACCESS_DENIED_ERROR
        return true;
    default:
        return m_message.contains(QLatin1String("Access denied "));
    }
}

bool DatabaseError::isConnectionLostNumber(unsigned errorNumber, ServerFamily family)
{
    if (!readsAsKnown(errorNumber, family))
        return false;
    switch (errorNumber) {
    case NotConnected:  // every statement after the loss (or before any logon)
    case 1927:  // ER_CONNECTION_KILLED: this session was killed
    case 2006:  // CR_SERVER_GONE_ERROR
    case 2013:  // CR_SERVER_LOST
    case 2055:  // CR_SERVER_LOST_EXTENDED
    case 4031:  // ER_CLIENT_INTERACTION_TIMEOUT: the idle session was closed
        return true;
    default:
        return false;
    }
}

bool DatabaseError::isConnectionLost() const
{
    return isConnectionLostNumber(m_errorNumber, m_family);
}

}  // namespace db
