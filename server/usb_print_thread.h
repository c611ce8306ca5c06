// usb_print_thread.h - pages the USB gadget downloaded into the shared
// region, turned into page jobs.
//
// The gadget writes a page's pixels into the print area, its 60-byte header
// into the USB page header of the buffer index whose turn it is (0 to 7 in
// turn), then sets that index's bit in downloaded_mask and raises
// usb_status. Every 10 ms this thread takes at most one such page: the
// oldest, which after a wrap is the first set bit after a gap.
//
// A header is checked like a page header of the TCP channels, and its
// pixels must lie in the print area; a refused page is logged and given
// back (bit cleared, usb_status counted down) without a job, so the gadget
// can go on. usb_status and downloaded_mask are changed by both sides
// without a common lock, so this side changes them with atomic byte
// operations: a lost update would leave a page that is never taken.
//
// A std::thread rather than a QThread, for the thread sanitizer's sake.
#ifndef TAVOLIN_USB_PRINT_THREAD_H
#define TAVOLIN_USB_PRINT_THREAD_H

#include <QtGlobal>

#include <atomic>
#include <thread>

#include "printer_info.h"

#define USB_PAGE_CYCLE_MS       10
#define USB_HOLD_IDLE_RESET     0x02    // hold_bits (Status byte 59): skip the idle reset
#define QA_FORCE_QUALITY        66      // qa[66], QA byte 127: forced print quality
#define VENDOR_FIXED_QUALITY    5       // the edition that prints USB pages at quality 1

class CUSBPrintThread
{
public:
    CUSBPrintThread();
    ~CUSBPrintThread();     // stops the loop (tests) and waits for it

    CUSBPrintThread(const CUSBPrintThread &) = delete;
    CUSBPrintThread &operator=(const CUSBPrintThread &) = delete;

    void start();
    bool isRunning() const { return m_Thread.joinable(); }
    void wait();

    // One cycle of the page loop; the thread runs it every 10 ms.
    void RunCycle();

    // Ends the loop after its current cycle (tests only).
    void RequestStop() { m_bStop = true; }

    // The page loop.
    void run();

private:
    int ChooseBuffer(quint8 mask, bool debug);
    void TakePage(struct printer_info *p, int index, bool debug);

    struct usb_page_header *m_pUsbHeaders = nullptr;   // the block's first USB page header
    quint8 m_ucOldStatus = 0;       // usb_status last seen
    int m_iLastIndex = 0;           // buffer index last taken
    int m_iPageCount = 0;
    std::atomic<bool> m_bStop{false};
    std::thread m_Thread;
};

#endif  // TAVOLIN_USB_PRINT_THREAD_H
