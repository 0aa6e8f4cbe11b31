#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A MariaDB server of the test's own on loopback, with or without a secure_file_priv folder of
// its own. It has a login for the program (User/Password over TCP, every privilege) and the
// database Database(). The server ends with the object, and with the test program if it dies.
// ServerOptions are further options of the server's command line (a setting it starts with).
class TPrivateServer {
public:
    explicit TPrivateServer(bool WithFileFolder, const QStringList& ServerOptions = {});
    ~TPrivateServer();
    TPrivateServer(const TPrivateServer&) = delete;
    TPrivateServer& operator=(const TPrivateServer&) = delete;

    /// Empty when the server runs; else why not.
    QString Error() const { return m_error; }
    /// The programs to make such a server are not installed.
    bool Missing() const { return m_missing; }
    int Port() const { return m_port; }
    /// The server's secure_file_priv folder, ending with "/"; empty without one.
    QString FileFolder() const { return m_folder; }

    static QString User() { return QStringLiteral("vlm"); }
    static QString Password() { return QStringLiteral("Vlm-Load-86"); }
    static QString Database() { return QStringLiteral("vlm_load"); }

private:
    QTemporaryDir m_dir;
    QProcess m_server;
    int m_port = 0;
    QString m_folder;
    QString m_error;
    bool m_missing = false;
};
