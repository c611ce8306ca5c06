// job_parser_globals.h - the print server's flags and counters that the
// command parsers write and the job worker, the maintenance tick and the
// log handler read.
//
// They are written from the parsing threads (main thread for the TCP
// channels, the USB reader thread for the USB channel) and read from the job
// worker and the print data thread, so the integer ones are atomic; they read
// and assign like plain integers. The stop request g_bStopPrint lives in
// stop_flag.h.
#ifndef TAVOLIN_JOB_PARSER_GLOBALS_H
#define TAVOLIN_JOB_PARSER_GLOBALS_H

#include <QString>

#include <atomic>
#include <cstdint>
#include <mutex>

#include "stop_flag.h"

// The edition (APPCONFIG/VENDOR) whose main screen is the Ukt screen: it
// prints with a fixed quality and reports the lowest ink for all colours.
#define VENDOR_UKT              2

extern std::atomic<int32_t> g_iPausePrinting;             // command 23: 1 pause, 0 resume
extern std::atomic<int32_t> g_iPausePrintingMotorFreeze;  // set by the tick's motor-freeze rule
extern std::atomic<int32_t> g_iAlignModeEnabled;          // command 26: alignment print mode
extern std::atomic<int32_t> g_iIfSettingStatus;           // 1 after command 12
extern std::atomic<int32_t> g_iJobCurrentCnt;             // copies queued in the current job
extern std::atomic<int32_t> g_iJobStartCnt;               // printed_pages at the last current-job reset
extern std::atomic<int32_t> g_iJobTotalStartCnt;          // printed_pages at the last total reset
// Held by whatever changes the job counters above together or reads them
// as one: a parser counts a page as it queues it while the job worker may
// be starting a new document, and a reset between a check and its stores
// would lose that page's count.
extern std::mutex g_JobCountMutex;
extern std::atomic<uint8_t> g_logEnabled;                 // log to file (set by the log save)
// A text that a parser writes (the USB parser in its reader thread) and the
// main thread reads: every access takes its lock, so none can race (a
// std::mutex, which the thread sanitizer sees).
class CLockedText
{
public:
    CLockedText &operator=(const QString &text)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Text = text;
        return *this;
    }
    operator QString() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Text;
    }
    bool operator==(const QString &text) const { return QString(*this) == text; }
    bool isEmpty() const { return QString(*this).isEmpty(); }
    void clear() { *this = QString(); }

private:
    mutable std::mutex m_Mutex;
    QString m_Text;
};

extern CLockedText g_fwversionToUpdate;                   // version to record after an update

#endif  // TAVOLIN_JOB_PARSER_GLOBALS_H
