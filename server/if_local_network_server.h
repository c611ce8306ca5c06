// if_local_network_server.h - port 9999, the panels' connection.
//
// The port listens on loopback only. Every panel of the printer (appTavolin,
// appUkt, TavolinApp) runs on it and connects to 127.0.0.1, and what the
// port serves is theirs alone: the Wi-Fi pass phrase, files and firmware
// updates, every device sub-command. A peer elsewhere on the network has
// port 9100 for what a host may do.
//
// One connection at a time is the panel: the current client, the one that
// is read and replied to. A new connection waits until it has sent its
// first whole frame:
//  - a valid frame makes it the panel: it takes the port over. The earlier
//    panel gets one last frame, a short status reply with the command
//    CMD_PANEL_TAKEN_OVER, and is closed (with a log line); the newcomer's
//    frame is then carried out;
//  - 128 bytes that are not a frame (a bad frame, or TavolinApp's own
//    framing) make no panel: they are dropped unanswered with whatever was
//    read behind them, as the parser drops a bad frame, and the connection
//    stays open, beside the panel, waiting for a whole frame as before;
//  - a connection that never completes a frame (a plain connect, a
//    trickle) stays waiting and takes nothing over.
// At most PANEL_WAITING_LIMIT connections wait at once; a further one closes
// the one that has waited longest.
//
// The panel is read in bounded turns and held back while its replies pile
// up (tcp_pacing.h).
//
// Everything runs in the main thread, driven by the sockets' signals; the
// parser of channel 2 gets every byte the panel sends and the writer below.
// Its receive state ends with the panel served: when that panel goes or a
// newer one takes its place, a half frame or transfer is dropped.
#ifndef TAVOLIN_IF_LOCAL_NETWORK_SERVER_H
#define TAVOLIN_IF_LOCAL_NETWORK_SERVER_H

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>

class CJobParser;
class QTcpServer;
class QTcpSocket;

#define LOCAL_SERVER_PORT       9999
#define PANEL_WAITING_LIMIT     8       // connections without a frame yet, or foreign ones
// How long a panel that was taken over has to take its last frame before
// its connection is cut.
#define PANEL_CLOSE_GRACE_MS    5000

class CIFLocalNetworkServer : public QObject
{
    Q_OBJECT

public:
    // The server object is created by the caller, with the main window as parent.
    explicit CIFLocalNetworkServer(QTcpServer *server);

    // Listens on the loopback address at port; false (and a log line) when
    // the port cannot be bound.
    bool StartLocalServer(quint16 port, CJobParser *parser);

    // The writer handed to the parser: the bytes go to the current client.
    static void network_write(const char *bytes, int length);

private slots:
    void LS_newConnection();
    void LS_ClientConnected();
    void LS_ServerClosed();
    void LS_ReadMessage();

private:
    // A connection that has not sent its first frame yet, or sent bytes of
    // another framing.
    struct CWaiting {
        QPointer<QTcpSocket> sock;
        QByteArray first;       // its bytes so far, up to one frame
        bool foreign = false;   // bytes of it that were no frame were dropped
    };

    void WaitingRead(QTcpSocket *sock);
    void WaitingGone(QTcpSocket *sock);
    void TakeOver(QTcpSocket *sock, const QByteArray &frame);
    void Forget(QTcpSocket *sock);
    void QueueTurn();
    void OutputWritten();
    void CloseEarlierPanel(QTcpSocket *sock);

    QTcpServer *m_pServer;
    CJobParser *m_pParser = nullptr;
    QList<CWaiting> m_Waiting;      // oldest first
    bool m_bTurnQueued = false;     // another turn of reading is on its way
    bool m_bOutputWait = false;     // reading waits for the panel's replies to go out
    // A reply write that finds the client gone emits its disconnect inside
    // the parse; the parse is not re-entered and its state dropped after it.
    bool m_bParsing = false;
    bool m_bClientGone = false;
};

#endif  // TAVOLIN_IF_LOCAL_NETWORK_SERVER_H
