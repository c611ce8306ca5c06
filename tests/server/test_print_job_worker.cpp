// The job worker's run loop over a fake driver with a print area: when it
// takes jobs, what each job type does, and a page all the way into its
// print buffer, with our ICC profiles for the colour cases.
#include "icc_root.h"
#include "image_print_thread.h"
#include "job_parser.h"
#include "large_buffer.h"
#include "noisy_gradient.h"
#include "page_fixture.h"
#include "page_pipeline_qa.h"
#include "poll_until.h"
#include "print_job.h"
#include "print_job_worker.h"
#include "print_thread.h"

#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <QDir>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>

namespace {

// The worker and the print data thread use the shared block with atomic
// loads and stores, as the driver does: so does the test.
// (Macros: the block is packed, so its fields bind to no reference.)
#define BLOCK_LOAD(field) __atomic_load_n(&(field), __ATOMIC_ACQUIRE)
#define BLOCK_STORE(field, value) __atomic_store_n(&(field), decltype(field)(value), __ATOMIC_RELEASE)

double CpuSeconds(clockid_t clock)
{
    timespec t;
    clock_gettime(clock, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

// How often a thread of this process has blocked of its own accord; -1 when
// the kernel does not say.
long VoluntarySwitches(pid_t tid)
{
    std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            return std::stol(line.substr(line.find(':') + 1));
    }
    return -1;
}

class JobWorkerTest : public PageTest
{
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        resetCounters();
        BLOCK_STORE(block()->status.state, PRT_NOT_READY);
        // The pen as the driver reports it: channel order 1, pen kind 4.
        block()->pen.param1 = 0;
        block()->pen.param2 = 4;
        m_Worker.reset(new CPrintJobWorker());
        m_Peer.clearRecords();
    }
    void TearDown() override
    {
        m_Worker.reset();
        resetCounters();
        PageTest::TearDown();
    }
    static void resetCounters()
    {
        g_iJobCurrentCnt = 0;
        g_iJobStartCnt = 0;
        g_iPausePrinting = 0;
        g_iPausePrintingMotorFreeze = 0;
    }

    // A page job over a page of one colour, its buffer claimed.
    CPrintJob *pageJob(int width, int height, QRgb colour, quint32 quality = 4, bool local = true)
    {
        _ImagePrintHeader_ h = header(quint32(width), quint32(height), quality);
        h.PaperKinds = 1;
        QImage img(width, height, QImage::Format_RGB888);
        img.fill(colour);
        std::vector<quint8> pixels(h.Size);
        for (int y = 0; y < height; ++y)
            std::memcpy(&pixels[size_t(y) * ImageRowBytes(quint32(width))], img.constScanLine(y),
                        size_t(width) * 3);
        BLOCK_STORE(block()->status.print_selected, 0);
        CPrintJob *job = new CPrintJob(pixels.data(), h, local, false);
        EXPECT_NE(job->m_pPageSettings->PrintBuffer(), nullptr);
        return job;
    }
    // A download job over a picture, its page built from the picture's
    // pixels and header as a page's is. Nothing in the system makes one with
    // a page yet; its pixels stay with the fixture.
    CPrintJob *downloadJob(const QImage &picture, const _ImagePrintHeader_ &h, bool local = false)
    {
        m_Pixels.emplace_back(h.Size, 0);
        for (int y = 0; y < picture.height(); ++y)
            std::memcpy(&m_Pixels.back()[size_t(y) * ImageRowBytes(quint32(picture.width()))],
                        picture.constScanLine(y), size_t(picture.width()) * 3);
        BLOCK_STORE(block()->status.print_selected, 0);
        CPrintJob *job = new CPrintJob(JOBTYPE_DOWNLOAD);
        job->m_pPageSettings = new CPageSettings(m_Pixels.back().data(), h, local, false);
        EXPECT_NE(job->m_pPageSettings->PrintBuffer(), nullptr);
        return job;
    }
    // The same over a page of one colour.
    CPrintJob *downloadJob(int width, int height, QRgb colour, quint32 quality = 4)
    {
        _ImagePrintHeader_ h = header(quint32(width), quint32(height), quality);
        h.PaperKinds = 1;
        QImage img(width, height, QImage::Format_RGB888);
        img.fill(colour);
        return downloadJob(img, h, true);
    }

    int recordCount(int code) const { return recordCodes().count(code); }

    void startWorker() { m_Worker->start(); }
    // Ends the worker's and its print data thread's loops: the log is read
    // only after that, while nothing else writes to it.
    void stopWorker() { m_Worker.reset(); }
    bool queueEmpty() const { return m_Worker->GetJobCnt() == 0; }

    std::unique_ptr<CPrintJobWorker> m_Worker;
};

TEST_F(JobWorkerTest, APageWaitsWithoutSpinningWhileNotReadyAndPrintsWhenReady)
{
    CPrintJob *job = pageJob(40, 1000, qRgb(30, 60, 90));
    const int buf = job->m_pPageSettings->BufferIndex();
    ASSERT_GE(buf, 0);
    EXPECT_EQ(job->m_pPageSettings->SwathCount(), 18);
    // The worker deletes the job: what the test checks later is taken now.
    const quint8 *area = job->m_pPageSettings->PrintBuffer();
    const int swathBytes = job->m_pPageSettings->Mode().m_swath_bytes;
    m_Worker->PutJob(job);
    // The worker thread's own CPU clock, taken on that thread as it starts.
    std::atomic<bool> haveClock{false};
    clockid_t workerClock;
    pid_t workerTid = 0;
    QObject::connect(m_Worker.get(), &QThread::started, m_Worker.get(), [&] {
        pthread_getcpuclockid(pthread_self(), &workerClock);
        workerTid = gettid();
        haveClock = true;
    }, Qt::DirectConnection);
    startWorker();
    ASSERT_TRUE(pollUntil([&] { return haveClock.load(); }, 60000));

    // One second in state 0: the job stays queued and the worker sleeps
    // between its checks. A check's cost depends on the machine (a sanitizer
    // build under load spends about half a millisecond on one), so the worker
    // is held to a little processor time in all, or to under half the sleep's
    // length per sleep; a worker that spins never sleeps.
    const double cpu0 = CpuSeconds(workerClock);
    const long sleeps0 = VoluntarySwitches(workerTid);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double cpu = CpuSeconds(workerClock) - cpu0;
    const long sleeps = VoluntarySwitches(workerTid) - sleeps0;
    EXPECT_TRUE(cpu < 0.050 || (sleeps0 >= 0 && sleeps > 0 && cpu / double(sleeps) < 0.005))
        << cpu << " s of processor time over " << sleeps << " sleeps";
    EXPECT_EQ(m_Worker->GetJobCnt(), 1);
    EXPECT_EQ(recordCount(PWMCMD_PRINTBUF), 0);

    BLOCK_STORE(block()->status.state, PRT_READY);
    ASSERT_TRUE(pollUntil([&] { return (BLOCK_LOAD(block()->status.image_cnt) >> buf) & 1; }, 60000));
    ASSERT_TRUE(pollUntil([&] { return queueEmpty(); }, 60000));
    EXPECT_EQ(BLOCK_LOAD(block()->status.state), PRT_PRINTING);
    // 1000 rows, overlap 114: 17 swaths, all published; one request.
    EXPECT_EQ(BLOCK_LOAD(block()->status.swath_ready[buf]), 17u);
    EXPECT_EQ(recordCount(PWMCMD_PRINTBUF), 1);
    stopWorker();
    EXPECT_TRUE(m_Log.contains("JOBTYPE_PRINTIMAGE 0"));
    EXPECT_TRUE(m_Log.contains("End OLD Image Converted!"));
    const buf_info &b = block()->buf_info[buf];
    const quint32 drops = BLOCK_LOAD(b.drop_count[0]) + BLOCK_LOAD(b.drop_count[1]) + BLOCK_LOAD(b.drop_count[2]);
    EXPECT_GT(drops, 0u);
    bool written = false;
    for (int i = 0; i < swathBytes && !written; ++i)
        written = area[i] != 0;
    EXPECT_TRUE(written);
}

// Work buffers an earlier, larger page left (or a page buffer kept at its
// size) are cut down to the standard page's once no page waits.
TEST_F(JobWorkerTest, OnceIdleNoMoreThanTheStandardPagesBuffersAreKept)
{
    size_t pixelBytes = 0, workBytes = 0;
    m_Worker->ImagePrint().StandardPageBytes(&pixelBytes, &workBytes);
    const size_t standardWork = std::max(workBytes, size_t(IMAGE_WORK_BUFFER_BYTES));
    ASSERT_TRUE(m_Worker->ImagePrint().GrowBuffers(standardWork + (64u << 20)));
    SetPageBufferKeepLimit(256u << 20);
    CPrintJob *job = pageJob(40, 200, qRgb(30, 60, 90));
    const int buf = job->m_pPageSettings->BufferIndex();
    m_Worker->PutJob(job);
    BLOCK_STORE(block()->status.state, PRT_READY);
    startWorker();
    ASSERT_TRUE(pollUntil([&] { return (BLOCK_LOAD(block()->status.image_cnt) >> buf) & 1; }, 60000));
    ASSERT_TRUE(pollUntil([&] { return queueEmpty(); }, 60000));
    // The worker's loop ends after the job it took: what it cut is read then.
    CImagePrintThread &pipeline = m_Worker->ImagePrint();
    m_Worker->Quit();
    EXPECT_EQ(pipeline.m_ConvBufSize, standardWork);
    EXPECT_EQ(pipeline.m_DropBufSize, standardWork);
    EXPECT_EQ(PageBufferKeepLimit(), pixelBytes);
}

TEST_F(JobWorkerTest, EveryPassAndPageShapeEndsWithItsSwathsPublished)
{
    // The floating-point pass is paced by the print data thread's permit;
    // the per-pixel pass is not. Multi-swath pages, pages of one swath and
    // 600 dpi pages all end, with every swath published and one request.
    // Quality 4 overlaps 114 rows; the others take the QA overlap, 31 here
    // (62 at 600 dpi).
    struct Case {
        int floatPass, dpi, height;
        quint32 quality;
        quint32 swaths;
    } cases[] = {
        {1, 0, 1000, 4, 17}, {0, 0, 1000, 4, 17}, {1, 0, 1000, 2, 7},  {1, 1, 1000, 2, 4},
        {1, 0, 50, 4, 1},    {0, 0, 50, 4, 1},    {1, 1, 1500, 1, 6},  {0, 0, 140, 1, 1},
    };
    BLOCK_STORE(block()->status.state, PRT_READY);
    startWorker();
    for (const Case &c : cases) {
        block()->qa.qa[QA_FLOAT_DIFFUSION] = quint8(c.floatPass);
        {
            // the worker reads it after the page before, as a settings request would set it
            std::lock_guard<std::recursive_mutex> lock(settings_app::StoreLock());
            g_AppConfig.m_iInputDpi = c.dpi;
        }
        m_Peer.clearRecords();
        CPrintJob *job = pageJob(64, c.height, qRgb(20, 120, 220), c.quality);
        const int buf = job->m_pPageSettings->BufferIndex();
        BLOCK_STORE(block()->status.image_cnt, 0);
        m_Worker->PutJob(job);
        ASSERT_TRUE(pollUntil([&] { return (BLOCK_LOAD(block()->status.image_cnt) >> buf) & 1; }, 60000))
            << c.floatPass << " " << c.dpi << " " << c.height;
        EXPECT_EQ(BLOCK_LOAD(block()->status.swath_ready[buf]), c.swaths)
            << c.floatPass << " " << c.dpi << " " << c.height;
        EXPECT_EQ(recordCount(PWMCMD_PRINTBUF), 1) << c.floatPass << " " << c.dpi << " " << c.height;
    }
}

TEST_F(JobWorkerTest, ConversionPauseHoldsThePageUntilReleased)
{
    BLOCK_STORE(block()->status.hold_bits, 0x01);
    BLOCK_STORE(block()->status.state, PRT_READY);
    CPrintJob *job = pageJob(16, 300, qRgb(0, 0, 0));
    const int buf = job->m_pPageSettings->BufferIndex();
    m_Worker->PutJob(job);
    startWorker();
    ASSERT_TRUE(pollUntil([&] { return queueEmpty(); }, 60000));
    // Taken, but held before its layout: nothing the worker does next is an
    // event to wait for.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(recordCount(PWMCMD_PRINTBUF), 0);
    EXPECT_EQ((BLOCK_LOAD(block()->status.image_cnt) >> buf) & 1, 0);
    BLOCK_STORE(block()->status.hold_bits, 0x00);
    ASSERT_TRUE(pollUntil([&] { return (BLOCK_LOAD(block()->status.image_cnt) >> buf) & 1; }, 60000));
    EXPECT_EQ(recordCount(PWMCMD_PRINTBUF), 1);
}

TEST_F(JobWorkerTest, StartOfDocumentResetsCountsOnlyWhenEverythingCountedIsPrinted)
{
    struct Case {
        quint8 state;
        quint32 printed;
        int start, current;
        bool reset;
    } cases[] = {
        {PRT_READY, 10, 5, 5, true},
        {PRT_READY, 9, 5, 5, false},    // a copy still missing
        {PRT_READY, 0, 0, 0, true},
        {PRT_PRINTING, 10, 5, 5, false},
    };
    startWorker();
    for (const Case &c : cases) {
        BLOCK_STORE(block()->status.state, c.state);
        BLOCK_STORE(block()->status.printed_pages, c.printed);
        g_iJobStartCnt = c.start;
        g_iJobCurrentCnt = c.current;
        m_Peer.clearRecords();
        m_Worker->PutJob(new CPrintJob(JOBTYPE_STARTDOC));
        // Jobs run one after the other: once the end record is out, the
        // start of document is wholly done.
        m_Worker->PutJob(new CPrintJob(JOBTYPE_ENDDOC));
        ASSERT_TRUE(pollUntil([&] { return recordCount(PWMCMD_ENDDOC) == 1; }, 60000));
        EXPECT_EQ(recordCodes(), (QList<int>{PWMCMD_STARTDOC, PWMCMD_ENDDOC}));
        EXPECT_EQ(g_iJobCurrentCnt == 0 && g_iJobStartCnt == int(c.printed), c.reset)
            << int(c.state) << " " << c.printed << " " << c.start << " " << c.current;
        if (!c.reset) {
            EXPECT_EQ(g_iJobCurrentCnt, c.current);
            EXPECT_EQ(g_iJobStartCnt, c.start);
        }
    }
}

// A host sends its document's page right behind the document's start: the
// page is counted before the worker comes to the start. The job before it,
// whose copies are all printed, is closed all the same, and the page's copy
// counts in the new one (the next document of a finished 2-copy job read
// 2 of 4 or 4 of 4 by which came first).
TEST_F(JobWorkerTest, ADocumentsOwnPageCountedBeforeItsStartIsTakenStillClosesTheJobBefore)
{
    BLOCK_STORE(block()->status.state, PRT_READY);
    BLOCK_STORE(block()->status.printed_pages, 12);
    g_iJobStartCnt = 10;
    g_iJobCurrentCnt = 2;
    m_Worker->PutJob(new CPrintJob(JOBTYPE_STARTDOC));
    m_Worker->PutJob(pageJob(64, 64, qRgb(128, 128, 128)));
    m_Worker->PutJob(new CPrintJob(JOBTYPE_ENDDOC));
    startWorker();
    ASSERT_TRUE(pollUntil([&] { return recordCount(PWMCMD_ENDDOC) == 1; }, 60000));
    stopWorker();
    EXPECT_EQ(g_iJobStartCnt, 12);
    EXPECT_EQ(g_iJobCurrentCnt, 1);
}

TEST_F(JobWorkerTest, JobsWithoutAPageAndNetworkJobsOnlyLog)
{
    QDir root(m_Root.dir());
    const QStringList before = root.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    const settings_app config = g_AppConfig;
    _Interface_Settings_ ifs;
    std::memset(&ifs, 0x31, sizeof(ifs));
    _Interface_WiFi_Extra_Settings_ wifi;
    std::memset(&wifi, 0x41, sizeof(wifi));

    BLOCK_STORE(block()->status.state, PRT_READY);
    m_Worker->PutJob(new CPrintJob(JOBTYPE_PRINTIMAGE));     // sub-command 39 with 0: no page
    m_Worker->PutJob(new CPrintJob(JOBTYPE_DOWNLOAD));
    m_Worker->PutJob(new CPrintJob(&ifs, &wifi));
    m_Worker->PutJob(new CPrintJob(7));
    startWorker();
    ASSERT_TRUE(pollUntil([&] { return queueEmpty(); }, 60000));
    stopWorker();   // after the job in hand, the last one
    EXPECT_TRUE(m_Log.contains("page job without page settings or print buffer: deleted"));
    // A download job without a page: the page pipeline refuses it.
    EXPECT_TRUE(m_Log.contains("[RIR][ERROR]run:  StartConvert is Failed"));
    EXPECT_TRUE(m_Log.contains("Start SETWIFICONFIG"));
    // Nothing reached the driver or the settings.
    EXPECT_TRUE(m_Peer.writes().isEmpty());
    EXPECT_EQ(BLOCK_LOAD(block()->status.state), PRT_READY);
    EXPECT_EQ(root.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    EXPECT_EQ(g_AppConfig.m_strWifiSsid, config.m_strWifiSsid);
    EXPECT_EQ(g_AppConfig.m_strClientIp, config.m_strClientIp);
    EXPECT_EQ(g_AppConfig.m_iIccMode, config.m_iIccMode);
}

// Shows every message to an action, on the thread that logs it, then
// passes it on to the handler installed before.
class CLogHook
{
public:
    explicit CLogHook(std::function<void(const QString &)> action) : m_Action(std::move(action))
    {
        m_Previous = qInstallMessageHandler(&CLogHook::handler);
        s_pActive = this;
    }
    ~CLogHook()
    {
        s_pActive = nullptr;
        qInstallMessageHandler(m_Previous);
    }

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        CLogHook *self = s_pActive.load();
        if (self == nullptr)
            return;
        self->m_Action(message);
        if (self->m_Previous)
            self->m_Previous(type, context, message);
    }

    static inline std::atomic<CLogHook *> s_pActive{nullptr};
    std::function<void(const QString &)> m_Action;
    QtMessageHandler m_Previous = nullptr;
};

TEST_F(JobWorkerTest, APageQueuedWhileItsDocumentStartsStaysCounted)
{
    // A parser counts a page as it queues it, on its own thread, while the
    // worker may be starting the document the page belongs to. Here the page
    // is queued from the worker's own log of the reset: a reset that checked
    // before that line and cleared the counters after it lost the page's
    // copy, and the host read its page as refused while it printed.
    BLOCK_STORE(block()->status.state, PRT_READY);
    BLOCK_STORE(block()->status.printed_pages, 10);
    g_iJobStartCnt = 5;
    g_iJobCurrentCnt = 5;
    CPrintJob *page = pageJob(64, 64, qRgb(128, 128, 128));
    std::atomic<bool> fired{false}, queued{false};
    {
        CLogHook hook([&](const QString &line) {
            if (line.contains(QLatin1String("Print Job Count Reset")) && !fired.exchange(true)) {
                m_Worker->PutJob(page);
                queued = true;
            }
        });
        startWorker();
        m_Worker->PutJob(new CPrintJob(JOBTYPE_STARTDOC));
        // Jobs run one after the other: once the page is taken, the start of
        // the document is wholly done.
        ASSERT_TRUE(pollUntil([&] { return queued.load() && queueEmpty(); }, 60000));
        // The worker logs on while it prints the page: it ends before the hook.
        stopWorker();
    }
    EXPECT_EQ(g_iJobStartCnt, 10);
    EXPECT_EQ(g_iJobCurrentCnt, 1);
}

// The driver opens its job on the job-start record and calls itself
// printing at once: the counters are reset by the state the document finds
// (ready, every counted copy printed), not by the one its own record made.
// Read after the record, the next document of a finished job kept counting
// on (2 of 4 after a job of 2).
TEST_F(JobWorkerTest, AStartOfDocumentResetsTheCountersByTheStateItFinds)
{
    BLOCK_STORE(block()->status.state, PRT_READY);
    BLOCK_STORE(block()->status.printed_pages, 12);
    g_iJobStartCnt = 10;
    g_iJobCurrentCnt = 2;
    m_Peer.setWriteHook([this](const QByteArray &record) {
        if (record.size() > 7 && quint8(record[7]) == PWMCMD_STARTDOC)
            BLOCK_STORE(block()->status.state, PRT_PRINTING);
    });
    startWorker();
    m_Worker->PutJob(new CPrintJob(JOBTYPE_STARTDOC));
    ASSERT_TRUE(pollUntil([&] { return queueEmpty() && recordCount(PWMCMD_STARTDOC) == 1; }, 60000));
    stopWorker();
    m_Peer.setWriteHook(nullptr);
    EXPECT_EQ(g_iJobStartCnt, 12);
    EXPECT_EQ(g_iJobCurrentCnt, 0);
}

// Nothing in the system queues a download job with a page yet; the test
// makes one.
TEST_F(JobWorkerTest, ADownloadJobRunsThePagePipelineInState14)
{
    struct Case {
        const char *name;
        quint8 setDuring;       // 0: nothing moves the state during the conversion
        quint8 stateAfter;
        const char *log;
    };
    const Case cases[] = {
        {"undisturbed", 0, PRT_READY, "[RIR][INFO]run: Download Success!"},
        {"state moved meanwhile", PRT_ERROR, PRT_ERROR, "[RIR][ERROR]run:  Status is Error during download process! 4"},
    };
    BLOCK_STORE(block()->status.state, PRT_READY);
    startWorker();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CPrintJob *job = downloadJob(40, 300, qRgb(0, 0, 0), 4);
        const int buf = job->m_pPageSettings->BufferIndex();
        BLOCK_STORE(block()->status.image_cnt, 0);
        m_Peer.clearRecords();
        std::atomic<int> stateDuring{-1};
        std::atomic<bool> done{false};
        CLogHook hook([&](const QString &line) {
            if (line.contains("End OLD Image Converted!")) {
                stateDuring = BLOCK_LOAD(block()->status.state);
                if (c.setDuring)
                    BLOCK_STORE(block()->status.state, c.setDuring);
            }
            if (line.contains(c.log))
                done = true;
        });
        m_Worker->PutJob(job);
        // The result is logged before the state goes back.
        ASSERT_TRUE(pollUntil([&] { return done && BLOCK_LOAD(block()->status.state) == c.stateAfter; }, 60000));
        EXPECT_EQ(stateDuring.load(), 14);
        EXPECT_EQ(BLOCK_LOAD(block()->status.image_cnt), quint8(1u << buf));
        // The page's 5 swaths: its last step's rows are printed by the last.
        EXPECT_EQ(BLOCK_LOAD(block()->status.swath_ready[buf]), 5u);
        EXPECT_EQ(recordCount(PWMCMD_PRINTBUF), 1);
        EXPECT_EQ(g_iJobCurrentCnt, 0);
        BLOCK_STORE(block()->status.state, PRT_READY);
    }
}

