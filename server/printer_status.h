// printer_status.h - printer, ink and paper state, and the ink bookkeeping.
//
// The driver keeps raw state in the shared block: the printer state byte,
// error bits, drop counts per colour, the pen's identity and gauges, and six
// hardware counters. CPrinterStatus turns the error bits into the printer,
// ink and paper state bytes that the status replies carry, and keeps the ink
// accounting across power cycles and pen changes in two record files:
//
//   "/opt2/prj/InkDropData.bin"  up to ten 20-byte records, oldest first, one
//                                per pen seen: id, cyan, magenta and yellow
//                                drop counts, new-pen flag (little-endian u32)
//   "/opt2/prj/HwInfo.bin"       one 28-byte record: the job word (below),
//                                then the block's printed_pages, cut_count,
//                                hw_word, paper_length_1, paper_length_2 and
//                                roll_low; after it the job's copies (below)
//                                and the page counter at the last cut
//
// The job word records the current job as the record was written:
// HW_JOB_MARK in its top byte, the copies of the job printed so far in bits
// 12..23 and the copies queued in bits 0..11 (each at most 4095); 0 when no
// job has copies. The two words after the record hold the same two counts
// whole (a page may ask for 65535 copies, a job hold more); a file of 28
// bytes, as earlier servers wrote it, has the job word only.
//
// The driver counts a page when its last pass is done and cuts it off later
// (with the next page's first feed, or at the job's end). Pages counted
// after the last cut are still on the paper: a driver that starts (a board
// started again) pulls the paper back to a page's start and prints over
// them, so they are not known to be printed, and their copies are lost with
// the ones never printed (the page counter keeps them: it counted them).
//
// The counters are the driver's: it counts pages and cuts, and the record
// follows it. The record is written as soon as the driver's page counter or
// its cut counter moves (CCounterWatch: a page is counted before its piece
// is cut), when a page is queued (before its channel answers again, so that
// an acknowledged copy is always in it) and when the job counters start
// again; besides, when the
// printer state changes and when the driver asks. A server started over a
// driver that has counted (it goes on printing while a server is started
// again) keeps the driver's counters and takes only the job from the
// record; over a driver that has not (the board started too) the record
// gives both. What the job then owes and nobody prints is shown as lost
// (lost_copies.h).
//
// Both are replaced whole, never rewritten in place (tavo::replaceFile): a
// power cut leaves the old records or the new ones. A file error is logged
// and the step goes on with what the block holds; the driver's request to
// save the counters stays set until a save has succeeded.
//
// Limitations: on the private block (no driver) the printer is never
// promoted to ready; the state bytes are derived in the main thread (and the
// status replies of the USB channel, under the status lock) and written to
// the block without a lock, as every other writer of the block does. The
// hardware record is written from any thread, under its own lock.
#ifndef TAVOLIN_PRINTER_STATUS_H
#define TAVOLIN_PRINTER_STATUS_H

#include <QtGlobal>

#include <cstddef>
#include <mutex>

#include "shared_printer_info.h"

#define INK_DROP_DATA_PATH      "/opt2/prj/InkDropData.bin"
#define HW_INFO_PATH            "/opt2/prj/HwInfo.bin"
#define INK_DROP_MAX_RECORDS    10
#define HW_JOB_MARK             0x5Au       // top byte of a job word
#define HW_JOB_COPIES_MAX       0xFFFu      // what the job word's fields hold
#define INK_DROPS_PER_LEVEL     153000000u      // drops one gauge level stands for
#define INK_DROP_LOAD_EMPTY     1800000000u     // a restored count above this is an empty pen
#define PEN_ID_KEEP_MASK        0x3FFFFFFFu     // a new pen is stored without its two top bits
#define ROLL_NEAR_END_MM        22000u
#define ROLL_NEAR_END_VOTE_MM   20000u          // ballot edition, QA byte 110 at 0
#define VENDOR_QAL_VOTE         5               // the ballot edition
#define QA_VOTE_ROLL_LIMIT      49              // qa[49], QA byte 110: ballot roll limit in 1000 mm

// Paper state byte.
#define PAPER_STATE_EMPTY       0
#define PAPER_STATE_NORMAL_1    1
#define PAPER_STATE_NORMAL      2
#define PAPER_STATE_LOAD_ERR    3
#define PAPER_STATE_EJECT_ERR   4
#define PAPER_STATE_NEAR_END    5
#define PAPER_STATE_JAM         6

// Ink state byte.
#define INK_STATE_NO_PEN        0
#define INK_STATE_NORMAL        1
#define INK_STATE_EMPTY         2
#define INK_STATE_PEN_COMM      3
#define INK_STATE_REJECTED      4

// Printer state 15: printing paused while the mechanism cools down.
#define PRT_PAUSED_PRINTING     15

#pragma pack(push, 1)
// One record of InkDropData.bin.
struct _InkDropRecord_ {
    quint32 PenId;
    quint32 CyanDrops;
    quint32 MagentaDrops;
    quint32 YellowDrops;
    quint32 NewPen;
};

