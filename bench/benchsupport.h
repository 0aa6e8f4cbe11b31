#pragma once

#include "db/connectparams.h"

#include <QByteArray>
#include <QFile>
#include <QString>

// What the benchmark programs share: the sandbox's login and the process's own memory.

/// The sandbox server from VLM_TEST_SOCKET (or VLM_TEST_HOST/VLM_TEST_PORT), VLM_TEST_USER and
/// VLM_TEST_PASSWORD, as `eval "$(scripts/sandbox env)"` sets them; no database.
inline db::ConnectParams SandboxParams()
{
    db::ConnectParams p;
    p.socket = qEnvironmentVariable("VLM_TEST_SOCKET");
    if (p.socket.isEmpty()) {
        p.host = qEnvironmentVariable("VLM_TEST_HOST", QStringLiteral("127.0.0.1"));
        p.port = unsigned(qEnvironmentVariableIntValue("VLM_TEST_PORT"));
    }
    p.user = qEnvironmentVariable("VLM_TEST_USER");
    p.password = qEnvironmentVariable("VLM_TEST_PASSWORD");
    return p;
}

/// A line of /proc/self/status in KiB ("VmRSS", "VmHWM"); -1 when it cannot be read.
inline long StatusKiB(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}
