// link_peer.h - a loopback peer on 127.0.0.1:9999 for TavolinApp's printer
// link, which always connects there, and frames as such a server sends them.
#ifndef TAVOLIN_STATUSPANEL_LINK_PEER_H
#define TAVOLIN_STATUSPANEL_LINK_PEER_H

#include "poll_until.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdint>
#include <functional>

// Runs the event loop until done holds or ms pass.
inline bool waitEvents(const std::function<bool()>& done, int ms = 5000)
{
    return pollUntil([&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return done();
    }, ms, 1);
}

// A status panel frame written out by hand: big-endian header and trailer,
// the XOR check byte over command and parameters. A test may spoil the check
// byte, the end word or the length field.
struct FrameSpec {
    uint8_t command = 0;
    QByteArray params;
    uint8_t checkXor = 0;        // XORed into the right check byte
    uint16_t etx = 0x00FF;
    bool ownLength = false;
    int32_t length = 0;          // with ownLength: the length field to send
};

inline QByteArray beU16(uint16_t v)
{
    QByteArray b;
    b.append(static_cast<char>(v >> 8)).append(static_cast<char>(v));
    return b;
}

inline QByteArray beU32(uint32_t v)
{
    QByteArray b;
    for (int shift = 24; shift >= 0; shift -= 8)
        b.append(static_cast<char>(v >> shift));
    return b;
}

inline QByteArray makeFrame(const FrameSpec& f)
{
    uint8_t check = f.command;
    for (char c : f.params)
        check ^= static_cast<uint8_t>(c);
    QByteArray b = beU16(0x55AA);
    b += beU32(static_cast<uint32_t>(f.ownLength ? f.length : f.params.size() + 4));
    b.append(static_cast<char>(f.command));
    b += f.params;
    b.append(static_cast<char>(check ^ f.checkXor));
    b += beU16(f.etx);
    return b;
}

inline QByteArray makeFrame(uint8_t command, const QByteArray& params = QByteArray())
{
    FrameSpec f;
    f.command = command;
    f.params = params;
    return makeFrame(f);
}

// "55 AA 00 ..." as bytes.
inline QByteArray hexBytes(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// The listening end; the link's connection once it came.
class CLinkPeer
{
public:
    bool listen() { return m_Server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 9999); }
    QString errorString() const { return m_Server.errorString(); }

    bool accept()
    {
        if (!waitEvents([&] { return m_Server.hasPendingConnections(); }))
            return false;
        m_pSocket = m_Server.nextPendingConnection();
        return m_pSocket != nullptr;
    }
    QTcpSocket* socket() const { return m_pSocket; }

    // Exactly n more bytes, or what came when they did not.
    QByteArray take(int n, int ms = 5000)
    {
        waitEvents([&] { return m_pSocket->bytesAvailable() >= n; }, ms);
        return m_pSocket->read(n);
    }

    void send(const QByteArray& bytes)
    {
        m_pSocket->write(bytes);
        m_pSocket->flush();
    }

private:
    QTcpServer m_Server;
    QTcpSocket* m_pSocket = nullptr;
};

#endif  // TAVOLIN_STATUSPANEL_LINK_PEER_H
