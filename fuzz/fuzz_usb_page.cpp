// The USB page thread's check of what the gadget leaves in the shared
// block: the 60-byte page headers, the downloaded mask and usb_status,
// turned into page jobs or refused and given back.
//
// Input: three bytes of printer state (the forced quality of QA byte 127;
// the edition: 0 the standard one, 1 the fixed-quality one, 2 Ukt; the
// hold bits of Status byte 59); then steps, each starting with a byte whose
// value modulo 4 is
//   0 page:   buffer (u8, modulo 8), placement (u8), then the 60-byte header
//     from the input; placement bit 0 puts DataAddr at an offset (u32) into
//     the print area instead of the header's own word. The buffer's bit is
//     set in downloaded_mask and usb_status counts it, as the gadget does
//   1 cycle:  one turn of the page loop
//   2 status: usb_status (u8) as the gadget may leave it
//   3 mask:   downloaded_mask (u8)
// and ten turns at the end. The driver takes each page at once: no claim
// ever waits for a busy buffer.
#include "fuzz_support.h"

#include "job_parser_globals.h"
#include "print_job_worker.h"
#include "protocol.h"
#include "settings_app.h"
#include "shared_printer_info.h"
#include "usb_print_thread.h"

#include <sys/mman.h>

namespace {

const quint32 kCmaAddr = 0x20000000u;
_Printer *g_pBlock = nullptr;
quint8 *g_pArea = nullptr;

void resetBlock(CFuzzInput &in)
{
    std::memset(g_pBlock, 0, sizeof(*g_pBlock));
    g_pBlock->cma_size = PI_REGION_SIZE;
    g_pBlock->cma_addr = kCmaAddr;
    for (int i = 0; i < PI_BUFFER_SLOTS; ++i)
        g_pBlock->buf_info[i].buf = kCmaAddr + quint32(i) * PI_BUFFER_STRIDE + PI_PRINT_AREA_OFFSET;
    g_pBlock->pen.param1 = 1;
    g_pBlock->pen.param2 = 4;
    g_pBlock->qa.qa[QA_FORCE_QUALITY] = in.u8();
    const int edition = in.u8() % 3;
    g_AppConfig = settings_app();
    g_AppConfig.m_iVendor = edition == 1 ? VENDOR_FIXED_QUALITY : edition == 2 ? VENDOR_UKT : 1;
    g_pBlock->status.hold_bits = in.u8();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzStartWithRoot(argc, argv)->reset({"/tmp", "/home/root"});
    g_pBlock = new _Printer;
    // The print area is only touched where pages and claims fall.
    void *area = ::mmap(nullptr, PI_PRINT_AREA_SIZE, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (area == MAP_FAILED)
        __builtin_trap();
    g_pArea = static_cast<quint8 *>(area);
    delete g_SharedPrinterInfo;
    g_SharedPrinterInfo = new CSharedPrinterInfo(g_pBlock, g_pArea);
    g_PrintJobMgr = new CPrintJobWorker();   // never started: jobs only queue
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    CFuzzInput in(data, size);
    resetBlock(in);
    g_SharedPrinterInfo->m_ucNextBuffer = 0;
    struct status_area &st = g_pBlock->status;
    CUSBPrintThread thread;

    auto cycle = [&] {
        thread.RunCycle();
        st.print_selected = 0;
        g_PrintJobMgr->ClearJob();
    };
    while (!in.empty()) {
        switch (in.u8() % 4) {
        case 0: {
            const int index = in.u8() % PI_BUFFER_COUNT;
            const uint8_t placement = in.u8();
            struct usb_page_header &h = g_pBlock->usb_header[index];
            in.fill(&h, sizeof(h));
            if (placement & 1)
                h.DataAddr = kCmaAddr + PI_PRINT_AREA_OFFSET + in.u32() % PI_PRINT_AREA_SIZE;
            st.downloaded_mask |= quint8(1u << index);
            st.usb_status = quint8(st.usb_status + 1);
            break;
        }
        case 1:
            cycle();
            break;
        case 2:
            st.usb_status = in.u8();
            break;
        case 3:
            st.downloaded_mask = in.u8();
            break;
        }
    }
    for (int i = 0; i < 10; ++i)
        cycle();
    return 0;
}
