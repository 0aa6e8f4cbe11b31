#include "db/connection.h"

#include "db/clientlib.h"
#include "db/databaseerror.h"
#include "db/dataset.h"
#include "db/statementkind.h"

#include <QAbstractEventDispatcher>
#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <optional>
#include <utility>

#include <errmsg.h>
#include <mysql.h>

#include <netinet/in.h>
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

// Asks the server to report the transaction's state with its OK replies, and, sent again, to
// report it at once where it changed since its last report: the end of a result set carries no
// report, so a function, trigger or procedure that wrote behind a SELECT, SET, CALL or DO would
// otherwise go untold.
static const QByteArray kStateQuestion = QByteArrayLiteral("SET SESSION session_track_transaction_info = 'STATE'");

// Ends the transaction an own read began (FetchOptions::ownRead).
static const QByteArray kOwnReadEnd = QByteArrayLiteral("ROLLBACK");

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

// A result's rows come as fast as the server writes them, a buffer (16 KiB by default) at a
// time. The fetch stores a row faster than the server makes it, so it empties the socket after
// each of the server's writes and waits for the next: a poll, a task switch away and one back,
// and the server's wake-up of the reader, per buffer, each dearer on a loaded machine. A reader
// that pauses a little before such a wait finds many buffers gathered when it wakes, and waits
// a third as often. The pause (half a millisecond: far less than the server's socket holds at
// the rate it writes) applies to the rows of a result read through the library's blocking
// calls; a pause after which the socket is still empty means the server is slower than the
// pause (a statement that searches for its next rows), and the waits go back to plain waiting
// until one is again shorter than the pause.
namespace {
struct PacedStream {
    const Connection* reading = nullptr;  // the session whose rows this thread reads now
    const Connection* last = nullptr;     // compared only: the one `quick` was learnt on
    bool quick = true;                    // the server wrote faster than the pause
};
}  // namespace
static thread_local PacedStream t_paced;
static constexpr std::chrono::microseconds kReadPause{500};

static int pollSocket(my_socket socket, bool isRead, int timeout)
{
    pollfd p{int(socket), short(isRead ? POLLIN : POLLOUT), 0};
    int rc;
    do
        rc = ::poll(&p, 1, timeout);
    while (rc < 0 && errno == EINTR);
    if (rc == 0)
        errno = ETIMEDOUT;
    return rc;
}

// Every wait of the client library's blocking calls, as the library's own (a poll; 0 and
// ETIMEDOUT when the time is up), with the pause above while rows are read.
static int waitForSocket(my_socket socket, my_bool isRead, int timeout)
{
    PacedStream& paced = t_paced;
    if (!isRead || !paced.reading)
        return pollSocket(socket, isRead, timeout);
    if (paced.last != paced.reading) {
        paced.last = paced.reading;
        paced.quick = true;
    }
    if (paced.quick) {
        std::this_thread::sleep_for(kReadPause);
        if (const int rc = pollSocket(socket, true, 0); rc != 0)
            return rc;
        paced.quick = false;
    }
    const auto start = std::chrono::steady_clock::now();
    const int rc = pollSocket(socket, true, timeout);
    paced.quick = std::chrono::steady_clock::now() - start < kReadPause;
    return rc;
}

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
    client().mysql_optionsv(m, MARIADB_OPT_IO_WAIT, &waitForSocket);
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
    m_lostPending = PendingWrites::None;
    m_lostChangeList.clear();
    m_tracking = false;
    m_pending = m_lastReported = PendingWrites::None;
    forgetTransaction();
    m_xaHeld.clear();
    m_lostXa.clear();
    m_unread = 0;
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
    m_family = m_serverVersion.contains(QLatin1String("MariaDB"), Qt::CaseInsensitive) ? ServerFamily::MariaDB
                                                                                       : ServerFamily::MySQL;
    m_widened = widened;
    // A server that does not know the set (MariaDB has no gb18030) answers the handshake in its
    // own default set, while this side would go on encoding and escaping in the one asked for:
    // a character ending in 0x5C would then leave a bare backslash. Asking again by name makes
    // the server refuse the set instead.
    if (check == CharsetCheck::WithNextCall) {
        if (const MARIADB_CHARSET_INFO* info = client().mariadb_get_charset_by_name(cs.constData())) {
            // The question mysql_set_character_set() asks, sent with the next call, and the
            // transaction state's with it.
            m_charsetQuestion = QByteArray("SET NAMES ") + info->csname;
            return;
        }
    }
    if (client().mysql_set_character_set(m, cs.constData()) != 0)
        fallBackFrom(serverError(client().mysql_errno(m), client().mysql_sqlstate(m), QString::fromUtf8(client().mysql_error(m))));
    enableTracking();
}

