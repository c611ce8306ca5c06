// The USB page thread: which downloaded buffer it takes, what it does with
// the header, and how it gives back a page it refuses.
#include "job_parser_fixture.h"
#include "page_settings.h"
#include "usb_print_thread.h"

#include <vector>

namespace {

// Pages lie in the upper half of the print area, where claims never reach.
const quint32 kPageOffset = PRINT_CLAIM_REGION;

class UsbPrintThread : public JobParserTest
{
protected:
    void SetUp() override
    {
        JobParserTest::SetUp();
        openDriver();
    }

    // The gadget's part: pixels, header, downloaded bit; usb_status as given.
    void download(int index, _ImagePrintHeader_ h)
    {
        const quint32 offset = kPageOffset + quint32(index) * 0x100000u;
        h.DataAddr = block()->cma_addr + offset;
        const QByteArray pixels = pattern(int(h.Size));
        std::memcpy(m_Peer.region() + offset, pixels.constData(), size_t(pixels.size()));
        std::memcpy(&block()->usb_header[index], &h, sizeof(h));
        block()->status.downloaded_mask |= quint8(1u << index);
    }

    // Width of each job's page: the test gives buffer n a page n + 10 wide.
    std::vector<int> takenIndexes()
    {
        std::vector<int> indexes;
        for (CPrintJob *job : takeJobs()) {
            indexes.push_back(int(job->Header().Width) - 10);
            delete job;
        }
        return indexes;
    }

    CUSBPrintThread m_Thread;
};

TEST_F(UsbPrintThread, BuffersAreTakenOldestFirstAcrossTheWrap)
{
    struct Case {
        quint8 mask;
        std::vector<int> order;
    };
    const Case cases[] = {
        {0x06, {1, 2}},
        {0x81, {7, 0}},     // 7 follows the gap, so it was written before 0
        {0xA1, {7, 0, 5}},  // the last run after a gap is the oldest
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.mask));
        block()->status.print_selected = 0;
        g_SharedPrinterInfo->m_ucNextBuffer = 0;
        for (int i = 0; i < 8; ++i) {
            if (c.mask & (1u << i))
                download(i, pageHeader(quint32(i + 10), 4));
        }
        block()->status.usb_status = quint8(c.order.size());
        for (size_t n = 0; n < c.order.size(); ++n)
            m_Thread.RunCycle();
        m_Thread.RunCycle();    // nothing left: an idle cycle
        EXPECT_EQ(takenIndexes(), c.order);
        EXPECT_EQ(block()->status.downloaded_mask, 0);
        EXPECT_EQ(block()->status.usb_status, 0);
    }
}

TEST_F(UsbPrintThread, AJobCopiesThePixelsTheHeaderNames)
{
    download(3, pageHeader(12, 5, 2));
    block()->status.usb_status = 1;
    m_Thread.RunCycle();
    QList<CPrintJob *> jobs = takeJobs();
    ASSERT_EQ(jobs.size(), 1);
    const QByteArray expected = pattern(int(jobs[0]->Header().Size));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(jobs[0]->m_pPixels), expected.size()), expected);
    EXPECT_NE(jobs[0]->m_pPageSettings->PrintBuffer(), nullptr);
    EXPECT_EQ(g_iJobCurrentCnt, 2);
    qDeleteAll(jobs);
}

TEST_F(UsbPrintThread, AStatusWithoutDownloadedBuffersIsCleared)
{
    block()->status.usb_status = 2;
    m_Thread.RunCycle();
    EXPECT_EQ(block()->status.usb_status, 0);
    EXPECT_EQ(block()->status.downloaded_mask, 0);
    EXPECT_EQ(g_PrintJobMgr->GetJobCnt(), 0);
    EXPECT_TRUE(m_Log.contains("[RIR][INFO]run:  [FATAL] buffer_downloaded can not be Zero !! 00"));
}

