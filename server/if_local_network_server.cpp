#include "if_local_network_server.h"

#include "job_parser.h"
#include "protocol.h"
#include "tcp_pacing.h"

#include <QByteArray>
#include <QDebug>
#include <QHostAddress>
#include <QMutex>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// The current client; null until the first (and should its socket be deleted).
QPointer<QTcpSocket> g_LocalClientSock;
QMutex g_IoMtx;                            // one reply write and its flush at a time

}  // namespace

CIFLocalNetworkServer::CIFLocalNetworkServer(QTcpServer *server)
    : m_pServer(server)
{
}

bool CIFLocalNetworkServer::StartLocalServer(quint16 port, CJobParser *parser)
{
    if (!m_pServer->listen(QHostAddress::LocalHost, port)) {
        qDebug("[RIR][ERROR]%s: Local Server Port 9999 could not start!\n", "StartLocalServer");
        qDebug("[RIR][ERROR]%s: port %u: %s", "StartLocalServer", unsigned(port),
               qPrintable(m_pServer->errorString()));
        return false;
    }
    m_pParser = parser;
    m_pParser->SetOutputFull([] { return g_LocalClientSock && tcppace::OutputFull(g_LocalClientSock); });
    connect(m_pServer, &QTcpServer::newConnection, this, &CIFLocalNetworkServer::LS_newConnection);
    return true;
}

void CIFLocalNetworkServer::LS_newConnection()
{
    while (QTcpSocket *sock = m_pServer->nextPendingConnection()) {
        qDebug("Client connected to Server0");
        tcppace::PrepareClient(sock);
        if (m_Waiting.size() >= PANEL_WAITING_LIMIT) {
            QTcpSocket *oldest = m_Waiting.first().sock;
            qDebug("[RIR][INFO]%s: %d connections wait without being a panel: the oldest is closed",
                   "LS_newConnection", int(m_Waiting.size()));
            Forget(oldest);
            if (oldest) {
                oldest->abort();
                oldest->deleteLater();
            }
        }
        CWaiting waiting;
        waiting.sock = sock;
        m_Waiting.append(waiting);
        connect(sock, &QTcpSocket::readyRead, this, [this, sock] { WaitingRead(sock); });
        connect(sock, &QTcpSocket::disconnected, this, [this, sock] { WaitingGone(sock); });
        // Bytes may have come with the connection.
        WaitingRead(sock);
    }
}

// A waiting connection's bytes: its first frame decides what it is.
void CIFLocalNetworkServer::WaitingRead(QTcpSocket *sock)
{
    // The panel's parse is not entered from inside itself: the newcomer's
    // bytes are looked at once it has ended.
    if (m_bParsing) {
        QPointer<QTcpSocket> later(sock);
        QMetaObject::invokeMethod(
            this, [this, later] { if (later) WaitingRead(later); }, Qt::QueuedConnection);
        return;
    }
    for (int i = 0; i < m_Waiting.size(); ++i) {
        CWaiting &w = m_Waiting[i];
        if (w.sock != sock)
            continue;
        w.first += sock->read(PACKET_SIZE - w.first.size());
        if (w.first.size() < PACKET_SIZE)
            return;
        if (!ServerSide::IsValidPacket(w.first.constData())) {
            // Dropped as the parser drops a bad frame, with everything read
            // behind it; the connection goes on waiting for a whole frame.
            // Said once: another framing sends nothing else.
            if (!w.foreign)
                qDebug("[RIR][ERROR]%s: a connection's first bytes are no frame: they are dropped "
                       "unanswered; it is served from its first whole frame", "LS_ReadMessage");
            w.foreign = true;
            w.first.clear();
            sock->readAll();
            return;
        }
        const QByteArray frame = w.first;
        TakeOver(sock, frame);
        return;
    }
}

void CIFLocalNetworkServer::WaitingGone(QTcpSocket *sock)
{
    Forget(sock);
    sock->deleteLater();
}

// The connection no longer waits (it took over, went or was closed).
void CIFLocalNetworkServer::Forget(QTcpSocket *sock)
{
    for (int i = 0; i < m_Waiting.size(); ++i) {
        if (m_Waiting[i].sock == sock) {
            m_Waiting.removeAt(i);
            break;
        }
    }
    if (sock)
        sock->disconnect(this);
}

// A panel has spoken: it is the one served from here on, starting with the
// frame it sent.
void CIFLocalNetworkServer::TakeOver(QTcpSocket *sock, const QByteArray &frame)
{
    Forget(sock);
    if (g_LocalClientSock)
        CloseEarlierPanel(g_LocalClientSock);
    g_LocalClientSock = sock;
    m_bOutputWait = false;
    // The stream starts anew with this client: what the previous one left
    // half sent would otherwise be completed with this one's bytes.
    if (m_pParser)
        m_pParser->DropConnection();
    connect(sock, &QTcpSocket::readyRead, this, &CIFLocalNetworkServer::LS_ReadMessage);
    connect(sock, &QTcpSocket::disconnected, this, &CIFLocalNetworkServer::LS_ServerClosed);
    connect(sock, &QTcpSocket::bytesWritten, this, &CIFLocalNetworkServer::OutputWritten);
    LS_ClientConnected();
    if (m_pParser) {
        QByteArray first = frame;
        m_bParsing = true;
        m_pParser->parser_entry(&first, &CIFLocalNetworkServer::network_write);
        m_bParsing = false;
    }
    if (m_bClientGone) {
        m_bClientGone = false;
        m_pParser->DropConnection();
        return;
    }
    QueueTurn();
}

