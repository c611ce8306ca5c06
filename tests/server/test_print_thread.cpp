// The print data thread over a fake driver. The test plays the converter: it
// lays out a page's drop codes, hands the page over and moves the diffusion
// line itself, so every step of the thread can be watched in turn.
#include "convert_print.h"
#include "drop_tables.h"
#include "image_print_thread.h"
#include "nozzle_table.h"
#include "page_fixture.h"
#include "poll_until.h"
#include "print_thread.h"
#include "resident_pages.h"

#include <QtEndian>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(SwathPlan, GeometryWithTheLastStepMerge)
{
    struct Case { int height; int dpi; int overlap; int count; int remain; int total; bool merged; };
    const Case cases[] = {
        {1000, 0, 114, 17, 88, 2995, true},     // 18 steps, the last 31 rows fold back
        {570, 0, 114, 9, 114, 1653, true},      // whole steps: the last one folds back too
        {1000, 0, 0, 6, 145, 1000, false},
        {1026, 0, 0, 6, 171, 1026, false},
        {1000, 1, 228, 8, 202, 2938, true},
        {50, 0, 114, 1, 50, 50, false},         // one swath: nothing to fold into
        {100, 0, 114, 1, 100, 271, true},       // two steps fold into one swath of 100 rows
        {200, 0, 31, 2, 60, 231, false},
    };
    for (const Case &c : cases) {
        const SwathPlan p = PlanSwaths(c.height, c.dpi, c.overlap);
        EXPECT_EQ(p.count, c.count) << c.height << "/" << c.overlap;
        EXPECT_EQ(p.remain, c.remain) << c.height << "/" << c.overlap;
        EXPECT_EQ(p.total_rows, c.total) << c.height << "/" << c.overlap;
        EXPECT_EQ(p.merged, c.merged) << c.height << "/" << c.overlap;
        // The swaths written cover the page exactly.
        EXPECT_EQ((p.count - 1) * p.step + p.remain, c.height) << c.height << "/" << c.overlap;
        EXPECT_LE(p.remain, p.swath_height);
    }
}

// What the converter lays out for a page: extended image and drop codes.
struct Conversion {
    int width = 0, rows = 0, bpl = 0;
    std::vector<quint8> img, drops;
    quint8 *code(int row, int x) { return &drops[size_t(row) * width * 3 + size_t(x) * 3]; }
};