TEST_F(JobWorkerTest, ADownloadJobWhilePrintingIsNotConverted)
{
    CPrintJob *job = downloadJob(40, 300, qRgb(0, 0, 0), 4);
    const int buf = job->m_pPageSettings->BufferIndex();
    __atomic_store_n(&block()->status.swath_ready[buf], 99u, __ATOMIC_RELEASE);
    BLOCK_STORE(block()->status.state, PRT_PRINTING);
    m_Worker->PutJob(job);
    startWorker();
    ASSERT_TRUE(pollUntil([&] { return queueEmpty(); }, 60000));
    stopWorker();   // after the job in hand
    EXPECT_TRUE(m_Log.contains("[RIR][INFO]run:  Can not Download Now !!! 2"));
    EXPECT_FALSE(m_Log.contains("StartConvert"));
    EXPECT_EQ(BLOCK_LOAD(block()->status.state), PRT_PRINTING);
    EXPECT_EQ(BLOCK_LOAD(block()->status.swath_ready[buf]), 99u);
    EXPECT_EQ(BLOCK_LOAD(block()->status.image_cnt), 0);
    EXPECT_TRUE(m_Peer.writes().isEmpty());
}

// What the driver is handed for a page: its buffer's whole slot in the
// print area, the drop counts, the swaths published and the print request.
struct HandedOver {
    int buf = -1;
    QByteArray slot;
    quint32 drops[3] = {0, 0, 0};
    quint32 swaths = 0;
    QList<QByteArray> requests;
};

