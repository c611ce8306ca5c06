// tcp_test_support.h - loopback clients for the print server's ports.
#ifndef TAVOLIN_TCP_TEST_SUPPORT_H
#define TAVOLIN_TCP_TEST_SUPPORT_H

#include "poll_until.h"
#include "protocol.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpSocket>

#include <functional>

// Runs the event loop until done() holds or ms have passed; done()'s result.
inline bool waitUntil(const std::function<bool()> &done, int ms = 5000)
{
    return pollUntil(
        [&] {
            // Each poll first runs queued Qt events for up to 10 ms, socket signals included, so
            // the readyRead and disconnected handlers fire before done() is checked.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            return done();
        },
        ms);
}

// Runs the event loop for ms.
inline void spin(int ms)
{
    // done() never holds, so this always runs for the full ms.
    waitUntil([] { return false; }, ms);
}

inline QByteArray frameBytes(uint32_t command)
{
    const _VorelPacketT frame = MakePacket(command);
    // The frame's raw struct bytes, sizeof(frame) long, exactly as they go on the wire.
    return QByteArray(reinterpret_cast<const char *>(&frame), sizeof(frame));
}

inline _VorelPacketT frameAt(const QByteArray &bytes, int index)
{
    _VorelPacketT frame;
    // index counts whole frames spaced PACKET_SIZE apart. bytes must hold at least (index + 1) *
    // PACKET_SIZE bytes.
    std::memcpy(&frame, bytes.constData() + index * PACKET_SIZE, sizeof(frame));
    return frame;
}

// A client on 127.0.0.1 that keeps everything it receives.
class CLoopbackClient
{
public:
    explicit CLoopbackClient(quint16 port)
    {
        // Every chunk is appended, so m_Received grows until forgetReceived() clears it.
        QObject::connect(&m_Socket, &QTcpSocket::readyRead,
                         [this] { m_Received += m_Socket.readAll(); });
        QObject::connect(&m_Socket, &QTcpSocket::disconnected, [this] { m_bClosed = true; });
        // The connect is asynchronous: call waitConnected() before send().
        m_Socket.connectToHost(QHostAddress::LocalHost, port);
    }

    bool waitConnected(int ms = 5000)
    {
        return waitUntil([this] { return m_Socket.state() == QAbstractSocket::ConnectedState; }, ms);
    }
    void send(const QByteArray &bytes)
    {
        m_Socket.write(bytes);
        m_Socket.flush();
    }
    bool waitReceived(int bytes, int ms = 5000)
    {
        // Holds once at least bytes have arrived, even if more have come.
        return waitUntil([this, bytes] { return m_Received.size() >= bytes; }, ms);
    }
    bool waitClosed(int ms = 5000)
    {
        return waitUntil([this] { return m_bClosed; }, ms);
    }
    void close()
    {
        m_Socket.disconnectFromHost();
        // Waits up to 1 s only if the socket did not disconnect at once.
        if (m_Socket.state() != QAbstractSocket::UnconnectedState)
            m_Socket.waitForDisconnected(1000);
    }

    const QByteArray &received() const { return m_Received; }
    void forgetReceived() { m_Received.clear(); }
    QAbstractSocket::SocketState state() const { return m_Socket.state(); }
    bool closed() const { return m_bClosed; }

private:
    QTcpSocket m_Socket;
    QByteArray m_Received;
    // Set by the disconnected signal and never reset.
    bool m_bClosed = false;
};

#endif  // TAVOLIN_TCP_TEST_SUPPORT_H
