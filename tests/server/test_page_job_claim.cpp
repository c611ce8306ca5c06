// A page job whose page got no print buffer is deleted by the channel that
// built it: never queued, no copies counted. The USB channel waits for its
// buffer; the TCP channels, served by the thread that serves both ports,
// wait for nothing.
#include "job_parser_fixture.h"
#include "page_settings.h"
#include "poll_until.h"

#include <thread>

namespace {

class PageJobClaim : public JobParserTest
{
protected:
    // Sends one page of width x height with 3 copies on the local channel.
    void sendPage(_ImagePrintHeader_ h)
    {
        feed(frame(CMD_PRINT_IMAGE, recordBytes(h)) + pattern(int(h.Size)));
    }
    // The same on a parser of the USB channel.
    static void sendUsbPage(CJobParser &usb, _ImagePrintHeader_ h)
    {
        QByteArray bytes = frame(CMD_PRINT_IMAGE, recordBytes(h)) + pattern(int(h.Size));
        usb.parser_entry(&bytes, ParserWriter());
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
    EXPECT_NE(jobs[0]->m_pPageSettings->PrintBuffer(), nullptr);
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
    CJobParser usb(JOB_CHANNEL_USB);
    sendUsbPage(usb, pageHeader(40, 20, 3));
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

// A page on a TCP channel whose buffer is busy, or whose claim would wait
// behind the USB channel's waiting claim, is refused at once: the threads
// that serve the ports wait for no buffer. The page is deleted, and
// nothing of it counted.
TEST_F(PageJobClaim, ATcpPageThatWouldWaitForItsBufferIsRefusedAtOnce)
{
    openDriver();
    for (int channel : {JOB_CHANNEL_LOCAL, JOB_CHANNEL_NETWORK}) {
        SCOPED_TRACE(channel);
        m_Log.clear();
        block()->status.print_selected = 0x01;  // buffer 0, whose turn it is, still printing
        CJobParser tcp(channel);
        QByteArray bytes = frame(CMD_PRINT_IMAGE, recordBytes(pageHeader(40, 20, 3))) + pattern(int(pageHeader(40, 20, 3).Size));
        tcp.parser_entry(&bytes, ParserWriter());
        expectDeleted();
        EXPECT_EQ(m_Log.lines().filter(QStringLiteral("no print buffer is free for the page (buffer 0, busy 01)")).size(), 1);
        EXPECT_FALSE(m_Log.contains("Wait Clear Flag"));
        EXPECT_EQ(block()->status.print_selected, 0x01);
    }

    // The USB channel's page waits for buffer 0, holding the claim; the
    // panel's page is refused meanwhile, and the stop ends the wait.
    m_Log.clear();
    CJobParser usb(JOB_CHANNEL_USB);
    std::thread waiting([&usb] { sendUsbPage(usb, pageHeader(40, 20, 1)); });
    ASSERT_TRUE(pollUntil([this] { return m_Log.contains("Wait Clear Flag"); }, 30000));
    sendPage(pageHeader(40, 20, 3));
    EXPECT_EQ(m_Log.lines().filter(QStringLiteral("another claim waits for a print buffer: the page is refused")).size(), 1);
    EXPECT_EQ(m_Log.lines().filter(QStringLiteral("has no print buffer: job deleted, not queued")).size(), 1);
    g_bStopPrint = 1;
    waiting.join();
    EXPECT_EQ(g_PrintJobMgr->GetJobCnt(), 0);
    EXPECT_EQ(g_iJobCurrentCnt, 0);
}

}  // namespace
