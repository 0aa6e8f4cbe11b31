#pragma once

#include "db/execresult.h"
#include "db/paramscanner.h"
#include "db/statementkind.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

namespace db {

class Connection;
class DataSet;
struct FetchOptions;

/// A statement with ":NAME" parameters on a connection. Parameters are found when the text is
/// set (one per distinct name, without case; every occurrence takes the value); their values
/// are written into the statement as SQL literals, strings escaped by the live connection, so
/// no value can change the statement's shape. Parameter creation can be switched off, and the
/// text is then sent as it stands (a routine body with ':' inside, for example).
///
/// The connection must outlive the query. Throws DatabaseError.
class Query {
public:
    explicit Query(Connection& connection, const QString& sql = QString());
    ~Query();

    Connection& connection() const { return *m_connection; }

    /// Sets the text and finds its parameters; values of parameters that keep their name stay.
    /// Throws DatabaseError 323 for a parameter name of more than 255 characters.
    void setSql(const QString& sql);
    QString sql() const { return m_sql; }
    /// On by default. Switching it changes the parameters at once.
    void setParamCreation(bool on);
    bool paramCreation() const { return m_paramCreation; }

    int paramCount() const { return int(m_names.size()); }
    QStringList paramNames() const { return m_names; }
    QList<ParamMarker> markers() const { return m_markers; }
    /// Binds a value: null QVariant is NULL; numbers, bool, QString, QByteArray (bytes),
    /// QDate, QTime and QDateTime keep their type.
    void setParam(const QString& name, const QVariant& value);
    void setParam(int index, const QVariant& value);
    /// Binds values by position, in the order the parameters first appear.
    void setParams(const QVariantList& values);
    QVariant param(const QString& name) const;
    void clearParams();

    StatementKind kind() const;
    /// What Sql would be on this connection (its backslash rule), without setting it.
    StatementKind kindOf(QStringView sql) const;
    /// The statement as it is sent, values in place, in the connection's character set.
    /// Throws when a parameter has no value.
    QByteArray boundSql() const;

    /// Runs the statement and returns its first result set (a data set without fields when it
    /// returns none). Further result sets of a procedure are discarded. `trailing` statements
    /// and `leading` ones leave with it (Connection::openDataSetRaw()).
    std::unique_ptr<DataSet> open(const FetchOptions& options, const QList<QByteArray>& trailing = {},
                                  const QList<QByteArray>& leading = {});
    std::unique_ptr<DataSet> open();
    /// Runs the statement and returns every result set, each read completely.
    std::vector<std::unique_ptr<DataSet>> openAll();
    /// Runs the statement and discards rows; reports the last statement's counts.
    ExecResult execute();
    /// Runs the statement and returns every result set it produces, each read completely;
    /// `status` gets the statement's own counts. In a CALL, a parameter that stands alone as an
    /// argument goes through a session variable of a generated name (set before the call, read
    /// back after it), so it may be an OUT or INOUT argument: param() then gives the value the
    /// procedure left.
    std::vector<std::unique_ptr<DataSet>> executeAll(ExecResult* status);

private:
    void scan();
    /// Indexes into m_markers of the markers that are whole arguments of a CALL.
    QList<int> callArgumentMarkers() const;
    QByteArray literalOf(int nameIndex) const;
    /// The text with values in place; the markers at asVariables get their session variable.
    QByteArray spliced(const QList<int>& asVariables) const;
    int indexOf(const QString& name) const;

    Connection* m_connection;
    QString m_sql;
    bool m_paramCreation = true;
    QList<ParamMarker> m_markers;
    QStringList m_names;
    QList<QVariant> m_values;
    QList<bool> m_bound;
};

}  // namespace db
