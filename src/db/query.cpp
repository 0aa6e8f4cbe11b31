#include "db/query.h"

#include "db/connection.h"
#include "db/databaseerror.h"
#include "db/dataset.h"
#include "db/sqlvalue.h"

namespace db {

Query::Query(Connection& connection, const QString& sql) : m_connection(&connection)
{
    if (!sql.isEmpty())
        setSql(sql);
}

Query::~Query() = default;

void Query::setSql(const QString& sql)
{
    m_sql = sql;
    scan();
}

void Query::setParamCreation(bool on)
{
    if (m_paramCreation == on)
        return;
    m_paramCreation = on;
    scan();
}

void Query::scan()
{
    const QStringList oldNames = m_names;
    const QList<QVariant> oldValues = m_values;
    const QList<bool> oldBound = m_bound;
    QList<ParamMarker> markers;
    if (m_paramCreation) {
        detail::LexOptions options;
        options.backslashEscapes = !m_connection->isOpen() || m_connection->backslashEscapes();
        markers = ParamScanner::scan(m_sql, options);
    }
    m_markers = markers;
    m_names = ParamScanner::distinctNames(m_markers);
    m_values = QList<QVariant>(m_names.size());
    m_bound = QList<bool>(m_names.size(), false);
    for (int i = 0; i < m_names.size(); ++i) {
        for (int j = 0; j < oldNames.size(); ++j) {
            if (oldNames[j].compare(m_names[i], Qt::CaseInsensitive) == 0) {
                m_values[i] = oldValues[j];
                m_bound[i] = oldBound[j];
                break;
            }
        }
    }
}

int Query::indexOf(const QString& name) const
{
    QString n = name;
    if (n.startsWith(QLatin1Char(':')))
        n.remove(0, 1);
    for (int i = 0; i < m_names.size(); ++i) {
        if (m_names[i].compare(n, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void Query::setParam(const QString& name, const QVariant& value)
{
    const int i = indexOf(name);
    if (i < 0)
        throw DatabaseError(DatabaseError::UnknownName, QStringLiteral("HY000"),
                            QStringLiteral("パラメータ '%1' が見つかりません。").arg(name));
    setParam(i, value);
}

void Query::setParam(int index, const QVariant& value)
{
    if (index < 0 || index >= m_names.size())
        throw DatabaseError(DatabaseError::UnknownName, QStringLiteral("HY000"),
                            QStringLiteral("パラメータ番号 %1 は範囲外です。").arg(index));
    m_values[index] = value;
    m_bound[index] = true;
}

void Query::setParams(const QVariantList& values)
{
    for (int i = 0; i < values.size() && i < m_names.size(); ++i)
        setParam(i, values[i]);
}

QVariant Query::param(const QString& name) const
{
    const int i = indexOf(name);
    return i < 0 ? QVariant() : m_values[i];
}

void Query::clearParams()
{
    m_values = QList<QVariant>(m_names.size());
    m_bound = QList<bool>(m_names.size(), false);
}

StatementKind Query::kind() const
{
    detail::LexOptions options;
    options.backslashEscapes = !m_connection->isOpen() || m_connection->backslashEscapes();
    return classifyStatement(m_sql, options);
}

QByteArray Query::boundSql() const
{
    if (m_markers.isEmpty())
        return m_connection->encode(m_sql);
    QList<QByteArray> literals(m_names.size());
    for (int i = 0; i < m_names.size(); ++i) {
        if (!m_bound[i])
            throw DatabaseError(DatabaseError::InvalidValue, QStringLiteral("07002"),
                                QStringLiteral("パラメータ '%1' に値が設定されていません。").arg(m_names[i]));
        literals[i] = detail::variantLiteral(m_values[i], *m_connection);
    }
    QByteArray out;
    qsizetype pos = 0;
    for (const ParamMarker& m : m_markers) {
        out += m_connection->encode(QStringView(m_sql).mid(pos, m.start - pos));
        out += literals[indexOf(m.name)];
        pos = m.start + m.length;
    }
    out += m_connection->encode(QStringView(m_sql).mid(pos));
    return out;
}

std::unique_ptr<DataSet> Query::open(const FetchOptions& options)
{
    return m_connection->openDataSetRaw(boundSql(), options);
}

std::unique_ptr<DataSet> Query::open()
{
    return open(FetchOptions());
}

std::vector<std::unique_ptr<DataSet>> Query::openAll()
{
    return m_connection->openAllRaw(boundSql());
}

ExecResult Query::execute()
{
    return m_connection->executeRaw(boundSql());
}

}  // namespace db
