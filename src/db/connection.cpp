#include "db/connection.h"

#include "db/clientlib.h"
#include "db/databaseerror.h"
#include "db/dataset.h"
#include "db/statementkind.h"

#include <QAbstractEventDispatcher>
#include <QDeadlineTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

#include <errmsg.h>
#include <mysql.h>

#include <netinet/in.h>
#include <poll.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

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

namespace {

// Plugins whose exchange gives whoever answers only a proof of the password, never the password.
const char kProofPlugins[] = "mysql_native_password,mysql_old_password,client_ed25519,auth_gssapi_client,parsec";
// Plugins that send the password itself: inside TLS, or encrypted to the server's RSA key.
const char kRsaPlugins[] = "caching_sha2_password,sha256_password";
// Plugins that send the password as it is.
const char kClearPlugins[] = "mysql_clear_password,dialog";

bool isPublicKeyFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > 65536)
        return false;
    const QByteArray text = f.readAll();
    return text.contains("-----BEGIN PUBLIC KEY-----") || text.contains("-----BEGIN RSA PUBLIC KEY-----");
}

// How a connection attempt treats the link.
enum class Link {
    AsBefore,  // a socket or a tunnel: the link is protected already
    TlsAsked,  // TCP: TLS when the server offers it; the password itself only to a verified server
    KeyOnly,   // TCP without TLS: the password itself only encrypted to the key the user set
};

struct Attempt {
    MYSQL* mysql = nullptr;
    DatabaseError error;
};

}  // namespace

static Attempt connectOnce(const ConnectParams& p, Link link, const QByteArray& user, const QByteArray& database)
{
    Attempt a;
    MYSQL* m = client().mysql_init(nullptr);
    if (!m) {
        a.error = DatabaseError(2008, QStringLiteral("HY000"), QStringLiteral("MySQL client ran out of memory"));
        return a;
    }
    my_bool off = 0;
    my_bool on = 1;
    client().mysql_optionsv(m, MYSQL_OPT_RECONNECT, &off);
    // The library's non-blocking calls, with which a data set reads its rows in idle time
    // (every other call stays blocking).
    client().mysql_optionsv(m, MYSQL_OPT_NONBLOCK, nullptr);
    unsigned int noLocalInfile = 0;
    client().mysql_optionsv(m, MYSQL_OPT_LOCAL_INFILE, &noLocalInfile);
    const QByteArray cs = p.characterSet.trimmed().toLatin1();
    client().mysql_optionsv(m, MYSQL_SET_CHARSET_NAME, cs.constData());
    if (p.connectTimeout > 0) {
        unsigned int t = p.connectTimeout;
        client().mysql_optionsv(m, MYSQL_OPT_CONNECT_TIMEOUT, &t);
    }
    // Any TLS file asks for TLS, which a KeyOnly attempt must not (see below).
    if (link != Link::KeyOnly) {
        const std::pair<mysql_option, QString> files[] = {
            {MYSQL_OPT_SSL_KEY, p.tlsKey},     {MYSQL_OPT_SSL_CERT, p.tlsCert},     {MYSQL_OPT_SSL_CA, p.tlsCa},
            {MYSQL_OPT_SSL_CAPATH, p.tlsCaPath}, {MYSQL_OPT_SSL_CIPHER, p.tlsCipher}, {MYSQL_OPT_SSL_CRL, p.tlsCrl}};
        for (const auto& [option, value] : files) {
            const QByteArray v = utf8(value);
            if (!v.isEmpty())
                client().mysql_optionsv(m, option, v.constData());
        }
    }
    // This client library takes "enforce" as "use TLS when the server offers it"; only a
    // certificate to verify makes a server without TLS fail the connection. Once TLS is asked
    // for, its caching_sha2_password and sha256_password send the password as it is even where
    // the server offered no TLS: with TLS asked they are allowed only where verification makes
    // the link sure.
    if (link == Link::TlsAsked || (link == Link::AsBefore && p.tlsRequired))
        client().mysql_optionsv(m, MYSQL_OPT_SSL_ENFORCE, &on);
    client().mysql_optionsv(m, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, p.tlsVerifyServer && link != Link::KeyOnly ? &on : &off);
    const QByteArray publicKey = QFile::encodeName(p.serverPublicKey);
    if (!publicKey.isEmpty())
        client().mysql_optionsv(m, MYSQL_SERVER_PUBLIC_KEY, publicKey.constData());

    QByteArray plugins;
    switch (link) {
    case Link::AsBefore:
        // Whoever answers on a tunnel's port (a stranger that took it, say) may ask to switch to
        // a plugin that sends the password as it is: allow those only on an enforced TLS link.
        if (!p.tlsRequired)
            plugins = QByteArray(kProofPlugins) + ',' + kRsaPlugins;
        break;
    case Link::TlsAsked:
        plugins = kProofPlugins;
        if (p.tlsVerifyServer)
            plugins += QByteArray(",") + kRsaPlugins + ',' + kClearPlugins;
        break;
    case Link::KeyOnly:
        plugins = QByteArray(kProofPlugins) + ',' + kRsaPlugins;
        break;
    }
    if (!plugins.isEmpty())
        client().mysql_optionsv(m, MARIADB_OPT_RESTRICTED_AUTH, plugins.constData());

    const QByteArray host = p.host.trimmed().toUtf8();
    const QByteArray socket = p.socket.toLocal8Bit();
    const QByteArray password = p.password.toUtf8();
    if (!client().mysql_real_connect(m, cstr(host), user.constData(), password.constData(), cstr(database), p.port,
                            cstr(socket), CLIENT_MULTI_RESULTS | CLIENT_FOUND_ROWS)) {
        // The session's character set is not in force yet: messages come as UTF-8.
        a.error = DatabaseError(client().mysql_errno(m), QString::fromLatin1(client().mysql_sqlstate(m)),
                                QString::fromUtf8(client().mysql_error(m)));
        client().mysql_close(m);
        return a;
    }
    a.mysql = m;
    return a;
}

