#include "if_network_server.h"

#include "job_parser.h"
#include "tcp_pacing.h"

#include <QByteArray>
#include <QDebug>
#include <QHostAddress>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <poll.h>

namespace {

// The one host served, or null (also once its socket is deleted).
QPointer<QTcpSocket> g_ClientSock;
QMutex g_IoMtx;                        // one reply write and its flush at a time

unsigned socketWord(const QTcpSocket *sock)
{
    return unsigned(reinterpret_cast<quintptr>(sock));
}

// The host has closed its end (with requests still unread behind it or
// not) or reset the connection, though the socket's signals have not told
// it yet: a host that sends its last request and goes, and a new one that
// connects at once, reach the server in either order.
bool hostHasLeft(QTcpSocket *sock)
{
    if (sock->state() != QAbstractSocket::ConnectedState)
        return true;
    pollfd p = {int(sock->socketDescriptor()), POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

}  // namespace

CIFNetworkServer::CIFNetworkServer(QTcpServer *server)
    : m_pServer(server)
{
    m_IdleTimer.setSingleShot(true);
    m_IdleTimer.setInterval(HOST_IDLE_LIMIT_MS);
    connect(&m_IdleTimer, &QTimer::timeout, this, &CIFNetworkServer::HostIdle);
}

bool CIFNetworkServer::StartServer(quint16 port, CJobParser *parser)
{
    if (!m_pServer->listen(QHostAddress::Any, port)) {
        qDebug("[RIR][ERROR]%s: Local Server Port 9999 could not start!\n", "StartServer");
        qDebug("[RIR][ERROR]%s: port %u: %s", "StartServer", unsigned(port),
               qPrintable(m_pServer->errorString()));
        return false;
    }
    m_pParser = parser;
    m_pParser->SetOutputFull([] { return g_ClientSock && tcppace::OutputFull(g_ClientSock); });
    connect(m_pServer, &QTcpServer::newConnection, this, &CIFNetworkServer::S_newConnection);
    return true;
}

void CIFNetworkServer::SetIdleLimitMs(int ms)
{
    m_IdleTimer.setInterval(ms > 0 ? ms : HOST_IDLE_LIMIT_MS);
}

void CIFNetworkServer::S_newConnection()
{
    qDebug("Client connected requested");
    while (m_pServer->hasPendingConnections()) {
        QTcpSocket *sock = m_pServer->nextPendingConnection();
        qDebug(" sorck %X, current %X", socketWord(sock), socketWord(g_ClientSock));
        if (g_ClientSock && hostHasLeft(g_ClientSock))
            LetGoneHostGo(g_ClientSock);
        if (g_ClientSock) {
            // One host at a time; the refused socket is not kept either.
            sock->close();
            sock->deleteLater();
            continue;
        }
        g_ClientSock = sock;
        // Each host starts on a frame boundary with nothing in transfer.
        if (m_pParser)
            m_pParser->DropConnection();
        qDebug("Client connected to Server0");
        tcppace::PrepareClient(sock);
        m_bOutputWait = false;
        if (m_pParser)
            m_uProgress = m_pParser->Progress();
        m_IdleTimer.start();
        connect(sock, &QTcpSocket::disconnected, this,
                [this, sock] { S_MultiSocketDisconnected(sock); });
        connect(sock, &QTcpSocket::readyRead, this, [this, sock] { S_MultiSocketReadMessage(sock); });
        connect(sock, &QTcpSocket::bytesWritten, this, [this, sock] { OutputWritten(sock); });
    }
}

void CIFNetworkServer::S_MultiSocketReadMessage(QTcpSocket *sock)
{
    // A parse runs to its end before the next socket signal is handled. Only
    // a parse that ran the event loop could bring a read signal in here while
    // it lasts; its own turns take those bytes when it gets back, so there
    // is nothing to wait for (and waiting here would hold up the very thread
    // that has to finish that parse).
    if (m_bTcpParsing || !m_pParser)
        return;
    // Bytes that were read before a disconnect are still parsed, but a socket
    // that has gone (and is about to be deleted) never becomes current again.
    const bool connected = sock->state() == QAbstractSocket::ConnectedState;
    if (connected)
        g_ClientSock = sock;
    if (connected && tcppace::OutputFull(sock)) {
        if (!m_bOutputWait)
            qDebug("[RIR][INFO]%s: host's replies wait to be sent (%lld bytes): its requests wait",
                   "S_MultiSocketReadMessage", static_cast<long long>(sock->bytesToWrite()));
        m_bOutputWait = true;
        // Its time runs on: a host that takes none of its replies and sends
        // nothing more holds the port for nothing.
        if (!m_IdleTimer.isActive())
            m_IdleTimer.start();
        return;
    }
    m_bTcpParsing = true;
    bool more = tcppace::ParseTurn(sock, m_pParser, &CIFNetworkServer::network_write);
    // A host that went is read to its end at once: its socket is about to go.
    while (!connected && sock->bytesAvailable() > 0)
        more = tcppace::ParseTurn(sock, m_pParser, &CIFNetworkServer::network_write);
    m_bTcpParsing = false;
    if (m_bHostGone) {
        m_bHostGone = false;
        m_pParser->DropConnection();
        return;
    }
    if (!connected)
        return;
    // Whatever the host's bytes amounted to (a frame, bytes of a transfer)
    // restarts its time; half a frame does not.
    if (m_pParser->Progress() != m_uProgress) {
        m_uProgress = m_pParser->Progress();
        m_IdleTimer.start();
    } else if (!m_IdleTimer.isActive()) {
        m_IdleTimer.start();
    }
    if (more)
        QueueTurn(sock);
}

// The rest of the host's bytes in a later turn of the event loop.
void CIFNetworkServer::QueueTurn(QTcpSocket *sock)
{
    if (m_bTurnQueued)
        return;
    m_bTurnQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this, sock] {
            m_bTurnQueued = false;
            if (sock == g_ClientSock)
                S_MultiSocketReadMessage(sock);
        },
        Qt::QueuedConnection);
}

