// loopback_http_server.h - a small HTTP/1.1 server on 127.0.0.1 (port 8000
// unless told otherwise) for the panel's firmware download tests. Each path
// answers with a scripted status, headers and body (404 when unknown); every
// request line is recorded. It runs in the test's GUI thread: the test spins
// the event loop (WaitUntil) for it to answer. Tests that use port 8000 hold
// the CTest resource lock "port8000".
#ifndef TAVOLIN_LOOPBACK_HTTP_SERVER_H
#define TAVOLIN_LOOPBACK_HTTP_SERVER_H

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QStringList>

class QTcpServer;
class QTcpSocket;

class CLoopbackHttpServer : public QObject
{
    Q_OBJECT

public:
    struct Answer {
        int Status = 200;
        QByteArray Reason = "OK";
        QByteArray Body;
        QList<QPair<QByteArray, QByteArray>> Headers;   // besides the length
    };

    explicit CLoopbackHttpServer(QObject* parent = nullptr);
    ~CLoopbackHttpServer() override;

    bool Listen(quint16 port = 8000);
    void SetAnswer(const QByteArray& path, const Answer& answer) { m_Answers[path] = answer; }
    // Answers `path` with 200 and `body`.
    void Serve(const QByteArray& path, const QByteArray& body);
    // The paths asked for, oldest first.
    QList<QByteArray> Requests() const { return m_Requests; }

private:
    void OnNewConnection();
    void OnReadyRead(QTcpSocket* socket);

    QTcpServer* m_pServer;
    QMap<QByteArray, Answer> m_Answers;
    QMap<QTcpSocket*, QByteArray> m_Buffers;
    QList<QByteArray> m_Requests;
};

#endif  // TAVOLIN_LOOPBACK_HTTP_SERVER_H
