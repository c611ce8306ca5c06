// shared_printer_info.h - the print server's side of the shared block.
//
// CSharedPrinterInfo holds the two views of the driver's region that the
// device client mapped: the block printer_info (uncached) and the print
// buffer area (cached, region offset 0x8000). It claims print buffers for
// page jobs, strictly in turn, converts the driver's buffer addresses into
// the print server's own, loads the QA file into the block and reports
// error bits. Without a driver it holds a private block of its own, in which
// the printer state stays 0 (not ready) and no print buffer can be claimed.
//
// The busy mask print_selected is changed by both sides: this side sets the
// bit of a buffer it claims, the driver clears it when the page is printed.
// Both do it with atomic byte operations, so neither loses the other's bit.
// The driver clears the whole mask when it cancels printing (a stop, an
// opened cover), while this side may still be writing the cancelled page into
// its buffer and pages queued behind it lie in theirs. A page's claim
// therefore also holds its buffer until the page object is gone; claims wait
// for and stay clear of held buffers as of busy ones.
#ifndef TAVOLIN_SHARED_PRINTER_INFO_H
#define TAVOLIN_SHARED_PRINTER_INFO_H

#include <QMutex>
#include <QtGlobal>

#include <atomic>

#include "printer_info.h"

typedef struct printer_info _Printer;

// The printer state byte is changed by the driver, the job worker and the
// main thread at once: every access of the print server is one atomic byte
// operation, as the driver's READ_ONCE/WRITE_ONCE are on its side.
inline quint8 PrinterState(const struct status_area &st)
{
    return __atomic_load_n(&st.state, __ATOMIC_ACQUIRE);
}
inline void SetPrinterState(struct status_area &st, quint8 state)
{
    __atomic_store_n(&st.state, state, __ATOMIC_RELEASE);
}
// Changes the state from `from` to `to` unless another writer changed it
// first; true when it was changed.
inline bool ChangePrinterState(struct status_area &st, quint8 from, quint8 to)
{
    return __atomic_compare_exchange_n(&st.state, &from, to, false, __ATOMIC_ACQ_REL,
                                       __ATOMIC_ACQUIRE);
}

#define PRINT_CLAIM_REGION      0x8000000u      // claims stay in the region's first 128 MB
#define PRINT_MAX_SWATHS        255             // buf_info swath count is a byte
#define PRINT_MAX_ROWS          65535           // buf_info image height is 16 bits

// Whether a print buffer claim may wait for its buffer. The threads that
// serve the TCP ports must not: they refuse the page instead.
enum ClaimWait { CLAIM_WAITS, CLAIM_NOW_OR_NEVER };

class CSharedPrinterInfo
{
public:
    CSharedPrinterInfo();                             // a private block
    CSharedPrinterInfo(_Printer *block, quint8 *area);  // the driver's views
    ~CSharedPrinterInfo();

    CSharedPrinterInfo(const CSharedPrinterInfo &) = delete;
    CSharedPrinterInfo &operator=(const CSharedPrinterInfo &) = delete;

    void SetDriverShareMemoryAddr(_Printer *block, quint8 *area);

    // Claims the next print buffer for a page of size bytes in swathCount
    // swaths and rows rows; returns its start in the print area and its
    // index, or nullptr when the page cannot be placed, no area is mapped or
    // a stop request ended the wait. Waits in 100 ms steps while the buffer
    // whose turn it is, or a busy buffer whose bytes it would cover, is busy
    // or held; with CLAIM_NOW_OR_NEVER it waits for nothing (neither for
    // those nor for a claim of another thread that waits) and returns
    // nullptr instead. A claim for a page (forPage) holds the buffer until
    // ReleasePageBuffer.
    quint8 *GetPrinterBufferAddr(quint32 size, int *index, int swathCount, int rows,
                                 bool forPage = false, ClaimWait wait = CLAIM_WAITS);
    // The page that held buffer index is gone: nothing writes it any more.
    void ReleasePageBuffer(int index);
    // The driver's region is a new one (the device came back): the buffers
    // of the pages this side still holds lie where they lay in the region
    // of gone (the same offsets; the region's addresses may differ) and are
    // busy again, as their claims left them.
    void KeepHeldBuffers(const _Printer &gone);
    quint8 HeldMask() const { return m_HeldMask.load(std::memory_order_acquire); }

    quint8 *ConvertKernAddrToUserAddr(int n);
    // Any cma_addr-based address of the print area (USB page data, buffers);
    // nullptr when length bytes from there are not inside the mapped area.
    quint8 *KernAddrToUserAddr(quint32 kernAddr, quint32 length);

    // Loads the QA file into the block (or, when the file holds no valid
    // values, writes the driver's QA into it) and completes the positions
    // from the settings: 1 done, -1 the file cannot be opened (the block
    // keeps the driver's values, or those of the last load) or could not
    // take the driver's values (the block is completed from them all the
    // same), 0 the file is not valid and there is no driver whose values
    // could replace it (the file is left as it is).
    int loadQaValue();
    bool IsPrinterHasErr();
    void clear_buf_info();

    bool IsPrivateBlock() const { return m_pPrivate != nullptr && m_pPrinter == m_pPrivate; }
    quint8 BusyMask() const;

    quint8 m_ucNextBuffer = 0;          // the buffer whose turn is next (mod 8)
    _Printer *m_pPrinter = nullptr;     // the shared block
    quint8 *m_cached_buffer = nullptr;  // the print area; null while none is mapped
    qint32 m_iFire1Base = 0;            // fire1_pos as the QA file gave it
    qint32 m_iFire2Base = 0;            // fire2_pos as the QA file gave it
    qint32 m_iLoadPosBase = 0;          // load_pos as the QA file gave it
    bool m_bQaLoaded = false;           // the bases above were taken

private:
    quint8 ClaimMask() const { return quint8(BusyMask() | HeldMask()); }  // busy or held
    bool WaitWhileBusy(quint8 mask, int index);
    bool Free(quint8 mask, int index, ClaimWait wait);
    quint8 OverlappingBusy(int index, quint32 size) const;

    _Printer *m_pPrivate = nullptr;     // owned private block
    QMutex m_ClaimMutex;                // one claim at a time (TCP and USB pages)
    std::atomic<int> m_iClaimWaits{0};  // claims that wait for the driver to free a buffer
    std::atomic<quint8> m_HeldMask{0};  // buffers of pages the print server still has
};

extern CSharedPrinterInfo *g_SharedPrinterInfo;

#endif  // TAVOLIN_SHARED_PRINTER_INFO_H
