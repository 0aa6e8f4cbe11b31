#include "db/connection.h"

#include "db/databaseerror.h"
#include "db/dataset.h"

#include <mysql.h>

namespace db {

static QByteArray utf8(const QString& s)
{
    return s.toUtf8();
}

static const char* cstr(const QByteArray& b)
{
    return b.isEmpty() ? nullptr : b.constData();
}

Connection::Connection() = default;

Connection::~Connection()
{
    close();
    for (DataSet* ds : m_dataSets)
        ds->connectionGone();
}

void Connection::open(const ConnectParams& params)
{
    close();
    m_params = params;
    if (m_params.characterSet.trimmed().isEmpty())
        m_params.characterSet = QStringLiteral("utf8mb4");

    MYSQL* m = mysql_init(nullptr);
    if (!m)
        throw DatabaseError(2008, QStringLiteral("HY000"), QStringLiteral("MySQL client ran out of memory"));

    my_bool off = 0;
    my_bool on = 1;
    mysql_optionsv(m, MYSQL_OPT_RECONNECT, &off);
    unsigned int noLocalInfile = 0;
    mysql_optionsv(m, MYSQL_OPT_LOCAL_INFILE, &noLocalInfile);
    const QByteArray cs = m_params.characterSet.trimmed().toLatin1();
    mysql_optionsv(m, MYSQL_SET_CHARSET_NAME, cs.constData());
    if (m_params.connectTimeout > 0) {
        unsigned int t = m_params.connectTimeout;
        mysql_optionsv(m, MYSQL_OPT_CONNECT_TIMEOUT, &t);
    }
    const QByteArray tlsKey = utf8(m_params.tlsKey), tlsCert = utf8(m_params.tlsCert),
                     tlsCa = utf8(m_params.tlsCa), tlsCaPath = utf8(m_params.tlsCaPath),
                     tlsCipher = utf8(m_params.tlsCipher), tlsCrl = utf8(m_params.tlsCrl);
    if (!tlsKey.isEmpty())
        mysql_optionsv(m, MYSQL_OPT_SSL_KEY, tlsKey.constData());
    if (!tlsCert.isEmpty())
        mysql_optionsv(m, MYSQL_OPT_SSL_CERT, tlsCert.constData());
    if (!tlsCa.isEmpty())
        mysql_optionsv(m, MYSQL_OPT_SSL_CA, tlsCa.constData());
    if (!tlsCaPath.isEmpty())
        mysql_optionsv(m, MYSQL_OPT_SSL_CAPATH, tlsCaPath.constData());
    if (!tlsCipher.isEmpty())
        mysql_optionsv(m, MYSQL_OPT_SSL_CIPHER, tlsCipher.constData());
    if (!tlsCrl.isEmpty())
        mysql_optionsv(m, MYSQL_OPT_SSL_CRL, tlsCrl.constData());
    if (m_params.tlsRequired)
        mysql_optionsv(m, MYSQL_OPT_SSL_ENFORCE, &on);
    mysql_optionsv(m, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, m_params.tlsVerifyServer ? &on : &off);
    // Whoever answers on the port (a stranger that took a tunnel's port, say) may ask to switch
    // to a plugin that sends the password as it is: allow those only on an enforced TLS link.
    if (!m_params.tlsRequired)
        mysql_optionsv(m, MARIADB_OPT_RESTRICTED_AUTH,
                       "mysql_native_password,mysql_old_password,client_ed25519,caching_sha2_password,"
                       "sha256_password,auth_gssapi_client,parsec");

    // The server reads the account and database names of the handshake in the session's
    // character set.
    detail::TextCodec codec(m_params.characterSet);
    QByteArray user, database;
    try {
        user = codec.encode(m_params.user);
        database = codec.encode(m_params.database);
    } catch (...) {
        mysql_close(m);
        throw;
    }
    const QByteArray host = m_params.host.trimmed().toUtf8();
    const QByteArray socket = m_params.socket.toLocal8Bit();
    const QByteArray password = m_params.password.toUtf8();
    if (!mysql_real_connect(m, cstr(host), user.constData(), password.constData(), cstr(database),
                            m_params.port, cstr(socket), CLIENT_MULTI_RESULTS | CLIENT_FOUND_ROWS)) {
        // The session's character set is not in force yet: messages come as UTF-8.
        const DatabaseError error(mysql_errno(m), QString::fromLatin1(mysql_sqlstate(m)),
                                  QString::fromUtf8(mysql_error(m)));
        mysql_close(m);
        throw error;
    }
    // A server that does not know the set (MariaDB has no gb18030) answers the handshake in its
    // own default set, while this side would go on encoding and escaping in the one asked for:
    // a character ending in 0x5C would then leave a bare backslash. Asking again by name makes
    // the server refuse the set instead.
    if (mysql_set_character_set(m, cs.constData()) != 0) {
        const DatabaseError error(mysql_errno(m), QString::fromLatin1(mysql_sqlstate(m)),
                                  QString::fromUtf8(mysql_error(m)));
        mysql_close(m);
        throw error;
    }
    m_mysql = m;
    m_codec = std::move(codec);
    m_threadId = mysql_thread_id(m);
    m_serverVersion = QString::fromUtf8(mysql_get_server_info(m));
}

void Connection::close()
{
    if (m_streaming)
        m_streaming->abandonStream();
    m_streaming = nullptr;
    if (m_mysql)
        mysql_close(m_mysql);
    m_mysql = nullptr;
    m_threadId = 0;
    m_resultsPending = false;
}

unsigned long Connection::serverVersionNumber() const
{
    return m_mysql ? mysql_get_server_version(m_mysql) : 0;
}

unsigned Connection::serverStatus() const
{
    if (!m_mysql)
        return 0;
    unsigned int status = 0;
    mariadb_get_infov(m_mysql, MARIADB_CONNECTION_SERVER_STATUS, &status);
    return status;
}

void Connection::setAutocommit(bool on)
{
    execute(on ? QStringLiteral("SET autocommit=1") : QStringLiteral("SET autocommit=0"));
}

bool Connection::autocommit() const
{
    return serverStatus() & SERVER_STATUS_AUTOCOMMIT;
}

void Connection::startTransaction()
{
    execute(QStringLiteral("START TRANSACTION"));
}

void Connection::commit()
{
    execute(QStringLiteral("COMMIT"));
}

void Connection::rollback()
{
    execute(QStringLiteral("ROLLBACK"));
}

bool Connection::inTransaction() const
{
    return serverStatus() & SERVER_STATUS_IN_TRANS;
}

bool Connection::backslashEscapes() const
{
    return !(serverStatus() & SERVER_STATUS_NO_BACKSLASH_ESCAPES);
}

void Connection::ping()
{
    ensureOpen();
    finishStreaming();
    if (m_resultsPending)
        drainResults();
    if (mysql_ping(m_mysql))
        raiseError();
}

void Connection::killQuery(quint64 threadId)
{
    execute(QStringLiteral("KILL QUERY %1").arg(threadId));
}

void Connection::cancelQuery(const ConnectParams& params, quint64 threadId)
{
    ConnectParams p = params;
    if (p.connectTimeout == 0)
        p.connectTimeout = 10;
    Connection killer;
    killer.open(p);
    killer.killQuery(threadId);
}

void Connection::ensureOpen() const
{
    if (!m_mysql)
        throw DatabaseError(DatabaseError::NotConnected, QStringLiteral("08003"),
                            QStringLiteral("データベースに接続されていません。"));
}

DatabaseError Connection::lastError(const QString& statement) const
{
    if (!m_mysql)
        return DatabaseError(DatabaseError::NotConnected, QStringLiteral("08003"),
                             QStringLiteral("データベースに接続されていません。"), statement);
    const char* msg = mysql_error(m_mysql);
    return DatabaseError(mysql_errno(m_mysql), QString::fromLatin1(mysql_sqlstate(m_mysql)),
                         m_codec.decode(msg, qsizetype(qstrlen(msg))), statement);
}

void Connection::fail(const DatabaseError& error)
{
    if (error.isConnectionLost())
        close();
    throw error;
}

void Connection::finishStreaming()
{
    if (m_streaming)
        m_streaming->fetchAll();
}

void Connection::send(const QByteArray& sql)
{
    ensureOpen();
    finishStreaming();
    if (m_resultsPending)
        drainResults();
    if (mysql_real_query(m_mysql, sql.constData(), static_cast<unsigned long>(sql.size())))
        raiseError();
    m_resultsPending = true;
    m_firstResult = true;
    if (m_sentHook)
        m_sentHook(sql);
}

bool Connection::nextResult(st_mysql_res** result, ExecResult* exec)
{
    *result = nullptr;
    if (!m_resultsPending || !m_mysql)
        return false;
    if (!m_firstResult) {
        if (!mysql_more_results(m_mysql)) {
            m_resultsPending = false;
            return false;
        }
        const int rc = mysql_next_result(m_mysql);
        if (rc > 0) {
            m_resultsPending = false;
            raiseError();
        }
        if (rc < 0) {
            m_resultsPending = false;
            return false;
        }
    }
    m_firstResult = false;
    MYSQL_RES* r = mysql_use_result(m_mysql);
    if (r) {
        *result = r;
        return true;
    }
    if (mysql_field_count(m_mysql) != 0) {
        m_resultsPending = false;
        raiseError();
    }
    exec->affectedRows = mysql_affected_rows(m_mysql);
    exec->insertId = mysql_insert_id(m_mysql);
    exec->warningCount = mysql_warning_count(m_mysql);
    if (!mysql_more_results(m_mysql))
        m_resultsPending = false;
    return true;
}

void Connection::drainResults()
{
    st_mysql_res* r = nullptr;
    ExecResult e;
    while (nextResult(&r, &e)) {
        if (r)
            mysql_free_result(r);
    }
}

ExecResult Connection::execute(const QString& sql)
{
    return executeRaw(encode(sql));
}

ExecResult Connection::executeRaw(const QByteArray& sql)
{
    send(sql);
    ExecResult total;
    st_mysql_res* r = nullptr;
    ExecResult e;
    while (nextResult(&r, &e)) {
        if (r)
            mysql_free_result(r);
        else
            total = e;
    }
    if (m_mysql)
        total.warningCount = mysql_warning_count(m_mysql);
    return total;
}

std::unique_ptr<DataSet> Connection::makeDataSet(st_mysql_res* result, const FetchOptions& options)
{
    return std::unique_ptr<DataSet>(new DataSet(this, result, options));
}

std::unique_ptr<DataSet> Connection::openDataSet(const QString& sql, const FetchOptions& options)
{
    return openDataSetRaw(encode(sql), options);
}

std::unique_ptr<DataSet> Connection::openDataSetRaw(const QByteArray& sql, const FetchOptions& options)
{
    send(sql);
    st_mysql_res* r = nullptr;
    ExecResult e;
    while (nextResult(&r, &e)) {
        if (r)
            return makeDataSet(r, options);
    }
    return makeDataSet(nullptr, options);
}

std::unique_ptr<DataSet> Connection::openDataSet(const QString& sql)
{
    return openDataSet(sql, FetchOptions());
}

std::vector<std::unique_ptr<DataSet>> Connection::openAllRaw(const QByteArray& sql)
{
    send(sql);
    std::vector<std::unique_ptr<DataSet>> sets;
    st_mysql_res* r = nullptr;
    ExecResult e;
    while (nextResult(&r, &e)) {
        if (r)
            sets.push_back(makeDataSet(r, FetchOptions()));
    }
    return sets;
}

QByteArray Connection::escape(const QByteArray& bytes) const
{
    ensureOpen();
    QByteArray out(bytes.size() * 2 + 1, Qt::Uninitialized);
    const unsigned long n = mysql_real_escape_string(m_mysql, out.data(), bytes.constData(),
                                                     static_cast<unsigned long>(bytes.size()));
    if (n == static_cast<unsigned long>(-1))
        throw DatabaseError(DatabaseError::InvalidValue, QStringLiteral("HY000"),
                            QStringLiteral("文字列をエスケープできません (不正な文字コード)。"));
    out.truncate(qsizetype(n));
    return out;
}

QByteArray Connection::quoteText(const QString& text) const
{
    if (m_codec.canEncode(text))
        return '\'' + escape(encode(text)) + '\'';
    // A value the session's character set cannot hold goes as UTF-8 bytes with an introducer;
    // the server converts it where it is compared or stored.
    return "_utf8mb4 X'" + text.toUtf8().toHex() + '\'';
}

QByteArray Connection::quoteName(const QString& name) const
{
    QString doubled = name;
    doubled.replace(QLatin1Char('`'), QLatin1String("``"));
    return '`' + encode(doubled) + '`';
}

void Connection::detach(DataSet* dataSet)
{
    m_dataSets.erase(dataSet);
    if (m_streaming == dataSet)
        m_streaming = nullptr;
}

}  // namespace db
