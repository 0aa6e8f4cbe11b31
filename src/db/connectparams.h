#pragma once

#include <QString>
#include <QStringList>

namespace db {

/// Everything needed to open a connection. With host and socket both empty the client
/// library's local default is used (its socket, or MYSQL_UNIX_PORT / MYSQL_TCP_PORT).
struct ConnectParams {
    QString host;                 ///< host name or address; "localhost" means the socket
    unsigned port = 0;            ///< 0: the client library's default (3306 or MYSQL_TCP_PORT)
    QString socket;               ///< Unix socket path; used when host is empty or "localhost"
    QString user;
    QString password;
    QString database;             ///< default schema, may be empty
    QString characterSet = QStringLiteral("utf8mb4");
    unsigned connectTimeout = 0;  ///< seconds, 0: the client library's default

    // TLS, as the client library offers it. Empty paths are not passed on.
    bool tlsRequired = false;     ///< refuse to talk in clear when the server offers no TLS
    bool tlsVerifyServer = false; ///< check the server's certificate and host name (implies
                                  ///< tlsRequired)
    /// PEM file of the server's RSA public key: caching_sha2_password and sha256_password may
    /// then send the password encrypted to it on a link without TLS.
    QString serverPublicKey;
    /// The TCP link goes to a listener on this machine that the program's own SSH tunnel holds,
    /// which protects it already: connected as a socket is.
    bool tunnelled = false;
    QString tlsCa;
    QString tlsCaPath;
    QString tlsCert;
    QString tlsKey;
    QString tlsCipher;
    QString tlsCrl;

    /// The value of a connection parameter by the names the windows use ("User_Name",
    /// "Password", "Database", "CharacterSet", "Server", "Port"; case-insensitive).
    /// Unknown names give an empty string.
    QString value(const QString& name) const;
    /// Sets a parameter by those names; false for an unknown name or a port that is not a number.
    bool setValue(const QString& name, const QString& value);
    /// Applies "Name=Value" lines (the connection definition form); unknown names are ignored.
    void setValues(const QStringList& nameValueLines);
};

}  // namespace db