// The panel that another took over gets one last frame that says so,
// and goes once that is out: a panel whose link merely dropped would connect
// again, one that was taken over stays off the port. What it still sends is
// not read.
void CIFLocalNetworkServer::CloseEarlierPanel(QTcpSocket *sock)
{
    sock->disconnect(this);
    connect(sock, &QTcpSocket::disconnected, sock, &QObject::deleteLater);
    if (sock->state() != QAbstractSocket::ConnectedState) {
        sock->abort();
        sock->deleteLater();
        return;
    }
    qDebug("[RIR][INFO]%s: the earlier panel connection is closed: a new panel took over",
           "LS_newConnection");
    if (m_pParser)
        m_pParser->SendTakenOver([sock](const char *bytes, int length) {
            sock->write(bytes, length);
            sock->flush();
        });
    sock->disconnectFromHost();
    // A panel that does not read its replies does not hold the socket.
    if (sock->state() != QAbstractSocket::UnconnectedState)
        QTimer::singleShot(PANEL_CLOSE_GRACE_MS, sock, [sock] { sock->abort(); });
}

void CIFLocalNetworkServer::LS_ClientConnected()
{
    qDebug("[RIR][INFO]%s: Client connected to Tavolin Printer Server", "LS_ClientConnected");
}

void CIFLocalNetworkServer::LS_ServerClosed()
{
    qDebug("[RIR][INFO]%s: Client connection closed", "LS_ServerClosed");
    QObject *from = sender();
    auto *sock = qobject_cast<QTcpSocket *>(from);
    // A connected socket that is being destroyed says so from its base's
    // destructor, its own part already gone: nothing of it can be read or
    // closed any more, and the server that owns it is going too.
    if (from && !sock)
        return;
    if (!sock || sock == g_LocalClientSock) {
        // What the client sent before it went is still carried out; what it
        // left unfinished goes with it. The socket keeps its place: replies
        // to it fail and are logged until the next panel takes over.
        if (m_bParsing) {
            m_bClientGone = true;
        } else {
            LS_ReadMessage();
            if (m_pParser)
                m_pParser->DropConnection();
        }
        if (g_LocalClientSock)
            g_LocalClientSock->close();
        return;
    }
    sock->close();
    sock->deleteLater();
}

void CIFLocalNetworkServer::LS_ReadMessage()
{
    QTcpSocket *sock = g_LocalClientSock;
    if (m_bParsing || !sock || !m_pParser)
        return;
    const bool connected = sock->state() == QAbstractSocket::ConnectedState;
    if (connected && tcppace::OutputFull(sock)) {
        if (!m_bOutputWait)
            qDebug("[RIR][INFO]%s: panel's replies wait to be sent (%lld bytes): its requests wait",
                   "LS_ReadMessage", static_cast<long long>(sock->bytesToWrite()));
        m_bOutputWait = true;
        return;
    }
    m_bParsing = true;
    bool more = tcppace::ParseTurn(sock, m_pParser, &CIFLocalNetworkServer::network_write);
    // A panel that went is read to its end at once.
    while (!connected && sock->bytesAvailable() > 0)
        more = tcppace::ParseTurn(sock, m_pParser, &CIFLocalNetworkServer::network_write);
    m_bParsing = false;
    if (m_bClientGone) {
        m_bClientGone = false;
        m_pParser->DropConnection();
        return;
    }
    if (more && connected)
        QueueTurn();
}

// The rest of the panel's bytes in a later turn of the event loop.
void CIFLocalNetworkServer::QueueTurn()
{
    if (m_bTurnQueued)
        return;
    m_bTurnQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_bTurnQueued = false;
            LS_ReadMessage();
        },
        Qt::QueuedConnection);
}

void CIFLocalNetworkServer::OutputWritten()
{
    if (!m_bOutputWait || !g_LocalClientSock || sender() != g_LocalClientSock
        || !tcppace::OutputDrained(g_LocalClientSock))
        return;
    m_bOutputWait = false;
    QueueTurn();
}

void CIFLocalNetworkServer::network_write(const char *bytes, int length)
{
    if (!g_LocalClientSock) {
        qDebug("[RIR][ERROR]%s:  g_LocalClientSock is nullptr !", "network_write");
        return;
    }
    QMutexLocker lock(&g_IoMtx);
    const qint64 written = g_LocalClientSock->write(bytes, length);
    if (written < length)
        qDebug("[RIR][ERROR]%s: network write failed %lldd", "network_write",
               static_cast<long long>(written));
    g_LocalClientSock->flush();
}