// HwInfo.bin.
struct _HwInfoRecord_ {
    quint32 Reserved;
    quint32 PrintedPages;
    quint32 CutCount;
    quint32 HwWord;
    quint32 PaperLength1;
    quint32 PaperLength2;
    quint32 RollLow;
};

// The job's copies after the record in HwInfo.bin, and the page counter as
// the driver's last cut found it (a file without it has every page cut).
struct _HwJobCopies_ {
    quint32 Queued;
    quint32 Printed;
    quint32 PagesAtCut;
};
#pragma pack(pop)

#define HW_INFO_FILE_SIZE       int(sizeof(_HwInfoRecord_) + sizeof(_HwJobCopies_))

static_assert(sizeof(_InkDropRecord_) == 20, "_InkDropRecord_ size");
static_assert(offsetof(_InkDropRecord_, CyanDrops) == 4, "_InkDropRecord_.CyanDrops");
static_assert(offsetof(_InkDropRecord_, MagentaDrops) == 8, "_InkDropRecord_.MagentaDrops");
static_assert(offsetof(_InkDropRecord_, YellowDrops) == 12, "_InkDropRecord_.YellowDrops");
static_assert(offsetof(_InkDropRecord_, NewPen) == 16, "_InkDropRecord_.NewPen");
static_assert(sizeof(_HwInfoRecord_) == 28, "_HwInfoRecord_ size");
static_assert(offsetof(_HwInfoRecord_, PrintedPages) == 4, "_HwInfoRecord_.PrintedPages");
static_assert(offsetof(_HwInfoRecord_, RollLow) == 24, "_HwInfoRecord_.RollLow");

class CPrinterStatus
{
public:
    CPrinterStatus();

    // Paper, ink and printer state bytes of the block from its error bits.
    void status_update_from_error_bit(_Printer *p);
    // Held while the paper and ink bytes are derived and read: the maintenance
    // tick and the status requests of every channel (the USB reader has a
    // thread of its own) derive them.
    std::recursive_mutex &StatusLock() { return m_StatusLock; }
    // The step of the maintenance tick.
    void update_printer_status();

    void loadHwInfo();
    void saveHwInfo();
    // Writes the hardware record when the driver's page counter or the job
    // counters moved since the last one was written (any thread).
    void RecordProgress();
    // Held while the record is written, and by whoever puts other counters
    // under the block the record is taken from (the device coming back).
    std::recursive_mutex &RecordLock() { return m_RecordLock; }
    // The six counters and the ink totals of a block the driver counted in
    // (the region of a device that went away) into the block in use.
    void RestoreCounters(const struct printer_info &from);
    // Pages the driver that left `gone` counted and did not cut (none when
    // the printer does not cut); they are forgotten once asked for.
    quint32 PagesNotCut(const struct printer_info &gone);
    // The factory hub's ink data reset (device sub-command 32): the drop
    // counts of the installed pen and the six hardware counters start again
    // from 0 (with an ink-empty error that the counts raised), the records
    // of other pens are forgotten, and both files are written anew to say
    // so, so that no later save brings the old figures back.
    void ResetInkData();

    // 1 when a new record was started from the pen's gauges, -1 otherwise.
    int loadInkDropData();
    void SaveInkDropDataVer2(quint32 id, quint32 cyan, quint32 magenta, quint32 yellow,
                             quint32 newPen);
    // The older writer: rewrites the current pen's record or appends one,
    // with no limit on the number of records.
    void saveInkDropData();

    // Set bits among bits 0..9 of a gauge word.
    int hp_get_count_from_guage(quint32 gauge);
    bool IsUpdateDropCount();
    bool IsPossiblePrint(_Printer *p);

private:
    _InkDropRecord_ m_DropRecord;
    quint32 m_uLastPenId = 0;
    quint8 m_ucLastState = 0;
    quint32 m_uLastDrop[3] = {0, 0, 0};
    quint32 m_uLastErrorBits = 0;       // error bits the derivation last saw
    // The job's copies as the last record written (or read) holds them.
    quint32 m_uJobQueued = 0;
    quint32 m_uJobPrinted = 0;
    // The counters of the last record written or read (its words 1..6).
    quint32 m_uLastCounters[6] = {0, 0, 0, 0, 0, 0};
    // The cut counter as last seen, and the page counter as it stood then;
    // the latter as the last record holds it.
    bool m_bCutsSeen = false;
    quint32 m_uCutsSeen = 0;
    quint32 m_uPagesAtCut = 0;
    quint32 m_uRecordedPagesAtCut = 0;
    void SeeCuts();
    // The record of the block's counters and the job, as saveHwInfo writes
    // it but without answering the driver's request; false when it failed.
    bool WriteRecord();
    bool CountersChanged() const;
    std::recursive_mutex m_StatusLock;
    mutable std::recursive_mutex m_RecordLock;  // m_uJob*, m_uLastCounters and the file
};

extern CPrinterStatus *g_PtrStsMgr;

#endif  // TAVOLIN_PRINTER_STATUS_H
