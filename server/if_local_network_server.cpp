#include "if_local_network_server.h"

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
    if (!m_pServer->listen(QHostAddress::Any, port)) {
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
    QTcpSocket *sock = m_pServer->nextPendingConnection();
    if (!sock)
        return;
    if (g_LocalClientSock)
        CloseEarlierPanel(g_LocalClientSock);
    g_LocalClientSock = sock;
    tcppace::PrepareClient(sock);
    m_bOutputWait = false;
    // The stream starts anew with this client: what the previous one left
    // half sent would otherwise be completed with this one's bytes.
    if (m_pParser)
        m_pParser->DropConnection();
    qDebug("Client connected to Server0");
    connect(sock, &QTcpSocket::connected, this, &CIFLocalNetworkServer::LS_ClientConnected);
    connect(sock, &QTcpSocket::readyRead, this, &CIFLocalNetworkServer::LS_ReadMessage);
    connect(sock, &QTcpSocket::disconnected, this, &CIFLocalNetworkServer::LS_ServerClosed);
    connect(sock, &QTcpSocket::bytesWritten, this, &CIFLocalNetworkServer::OutputWritten);
}

// The newer panel takes over: the earlier connection is of no more use, and
// what it still had to send or receive goes with it.
void CIFLocalNetworkServer::CloseEarlierPanel(QTcpSocket *sock)
{
    sock->disconnect(this);
    if (sock->state() != QAbstractSocket::UnconnectedState)
        qDebug("[RIR][INFO]%s: the earlier panel connection is closed: a new panel took over",
               "LS_newConnection");
    sock->abort();
    sock->deleteLater();
}

void CIFLocalNetworkServer::LS_ClientConnected()
{
    qDebug("[RIR][INFO]%s: Client connected to Tavolin Printer Server", "LS_ClientConnected");
}

void CIFLocalNetworkServer::LS_ServerClosed()
{
    qDebug("[RIR][INFO]%s: Client connection closed", "LS_ServerClosed");
    auto *sock = qobject_cast<QTcpSocket *>(sender());
    if (!sock || sock == g_LocalClientSock) {
        // What the client sent before it went is still carried out; what it
        // left unfinished goes with it. The socket keeps its place: replies
        // to it fail and are logged until the next panel connects.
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
    // An older client went away. The panel of the current connection never
    // reconnects, so it must not lose its socket because of this one.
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