class PrintThreadTest : public PageTest
{
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        m_Thread.m_seedSource = [] { return 7u; };
        m_Thread.start();
    }
    void TearDown() override
    {
        m_Thread.EndDiffusion();
        m_Thread.WaitPageDone();
        PageTest::TearDown();
    }

    // Lays the page out (all codes 0) and fills the thread's page fields.
    void prepare(CPageSettings *p, quint8 channelOrder = 1)
    {
        ASSERT_NE(p->PrintBuffer(), nullptr);
        const SwathPlan plan = PlanSwaths(p->Image()->height(), p->Mode().m_dpi_mode, p->Mode().m_seamless_val);
        m_Conv.width = p->Image()->width();
        m_Conv.rows = plan.total_rows;
        m_Conv.bpl = int(ImageRowBytes(quint32(m_Conv.width)));
        m_Conv.img.assign(size_t(m_Conv.rows) * m_Conv.bpl, 255);
        m_Conv.drops.assign(size_t(m_Conv.rows) * m_Conv.width * 3, 0);
        m_Thread.m_pPage = p;
        m_Thread.m_hold = 0;
        m_Thread.m_pPrinter = block();
        m_Thread.m_pQa = &block()->qa;
        m_Thread.m_pStatus = &block()->status;
        m_Thread.m_pen_kind = block()->pen.param2;
        m_Thread.m_channel_order = channelOrder;
        m_Thread.m_bytes_per_line = m_Conv.bpl;
        m_Thread.m_seamles_val = quint16(p->Mode().m_seamless_val);
        m_Thread.m_width = m_Conv.width;
        m_Thread.m_height = p->Image()->height();
        m_Thread.m_conv_img = m_Conv.img.data();
        m_Thread.m_drop_buf = m_Conv.drops.data();
        m_Thread.m_prt_buf = p->PrintBuffer();
        m_Thread.m_direction = quint8(p->Mode().m_direction_mode);
        m_Thread.m_dpi = quint8(p->Mode().m_dpi_mode);
        m_Thread.m_nozzle_mode = quint8(p->Mode().m_nozzle_mode);
        m_Thread.m_high_quality = quint8(p->Mode().m_high_quality);
    }

    // Hands the page over with the whole diffusion done.
    void printWhole()
    {
        m_Thread.BeginPage();
        m_Thread.SetDiffusionLine(m_Conv.rows);
        m_Thread.EndDiffusion();
        m_Thread.WaitPageDone();
    }

    quint32 swathReady(int buf) const
    {
        return __atomic_load_n(&block()->status.swath_ready[buf], __ATOMIC_ACQUIRE);
    }

    int convertSwath() const
    {
        return __atomic_load_n(&block()->status.convert_swath, __ATOMIC_ACQUIRE);
    }

    QList<QByteArray> printRequests() const
    {
        QList<QByteArray> out;
        for (const QByteArray &r : m_Peer.writes())
            if (r.size() > 7 && quint8(r[7]) == PWMCMD_PRINTBUF)
                out << r;
        return out;
    }
    static quint32 word(const QByteArray &record, int k)
    {
        return qFromLittleEndian<quint32>(record.constData() + PRTOPT_RECORD_OFFSET + 4 * k);
    }

    // The print buffer as set_prt_data builds it from the codes, with the
    // planes a channel order gives.
    std::vector<quint8> expectedBuffer(CPageSettings *p, int order, quint32 sums[3])
    {
        std::vector<quint8> buf(size_t(p->ClaimedBytes()), 0);
        SetColourOffsets(block()->pen.param2);
        const int claimedRows = p->ClaimedBytes() / p->Mode().m_swath_bytes * p->Mode().m_swath_height;
        for (int row = 0; row < std::min(m_Conv.rows, claimedRows); ++row)
            for (int x = 0; x < std::min(m_Conv.width, p->Mode().m_dpi_mode ? 2504 : 1252); ++x) {
                const quint8 *b = m_Conv.code(row, x);
                quint8 c1 = b[1], c0 = b[0], c2 = b[2];
                if (order == 0) {
                    c1 = b[0];
                    c0 = b[1];
                } else if (order == 3) {
                    c1 = b[0];
                    c0 = b[2];
                    c2 = b[1];
                }
                set_prt_data(buf.data(), row, x, c1, c0, c2, p->Mode().m_dpi_mode, p->Mode().m_nozzle_mode & 3,
                             p->Mode().m_high_quality, p->Mode().m_direction_mode);
                sums[0] += DropUnits(c1);
                sums[1] += DropUnits(c0);
                sums[2] += DropUnits(c2);
            }
        return buf;
    }

    PrintThread m_Thread;
    Conversion m_Conv;
};

TEST_F(PrintThreadTest, SwathsArePublishedInTurnAndTheRequestLeavesAfterTheFirst)
{
    CPageSettings *p = page(header(40, 1000, 4));   // overlap 114, 18 swaths claimed
    ASSERT_EQ(p->SwathCount(), 18);
    prepare(p);
    const int buf = p->BufferIndex();
    block()->status.swath_ready[buf] = 99;
    m_Peer.clearRecords();

    m_Thread.BeginPage();
    for (int s = 0; s <= 14; ++s) {
        // The thread waits for the later copies of swath s's overlap.
        ASSERT_TRUE(pollUntil([&] { return convertSwath() == s + 1; })) << s;
        EXPECT_EQ(swathReady(buf), s == 0 ? 99u : quint32(s - 1));
        EXPECT_EQ(printRequests().size(), s == 0 ? 0 : 1) << s;
        m_Thread.SetDiffusionLine((s + 1) * 171 + 114);
        ASSERT_TRUE(pollUntil([&] { return swathReady(buf) == quint32(s); })) << s;
        if (s == 0) {
            ASSERT_TRUE(pollUntil([&] { return printRequests().size() == 1; }));
        }
    }
    // The last pass writes the last two swaths once the diffusion has ended.
    ASSERT_TRUE(pollUntil([&] { return convertSwath() == 16; }));
    m_Thread.SetDiffusionLine(100000);
    EXPECT_TRUE(m_Thread.IsPageRunning());
    EXPECT_EQ(swathReady(buf), 14u);
    m_Thread.EndDiffusion();
    m_Thread.WaitPageDone();
    EXPECT_EQ(swathReady(buf), 17u);

    const QList<QByteArray> requests = printRequests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(word(requests[0], 1), quint32(buf));
    EXPECT_EQ(word(requests[0], 3), 17u);     // swath count
    EXPECT_EQ(word(requests[0], 13), 88u);    // rows of the last swath
    EXPECT_EQ(p->SwathCount(), 17);
    EXPECT_EQ(p->LastRemain(), 88);
}

