#pragma once

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// Pieces of the tests' stand-ins for a server: something answering on a port of 127.0.0.1 and
// speaking the client/server protocol's packets.
namespace wiretest {

/// A socket listening on the IPv4 address Address (127.0.0.1 unless given) at Port, a free
/// one when Port is 0 (Port then tells which), or -1.
inline int ListenOnLoopback(quint16& Port, const char* Address = "127.0.0.1")
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(Port);
    ::inet_pton(AF_INET, Address, &a.sin_addr);
    socklen_t size = sizeof a;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&a), size) != 0 || ::listen(listener, 4) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &size) != 0) {
        if (listener >= 0)
            ::close(listener);
        return -1;
    }
    Port = ntohs(a.sin_port);
    return listener;
}

/// One packet: three bytes of payload length, the sequence number, the payload.
inline QByteArray Packet(quint8 Sequence, const QByteArray& Payload)
{
    QByteArray p;
    p.append(char(Payload.size() & 0xff)).append(char((Payload.size() >> 8) & 0xff)).append(char((Payload.size() >> 16) & 0xff));
    p.append(char(Sequence));
    return p + Payload;
}

}  // namespace wiretest
