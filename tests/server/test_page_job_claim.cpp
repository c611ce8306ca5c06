// A page job whose page got no print buffer is deleted by the channel that
// built it: never queued, no copies counted.
#include "job_parser_fixture.h"
#include "page_settings.h"

namespace {

class PageJobClaim : public JobParserTest
{
protected:
    // Sends one page of width x height with 3 copies on the local channel.
    void sendPage(_ImagePrintHeader_ h)
    {
        feed(frame(CMD_PRINT_IMAGE, recordBytes(h)) + pattern(int(h.Size)));
    }
    void expectDeleted()
    {
        EXPECT_EQ(g_PrintJobMgr->GetJobCnt(), 0);
        EXPECT_EQ(g_iJobCurrentCnt, 0);
        EXPECT_EQ(m_Log.lines().filter(QStringLiteral("has no print buffer: job deleted, not queued")).size(), 1);
    }
};

TEST_F(PageJobClaim, AClaimedPageIsQueuedWithItsCopies)
{
    openDriver();
    sendPage(pageHeader(40, 20, 3));
    EXPECT_EQ(g_PrintJobMgr->GetJobCnt(), 1);
    EXPECT_EQ(g_iJobCurrentCnt, 3);
    QList<CPrintJob *> jobs = takeJobs();
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_NE(jobs[0]->m_pPageSettings->m_prt_buf, nullptr);
    qDeleteAll(jobs);
}

TEST_F(PageJobClaim, WithoutAPrintAreaThePageIsDeleted)
{
    sendPage(pageHeader(40, 20, 3));
    expectDeleted();
}

TEST_F(PageJobClaim, AStopDuringTheWaitDeletesThePage)
{
    openDriver();
    block()->status.print_selected = 0x01;  // buffer 0, whose turn it is, still printing
    g_bStopPrint = 1;
    sendPage(pageHeader(40, 20, 3));
    expectDeleted();
    EXPECT_TRUE(m_Log.contains("[RIR][ERROR]WaitWhileBusy:  StopPrint Flag is TRUE!!"));
    EXPECT_EQ(block()->status.print_selected, 0x01);
}

TEST_F(PageJobClaim, APageTooBigForTheDriverIsDeleted)
{
    openDriver();
    // 20000 rows in steps of 57: 351 swaths, more than the driver counts.
    sendPage(pageHeader(1, 20000, 3));
    expectDeleted();
    EXPECT_EQ(block()->status.print_selected, 0);
}

TEST_F(PageJobClaim, APageLeftWithoutRowsIsDeletedBeforeAnyClaim)
{
    openDriver();
    _ImagePrintHeader_ h = pageHeader(2000, 1, 3);
    h.ScaleMode = 1;    // 1252 / 2000 of one row: no row left
    sendPage(h);
    expectDeleted();
    EXPECT_EQ(block()->status.print_selected, 0);
    EXPECT_EQ(m_Log.lines().filter(QStringLiteral("page has no rows or columns")).size(), 1);
}

}  // namespace
