/*
 * Runs a WebSocket test server on a CPeerThread. The server accepts one client at a time and
 * gathers its bytes in m_Pending. The opening handshake is split off at the first blank line and
 * answered with a Sec-WebSocket-Accept line, unless told not to. Each complete frame after it is
 * unmasked and recorded, and the first one gets the authentication answer. m_Lock guards the
 * client pointer and everything recorded, because tests read them from their own thread while the
 * peer's thread writes them.
 */
#include "scripted_ws_peer.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

CScriptedWsPeer::CScriptedWsPeer() = default;

CScriptedWsPeer::~CScriptedWsPeer() = default;

// The server is created under m_Thread.Home() so that it and its newConnection handler live on the
// peer's thread. `ok` is captured by reference and read after Call returns.
bool CScriptedWsPeer::Listen(quint16 port)
{
    bool ok = false;
    m_Thread.Call([this, port, &ok] {
        m_pServer = new QTcpServer(m_Thread.Home());
        connect(m_pServer, &QTcpServer::newConnection, m_Thread.Home(), [this] { OnNewConnection(); });
        ok = m_pServer->listen(QHostAddress::LocalHost, port);
    });
    return ok;
}

bool CScriptedWsPeer::HasClient() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_pClient != nullptr;
}

// The bytes are copied into the posted task. If no client is connected when the task runs, they
// are dropped without a word.
void CScriptedWsPeer::Send(const QByteArray& bytes)
{
    m_Thread.Post([this, bytes] {
        if (m_pClient != nullptr)
            m_pClient->write(bytes);
    });
}

void CScriptedWsPeer::DisconnectClient()
{
    m_Thread.Call([this] {
        if (m_pClient != nullptr)
            m_pClient->disconnectFromHost();
    });
}

QByteArray CScriptedWsPeer::Handshake() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Handshake;
}

QList<CWsClientFrame> CScriptedWsPeer::Frames() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Frames;
}

// Example: opcode 0x1 with a 200-byte payload picks 16 length bits, so the header is 0x81, 126,
// 0x00, 0xC8, followed by the payload.
QByteArray CScriptedWsPeer::Frame(int opcode, const QByteArray& payload, int lengthBits)
{
    const quint64 n = static_cast<quint64>(payload.size());
    if (lengthBits == 0)
        lengthBits = n <= 125 ? 7 : (n <= 0xFFFF ? 16 : 64);
    QByteArray out;
    out += static_cast<char>(0x80 | opcode);
    if (lengthBits == 7) {
        out += static_cast<char>(n);
    } else if (lengthBits == 16) {
        out += static_cast<char>(126);
        out += static_cast<char>(n >> 8);
        out += static_cast<char>(n & 0xFF);
    } else {
        out += static_cast<char>(127);
        for (int i = 7; i >= 0; --i)
            out += static_cast<char>((n >> (8 * i)) & 0xFF);
    }
    return out + payload;
}

// A second connection is closed while a client is held. A new client starts with an empty
// handshake and buffer, but m_Frames keeps the frames of earlier clients.
void CScriptedWsPeer::OnNewConnection()
{
    QTcpSocket* socket = m_pServer->nextPendingConnection();
    if (socket == nullptr)
        return;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (m_pClient != nullptr) {
            socket->deleteLater();   // one client at a time
            return;
        }
        m_pClient = socket;
        m_Handshake.clear();
        m_bHandshakeDone = false;
        m_Pending.clear();
    }
    connect(socket, &QTcpSocket::readyRead, m_Thread.Home(), [this] { OnReadyRead(); });
    // The pointer is cleared only if it still names this socket, so a later client is never
    // forgotten by an old socket's signal.
    connect(socket, &QTcpSocket::disconnected, m_Thread.Home(), [this, socket] {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (m_pClient == socket)
            m_pClient = nullptr;
        socket->deleteLater();
    });
}

// The reply and the hang-up are decided under the lock and carried out after it is released.
void CScriptedWsPeer::OnReadyRead()
{
    QByteArray reply;
    bool hangUp = false;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (m_pClient == nullptr)
            return;
        m_Pending += m_pClient->readAll();
        if (!m_bHandshakeDone) {
            // Until the blank line arrives, the partial request waits in m_Pending. Any bytes
            // after it stay there to be read as frames.
            const int end = m_Pending.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            m_Handshake = m_Pending.left(end + 4);
            m_Pending.remove(0, end + 4);
            m_bHandshakeDone = true;
            if (m_bAnswerHandshake) {
                QByteArray key;
                // trimmed() drops the '\r' at the end of the header line. The accept value is
                // base64(SHA-1(key + the RFC 6455 GUID)).
                for (const QByteArray& line : m_Handshake.split('\n')) {
                    if (line.startsWith("Sec-WebSocket-Key: "))
                        key = line.mid(19).trimmed();
                }
                const QByteArray accept = QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11",
                                                                   QCryptographicHash::Sha1)
                                              .toBase64();
                reply += "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                         "Sec-WebSocket-Accept: " +
                         accept + "\r\n\r\n";
            } else {
                hangUp = m_bHangUpUnanswered;
            }
        }
        // Each pass takes one whole frame off the front of the buffer. A frame that is not yet
        // complete stops the loop until more bytes come.
        for (;;) {
            if (m_Pending.size() < 2)
                break;
            const auto b0 = static_cast<unsigned char>(m_Pending[0]);
            const auto b1 = static_cast<unsigned char>(m_Pending[1]);
            qint64 length = b1 & 0x7F;
            int at = 2;
            // A length field of 126 means a 16-bit length in bytes 2 to 3. A field of 127 means a
            // 64-bit length in bytes 2 to 9, most significant byte first.
            if (length == 126) {
                if (m_Pending.size() < 4)
                    break;
                length = (static_cast<unsigned char>(m_Pending[2]) << 8) | static_cast<unsigned char>(m_Pending[3]);
                at = 4;
            } else if (length == 127) {
                if (m_Pending.size() < 10)
                    break;
                length = 0;
                for (int i = 2; i < 10; ++i)
                    length = (length << 8) | static_cast<unsigned char>(m_Pending[i]);
                at = 10;
            }
            const bool masked = (b1 & 0x80) != 0;
            const int keyBytes = masked ? 4 : 0;
            if (m_Pending.size() < at + keyBytes + length)
                break;
            CWsClientFrame frame;
            frame.Byte0 = b0;
            frame.Byte1 = b1;
            frame.Masked = masked;
            frame.Key = m_Pending.mid(at, keyBytes);
            frame.Payload = m_Pending.mid(at + keyBytes, static_cast<int>(length));
            // Each payload byte is XORed with key byte i mod 4.
            for (int i = 0; masked && i < frame.Payload.size(); ++i)
                frame.Payload[i] = static_cast<char>(frame.Payload[i] ^ frame.Key[i % 4]);
            frame.Raw = m_Pending.left(at + keyBytes + static_cast<int>(length));
            m_Pending.remove(0, frame.Raw.size());
            m_Frames << frame;
            // Only the first recorded frame triggers the authentication answer or the hang-up.
            if (m_Frames.size() == 1) {
                if (m_bAnswerAuth)
                    reply += Frame(0x1, AuthAnswer());
                else
                    hangUp = m_bHangUpUnanswered;
            }
        }
    }
    if (!reply.isEmpty())
        m_pClient->write(reply);
    if (hangUp)
        m_pClient->disconnectFromHost();
}
