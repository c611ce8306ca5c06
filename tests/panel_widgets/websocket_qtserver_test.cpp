// The WebSocket print client against Qt's own WebSocket server on loopback
// port 8080: a server that checks the protocol (masked client frames among
// others) accepts the handshake and the authentication, an image in three
// chunks prints, and a server ping is answered with the session kept.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QTextEdit>
#include <QThread>
#include <QWebSocket>
#include <QWebSocketServer>

#include <memory>

#include "cpaneltime.h"
#include "panel_screen_fixture.h"
#include "websocketdialog.h"

namespace {

// A QWebSocketServer in a thread of its own: the client blocks the GUI
// thread while it connects.
class CQtWsServer
{
public:
    CQtWsServer() : m_pHome(new QObject)
    {
        m_pHome->moveToThread(&m_Thread);
        m_Thread.start();
    }
    ~CQtWsServer()
    {
        QMetaObject::invokeMethod(m_pHome, [this] { delete m_pHome; }, Qt::BlockingQueuedConnection);
        m_Thread.quit();
        m_Thread.wait();
    }
    bool Listen()
    {
        bool ok = false;
        QMetaObject::invokeMethod(
            m_pHome,
            [this, &ok] {
                auto* server = new QWebSocketServer(QStringLiteral("image service"), QWebSocketServer::NonSecureMode,
                                                    m_pHome);
                QObject::connect(server, &QWebSocketServer::newConnection, m_pHome, [this, server] {
                    QWebSocket* socket = server->nextPendingConnection();
                    m_pSocket = socket;
                    QObject::connect(socket, &QWebSocket::textMessageReceived, m_pHome, [this, socket](const QString& t) {
                        QMutexLocker lock(&m_Lock);
                        m_Messages << t;
                        if (m_Messages.size() == 1)
                            socket->sendTextMessage(QStringLiteral("{\"result\":\"ok\"}"));
                    });
                    QObject::connect(socket, &QWebSocket::pong, m_pHome, [this](quint64, const QByteArray& payload) {
                        QMutexLocker lock(&m_Lock);
                        m_Pongs << payload;
                    });
                    QObject::connect(socket, &QWebSocket::disconnected, m_pHome, [this] {
                        QMutexLocker lock(&m_Lock);
                        m_bClosed = true;
                    });
                });
                ok = server->listen(QHostAddress::LocalHost, 8080);
            },
            Qt::BlockingQueuedConnection);
        return ok;
    }
    void SendText(const QByteArray& text)
    {
        QMetaObject::invokeMethod(m_pHome, [this, text] {
            if (m_pSocket != nullptr)
                m_pSocket->sendTextMessage(QString::fromUtf8(text));
        });
    }
    void Ping(const QByteArray& payload)
    {
        QMetaObject::invokeMethod(m_pHome, [this, payload] {
            if (m_pSocket != nullptr)
                m_pSocket->ping(payload);
        });
    }
    QStringList Messages()
    {
        QMutexLocker lock(&m_Lock);
        return m_Messages;
    }
    QList<QByteArray> Pongs()
    {
        QMutexLocker lock(&m_Lock);
        return m_Pongs;
    }
    bool Closed()
    {
        QMutexLocker lock(&m_Lock);
        return m_bClosed;
    }

private:
    QThread m_Thread;
    QObject* m_pHome;
    QWebSocket* m_pSocket = nullptr;   // used in m_Thread only
    QMutex m_Lock;
    QStringList m_Messages;
    QList<QByteArray> m_Pongs;
    bool m_bClosed = false;
};

QByteArray Jpeg(int seed)
{
    QImage image(64, 40, QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 4 + seed) & 0xFF, (y * 6) & 0xFF, (x ^ y) & 0xFF));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

QByteArray Message(int num, int total, const QByteArray& bytes)
{
    QJsonObject o;
    o["imageNum"] = num;
    o["imageTotalNum"] = total;
    o["printId"] = "order-9";
    o["imageName"] = "label.jpg";
    o["image"] = QString::fromLatin1(bytes.toBase64());
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

class WebSocketQtServer : public PanelScreen
{
protected:
    void SetUp() override
    {
        PanelScreen::SetUp();
        CPanelTime::SetDivisor(5);
    }
};

TEST_F(WebSocketQtServer, HandshakeAuthenticationChunkedJpegAndPing)
{
    CQtWsServer server;
    ASSERT_TRUE(server.Listen());
    WebSocketDialog dialog(nullptr);
    const QString info = dialog.findChild<QTextEdit*>("infoWindow")->toPlainText();
    EXPECT_EQ(info, "Connect Ok\n{\"result\":\"ok\"}");
    EXPECT_EQ(server.Messages(), QStringList{"{\"auth\":\"sampleGrant\"}"});

    const QByteArray jpeg = Jpeg(3);
    const int third = jpeg.size() / 3;
    server.SendText(Message(1, 3, jpeg.left(third)));
    server.SendText(Message(2, 3, jpeg.mid(third, third)));
    server.SendText(Message(3, 3, jpeg.mid(2 * third)));
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_PRINT_IMAGE, 1, 10000));
    const QImage expected = QImage::fromData(jpeg).convertToFormat(QImage::Format_RGB888);
    const CFakeFrame print = m_Server->FramesOf(CMD_PRINT_IMAGE).at(0);
    EXPECT_EQ(print.Word(1), 64u);
    EXPECT_EQ(print.Word(2), 40u);
    QByteArray pixels;
    for (int y = 0; y < expected.height(); ++y)
        pixels.append(reinterpret_cast<const char*>(expected.constScanLine(y)), expected.width() * 3);
    EXPECT_TRUE(print.Trailing == pixels);

    // Qt's server closes on an unmasked client frame; the pong must echo.
    server.Ping("still-there?");
    ASSERT_TRUE(WaitUntil([&] { return !server.Pongs().isEmpty(); }));
    EXPECT_EQ(server.Pongs(), QList<QByteArray>{"still-there?"});
    server.SendText(Message(1, 1, Jpeg(8)));
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_PRINT_IMAGE, 2, 10000)) << "the session goes on";
    EXPECT_FALSE(server.Closed());
}

}  // namespace
