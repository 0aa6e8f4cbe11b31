#pragma once

#include "connections/vlsshsetting.h"

#include <QString>

namespace testsupport {

/// A tunnel setting for a test, changed step by step from one that is switched on: local
/// forwarding as tunnel@gate.example port 2222 with the key /keys/id, listening on 13306.
class SshSetting {
public:
    SshSetting()
    {
        m_setting.UseSSH = true;
        m_setting.User = QStringLiteral("tunnel");
        m_setting.Host = QStringLiteral("gate.example");
        m_setting.SSHPort = QStringLiteral("2222");
        m_setting.PrivateKey = QStringLiteral("/keys/id");
        m_setting.WaitPort = QStringLiteral("13306");
    }

    SshSetting& User(const QString& Value) { m_setting.User = Value; return *this; }
    SshSetting& Host(const QString& Value) { m_setting.Host = Value; return *this; }
    SshSetting& Port(const QString& Value) { m_setting.SSHPort = Value; return *this; }
    SshSetting& Key(const QString& Value) { m_setting.PrivateKey = Value; return *this; }
    SshSetting& WaitPort(const QString& Value) { m_setting.WaitPort = Value; return *this; }
    /// Remote forwarding: the server side listens on WaitHost.
    SshSetting& Remote(const QString& WaitHost)
    {
        m_setting.ForwardType = ftRemote;
        m_setting.WaitHost = WaitHost;
        return *this;
    }
    SshSetting& Command(const QString& Value) { m_setting.Command = Value; return *this; }

    operator TvlSSHSetting() const { return m_setting; }

private:
    TvlSSHSetting m_setting;
};

}  // namespace testsupport