TEST_F(PrintThreadTest, ThePermitLetsTheDiffusionRunOnceThePageHasStarted)
{
    CPageSettings *p = page(header(10, 1000, 4));
    prepare(p);
    // As an earlier page leaves them: the permit free, the diffusion unpaced.
    m_Thread.m_permit_flag = 0;
    m_Thread.m_permit = PRINT_PERMIT_FREE;
    // The seed is drawn once the thread has taken the page and before it
    // raises the permit: what it sees there is what the page began with.
    std::atomic<int> flagAtStart{-1};
    std::atomic<int> permitAtStart{-1};
    m_Thread.m_seedSource = [&] {
        flagAtStart = m_Thread.m_permit_flag.load();
        permitAtStart = m_Thread.m_permit.load();
        return 7u;
    };
    m_Thread.BeginPage();
    // The diffusion wants row 600 (swath 3) while the permit is 1: it waits
    // until the print data thread, waiting for its first rows, raises it.
    std::atomic<bool> passed{false};
    std::thread diffusion([&] {
        m_Thread.WaitPermit(600, 171);
        passed = true;
    });
    const bool released = pollUntil([&] { return passed.load(); }, 60000);
    if (!released) {     // a failed wait must not hang the test
        m_Thread.m_permit = PRINT_PERMIT_FREE;
        m_Thread.EndDiffusion();
    }
    diffusion.join();
    EXPECT_TRUE(released);
    m_Thread.EndDiffusion();
    m_Thread.WaitPageDone();
    EXPECT_EQ(flagAtStart.load(), 1);
    EXPECT_EQ(permitAtStart.load(), 1);
    // The thread let the diffusion go for the rest of the page.
    EXPECT_EQ(m_Thread.m_permit_flag.load(), 0);
    EXPECT_EQ(m_Thread.m_permit.load(), PRINT_PERMIT_FREE);
}

TEST_F(PrintThreadTest, SwathCountAndLastRowsOfThePrintRequest)
{
    struct Case { int height; quint32 quality; int qaOverlap; quint32 count; quint32 remain; };
    const Case cases[] = {
        {570, 4, 0, 9, 114},    // whole steps: the last folds back
        {1000, 2, 0, 6, 145},   // no overlap
        {50, 4, 0, 1, 50},      // one swath of the page's rows
        {100, 4, 0, 1, 100},
    };
    for (const Case &c : cases) {
        block()->qa.seamless_val = quint16(c.qaOverlap);
        m_Peer.clearRecords();
        CPageSettings *p = page(header(10, quint32(c.height), c.quality));
        prepare(p);
        printWhole();
        const QList<QByteArray> requests = printRequests();
        ASSERT_EQ(requests.size(), 1) << c.height;
        EXPECT_EQ(word(requests[0], 3), c.count) << c.height;
        EXPECT_EQ(word(requests[0], 13), c.remain) << c.height;
        EXPECT_EQ(swathReady(p->BufferIndex()), c.count) << c.height;
        EXPECT_EQ(p->SwathCount(), int(c.count));
        EXPECT_EQ(p->LastRemain(), int(c.remain));
    }
}

