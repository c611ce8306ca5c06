// print_support.h - the driver printing jobs on the simulated board: pages
// written into a print buffer as the print server writes them, the job's
// records sent through the device, and the loop thread running the worker
// while the test lets simulated time pass.
#pragma once

#include "feed_support.h"
#include "pen.h"
#include "station.h"

#include <functional>
#include <vector>

extern "C" {
int pj_loop_worker(void);
int IsBreakPrinting(void);
int page_print(int n);
void ChkPrintRun(void);
int print_ticks(void);
int fire_settings_pass(int *mode);
void ink_accounting(buf_info *info, int swaths);
void paper_counters(const buf_info *info, bool complete);
extern int g_pj_printing;
extern int g_iPausePrinting;
extern int g_iPauseReady;
extern int g_iCollectSwath;
extern int g_ariPrtSwath[8];
extern int g_iBeforePrintingTick;
extern int prepared_flag;
extern int g_cut_mode;
}

// One pixel of a page: its row and column and the codes of planes 1, 0, 2.
struct PagePixel {
    int row;
    int x;
    uint8_t code1, code0, code2;
};

class PrintTest : public FeedTest {
public:
    static constexpr int kSwathRows = 342;

    void SetUp() override
    {
        // the module's job state outlives a test's driver
        g_pj_printing = 0;
        stop_flag = 0;
        g_iPausePrinting = 0;
        prepared_flag = 0;
        g_cut_mode = 0;
        drv_print_q_init();
        FeedTest::SetUp();
        pen_reset();
        // continuous paper, its front edge on the print line
        qaByte(67) = 0;
        loadStock(PAPER_MEDIA_CONTINUOUS, 0, 0, PAPER_PRINT_LINE_AT, 0);
        g_cut_mode = 0;
        status().error_code_bits = 0;
        status().state = 1;
        hostk_log_clear();
    }

    // A record of the device's write: magic, code at byte 7, data from byte 8.
    static std::vector<uint8_t> record(uint8_t code, size_t len = PWMCMD_LEN)
    {
        std::vector<uint8_t> r(len, 0);
        r[0] = PWMCMD_MAGIC;
        r[7] = code;
        if (len > 63)
            r[63] = PWMCMD_TAIL;
        return r;
    }

    void send(const std::vector<uint8_t> &r)
    {
        ASSERT_EQ(hostk_write(m_File, r.data(), r.size()), ptrdiff_t(r.size()));
    }

    // Record 161: the page's print options, little-endian words from byte 8.
    void sendPage(const PrtOpt &opt)
    {
        std::vector<uint8_t> r = record(PWMCMD_PRINTBUF, PWMCMD_PRINTBUF_LEN);
        uint32_t w[sizeof(PrtOpt) / 4];
        std::memcpy(w, &opt, sizeof(w));
        for (size_t i = 0; i < sizeof(opt) / 4; i++)
            for (int b = 0; b < 4; b++)
                r[PRTOPT_RECORD_OFFSET + 4 * i + b] = uint8_t(w[i] >> (8 * b));
        send(r);
    }

    static PrtOpt options(int buffer, int swaths, int copies = 1)
    {
        PrtOpt o{};
        o.iBufPos = uint32_t(buffer);
        o.CopyCount = uint32_t(copies);
        o.swath_count = uint32_t(swaths);
        o.dpi_mode = 1;
        o.image_height = uint32_t(swaths * kSwathRows);
        o.pass_count = 1;
        return o;
    }

    static uint8_t *bufferData(int n)
    {
        return reinterpret_cast<uint8_t *>(uintptr_t(block()->buf_info[n].buf));
    }

    // Writes a 600-dpi page into buffer n with the print server's swath
    // writer and claims it as the server does: its busy bit, its drop
    // counts, all swaths ready and the page converted.
    static void writePage(int n, int swaths, const std::vector<PagePixel> &pixels);

    // A small page in buffer n: a short cyan line in each swath.
    static void writeSmallPage(int n, int swaths)
    {
        std::vector<PagePixel> px;
        for (int s = 0; s < swaths; s++)
            for (int x = 0; x < 50; x++)
                px.push_back({s * kSwathRows + 10, x, 1, 0, 0});
        writePage(n, swaths, px);
    }

    // Buffer n's page set up as the worker sets it up before page_print.
    static void setUpPage(int n, int swaths, int passCount = 1)
    {
        writeSmallPage(n, swaths);
        buf_info &info = block()->buf_info[n];
        info.swath_count = uint8_t(swaths);
        info.dpi_mode = 1;
        info.nozzle_mode = 0;
        info.direction_mode = 0;
        info.image_height = uint16_t(swaths * kSwathRows);
        drv_prtq(unsigned(n))->pass_count = uint32_t(passCount);
        drv_line_set("ink-pwr", 0);
    }

    // Records 160 and 161 for a small page in buffer n.
    void startJob(int n, int swaths, int copies)
    {
        writeSmallPage(n, swaths);
        send(record(PWMCMD_STARTDOC));
        sendPage(options(n, swaths, copies));
    }

    // Runs simulated time until done() or ms have passed; true when done.
    static bool runUntil(const std::function<bool()> &done, int ms = 120000)
    {
        for (int t = 0; t < ms; t += 10) {
            if (done())
                return true;
            runFor(10);
        }
        return done();
    }

    // Every print buffer released, the worker back in the loop.
    static bool jobClosed() { return g_pj_printing == 0 && status().print_selected == 0; }
};

// Jobs sent through the device's records and run by the loop thread.
class JobTest : public PrintTest {
public:
    JobTest() { m_KeepLoop = true; }
};