void Connection::open(const ConnectParams& params, CharsetCheck check)
{
    close();
    m_lost = false;
    m_lostChanges = false;
    m_changesSent = false;
    m_lostDetail.clear();
    m_lossTold = std::make_shared<LossTold>(LossTold::No);
    m_params = params;
    if (m_params.characterSet.trimmed().isEmpty())
        m_params.characterSet = QStringLiteral("utf8mb4");
    // "utf8" is utf8mb3 on the server: every 4-byte character would read as "?" and be written
    // back as "?". The session takes utf8mb4 where the server has it (the setting that asked for
    // "utf8" keeps its text); params() tells the set in force.
    const bool widened = m_params.characterSet.trimmed().compare(QLatin1String("utf8"), Qt::CaseInsensitive) == 0;
    if (widened)
        m_params.characterSet = QStringLiteral("utf8mb4");

    // The server reads the account and database names of the handshake in the session's
    // character set.
    detail::TextCodec codec(m_params.characterSet);
    const QByteArray user = codec.encode(m_params.user);
    const QByteArray database = codec.encode(m_params.database);

    if (!m_params.serverPublicKey.isEmpty() && !isPublicKeyFile(m_params.serverPublicKey))
        throw DatabaseError(DatabaseError::InsecureLogon, QStringLiteral("HY000"),
                            QStringLiteral("サーバー公開鍵ファイル「%1」を読み込めないため、ログオンを中止しました。"
                                           "接続の SSL 設定で、PEM 形式のサーバー公開鍵ファイルを指定してください。")
                                .arg(m_params.serverPublicKey));
    const QString host = m_params.host.trimmed();
    const bool direct = !host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0 &&
                        !m_params.tunnelled;
    Attempt a = connectOnce(m_params, direct ? Link::TlsAsked : Link::AsBefore, user, database);
    // The server wants a plugin that sends the password itself, and the link is not sure to be
    // TLS: only the server key the user set may get it.
    const bool refused = !a.mysql && direct && a.error.errorNumber() == CR_PLUGIN_NOT_ALLOWED;
    if (refused && !m_params.serverPublicKey.isEmpty() && !m_params.tlsRequired && !m_params.tlsVerifyServer)
        a = connectOnce(m_params, Link::KeyOnly, user, database);
    else if (refused)
        throw DatabaseError(DatabaseError::InsecureLogon, QStringLiteral("08004"),
                            QStringLiteral("サーバー %1 のこのアカウントの認証方式 (caching_sha2_password、sha256_password "
                                           "など) では、確かめられない相手にパスワードを送ることになるため、ログオンを中止しました"
                                           " (TLS が確かでない接続では、なりすましたサーバーの送る公開鍵で暗号化されるか、"
                                           "そのまま送られます)。接続の SSL 設定でサーバー公開鍵ファイルを指定するか、"
                                           "CA 証明書ファイルを指定してサーバー証明書の検証を有効にしてください。")
                                .arg(host));
    if (!a.mysql)
        throw a.error;
    MYSQL* m = a.mysql;
    // Asked for TLS and did not get it: nothing secret went out (no plugin that sends the
    // password was allowed), but the session would not be what was asked for.
    if (m_params.tlsRequired && !client().mysql_get_ssl_cipher(m)) {
        client().mysql_close(m);
        throw DatabaseError(DatabaseError::InsecureLogon, QStringLiteral("08004"),
                            QStringLiteral("サーバー %1 は TLS を提供していないため、ログオンを中止しました。").arg(host));
    }
    const QByteArray cs = m_params.characterSet.trimmed().toLatin1();
    m_mysql = m;
    m_codec = std::move(codec);
    m_threadId = client().mysql_thread_id(m);
    m_serverVersion = QString::fromUtf8(client().mysql_get_server_info(m));
    m_widened = widened;
    // A server that does not know the set (MariaDB has no gb18030) answers the handshake in its
    // own default set, while this side would go on encoding and escaping in the one asked for:
    // a character ending in 0x5C would then leave a bare backslash. Asking again by name makes
    // the server refuse the set instead.
    if (check == CharsetCheck::WithNextCall) {
        if (const MARIADB_CHARSET_INFO* info = client().mariadb_get_charset_by_name(cs.constData())) {
            // The question mysql_set_character_set() asks, sent with the next call.
            m_charsetQuestion = QByteArray("SET NAMES ") + info->csname;
            return;
        }
    }
    if (client().mysql_set_character_set(m, cs.constData()) != 0)
        fallBackFrom(DatabaseError(client().mysql_errno(m), QString::fromLatin1(client().mysql_sqlstate(m)),
                                   QString::fromUtf8(client().mysql_error(m))));
}

