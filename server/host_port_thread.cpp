#include "host_port_thread.h"

#include "enc_pwm_device.h"
#include "if_network_server.h"

#include <QDebug>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTcpServer>

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include <sys/eventfd.h>
#include <unistd.h>

namespace {

// Listening has been tried: the start-up goes on only then, so that a
// host that connects right after start-up finds the port open.
struct ListenHandOver {
    std::mutex mutex;
    std::condition_variable tried;
    bool done = false;
};

}  // namespace

CHostPortThread::CHostPortThread(quint16 port, CJobParser *parser)
    : m_iEndFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (m_iEndFd < 0) {
        qDebug("[RIR][ERROR]%s: no event descriptor for the host port's thread: port %u not served",
               "CHostPortThread", unsigned(port));
        return;
    }
    ListenHandOver listen;
    m_Thread = std::thread([this, port, parser, &listen] {
        Run(port, parser, [&listen] {
            std::lock_guard<std::mutex> lock(listen.mutex);
            listen.done = true;
            listen.tried.notify_all();
        });
    });
    std::unique_lock<std::mutex> lock(listen.mutex);
    listen.tried.wait(lock, [&] { return listen.done; });
}

CHostPortThread::~CHostPortThread()
{
    if (m_Thread.joinable()) {
        const uint64_t one = 1;
        if (::write(m_iEndFd, &one, sizeof(one)) != ssize_t(sizeof(one)))
            qDebug("[RIR][ERROR]%s: the host port's thread could not be told to end", "~CHostPortThread");
        m_Thread.join();
    }
    if (m_iEndFd >= 0)
        ::close(m_iEndFd);
}

void CHostPortThread::Run(quint16 port, CJobParser *parser, const std::function<void()> &tried)
{
    // A board that does not answer holds the host's requests no longer
    // than the port can wait.
    CEncPwmDevice::SetThreadWaitMs(DEVICE_PORT_WAIT_MS);
    // The loop first: it gives the thread the event dispatcher that the
    // sockets and the timer below register with.
    QEventLoop loop;
    QSocketNotifier end(m_iEndFd, QSocketNotifier::Read);
    QObject::connect(&end, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
    QTcpServer *tcp = new QTcpServer();
    CIFNetworkServer server(tcp);
    tcp->setParent(&server);
    m_bListening = server.StartServer(port, parser);
    tried();
    loop.exec();
    // The server goes here, with the host's socket (a child of its
    // QTcpServer, as is every socket it took).
}