// The same picture and header as a page from the host port (port 9100,
// through its parser) and as a download job give the driver the same bytes,
// in every mode the page pipeline prints. Both take buffer 0 and the same
// random draws.
TEST_F(JobWorkerTest, ADownloadedPicturePrintsAsTheSamePageFromTheHostPort)
{
    InstallIccProfiles(m_Root);
    struct Case {
        const char *name;
        int dpi;            // INPUTDPI
        quint32 quality;    // 1 draft, 2 normal, 3 high (QA overlap), 4 high (overlap 114)
        int floatPass;      // qa[63]
        int jitter;         // qa[62]
        int sharing;        // qa[58]
        int direction;      // DIRECTIONMODE
        int lcms;           // 0 unconverted, 3 our ICC profiles
        int width, height;
    } cases[] = {
        {"draft300",           0, 1, 1, 12, 0, 0, 3, 41, 400},
        {"draft300 int",       0, 1, 0, 12, 0, 0, 0, 41, 400},
        {"normal300",          0, 2, 1, 0, 0, 0, 3, 48, 420},
        {"normal300 int v2",   0, 2, 0, 0, 1, 0, 3, 48, 420},
        {"high300 QA overlap", 0, 3, 1, 0, 1, 0, 3, 44, 400},
        {"high300 114",        0, 4, 1, 0, 0, 0, 0, 40, 300},
        {"high300 one way",    0, 3, 1, 0, 0, 2, 3, 44, 400},
        {"draft600",           1, 1, 1, 0, 0, 0, 3, 45, 700},
        {"normal600 int",      1, 2, 0, 0, 0, 0, 3, 60, 800},
        {"high600 228",        1, 4, 1, 0, 1, 0, 3, 33, 900},
    };
    CJobParser host(JOB_CHANNEL_NETWORK);
    CPrintJobWorker *const queue = g_PrintJobMgr;
    g_PrintJobMgr = m_Worker.get();
    g_AppConfig.m_iLocalLutEn = 1;
    startWorker();

    // Sends one page through the worker from buffer 0 on and takes what it
    // handed over once the job is done.
    auto handOver = [&](const std::function<void()> &send) {
        HandedOver out;
        BLOCK_STORE(block()->status.state, PRT_READY);
        BLOCK_STORE(block()->status.print_selected, 0);
        BLOCK_STORE(block()->status.image_cnt, 0);
        g_SharedPrinterInfo->m_ucNextBuffer = 0;
        for (int c = 0; c < 3; ++c)
            __atomic_store_n(&block()->buf_info[0].drop_count[c], 0u, __ATOMIC_RELEASE);
        __atomic_store_n(&block()->status.swath_ready[0], 77u, __ATOMIC_RELEASE);
        m_Peer.clearRecords();
        auto jitter = std::make_shared<std::minstd_rand>(99);
        m_Worker->ImagePrint().m_jitter = [jitter] { return quint32((*jitter)()); };
        m_Worker->ImagePrint().Printer()->m_seedSource = [] { return 4242u; };
        send();
        EXPECT_TRUE(pollUntil([&] {
            return (BLOCK_LOAD(block()->status.image_cnt) & 1) && queueEmpty() && !m_Worker->JobInHand();
        }, 60000));
        out.buf = 0;
        const quint8 *slot = g_SharedPrinterInfo->ConvertKernAddrToUserAddr(0);
        if (slot != nullptr)
            out.slot = QByteArray(reinterpret_cast<const char *>(slot), int(PI_BUFFER_STRIDE));
        for (int c = 0; c < 3; ++c)
            out.drops[c] = BLOCK_LOAD(block()->buf_info[0].drop_count[c]);
        out.swaths = BLOCK_LOAD(block()->status.swath_ready[0]);
        for (const QByteArray &r : m_Peer.writes())
            if (r.size() > 7 && quint8(r[7]) == PWMCMD_PRINTBUF)
                out.requests << r;
        return out;
    };

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard<std::recursive_mutex> lock(settings_app::StoreLock());
            g_AppConfig.m_iInputDpi = c.dpi;
            g_AppConfig.m_iDirectionMode = c.direction;
        }
        qa_block &qa = block()->qa;
        qa.lcms_mode = quint8(c.lcms);
        qa.qa[QA_FLOAT_DIFFUSION] = quint8(c.floatPass);
        qa.qa[QA_ED_OFFSET] = quint8(c.jitter);
        qa.qa[58] = quint8(c.sharing);
        const QImage picture = NoisyGradient(c.width, c.height, 1234);
        _ImagePrintHeader_ h = header(quint32(c.width), quint32(c.height), c.quality);
        h.PaperKinds = 1;

        const HandedOver page = handOver([&] {
            QByteArray pixels(int(h.Size), 0);
            for (int y = 0; y < c.height; ++y)
                std::memcpy(pixels.data() + size_t(y) * ImageRowBytes(quint32(c.width)), picture.constScanLine(y),
                            size_t(c.width) * 3);
            _VorelPacketT frame = MakePacket(CMD_PRINT_IMAGE);
            SetPacketBody(&frame, &h, int(sizeof(h)));
            QByteArray bytes = QByteArray(reinterpret_cast<const char *>(&frame), int(sizeof(frame))) + pixels;
            host.parser_entry(&bytes, [](const char *, int) {});
        });
        const HandedOver download = handOver([&] { m_Worker->PutJob(downloadJob(picture, h)); });

        ASSERT_EQ(page.slot.size(), int(PI_BUFFER_STRIDE));
        EXPECT_GT(page.drops[0] + page.drops[1] + page.drops[2], 0u);
        EXPECT_NE(page.swaths, 77u);
        ASSERT_EQ(page.requests.size(), 1);
        EXPECT_TRUE(download.slot == page.slot) << "the print buffers differ";
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(download.drops[k], page.drops[k]) << "ink " << k;
        EXPECT_EQ(download.swaths, page.swaths);
        ASSERT_EQ(download.requests.size(), 1);
        EXPECT_EQ(download.requests.first().toHex(), page.requests.first().toHex());
    }
    stopWorker();
    g_PrintJobMgr = queue;
}

