// usb_io_worker.h - the USB host's command frames: the reader of the USB
// printer gadget's device "/dev/tavo-usb".
//
// The reader thread feeds what the host sends, in pieces of at most 128
// bytes, to the parser of the USB channel (channel 0), which therefore runs
// every command of a USB frame in this thread; replies go back through
// usb_write. The device is reached through the device client's seam: the
// gadget's character device on the printer, the gadget stand-in's socket on
// a development machine.
//
// The reader never spins: after a poll error, an error or hang-up without
// data, or a read that gave nothing, it waits 100 ms before polling again,
// and a failed read is not handed to the parser.
//
// A hang-up is the host going away (the cable pulled, the host's driver
// closed): the parser's receive state goes with that host, and the next
// host starts on a frame boundary, as a new TCP client does. A device that
// closed under the reader (the gadget stand-in ends with the board it
// stands in) is opened again once it is there, and read as before.
//
// The thread is a std::thread rather than a QThread: a QThread's end is
// bookkeeping inside Qt that the thread sanitizer cannot see.
//
// Limitations: nothing but a test stops the reader.
#ifndef TAVOLIN_USB_IO_WORKER_H
#define TAVOLIN_USB_IO_WORKER_H

#include <QtGlobal>

#include <atomic>
#include <thread>

class CJobParser;

#define USB_DEVICE_PATH         "/dev/tavo-usb"
#define USB_READ_PIECE          128         // bytes per read: one frame at most
#define USB_POLL_TIMEOUT_MS     30000
#define USB_RETRY_PAUSE_MS      100         // after an error, a hang-up or an empty read

class CUsbIOWorker
{
public:
    CUsbIOWorker();
    ~CUsbIOWorker();    // stops the reader (tests) and waits for it

    CUsbIOWorker(const CUsbIOWorker &) = delete;
    CUsbIOWorker &operator=(const CUsbIOWorker &) = delete;

    // Opens "/dev/tavo-usb" for the USB channel's parser and starts the
    // reader; without the device it logs and starts nothing.
    void StartUsbIo(CJobParser *parser);

    // The reply writer of the USB channel.
    static void usb_write(const char *bytes, int length);
    // Packets the gadget has queued (0 when it cannot say).
    static int ioctl_get_queuecnt();
    static void ioctl_stopprint();

    // Ends the reader at its next turn and closes the device (tests only:
    // on the printer the reader runs for the life of the program).
    void RequestStop();
    bool isRunning() const { return m_Thread.joinable(); }
    // Waits for the reader to end (after RequestStop and a wake of its poll).
    void wait();

    // The reader loop.
    void run();

private:
    void Pause();
    // Opens the device again once it was closed (its peer went); false
    // while it is open or cannot be opened.
    static bool Reconnect();

    std::atomic<quint8> m_bStop{0};
    CJobParser *m_pParser = nullptr;
    std::thread m_Thread;
};

#endif  // TAVOLIN_USB_IO_WORKER_H