std::optional<DatabaseError> Connection::charsetAnswer()
{
    if (readQueryResult() == 0)
        return std::nullopt;
    // The session's character set is not in force: messages come as UTF-8.
    const DatabaseError error(client().mysql_errno(m_mysql), QString::fromLatin1(client().mysql_sqlstate(m_mysql)),
                              QString::fromUtf8(client().mysql_error(m_mysql)));
    if (error.isConnectionLost()) {
        close();
        throw error;
    }
    return error;
}

void Connection::fallBackFrom(const DatabaseError& refusal)
{
    // A server without utf8mb4 still gets the "utf8" it was asked for.
    if (m_widened && client().mysql_set_character_set(m_mysql, "utf8") == 0) {
        m_params.characterSet = QStringLiteral("utf8");
        m_codec = detail::TextCodec(m_params.characterSet);
        return;
    }
    close();
    throw refusal;
}

void Connection::confirmCharset()
{
    if (m_charsetQuestion.isEmpty())
        return;
    sendWithoutWaiting({std::exchange(m_charsetQuestion, {})});
    if (const std::optional<DatabaseError> refusal = charsetAnswer())
        fallBackFrom(*refusal);
}

void Connection::close()
{
    settleSentAhead();
    if (m_streaming)
        m_streaming->abandonStream();
    m_streaming = nullptr;
    if (m_mysql)
        client().mysql_close(m_mysql);
    m_mysql = nullptr;
    m_threadId = 0;
    m_resultsPending = false;
    m_charsetQuestion.clear();
    m_trailingSent.clear();
    m_trailingRead.clear();
}

QString Connection::currentDatabase() const
{
    const char* schema = nullptr;
    if (m_mysql)
        client().mariadb_get_infov(m_mysql, MARIADB_CONNECTION_SCHEMA, &schema);
    return schema ? decode(schema, qsizetype(qstrlen(schema))) : QString();
}

unsigned long Connection::serverVersionNumber() const
{
    return m_mysql ? client().mysql_get_server_version(m_mysql) : 0;
}

unsigned Connection::serverStatus() const
{
    if (!m_mysql)
        return 0;
    unsigned int status = 0;
    client().mariadb_get_infov(m_mysql, MARIADB_CONNECTION_SERVER_STATUS, &status);
    return status;
}

QByteArray Connection::autocommitStatement(bool on)
{
    return on ? QByteArrayLiteral("SET autocommit=1") : QByteArrayLiteral("SET autocommit=0");
}

