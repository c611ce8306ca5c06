// The job list: order, the full mark, clearing, and what a page job owns.
#include "job_parser_fixture.h"
#include "page_settings.h"

#include <cstdlib>

namespace {

using JobQueue = JobParserTest;

// Jobs leave in the order they were put, and IsFullJob turns true only once more than three are
// queued.
TEST_F(JobQueue, JobsComeOutOldestFirstAndTheQueueIsFullAboveThree)
{
    CPrintJobWorker &q = *g_PrintJobMgr;
    EXPECT_EQ(q.GetJob(), nullptr);
    const int types[] = {JOBTYPE_STARTDOC, JOBTYPE_SETWIFICONFIG, JOBTYPE_ENDDOC};
    for (int type : types) {
        EXPECT_FALSE(q.IsFullJob());
        EXPECT_EQ(q.PutJob(new CPrintJob(type)), 0);
    }
    EXPECT_FALSE(q.IsFullJob());    // three: not full
    // The fourth job stays queued after the three GetJob calls below, so ClearJob has exactly one
    // to clear.
    q.PutJob(new CPrintJob(9));
    EXPECT_TRUE(q.IsFullJob());     // four: full
    EXPECT_EQ(q.GetJobCnt(), 4);

    for (int type : types) {
        CPrintJob *job = q.GetJob();
        ASSERT_NE(job, nullptr);
        EXPECT_EQ(job->m_iJobType, type);
        delete job;
    }
    q.ClearJob();
    EXPECT_EQ(q.GetJobCnt(), 0);
    EXPECT_TRUE(m_Log.contains("[RIR][INFO]ClearJob:  Clear Job Count = 1"));
    EXPECT_EQ(g_iJobCurrentCnt, 0);     // only page jobs count copies
}

TEST_F(JobQueue, APageJobCountsItsCopiesAndOwnsItsPixels)
{
    const _ImagePrintHeader_ h = pageHeader(3, 2, 3);
    // The source buffer is zeroed and freed right after the job is built; matching bytes
    // afterwards show the job holds its own copy of the pixels.
    quint8 *pixels = static_cast<quint8 *>(std::malloc(h.Size));
    const QByteArray bytes = pattern(int(h.Size));
    std::memcpy(pixels, bytes.constData(), h.Size);
    CPrintJob *job = new CPrintJob(pixels, h, false, false);
    std::memset(pixels, 0, h.Size);
    std::free(pixels);

    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(job->m_pPixels), int(h.Size)), bytes);
    ASSERT_NE(job->m_pPageSettings, nullptr);
    // Rows are 12 bytes apart here (width 3), so pixel (2, 1) starts at byte 12 + 2 x 3 = 18.
    EXPECT_EQ(job->m_pPageSettings->Image()->pixel(2, 1),
              qRgb(quint8(bytes[12 + 6]), quint8(bytes[12 + 7]), quint8(bytes[12 + 8])));
    EXPECT_EQ(job->m_pPageSettings->PrintBuffer(), nullptr);

    g_PrintJobMgr->PutJob(job);
    // Queuing a page job adds its header's copy count, 3 here, to g_iJobCurrentCnt.
    EXPECT_EQ(g_iJobCurrentCnt, 3);
    EXPECT_TRUE(m_Log.contains("[RIR][INFO]PutJob:  IMAGE JOB enqued 0 CopyCnt = 3"));
}

TEST_F(JobQueue, PageSettingsTakeTheEditionAndAlignmentQualityRules)
{
    _ImagePrintHeader_ h = pageHeader(2, 2);
    h.PrintQuality = 0x13;
    const QByteArray pixels = pattern(int(h.Size));
    const struct {
        int vendor;
        int align;
        quint32 quality;
    } cases[] = {{0, 0, 0x13}, {2, 0, 0x33}, {2, 1, 0x03}, {0, 1, 0x03}};
    for (const auto &c : cases) {
        g_AppConfig.m_iVendor = c.vendor;
        g_iAlignModeEnabled = c.align;
        CPageSettings page(reinterpret_cast<quint8 *>(const_cast<char *>(pixels.constData())), h, true, false);
        EXPECT_EQ(page.Header().PrintQuality, c.quality) << c.vendor << " " << c.align;
        EXPECT_TRUE(page.LocalPrint());
    }
}

}  // namespace
