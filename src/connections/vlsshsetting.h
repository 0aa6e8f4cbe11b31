#pragma once

#include <QString>

enum TvlSSHMode { smDetail = 0, smDirect = 1 };
enum TvlSSHForwardType { ftLocal = 0, ftRemote = 1 };

/// How a connection reaches its server through an SSH tunnel. All defaults: no tunnel.
/// Ports stay text: an empty SSHPort stays empty (the dialog shows 22 for it).
struct TvlSSHSetting {
    bool UseSSH = false;
    TvlSSHMode Mode = smDetail;
    TvlSSHForwardType ForwardType = ftLocal;
    QString User;
    QString Host;
    QString SSHPort;
    QString PrivateKey;
    QString WaitPort;
    QString WaitHost;
    QString Command;

    bool operator==(const TvlSSHSetting&) const = default;
};
