// Copies that were queued and will not be printed: how they are reckoned,
// shown on both status replies, hold printing and are cleared; and how a
// server started over an earlier server's job follows the driver to its end.
#include "job_parser_fixture.h"
#include "lost_copies.h"
#include "poll_until.h"

namespace {

class LostCopies : public JobParserTest
{
protected:
    void SetUp() override
    {
        JobParserTest::SetUp();
        openDriver();
        m_Writes.clear();
        // a ready printer with a full pen
        block()->status.state = PRT_READY;
        block()->status.printed_pages = 12;
        // a job of 6 copies that began at page 10: 2 printed, 4 owed
        g_iJobStartCnt = 10;
        g_iJobCurrentCnt = 6;
    }

    _GetStatus2Body_ status9()
    {
        m_Writes.clear();
        feed(frame(CMD_GETSTATUS1));
        return PacketRecord<_GetStatus2Body_>(*reinterpret_cast<const _VorelPacketT *>(m_Writes.value(0).constData()));
    }
    _Prn_Status status0()
    {
        m_Writes.clear();
        feed(frame(CMD_GETSTATUS));
        return PacketRecord<_Prn_Status>(*reinterpret_cast<const _VorelPacketT *>(m_Writes.value(0).constData()));
    }
    _JobStatus_ jobStatus()
    {
        m_Writes.clear();
        feed(frame(CMD_GET_JOBSTATUS));
        return PacketRecord<_JobStatus_>(*reinterpret_cast<const _VorelPacketT *>(m_Writes.value(0).constData()));
    }
    // A page of 2 copies sent on the panel's channel: true when it was queued.
    bool pageQueued()
    {
        const qint32 before = g_iJobCurrentCnt;
        const _ImagePrintHeader_ h = pageHeader(16, 8, 2);
        feed(frame(CMD_PRINT_IMAGE, recordBytes(h)) + pattern(int(h.Size)));
        qDeleteAll(takeJobs());
        block()->status.print_selected = 0;
        return g_iJobCurrentCnt != before;
    }
};

// 3 of the 4 owed copies are lost (one is still queued in the server): both
// status replies and the log say so, printing is held (no page is taken, the
// host is told not to send), a start of a document does not clear them and
// reckoning again does not count them twice. The operator clears them with
// command 25 (0), after which the queued copy stays counted and pages are
// taken, or with a stop, which cancels everything.
TEST_F(LostCopies, AreShownAndHoldPrintingUntilTheOperatorClearsThem)
{
    const struct {
        const char *what;
        QByteArray clear;
        quint32 queuedAfter;
    } clears[] = {
        {"command 25 with 0", frame(CMD_INIT_JOBSTATUS, words({0})), 1},
        {"a stop", frame(CMD_STOPPRINTING), 0},
    };
    for (const auto &c : clears) {
        SCOPED_TRACE(c.what);
        block()->status.printed_pages = 12;
        g_iJobStartCnt = 10;
        g_iJobCurrentCnt = 6;
        m_Log.clear();
        g_LostCopies.Reckon(12, 1, "the test's reason");
        EXPECT_TRUE(m_Log.contains("[RIR][ERROR]Reckon: 3 of the 6 copies of the job that began at page count 10 "
                                   "will not be printed (the test's reason)"));
        EXPECT_EQ(g_LostCopies.Count(), 3u);
        EXPECT_TRUE(g_LostCopies.HoldsPrinting());

        _GetStatus2Body_ s9 = status9();
        EXPECT_EQ(s9.ErrorBits, STATUS_ERR_COPIES_LOST);
        EXPECT_EQ(s9.LostCopies, 3u);
        EXPECT_EQ(s9.PrinterState, PRT_ERROR);
        _Prn_Status s0 = status0();
        EXPECT_EQ(s0.PrinterStatus, PRN_STATUS_ERROR);
        EXPECT_EQ(s0.ErrorCode, PRN_ERR_COPIES_LOST);
        EXPECT_EQ(s0.AcceptFlags, 0u);

        EXPECT_FALSE(pageQueued());
        EXPECT_TRUE(m_Log.contains("page refused: printing is held (lost copies are shown)"));
        feed(frame(CMD_START_DOC));
        qDeleteAll(takeJobs());
        m_Log.clear();
        g_LostCopies.Reckon(12, 1, "the test's reason");
        EXPECT_EQ(g_LostCopies.Count(), 3u);
        EXPECT_FALSE(m_Log.contains("Reckon"));

        feed(c.clear);
        EXPECT_FALSE(g_LostCopies.Shown());
        const _JobStatus_ job = jobStatus();
        EXPECT_EQ(job.TotalJobCount, c.queuedAfter);
        EXPECT_EQ(job.TotalPrintedCount, 0u);
        s9 = status9();
        EXPECT_EQ(s9.ErrorBits, 0u);
        EXPECT_EQ(s9.LostCopies, 0u);
        EXPECT_EQ(s9.PrinterState, PRT_READY);
        s0 = status0();
        EXPECT_EQ(s0.ErrorCode, PRN_ERR_NONE);
        EXPECT_EQ(s0.AcceptFlags, PRN_ACCEPT_PAGE);
        EXPECT_TRUE(pageQueued());
        qDeleteAll(takeJobs());
    }
}

// A fault of the mechanism or the paper is named first; the lost copies
// come once it is gone. Copies all printed or still queued are no loss.
TEST_F(LostCopies, AFaultIsNamedFirstAndNothingOwedIsNoLoss)
{
    g_LostCopies.Reckon(16, 0, "all printed");
    g_LostCopies.Reckon(12, 4, "the rest queued");
    EXPECT_FALSE(g_LostCopies.Shown());

    g_LostCopies.Reckon(12, 0, "none printed since");
    EXPECT_EQ(g_LostCopies.Count(), 4u);
    block()->status.error_code_bits = ERR_PAPER_EMPTY;
    EXPECT_EQ(status0().ErrorCode, PRN_ERR_NO_PAPER);
    const _GetStatus2Body_ s9 = status9();
    EXPECT_EQ(s9.ErrorBits, ERR_PAPER_EMPTY | STATUS_ERR_COPIES_LOST);
    EXPECT_EQ(s9.LostCopies, 4u);
    block()->status.error_code_bits = 0;
    EXPECT_EQ(status0().ErrorCode, PRN_ERR_COPIES_LOST);
}

// A server started over a driver that still prints an earlier server's job
// holds printing while the driver prints what it holds; once it is done,
// what the job still owes is lost.
TEST_F(LostCopies, AnEarlierServersJobIsPrintedToItsEndThenReckoned)
{
    struct status_area &st = block()->status;
    st.print_selected = 0x01;
    st.image_cnt = 0x01;        // its page is whole
    st.state = PRT_PRINTING;
    g_LostCopies.FollowEarlierJob();
    EXPECT_TRUE(g_LostCopies.HoldsPrinting());
    EXPECT_EQ(status0().AcceptFlags, 0u);
    for (int tick = 0; tick < 3; ++tick)
        g_LostCopies.Follow(block());
    st.printed_pages = 14;      // two more copies
    g_LostCopies.Follow(block());
    st.print_selected = 0;
    st.image_cnt = 0;
    g_LostCopies.Follow(block());   // the driver ends its job: the last cut
    EXPECT_TRUE(g_LostCopies.FollowsEarlierJob());
    st.state = PRT_READY;
    g_LostCopies.Follow(block());
    EXPECT_FALSE(g_LostCopies.FollowsEarlierJob());
    EXPECT_EQ(g_LostCopies.Count(), 2u);
    EXPECT_TRUE(m_Log.contains("2 of the 6 copies of the job that began at page count 10 will not be printed "
                               "(the print server was started again)"));
    EXPECT_FALSE(recordCodes().contains(PWMCMD_STOPPRINT));
}

// The driver waits without end for the swaths of a page whose print data
// the earlier server did not finish: once only such pages are left, and the
// same ones on two ticks, the driver is told to stop, once. A page whose
// swaths are all written, or that was converted whole, is printed.
TEST_F(LostCopies, APageTheEarlierServerDidNotFinishIsTakenOutAlone)
{
    const struct {
        const char *what;
        quint8 converted;
        quint8 printing;    // the driver's printing_buffer
        quint32 ready;      // swaths written of the page's 5
        bool stopped;
    } cases[] = {
        {"being printed, two swaths of five written", 0x00, 1, 2, true},
        {"queued or claimed, no swath written", 0x00, 0, 0, true},
        {"being printed, every swath written", 0x00, 1, 5, false},
        {"converted whole", 0x02, 1, 3, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        g_LostCopies.Reset();
        m_Peer.clearRecords();
        struct status_area &st = block()->status;
        st.state = PRT_PRINTING;
        st.print_selected = 0x02;
        st.image_cnt = c.converted;
        st.printing_buffer = c.printing;
        st.swath_ready[1] = c.ready;
        block()->buf_info[1].swath_count = 5;
        g_LostCopies.FollowEarlierJob();
        for (int tick = 0; tick < 4; ++tick)
            g_LostCopies.Follow(block());
        ASSERT_TRUE(pollUntil([&] { return recordCodes().count(PWMCMD_STOPPRINT) == (c.stopped ? 1 : 0); }, 10000));
        EXPECT_EQ(recordCodes().count(PWMCMD_STOPPRINT), c.stopped ? 1 : 0);
        EXPECT_TRUE(g_LostCopies.FollowsEarlierJob());
    }
}

// A server that ended between claiming a buffer and writing the first
// swath of its page leaves the buffer busy with nothing in it, and with
// the counts of the page printed there before. The next server takes the
// page out as unfinished: the driver never got its print record and would
// wait for it without end.
TEST_F(LostCopies, APageClaimedOverOnePrintedBeforeIsNotTakenForFinished)
{
    struct status_area &st = block()->status;
    // the page printed last in buffer 0, as the driver leaves it
    block()->buf_info[0].swath_count = 5;
    st.swath_ready[0] = 5;
    st.printing_buffer = 0;
    st.print_selected = 0;
    st.image_cnt = 0;
    int index = -1;
    ASSERT_NE(g_SharedPrinterInfo->GetPrinterBufferAddr(0x1000, &index, 5, 171, true), nullptr);
    ASSERT_EQ(index, 0);
    st.state = PRT_PRINTING;
    // the server ends here; the next one follows what it left
    g_LostCopies.FollowEarlierJob();
    for (int tick = 0; tick < 4; ++tick)
        g_LostCopies.Follow(block());
    ASSERT_TRUE(pollUntil([&] { return recordCodes().count(PWMCMD_STOPPRINT) == 1; }, 10000));
    EXPECT_TRUE(g_LostCopies.FollowsEarlierJob());
}

// While the device is away nothing is printed, and nothing is taken.
TEST_F(LostCopies, ADeviceAwayHoldsPrinting)
{
    g_LostCopies.HoldForDevice(true);
    EXPECT_TRUE(g_LostCopies.HoldsPrinting());
    EXPECT_FALSE(g_LostCopies.Shown());
    g_PrintJobMgr->PutJob(new CPrintJob(JOBTYPE_STARTDOC));
    EXPECT_EQ(g_PrintJobMgr->GetJob(), nullptr);
    g_LostCopies.HoldForDevice(false);
    CPrintJob *job = g_PrintJobMgr->GetJob();
    ASSERT_NE(job, nullptr);
    delete job;
}

}  // namespace
