// if_network_server.h - port 9100, the host computers' connection.
//
// One host at a time: while a client is connected every further connection
// is closed at once; when the client goes, the next connection is taken.
// Everything runs in the thread that made the server (in the print server,
// a thread of its own: host_port_thread.h), driven by the sockets' signals;
// the parser of channel 1 gets every byte read and the writer below. Its
// receive state ends with the host: what a host leaves half sent when it
// goes is dropped, and the next host starts on a frame boundary.
//
// The host is read in bounded turns and held back while its replies pile up
// (tcp_pacing.h). A host that makes no progress for HOST_IDLE_LIMIT_MS is
// closed with a log line, so that one idle, trickling or stalled host cannot
// keep the others out. Progress is what the parser counts as such (a whole
// frame, a step of a page or other transfer, its end: so a transfer must
// come at PROGRESS_STEP_BYTES per idle time at least) and, while the host is
// held back for its replies, any of them it takes.
#ifndef TAVOLIN_IF_NETWORK_SERVER_H
#define TAVOLIN_IF_NETWORK_SERVER_H

#include <QObject>
#include <QTimer>

class CJobParser;
class QTcpServer;
class QTcpSocket;

#define NETWORK_SERVER_PORT     9100
#define HOST_IDLE_LIMIT_MS      30000

class CIFNetworkServer : public QObject
{
    Q_OBJECT

public:
    // The server object is created by the caller, in this object's thread,
    // with a parent that is deleted in that thread too.
    explicit CIFNetworkServer(QTcpServer *server);

    // Listens on every address at port; false (and a log line) when the
    // port cannot be bound.
    bool StartServer(quint16 port, CJobParser *parser);

    // The writer handed to the parser: the bytes go to the current client.
    static void network_write(const char *bytes, int length);

    // How long a host may send nothing (tests shorten it); 0 restores it.
    void SetIdleLimitMs(int ms);

private slots:
    void S_newConnection();
    void S_MultiSocketReadMessage(QTcpSocket *sock);
    void S_MultiSocketDisconnected(QTcpSocket *sock);

private:
    void QueueTurn(QTcpSocket *sock);
    void OutputWritten(QTcpSocket *sock);
    void HostIdle();
    void LetGoneHostGo(QTcpSocket *sock);

    QTcpServer *m_pServer;
    CJobParser *m_pParser = nullptr;
    bool m_bTcpParsing = false;     // a parse of this port is running
    bool m_bHostGone = false;       // the host went during that parse
    bool m_bTurnQueued = false;     // another turn of reading is on its way
    bool m_bOutputWait = false;     // reading waits for the host's replies to go out
    QTimer m_IdleTimer;             // the host's time without sending anything
    quint64 m_uProgress = 0;        // the parser's progress when the timer last started
};

#endif  // TAVOLIN_IF_NETWORK_SERVER_H
