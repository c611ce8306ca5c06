/*
 * Serves scripted HTTP answers on the loopback address. Each accepted socket's bytes collect in a
 * buffer of its own until an empty line ends a request head. The path from that head's request
 * line is recorded, then looked up in the answers that Serve or SetAnswer put in the map before
 * the client asked.
 */
#include "loopback_http_server.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

CLoopbackHttpServer::CLoopbackHttpServer(QObject* parent) : QObject(parent), m_pServer(new QTcpServer(this))
{
    connect(m_pServer, &QTcpServer::newConnection, this, &CLoopbackHttpServer::OnNewConnection);
}

CLoopbackHttpServer::~CLoopbackHttpServer() = default;

bool CLoopbackHttpServer::Listen(quint16 port)
{
    return m_pServer->listen(QHostAddress::LocalHost, port);
}

void CLoopbackHttpServer::Serve(const QByteArray& path, const QByteArray& body)
{
    Answer answer;
    answer.Body = body;
    m_Answers[path] = answer;
}

void CLoopbackHttpServer::OnNewConnection()
{
    // Takes every pending connection, because one newConnection signal can stand for several. The
    // disconnect handler drops the socket's buffer along with the socket.
    while (QTcpSocket* socket = m_pServer->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_Buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void CLoopbackHttpServer::OnReadyRead(QTcpSocket* socket)
{
    QByteArray& buffer = m_Buffers[socket];
    buffer += socket->readAll();
    // GET requests only: a request ends with its empty line.
    for (int end = buffer.indexOf("\r\n\r\n"); end >= 0; end = buffer.indexOf("\r\n\r\n")) {
        const QByteArray head = buffer.left(end);
        buffer.remove(0, end + 4);
        const QList<QByteArray> parts = head.left(head.indexOf("\r\n")).split(' ');
        // A request line without a space gives an empty path. That path is still recorded, and it
        // gets the 404 unless an empty path was scripted.
        const QByteArray path = parts.size() > 1 ? parts[1] : QByteArray();
        m_Requests << path;
        Answer answer;
        if (m_Answers.contains(path)) {
            answer = m_Answers.value(path);
        } else {
            answer.Status = 404;
            answer.Reason = "Not Found";
            answer.Body = "not here\n";
        }
        QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.Status) + ' ' + answer.Reason + "\r\n";
        for (const auto& h : answer.Headers)
            out += h.first + ": " + h.second + "\r\n";
        // Content-Length always comes from the body, so scripted headers need not carry it.
        out += "Content-Length: " + QByteArray::number(answer.Body.size()) + "\r\n\r\n";
        out += answer.Body;
        socket->write(out);
    }
}
