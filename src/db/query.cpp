/*
 * Keeps a statement's text, its markers and one value per distinct name, and turns them into the
 * bytes a connection runs. Changing the text or the creation switch rescans it; the setters then
 * fill m_values and m_bound, which run parallel to m_names. The run methods build their bytes
 * through spliced(), which throws while a parameter is unbound. executeAll() can take a longer way
 * for a CALL, with session variables set before it and read back into m_values after it.
 */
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

// Rebuilds the markers and the three parallel lists, carrying values over by name. Going from ":a
// :b" with B = 5 to ":b :c" leaves B bound to 5 at index 0 and C unbound at index 1.
void Query::scan()
{
    const QStringList oldNames = m_names;
    const QList<QVariant> oldValues = m_values;
    const QList<bool> oldBound = m_bound;
    QList<ParamMarker> markers;
    // With creation off there are no names, so the values held so far are dropped; switching it on
    // again finds the parameters unbound.
    if (m_paramCreation) {
        detail::LexOptions options;
        // A closed connection has no session to ask, so backslashes are taken as escapes.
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

// One leading ':' is dropped, so ":id" and "ID" find the same parameter; an unknown name gives -1.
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
    // Kept apart from the value, because a null QVariant is a valid binding (NULL) and differs
    // from a parameter never set.
    m_bound[index] = true;
}

void Query::setParams(const QVariantList& values)
{
    // Surplus values are ignored, and parameters beyond a short list keep what they had.
    for (int i = 0; i < values.size() && i < m_names.size(); ++i)
        setParam(i, values[i]);
}

QVariant Query::param(const QString& name) const
{
    const int i = indexOf(name);
    return i < 0 ? QVariant() : m_values[i];
}

// The names stay but become unbound, so the statement cannot be built until they are set again.
void Query::clearParams()
{
    m_values = QList<QVariant>(m_names.size());
    m_bound = QList<bool>(m_names.size(), false);
}

StatementKind Query::kind() const
{
    return kindOf(m_sql);
}

StatementKind Query::kindOf(QStringView sql) const
{
    detail::LexOptions options;
    options.backslashEscapes = !m_connection->isOpen() || m_connection->backslashEscapes();
    return classifyStatement(sql, options);
}

QByteArray Query::literalOf(int nameIndex) const
{
    if (!m_bound[nameIndex])
        throw DatabaseError(DatabaseError::InvalidValue, QStringLiteral("07002"),
                            QStringLiteral("パラメータ '%1' に値が設定されていません。").arg(m_names[nameIndex]));
    return detail::variantLiteral(m_values[nameIndex], *m_connection);
}

namespace {

// The session variable that carries a parameter through a CALL. The name is ours alone: the
// user's text never becomes part of a variable name.
QByteArray CallVariable(int nameIndex)
{
    // Numbered by name, not by marker, so repeated occurrences of a parameter share one variable.
    return "@vlm_call_arg_" + QByteArray::number(nameIndex);
}

bool IsBlank(QChar c)
{
    return c.isSpace();
}

// Passes blanks and comments before the first word. Quoted text stops the search although the
// lexer could skip it, since it already belongs to the statement.
bool StartsWithCall(QStringView sql, const detail::LexOptions& options)
{
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n) {
        if (IsBlank(sql[i])) {
            ++i;
            continue;
        }
        const QChar c = sql[i];
        const qsizetype after = detail::skipQuotedOrComment(sql, i, options);
        if (after == i || c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`'))
            break;
        i = after;
    }
    // The character after the four letters must not continue the word, or a longer name beginning
    // with "call" would match.
    return n - i >= 4 && sql.mid(i, 4).compare(QLatin1String("call"), Qt::CaseInsensitive) == 0
           && (n - i == 4 || !detail::isWordChar(sql[i + 4].unicode()));
}

}  // namespace

QList<int> Query::callArgumentMarkers() const
{
    QList<int> out;
    if (m_markers.isEmpty())
        return out;
    detail::LexOptions options;
    options.backslashEscapes = !m_connection->isOpen() || m_connection->backslashEscapes();
    if (!StartsWithCall(m_sql, options))
        return out;
    for (int k = 0; k < m_markers.size(); ++k) {
        const ParamMarker& m = m_markers[k];
        // Looks past blanks for the neighbours of the marker. In "CALL p(:a, :b + 1)" the first
        // has '(' and ',' and is taken; the second is followed by '+' and stays a literal, as does
        // a marker with a comment beside it.
        qsizetype before = m.start - 1;
        while (before >= 0 && IsBlank(m_sql[before]))
            --before;
        qsizetype after = m.start + m.length;
        while (after < m_sql.size() && IsBlank(m_sql[after]))
            ++after;
        if (before >= 0 && after < m_sql.size()
            && (m_sql[before] == QLatin1Char('(') || m_sql[before] == QLatin1Char(','))
            && (m_sql[after] == QLatin1Char(')') || m_sql[after] == QLatin1Char(',')))
            out << k;
    }
    return out;
}

QByteArray Query::boundSql() const
{
    return spliced({});
}

QByteArray Query::spliced(const QList<int>& asVariables) const
{
    if (m_markers.isEmpty())
        return m_connection->encode(m_sql);
    // Literals are made once per name before any output, so a repeated parameter is converted once
    // and an unbound one throws here, even if its markers become variables.
    QList<QByteArray> literals(m_names.size());
    for (int i = 0; i < m_names.size(); ++i)
        literals[i] = literalOf(i);
    QByteArray out;
    qsizetype pos = 0;
    for (int k = 0; k < m_markers.size(); ++k) {
        const ParamMarker& m = m_markers[k];
        out += m_connection->encode(QStringView(m_sql).mid(pos, m.start - pos));
        // asVariables holds marker indexes, while variables and literals go by name index; one
        // name can therefore be a variable in one place and a literal in another.
        out += asVariables.contains(k) ? CallVariable(indexOf(m.name)) : literals[indexOf(m.name)];
        pos = m.start + m.length;
    }
    out += m_connection->encode(QStringView(m_sql).mid(pos));
    return out;
}

std::unique_ptr<DataSet> Query::open(const FetchOptions& options, const QList<QByteArray>& trailing,
                                     const QList<QByteArray>& leading)
{
    return m_connection->openDataSetRaw(boundSql(), options, trailing, leading);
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

std::vector<std::unique_ptr<DataSet>> Query::executeAll(ExecResult* status)
{
    const QList<int> arguments = callArgumentMarkers();
    if (arguments.isEmpty())
        return m_connection->openAllRaw(boundSql(), status);
    // An OUT or INOUT argument must be a variable: every parameter that stands alone as an
    // argument is set into one before the call (an IN argument takes it just as well) and read
    // back after it.
    QList<int> carried;
    // Reduces markers to distinct names: "CALL p(:a, :a)" gives two markers but one variable to
    // set and read.
    for (int k : arguments) {
        const int i = indexOf(m_markers[k].name);
        if (!carried.contains(i))
            carried << i;
    }
    QByteArray set = "SET ";
    QByteArray get = "SELECT ";
    // Both lists follow the order of carried, so column j of the SELECT belongs to carried[j].
    for (int j = 0; j < carried.size(); ++j) {
        const QByteArray separator = j ? ", " : "";
        set += separator + CallVariable(carried[j]) + " = " + literalOf(carried[j]);
        get += separator + CallVariable(carried[j]);
    }
    // Built before the SET is run, so an unbound parameter elsewhere in the call throws before any
    // variable is changed.
    const QByteArray call = spliced(arguments);

    // The three statements must run in this order on one connection, since user variables belong
    // to the session. The call's result sets are read completely before the SELECT is sent.
    m_connection->executeRaw(set);
    std::vector<std::unique_ptr<DataSet>> sets = m_connection->openAllRaw(call, status);
    const std::unique_ptr<DataSet> back = m_connection->openDataSetRaw(get, FetchOptions());
    // Replaces the bound values, so running the query again starts from what the procedure left.
    // If the call throws, this is not reached and the old values remain.
    for (int j = 0; j < carried.size(); ++j)
        m_values[carried[j]] = back->isNull(0, j) ? QVariant() : back->value(0, j);
    return sets;
}

}  // namespace db