void Connection::setAutocommit(bool on)
{
    executeRaw(autocommitStatement(on));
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

bool Connection::ansiQuotes() const
{
    return serverStatus() & SERVER_STATUS_ANSI_QUOTES;
}

void Connection::setMultiStatements(bool on)
{
    ensureOpen();
    // The option switch is a command of its own: nothing may still wait to be read before it.
    settle();
    if (client().mysql_set_server_option(m_mysql, on ? MYSQL_OPTION_MULTI_STATEMENTS_ON : MYSQL_OPTION_MULTI_STATEMENTS_OFF))
        raiseError();
    m_multiStatements = on;
}

void Connection::setCharacterSet(const QString& characterSet)
{
    ensureOpen();
    settle();
    const QByteArray name = characterSet.trimmed().toLatin1();
    if (client().mysql_set_character_set(m_mysql, name.constData()) != 0)
        raiseError(QStringLiteral("SET NAMES ") + characterSet);
    m_params.characterSet = characterSet.trimmed();
    m_codec = detail::TextCodec(m_params.characterSet);
}

void Connection::ping()
{
    ensureOpen();
    settle();
    if (client().mysql_ping(m_mysql))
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

// What a lost session means for the user, in the words every window shows as the error's text:
// the windows only ever see the error, and a client library's "Lost connection to server during
// query" tells neither of the rolled-back transaction nor of what to do.
static QString lossText(bool lostChanges, const QString& detail)
{
    QString text = QStringLiteral("サーバーとの接続が切断されました。");
    if (lostChanges)
        text += QStringLiteral("\r\n開いていたトランザクションはサーバーでロールバックされ、COMMIT していない変更は取り消されました。");
    else
        text += QStringLiteral("\r\nCOMMIT していない変更はなく、失われたものはありません。");
    text += QStringLiteral("\r\n作業を続けるには、もう一度ログオンしてください。");
    if (!detail.isEmpty())
        text += QStringLiteral("\r\n(") + detail + u')';
    return text;
}

DatabaseError Connection::notConnectedError(const QString& statement) const
{
    if (!m_lost)
        return DatabaseError(DatabaseError::NotConnected, QStringLiteral("08003"),
                             QStringLiteral("データベースに接続されていません。"), statement);
    // The loss is told in full by the action that finds it; every action after that only reminds.
    const bool told = *m_lossTold == LossTold::Yes;
    if (*m_lossTold == LossTold::No)
        lossToldThisTurn();
    return DatabaseError(DatabaseError::NotConnected, QStringLiteral("08003"),
                         told ? QStringLiteral("サーバーとの接続は切断されています。作業を続けるには、もう一度ログオンしてください。")
                              : lossText(m_lostChanges, m_lostDetail),
                         statement);
}

// An action shows one error, not necessarily the first it met (a check before its statement may
// swallow one): the account stays whole until the action is over and the event loop turns. A
// thread without an event loop has no turns, and gets the whole account every time.
void Connection::lossToldThisTurn() const
{
    *m_lossTold = LossTold::ThisTurn;
    if (!QAbstractEventDispatcher::instance())
        return;
    QTimer::singleShot(0, [told = std::weak_ptr<LossTold>(m_lossTold)] {
        if (const std::shared_ptr<LossTold> state = told.lock(); state && *state == LossTold::ThisTurn)
            *state = LossTold::Yes;
    });
}

void Connection::setLossShown(bool shown)
{
    if (shown)
        lossToldThisTurn();
    else
        *m_lossTold = LossTold::No;
}

void Connection::ensureOpen() const
{
    if (!m_mysql)
        throw notConnectedError();
}

DatabaseError Connection::lastError(const QString& statement) const
{
    if (!m_mysql)
        return notConnectedError(statement);
    const char* msg = client().mysql_error(m_mysql);
    return DatabaseError(client().mysql_errno(m_mysql), QString::fromLatin1(client().mysql_sqlstate(m_mysql)),
                         m_codec.decode(msg, qsizetype(qstrlen(msg))), statement);
}

void Connection::fail(const DatabaseError& error)
{
    if (!error.isConnectionLost() || !m_mysql)
        throw error;
    // Whether the server has rolled back changes: a statement that may change rows went out since
    // the session last reported no transaction open (the one in flight included). A session that
    // only read (with autocommit off a SELECT opens a transaction too) lost nothing.
    const bool lostChanges = m_changesSent;
    close();
    m_lost = true;
    m_lostChanges = lostChanges;
    m_lostDetail = error.message();
    lossToldThisTurn();
    const DatabaseError told(error.errorNumber(), error.sqlState(), lossText(lostChanges, m_lostDetail),
                             error.statement());
    if (m_lostHook)
        m_lostHook();
    throw told;
}

void Connection::noteSent(const QByteArray& sql)
{
    // The first words tell: a statement of megabytes (a generated batch) is not decoded whole.
    if (!m_changesSent && mayChangeRows(m_codec.decode(sql.left(1024))))
        m_changesSent = true;
}

void Connection::finishStreaming()
{
    if (m_streaming)
        m_streaming->fetchAll();
}

void Connection::settle(bool keepTrailing)
{
    confirmCharset();
    settleSentAhead();
    finishStreaming();
    if (m_resultsPending)
        drainResults();
    readTrailing();
    if (!keepTrailing)
        m_trailingRead.clear();
    // The status the session's last answer left: without a transaction open, nothing sent so far
    // is left for a loss to take back.
    if (!inTransaction())
        m_changesSent = false;
}

void Connection::sendWithoutWaiting(const QList<QByteArray>& statements)
{
    // Without this each statement would leave in a packet of its own (the client library turns
    // off the delay that would gather them): TCP_CORK holds them until the last is written, so
    // they reach the server together. A socket that is not TCP ignores it.
    const int fd = int(client().mysql_get_socket(m_mysql));
    int on = 1;
    const bool corked = fd >= 0 && setsockopt(fd, IPPROTO_TCP, TCP_CORK, &on, sizeof on) == 0;
    const auto uncork = qScopeGuard([fd, corked] {
        int off = 0;
        if (corked)
            setsockopt(fd, IPPROTO_TCP, TCP_CORK, &off, sizeof off);
    });
    for (const QByteArray& sql : statements) {
        noteSent(sql);
        if (client().mysql_send_query(m_mysql, sql.constData(), static_cast<unsigned long>(sql.size()))) {
            // Which answers are still to come is unknown now: the session cannot go on. A lost
            // one is told as every loss is.
            const DatabaseError error = lastError();
            if (error.isConnectionLost())
                fail(error);
            close();
            throw error;
        }
    }
}

// The first packet of the answer to a statement sent without waiting: its error, or the
// results that follow, which the caller then reads.
void Connection::readAnswerHead(const QByteArray& sql)
{
    if (readQueryResult())
        raiseError();
    answerBegun(sql);
}

// The results of the statement just sent are the next to be read.
void Connection::answerBegun(const QByteArray& sql)
{
    m_resultsPending = true;
    m_firstResult = true;
    if (m_sentHook)
        m_sentHook(sql);
}

Connection::Answer Connection::readAnswer(const QByteArray& sql)
{
    Answer answer;
    try {
        readAnswerHead(sql);
        st_mysql_res* r = nullptr;
        ExecResult e;
        while (nextResult(&r, &e)) {
            if (r && !answer.rows)
                answer.rows = makeDataSet(r, FetchOptions());
            else if (r)
                client().mysql_free_result(r);
            else
                answer.status = e;
        }
    } catch (const DatabaseError& e) {
        if (!m_mysql)
            throw;
        answer.rows.reset();
        answer.error = e;
    }
    return answer;
}

void Connection::readTrailing()
{
    const QList<QByteArray> sent = std::exchange(m_trailingSent, {});
    for (const QByteArray& sql : sent)
        m_trailingRead.emplace_back(sql, readAnswer(sql));
}

std::optional<Connection::Answer> Connection::takeTrailing(const QByteArray& sql)
{
    if (m_mysql && m_trailingSent.contains(sql))
        settle(true);
    for (auto it = m_trailingRead.begin(); it != m_trailingRead.end(); ++it) {
        if (it->first == sql) {
            Answer answer = std::move(it->second);
            m_trailingRead.erase(it);
            return answer;
        }
    }
    return std::nullopt;
}

std::vector<Connection::Answer> Connection::pipeline(const QList<QByteArray>& statements)
{
    std::vector<Answer> answers;
    if (statements.isEmpty())
        return answers;
    ensureOpen();
    if (!m_charsetQuestion.isEmpty()) {
        // Nothing else can be on the way right after open(): the statements go out with the
        // character set's question and share its wait.
        sendWithoutWaiting(QList<QByteArray>{std::exchange(m_charsetQuestion, {})} + statements);
        const std::optional<DatabaseError> refusal = charsetAnswer();
        for (const QByteArray& sql : statements)
            answers.push_back(readAnswer(sql));
        if (!refusal)
            return answers;
        // They ran in the server's own set: again, in the one now in force.
        answers.clear();
        fallBackFrom(*refusal);
    } else {
        settle();
    }
    sendWithoutWaiting(statements);
    for (const QByteArray& sql : statements)
        answers.push_back(readAnswer(sql));
    return answers;
}

void Connection::send(const QByteArray& sql, const QList<QByteArray>& trailing, const QList<QByteArray>& leading)
{
    ensureOpen();
    settle();
    if (trailing.isEmpty() && leading.isEmpty()) {
        noteSent(sql);
        if (realQuery(sql))
            raiseError();
        answerBegun(sql);
        return;
    }
    sendWithoutWaiting(leading + QList<QByteArray>{sql} + trailing);
    for (const QByteArray& before : leading)
        m_trailingRead.emplace_back(before, readAnswer(before));
    m_trailingSent = trailing;
    readAnswerHead(sql);
}

bool Connection::nextResult(st_mysql_res** result, ExecResult* exec)
{
    *result = nullptr;
    if (!m_resultsPending || !m_mysql)
        return false;
    if (!m_firstResult) {
        if (!client().mysql_more_results(m_mysql)) {
            m_resultsPending = false;
            return false;
        }
        const int rc = nextResultOf();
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
    MYSQL_RES* r = client().mysql_use_result(m_mysql);
    if (r) {
        *result = r;
        return true;
    }
    if (client().mysql_field_count(m_mysql) != 0) {
        m_resultsPending = false;
        raiseError();
    }
    exec->affectedRows = client().mysql_affected_rows(m_mysql);
    exec->insertId = client().mysql_insert_id(m_mysql);
    exec->warningCount = client().mysql_warning_count(m_mysql);
    const char* info = client().mysql_info(m_mysql);
    exec->info = info ? m_codec.decode(info, qsizetype(qstrlen(info))) : QString();
    if (!client().mysql_more_results(m_mysql))
        m_resultsPending = false;
    return true;
}

void Connection::drainResults()
{
    st_mysql_res* r = nullptr;
    ExecResult e;
    while (nextResult(&r, &e)) {
        if (r)
            client().mysql_free_result(r);
    }
}

ExecResult Connection::execute(const QString& sql)
{
    return executeRaw(encode(sql));
}

ExecResult Connection::executeRaw(const QByteArray& sql)
{
    send(sql);
    return readAllResults();
}

void Connection::sendAhead(const QByteArray& sql)
{
    ensureOpen();
    settle();
    if (m_ahead != Ahead::None)
        finishSent();  // an answer no caller took yet: its error surfaces here, not lost
    noteSent(sql);
    if (client().mysql_send_query(m_mysql, sql.constData(), static_cast<unsigned long>(sql.size())))
        raiseError();
    m_ahead = Ahead::Sent;
    m_aheadSql = sql;
}

// Reads the answer of the statement sent ahead, once, and keeps it for finishSent().
void Connection::settleSentAhead()
{
    if (m_ahead != Ahead::Sent)
        return;
    m_ahead = Ahead::Read;
    try {
        readAnswerHead(m_aheadSql);
        m_aheadResult = readAllResults();
    } catch (const DatabaseError& e) {
        m_aheadError = e;
    }
}

bool Connection::answerReady(int timeoutMs) const
{
    if (m_ahead != Ahead::Sent || !m_mysql)
        return true;
    pollfd poller{int(client().mysql_get_socket(m_mysql)), POLLIN, 0};
    return ::poll(&poller, 1, timeoutMs) != 0;
}

ExecResult Connection::finishSent()
{
    settleSentAhead();
    if (m_ahead == Ahead::None)
        return {};
    m_ahead = Ahead::None;
    m_aheadSql.clear();
    if (m_aheadError) {
        const DatabaseError error = *m_aheadError;
        m_aheadError.reset();
        throw error;
    }
    return std::exchange(m_aheadResult, ExecResult());
}

// Every result of the statement sent, rows discarded; the counts are the last statement's.
ExecResult Connection::readAllResults()
{
    ExecResult total;
    st_mysql_res* r = nullptr;
    ExecResult e;
    while (nextResult(&r, &e)) {
        if (r)
            client().mysql_free_result(r);
        else
            total = e;
    }
    if (m_mysql)
        total.warningCount = client().mysql_warning_count(m_mysql);
    m_lastResult = total;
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

// Ends the transaction an own read began (FetchOptions::ownRead).
static const QByteArray kOwnReadEnd = QByteArrayLiteral("ROLLBACK");

std::unique_ptr<DataSet> Connection::openDataSetRaw(const QByteArray& sql, const FetchOptions& options,
                                                   const QList<QByteArray>& trailing, const QList<QByteArray>& leading)
{
    FetchOptions read = options;
    QList<QByteArray> after = trailing;
    if (read.ownRead) {
        // Whether a transaction is open is known once everything before has been read.
        ensureOpen();
        settle();
        read.ownRead = !inTransaction();
        if (read.ownRead)
            after << kOwnReadEnd;
    }
    send(sql, after, leading);
    st_mysql_res* r = nullptr;
    ExecResult e;
    while (nextResult(&r, &e)) {
        if (r) {
            std::unique_ptr<DataSet> rows = makeDataSet(r, read);
            // One statement (no other can follow it in the text) that reads and nothing else.
            if (!m_multiStatements) {
                detail::LexOptions lex;
                lex.backslashEscapes = backslashEscapes();
                rows->m_stopAtClose = classifyStatement(decode(sql.left(4096)), lex) == StatementKind::Select;
            }
            return rows;
        }
    }
    return makeDataSet(nullptr, read);
}

void Connection::readOwnReadEnd()
{
    if (m_mysql && !m_streaming && m_trailingSent.contains(kOwnReadEnd))
        settle(true);
}

std::unique_ptr<DataSet> Connection::openDataSet(const QString& sql)
{
    return openDataSet(sql, FetchOptions());
}

std::vector<std::unique_ptr<DataSet>> Connection::openAllRaw(const QByteArray& sql, ExecResult* status)
{
    send(sql);
    std::vector<std::unique_ptr<DataSet>> sets;
    st_mysql_res* r = nullptr;
    ExecResult e;
    while (nextResult(&r, &e)) {
        if (r)
            sets.push_back(makeDataSet(r, FetchOptions()));
    }
    if (m_mysql)
        e.warningCount = client().mysql_warning_count(m_mysql);
    m_lastResult = e;
    if (status)
        *status = e;
    return sets;
}

std::vector<std::unique_ptr<DataSet>> Connection::openBatchRaw(const QList<QByteArray>& statements,
                                                               std::optional<DatabaseError>* failed)
{
    std::vector<std::unique_ptr<DataSet>> sets;
    if (statements.isEmpty())
        return sets;
    setMultiStatements(true);
    std::optional<DatabaseError> error;
    try {
        send(statements.join(";\n"));
        st_mysql_res* r = nullptr;
        ExecResult e;
        while (nextResult(&r, &e)) {
            if (r)
                sets.push_back(makeDataSet(r, FetchOptions()));
        }
    } catch (const DatabaseError& e) {
        // A lost session has nothing to switch back.
        if (!m_mysql)
            throw;
        error = e;
    }
    // Back to one statement per call before anything else is sent, also after a failure.
    setMultiStatements(false);
    if (error) {
        if (!failed)
            throw *error;
        *failed = error;
    }
    return sets;
}

QList<Field> Connection::describe(const QByteArray& sql)
{
    ensureOpen();
    settle();
    MYSQL_STMT* stmt = client().mysql_stmt_init(m_mysql);
    if (!stmt)
        raiseError();
    QList<Field> fields;
    std::optional<DatabaseError> error;
    if (client().mysql_stmt_prepare(stmt, sql.constData(), static_cast<unsigned long>(sql.size()))) {
        const char* msg = client().mysql_stmt_error(stmt);
        error = DatabaseError(client().mysql_stmt_errno(stmt), QString::fromLatin1(client().mysql_stmt_sqlstate(stmt)),
                              m_codec.decode(msg, qsizetype(qstrlen(msg))), decode(sql));
    } else if (MYSQL_RES* meta = client().mysql_stmt_result_metadata(stmt)) {
        fields = detail::readFields(meta, m_codec);
        client().mysql_free_result(meta);
    }
    client().mysql_stmt_close(stmt);
    if (error)
        fail(*error);
    return fields;
}

QByteArray Connection::escape(const QByteArray& bytes) const
{
    ensureOpen();
    QByteArray out(bytes.size() * 2 + 1, Qt::Uninitialized);
    const unsigned long n = client().mysql_real_escape_string(m_mysql, out.data(), bytes.constData(),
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

// The data sets of this thread that read the rest of their rows in idle time (one connection
// per thread, so their sessions are this thread's).
static thread_local std::vector<DataSet*> t_idleReaders;

void Connection::addIdleReader(DataSet* dataSet)
{
    t_idleReaders.push_back(dataSet);
}

void Connection::removeIdleReader(DataSet* dataSet)
{
    t_idleReaders.erase(std::remove(t_idleReaders.begin(), t_idleReaders.end(), dataSet), t_idleReaders.end());
}

bool Connection::othersReading() const
{
    for (const DataSet* d : t_idleReaders)
        if (d->m_connection && d->m_connection != this && d->m_result)
            return true;
    return false;
}

static short pollEvents(int status)
{
    short events = 0;
    if (status & MYSQL_WAIT_READ)
        events |= POLLIN;
    if (status & MYSQL_WAIT_WRITE)
        events |= POLLOUT;
    if (status & MYSQL_WAIT_EXCEPT)
        events |= POLLPRI;
    return events;
}

static int readyFlags(short revents)
{
    int ready = 0;
    // A closed or failed socket wakes the reader, which then finds the error.
    if (revents & (POLLIN | POLLERR | POLLHUP | POLLNVAL))
        ready |= MYSQL_WAIT_READ;
    if (revents & POLLOUT)
        ready |= MYSQL_WAIT_WRITE;
    if (revents & POLLPRI)
        ready |= MYSQL_WAIT_EXCEPT;
    return ready;
}

int Connection::waitServing(int status)
{
    const int own = int(client().mysql_get_socket(m_mysql));
    const QDeadlineTimer deadline = (status & MYSQL_WAIT_TIMEOUT)
                                        ? QDeadlineTimer(qint64(client().mysql_get_timeout_value_ms(m_mysql)))
                                        : QDeadlineTimer(QDeadlineTimer::Forever);
    std::vector<pollfd> fds;
    std::vector<DataSet*> readers;
    for (;;) {
        fds.assign(1, pollfd{own, pollEvents(status), 0});
        readers.clear();
        for (DataSet* d : t_idleReaders) {
            // One whose own fetch is further down the stack reads on when that fetch goes on.
            if (!d->m_connection || d->m_connection == this || !d->m_result || d->m_fetching)
                continue;
            readers.push_back(d);
            const int wait = d->m_pendingWait ? d->m_pendingWait : MYSQL_WAIT_READ;
            fds.push_back(pollfd{int(client().mysql_get_socket(d->m_connection->handle())), pollEvents(wait), 0});
        }
        const int polled = ::poll(fds.data(), nfds_t(fds.size()), deadline.isForever() ? -1 : int(deadline.remainingTime()));
        if (polled < 0 && errno == EINTR)
            continue;
        // The library's own call then meets the failure.
        if (polled < 0)
            return status & (MYSQL_WAIT_READ | MYSQL_WAIT_WRITE);
        if (polled == 0)
            return MYSQL_WAIT_TIMEOUT;
        if (const int ready = readyFlags(fds[0].revents))
            return ready;
        for (size_t i = 0; i < readers.size(); ++i) {
            DataSet* d = readers[i];
            // A read before this one may have ended another reader's stream (its session lost).
            if (fds[i + 1].revents && std::find(t_idleReaders.begin(), t_idleReaders.end(), d) != t_idleReaders.end()
                && d->m_result)
                d->readWhileOthersWait(readyFlags(fds[i + 1].revents));
        }
    }
}

int Connection::realQuery(const QByteArray& sql)
{
    const auto length = static_cast<unsigned long>(sql.size());
    if (!othersReading())
        return client().mysql_real_query(m_mysql, sql.constData(), length);
    // On TLS the library's non-blocking calls wait inside the kernel all the same: the answer's
    // first bytes are waited for here (nothing of it can be held by the library or TLS before
    // the statement has gone out), the rest is read as before.
    if (client().mysql_get_ssl_cipher(m_mysql)) {
        if (client().mysql_send_query(m_mysql, sql.constData(), length))
            return 1;
        waitServing(MYSQL_WAIT_READ);
        return client().mysql_read_query_result(m_mysql);
    }
    int rc = 0;
    int status = client().mysql_real_query_start(&rc, m_mysql, sql.constData(), length);
    while (status)
        status = client().mysql_real_query_cont(&rc, m_mysql, waitServing(status));
    return rc;
}

int Connection::readQueryResult()
{
    if (!othersReading() || client().mysql_get_ssl_cipher(m_mysql))
        return client().mysql_read_query_result(m_mysql);
    my_bool failed = 0;
    int status = client().mysql_read_query_result_start(&failed, m_mysql);
    while (status)
        status = client().mysql_read_query_result_cont(&failed, m_mysql, waitServing(status));
    return failed;
}

int Connection::nextResultOf()
{
    if (!othersReading() || client().mysql_get_ssl_cipher(m_mysql))
        return client().mysql_next_result(m_mysql);
    int rc = 0;
    int status = client().mysql_next_result_start(&rc, m_mysql);
    while (status)
        status = client().mysql_next_result_cont(&rc, m_mysql, waitServing(status));
    return rc;
}

char** Connection::fetchRow(st_mysql_res* result)
{
    if (!othersReading() || client().mysql_get_ssl_cipher(m_mysql))
        return client().mysql_fetch_row(result);
    MYSQL_ROW row = nullptr;
    int status = client().mysql_fetch_row_start(&row, result);
    while (status)
        status = client().mysql_fetch_row_cont(&row, result, waitServing(status));
    return row;
}

void Connection::detach(DataSet* dataSet)
{
    m_dataSets.erase(dataSet);
    if (m_streaming == dataSet)
        m_streaming = nullptr;
}

}  // namespace db
