// if_local_network_server.h - port 9999, the panels' connection.
//
// The panel on this machine connects once at its start and never again.
// The server therefore follows the newest connection: every accepted
// socket becomes the current one, and the current socket is the one that
// is read and replied to, whichever socket signalled. The earlier
// connection is closed when a newer one takes over (with a log line): kept
// open, every panel that ever connected would hold a descriptor.
//
// The panel is read in bounded turns and held back while its replies pile
// up (tcp_pacing.h).
//
// Everything runs in the main thread, driven by the sockets' signals; the
// parser of channel 2 gets every byte read and the writer below. Its
// receive state ends with the client served: when that client goes or a
// newer one takes its place, a half frame or transfer is dropped.
#ifndef TAVOLIN_IF_LOCAL_NETWORK_SERVER_H
#define TAVOLIN_IF_LOCAL_NETWORK_SERVER_H

#include <QObject>

class CJobParser;
class QTcpServer;
class QTcpSocket;

#define LOCAL_SERVER_PORT       9999

class CIFLocalNetworkServer : public QObject
{
    Q_OBJECT

public:
    // The server object is created by the caller, with the main window as parent.
    explicit CIFLocalNetworkServer(QTcpServer *server);

    // Listens on every address at port; false (and a log line) when the
    // port cannot be bound.
    bool StartLocalServer(quint16 port, CJobParser *parser);

    // The writer handed to the parser: the bytes go to the current client.
    static void network_write(const char *bytes, int length);

private slots:
    void LS_newConnection();
    void LS_ClientConnected();
    void LS_ServerClosed();
    void LS_ReadMessage();

private:
    void QueueTurn();
    void OutputWritten();
    void CloseEarlierPanel(QTcpSocket *sock);

    QTcpServer *m_pServer;
    CJobParser *m_pParser = nullptr;
    bool m_bTurnQueued = false;     // another turn of reading is on its way
    bool m_bOutputWait = false;     // reading waits for the panel's replies to go out
    // A reply write that finds the client gone emits its disconnect inside
    // the parse; the parse is not re-entered and its state dropped after it.
    bool m_bParsing = false;
    bool m_bClientGone = false;
};

#endif  // TAVOLIN_IF_LOCAL_NETWORK_SERVER_H
