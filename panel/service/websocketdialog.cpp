/*
 * Runs a WebSocket test client. It connects to a server when the dialog opens, authenticates with
 * one fixed text frame, then receives JSON text frames carrying base64 image chunks. The chunks
 * are gathered in m_pImage, and when the last one arrives the picture is shown and handed to the
 * printer controller. The handshake in on_lineEdit_returnPressed blocks on waitFor calls. After
 * it, readyRead drives readMessage, which alternates ReadHeader and TakePayload and keeps a partly
 * received frame across calls in m_iPending and m_Kind.
 */
#include "websocketdialog.h"

#include <sys/time.h>

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cpaneltime.h"
#include "ctavoprinter.h"
#include "ui_websocketdialog.h"

namespace {
const char AuthName[64] = "auth";
const char AuthKey[64] = "sampleGrant";
// This must equal the length of the JSON text that snprintf formats from AuthName and AuthKey,
// since only that many payload bytes are masked and sent.
constexpr int kAuthPayloadLength = 22;
const char* const kDefaultServer = "127.0.0.1";
const char* const kHandshakeKey = "Tq7WmZc2pLxR0vNa8YkE4g==";
// A header is parsed only once this many bytes wait: the longest header
// (2 + 8 length bytes) is then complete.
constexpr qint64 kHeaderWait = 10;
// This is the largest control-frame payload that RFC 6455 allows.
constexpr qint64 kMaxControlPayload = 125;
// These are the RFC 6455 opcodes for text, close, ping and pong.
constexpr unsigned char kOpText = 0x1;
constexpr unsigned char kOpClose = 0x8;
constexpr unsigned char kOpPing = 0x9;
constexpr unsigned char kOpPong = 0xA;
}  // namespace

WebSocketDialog::WebSocketDialog(QWidget* parent)
    : QDialog(parent),
      ui(new Ui::WebSocketDialog),
      m_pImage(new unsigned char[kImageBufferSize]),
      m_pText(new unsigned char[kTextBufferSize])
{
    ui->setupUi(this);
    ui->lineEdit->setText(QString::fromLatin1(kDefaultServer));
    // Emitting the signal runs the auto-connected slot, so the dialog connects to the default
    // server while it is being constructed.
    emit ui->lineEdit->returnPressed();
}

WebSocketDialog::~WebSocketDialog()
{
    if (m_Socket.isOpen())
        m_Socket.close();
    delete ui;
}

// The payload must already sit at frame + 6, after 2 header bytes and 4 mask bytes. Only 7 length
// bits are written, so callers keep payloads at 125 bytes or fewer. The mask key is taken from the
// current microseconds.
void WebSocketDialog::MaskFrame(unsigned char* frame, unsigned char opcode, int length)
{
    frame[0] = static_cast<unsigned char>(0x80 | opcode);
    frame[1] = static_cast<unsigned char>(0x80 | (length & 0x7F));
    struct timeval now;
    gettimeofday(&now, nullptr);
    const uint32_t key = static_cast<uint32_t>(now.tv_usec);
    for (int i = 0; i < 4; ++i)
        frame[2 + i] = static_cast<unsigned char>(key >> (8 * i));
    for (int i = 0; i < length; ++i)
        frame[6 + i] ^= frame[2 + i % 4];
}

void WebSocketDialog::SetSendData(unsigned char* frame, int length)
{
    MaskFrame(frame, kOpText, length);
}

void WebSocketDialog::ShowFailure(const QString& text)
{
    ui->infoWindow->setText(text);
    m_Socket.close();
}