TEST_F(JobWorkerTest, PauseHoldsJobsAndAnEmptyQueueClearsTheStopFlag)
{
    BLOCK_STORE(block()->status.state, PRT_READY);
    g_iPausePrinting = 1;
    m_Worker->PutJob(new CPrintJob(JOBTYPE_ENDDOC));
    startWorker();
    // The paused job waits; nothing else the worker does is an event to wait for.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(m_Worker->GetJobCnt(), 1);
    g_iPausePrinting = 0;
    ASSERT_TRUE(pollUntil([&] { return recordCount(PWMCMD_ENDDOC) == 1; }, 60000));

    g_bStopPrint = 1;
    ASSERT_TRUE(pollUntil([&] { return g_bStopPrint == 0; }, 60000));
    stopWorker();
    EXPECT_TRUE(m_Log.contains("STOPPRINT INIT1"));
}

// Drop units the page put on each ink (buf_info cyan 24, magenta 28,
// yellow 32).
struct Inks {
    quint32 cyan, magenta, yellow;
};

class ColourPageTest : public JobWorkerTest
{
protected:
    void SetUp() override
    {
        JobWorkerTest::SetUp();
        InstallIccProfiles(m_Root);
        g_AppConfig.m_iInputDpi = 1;        // 600 dpi
        g_AppConfig.m_iLocalLutEn = 1;
        block()->qa.lcms_mode = 3;
        BLOCK_STORE(block()->status.state, PRT_READY);
        startWorker();
    }

