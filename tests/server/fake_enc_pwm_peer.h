// fake_enc_pwm_peer.h - a stand-in for the simulator's end of "/dev/enc-pwm".
//
// Listens on a Unix socket, answers the device protocol of devsock_protocol.h
// from a script and records what the client sent: record writes, ioctls with
// their input blocks, read counts. The region is a real memfd, passed to the
// client on "map", whose block the test reads and writes through block().
#ifndef TAVOLIN_FAKE_ENC_PWM_PEER_H
#define TAVOLIN_FAKE_ENC_PWM_PEER_H

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <mutex>
#include <thread>

#include "printer_info.h"

class CFakeEncPwmPeer
{
public:
    struct IoctlCall {
        unsigned number;
        quint32 value;
        QByteArray in;
    };

    // cmaAddr: the region's driver-side address the block advertises.
    explicit CFakeEncPwmPeer(quint32 cmaAddr = 0x30000000u);
    ~CFakeEncPwmPeer();

    bool listen(const QString &socketFile);

    printer_info *block() const { return reinterpret_cast<printer_info *>(m_pRegion); }
    quint8 *region() const { return m_pRegion; }

    void setIoctlAnswer(unsigned number, const QByteArray &out, int result = 0);
    void setReadAnswer(const QByteArray &bytes);
    void setPollMask(int mask);
    void setWriteResult(int result);    // 0 = the byte count
    // A peer that stops reads nothing more, as a stopped process: requests
    // wait in the socket until it goes on, and are then answered in order.
    void setStopped(bool stopped);
    // Called with each record written, in the peer's thread, before the
    // write returns to the client: the driver's reaction to it.
    void setWriteHook(std::function<void(const QByteArray &)> hook);

    QList<QByteArray> writes() const;
    QList<IoctlCall> ioctls() const;
    QList<quint32> readCounts() const;
    void clearRecords();

private:
    void serve();
    bool serveConnection(int fd);

    int m_iRegionFd = -1;
    quint8 *m_pRegion = nullptr;
    int m_iListenFd = -1;
    int m_iStopFd = -1;
    int m_iGoOnFd = -1;     // an eventfd: readable when a stopped peer is to go on
    bool m_bStopped = false;
    std::thread m_Thread;

    mutable std::mutex m_Mutex;
    QMap<unsigned, QByteArray> m_IoctlOut;
    QMap<unsigned, int> m_IoctlResult;
    QByteArray m_ReadAnswer;
    int m_iPollMask = 0;
    int m_iWriteResult = 0;
    std::function<void(const QByteArray &)> m_WriteHook;
    QList<QByteArray> m_Writes;
    QList<IoctlCall> m_Ioctls;
    QList<quint32> m_ReadCounts;
};

#endif  // TAVOLIN_FAKE_ENC_PWM_PEER_H