void CIFNetworkServer::OutputWritten(QTcpSocket *sock)
{
    if (!m_bOutputWait || sock != g_ClientSock)
        return;
    // A held host that takes some of its replies is not idle.
    m_IdleTimer.start();
    if (!tcppace::OutputDrained(sock))
        return;
    m_bOutputWait = false;
    QueueTurn(sock);
}

void CIFNetworkServer::HostIdle()
{
    QTcpSocket *sock = g_ClientSock;
    if (!sock || m_bTcpParsing)
        return;
    bool v4 = false;
    const quint32 address = sock->peerAddress().toIPv4Address(&v4);
    const QString peer = v4 ? QHostAddress(address).toString() : sock->peerAddress().toString();
    if (m_bOutputWait)
        qDebug("[RIR][INFO]%s: host %s sent nothing and took none of its replies for %d s: "
               "connection closed", "HostIdle", qPrintable(peer), m_IdleTimer.interval() / 1000);
    else
        qDebug("[RIR][INFO]%s: host %s sent nothing for %d s: connection closed", "HostIdle",
               qPrintable(peer), m_IdleTimer.interval() / 1000);
    sock->abort();
}

// What the gone host sent is carried out and its socket let go at once.
void CIFNetworkServer::LetGoneHostGo(QTcpSocket *sock)
{
    if (m_bTcpParsing)
        return;
    sock->disconnect(this);
    m_bTcpParsing = true;
    for (;;) {
        while (sock->bytesAvailable() > 0 || m_pParser->OutputHeld())
            tcppace::ParseTurn(sock, m_pParser, &CIFNetworkServer::network_write);
        // What the host sent before it went and is not read yet: up to its
        // end, which closes the socket.
        if (sock->state() != QAbstractSocket::ConnectedState || !sock->waitForReadyRead(0))
            break;
    }
    m_bTcpParsing = false;
    qDebug("Client connection closed");
    m_IdleTimer.stop();
    m_bOutputWait = false;
    m_bHostGone = false;
    m_pParser->DropConnection();
    g_ClientSock = nullptr;
    sock->abort();
    sock->deleteLater();
}

void CIFNetworkServer::S_MultiSocketDisconnected(QTcpSocket *sock)
{
    qDebug("Client connection closed");
    sock->deleteLater();
    if (sock != g_ClientSock)
        return;
    m_IdleTimer.stop();
    m_bOutputWait = false;
    // What the host sent before it went is still carried out; what it left
    // unfinished (half a frame, a page, a transfer being dropped) goes with
    // it, so that the next host is not read as its continuation.
    // A reply write that finds the host gone brings this in during a parse:
    // the state is then dropped when that parse ends.
    if (m_bTcpParsing) {
        m_bHostGone = true;
    } else {
        S_MultiSocketReadMessage(sock);
        if (m_pParser)
            m_pParser->DropConnection();
    }
    g_ClientSock = nullptr;
}

void CIFNetworkServer::network_write(const char *bytes, int length)
{
    if (!g_ClientSock) {
        qDebug("[RIR][ERROR]%s:  g_ClientSock is nullptr !", "network_write");
        return;
    }
    QMutexLocker lock(&g_IoMtx);
    const qint64 written = g_ClientSock->write(bytes, length);
    if (written < length)
        qDebug("[RIR][ERROR]%s: network write failed %d", "network_write", int(written));
    g_ClientSock->flush();
}
