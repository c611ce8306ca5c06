#include "if_network_server.h"

#include "job_parser.h"

#include <QByteArray>
#include <QDebug>
#include <QHostAddress>
#include <QMutex>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

QTcpSocket *g_ClientSock = nullptr;    // the one host served, or null
QMutex g_IoMtx;                        // one reply write and its flush at a time

unsigned socketWord(const QTcpSocket *sock)
{
    return unsigned(reinterpret_cast<quintptr>(sock));
}

}  // namespace

CIFNetworkServer::CIFNetworkServer(QTcpServer *server)
    : m_pServer(server)
{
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
    connect(m_pServer, &QTcpServer::newConnection, this, &CIFNetworkServer::S_newConnection);
    return true;
}

void CIFNetworkServer::S_newConnection()
{
    qDebug("Client connected requested");
    while (m_pServer->hasPendingConnections()) {
        QTcpSocket *sock = m_pServer->nextPendingConnection();
        qDebug(" sorck %X, current %X", socketWord(sock), socketWord(g_ClientSock));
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
        connect(sock, &QTcpSocket::disconnected, this,
                [this, sock] { S_MultiSocketDisconnected(sock); });
        connect(sock, &QTcpSocket::readyRead, this, [this, sock] { S_MultiSocketReadMessage(sock); });
    }
}

void CIFNetworkServer::S_MultiSocketReadMessage(QTcpSocket *sock)
{
    // A parse runs to its end before the next socket signal is handled. Only
    // a parse that ran the event loop could bring a read signal in here while
    // it lasts; its own read loop takes those bytes when it gets back, so
    // there is nothing to wait for (and waiting here would hold up the very
    // thread that has to finish that parse).
    if (m_bTcpParsing || !m_pParser)
        return;
    // Bytes that were read before a disconnect are still parsed, but a socket
    // that has gone (and is about to be deleted) never becomes current again.
    if (sock->state() == QAbstractSocket::ConnectedState)
        g_ClientSock = sock;
    m_bTcpParsing = true;
    while (sock->bytesAvailable() > 0) {
        QByteArray bytes = sock->read(sock->bytesAvailable());
        m_pParser->parser_entry(&bytes, &CIFNetworkServer::network_write);
    }
    m_bTcpParsing = false;
    if (m_bHostGone) {
        m_bHostGone = false;
        m_pParser->DropConnection();
    }
}

void CIFNetworkServer::S_MultiSocketDisconnected(QTcpSocket *sock)
{
    qDebug("Client connection closed");
    sock->deleteLater();
    if (sock != g_ClientSock)
        return;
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
