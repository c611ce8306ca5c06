#include "usb_io_worker.h"

#include "devsock_protocol.h"
#include "enc_pwm_device.h"
#include "job_parser.h"

#include <QByteArray>
#include <QDebug>

#include <chrono>
#include <mutex>

#include <poll.h>

namespace {

// The gadget's device, shared by the reader and every writer of replies.
CEncPwmDevice *m_hUsbIo = nullptr;
// Around every write and ioctl on the device; reads are made without it.
// A std::mutex: the thread sanitizer sees it, and not Qt's.
std::mutex m_IoMtx;

bool usbOpen()
{
    return m_hUsbIo != nullptr && m_hUsbIo->isOpen();
}

}  // namespace

CUsbIOWorker::CUsbIOWorker() = default;

CUsbIOWorker::~CUsbIOWorker()
{
    RequestStop();
    wait();
}

void CUsbIOWorker::wait()
{
    if (m_Thread.joinable())
        m_Thread.join();
}

void CUsbIOWorker::StartUsbIo(CJobParser *parser)
{
    m_pParser = parser;
    {
        std::lock_guard<std::mutex> lock(m_IoMtx);
        delete m_hUsbIo;
        m_hUsbIo = new CEncPwmDevice(QStringLiteral(USB_DEVICE_PATH));
    }
    if (!m_hUsbIo->exists()) {
        qDebug("[TCPS USBIO] %s [ERROR] can not find usb file\n", "StartUsbIo");
        return;
    }
    if (!m_hUsbIo->open()) {
        qDebug("[TCPS USBIO] %s [ERROR] usb file failed to open!\n", "StartUsbIo");
        return;
    }
    m_bStop = 0;
    // Started once, as the printer's start-up does; the priority is the
    // starter's, as with any thread.
    if (!m_Thread.joinable())
        m_Thread = std::thread(&CUsbIOWorker::run, this);
}

void CUsbIOWorker::RequestStop()
{
    m_bStop = 1;
}

void CUsbIOWorker::Pause()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(USB_RETRY_PAUSE_MS));
}

void CUsbIOWorker::run()
{
    const char *const fn = "run";
    if (!usbOpen()) {
        qDebug("[RIR][ERROR]%s: failed to start because failed to open file!\n", fn);
        return;
    }
    // A gadget that has gone away fails every poll: the first failure is
    // logged, and the end of the run, not each retry ten times a second.
    int failedPolls = 0;
    bool hungUp = false;        // the last poll said the host had gone
    while (!m_bStop) {
        const int events = m_hUsbIo->poll(USB_POLL_TIMEOUT_MS);
        if (events < 0) {
            if (failedPolls++ == 0)
                qDebug("[TCPS USBIO] %s [ERROR] poll function error! \n", fn);
            // A gadget that went away (the board was started again) is
            // reached anew once it is back; its host starts on a frame. The
            // first poll that works says so.
            if (Reconnect())
                m_pParser->DropConnection();
            Pause();
            continue;
        }
        if (failedPolls > 0) {
            qDebug("[TCPS USBIO] %s poll works again after %d failures", fn, failedPolls);
            failedPolls = 0;
        }
        if (events == 0)
            continue;
        if (!(events & (POLLIN | POLLRDNORM))) {
            // An error or a hang-up with nothing to read stays reported on
            // every poll until the host comes back. The host that was there
            // has gone: what it left half sent (a frame, a page, a record,
            // a download) is dropped, so the next host starts on a frame
            // boundary instead of filling the last one's transfer.
            if (events & (POLLHUP | POLLERR)) {
                if (!hungUp)
                    qDebug("[TCPS USBIO] %s the USB host hung up", fn);
                hungUp = true;
                m_pParser->DropConnection();
            }
            Pause();
            continue;
        }
        hungUp = false;
        char piece[USB_READ_PIECE];
        const int n = m_hUsbIo->read(piece, sizeof(piece));
        if (n <= 0) {
            Pause();
            continue;
        }
        QByteArray bytes(piece, n);
        m_pParser->m_iUsbQueueCnt = ioctl_get_queuecnt();
        m_pParser->parser_entry(&bytes, &CUsbIOWorker::usb_write);
    }
    std::lock_guard<std::mutex> lock(m_IoMtx);
    delete m_hUsbIo;
    m_hUsbIo = nullptr;
}

bool CUsbIOWorker::Reconnect()
{
    std::lock_guard<std::mutex> lock(m_IoMtx);
    return m_hUsbIo != nullptr && !m_hUsbIo->isOpen() && m_hUsbIo->open();
}

void CUsbIOWorker::usb_write(const char *bytes, int length)
{
    const char *const fn = "usb_write";
    std::lock_guard<std::mutex> lock(m_IoMtx);
    if (!usbOpen()) {
        qDebug("[RIR][ERROR]%s:  can not write data because usb file not open!", fn);
        return;
    }
    const int written = m_hUsbIo->write(bytes, size_t(length));
    if (written < length)
        qDebug("[RIR][ERROR]%s:  usb write failed %lld", fn, static_cast<long long>(written));
    m_hUsbIo->fsync();
}

int CUsbIOWorker::ioctl_get_queuecnt()
{
    std::lock_guard<std::mutex> lock(m_IoMtx);
    qint32 count = 0;
    if (!usbOpen() || m_hUsbIo->ioctl(USB_GET_QUEUE_COUNT, &count) < 0) {
        qDebug("[RIR][ERROR]%s: Failed to Get QueueCount!", "ioctl_get_queuecnt");
        return 0;
    }
    return count;
}

void CUsbIOWorker::ioctl_stopprint()
{
    std::lock_guard<std::mutex> lock(m_IoMtx);
    if (!usbOpen() || m_hUsbIo->ioctl(USB_STOP_PRINT, uintptr_t(0)) < 0)
        qDebug("[RIR][ERROR]%s: STOP PRINT in usb printer driver!", "ioctl_stopprint");
}
