#include "print_job_worker.h"

#include "enc_pwm_io_worker.h"
#include "job_parser_globals.h"
#include "lost_copies.h"
#include "page_settings.h"
#include "printer_status.h"
#include "shared_printer_info.h"

#include <QDebug>

CPrintJobWorker *g_PrintJobMgr = nullptr;

namespace {

const char kFn[] = "run";
const unsigned long kIdleMs = 100;      // empty queue, pause
const unsigned long kNotReadyMs = 10;   // a job waits for the printer to be ready
const unsigned long kAfterJobMs = 10;
const quint8 kStateNoCountReset = 15;   // like printing: a start of document resets nothing
const quint8 kStateDownloading = 14;    // a download job is being converted

struct printer_info *Block() { return g_SharedPrinterInfo->m_pPrinter; }

quint8 State() { return PrinterState(Block()->status); }

}  // namespace

CPrintJobWorker::CPrintJobWorker(QObject *parent)
    : QThread(parent), m_pIoWorker(&g_PwmIoWorker)
{
}

CPrintJobWorker::~CPrintJobWorker()
{
    Quit();
    qDeleteAll(m_JobList);
}

void CPrintJobWorker::Quit()
{
    m_bQuit = true;
    wait();
}

void CPrintJobWorker::run()
{
    while (!m_bQuit) {
        if (GetJobCnt() == 0) {
            if (g_bStopPrint) {
                qDebug("[RIR][INFO]%s: STOPPRINT INIT1", kFn);
                g_bStopPrint = 0;
            }
            QThread::msleep(kIdleMs);
            continue;
        }
        if (g_iPausePrinting || g_iPausePrintingMotorFreeze) {
            QThread::msleep(kIdleMs);
            continue;
        }
        // Queued jobs wait while lost copies are shown or the device is
        // gone; a stop meanwhile has nothing in hand to end.
        if (g_LostCopies.HoldsPrinting()) {
            if (g_bStopPrint) {
                qDebug("[RIR][INFO]%s: STOPPRINT INIT1", kFn);
                g_bStopPrint = 0;
            }
            QThread::msleep(kIdleMs);
            continue;
        }
        const quint8 state = State();
        if (state != PRT_READY && state != PRT_PRINTING) {
            // The job stays queued until the printer can print; checking
            // without a pause would keep a core busy all that time.
            QThread::msleep(kNotReadyMs);
            continue;
        }
        CPrintJob *job = GetJob();
        if (job == nullptr)
            continue;
        const bool page = job->m_iJobType == JOBTYPE_PRINTIMAGE || job->m_iJobType == JOBTYPE_DOWNLOAD;
        RunJob(job);
        delete job;
        m_bInHand = false;
        // Idle after a page: no more than a standard page's buffers are kept.
        if (page && GetJobCnt() == 0)
            m_ImagePrint.TrimToStandardPage();
        QThread::msleep(kAfterJobMs);
    }
}

