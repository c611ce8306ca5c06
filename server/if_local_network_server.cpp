#include "if_local_network_server.h"

#include "job_parser.h"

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
    connect(m_pServer, &QTcpServer::newConnection, this, &CIFLocalNetworkServer::LS_newConnection);
    return true;
}

void CIFLocalNetworkServer::LS_newConnection()
{
    QTcpSocket *sock = m_pServer->nextPendingConnection();
    if (!sock)
        return;
    // An earlier client stays connected; it only stops being the one served.
    // One that has already gone was closed when it went and is of no more use.
    QTcpSocket *previous = g_LocalClientSock;
    if (previous && previous->state() == QAbstractSocket::UnconnectedState)
        previous->deleteLater();
    g_LocalClientSock = sock;
    // The stream starts anew with this client: what the previous one left
    // half sent would otherwise be completed with this one's bytes.
    if (m_pParser)
        m_pParser->DropConnection();
    qDebug("Client connected to Server0");
    connect(sock, &QTcpSocket::connected, this, &CIFLocalNetworkServer::LS_ClientConnected);
    connect(sock, &QTcpSocket::readyRead, this, &CIFLocalNetworkServer::LS_ReadMessage);
    connect(sock, &QTcpSocket::disconnected, this, &CIFLocalNetworkServer::LS_ServerClosed);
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
    if (m_bParsing || !g_LocalClientSock || !m_pParser || g_LocalClientSock->bytesAvailable() <= 0)
        return;
    QByteArray bytes = g_LocalClientSock->read(g_LocalClientSock->bytesAvailable());
    m_bParsing = true;
    m_pParser->parser_entry(&bytes, &CIFLocalNetworkServer::network_write);
    m_bParsing = false;
    if (m_bClientGone) {
        m_bClientGone = false;
        m_pParser->DropConnection();
    }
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
