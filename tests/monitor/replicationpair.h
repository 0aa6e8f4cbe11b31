#pragma once

#include "db/connection.h"

#include <QHash>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// Two MariaDB servers of the test's own on loopback: a source (server id 1, binary log) and a
// replica (server id 2, reporting its host and port to the source). Each has a login for the
// program (User/Password over TCP) and the source an account for replication. The servers end
// with the object, and with the test program if it dies (they get SIGTERM then).
class TReplicationPair {
public:
    TReplicationPair();
    ~TReplicationPair();
    TReplicationPair(const TReplicationPair&) = delete;
    TReplicationPair& operator=(const TReplicationPair&) = delete;

    bool Ok() const { return m_ok; }
    /// The programs to make such servers are not installed.
    bool Missing() const { return m_missing; }
    QString Error() const { return m_error; }

    static QString User() { return QStringLiteral("vlm"); }
    static QString Password() { return QStringLiteral("Vlm-Test-78"); }
    static QString ReplUser() { return QStringLiteral("repl"); }
    /// A backslash and a quote: it passes only when escaped for the session that sends it.
    static QString ReplPassword() { return QStringLiteral("Rp\\'x-78"); }
    /// The database both servers have, with the table t (id int primary key).
    static QString Database() { return QStringLiteral("vlm_repl"); }

    int SourcePort() const { return m_port[0]; }
    int ReplicaPort() const { return m_port[1]; }
    /// Administrator sessions (root over the socket).
    db::Connection& Source() { return *m_admin[0]; }
    db::Connection& Replica() { return *m_admin[1]; }

    /// The source's binary-log file and position now.
    QString SourceLogFile();
    qulonglong SourceLogPos();
    /// The replica's "show slave status" row, column names in lower case; empty without one.
    QHash<QString, QString> ReplicaStatus();
    /// Stops and forgets every connection of the replica, named ones included.
    void ResetReplica();
    /// Points the replica at the source's current position and starts it; true once both
    /// threads run.
    bool StartReplication();
    /// Waits until Condition holds (events handled meanwhile); false after TimeoutMs.
    static bool WaitFor(const std::function<bool()>& Condition, int TimeoutMs = 30000);

private:
    QString Start(int Index, quint16 Port, const QStringList& Extra);

    QTemporaryDir m_dir;
    QProcess m_server[2];
    int m_port[2] = {0, 0};
    std::unique_ptr<db::Connection> m_admin[2];
    bool m_ok = false;
    bool m_missing = false;
    QString m_error;
};
