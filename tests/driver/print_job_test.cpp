// Jobs run by the loop thread's print job worker: copies, stops, an opened
// cover, the first-page wait, pauses, the no-cut mode and a failed pen
// preparation, each seen through the pen, the paper and the block.
#include "print_support.h"

namespace {

const int kWatchCover = 38;
const int kWaitFirstPage = 69;

unsigned pagesStarted() { return pen_calls(PEN_HP_PREPARE_PRINT); }

TEST_F(JobTest, ThreeCopiesPrintThreeTimesAndFreeTheBufferOnceAfterTheLast)
{
    const int n = 3;
    const uint32_t printed = status().printed_pages;
    startJob(n, 1, 3);
    send(record(PWMCMD_ENDDOC));
    bool heldForTheThird = false;
    ASSERT_TRUE(runUntil([&] {
        if (pagesStarted() == 3 && !heldForTheThird)
            heldForTheThird = (status().print_selected & (1u << n)) != 0;
        return jobClosed() && logged("End Print");
    }));
    EXPECT_TRUE(heldForTheThird);
    EXPECT_EQ(status().printed_pages - printed, 3u);
    EXPECT_EQ(pen_passes_fired(), 3u);
    EXPECT_EQ(logged("END PAGE"), 1u);
    EXPECT_EQ(drv_prtq(n)->CopyCount, 0u);
}

TEST_F(JobTest, AStopInTheSecondOfThreeCopiesEndsTheJobAndClearsEverything)
{
    const int n = 0;
    writeSmallPage(5, 1);
    startJob(n, 1, 3);
    sendPage(options(5, 1));            // a second page waiting in the queue
    ASSERT_TRUE(runUntil([] { return pagesStarted() == 2; }));
    stop_flag = 1;
    ASSERT_TRUE(runUntil([] { return g_pj_printing == 0 && logged("End Print"); }));
    EXPECT_EQ(drv_prtq(n)->CopyCount, 2u);
    EXPECT_EQ(status().print_selected, 0);
    EXPECT_EQ(status().image_cnt, 0);
    EXPECT_EQ(drv_print_q_len(), 0u);
    EXPECT_EQ(stop_flag, 0);
    EXPECT_NE(logged("STOP FLAG ON : clear data(1)"), 0u);
    EXPECT_EQ(pagesStarted(), 2u);
}

// The server queues its next page as soon as it reads ready: by then the
// stopped job's pages are gone, so that clearing them cannot take the new
// page with them.
TEST_F(JobTest, AStoppedJobIsClearedBeforeThePrinterSaysReady)
{
    const int n = 0;
    writeSmallPage(5, 1);
    startJob(n, 1, 3);
    sendPage(options(5, 1));
    ASSERT_TRUE(runUntil([] { return pagesStarted() == 2; }));
    ASSERT_EQ(status().state, PRT_PRINTING);
    stop_flag = 1;
    int selectedWhenReady = -1;
    ASSERT_TRUE(runUntil([&] {
        if (selectedWhenReady < 0 && status().state == PRT_READY)
            selectedWhenReady = status().print_selected;
        return g_pj_printing == 0 && logged("End Print");
    }));
    EXPECT_EQ(selectedWhenReady, 0);
}

// A stop the loop has not come to yet (it is busy, as with F2's check and
// cleaning) when the next document starts belonged to what came before; with
// no job left it must not take the new document's page.
TEST_F(JobTest, AStopStillWaitingWhenTheNextDocumentStartsDoesNotTakeItsPage)
{
    const int n = 0;
    send(record(PWMCMD_STOPPRINT));
    ASSERT_EQ(stop_flag, 1);
    startJob(n, 1, 1);
    send(record(PWMCMD_ENDDOC));
    EXPECT_EQ(stop_flag, 0);
    EXPECT_NE(logged("a stop with no job left before this document: dropped"), 0u);
    ASSERT_TRUE(runUntil([] { return pagesStarted() == 1 && jobClosed(); }));

    // a stop while a job is open still ends it
    writeSmallPage(5, 1);
    startJob(5, 1, 3);
    ASSERT_TRUE(runUntil([] { return pagesStarted() == 2; }));
    send(record(PWMCMD_STOPPRINT));
    send(record(PWMCMD_STARTDOC));
    EXPECT_EQ(stop_flag, 1);
    ASSERT_TRUE(runUntil([] { return g_pj_printing == 0 && logged("STOP FLAG ON : clear data(1)"); }));
    EXPECT_LT(pagesStarted(), 4u);
}

// The page the cover spoilt is not counted; it is printed again, once, when
// the cover is closed.
TEST_F(JobTest, ACoverOpenedInTheLastCopyLeavesItFirstInTheQueueAndItPrintsOnceMore)
{
    const int n = 4;
    qa().qa[kWatchCover] = 1;
    const uint32_t printed = status().printed_pages;
    startJob(n, 2, 2);
    send(record(PWMCMD_ENDDOC));
    ASSERT_TRUE(runUntil([] { return pagesStarted() == 2; }));
    board_set_input("cov-sn", 1);
    ASSERT_TRUE(runUntil([] { return logged("End Print") != 0; }));
    EXPECT_EQ(status().error_code_bits & 0x1, 0x1u);
    EXPECT_EQ(drv_prtq(n)->CopyCount, 1u);
    EXPECT_EQ(drv_print_q_len(), 1u);
    EXPECT_EQ(g_pj_printing, 1);
    EXPECT_EQ(status().printed_pages - printed, 1u);
    EXPECT_NE(logged("SHIFT DONE"), 0u);

    board_set_input("cov-sn", 0);
    ASSERT_TRUE(runUntil([] { return jobClosed() && logged("End Print") == 2; }));
    EXPECT_EQ(status().printed_pages - printed, 2u);
    EXPECT_EQ(pagesStarted(), 3u);
    EXPECT_EQ(drv_prtq(n)->CopyCount, 0u);
}

TEST_F(JobTest, AJobStartedFromReadyWaitsForItsFirstPageWhenTheQaSaysSo)
{
    const struct {
        uint8_t wait;
        int openAfterMs;        // still open this long after the job started
        int closedByMs;
    } cases[] = {{1, 14900, 17000}, {0, 0, 200}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.wait));
        qa().qa[kWaitFirstPage] = c.wait;
        status().state = 1;
        hostk_log_clear();
        send(record(PWMCMD_STARTDOC));
        ASSERT_TRUE(runUntil([] { return logged("Why set printing status") != 0; }));
        const uint64_t start = hostk_clock_now_ns();
        auto since = [start] { return int((hostk_clock_now_ns() - start) / 1000000); };
        ASSERT_TRUE(runUntil([] { return logged("Job is Empty") != 0; }, 20000));
        EXPECT_GE(since(), c.openAfterMs);
        EXPECT_LE(since(), c.closedByMs);
        ASSERT_TRUE(runUntil([] { return g_pj_printing == 0 && logged("End Print"); }));
    }
}

