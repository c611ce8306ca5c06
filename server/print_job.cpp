/*
 * Creates and frees print jobs. Each constructor first delegates to the typed one, which zeroes
 * the network records and the header. A page job then checks its copy count, copies the pixels
 * into a page buffer and builds its page settings from that copy. The destructor releases both.
 * DeleteUnclaimedPageJob removes page jobs left without a print buffer before they are queued.
 */
#include "print_job.h"

#include "large_buffer.h"
#include "page_settings.h"

#include <QDebug>

#include <cstdlib>
#include <cstring>

CPrintJob::CPrintJob(qint32 type)
    : m_iJobType(type)
{
    std::memset(&m_IfSettings, 0, sizeof(m_IfSettings));
    std::memset(&m_WiFiSettings, 0, sizeof(m_WiFiSettings));
    std::memset(&m_Header, 0, sizeof(m_Header));
}

CPrintJob::CPrintJob(const quint8 *pixels, _ImagePrintHeader_ header, bool local, bool convertOnly,
                     ClaimWait wait)
    : CPrintJob(JOBTYPE_PRINTIMAGE)
{
    // The copies are counted into the job counters and sent to the driver:
    // a count it cannot mean would make both untrue.
    if (header.CopyCount == 0) {
        qDebug("[RIR][WARN]%s: copy count 0: the page is printed once", "CPrintJob");
        header.CopyCount = 1;
    } else if (header.CopyCount > PAGE_MAX_COPIES) {
        qDebug("[RIR][ERROR]%s: copy count %u is above %u: page refused", "CPrintJob",
               header.CopyCount, PAGE_MAX_COPIES);
        // The header is kept so the log line in DeleteUnclaimedPageJob can give the page's size.
        // With no page settings, that function deletes the job.
        m_Header = header;
        return;
    }
    m_Header = header;
    m_pPixels = static_cast<quint8 *>(TakePageBuffer(header.Size));
    // On a failed buffer the job has no page settings either, so DeleteUnclaimedPageJob deletes
    // it.
    if (m_pPixels == nullptr) {
        qDebug("[RIR][ERROR]%s: no memory for %u pixel bytes", "CPrintJob", header.Size);
        return;
    }
    std::memcpy(m_pPixels, pixels, header.Size);
    m_pPageSettings = new CPageSettings(m_pPixels, header, local, convertOnly, wait);
}

CPrintJob::CPrintJob(const _Interface_Settings_ *ifSettings, const _Interface_WiFi_Extra_Settings_ *wifi)
    : CPrintJob(JOBTYPE_SETWIFICONFIG)
{
    m_IfSettings = *ifSettings;
    m_WiFiSettings = *wifi;
}

CPrintJob::~CPrintJob()
{
    // Page and download jobs own these; the other types hold none.
    delete m_pPageSettings;
    GivePageBuffer(m_pPixels);
}

bool DeleteUnclaimedPageJob(CPrintJob *job)
{
    // A null job and a job of any other type are left to the caller.
    if (job == nullptr || job->m_iJobType != JOBTYPE_PRINTIMAGE)
        return false;
    // The job is deleted when it has no page settings or its settings hold no print buffer.
    if (job->m_pPageSettings != nullptr && job->m_pPageSettings->PrintBuffer() != nullptr)
        return false;
    qDebug("[RIR][ERROR]%s: page %u x %u has no print buffer: job deleted, not queued", __FUNCTION__,
           job->Header().Width, job->Header().Height);
    delete job;
    return true;
}