void WebSocketDialog::on_lineEdit_returnPressed()
{
    // A second connection replaces the first.
    disconnect(&m_Socket, nullptr, this, nullptr);
    m_Socket.abort();
    m_strServer = ui->lineEdit->text();
    m_Socket.connectToHost(m_strServer, kPort, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    // The connect waits at most one second.
    if (!m_Socket.waitForConnected(CPanelTime::Ms(1000))) {
        ui->infoWindow->setText(QStringLiteral("Connect Fail"));
        m_Socket.abort();
        return;
    }
    QString handshake = QStringLiteral("GET /websocket HTTP/1.1\r\n");
    handshake += QStringLiteral("Host: %1:%2\r\n").arg(m_strServer, QStringLiteral("8080"));
    handshake += QStringLiteral("Connection: Upgrade\r\n");
    handshake += QStringLiteral("Upgrade: websocket\r\n");
    handshake += QStringLiteral("Sec-WebSocket-Version: 13\r\n");
    handshake += QStringLiteral("Sec-WebSocket-Key: ") + QString::fromLatin1(kHandshakeKey) + QStringLiteral("\r\n");
    handshake += QStringLiteral("\r\n");
    m_Socket.write(handshake.toUtf8());
    if (!m_Socket.waitForReadyRead(CPanelTime::Ms(30000))) {
        ShowFailure(QStringLiteral("websocket connect fail!!"));
        return;
    }
    // Any non-empty reply is taken as the handshake answer; its content is not checked.
    if (m_Socket.readAll().isEmpty()) {
        ShowFailure(QStringLiteral("websocket closed by server"));
        return;
    }

    // The frame is zeroed and the payload is formatted from offset 6, where MaskFrame expects it.
    unsigned char frame[6 + 64] = {};
    std::snprintf(reinterpret_cast<char*>(frame + 6), sizeof frame - 6, "{\"%s\":\"%s\"}", AuthName, AuthKey);
    SetSendData(frame, kAuthPayloadLength);
    m_Socket.write(reinterpret_cast<const char*>(frame), 6 + kAuthPayloadLength);
    if (!m_Socket.waitForReadyRead(CPanelTime::Ms(30000))) {
        ShowFailure(QStringLiteral("websocket connect fail"));
        return;
    }
    const QByteArray answer = m_Socket.readAll();
    if (answer.isEmpty()) {
        ShowFailure(QStringLiteral("websocket closed by server"));
        return;
    }
    ui->infoWindow->setText(QStringLiteral("Connect Ok"));
    // mid(2) drops the first two bytes of the reply, the header of a short unmasked frame.
    ui->infoWindow->append(QString::fromUtf8(answer.mid(2)));
    // Reception state is reset before readyRead is connected, so the first frame starts at a
    // header.
    m_iPending = 0;
    m_iImageLength = 0;
    connect(&m_Socket, &QTcpSocket::readyRead, this, &WebSocketDialog::readMessage);
    connect(&m_Socket, &QTcpSocket::disconnected, this, &WebSocketDialog::connectionClosedByServer);
    connect(&m_Socket, &QAbstractSocket::errorOccurred, this,
            &WebSocketDialog::error);
}

bool WebSocketDialog::ReadHeader()
{
    unsigned char head[2];
    // The caller guarantees kHeaderWait bytes are waiting. Server frames carry no mask, so no key
    // is read here.
    m_Socket.read(reinterpret_cast<char*>(head), 2);
    const unsigned char opcode = head[0] & 0x0F;
    // Lengths stay 64-bit: a length past 2^31 must neither turn negative nor
    // lose its upper half and be read as a small frame.
    quint64 length = head[1] & 0x7F;
    if (length == 126) {
        unsigned char ext[2];
        m_Socket.read(reinterpret_cast<char*>(ext), 2);
        // For example, ext bytes 0x01 0x00 give a length of 256.
        length = (quint64(ext[0]) << 8) | ext[1];
    } else if (length == 127) {
        unsigned char ext[8];
        m_Socket.read(reinterpret_cast<char*>(ext), 8);
        length = 0;
        for (unsigned char b : ext)
            length = (length << 8) | b;
        length &= 0x7FFFFFFFFFFFFFFFull;   // the top bit is reserved
    }
    // The close frame's payload is left unread. Dropping the signal links stops any further
    // readMessage calls.
    if (opcode == kOpClose) {
        ui->infoWindow->setText(QStringLiteral("Web Socket Close"));
        m_Socket.close();
        disconnect(&m_Socket, nullptr, this, nullptr);
        return false;
    }
    m_iPending = static_cast<qint64>(length);
    if (opcode == kOpPing && m_iPending <= kMaxControlPayload) {
        m_Kind = PAYLOAD_PING;
    } else if (opcode == kOpText && m_iPending < kTextBufferSize) {
        m_Kind = PAYLOAD_TEXT;
    } else {
        if (opcode == kOpText || opcode == kOpPing)
            qWarning("[APP][WARN]%s: a frame of opcode %d and %lld bytes does not fit, dropped", "readMessage",
                     opcode, m_iPending);
        else
            qWarning("Web Socket not support\n");
        m_Kind = PAYLOAD_DROP;
    }
    return true;
}

void WebSocketDialog::TakePayload()
{
    if (m_Kind == PAYLOAD_PING) {
        // The pong carries the ping's payload and is masked like every frame
        // a client sends: a server closes on an unmasked one.
        unsigned char frame[6 + kMaxControlPayload];
        const int length = static_cast<int>(m_iPending);
        m_Socket.read(reinterpret_cast<char*>(frame + 6), length);
        MaskFrame(frame, kOpPong, length);
        m_Socket.write(reinterpret_cast<const char*>(frame), 6 + length);
        m_iPending = 0;
        return;
    }
    // The whole payload is waiting, because readMessage checked bytesAvailable first.
    m_Socket.read(reinterpret_cast<char*>(m_pText.get()), m_iPending);
    m_pText[m_iPending] = 0;
    m_iPending = 0;
    int imageNum = 0;
    int imageTotalNum = 0;
    QString printId;
    QString imageName;
    frameProcess(imageNum, imageTotalNum, printId, imageName);
    qInfo("[APP][INFO]%s: imageNum %d imageTotalNum %d printId %s imageName %s", "readMessage", imageNum,
          imageTotalNum, qUtf8Printable(printId), qUtf8Printable(imageName));
    // Only the final chunk starts the decode, for example imageNum 3 of imageTotalNum 3.
    if (imageNum > 0 && !imageName.isEmpty() && imageNum == imageTotalNum)
        frameEndProcess(imageName);
}

void WebSocketDialog::readMessage()
{
    const qint64 now = CPanelTime::NowMs();
    // A gap of more than 5 s between arrivals discards any partly read frame and partly gathered
    // image.
    if (m_iLastArrival + CPanelTime::Ms(5000) < now) {
        m_iPending = 0;
        m_iImageLength = 0;
    }
    m_iLastArrival = now;
    for (;;) {
        if (m_iPending == 0) {
            if (m_Socket.bytesAvailable() < kHeaderWait)
                return;
            if (!ReadHeader())
                return;
            // A zero-length frame that is not a ping goes straight on to the next header. A
            // zero-length ping still reaches TakePayload, which answers it with an empty pong.
            if (m_iPending == 0 && m_Kind != PAYLOAD_PING)
                continue;
        }
        if (m_Kind == PAYLOAD_DROP) {
            // Whatever part of a dropped payload is here gets skipped; the rest is skipped on
            // later readyRead calls.
            const qint64 skipped = m_Socket.skip(std::min(m_Socket.bytesAvailable(), m_iPending));
            if (skipped > 0)
                m_iPending -= skipped;
            if (m_iPending > 0)
                return;
            continue;
        }
        // The loop waits until the whole payload has arrived, then consumes it in one step.
        if (m_Socket.bytesAvailable() < m_iPending)
            return;
        TakePayload();
    }
}

int WebSocketDialog::frameProcess(int& imageNum, int& imageTotalNum, QString& printId, QString& imageName)
{
    const QJsonObject message =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(m_pText.get()))).object();
    imageNum = message.value(QStringLiteral("imageNum")).toInt(0);
    imageTotalNum = message.value(QStringLiteral("imageTotalNum")).toInt(0);
    printId = message.value(QStringLiteral("printId")).toString();
    imageName = message.value(QStringLiteral("imageName")).toString();
    if (imageName.isEmpty() || printId.isEmpty()) {
        qWarning("json error");
        return 0;
    }
    const QByteArray bytes =
        QByteArray::fromBase64(message.value(QStringLiteral("image")).toString().toLatin1());
    // A chunk that would overflow the buffer discards the whole image gathered so far.
    if (m_iImageLength + bytes.size() > kImageBufferSize) {
        qWarning("[APP][WARN]%s: image %s passes %lld bytes, discarded", "frameProcess",
                 qUtf8Printable(imageName), kImageBufferSize);
        m_iImageLength = 0;
        return 0;
    }
    // Chunks are appended in the order they arrive.
    std::memcpy(m_pImage.get() + m_iImageLength, bytes.constData(), static_cast<size_t>(bytes.size()));
    m_iImageLength += bytes.size();
    return 1;
}