// A job that ends before any page of it was printed has nothing to cut: a
// document whose page the server refused (start and end of document alone),
// and one whose page comes after the worker found the queue empty, which a
// slow host does. Only the page's own job feeds to the cutter and cuts.
TEST_F(JobTest, AJobThatPrintedNoPageNeitherFeedsNorCuts)
{
    const unsigned pieces = paper_pieces(), cuts = paper_cuts();
    const int64_t moved = paper_moved_sixteenths();

    send(record(PWMCMD_STARTDOC));
    ASSERT_TRUE(runUntil([] { return logged("Start Mode:3") != 0; }));
    send(record(PWMCMD_ENDDOC));
    ASSERT_TRUE(runUntil([] { return jobClosed() && logged("End Print"); }));
    EXPECT_EQ(paper_cuts(), cuts);
    EXPECT_EQ(paper_moved_sixteenths(), moved);

    hostk_log_clear();
    send(record(PWMCMD_STARTDOC));
    ASSERT_TRUE(runUntil([] { return logged("Job is Empty") && logged("End Print"); }));
    EXPECT_EQ(paper_cuts(), cuts);
    EXPECT_EQ(paper_moved_sixteenths(), moved);
    // the page the host was still converting
    writeSmallPage(2, 1);
    sendPage(options(2, 1));
    send(record(PWMCMD_ENDDOC));
    ASSERT_TRUE(runUntil([] { return jobClosed() && logged("End Print") == 2; }));
    EXPECT_EQ(pagesStarted(), 1u);
    EXPECT_EQ(paper_cuts(), cuts + 1);
    ASSERT_EQ(paper_pieces(), pieces + 1);
}

TEST_F(JobTest, APauseOfMoreThanTenCyclesPreparesThePenAgain)
{
    const struct {
        int pauseMs;
        size_t again;
    } cases[] = {{2000, 0}, {6000, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pauseMs);
        g_iPausePrinting = 1;
        g_iPauseReady = 0;
        hostk_log_clear();
        pen_reset();
        startJob(1, 1, 1);
        send(record(PWMCMD_ENDDOC));
        ASSERT_TRUE(runUntil([] { return g_iPauseReady == 1; }));
        const size_t prepared = logged("Start Mode:3");
        runFor(c.pauseMs);
        EXPECT_EQ(pagesStarted(), 0u);
        g_iPausePrinting = 0;
        ASSERT_TRUE(runUntil([] { return jobClosed() && logged("End Print"); }));
        EXPECT_EQ(logged("Start Mode:3") - prepared, c.again);
        EXPECT_EQ(pagesStarted(), 1u);
    }
}

TEST_F(JobTest, CutModeFourMakesNoCutAndFeedsTheCutDistanceBack)
{
    g_cut_mode = 4;
    const unsigned cuts = paper_cuts();
    int64_t furthest = paper_moved_sixteenths();
    startJob(6, 1, 1);
    send(record(PWMCMD_ENDDOC));
    ASSERT_TRUE(runUntil([&] {
        furthest = std::max(furthest, paper_moved_sixteenths());
        return jobClosed() && logged("End Print");
    }));
    EXPECT_EQ(paper_cuts(), cuts);
    // (529 x 256 / 341) x 1220 / 256 units of a 1220-dot cut distance
    EXPECT_EQ((furthest - paper_moved_sixteenths()) / 16, 1891);
}

TEST_F(JobTest, AFailedPreparationAtJobStartLeavesThePenOffAndTheJobOpen)
{
    // the start-up's pen check done with a good pen; then the pen never
    // reaches its temperature: the preparation fails with the pen powered
    ASSERT_TRUE(runUntil([] { return status().pen_power_request == 0; }));
    status().error_code_bits = 0;
    pen_set_heat_misses(-1);
    startJob(2, 1, 1);
    ASSERT_TRUE(runUntil([] { return logged("Failed to heat") != 0; }));
    runFor(2000);
    EXPECT_FALSE(pen_powered());
    EXPECT_EQ(board_output("ink-pwr"), 1);
    EXPECT_EQ(g_pj_printing, 1);
    EXPECT_NE(status().print_selected & (1u << 2), 0);
    EXPECT_EQ(pagesStarted(), 0u);
}

} // namespace