    Inks print(QRgb colour)
    {
        CPrintJob *job = pageJob(24, 24, colour, 2);     // normal quality
        const int buf = job->m_pPageSettings->BufferIndex();
        const buf_info &b = block()->buf_info[buf];
        const Inks before = {BLOCK_LOAD(b.drop_count[0]), BLOCK_LOAD(b.drop_count[1]), BLOCK_LOAD(b.drop_count[2])};
        BLOCK_STORE(block()->status.image_cnt, 0);
        m_Worker->PutJob(job);
        EXPECT_TRUE(pollUntil([&] { return (BLOCK_LOAD(block()->status.image_cnt) >> buf) & 1; }, 60000));
        EXPECT_TRUE(pollUntil([&] { return queueEmpty(); }, 60000));
        return {BLOCK_LOAD(b.drop_count[0]) - before.cyan, BLOCK_LOAD(b.drop_count[1]) - before.magenta,
                BLOCK_LOAD(b.drop_count[2]) - before.yellow};
    }
};

TEST_F(ColourPageTest, OurProfilesAt600DpiNormal)
{
    const Inks white = print(qRgb(255, 255, 255));
    EXPECT_EQ(white.cyan + white.magenta + white.yellow, 0u);

    // Our measured profiles balance the three inks for a grey (near equal
    // amounts, as the printer's inks are made to be); darker greys take more.
    const Inks black = print(qRgb(0, 0, 0));
    EXPECT_GT(black.cyan, 0u);
    double previous = 3.0 * (black.cyan + black.magenta + black.yellow);
    for (int grey = 20; grey < 250; grey += 40) {
        const Inks g = print(qRgb(grey, grey, grey));
        const double mean = (g.cyan + g.magenta + g.yellow) / 3.0;
        ASSERT_GT(mean, 0) << "grey " << grey;
        for (quint32 ink : {g.cyan, g.magenta, g.yellow})
            EXPECT_LE(std::abs(double(ink) - mean), 0.25 * mean + 3) << "grey " << grey;
        EXPECT_LT(3 * mean, previous) << "grey " << grey;
        previous = 3 * mean;
    }

    const Inks red = print(qRgb(255, 0, 0));
    EXPECT_GT(red.magenta, 3 * red.cyan);
    EXPECT_GT(red.yellow, 3 * red.cyan);
    const Inks green = print(qRgb(0, 255, 0));
    EXPECT_GT(green.cyan, 3 * green.magenta);
    EXPECT_GT(green.yellow, 3 * green.magenta);
    const Inks blue = print(qRgb(0, 0, 255));
    EXPECT_GT(blue.cyan, 3 * blue.yellow);
    EXPECT_GT(blue.magenta, 3 * blue.yellow);
}

// Without colour conversion (lcms_mode 0, the driver's default) a page's
// red, green and blue drive cyan, magenta and yellow as their absence: each
// patch comes out in the inks that make it, with the simulated pen's
// channel order.
TEST_F(ColourPageTest, UnconvertedPagesPrintInTheInksThatMakeTheirColours)
{
    block()->qa.lcms_mode = 0;
    struct Case {
        QRgb colour;
        bool cyan, magenta, yellow;
    } cases[] = {
        {qRgb(0, 255, 255), true, false, false},
        {qRgb(255, 0, 255), false, true, false},
        {qRgb(255, 255, 0), false, false, true},
        {qRgb(255, 0, 0), false, true, true},
        {qRgb(0, 255, 0), true, false, true},
        {qRgb(0, 0, 255), true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QColor(c.colour).name().toStdString());
        const Inks inks = print(c.colour);
        EXPECT_EQ(inks.cyan > 0, c.cyan);
        EXPECT_EQ(inks.magenta > 0, c.magenta);
        EXPECT_EQ(inks.yellow > 0, c.yellow);
    }
}

}  // namespace
