// Page printing's rules, case by case: the wait for print data, the feeds a
// page's pass count leaves out, the fire pulse that follows the pen's
// temperature, the ink weighting and limit, the paper counters, and the spot
// lamp on every way out of a page.
#include "print_support.h"

namespace {

const int kSwathLead = 64;
const int kFollowTemp = 9;
const int kEnergy = 43;
const int kPulse = 44;
const int kHotMode = 50;
const int kUnweighted = 57;
const int kLimitLogOnly = 30;

// page_print on a thread of its own that holds the clock as the loop thread
// does; sample runs every simulated millisecond with the ms since the page
// started (the thread may start late on a loaded machine).
void printPage(int n, const std::function<void(int)> &sample)
{
    std::atomic<bool> started{false};
    int ms = 0;
    std::function<void()> tick = [&] {
        if (started)
            sample(ms++);
    };
    FeedTest::runAsLoop([n, &started] {
        started = true;
        page_print(n);
    }, tick);
}

TEST_F(PrintTest, APassWaitsForItsLeadOfReadySwathsOrForTheConvertedPage)
{
    enum Release { MORE_READY, CONVERTED, NONE };
    const struct {
        const char *name;
        bool convertedAtStart;
        Release release;
        bool waits;
    } cases[] = {
        {"two swaths ready release swath 0", false, MORE_READY, true},
        {"the converted bit releases it", false, CONVERTED, true},
        {"converted with one ready: no wait", true, NONE, false},
    };
    const int n = 1;
    qa().qa[kSwathLead] = 2;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setUpPage(n, 3);
        status().swath_ready[n] = 1;
        if (!c.convertedAtStart)
            status().image_cnt &= uint8_t(~(1u << n));
        g_ariPrtSwath[n] = -1;      // the ready count a waiting pass notes
        const unsigned before = pen_calls(PEN_INIT_PRINTER);
        bool heldAtOneSecond = false;
        printPage(n, [&](int ms) {
            const unsigned passes = pen_calls(PEN_INIT_PRINTER) - before;
            if (ms == 1000) {
                heldAtOneSecond = passes == 0;
                if (c.release == MORE_READY)
                    status().swath_ready[n] = 2;
                else if (c.release == CONVERTED)
                    status().image_cnt |= uint8_t(1u << n);
            }
            // swath 1 needs all three (1 + 2)
            if (c.release == MORE_READY && passes == 1)
                status().swath_ready[n] = 3;
        });
        if (c.waits) {
            EXPECT_TRUE(heldAtOneSecond);
        }
        EXPECT_EQ(g_ariPrtSwath[n] == 1, c.waits);
        EXPECT_EQ(pen_calls(PEN_INIT_PRINTER) - before, 3u);
    }
}

TEST_F(PrintTest, APagesPassCountLeavesOutTheFeedsBetweenItsSharedPasses)
{
    const struct {
        int passCount;
        size_t skipped;
    } cases[] = {{2, 1}, {3, 2}, {4, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.passCount);
        setUpPage(0, 3, c.passCount);
        hostk_log_clear();
        printPage(0, [](int) {});
        EXPECT_EQ(logged("Skip fhu"), c.skipped);
        EXPECT_EQ(logged("Skip fhu 0 pass") != 0, c.passCount == 2 || c.passCount == 3);
        EXPECT_EQ(logged("Skip fhu 1 pass 3"), c.passCount == 3 ? 1u : 0u);
        EXPECT_EQ(logged("Skip fhu 2"), 0u);
    }
}

TEST_F(PrintTest, TheFirePulseFollowsThePenTemperatureFrom310)
{
    qa().qa[kFollowTemp] = 1;
    qa().qa[kEnergy] = 7;
    qa().qa[kPulse] = 20;
    qa().qa[kHotMode] = 2;
    drv_line_set("ink-pwr", 0);
    const struct {
        int temperature;
        int pulse;
        int mode;       // the preparation mode it leaves (1 as given)
    } cases[] = {{309, 20, 1}, {310, 20, 1}, {315, 25, 1}, {100, 20, 1}, {0, 20, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.temperature);
        pen_set_temperature(c.temperature);
        qa().firePulseWidth = 0;
        qa().energyControl = 0;
        int mode = 1;
        hostk_clock_hold();
        EXPECT_EQ(fire_settings_pass(&mode), c.temperature);
        hostk_clock_release();
        EXPECT_EQ(qa().firePulseWidth, c.pulse);
        EXPECT_EQ(qa().energyControl, 7);
        EXPECT_EQ(mode, c.mode);
    }
}