TEST_F(PrintThreadTest, ChannelOrderChoosesThePlanesAndTheDropsAreCounted)
{
    block()->qa.seamless_val = 0;
    for (int order : {0, 1, 2, 3}) {
        for (int height : {120, 400}) {     // one swath and three
            CPageSettings *p = page(header(30, quint32(height), 2));
            prepare(p, quint8(order));
            for (int row = 0; row < m_Conv.rows; row += 13)
                for (int x = row % 5; x < 30; x += 4) {
                    quint8 *b = m_Conv.code(row, x);
                    b[0] = 1;
                    b[1] = quint8(x % 3 ? 2 : 0);
                    b[2] = quint8(row % 2 ? 15 : 6);
                }
            quint32 want[3] = {0, 0, 0};
            const std::vector<quint8> expected = expectedBuffer(p, order, want);
            const int buf = p->BufferIndex();
            std::memset(block()->buf_info[buf].drop_count, 0, sizeof(block()->buf_info[buf].drop_count));
            printWhole();
            EXPECT_EQ(std::memcmp(p->PrintBuffer(), expected.data(), expected.size()), 0)
                << "order " << order << " height " << height;
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(block()->buf_info[buf].drop_count[c], want[c])
                    << "order " << order << " height " << height << " colour " << c;
        }
    }
    // Order 3 puts drop byte 2 on plane 0 (magenta): 3 or 6 units there.
    EXPECT_GT(block()->buf_info[m_Pages.back()->BufferIndex()].drop_count[1],
              block()->buf_info[m_Pages.back()->BufferIndex()].drop_count[0]);
}

TEST_F(PrintThreadTest, AnEarlierPagesBitsAreClearedFromEverySwathOfThePage)
{
    // The swaths are cleared one by one as they are written: every swath of
    // the laid-out rows comes out as in a clear buffer, for one swath, for
    // several, and where the last step folds into the swath before it.
    struct Case { int height; int overlap; };
    for (const Case &c : {Case{120, 0}, Case{400, 0}, Case{100, 114}, Case{570, 114}, Case{1000, 31}}) {
        block()->qa.seamless_val = quint16(c.overlap);
        CPageSettings *p = page(header(40, quint32(c.height), 2));
        prepare(p);
        for (int row = 0; row < m_Conv.rows; row += 7)
            for (int x = row % 3; x < 40; x += 5) {
                quint8 *b = m_Conv.code(row, x);
                b[0] = 5;
                b[1] = quint8(row % 2 ? 0 : 9);
                b[2] = 2;
            }
        std::memset(p->PrintBuffer(), 0xA5, size_t(p->ClaimedBytes()));
        printWhole();
        quint32 sums[3] = {0, 0, 0};
        const std::vector<quint8> expected = expectedBuffer(p, 1, sums);
        const int S = p->Mode().m_swath_height;
        const int swaths = std::min((m_Conv.rows + S - 1) / S, int(p->ClaimedBytes() / p->Mode().m_swath_bytes));
        const size_t bytes = size_t(swaths) * size_t(p->Mode().m_swath_bytes);
        ASSERT_GE(expected.size(), bytes);
        EXPECT_EQ(std::memcmp(p->PrintBuffer(), expected.data(), bytes), 0)
            << "height " << c.height << " overlap " << c.overlap;
    }
}

TEST_F(PrintThreadTest, SharedOverlapsKeepTheDropsAndFollowTheSeed)
{
    std::vector<quint8> first;
    for (int run = 0; run < 2; ++run) {
        CPageSettings *p = page(header(25, 600, 4));
        prepare(p);
        for (int row = 0; row < m_Conv.rows; ++row)
            for (int x = 0; x < 25; ++x) {
                quint8 *b = m_Conv.code(row, x);
                b[0] = 255;
                b[1] = 42;
                b[2] = quint8((row + x) % 3 ? 6 : 0);
            }
        const int buf = p->BufferIndex();
        std::memset(block()->buf_info[buf].drop_count, 0, sizeof(block()->buf_info[buf].drop_count));
        printWhole();
        // The counts are the units of the codes as written, after sharing.
        quint32 want[3] = {0, 0, 0};
        const std::vector<quint8> expected = expectedBuffer(p, 1, want);
        EXPECT_EQ(std::memcmp(p->PrintBuffer(), expected.data(), expected.size()), 0);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(block()->buf_info[buf].drop_count[c], want[c]) << c;
        // A later copy's first row took some of the earlier copy's drops, not all.
        int moved = 0;
        for (int x = 0; x < 25; ++x)
            moved += DropUnits(m_Conv.code(171, x)[0]);
        EXPECT_GT(moved, 0);
        EXPECT_LT(moved, 25 * 12);
        if (run == 0) {
            first = expected;
        } else {
            EXPECT_EQ(expected, first) << "the same seed shares the same way";
        }
    }
}