void CPrintJobWorker::RunJob(CPrintJob *job)
{
    switch (job->m_iJobType) {
    case JOBTYPE_PRINTIMAGE: {
        qDebug("[RIR][INFO]%s: JOBTYPE_PRINTIMAGE %d ", kFn, 0);
        CPageSettings *page = job->m_pPageSettings;
        if (page == nullptr || page->PrintBuffer() == nullptr) {
            qDebug("[RIR][ERROR]%s: page job without page settings or print buffer: deleted", kFn);
            break;
        }
        quint8 ready = PRT_READY;
        __atomic_compare_exchange_n(&Block()->status.state, &ready, quint8(PRT_PRINTING), false,
                                    __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
        m_ImagePrint.StartConvert(page);
        if (g_bStopPrint) {
            qDebug("[RIR][INFO]%s: STOPPRINT INIT2", kFn);
            g_bStopPrint = 0;
        }
        break;
    }
    case JOBTYPE_STARTDOC:
        StartDocument(job->m_iCountedBefore);
        break;
    case JOBTYPE_ENDDOC:
        m_pIoWorker->encpwm_DoEndDoc();
        break;
    case JOBTYPE_DOWNLOAD:
        RunDownload(job);
        break;
    case JOBTYPE_SETWIFICONFIG:
        qDebug("[RIR][INFO]%s: Start SETWIFICONFIG", kFn);
        qDebug("[RIR][INFO]%s: End SETWIFICONFIG", kFn);
        break;
    default:
        break;
    }
}

// A downloaded picture's page goes through the page pipeline as any page
// does, so that it prints as the same page sent by a host would; only the
// state around it is its own.
void CPrintJobWorker::RunDownload(CPrintJob *job)
{
    quint8 state = State();
    if (state != PRT_READY && state != kStateDownloading) {
        qDebug("[RIR][INFO]%s:  Can not Download Now !!! %d", kFn, state);
        return;
    }
    SetPrinterState(Block()->status, quint8(kStateDownloading));
    if (m_ImagePrint.StartConvert(job->m_pPageSettings) == 0)
        qDebug("[RIR][INFO]%s: Download Success!", kFn);
    else
        qDebug("[RIR][ERROR]%s:  StartConvert is Failed", kFn);
    // Back to ready only when nothing else moved the state meanwhile.
    state = kStateDownloading;
    if (!__atomic_compare_exchange_n(&Block()->status.state, &state, quint8(PRT_READY), false,
                                     __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
        qDebug("[RIR][ERROR]%s:  Status is Error during download process! %d", kFn, state);
}

// countedBefore: the copies counted when the document's start was queued.
// Pages of the document queued since (a host sends them right behind its
// start) are not of the job before it: they neither keep it open nor are
// dropped by the reset.
void CPrintJobWorker::StartDocument(qint32 countedBefore)
{
    // The printer as the document finds it: the job-start record itself
    // lets the driver open its job and call itself printing at once.
    const qint32 printed = qint32(__atomic_load_n(&Block()->status.printed_pages, __ATOMIC_ACQUIRE));
    const quint8 state = State();
    m_pIoWorker->encpwm_DoStartDoc();
    bool reset = false;
    {
        std::lock_guard<std::mutex> lock(g_JobCountMutex);
        if (printed - g_iJobStartCnt == countedBefore && state != PRT_PRINTING && state != kStateNoCountReset) {
            g_iJobCurrentCnt -= countedBefore;
            g_iJobStartCnt = printed;
            reset = true;
        }
    }
    if (reset) {
        qDebug("[RIR][INFO]%s: Print Job Count Reset : Start New Job Print", kFn);
        RecordJob();
    }
}

// The hardware record holds the job counters as they now are.
void CPrintJobWorker::RecordJob()
{
    g_PtrStsMgr->RecordProgress();
}

int CPrintJobWorker::PutJob(CPrintJob *job)
{
    if (job->m_iJobType == JOBTYPE_STARTDOC) {
        std::lock_guard<std::mutex> lock(g_JobCountMutex);
        job->m_iCountedBefore = g_iJobCurrentCnt;
    }
    if (job->m_iJobType == JOBTYPE_PRINTIMAGE) {
        const int copies = static_cast<int>(job->Header().CopyCount);
        {
            std::lock_guard<std::mutex> lock(g_JobCountMutex);
            g_iJobCurrentCnt += copies;
        }
        qDebug("[RIR][INFO]%s:  IMAGE JOB enqued %d CopyCnt = %d", "PutJob", 0, copies);
        // On storage before the channel answers again: an acknowledged copy
        // is printed or, whatever ends, shown as lost.
        RecordJob();
    }
    std::lock_guard<std::mutex> lock(m_JobMutex);
    m_JobList.append(job);
    return 0;
}

CPrintJob *CPrintJobWorker::GetJob()
{
    std::lock_guard<std::mutex> lock(m_JobMutex);
    // Under the list's lock: a job is taken before printing is held, and so
    // is in hand, or stays in the list, where it is counted as kept.
    if (m_JobList.isEmpty() || g_LostCopies.HoldsPrinting())
        return nullptr;
    m_bInHand = true;
    return m_JobList.takeFirst();
}

quint32 CPrintJobWorker::QueuedCopies()
{
    std::lock_guard<std::mutex> lock(m_JobMutex);
    quint32 copies = 0;
    for (const CPrintJob *job : qAsConst(m_JobList)) {
        if (job->m_iJobType == JOBTYPE_PRINTIMAGE)
            copies += job->Header().CopyCount;
    }
    return copies;
}

void CPrintJobWorker::ClearJob()
{
    int count;
    {
        std::lock_guard<std::mutex> lock(m_JobMutex);
        count = m_JobList.size();
        qDeleteAll(m_JobList);
        m_JobList.clear();
    }
    qDebug("[RIR][INFO]%s:  Clear Job Count = %d", "ClearJob", count);
}

bool CPrintJobWorker::IsFullJob()
{
    std::lock_guard<std::mutex> lock(m_JobMutex);
    return m_JobList.size() > JOB_QUEUE_FULL;
}

int CPrintJobWorker::GetJobCnt()
{
    std::lock_guard<std::mutex> lock(m_JobMutex);
    return m_JobList.size();
}
