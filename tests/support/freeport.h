#pragma once

#include <QHostAddress>
#include <QString>
#include <QTcpServer>

#include <functional>

namespace testsupport {

/// A port on 127.0.0.1 that nothing listens on at this moment. Nothing holds it afterwards:
/// another process (any outgoing connection's local port included) may take it before whoever
/// it is meant for binds it, so a server started on it goes through StartOnFreePort.
inline quint16 FreePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

/// Calls Start with a free port until it starts or fails for another reason than the port being
/// taken in the meantime (its error then says "Address already in use", as mariadbd and sshd
/// write it); at most Attempts times. Start returns an empty string once its server listens.
inline QString StartOnFreePort(const std::function<QString(quint16 Port)>& Start, int Attempts = 5)
{
    QString error;
    for (int i = 0; i < Attempts; ++i) {
        error = Start(FreePort());
        if (error.isEmpty() || !error.contains(QLatin1String("Address already in use")))
            break;
    }
    return error;
}

}  // namespace testsupport
