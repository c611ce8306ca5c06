// print_job.h - one unit of work for the job worker.
//
// Every print-related request that a channel accepts becomes a CPrintJob,
// created with new by the channel and deleted by the worker after it has
// carried it out (or by ClearJob). A page job owns its own copy of the
// page's pixels and the page settings built from them; a network job owns
// copies of the two network records; the other types own nothing.
#ifndef TAVOLIN_PRINT_JOB_H
#define TAVOLIN_PRINT_JOB_H

#include <QtGlobal>

#include "protocol.h"
#include "shared_printer_info.h"

class CPageSettings;

// Job types.
#define JOBTYPE_PRINTIMAGE      0   // print one page
#define JOBTYPE_STARTDOC        1   // start of a document: the job-start record
#define JOBTYPE_ENDDOC          2   // end of a document: the job-end record
#define JOBTYPE_DOWNLOAD        3   // a downloaded picture's page, in state 14
#define JOBTYPE_SETWIFICONFIG   4   // network settings
                                    // 5 and above: deleted unhandled

// Copies one page may ask for: the panels' copies field holds 16 bits. A
// page asking for none is printed once, as the driver prints it; one asking
// for more is refused.
#define PAGE_MAX_COPIES         65535u

class CPrintJob
{
public:
    // A job of the given type without page settings or pixels.
    explicit CPrintJob(qint32 type);
    // A page job: copies header.Size bytes of pixels, then builds its page
    // settings from the copy (which claims a print buffer and, as wait
    // allows, waits for one). local: the page came on the local channel
    // (port 9999). A copy count of 0 is taken as 1; one above
    // PAGE_MAX_COPIES leaves the job without page settings
    // (DeleteUnclaimedPageJob then deletes it).
    CPrintJob(const quint8 *pixels, _ImagePrintHeader_ header, bool local, bool convertOnly,
              ClaimWait wait = CLAIM_WAITS);
    // A network job: copies both records.
    CPrintJob(const _Interface_Settings_ *ifSettings, const _Interface_WiFi_Extra_Settings_ *wifi);
    ~CPrintJob();

    CPrintJob(const CPrintJob &) = delete;
    CPrintJob &operator=(const CPrintJob &) = delete;

    // The page's header as received (page jobs).
    const _ImagePrintHeader_ &Header() const { return m_Header; }

    // Fields, in this order.
    CPageSettings *m_pPageSettings = nullptr;   // page jobs; owned
    _Interface_Settings_ m_IfSettings;          // network jobs
    _Interface_WiFi_Extra_Settings_ m_WiFiSettings;  // network jobs
    qint32 m_iJobType;
    quint8 *m_pPixels = nullptr;                // page jobs: own copy (malloc); owned
    qint32 m_iCountedBefore = 0;                // start of a document: copies counted as it was queued

private:
    _ImagePrintHeader_ m_Header;
};

// A page job whose page got no print buffer (the claim failed: no print area,
// a stop request during the wait, a page too big; or the settings left the
// page without rows or columns) must not be queued: it would count copies
// that never print and reach the converter without a buffer. Every channel
// that builds page jobs passes them here first: such a job is deleted with a
// log line and true is returned; any other job is left to the caller.
bool DeleteUnclaimedPageJob(CPrintJob *job);

#endif  // TAVOLIN_PRINT_JOB_H