TEST_F(PrintTest, APagesDropsWeighMoreAboveEachInkTableValue)
{
    const struct {
        int height;
        int swaths;
        uint32_t drops;
        uint8_t unweighted;
        uint32_t added;
    } cases[] = {
        {170, 2, 800002, 0, 400000},    // divisor: the swath count; 400001 passes two values
        {171, 2, 800002, 0, 2200000},   // divisor 171 / 171 = 1: all eleven
        {171, 3, 400000, 0, 200000},    // exactly 400000 passes 360000 only
        {342, 1, 800000, 0, 200000},    // 342 / 171 = 2
        {171, 1, 360000, 0, 0},
        {171, 2, 800002, 1, 0},         // unweighted
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.height << " " << c.drops);
        buf_info info{};
        info.image_height = uint16_t(c.height);
        info.drop_count[0] = info.drop_count[1] = info.drop_count[2] = c.drops;
        qa().qa[kUnweighted] = c.unweighted;
        for (int k = 0; k < 3; k++)
            status().drop_total[k] = 1000;
        ink_accounting(&info, c.swaths);
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(status().drop_total[k], 1000 + c.drops + c.added) << k;
        EXPECT_EQ(status().error_code_bits, 0u);
    }
}

TEST_F(PrintTest, InkTotalsAbove1800000000StopPrintingUnlessTheQaSaysOnlyLog)
{
    const struct {
        uint32_t drops;
        uint8_t logOnly;
        bool over;
    } cases[] = {{1, 0, false}, {2, 0, true}, {2, 1, false}};
    qa().qa[kUnweighted] = 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.drops << " " << int(c.logOnly));
        status().error_code_bits = 0;
        status().state = 2;
        qa().qa[kLimitLogOnly] = c.logOnly;
        buf_info info{};
        info.image_height = 342;
        info.drop_count[1] = c.drops;
        status().drop_total[0] = status().drop_total[2] = 0;
        status().drop_total[1] = 1799999999u;
        ink_accounting(&info, 1);
        EXPECT_EQ(status().error_code_bits, c.over ? 0x400u : 0u);
        EXPECT_EQ(status().state, c.over ? 4 : 2);
    }
}

TEST_F(PrintTest, TheLengthCountersAddThePageAndOnlyAFinishedPageCounts)
{
    const struct {
        uint8_t dpi;
        int height;
        bool complete;
        int stop;
        uint32_t mm;
        uint32_t pages;
    } cases[] = {
        {1, 6000, true, 0, 254, 1},
        {0, 6000, true, 0, 508, 1},
        {1, 1026, true, 0, 43, 1},      // 43.4 mm, whole mm
        {1, 6000, false, 0, 254, 0},    // cut short by the stop condition
        {1, 6000, true, 1, 254, 0},     // stopped
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.dpi) << " " << c.height << " " << c.complete);
        buf_info info{};
        info.dpi_mode = c.dpi;
        info.image_height = uint16_t(c.height);
        const uint32_t l1 = status().paper_length_1, l2 = status().paper_length_2;
        const uint32_t pages = status().printed_pages;
        stop_flag = c.stop;
        paper_counters(&info, c.complete);
        stop_flag = 0;
        EXPECT_EQ(status().paper_length_1 - l1, c.mm);
        EXPECT_EQ(status().paper_length_2 - l2, c.mm);
        EXPECT_EQ(status().printed_pages - pages, c.pages);
    }
}

