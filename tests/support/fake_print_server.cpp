/*
 * Records what a panel sends and answers it by script. OnNewConnection takes each accepted socket
 * as the one client. OnReadyRead cuts that client's stream into PACKET_SIZE headers plus the raw
 * bytes each header announces, appends each frame to m_Frames, and sends the reply set for its
 * command, if any. Tests read the frames through FramesOf and WaitForFrames. These poll through
 * WaitUntil, which spins the event loop; the server only accepts and reads while events are
 * processed.
 */
#include "fake_print_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

QByteArray CFakeFrame::Bytes() const
{
    // The header's own memory, PACKET_SIZE bytes, then the trailing bytes, in the order they came
    // on the stream.
    return QByteArray(reinterpret_cast<const char*>(&Frame), PACKET_SIZE) + Trailing;
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        // The condition is checked once more after the timeout, so one met during the last pass
        // still counts. Each pass handles events for up to 5 ms, then sleeps 1 ms.
        if (timer.elapsed() > timeoutMs)
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

CFakePrintServer::CFakePrintServer(QObject* parent) : QObject(parent), m_pServer(new QTcpServer(this))
{
    connect(m_pServer, &QTcpServer::newConnection, this, &CFakePrintServer::OnNewConnection);
}

CFakePrintServer::~CFakePrintServer()
{
    if (m_pClient)
        m_pClient->abort();
}

bool CFakePrintServer::Listen(quint16 port)
{
    m_pServer->setMaxPendingConnections(4);
    return m_pServer->listen(QHostAddress(QStringLiteral("127.0.0.1")), port);
}

quint16 CFakePrintServer::Port() const
{
    return m_pServer->serverPort();
}

bool CFakePrintServer::HasClient() const
{
    return m_pClient && m_pClient->state() == QAbstractSocket::ConnectedState;
}

bool CFakePrintServer::WaitForClient(int timeoutMs)
{
    return WaitUntil([this] { return HasClient(); }, timeoutMs);
}

void CFakePrintServer::DisconnectClient()
{
    if (m_pClient)
        m_pClient->disconnectFromHost();
}

void CFakePrintServer::StopListening()
{
    m_pServer->close();
    DisconnectClient();
}

void CFakePrintServer::OnNewConnection()
{
    // All pending connections are drained. Each one replaces m_pClient, and the buffer and pending
    // frame are reset so a half-read frame from an earlier socket never merges into the new one.
    // An older socket still signals readyRead, but OnReadyRead ignores any sender that is not
    // m_pClient.
    while (QTcpSocket* socket = m_pServer->nextPendingConnection()) {
        // The newest panel is the one answered.
        m_pClient = socket;
        m_Buffer.clear();
        m_bHaveFrame = false;
        connect(socket, &QTcpSocket::readyRead, this, &CFakePrintServer::OnReadyRead);
        // m_pClient is a QPointer, so it turns null once the socket is deleted, and HasClient and
        // Send see no client.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void CFakePrintServer::SetReply(uint32_t command, ReplyFn reply)
{
    m_Replies.insert(command, std::move(reply));
}

void CFakePrintServer::SetReply(uint32_t command, const QByteArray& bytes)
{
    SetReply(command, [bytes](const CFakeFrame&) { return bytes; });
}

void CFakePrintServer::ClearReply(uint32_t command)
{
    m_Replies.remove(command);
}

void CFakePrintServer::Send(const QByteArray& bytes)
{
    if (m_pClient) {
        m_pClient->write(bytes);
        m_pClient->flush();
    }
}

QList<CFakeFrame> CFakePrintServer::FramesOf(uint32_t command) const
{
    QList<CFakeFrame> frames;
    for (const CFakeFrame& frame : m_Frames) {
        if (frame.Valid && frame.Command() == command)
            frames.append(frame);
    }
    return frames;
}

bool CFakePrintServer::WaitForFrames(uint32_t command, int count, int timeoutMs)
{
    return WaitUntil([&] { return FramesOf(command).size() >= count; }, timeoutMs);
}

int CFakePrintServer::TrailingBytes(const _PacketT& frame)
{
    // The size field in the header's body gives the pixel bytes for print and download requests.
    // The Wi-Fi settings record has a fixed size.
    switch (frame.Command) {
    case CMD_PRINT_IMAGE:
        return static_cast<int>(PacketRecord<_ImagePrintHeader_>(frame).Size);
    case CMD_DOWNLOAD_IMAGE:
        return static_cast<int>(PacketRecord<_DownloadImage_>(frame).Size);
    case CMD_SET_IF_SETTINGS:
        return WIFI_EXTRA_SETTINGS_SIZE;
    default:
        return 0;
    }
}

void CFakePrintServer::OnReadyRead()
{
    QTcpSocket* socket = qobject_cast<QTcpSocket*>(sender());
    if (socket == nullptr || socket != m_pClient)
        return;
    m_Buffer.append(socket->readAll());

    for (;;) {
        if (!m_bHaveFrame) {
            // Partial headers stay in m_Buffer until a later readyRead completes them.
            if (m_Buffer.size() < PACKET_SIZE)
                return;
            std::memcpy(&m_Pending.Frame, m_Buffer.constData(), PACKET_SIZE);
            m_Pending.Trailing.clear();
            m_Pending.Valid = ServerSide::IsValidPacket(&m_Pending.Frame);
            // The invalid frame is still recorded, with Valid false, so tests can see it; FramesOf
            // skips it.
            if (!m_Pending.Valid) {
                // As the print server does: drop all that is buffered.
                m_Frames.append(m_Pending);
                m_Buffer.clear();
                return;
            }
            m_Buffer.remove(0, PACKET_SIZE);
            m_iTrailingWanted = TrailingBytes(m_Pending.Frame);
            m_bHaveFrame = true;
        }
        // m_bHaveFrame keeps the header across calls. A print header announcing Size 300 with 100
        // bytes buffered returns here and resumes on the next readyRead.
        if (m_Buffer.size() < m_iTrailingWanted)
            return;
        m_Pending.Trailing = m_Buffer.left(m_iTrailingWanted);
        m_Buffer.remove(0, m_iTrailingWanted);
        m_bHaveFrame = false;
        m_Frames.append(m_Pending);

        // The frame is recorded before its reply is built, so a reply function already finds it in
        // Frames. The loop then goes on to any further frames already buffered.
        const auto reply = m_Replies.constFind(m_Pending.Command());
        if (reply != m_Replies.constEnd()) {
            const QByteArray bytes = (*reply)(m_Pending);
            if (!bytes.isEmpty())
                Send(bytes);
        }
    }
}

QByteArray CFakePrintServer::Frame(uint32_t command, const void* body, int bodyLength, uint32_t length)
{
    _PacketT frame = MakePacket(command, length);
    SetPacketBody(&frame, body, bodyLength);
    return QByteArray(reinterpret_cast<const char*>(&frame), PACKET_SIZE);
}

QByteArray CFakePrintServer::StatusReply(const _GetStatus2Body_& body)
{
    return RecordFrame(CMD_GETSTATUS1, body);
}

QByteArray CFakePrintServer::StatusReply(uint8_t printerState, uint8_t inkState, uint8_t paperState)
{
    _GetStatus2Body_ body{};
    body.PrinterState = printerState;
    body.InkState = inkState;
    body.PaperState = paperState;
    return StatusReply(body);
}

_GetStatus2Body_ StatusBody(uint8_t printer, uint8_t ink, uint8_t paper, uint32_t bits, uint32_t c, uint32_t m,
                            uint32_t y)
{
    _GetStatus2Body_ body{};
    body.PrinterState = printer;
    body.InkState = ink;
    body.PaperState = paper;
    body.ErrorBits = bits;
    body.InkPercent[0] = c;
    body.InkPercent[1] = m;
    body.InkPercent[2] = y;
    return body;
}

QByteArray CFakePrintServer::ShortStatusReply(uint32_t command, const _Prn_Status& status)
{
    // Only the command's low byte is kept, and the length field is set to the short status length.
    return Frame(command & 0xFFu, &status, static_cast<int>(sizeof status), PACKET_LENGTH_STATUS);
}