void WebSocketDialog::frameEndProcess(QString imageName)
{
    // The extension is taken after the last dot, in any case. Extensions other than JPG and BMP
    // leave the image null.
    const QString extension = imageName.split(QLatin1Char('.')).last().toUpper();
    QImage image;
    if (extension == QLatin1String("JPG"))
        image.loadFromData(m_pImage.get(), static_cast<int>(m_iImageLength), "JPG");
    else if (extension == QLatin1String("BMP"))
        image.loadFromData(m_pImage.get(), static_cast<int>(m_iImageLength), "BMP");
    m_iPending = 0;
    m_iImageLength = 0;
    ui->infoWindow->append(QStringLiteral("image rcv end"));
    if (image.isNull()) {
        ui->webImage->clear();
        qWarning("[APP][WARN]%s: %s decodes to no image, not printed", "frameEndProcess",
                 qUtf8Printable(imageName));
        repaint();
        return;
    }
    ui->webImage->setPixmap(QPixmap::fromImage(image).scaled(ui->webImage->contentsRect().size(), Qt::KeepAspectRatio,
                                                             Qt::SmoothTransformation));
    // The picture is printed only when the global printer controller exists.
    if (g_PtrCtrl != nullptr)
        g_PtrCtrl->PrintImageSimple(image.convertToFormat(QImage::Format_RGB888));
    repaint();
}

void WebSocketDialog::on_btnClose_clicked()
{
    close();
}

// These slots are empty, so a server disconnect or a socket error changes nothing on screen.
void WebSocketDialog::onConnectServer() {}
void WebSocketDialog::connectionClosedByServer() {}
void WebSocketDialog::error() {}
