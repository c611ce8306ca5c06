// fake_print_server.h - a stand-in for printcored's panel port in panel tests.
//
// A QTcpServer on 127.0.0.1 (port 9999 unless told otherwise) that records
// every frame a panel sends, with the raw bytes that follow it on the stream
// (pixels after requests 1 and 20, the Wi-Fi record after request 12), and
// answers requests with scripted replies. It runs in the test's GUI thread:
// the test must spin the event loop (WaitUntil) for it to accept, read and
// answer. Tests that use port 9999 hold the CTest resource lock "port9999".
#ifndef TAVOLIN_FAKE_PRINT_SERVER_H
#define TAVOLIN_FAKE_PRINT_SERVER_H

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>

#include <functional>

#include "protocol.h"

class QTcpServer;
class QTcpSocket;

// One frame received from the panel.
struct CFakeFrame {
    _PacketT Frame{};       // the 128 bytes
    QByteArray Trailing;    // raw bytes that followed it
    bool Valid = true;      // passed the print server's frame check

    uint32_t Command() const { return Frame.Command; }
    uint32_t Word(int index) const { return PacketBodyWord(Frame, index); }
    // The frame and its trailing bytes, as they came on the stream.
    QByteArray Bytes() const;
};

// Spins the event loop until `done` holds or `timeoutMs` has passed.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// A status body with these states, error bits and cyan, magenta and yellow
// levels (in percent).
_GetStatus2Body_ StatusBody(uint8_t printer, uint8_t ink, uint8_t paper, uint32_t bits = 0, uint32_t c = 100,
                            uint32_t m = 100, uint32_t y = 100);

class CFakePrintServer : public QObject
{
    Q_OBJECT

public:
    using ReplyFn = std::function<QByteArray(const CFakeFrame& request)>;

    explicit CFakePrintServer(QObject* parent = nullptr);
    ~CFakePrintServer() override;

    bool Listen(quint16 port = 9999);
    // The port listened on (the one chosen by the system after Listen(0)).
    quint16 Port() const;
    bool HasClient() const;
    bool WaitForClient(int timeoutMs = 5000);
    void DisconnectClient();
    // No more connections are taken, and the panel's is closed: a print
    // server that has gone.
    void StopListening();

    // Answers every later request of `command` with what `reply` returns
    // (nothing when it returns an empty array).
    void SetReply(uint32_t command, ReplyFn reply);
    void SetReply(uint32_t command, const QByteArray& bytes);
    void ClearReply(uint32_t command);
    // Unsolicited bytes to the connected panel.
    void Send(const QByteArray& bytes);

    QList<CFakeFrame> Frames() const { return m_Frames; }
    QList<CFakeFrame> FramesOf(uint32_t command) const;
    void ClearFrames() { m_Frames.clear(); }
    bool WaitForFrames(uint32_t command, int count, int timeoutMs = 5000);
    // Frames arrive in the order they were sent: once one more `command` has
    // come, everything the client sent before it has been read too.
    bool WaitForNext(uint32_t command, int timeoutMs = 5000)
    {
        return WaitForFrames(command, FramesOf(command).size() + 1, timeoutMs);
    }

    // Reply builders.
    static QByteArray Frame(uint32_t command, const void* body = nullptr, int bodyLength = 0,
                            uint32_t length = PACKET_LENGTH_FULL);
    template <typename Record>
    static QByteArray RecordFrame(uint32_t command, const Record& record)
    {
        return Frame(command, &record, static_cast<int>(sizeof record));
    }
    // Reply to command 9 carrying `body`.
    static QByteArray StatusReply(const _GetStatus2Body_& body);
    static QByteArray StatusReply(uint8_t printerState, uint8_t inkState = 1, uint8_t paperState = 1);
    // The short status reply (Length 48) to `command`.
    static QByteArray ShortStatusReply(uint32_t command, const _Prn_Status& status = _Prn_Status{});

private:
    void OnNewConnection();
    void OnReadyRead();
    // Raw bytes that follow a request of this header on the stream.
    static int TrailingBytes(const _PacketT& frame);

    QTcpServer* m_pServer;
    QPointer<QTcpSocket> m_pClient;
    QByteArray m_Buffer;
    bool m_bHaveFrame = false;     // m_Pending waits for its trailing bytes
    CFakeFrame m_Pending;
    int m_iTrailingWanted = 0;
    QList<CFakeFrame> m_Frames;
    QMap<uint32_t, ReplyFn> m_Replies;
};

#endif  // TAVOLIN_FAKE_PRINT_SERVER_H
