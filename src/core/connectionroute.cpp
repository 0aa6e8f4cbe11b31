#include "core/connectionroute.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <iterator>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

bool SameIgnoringAsciiCase(const QString& A, const QString& B)
{
    if (A.size() != B.size())
        return false;
    for (qsizetype i = 0; i < A.size(); ++i) {
        char16_t a = A[i].unicode(), b = B[i].unicode();
        if (a >= u'A' && a <= u'Z')
            a += 32;
        if (b >= u'A' && b <= u'Z')
            b += 32;
        if (a != b)
            return false;
    }
    return true;
}

QString NumericHostAddress(const QString& Host)
{
    const QByteArray text = Host.trimmed().toUtf8();
    if (text.isEmpty() || text.contains('\0'))
        return QString();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* found = nullptr;
    if (::getaddrinfo(text.constData(), nullptr, &hints, &found) != 0 || !found)
        return QString();
    char shown[INET6_ADDRSTRLEN + 16] = {};
    QString address;
    if (found->ai_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
        if (::inet_ntop(AF_INET, &v4->sin_addr, shown, sizeof shown))
            address = QString::fromLatin1(shown);
    } else if (found->ai_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(found->ai_addr);
        if (IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr)) {
            if (::inet_ntop(AF_INET, &v6->sin6_addr.s6_addr[12], shown, sizeof shown))
                address = QString::fromLatin1(shown);
        } else if (::inet_ntop(AF_INET6, &v6->sin6_addr, shown, sizeof shown)) {
            address = QString::fromLatin1(shown);
            if (v6->sin6_scope_id)
                address += u'%' + QString::number(v6->sin6_scope_id);
        }
    }
    ::freeaddrinfo(found);
    return address;
}

bool SameHost(const QString& A, const QString& B)
{
    if (SameIgnoringAsciiCase(A, B))
        return true;
    const QString a = NumericHostAddress(A);
    return !a.isEmpty() && a == NumericHostAddress(B);
}

bool HostMixesScripts(const QString& Host)
{
    // Unicode's rule for identifiers that read as they look (UTS #39, "highly restrictive"):
    // a label's letters come from one script, or from Latin with the scripts of one CJK
    // writing system, as Japanese names mix Han, kana and Latin.
    using S = QSet<QChar::Script>;
    static const S cjk[] = {S{QChar::Script_Latin, QChar::Script_Han, QChar::Script_Hiragana, QChar::Script_Katakana},
                            S{QChar::Script_Latin, QChar::Script_Han, QChar::Script_Bopomofo},
                            S{QChar::Script_Latin, QChar::Script_Han, QChar::Script_Hangul}};
    for (const QString& label : Host.split(u'.')) {
        S scripts;
        for (const char32_t c : label.toUcs4()) {
            const QChar::Script script = QChar::script(c);
            if (script != QChar::Script_Common && script != QChar::Script_Inherited && script != QChar::Script_Unknown)
                scripts.insert(script);
        }
        if (scripts.size() > 1 && std::none_of(std::begin(cjk), std::end(cjk), [&](const S& Set) { return Set.contains(scripts); }))
            return true;
    }
    return false;
}

