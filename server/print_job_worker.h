// print_job_worker.h - the queue of print jobs and the thread that runs them.
//
// One CPrintJobWorker (g_PrintJobMgr) is created at start-up and lives as
// long as the program. The channels queue jobs with PutJob from their
// threads; the worker takes them oldest first. The job list is the only
// state guarded by the mutex. The queue is also the print server's flow
// control: the short status reply refuses pages while more than
// JOB_QUEUE_FULL jobs wait.
//
// run() takes the jobs while no pause is set, printing is not held (lost
// copies shown, an earlier server's job in the driver, the device gone:
// lost_copies.h) and the printer is ready or printing: start and end of a
// document go to the driver as records, a page goes through the page
// pipeline of the embedded CImagePrintThread, which returns when the page's
// print data are written; so does a download job's page, in state 14. A
// page's copies are in the hardware record before PutJob returns.
#ifndef TAVOLIN_PRINT_JOB_WORKER_H
#define TAVOLIN_PRINT_JOB_WORKER_H

#include <QList>
#include <QThread>

#include <atomic>
#include <mutex>

#include "image_print_thread.h"
#include "print_job.h"

class CEncPwmIOWorker;

// The queue counts as full with more than this many jobs.
#define JOB_QUEUE_FULL          3

class CPrintJobWorker : public QThread
{
    Q_OBJECT

public:
    explicit CPrintJobWorker(QObject *parent = nullptr);
    // Ends run() (after the job in hand) and deletes the queued jobs.
    ~CPrintJobWorker() override;

    // Appends a job (page jobs add their copies to g_iJobCurrentCnt first);
    // never refuses one; returns 0. The worker owns the job from here on.
    int PutJob(CPrintJob *job);
    // Removes and returns the oldest job (the job in hand), or nullptr when
    // there is none or printing is held (g_LostCopies).
    CPrintJob *GetJob();
    // The copies of the page jobs in the list.
    quint32 QueuedCopies();
    // A job taken by GetJob is being carried out (in run()).
    bool JobInHand() const { return m_bInHand.load(); }
    // Deletes every queued job; a job being carried out is not affected.
    void ClearJob();
    // More than JOB_QUEUE_FULL jobs queued.
    bool IsFullJob();
    // Number of queued jobs.
    int GetJobCnt();

    CImagePrintThread &ImagePrint() { return m_ImagePrint; }

    // Ends the run loop after the job it carries out and waits for it; the
    // queue and the pipeline stay (the destructor does this first).
    void Quit();

    // Where the document records go: the program's device client unless a
    // test gives its own.
    CEncPwmIOWorker *m_pIoWorker;

protected:
    void run() override;

private:
    void RunJob(CPrintJob *job);
    void StartDocument(qint32 countedBefore);
    void RunDownload(CPrintJob *job);
    static void RecordJob();

    QList<CPrintJob *> m_JobList;   // oldest first
    // Guards m_JobList. A pthread mutex, which the thread sanitizer
    // understands (QMutex it does not).
    std::mutex m_JobMutex;
    CImagePrintThread m_ImagePrint; // the page pipeline; starts its print data thread
    std::atomic<bool> m_bQuit{false};
    std::atomic<bool> m_bInHand{false};
};

extern CPrintJobWorker *g_PrintJobMgr;

#endif  // TAVOLIN_PRINT_JOB_WORKER_H