TEST_F(UsbPrintThread, TheIdleResetStartsAgainAtBufferZero)
{
    download(2, pageHeader(12, 4));
    block()->status.usb_status = 1;
    m_Thread.RunCycle();
    qDeleteAll(takeJobs());

    // While the hold bit is set the idle cycle keeps the last index.
    block()->status.hold_bits = USB_HOLD_IDLE_RESET;
    m_Log.clear();
    m_Thread.RunCycle();
    EXPECT_FALSE(m_Log.contains("TCPS:INIT"));

    block()->status.hold_bits = 0;
    m_Thread.RunCycle();
    EXPECT_TRUE(m_Log.contains("[RIR][INFO]run: TCPS:INIT usb_r_pos = 2, old_usb_status = 1\n"));
    m_Log.clear();
    m_Thread.RunCycle();    // already reset: nothing to log
    EXPECT_FALSE(m_Log.contains("TCPS:INIT"));
}

TEST_F(UsbPrintThread, QualityOfTheEditionAndOfTheQaBlock)
{
    struct Case {
        int vendor;
        quint8 forced;
        quint32 asked;
        quint32 printed;
        bool changedLog;
    };
    const Case cases[] = {
        {VENDOR_FIXED_QUALITY, 0, 2, 1, true},
        {VENDOR_FIXED_QUALITY, 0, 1, 1, false},
        {VENDOR_FIXED_QUALITY, 3, 2, 3, true},
        {0, 3, 4, 3, false},
        {0, 7, 4, 4, false},    // not a quality: logged, not used
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.asked * 100 + c.forced * 10 + quint32(c.vendor));
        g_AppConfig.m_iVendor = c.vendor;
        block()->qa.qa[QA_FORCE_QUALITY] = c.forced;
        block()->status.print_selected = 0;
        _ImagePrintHeader_ h = pageHeader(12, 4);
        h.PrintQuality = c.asked;
        download(0, h);
        block()->status.usb_status = 1;
        m_Log.clear();
        m_Thread.RunCycle();
        QList<CPrintJob *> jobs = takeJobs();
        ASSERT_EQ(jobs.size(), 1);
        EXPECT_EQ(jobs[0]->Header().PrintQuality, c.printed);
        EXPECT_EQ(m_Log.contains(QStringLiteral("ERROR : PrintQuality Changed %1 ").arg(c.asked)), c.changedLog);
        qDeleteAll(jobs);
    }
}

TEST_F(UsbPrintThread, ABadHeaderIsGivenBackWithoutAJob)
{
    struct Case {
        const char *what;
        quint32 width;
        quint32 size;
        qint64 dataOffset;      // from the region's start; -1: the default place
    };
    const Case cases[] = {
        {"width 0", 0, 48, -1},
        {"size short of the rows", 12, 12 * 3 * 4 - 1, -1},
        {"pixels before the print area", 12, 48 * 4, 0},
        {"pixels past the region's end", 12, 48 * 4, qint64(PI_REGION_SIZE) - 16},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        _ImagePrintHeader_ h = pageHeader(12, 4);
        download(4, h);
        std::memcpy(&h, &block()->usb_header[4], sizeof(h));
        h.Width = c.width;
        h.Size = c.size;
        if (c.dataOffset >= 0)
            h.DataAddr = block()->cma_addr + quint32(c.dataOffset);
        std::memcpy(&block()->usb_header[4], &h, sizeof(h));
        block()->status.usb_status = 1;
        m_Thread.RunCycle();
        EXPECT_EQ(g_PrintJobMgr->GetJobCnt(), 0);
        EXPECT_EQ(block()->status.downloaded_mask, 0);
        EXPECT_EQ(block()->status.usb_status, 0);
        EXPECT_EQ(block()->status.print_selected, 0);
        EXPECT_TRUE(m_Log.contains("[RIR][ERROR]run: USB page 4 refused"));
    }
}

}  // namespace
