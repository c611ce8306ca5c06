// usb_gadget.h - a stand-in for the USB printer gadget driver.
//
// It serves two Unix stream sockets: the printer's side at the root's
// "/dev/tavo-usb" (the device socket protocol: write, read, poll, ioctls
// 100 and 101) and the cable's other end at the root's USB_HOST_SOCKET for
// a host tool (usb_host_protocol.h). What the host sends as bytes is read by
// the printer in pieces of at most 128 bytes; ioctl 101 tells how many
// pieces wait; a poll blocks until one waits or its time-out ends, and
// reports a hang-up while the host that was there is gone, and once at
// least between the last bytes of one host and the first of the next (a
// cable is never unplugged and plugged in again faster than the printer's
// reader polls; the stand-in's next host can be); what the printer
// writes goes to the host (and is dropped without one); ioctl 100 is only
// counted.
//
// Pages skip the printer's reader, as they do on the printer: the gadget
// takes the buffer index whose turn it is (0 to 7 in turn), waiting while
// its downloaded bit is set; puts the pixels in that index's slot in the
// upper half of the print area, which print buffer claims never use; writes
// the header (DataAddr: the pixels' cma_addr-based address) into that
// index's USB page header; then sets the downloaded bit and raises
// usb_status, in that order, with atomic byte operations, and calls
// print_work with the header. A file for command 210 lands at slot 0, whose
// address the first USB page header then holds.
//
// Limitations: one printer connection and one host at a time; a page waits
// for its buffer in the host's thread, so the host's other messages wait
// with it.
#ifndef MECHSIM_USB_GADGET_H
#define MECHSIM_USB_GADGET_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct printer_info;
struct usb_page_header;

#define USB_GADGET_PIECE        128
#define USB_GADGET_SLOT_OFFSET  0x08000000u     // region offset of slot 0: the upper half
#define USB_GADGET_SLOT_SIZE    0x01000000u     // 16 MB per buffer index
#define USB_GADGET_INDEXES      8

class CUsbGadget
{
public:
    using PrintWork = std::function<void(struct usb_page_header *header)>;

    // block: the region's start (the shared block at offset 0) and its
    // size; printWork: the driver's print_work (may be empty).
    CUsbGadget(std::string devicePath, std::string hostPath, struct printer_info *block,
               uint32_t regionSize, PrintWork printWork);
    ~CUsbGadget();      // stop()

    CUsbGadget(const CUsbGadget &) = delete;
    CUsbGadget &operator=(const CUsbGadget &) = delete;

    // Binds both sockets and starts serving them. False with errno.
    bool start();
    // Closes both ends and removes the socket files. Safe to call twice.
    void stop();

    unsigned stopPrintCount() const { return m_uStopPrints.load(); }
    // Polls that reported a hang-up: the printer's reader asking after the
    // host went away.
    unsigned hangUpPolls() const { return m_uHangUpPolls.load(); }
    bool hostConnected() const;

private:
    static int listenOn(const std::string &path);
    void serveDevice();
    void serveHost();
    bool handleDevice(int fd);
    bool handleHost(int fd);
    bool sendToHost(uint32_t kind, const void *data, uint32_t length);
    uint32_t storePage(const std::vector<uint8_t> &message);
    uint32_t storeFile(const std::vector<uint8_t> &message);
    bool waitForIndex(int index);
    uint8_t *slot(int index) const;
    int acceptOne(int listenFd);

    std::string m_strDevicePath;
    std::string m_strHostPath;
    struct printer_info *m_pBlock;
    uint32_t m_uRegionSize;
    PrintWork m_PrintWork;

    int m_iDeviceListen = -1;
    int m_iHostListen = -1;
    int m_iWake[2] = {-1, -1};
    std::thread m_DeviceThread;
    std::thread m_HostThread;
    std::atomic<bool> m_bStopping{false};
    std::atomic<unsigned> m_uStopPrints{0};
    std::atomic<unsigned> m_uHangUpPolls{0};

    mutable std::mutex m_Mutex;         // everything below
    std::condition_variable m_Changed;
    // Host bytes not yet read; an empty piece stands for a host's detach.
    std::deque<std::vector<uint8_t>> m_Pieces;
    int m_iHostFd = -1;                 // the connected host, or -1
    bool m_bHostLeft = false;           // a host was here and went
    std::mutex m_HostWriteMutex;        // one message to the host at a time
    int m_iNextIndex = 0;               // the buffer index whose turn it is
};

#endif  // MECHSIM_USB_GADGET_H