QString HostCodes(const QString& Host)
{
    QString out;
    for (const char32_t c : Host.toUcs4()) {
        if (c >= 0x21 && c < 0x7F)
            out += QChar(char16_t(c));
        else
            out += QStringLiteral("<U+%1>").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

// The port as the logon reads it: digits as their number, nothing as the default.
static QString PortAsRead(const QString& Port)
{
    const QString text = Port.trimmed();
    if (text.isEmpty())
        return QStringLiteral("3306");
    bool number = false;
    const uint value = text.toUInt(&number, 10);
    return number ? QString::number(value) : text;
}

bool ReadsAsSameConnection(const TConnectionTarget& A, const TConnectionTarget& B)
{
    return A.User.trimmed() == B.User.trimmed() && SameHost(A.Server.trimmed(), B.Server.trimmed())
           && SameIgnoringAsciiCase(PortAsRead(A.Port), PortAsRead(B.Port))
           && SameIgnoringAsciiCase(A.Database.trimmed(), B.Database.trimmed());
}

bool IsConnectionRouteValue(const QString& Name)
{
    // The mark of a confirmed command is this user's, never a file's: no import carries it.
    if (Name.compare(QLatin1String("SSH_COMMAND_CONFIRMED"), Qt::CaseInsensitive) == 0)
        return false;
    static const QStringList names{QStringLiteral("UserID"), QStringLiteral("Server"), QStringLiteral("Port"),
                                   QStringLiteral("Socket"), QStringLiteral("UseSSH")};
    return names.contains(Name, Qt::CaseInsensitive) || Name.startsWith(QLatin1String("SSH_"), Qt::CaseInsensitive) ||
           Name.startsWith(QLatin1String("SSL_"), Qt::CaseInsensitive);
}

// Whether two texts of route value Name lead the same way.
static bool SameRouteValue(const QString& Name, const QString& A, const QString& B)
{
    static const QStringList hosts{QStringLiteral("Server"), QStringLiteral("SSH_HOST"), QStringLiteral("SSH_WAIT_HOST")};
    return hosts.contains(Name, Qt::CaseInsensitive) ? SameHost(A, B) : A == B;
}

QStringList ChangedRouteValues(const std::function<QString(const QString& Name)>& Stored,
                               const QList<std::pair<QString, QString>>& Incoming)
{
    QStringList changed;
    for (const auto& [name, text] : Incoming)
        if (IsConnectionRouteValue(name) && !SameRouteValue(name, Stored(name), text))
            changed << name;
    return changed;
}

QString RouteValueLabels(const QStringList& Names)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("USERID"), QStringLiteral("ユーザー")},
        {QStringLiteral("SERVER"), QStringLiteral("サーバー")},
        {QStringLiteral("PORT"), QStringLiteral("ポート")},
        {QStringLiteral("SOCKET"), QStringLiteral("ソケット")},
        {QStringLiteral("USESSH"), QStringLiteral("SSHポートフォワーディングの使用")},
        {QStringLiteral("SSH_MODE"), QStringLiteral("SSHの指定方法")},
        {QStringLiteral("SSH_FORWARD"), QStringLiteral("SSHの種別")},
        {QStringLiteral("SSH_USER"), QStringLiteral("SSHユーザー")},
        {QStringLiteral("SSH_HOST"), QStringLiteral("SSHホスト")},
        {QStringLiteral("SSH_PORT"), QStringLiteral("SSHポート")},
        {QStringLiteral("SSH_PRIVATE_KEY"), QStringLiteral("秘密鍵ファイル")},
        {QStringLiteral("SSH_WAIT_HOST"), QStringLiteral("待受ホスト")},
        {QStringLiteral("SSH_WAIT_PORT"), QStringLiteral("待受ポート")},
        {QStringLiteral("SSH_COMMAND"), QStringLiteral("SSHコマンド")},
        {QStringLiteral("SSL_VERIFY_SERVER"), QStringLiteral("サーバー証明書の検証")},
        {QStringLiteral("SSL_CA"), QStringLiteral("CA証明書ファイル")},
        {QStringLiteral("SSL_SERVER_PUBLIC_KEY"), QStringLiteral("サーバー公開鍵ファイル")},
        {QStringLiteral("DATABASE"), QStringLiteral("データベース")},
        {QStringLiteral("CHARSET"), QStringLiteral("文字コード")},
        {QStringLiteral("COMMENT"), QStringLiteral("コメント")},
        {QStringLiteral("FOREGROUNDCOLOR"), QStringLiteral("識別色")},
        {QStringLiteral("BACKGROUNDCOLOR"), QStringLiteral("識別色")},
    };
    QStringList shown;
    for (const QString& name : Names)
        if (const QString label = labels.value(name.toUpper(), name); !shown.contains(label))
            shown << label;
    return shown.join(QStringLiteral("、"));
}