TEST_F(PrintThreadTest, ConvertOnlyAndHoldWriteTheBufferButSendNothing)
{
    for (int mode = 0; mode < 2; ++mode) {
        m_Peer.clearRecords();
        CPageSettings *p = page(header(10, 400, 4), false, 0, mode == 0);
        prepare(p);
        if (mode == 1)
            m_Thread.m_hold = 1;
        m_Conv.code(5, 3)[0] = 1;
        std::memset(block()->buf_info[p->BufferIndex()].drop_count, 0, 12);
        printWhole();
        EXPECT_TRUE(printRequests().isEmpty()) << mode;
        EXPECT_EQ(swathReady(p->BufferIndex()), quint32(p->SwathCount()));
        EXPECT_EQ(block()->buf_info[p->BufferIndex()].drop_count[1], 1u);
    }
}

}  // namespace

namespace {

TEST(ImagePrintThread, StartsItsPrintThreadWithItsWorkBuffersAndStopsIt)
{
    CImagePrintThread owner;
    ASSERT_NE(owner.Printer(), nullptr);
    EXPECT_TRUE(pollUntil([&] { return owner.Printer()->isRunning(); }));
    EXPECT_EQ(owner.m_ConvBufSize, size_t(3 * 1024 * 1024));
    EXPECT_EQ(owner.m_DropBufSize, size_t(3 * 1024 * 1024));
    EXPECT_EQ(owner.m_seamless_val, 31);
    EXPECT_EQ(owner.m_dpi_mode, 0);
    EXPECT_FLOAT_EQ(owner.m_gamma_value, 1.0f);
    EXPECT_FLOAT_EQ(owner.m_balance_weight, 1.1f);
    owner.m_pConvBuf[IMAGE_WORK_BUFFER_BYTES - 1] = 0x5A;
    ASSERT_TRUE(owner.GrowBuffers(5 * 1024 * 1024));
    EXPECT_EQ(owner.m_ConvBufSize, size_t(5 * 1024 * 1024));
    EXPECT_EQ(owner.m_pConvBuf[IMAGE_WORK_BUFFER_BYTES - 1], 0x5A);
    ASSERT_TRUE(owner.GrowBuffers(1024));   // never shrinks
    EXPECT_EQ(owner.m_DropBufSize, size_t(5 * 1024 * 1024));
}

TEST(ImagePrintThread, WarmingBringsInTheWorkBuffersAndEndsWhenStopped)
{
    const size_t work = 7 * 1024 * 1024;
    {
        CImagePrintThread owner;
        owner.m_pConvBuf[100] = 0x5A;
        owner.StartWarming(2 * 1024 * 1024, work);
        ASSERT_TRUE(pollUntil([&] { return owner.Warmed(); }, 60000));
        owner.StopWarming();
        EXPECT_EQ(owner.m_ConvBufSize, work);
        EXPECT_EQ(owner.m_DropBufSize, work);
        EXPECT_EQ(MissingPages(owner.m_pConvBuf, work), 0u);
        EXPECT_EQ(MissingPages(owner.m_pDropBuf, work), 0u);
        EXPECT_EQ(owner.m_pConvBuf[100], 0x5A);
    }
    // Stopped at once, or ended with the owner, a warming of 1 GB does not
    // run to its end.
    CImagePrintThread owner;
    owner.StartWarming(0, size_t(1) << 30);
    owner.StopWarming();
    EXPECT_FALSE(owner.Warmed());
    owner.StartWarming(0, size_t(1) << 30);
}

}  // namespace
