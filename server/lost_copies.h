// lost_copies.h - copies that were queued and will not be printed.
//
// A copy is acknowledged once its page is queued: the job counters of the
// job status count it (g_iJobCurrentCnt), and the hardware record holds it
// before the channel answers its next request (CPrinterStatus). From then
// on it is printed once, or it is shown as lost: command 9 carries
// STATUS_ERR_COPIES_LOST and their number, the short status reply
// PRN_ERR_COPIES_LOST, the log one error line naming the job, and the
// panels' status texts say so. Copies are lost
//  - when the print server is started again over a job the record holds
//    with copies the driver does not print: those that were only in the
//    memory of the server that ended, and a page whose print data that
//    server had not finished (its pixels went with it);
//  - when the mechanism's device goes away under the running server (the
//    board started again): the copies handed to its driver and not printed.
//    What reached the paper of a page in flight is not known, and a ticket
//    printed twice is worse than one shown as missing: they are never sent
//    again. Jobs still in the server's queue are kept and printed once the
//    device is back.
// While lost copies are shown, printing is held: queued jobs wait and no
// new page is taken. The operator clears them with command 25 (0), after
// which what is queued prints, or with a stop, which cancels it too. The
// start of a document does not clear them.
//
// A server started over a driver that still prints an earlier server's job
// holds printing too until the driver has done what it can of that job:
// complete pages are printed to the end of their copies; once only pages
// whose print data are not complete are left, the driver is told to stop
// (it would wait for their swaths without end). Then the job is reckoned.
//
// Limitations: the count is of copies; which pages they were is in the log
// of the run that lost them, not here. Everything but the counters' reads
// runs in the main thread (the tick and the parsers of the TCP channels).
#ifndef TAVOLIN_LOST_COPIES_H
#define TAVOLIN_LOST_COPIES_H

#include <QtGlobal>

#include <atomic>

struct printer_info;

class CLostCopies
{
public:
    // Copies shown as lost; 0 when none are.
    quint32 Count() const { return m_uLost.load(); }
    bool Shown() const { return Count() != 0; }

    // True while nothing is to be printed: lost copies are shown, an earlier
    // server's job is still in the driver, or the device has gone and is not
    // yet ready again.
    bool HoldsPrinting() const;
    // The device went away (true) and is ready again (false).
    void HoldForDevice(bool hold) { m_bDeviceAway = hold; }
    // Why printing is held, for a log line; empty while it is not.
    const char *HoldReason() const;

    // The copies of the current job that are neither printed nor queued in
    // the server (queuedCopies) are lost: shown, with one error line naming
    // the job and `why`. Nothing when there are none.
    void Reckon(quint32 printedPages, quint32 queuedCopies, const char *why);
    // The operator has seen them (command 25 with 0, or a stop).
    void Clear();
    // Nothing shown, followed or held, as at start (tests, fuzz inputs).
    void Reset();

    // Start-up over a driver that may still print an earlier server's job:
    // printing is held until Follow() finds the driver done with it.
    void FollowEarlierJob();
    bool FollowsEarlierJob() const { return m_bEarlierJob.load(); }
    // The tick's step while an earlier server's job is followed.
    void Follow(struct printer_info *p);

    // Copies the current job owes: queued and not printed (0 when none).
    static quint32 OwedCopies(quint32 printedPages);
    // Pages the driver counted that the current job is not to count as
    // printed (they were not cut off when its board went away): the job's
    // start moves past them, as far as the job printed. Returns how many.
    static quint32 UncountPages(quint32 printedPages, quint32 pages);
    // The job counters start again from the block's page counter, counting
    // the copies still to print (keep) as queued: what the operator's reset
    // leaves outstanding stays acknowledged.
    static void RestartJobCounters(quint32 printedPages, quint32 keep);

private:
    std::atomic<quint32> m_uLost{0};
    std::atomic<bool> m_bEarlierJob{false};
    std::atomic<bool> m_bDeviceAway{false};
    // Pages the driver can not complete, as the last tick saw them: the
    // stop goes out once the same ones are seen on two ticks.
    quint8 m_ucStuck = 0;
    bool m_bStopSent = false;
};

extern CLostCopies g_LostCopies;

#endif  // TAVOLIN_LOST_COPIES_H
