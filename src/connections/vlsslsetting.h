#pragma once

#include <QString>

/// How a connection over TCP trusts its server. All defaults: TLS when the server offers it,
/// and an account whose plugin needs the password itself (caching_sha2_password,
/// sha256_password) is refused unless one of the two below is set.
struct TvlSSLSetting {
    /// Check the server's certificate (against CAFile, else the system's authorities) and its
    /// host name; a server without TLS is then refused.
    bool VerifyServer = false;
    QString CAFile;
    /// PEM file of the server's RSA public key: the password may go encrypted to it without TLS.
    QString ServerPublicKey;

    bool operator==(const TvlSSLSetting&) const = default;
};
