#include "core/connectionroute.h"

#include <QHash>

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
    return A.User.trimmed() == B.User.trimmed() && SameIgnoringAsciiCase(A.Server.trimmed(), B.Server.trimmed())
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
    return hosts.contains(Name, Qt::CaseInsensitive) ? SameIgnoringAsciiCase(A, B) : A == B;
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