void Connection::enableTracking()
{
    answering(kStateQuestion);
    if (client().mysql_real_query(m_mysql, kStateQuestion.constData(), static_cast<unsigned long>(kStateQuestion.size()))) {
        const DatabaseError error = lastError();
        if (error.isConnectionLost()) {
            close();
            throw error;
        }
        // A server that does not track it (1193): what a loss takes back is not known.
        return;
    }
    m_tracking = true;
    noteOk(0);
}

// The answer to the state's question sent with the character set's.
void Connection::readTrackingAnswer()
{
    --m_unread;
    answering(kStateQuestion);
    if (client().mysql_read_query_result(m_mysql)) {
        const DatabaseError error = lastError();
        if (error.isConnectionLost()) {
            close();
            throw error;
        }
        return;
    }
    m_tracking = true;
    noteOk(0);
}

std::optional<DatabaseError> Connection::charsetAnswer()
{
    --m_unread;
    if (readQueryResult() == 0)
        return std::nullopt;
    // The session's character set is not in force: messages come as UTF-8.
    const DatabaseError error = serverError(client().mysql_errno(m_mysql), client().mysql_sqlstate(m_mysql),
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
    sendWithoutWaiting({std::exchange(m_charsetQuestion, {}), kStateQuestion});
    const std::optional<DatabaseError> refusal = charsetAnswer();
    readTrackingAnswer();
    if (refusal)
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
    m_unread = 0;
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
static QString lossText(PendingWrites lost, const QStringList& changes, const QString& detail, const QString& xa)
{
    QString text = QStringLiteral("サーバーとの接続が切断されました。") + lossAccount(lost, changes) + xa;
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
                              : lossText(m_lostPending, m_lostChangeList, m_lostDetail, m_lostXa),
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
    return serverError(client().mysql_errno(m_mysql), client().mysql_sqlstate(m_mysql),
                       m_codec.decode(msg, qsizetype(qstrlen(msg))), statement);
}

DatabaseError Connection::serverError(unsigned number, const char* sqlState, const QString& message,
                                      const QString& statement) const
{
    DatabaseError error(number, QString::fromLatin1(sqlState), message, statement);
    error.setServerFamily(m_family);
    return error;
}

void Connection::fail(const DatabaseError& error)
{
    if (!m_mysql)
        throw error;
    if (!error.isConnectionLost())
        throw error.withMessage(accountOfFailure(error), error.statement());
    // What the server rolled back is what the transaction had written by the replies before
    // this one, as the server reported them: not the statement's first word (a function, trigger
    // or procedure writes behind any word). A statement whose answer never came failed whole.
    // A write the server reported that was not yet confirmed counts as the server reported it.
    const bool unconfirmed = writesUnconfirmed();
    const PendingWrites lost = unconfirmed ? PendingWrites::Some : m_pending;
    QStringList changes = m_changes;
    if (unconfirmed && !m_unconfirmedChange.isEmpty() && !changes.contains(m_unconfirmedChange))
        changes << m_unconfirmedChange;
    const QStringList prepared = m_xaHeld;
    close();
    m_lost = true;
    m_lostPending = lost;
    m_lostChangeList = changes;
    m_lostDetail = error.message();
    // A prepared XA transaction outlives its session: whether the server still holds it is asked
    // on a session of its own.
    std::optional<QStringList> stillHeld;
    if (!prepared.isEmpty()) {
        try {
            ConnectParams p = m_params;
            p.connectTimeout = p.connectTimeout ? std::min(p.connectTimeout, 5u) : 5u;
            Connection asker;
            asker.open(p);
            stillHeld = asker.askPreparedXa();
        } catch (const DatabaseError&) {
            // The server cannot be reached: the account says what it should hold.
        }
    }
    m_lostXa = preparedXaAccount(prepared, stillHeld);
    lossToldThisTurn();
    const DatabaseError told = error.withMessage(lossText(lost, changes, m_lostDetail, m_lostXa), error.statement());
    if (m_lostHook)
        m_lostHook();
    throw told;
}

QString Connection::accountOfFailure(const DatabaseError& error)
{
    constexpr unsigned kDeadlock = 1213;
    constexpr unsigned kLockWaitTimeout = 1205;
    const unsigned number = error.errorNumber();
    // The client library's own errors (2000 to 2999) and the program's tell nothing of the server.
    const bool fromServer = number >= 1000 && (number < 2000 || number >= 3000);
    // The last reply before the error (an error carries no status) tells whether a transaction
    // was open.
    if (!fromServer || !inTransaction()
        || (number != kDeadlock && number != kLockWaitTimeout && m_pending == PendingWrites::None))
        return error.message();
    const PendingWrites pending = m_pending;
    const QStringList changes = m_changes;
    std::optional<bool> open;
    try {
        if (m_unread > 0 && m_unread == m_trailingSent.size()) {
            // Only the statements sent behind it are on their way: their replies tell.
            readTrailing();
            open = inTransaction();
        } else if (m_unread == 0 && !client().mysql_more_results(m_mysql) && m_trailingSent.isEmpty()
                   && !m_streaming && m_ahead != Ahead::Sent) {
            m_resultsPending = false;
            const QByteArray question = m_tracking ? kStateQuestion : QByteArrayLiteral("DO 0");
            answering(question);
            if (client().mysql_real_query(m_mysql, question.constData(), static_cast<unsigned long>(question.size())) == 0) {
                noteOk(0);
                open = inTransaction();
            }
        }
    } catch (const DatabaseError&) {
        // A session lost on the way is told by the next statement.
        if (m_lost)
            setLossShown(false);
    }
    // InnoDB rolls back the whole transaction of a deadlock's victim (MySQL and MariaDB alike).
    TransactionAfter after = open ? (*open ? TransactionAfter::Kept : TransactionAfter::Ended) : TransactionAfter::Unknown;
    if (number == kDeadlock && after == TransactionAfter::Unknown)
        after = TransactionAfter::Ended;
    if (after == TransactionAfter::Ended)
        forgetTransaction();
    return failureAccount(number, error.message(), after, pending, changes);
}

void Connection::noteSent(const QByteArray& sql)
{
    // A session whose user switches the report off (or reads it) tells no more: what its
    // transaction holds is then not known.
    static const QLatin1StringView setting("session_track_transaction_info");
    if (m_tracking && sql != kStateQuestion
        && QLatin1StringView(QByteArrayView(sql).first(std::min<qsizetype>(sql.size(), 1 << 16)))
               .contains(setting, Qt::CaseInsensitive))
        m_tracking = false;
}

// The bytes of a statement that a change's label is made from.
static constexpr qsizetype kAnswerLabelBytes = 400;
// The checks on the statement being answered read short statements only (an XA end, a
// savepoint): of a longer one its head is enough.
static constexpr qsizetype kAnsweringBytes = 1024;

// Heads only: a script's large statement shares the whole file's bytes, which a copy of it here
// would keep until the session's next statement.
void Connection::answering(const QByteArray& sql)
{
    m_answering = sql.left(kAnsweringBytes);
    if (sql == kStateQuestion)
        return;
    m_lastAnswered = sql.left(kAnswerLabelBytes);
    m_answerRecorded = false;
}

void Connection::forgetTransaction(bool keepSavepoints)
{
    m_pending = PendingWrites::None;
    m_changes.clear();
    m_writesChecked = false;
    m_unconfirmedChange.clear();
    if (keepSavepoints) {
        for (auto& [name, savepoint] : m_savepoints)
            savepoint = Savepoint();
    } else {
        m_savepoints.clear();
    }
}

// A statement as the account of a transaction names it: its first words on one line.
static QString changeLabel(const QString& head)
{
    constexpr qsizetype kShown = 80;
    QString label = head.simplified();
    if (label.size() > kShown)
        label = label.left(kShown) + QStringLiteral("…");
    return label;
}

void Connection::recordChange()
{
    if (m_answerRecorded || m_lastAnswered.isEmpty())
        return;
    m_answerRecorded = true;
    constexpr qsizetype kKept = 20;
    if (m_changes.size() < kKept)
        m_changes << changeLabel(m_codec.decode(m_lastAnswered)) + std::exchange(m_changeNote, QString());
    else if (m_changes.size() == kKept)
        m_changes << QStringLiteral("…");
}

void Connection::gatherChangedVariables(bool on)
{
    m_gatherVariables = on;
    if (on)
        m_changedVariables.clear();
}

// An OK reply: its status, and the transaction state where the server reports one. That the
// transaction wrote ("W") is the server's word for a statement that reported rows; for one that
// reported none it is asked once the answer is read (statementEnded()).
void Connection::noteOk(quint64 affectedRows)
{
    const unsigned status = serverStatus();
    if (m_gatherVariables && (status & SERVER_SESSION_STATE_CHANGED)) {
        // Names and values by turns.
        const char* data = nullptr;
        size_t length = 0;
        bool name = true;
        for (int rc = client().mysql_session_track_get_first(m_mysql, SESSION_TRACK_SYSTEM_VARIABLES, &data, &length); rc == 0;
             rc = client().mysql_session_track_get_next(m_mysql, SESSION_TRACK_SYSTEM_VARIABLES, &data, &length)) {
            if (name)
                m_changedVariables.insert(QString::fromLatin1(data, qsizetype(length)).toLower());
            name = !name;
        }
    }
    const bool question = m_answering == kStateQuestion;
    std::optional<PendingWrites> reported;
    if (m_tracking && (status & SERVER_SESSION_STATE_CHANGED)) {
        const char* data = nullptr;
        size_t length = 0;
        if (client().mysql_session_track_get_first(m_mysql, SESSION_TRACK_TRANSACTION_STATE, &data, &length) == 0)
            reported = writesOfTrackedState(QByteArrayView(data, qsizetype(length)));
    }
    if (reported)
        m_lastReported = *reported;
    // The first statement since the server's report (or since the last answer that no rows were
    // changed) is the one that may have written.
    if (m_lastReported == PendingWrites::Some && m_pending != PendingWrites::Some && m_unconfirmedChange.isEmpty())
        m_unconfirmedChange = changeLabel(m_codec.decode(m_lastAnswered));
    // What rows left unsaid the server's state tells now (a write it reports is asked after).
    if (m_tracking && (reported || question) && m_pending == PendingWrites::Unknown)
        m_pending = PendingWrites::None;
    if (!question) {
        m_writesChecked = false;
        noteXa();
    }
    if (!(status & SERVER_STATUS_IN_TRANS)) {
        // With autocommit off the server's transaction has begun before any table is touched,
        // and its savepoints stand until it ends.
        const bool begun = !(status & SERVER_STATUS_AUTOCOMMIT);
        forgetTransaction(begun);
        if (begun && !question)
            noteSavepoint();
        return;
    }
    const PendingWrites before = m_pending;
    const bool wrote = affectedRows > 0 && affectedRows != quint64(-1);
    if (reported == PendingWrites::None && before != PendingWrites::None)
        forgetTransaction(true);  // a transaction begun anew: the one before ended
    if (wrote)
        m_pending = PendingWrites::Some;
    else if (!m_tracking && m_pending == PendingWrites::None)
        m_pending = PendingWrites::Unknown;
    if (m_pending == PendingWrites::Some && (wrote || before != PendingWrites::Some))
        recordChange();
    if (!question)
        noteSavepoint();
}

bool Connection::writesUnconfirmed() const
{
    return m_tracking && m_lastReported == PendingWrites::Some && m_pending != PendingWrites::Some && !m_writesChecked
        && m_xaHeld.isEmpty();
}

// XA COMMIT and XA ROLLBACK end what the session prepared.
void Connection::noteXa()
{
    static const QRegularExpression end(QStringLiteral("^\\s*XA\\s+(?:COMMIT|ROLLBACK)\\b"), QRegularExpression::CaseInsensitiveOption);
    if (!m_xaHeld.isEmpty() && m_answering.size() < kAnsweringBytes && end.match(m_codec.decode(m_answering)).hasMatch())
        m_xaHeld.clear();
}

std::optional<std::vector<QStringList>> Connection::askRaw(const QByteArray& sql)
{
    if (realQuery(sql)) {
        const DatabaseError error = lastError();
        if (error.isConnectionLost())
            fail(error);
        return std::nullopt;
    }
    std::vector<QStringList> rows;
    if (MYSQL_RES* result = client().mysql_use_result(m_mysql)) {
        const unsigned fields = client().mysql_num_fields(result);
        while (char** row = fetchRow(result)) {
            const unsigned long* lengths = client().mysql_fetch_lengths(result);
            QStringList values;
            for (unsigned i = 0; i < fields; ++i)
                values << (row[i] ? m_codec.decode(row[i], qsizetype(lengths[i])) : QString());
            rows.push_back(values);
        }
        const bool failed = client().mysql_errno(m_mysql) != 0;
        client().mysql_free_result(result);
        if (failed) {
            const DatabaseError error = lastError();
            if (error.isConnectionLost())
                fail(error);
            return std::nullopt;
        }
    }
    return rows;
}

// The transactions the session has ended so far, by COMMIT or ROLLBACK, its procedures' included.
std::optional<qint64> Connection::askEnds()
{
    const auto rows = askRaw("SHOW SESSION STATUS WHERE Variable_name IN ('Com_commit', 'Com_rollback')");
    if (!rows || rows->size() != 2)
        return std::nullopt;
    return (*rows)[0].value(1).toLongLong() + (*rows)[1].value(1).toLongLong();
}

std::optional<QStringList> Connection::askPreparedXa()
{
    const auto rows = askRaw("XA RECOVER FORMAT='SQL'");
    if (!rows)
        return std::nullopt;
    QStringList xids;
    for (const QStringList& row : *rows)
        xids << row.value(3);
    return xids;
}

void Connection::beforeStatement(const QByteArray& sql)
{
    m_endsBefore.reset();
    m_xaBefore.reset();
    if (!m_tracking)
        return;
    // Only a procedure (or a prepared or compound statement) ends a transaction inside it and
    // goes on; only XA PREPARE leaves one that outlives the session.
    static const QRegularExpression inside(QStringLiteral("^\\s*(?:CALL|EXECUTE|BEGIN\\s+NOT\\s+ATOMIC)\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression prepare(QStringLiteral("^\\s*XA\\s+PREPARE\\b"), QRegularExpression::CaseInsensitiveOption);
    const QString head = m_codec.decode(sql.left(200));
    if (inside.match(head).hasMatch())
        m_endsBefore = askEnds();
    else if (prepare.match(head).hasMatch())
        m_xaBefore = askPreparedXa();
}

void Connection::statementEnded()
{
    if (!m_mysql || m_streaming || m_resultsPending || !m_trailingSent.isEmpty() || m_unread > 0 || m_ahead == Ahead::Sent
        || m_readingTrailing)
        return;
    // The count is read by a statement that empties the server's list of warnings: a statement
    // that left some keeps them for the user, and is not asked.
    const std::optional<qint64> endsBefore = std::exchange(m_endsBefore, std::nullopt);
    if (endsBefore && (serverStatus() & SERVER_STATUS_IN_TRANS) && client().mysql_warning_count(m_mysql) == 0) {
        const std::optional<qint64> before = endsBefore;
        const std::optional<qint64> after = askEnds();
        if (after && before && *after > *before) {
            // The statement ended the transaction inside and began another: what was written
            // before stands (or was taken back by it), and only its changes since are pending.
            const bool itWrote = m_pending == PendingWrites::Some;
            forgetTransaction();
            m_answerRecorded = false;
            m_changeNote = QStringLiteral(" (この文の中の COMMIT か ROLLBACK より後の変更)");
            m_pending = itWrote && !m_tracking ? PendingWrites::Unknown : PendingWrites::None;
        }
    }
    if (const std::optional<QStringList> before = std::exchange(m_xaBefore, std::nullopt)) {
        if (const std::optional<QStringList> after = askPreparedXa()) {
            for (const QString& xid : *after)
                if (!before->contains(xid))
                    m_xaHeld << xid;
        }
        if (!m_xaHeld.isEmpty())
            forgetTransaction();  // its changes are the prepared transaction's now
    }
    if (writesUnconfirmed() && (serverStatus() & SERVER_STATUS_IN_TRANS))
        confirmWrites();
    m_changeNote.clear();
}

// Whether the transaction the server says wrote has changed rows: InnoDB's count of what it
// would undo. InnoDB names the session's thread beside a transaction once it has begun, and a
// transaction that changed rows has begun; one it does not name changed none.
void Connection::confirmWrites()
{
    // Asked and answered (a session lost on the way counts the write as the server reported it).
    const auto rows = askRaw("SHOW ENGINE INNODB STATUS");
    m_writesChecked = true;
    if (!rows || rows->empty() || (*rows)[0].size() < 3) {
        m_pending = PendingWrites::Unknown;
        return;
    }
    const SessionHoldings held = holdingsIn((*rows)[0][2], m_threadId);
    const QString suspect = std::exchange(m_unconfirmedChange, QString());
    if (!held.listed || !held.transaction || held.undoEntries == 0)
        return;
    m_pending = PendingWrites::Some;
    if (suspect.isEmpty() || m_changes.contains(suspect))
        recordChange();
    else
        m_changes << suspect + std::exchange(m_changeNote, QString());
}

// ROLLBACK TO SAVEPOINT takes back what was written since; the server's report keeps telling
// that the transaction wrote.
void Connection::noteSavepoint()
{
    static const QRegularExpression statement(
        QStringLiteral("^\\s*(SAVEPOINT|ROLLBACK\\s+(?:WORK\\s+)?TO\\s+(?:SAVEPOINT\\s+)?|RELEASE\\s+SAVEPOINT)\\s*(?:`((?:[^`]|``)*)`|(\\w+))\\s*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    if (m_answering.size() > 300)
        return;
    const QRegularExpressionMatch m = statement.match(m_codec.decode(m_answering));
    if (!m.hasMatch())
        return;
    const QString name = (m.capturedLength(2) ? m.captured(2).replace(QLatin1String("``"), QLatin1String("`")) : m.captured(3)).toLower();
    const QString verb = m.captured(1).left(3).toUpper();
    auto it = std::find_if(m_savepoints.begin(), m_savepoints.end(), [&](const auto& s) { return s.first == name; });
    if (verb == QLatin1String("SAV")) {
        // A savepoint of the same name replaces the older one, and those after it stay.
        if (it != m_savepoints.end())
            m_savepoints.erase(it);
        m_savepoints.emplace_back(name, Savepoint{m_changes.size(), m_pending});
    } else if (it != m_savepoints.end() && verb == QLatin1String("ROL")) {
        m_changes = m_changes.mid(0, it->second.changes);
        if (it->second.pending != PendingWrites::Some)
            m_pending = m_changes.isEmpty() ? it->second.pending : PendingWrites::Some;
        m_savepoints.erase(it + 1, m_savepoints.end());
    } else if (it != m_savepoints.end()) {
        m_savepoints.erase(it, m_savepoints.end());
    }
}

// The end of a result set: its status, without a report of the transaction's state.
void Connection::noteRowsEnd()
{
    if (!m_mysql)
        return;
    const unsigned status = serverStatus();
    if (!(status & SERVER_STATUS_IN_TRANS))
        forgetTransaction();
    else if (m_pending != PendingWrites::Some
             && (!m_tracking || (status & SERVER_SESSION_STATE_CHANGED)))
        m_pending = PendingWrites::Unknown;  // until a report says
}

void Connection::rowsEnded()
{
    noteRowsEnd();
    if (!m_mysql || client().mysql_more_results(m_mysql))
        return;
    m_resultsPending = false;
    readStateBehind();
}

bool Connection::wantsStateBehind(const QByteArray& sql) const
{
    if (!m_tracking || m_pending == PendingWrites::Some)
        return false;
    const unsigned status = serverStatus();
    if ((status & SERVER_STATUS_AUTOCOMMIT) && !(status & SERVER_STATUS_IN_TRANS))
        return false;
    const QString head = m_codec.decode(sql.left(1024));
    const StatementKind kind = classifyStatement(head);
    return kind == StatementKind::Select || kind == StatementKind::SelectForUpdate
        || (kind == StatementKind::Other && mayChangeRows(head));
}

void Connection::readStateBehind()
{
    if (!m_mysql || m_streaming || m_resultsPending)
        return;
    try {
        if (m_trailingSent.contains(kStateQuestion))
            settle(true);
        statementEnded();
    } catch (const DatabaseError&) {
        if (m_lost)
            setLossShown(false);
    }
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
        ++m_unread;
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
    --m_unread;
    answering(sql);
    if (readQueryResult())
        raiseError();
    answerBegun(sql);
}

// The results of the statement just sent are the next to be read.
void Connection::answerBegun(const QByteArray& sql)
{
    m_resultsPending = true;
    m_firstResult = true;
    if (m_sentHook && sql != kStateQuestion)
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
            if (r && !answer.rows) {
                answer.rows = makeDataSet(r, FetchOptions());
            } else if (r) {
                client().mysql_free_result(r);
                noteRowsEnd();
            } else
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
    // What the statement in front did is asked once all of its answers are read.
    const QScopedValueRollback<bool> reading(m_readingTrailing, true);
    const QList<QByteArray> sent = std::exchange(m_trailingSent, {});
    // The program's own statements behind a statement write nothing: what the state's question
    // finds written was written by that statement.
    const QByteArray statement = m_lastAnswered;
    const bool recorded = m_answerRecorded;
    for (const QByteArray& sql : sent) {
        m_trailingRead.emplace_back(sql, readAnswer(sql));
        if (sql != kStateQuestion) {
            m_lastAnswered = statement;
            m_answerRecorded = recorded;
        }
    }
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
        sendWithoutWaiting(QList<QByteArray>{std::exchange(m_charsetQuestion, {}), kStateQuestion} + statements);
        const std::optional<DatabaseError> refusal = charsetAnswer();
        readTrackingAnswer();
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
    // Rows read by a statement in the user's transaction tell nothing of what it wrote: the
    // state's question goes last, in the same exchange.
    const bool question = std::any_of(statements.begin(), statements.end(),
                                      [this](const QByteArray& sql) { return wantsStateBehind(sql); });
    sendWithoutWaiting(question ? statements + QList<QByteArray>{kStateQuestion} : statements);
    for (const QByteArray& sql : statements)
        answers.push_back(readAnswer(sql));
    if (question)
        readAnswer(kStateQuestion);
    return answers;
}

void Connection::send(const QByteArray& sql, const QList<QByteArray>& trailing, const QList<QByteArray>& leading)
{
    ensureOpen();
    settle();
    // Reading what was owed may have found the session lost (told by the statement now).
    ensureOpen();
    beforeStatement(sql);
    QList<QByteArray> behind = trailing;
    // An own read's ROLLBACK behind it tells as much.
    if (!trailing.contains(kOwnReadEnd) && wantsStateBehind(sql))
        behind << kStateQuestion;
    if (behind.isEmpty() && leading.isEmpty()) {
        noteSent(sql);
        answering(sql);
        if (realQuery(sql))
            raiseError();
        answerBegun(sql);
        return;
    }
    sendWithoutWaiting(leading + QList<QByteArray>{sql} + behind);
    for (const QByteArray& before : leading)
        m_trailingRead.emplace_back(before, readAnswer(before));
    m_trailingSent = behind;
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
    noteOk(exec->affectedRows);
    if (!client().mysql_more_results(m_mysql))
        m_resultsPending = false;
    return true;
}

void Connection::drainResults()
{
    st_mysql_res* r = nullptr;
    ExecResult e;
    while (nextResult(&r, &e)) {
        if (r) {
            client().mysql_free_result(r);
            noteRowsEnd();
        }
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
    ensureOpen();
    beforeStatement(sql);
    noteSent(sql);
    ++m_unread;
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
        if (r) {
            client().mysql_free_result(r);
            noteRowsEnd();
        } else {
            total = e;
        }
    }
    if (m_mysql)
        total.warningCount = client().mysql_warning_count(m_mysql);
    m_lastResult = total;
    readStateBehind();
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
    readStateBehind();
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
    readStateBehind();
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
        error = serverError(client().mysql_stmt_errno(stmt), client().mysql_stmt_sqlstate(stmt),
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

bool Connection::readsAlone() const
{
    return !othersReading() || client().mysql_get_ssl_cipher(m_mysql);
}

char** Connection::fetchRow(st_mysql_res* result, bool alone)
{
    if (alone) {
        const QScopedValueRollback<const Connection*> paced(t_paced.reading, this);
        return client().mysql_fetch_row(result);
    }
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
