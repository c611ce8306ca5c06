// scripted_ws_peer.h - a scripted WebSocket server on 127.0.0.1 (port 8080
// unless told otherwise) for the panel's WebSocket print client, which blocks
// the GUI thread while it connects: the peer therefore runs in a thread of
// its own. It records every byte the client sends, answers the opening
// handshake and the first client frame (the authentication) unless told not
// to, and sends whatever raw bytes a test hands it. Tests that use port 8080
// hold the CTest resource lock "port8080".
#ifndef TAVOLIN_SCRIPTED_WS_PEER_H
#define TAVOLIN_SCRIPTED_WS_PEER_H

#include <QByteArray>
#include <QList>
#include <QObject>

#include "peer_thread.h"

class QTcpServer;
class QTcpSocket;

// One frame a client sent, unmasked.
struct CWsClientFrame {
    unsigned char Byte0 = 0;
    unsigned char Byte1 = 0;
    bool Masked = false;
    QByteArray Key;
    QByteArray Payload;   // unmasked
    QByteArray Raw;       // the frame as it came
    int Opcode() const { return Byte0 & 0x0F; }
};

class CScriptedWsPeer : public QObject
{
    Q_OBJECT

public:
    CScriptedWsPeer();
    ~CScriptedWsPeer() override;

    // Before Listen: whether the handshake and the first frame are answered,
    // and whether the peer hangs up once it has read the one it leaves
    // unanswered (the client's wait for an answer then ends at once, not by
    // its time-out).
    void SetAnswerHandshake(bool answer) { m_bAnswerHandshake = answer; }
    void SetAnswerAuth(bool answer) { m_bAnswerAuth = answer; }
    void SetHangUpUnanswered(bool hangUp) { m_bHangUpUnanswered = hangUp; }
    static QByteArray AuthAnswer() { return "{\"result\":\"ok\"}"; }

    bool Listen(quint16 port = 8080);
    bool HasClient() const;
    // Raw bytes to the client (queued to the peer's thread).
    void Send(const QByteArray& bytes);
    void DisconnectClient();

    // What the client sent: the handshake text and the frames after it.
    QByteArray Handshake() const;
    QList<CWsClientFrame> Frames() const;

    // A server frame (unmasked, FIN set) in the shortest length form, or in
    // the form given: 7, 16 or 64 length bits.
    static QByteArray Frame(int opcode, const QByteArray& payload, int lengthBits = 0);

private:
    void OnNewConnection();
    void OnReadyRead();

    QTcpServer* m_pServer = nullptr;
    QTcpSocket* m_pClient = nullptr;
    bool m_bAnswerHandshake = true;
    bool m_bAnswerAuth = true;
    bool m_bHangUpUnanswered = false;
    mutable std::mutex m_Lock;
    QByteArray m_Handshake;
    bool m_bHandshakeDone = false;
    QByteArray m_Pending;
    QList<CWsClientFrame> m_Frames;
    CPeerThread m_Thread;   // last: it stops before the members it uses go
};

#endif  // TAVOLIN_SCRIPTED_WS_PEER_H
