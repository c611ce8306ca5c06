#include "print_job_worker.h"

#include "job_parser_globals.h"

#include <QDebug>
#include <QMutexLocker>

CPrintJobWorker *g_PrintJobMgr = nullptr;

CPrintJobWorker::CPrintJobWorker(QObject *parent)
    : QThread(parent)
{
}

CPrintJobWorker::~CPrintJobWorker()
{
    qDeleteAll(m_JobList);
}

int CPrintJobWorker::PutJob(CPrintJob *job)
{
    if (job->m_iJobType == JOBTYPE_PRINTIMAGE) {
        const int copies = static_cast<int>(job->Header().CopyCount);
        g_iJobCurrentCnt += copies;
        qDebug("[RIR][INFO]%s:  IMAGE JOB enqued %d CopyCnt = %d", "PutJob", 0, copies);
    }
    QMutexLocker lock(&m_JobMutex);
    m_JobList.append(job);
    return 0;
}

CPrintJob *CPrintJobWorker::GetJob()
{
    QMutexLocker lock(&m_JobMutex);
    return m_JobList.isEmpty() ? nullptr : m_JobList.takeFirst();
}

void CPrintJobWorker::ClearJob()
{
    int count;
    {
        QMutexLocker lock(&m_JobMutex);
        count = m_JobList.size();
        qDeleteAll(m_JobList);
        m_JobList.clear();
    }
    qDebug("[RIR][INFO]%s:  Clear Job Count = %d", "ClearJob", count);
}

bool CPrintJobWorker::IsFullJob()
{
    QMutexLocker lock(&m_JobMutex);
    return m_JobList.size() > JOB_QUEUE_FULL;
}

int CPrintJobWorker::GetJobCnt()
{
    QMutexLocker lock(&m_JobMutex);
    return m_JobList.size();
}