// The page goes on whatever the pen's preparation answers; each failure
// resets the pen's ASIC before the next try, three tries in all.
TEST_F(PrintTest, AFailingPenPreparationIsTriedThreeTimesAndThePagePrints)
{
    const struct {
        int failures;
        unsigned tries;
        size_t asicMessages;
    } cases[] = {{0, 1, 0}, {1, 2, 0}, {2, 3, 1}, {3, 3, 2}, {-1, 3, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.failures);
        setUpPage(0, 1);
        pen_reset();
        pen_set_prepare_failures(c.failures);
        hostk_log_clear();
        printPage(0, [](int) {});
        EXPECT_EQ(pen_calls(PEN_HP_PREPARE_PRINT), c.tries);
        EXPECT_EQ(logged("prepare_print failed!!"), c.failures != 0 ? 1u : 0u);
        EXPECT_EQ(logged("ERROR ASIC check in single print"), c.asicMessages);
        EXPECT_EQ(logged("ASIC RESET"), size_t(c.tries - 1));
        EXPECT_EQ(pen_passes_fired(), 1u);
    }
}

// The rest check at a page's start: ticks since the last page and swaths
// printed since the last rest decide whether the pen rests, capped, for up
// to a minute.
TEST_F(PrintTest, ThePenRestsOnlyAfterManySwathsWithLittlePauseBetweenPages)
{
    const struct {
        int collected;
        int ticks;
        int left;
        bool rests;
    } cases[] = {
        {5000, 7000, 0, false},         // above 6000 ticks of the long limit
        {500, 1500, 0, false},          // few swaths: the short limit
        {2000, 2000, 1334, false},      // a third of the ticks taken off
        {2000, 9000, 0, false},
        {3400, 100, 3400, false},       // at most g x 3000 + 500
        {4000, 100, 0, true},
    };
    qa().qa[59] = 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.collected << " " << c.ticks);
        uint64_t ms = 0;
        runAsLoop([&] {
            g_iCollectSwath = c.collected;
            g_iBeforePrintingTick = print_ticks() - c.ticks;
            const uint64_t start = hostk_clock_now_ns();
            ChkPrintRun();
            ms = (hostk_clock_now_ns() - start) / 1000000;
        });
        EXPECT_EQ(g_iCollectSwath, c.left);
        // a rest lasts 60 s less the ticks' time since the last page
        if (c.rests)
            EXPECT_GE(ms, uint64_t(60000 - 10 * c.ticks));
        else
            EXPECT_EQ(ms, 0u);
    }
}

// The lamp went on with the page; every way out of it switches it off again.
TEST_F(PrintTest, TheSpotLampIsOffAfterEveryWayOutOfAPage)
{
    enum Way { EMPTY_PAPER, CARRIAGE_JAM, STOP_WAITING_FOR_DATA, PAGE_END };
    const struct {
        const char *name;
        Way way;
        const char *logs;
    } cases[] = {
        {"empty paper", EMPTY_PAPER, "Paper Empty In Page Printing"},
        {"carriage jam", CARRIAGE_JAM, "PRU JAM OCCURED"},
        {"stop waiting for data", STOP_WAITING_FOR_DATA, "STOP PRINT in page print wait image"},
        {"page end", PAGE_END, "SinglePrint End"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        loadStock(PAPER_MEDIA_CONTINUOUS, 0, 0, PAPER_PRINT_LINE_AT, 0);
        status().error_code_bits = 0;
        status().state = 2;
        setUpPage(0, 2);
        if (c.way == STOP_WAITING_FOR_DATA) {
            status().swath_ready[0] = 0;
            status().image_cnt = 0;
        }
        if (c.way == EMPTY_PAPER)
            paper_pull_out();
        hostk_log_clear();
        bool lampWasOn = false;
        printPage(0, [&](int ms) {
            lampWasOn |= board_output("spot-pwr") == 1;
            if (c.way == STOP_WAITING_FOR_DATA && ms == 500)
                stop_flag = 1;
            // a servo that never leaves its running state after the first pass
            if (c.way == CARRIAGE_JAM && pen_passes_fired() > 0)
                reinterpret_cast<int32_t *>(drv_servo())[29] = 3;
        });
        stop_flag = 0;
        reinterpret_cast<int32_t *>(drv_servo())[29] = 0;
        if (c.way != EMPTY_PAPER) {  // no simulated time passes before its check
            EXPECT_TRUE(lampWasOn);
        }
        EXPECT_EQ(board_output("spot-pwr"), 0);
        EXPECT_NE(logged(c.logs), 0u);
        pen_reset();
    }
}

} // namespace
