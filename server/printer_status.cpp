#include "printer_status.h"

#include "enc_pwm_io_worker.h"
#include "job_parser_globals.h"
#include "protocol_ink.h"
#include "protocol_records.h"
#include "record_file.h"
#include "settings_app.h"
#include "tavo_path.h"

#include <QByteArray>
#include <QDebug>
#include <QFile>

#include <cstring>
#include <limits>

CPrinterStatus *g_PtrStsMgr = new CPrinterStatus();

namespace {

const int kDropRecordSize = int(sizeof(_InkDropRecord_));
const int kHwInfoSize = int(sizeof(_HwInfoRecord_));

_Printer *block()
{
    return g_SharedPrinterInfo->m_pPrinter;
}

bool printLogs(const _Printer *p)
{
    return p->qa.qa[QA_DEBUG] & QA_DEBUG_PRINT;
}

_InkDropRecord_ recordAt(const QByteArray &data, int index)
{
    _InkDropRecord_ r;
    std::memcpy(&r, data.constData() + index * kDropRecordSize, sizeof(r));
    return r;
}

QByteArray recordBytes(const _InkDropRecord_ &r)
{
    return QByteArray(reinterpret_cast<const char *>(&r), kDropRecordSize);
}

// The ink totals file as the savers find it: its bytes, its whole records
// and the index of the pen's record among them (-1 when it has none).
struct DropFile {
    QByteArray data;
    int count = 0;
    int found = -1;
};

// False, logged under `caller`, when the file can be neither opened (it is
// created when missing) nor read.
bool readDropFile(const char *caller, quint32 penId, DropFile &drops)
{
    const QString logical = QStringLiteral(INK_DROP_DATA_PATH);
    QFile file(tavo::path(logical));
    if (!file.open(QIODevice::ReadWrite)) {
        qDebug("[RIR][ERROR]%s:  Can not save file %s", caller, qPrintable(logical));
        return false;
    }
    drops.data = file.readAll();
    const bool readFailed = file.error() != QFileDevice::NoError;
    file.close();
    if (readFailed) {
        qDebug("[RIR][ERROR]%s:  Can not save file %s", caller, qPrintable(logical));
        return false;
    }
    drops.count = drops.data.size() / kDropRecordSize;
    drops.found = -1;
    for (int i = 0; i < drops.count && drops.found < 0; ++i) {
        if (recordAt(drops.data, i).PenId == penId)
            drops.found = i;
    }
    return true;
}

void writeDropFile(const char *caller, const QByteArray &data)
{
    const QString logical = QStringLiteral(INK_DROP_DATA_PATH);
    if (!tavo::replaceFile(logical, data))
        qDebug("[RIR][ERROR]%s:  Can not save file %s", caller, qPrintable(logical));
}

// The block's pen whose record would be written now.
_InkDropRecord_ currentPen(const _Printer *p)
{
    _InkDropRecord_ r;
    r.PenId = p->pen.pen_id;
    r.CyanDrops = p->status.drop_total[INK_C];
    r.MagentaDrops = p->status.drop_total[INK_M];
    r.YellowDrops = p->status.drop_total[INK_Y];
    r.NewPen = p->status.new_pen;
    return r;
}

// A counter of the block, one atomic word. (Through a pointer or the field
// itself: a reference to a packed field would be bound to a copy.)
quint32 loadCounter(const quint32 *word)
{
    return __atomic_load_n(word, __ATOMIC_ACQUIRE);
}

void storeCounter(quint32 *word, quint32 value)
{
    __atomic_store_n(word, value, __ATOMIC_RELEASE);
}

#define LOAD_FIELD(field) __atomic_load_n(&(field), __ATOMIC_ACQUIRE)

// The current job: its copies queued and those printed so far (at most as
// many as were queued); none while no copy is counted.
struct JobCopies {
    quint32 queued = 0;
    quint32 printed = 0;
};

JobCopies jobCopies(const _Printer *p)
{
    qint64 queued = 0, printed = 0;
    {
        std::lock_guard<std::mutex> lock(g_JobCountMutex);
        queued = g_iJobCurrentCnt;
        printed = qint32(LOAD_FIELD(p->status.printed_pages) - quint32(g_iJobStartCnt.load()));
    }
    if (queued <= 0)
        return JobCopies();
    return JobCopies{quint32(queued), quint32(qBound<qint64>(0, printed, queued))};
}

// The job word: the counts as far as its fields hold them.
quint32 jobWord(const JobCopies &job)
{
    if (job.queued == 0)
        return 0;
    const quint32 q = qMin(job.queued, HW_JOB_COPIES_MAX);
    const quint32 done = qMin(job.printed, HW_JOB_COPIES_MAX - 1);
    return (HW_JOB_MARK << 24) | (done << 12) | q;
}

// The job a file holds: the whole counts after the record when they agree
// with its job word (an earlier server rewrote only the record and left
// older counts behind it), else the word's own fields.
JobCopies jobOfFile(const _HwInfoRecord_ &r, const QByteArray &tail)
{
    if ((r.Reserved >> 24) != HW_JOB_MARK)
        return JobCopies();
    JobCopies fromWord{r.Reserved & HW_JOB_COPIES_MAX, (r.Reserved >> 12) & HW_JOB_COPIES_MAX};
    if (tail.size() >= int(offsetof(_HwJobCopies_, PagesAtCut))) {
        _HwJobCopies_ whole;
        std::memcpy(&whole, tail.constData(), offsetof(_HwJobCopies_, PagesAtCut));
        const JobCopies full{whole.Queued, whole.Printed};
        if (jobWord(full) == r.Reserved)
            return full;
    }
    return fromWord;
}

// The page counter at the driver's last cut as a file holds it: pages
// counted after it were not cut. A file without it (an earlier server's),
// or one that cannot be right, has every page cut.
quint32 pagesAtCutOfFile(const _HwInfoRecord_ &r, const QByteArray &tail)
{
    if (tail.size() < int(sizeof(_HwJobCopies_)))
        return r.PrintedPages;
    _HwJobCopies_ whole;
    std::memcpy(&whole, tail.constData(), sizeof(whole));
    return whole.PagesAtCut <= r.PrintedPages ? whole.PagesAtCut : r.PrintedPages;
}

// The six counters HwInfo.bin keeps, in the record's order. The driver
// writes them while other threads of the print server read them: every
// access is one atomic word.
quint32 *hwCounters(struct status_area &st, int i)
{
    // Word-aligned in the block; the packed layout only keeps the compiler
    // from knowing it.
    static const size_t offsets[6] = {
        offsetof(struct status_area, printed_pages),  offsetof(struct status_area, cut_count),
        offsetof(struct status_area, hw_word),        offsetof(struct status_area, paper_length_1),
        offsetof(struct status_area, paper_length_2), offsetof(struct status_area, roll_low)};
    return reinterpret_cast<quint32 *>(reinterpret_cast<char *>(&st) + offsets[i]);
}

const quint32 *hwCounters(const struct status_area &st, int i)
{
    return hwCounters(const_cast<struct status_area &>(st), i);
}

_HwInfoRecord_ hwRecordOf(const _Printer *p, const JobCopies &job)
{
    _HwInfoRecord_ r;
    r.Reserved = jobWord(job);
    quint32 *words = &r.PrintedPages;
    for (int i = 0; i < 6; ++i)
        words[i] = loadCounter(hwCounters(p->status, i));
    return r;
}

void setHwCounters(struct status_area &st, const _HwInfoRecord_ &r)
{
    const quint32 *words = &r.PrintedPages;
    for (int i = 0; i < 6; ++i)
        storeCounter(hwCounters(st, i), words[i]);
}

// The six counters HwInfo.bin keeps, as a missing file leaves them.
void zeroHwCounters(struct status_area &st)
{
    for (int i = 0; i < 6; ++i)
        storeCounter(hwCounters(st, i), 0);
}

// The driver has counted in this block: a server loaded a record into it
// before, or it has printed since. A driver that has just started has
// counted nothing, and roll_low alone (the roll's end) is no count of it.
bool driverHasCounted(const struct status_area &st)
{
    for (int i = 0; i < 5; ++i) {
        if (loadCounter(hwCounters(st, i)) != 0)
            return true;
    }
    return false;
}

// The record and the job's copies go over the file's first bytes; a longer
// file keeps the rest.
bool storeHwRecord(const _HwInfoRecord_ &r, const JobCopies &job, quint32 pagesAtCut)
{
    const _HwJobCopies_ copies{job.queued, job.printed, pagesAtCut};
    const QByteArray bytes = QByteArray(reinterpret_cast<const char *>(&r), kHwInfoSize)
                             + QByteArray(reinterpret_cast<const char *>(&copies), sizeof(copies));
    return tavo::replaceFileHead(QStringLiteral(HW_INFO_PATH), bytes);
}

// The printer cuts its pages off (CUTTINGOPT is not "no cut").
bool printerCuts()
{
    std::lock_guard<std::recursive_mutex> store(settings_app::StoreLock());
    return g_AppConfig.m_iCuttingOpt != PS_CUT_NONE;
}

// The printer is only declared ready on the driver's block: the private
// block stands for a printer without a driver.
bool mayBecomeReady(const _Printer *p)
{
    return !(g_SharedPrinterInfo->IsPrivateBlock() && p == g_SharedPrinterInfo->m_pPrinter);
}

}  // namespace

CPrinterStatus::CPrinterStatus()
{
    std::memset(&m_DropRecord, 0, sizeof(m_DropRecord));
}

void CPrinterStatus::status_update_from_error_bit(_Printer *p)
{
    std::lock_guard<std::recursive_mutex> lock(m_StatusLock);
    struct status_area &st = p->status;
    const quint32 e = st.error_code_bits;

    if (e & ERR_JAM)
        st.paper_state = PAPER_STATE_JAM;
    else if (e & ERR_PAPER_LOAD)
        st.paper_state = PAPER_STATE_LOAD_ERR;
    else if (e & ERR_PAPER_EJECT)
        st.paper_state = PAPER_STATE_EJECT_ERR;
    else if (e & ERR_PAPER_EMPTY)
        st.paper_state = PAPER_STATE_EMPTY;
    else
        st.paper_state = PAPER_STATE_NORMAL;

    // A pen fault names the ink state and leaves the printer state alone.
    bool penFault = true;
    if (e & ERR_NO_PEN)
        st.ink_state = INK_STATE_NO_PEN;
    else if (e & ERR_PEN_REJECTED)
        st.ink_state = INK_STATE_REJECTED;
    else if (e & ERR_INK_EMPTY)
        st.ink_state = INK_STATE_EMPTY;
    else if (e & ERR_PEN_COMM)
        st.ink_state = INK_STATE_PEN_COMM;
    else
        penFault = false;

    if (!penFault) {
        st.ink_state = INK_STATE_NORMAL;
        // One reading of the state, and a change only from what was read:
        // the job worker and the driver change it meanwhile.
        const quint8 state = PrinterState(st);
        if (e != 0) {
            if (state != PRT_MEASURING && state != PRT_CHECKING)
                ChangePrinterState(st, state, PRT_ERROR);
        } else if ((state == PRT_NOT_READY || state == PRT_ERROR)
                   && g_AppConfig.m_iVendor != VENDOR_QAL_VOTE && mayBecomeReady(p)
                   && ChangePrinterState(st, state, PRT_READY)) {
            qDebug("[RIR][INFO]%s: Printer Status Changed %d -> PRT_READY(1)", __FUNCTION__, state);
        }
    }

    if (e != m_uLastErrorBits) {
        qDebug("[RIR][INFO]%s:  Error Code changed : %X -> %X", __FUNCTION__, m_uLastErrorBits, e);
        m_uLastErrorBits = e;
    }
}

void CPrinterStatus::update_printer_status()
{
    std::lock_guard<std::recursive_mutex> lock(m_StatusLock);
    _Printer *p = block();
    struct status_area &st = p->status;
    const bool vote = g_AppConfig.m_iVendor == VENDOR_QAL_VOTE;

    status_update_from_error_bit(p);

    if (st.ink_state == INK_STATE_NORMAL) {
        const int c = calc_ink_percentage(st.drop_total[INK_C]);
        const int m = calc_ink_percentage(st.drop_total[INK_M]);
        const int y = calc_ink_percentage(st.drop_total[INK_Y]);
        const bool low = c < 10 || m < 10 || y < 10;
        const bool zero = c == 0 || m == 0 || y == 0;
        if (low && (vote || zero)) {
            st.error_code_bits |= ERR_INK_EMPTY;
            SetPrinterState(st, PRT_ERROR);
            st.ink_state = INK_STATE_EMPTY;
            if (vote)
                qDebug("[RIR][ERROR]%s:  Printer INK EMPTY\n", __FUNCTION__);
            else
                qDebug("[RIR][ERROR]%s:  Printer INK EMPTY(ZERO)\n", __FUNCTION__);
        }
    }

    if (st.ink_state == INK_STATE_NO_PEN)
        m_uLastPenId = 0;
    if (st.ink_state == INK_STATE_EMPTY && ChangePrinterState(st, PRT_READY, PRT_ERROR)) {
        qDebug("[RIR][ERROR]%s: Printer Empty Ink", __FUNCTION__);
    }

    quint32 rollLimit = ROLL_NEAR_END_MM;
    if (vote) {
        const quint8 thousands = p->qa.qa[QA_VOTE_ROLL_LIMIT];
        rollLimit = thousands ? quint32(thousands) * 1000u : ROLL_NEAR_END_VOTE_MM;
    }
    if (st.roll_low > rollLimit
        && (st.paper_state == PAPER_STATE_NORMAL_1 || st.paper_state == PAPER_STATE_NORMAL))
        st.paper_state = PAPER_STATE_NEAR_END;

    const quint32 penId = p->pen.pen_id;
    if (penId != 0 && penId != m_uLastPenId) {
        if (penId == PEN_ID_NEW_PEN) {
            qDebug("QTSERVER:NEW PEN hp pen changed:%x,%x\n", m_uLastPenId, penId);
            st.drop_total[INK_C] = 0;
            st.drop_total[INK_M] = 0;
            st.drop_total[INK_Y] = 0;
            st.new_pen = 1;
            p->pen.pen_id = penId & PEN_ID_KEEP_MASK;
            SaveInkDropDataVer2(p->pen.pen_id, 0, 0, 0, 1);
        } else {
            qDebug("[RIR][INFO]%s: Pen Changed %x to %x ", __FUNCTION__, m_uLastPenId, penId);
            if (loadInkDropData() == 1) {
                qDebug("[RIR][INFO]%s: New Pen Installed", __FUNCTION__);
                g_PwmIoWorker.encpwm_DoServicing(SVC_MODE_NEW_PEN);
            } else {
                qDebug("[RIR][INFO]%s: Load Installed Pen Information! c_drop_cnt = %d",
                       __FUNCTION__, int(st.drop_total[INK_C]));
            }
        }
        m_uLastPenId = p->pen.pen_id;
    }

    if (PrinterState(st) == m_ucLastState && !IsUpdateDropCount())
        return;
    if (p->pen.pen_id == 0)
        return;

    if (printLogs(p)) {
        qDebug("[RIR][INFO]%s: printer status changed:%d->%d", __FUNCTION__, m_ucLastState,
               PrinterState(st));
        qDebug("[RIR][INFO]%s: ink:%d,paper:%d,usb:%d", __FUNCTION__, st.ink_state,
               st.paper_state, st.usb_status);
    }

    bool saved = false;
    if (PrinterState(st) == PRT_READY && m_ucLastState == PRT_NOT_READY) {
        SaveInkDropDataVer2(p->pen.pen_id, st.drop_total[INK_C], st.drop_total[INK_M],
                            st.drop_total[INK_Y], st.new_pen);
        saved = true;
    } else if (m_ucLastState == PRT_PRINTING || PrinterState(st) == PRT_PAUSED_PRINTING) {
        SaveInkDropDataVer2(p->pen.pen_id, st.drop_total[INK_C], st.drop_total[INK_M],
                            st.drop_total[INK_Y], st.new_pen);
        // The counters follow the page counter (RecordProgress) and the
        // state, not every change of the drop counts.
        if (PrinterState(st) != m_ucLastState && CountersChanged())
            saveHwInfo();
        saved = true;
    }
    if (saved && printLogs(p)) {
        qDebug("[RIR][INFO]%s: INK SAVE PER %d %d %d", __FUNCTION__,
               calc_ink_percentage(m_uLastDrop[INK_C]), calc_ink_percentage(m_uLastDrop[INK_M]),
               calc_ink_percentage(m_uLastDrop[INK_Y]));
        qDebug("[RIR][INFO]%s: finished to print", __FUNCTION__);
    }

    m_ucLastState = PrinterState(st);
    m_uLastDrop[INK_C] = st.drop_total[INK_C];
    m_uLastDrop[INK_M] = st.drop_total[INK_M];
    m_uLastDrop[INK_Y] = st.drop_total[INK_Y];
}

int CPrinterStatus::loadInkDropData()
{
    _Printer *p = block();
    struct status_area &st = p->status;
    const QString logical = QStringLiteral(INK_DROP_DATA_PATH);

    QFile file(tavo::path(logical));
    if (!file.open(QIODevice::ReadWrite)) {
        qDebug("[RIR][ERROR]%s: Failed to File Create and Open : %s", __FUNCTION__,
               qPrintable(logical));
        return -1;
    }
    const QByteArray data = file.readAll();
    file.close();
    const int count = data.size() / kDropRecordSize;
    if (data.size() % kDropRecordSize != 0)
        qDebug("[RIR][ERROR]%s: %s holds %d bytes, not whole records: the last %d are ignored",
               __FUNCTION__, qPrintable(logical), int(data.size()), int(data.size() % kDropRecordSize));
    qDebug("[RIR][INFO]%s: drop file loop size:%d / Count = %d", __FUNCTION__, int(data.size()),
           count);

    int result = -1;
    bool found = false;
    for (int i = 0; i < count && !found; ++i) {
        m_DropRecord = recordAt(data, i);
        if (m_DropRecord.PenId != p->pen.pen_id)
            continue;
        found = true;
        qDebug("[RIR][INFO]%s: found drop data ID:  %x: - [CURRENT]%ud,%ud,%ud:%ud == [SAVED] "
               "%ud,%ud,%ud:%ud \n",
               __FUNCTION__, p->pen.pen_id, st.drop_total[INK_C], st.drop_total[INK_M],
               st.drop_total[INK_Y], st.new_pen, m_DropRecord.CyanDrops,
               m_DropRecord.MagentaDrops, m_DropRecord.YellowDrops, m_DropRecord.NewPen);
        qDebug("[RIR][INFO]%s: gas guage = %X, %X, %X\n", __FUNCTION__, p->pen.gauge_c,
               p->pen.gauge_y, p->pen.gauge_m);
        qDebug("[RIR][INFO]%s: Update Drop Count from Saved Data! \n", __FUNCTION__);
        st.drop_total[INK_C] = m_DropRecord.CyanDrops;
        st.drop_total[INK_M] = m_DropRecord.MagentaDrops;
        st.drop_total[INK_Y] = m_DropRecord.YellowDrops;
        st.new_pen = m_DropRecord.NewPen;
    }

    if (!found) {
        m_DropRecord.PenId = p->pen.pen_id;
        m_DropRecord.CyanDrops = quint32(hp_get_count_from_guage(p->pen.gauge_c)) * INK_DROPS_PER_LEVEL;
        m_DropRecord.MagentaDrops =
            quint32(hp_get_count_from_guage(p->pen.gauge_m)) * INK_DROPS_PER_LEVEL;
        m_DropRecord.YellowDrops =
            quint32(hp_get_count_from_guage(p->pen.gauge_y)) * INK_DROPS_PER_LEVEL;
        m_DropRecord.NewPen = 0;
        st.drop_total[INK_C] = m_DropRecord.CyanDrops;
        st.drop_total[INK_M] = m_DropRecord.MagentaDrops;
        st.drop_total[INK_Y] = m_DropRecord.YellowDrops;
        st.new_pen = m_DropRecord.NewPen;
        SaveInkDropDataVer2(m_DropRecord.PenId, m_DropRecord.CyanDrops, m_DropRecord.MagentaDrops,
                            m_DropRecord.YellowDrops, m_DropRecord.NewPen);
        qDebug("[RIR][INFO]%s: NEW CARTRIDGE INSTALLED!", __FUNCTION__);
        qDebug("[RIR][INFO]%s: New drop data ID:%x:%ud,%ud,%ud:%ud\n", __FUNCTION__,
               m_DropRecord.PenId, m_DropRecord.CyanDrops, m_DropRecord.MagentaDrops,
               m_DropRecord.YellowDrops, m_DropRecord.NewPen);
        result = 1;
    }

    if (st.drop_total[INK_C] > INK_DROP_LOAD_EMPTY || st.drop_total[INK_M] > INK_DROP_LOAD_EMPTY
        || st.drop_total[INK_Y] > INK_DROP_LOAD_EMPTY) {
        st.ink_state = INK_STATE_EMPTY;
        SetPrinterState(st, PRT_ERROR);
        qDebug("[RIR][ERROR]%s: LOAD INK EMPTY ", __FUNCTION__);
    } else if (result != 1) {
        qDebug("[RIR][INFO]%s:  PEN ID = %X", __FUNCTION__, p->pen.pen_id);
        qDebug("[RIR][INFO]%s:  Start RecoverStatus -> Printer Check Status Command ",
               __FUNCTION__);
        g_PwmIoWorker.DoRecoverStatus();
    }
    return result;
}

void CPrinterStatus::SaveInkDropDataVer2(quint32 id, quint32 cyan, quint32 magenta,
                                         quint32 yellow, quint32 newPen)
{
    if (id == 0) {
        qDebug("[RIR][ERROR]%s:  saveInkDropData : printer_write_one == 0!!!!!!!\n", __FUNCTION__);
        return;
    }
    DropFile drops;
    if (!readDropFile(__FUNCTION__, id, drops))
        return;
    QByteArray &data = drops.data;
    const int count = drops.count;
    qDebug("[RIR][INFO]%s: SavedCount = %d", __FUNCTION__, count);

    _InkDropRecord_ record;
    record.PenId = id;
    record.CyanDrops = cyan;
    record.MagentaDrops = magenta;
    record.YellowDrops = yellow;
    record.NewPen = newPen;

    const int found = drops.found;
    const int limitBytes = INK_DROP_MAX_RECORDS * kDropRecordSize;
    if (found >= 0) {
        qDebug("[RIR][INFO]%s: Save Drop Data ID:%x:%ud,%ud,%ud:%ud\n", __FUNCTION__, id, cyan,
               magenta, yellow, newPen);
        qDebug("[RIR][INFO]%s: Found Data", __FUNCTION__);
        data.replace(found * kDropRecordSize, kDropRecordSize, recordBytes(record));
    } else if (data.size() < limitBytes) {
        qDebug("[RIR][INFO]%s: New DropData Added %d", __FUNCTION__, count + 1);
        data.truncate(count * kDropRecordSize);
        data += recordBytes(record);
    } else {
        qDebug("[RIR][INFO]%s: Remove Oldest Data! %d", __FUNCTION__, count - 9);
        const int keep = INK_DROP_MAX_RECORDS - 1;
        data = data.mid((count - keep) * kDropRecordSize, keep * kDropRecordSize);
        data += recordBytes(record);
    }

    qDebug("[RIR][INFO]%s: Save Cnt %d, Save Size %d", __FUNCTION__,
           int(data.size() / kDropRecordSize), int(data.size()));
    writeDropFile(__FUNCTION__, data);
}

void CPrinterStatus::saveInkDropData()
{
    const _InkDropRecord_ record = currentPen(block());
    DropFile drops;
    if (!readDropFile(__FUNCTION__, record.PenId, drops))
        return;
    QByteArray &data = drops.data;
    if (drops.found >= 0) {
        data.replace(drops.found * kDropRecordSize, kDropRecordSize, recordBytes(record));
    } else {
        qDebug("hp pen id mismatch:%x,%x\n", drops.count ? recordAt(data, drops.count - 1).PenId : 0u,
               record.PenId);
        data.truncate(drops.count * kDropRecordSize);
        data += recordBytes(record);
    }
    writeDropFile(__FUNCTION__, data);
}

void CPrinterStatus::loadHwInfo()
{
    std::lock_guard<std::recursive_mutex> record(m_RecordLock);
    struct status_area &st = block()->status;
    const QString logical = QStringLiteral(HW_INFO_PATH);
    QFile file(tavo::path(logical));
    if (!file.open(QIODevice::ReadWrite))
        return;
    const qint64 size = file.size();
    qDebug("hwInfo file size:%d\n", int(size));

    // A driver that goes on counting while the print server is started again
    // is ahead of the record: its counters stay.
    const bool counted = driverHasCounted(st);
    if (counted)
        qDebug("[RIR][INFO]%s: the driver has counted %u pages: its counters are kept", __FUNCTION__,
               LOAD_FIELD(st.printed_pages));
    _HwInfoRecord_ r;
    JobCopies job;
    quint32 pagesAtCut = LOAD_FIELD(st.printed_pages);
    if (size < kHwInfoSize) {
        file.close();
        if (size > 0)
            qDebug("[RIR][ERROR]%s: %s holds %d bytes, less than a record: the counters start from 0",
                   __FUNCTION__, qPrintable(logical), int(size));
        if (!counted)
            zeroHwCounters(st);
        r = hwRecordOf(block(), job);
        pagesAtCut = r.PrintedPages;
        if (!storeHwRecord(r, job, pagesAtCut))
            qDebug("[RIR][ERROR]%s: Failed to write %s", __FUNCTION__, qPrintable(logical));
        qDebug("first write hwInfo data:%x:%d,%d,%d:%d\n", r.Reserved, r.PrintedPages, r.CutCount,
               r.HwWord, r.PaperLength1);
    } else if (file.read(reinterpret_cast<char *>(&r), kHwInfoSize) != kHwInfoSize) {
        // The counters the block holds are kept rather than read from garbage.
        qDebug("[RIR][ERROR]%s: Failed to read %s: %s", __FUNCTION__, qPrintable(logical),
               qPrintable(file.errorString()));
        file.close();
        r.Reserved = 0;
        r.PrintedPages = pagesAtCut;
    } else {
        const QByteArray tail = file.read(sizeof(_HwJobCopies_));
        file.close();
        job = jobOfFile(r, tail);
        pagesAtCut = pagesAtCutOfFile(r, tail);
        if (!counted)
            setHwCounters(st, r);
        qDebug("read hw info:%x:%d,%d,%d:%d\n", r.Reserved, r.PrintedPages, r.CutCount, r.HwWord,
               r.PaperLength1);
    }
    // Over a driver that has just started, the pages the record counted
    // after its last cut were pulled back and printed over: the job did not
    // print them (a driver that has counted on cuts them itself).
    quint32 notCut = 0;
    if (!counted && printerCuts())
        notCut = qMin(r.PrintedPages - pagesAtCut, job.printed);
    // The job the record holds, counted from where the page counter stood
    // as it began: the job status follows the driver from there.
    {
        std::lock_guard<std::mutex> lock(g_JobCountMutex);
        if (job.queued > 0) {
            g_iJobCurrentCnt = qint32(qMin<quint32>(job.queued, quint32(std::numeric_limits<qint32>::max())));
            g_iJobStartCnt = qint32(r.PrintedPages - job.printed + notCut);
        } else {
            g_iJobStartCnt = qint32(LOAD_FIELD(st.printed_pages));
        }
    }
    if (job.queued > 0)
        qDebug("[RIR][INFO]%s: the last job: %u copies queued, %u of them printed as the record was written",
               __FUNCTION__, job.queued, job.printed);
    if (notCut > 0)
        qDebug("[RIR][ERROR]%s: the last %u pages counted were not cut off: they are not known to be printed",
               __FUNCTION__, notCut);
    m_bCutsSeen = true;
    m_uCutsSeen = LOAD_FIELD(st.cut_count);
    m_uPagesAtCut = counted && m_uCutsSeen == r.CutCount ? pagesAtCut : LOAD_FIELD(st.printed_pages);
    m_uRecordedPagesAtCut = pagesAtCut;
    const _HwInfoRecord_ loaded = hwRecordOf(block(), jobCopies(block()));
    std::memcpy(m_uLastCounters, &loaded.PrintedPages, sizeof(m_uLastCounters));
    const JobCopies now = jobCopies(block());
    m_uJobQueued = now.queued;
    m_uJobPrinted = now.printed;
}

void CPrinterStatus::saveHwInfo()
{
    std::lock_guard<std::recursive_mutex> record(m_RecordLock);
    // The driver's request stays set until its counters are on storage.
    if (!WriteRecord())
        return;
    quint8 asked = 1;
    __atomic_compare_exchange_n(&block()->status.save_hw_info_request, &asked, quint8(0), false,
                                __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
}

bool CPrinterStatus::WriteRecord()
{
    std::lock_guard<std::recursive_mutex> record(m_RecordLock);
    SeeCuts();
    const JobCopies job = jobCopies(block());
    const _HwInfoRecord_ r = hwRecordOf(block(), job);
    if (!storeHwRecord(r, job, m_uPagesAtCut)) {
        qDebug("[RIR][ERROR]%s: Failed to write %s", "saveHwInfo", HW_INFO_PATH);
        return false;
    }
    m_uRecordedPagesAtCut = m_uPagesAtCut;
    m_uJobQueued = job.queued;
    m_uJobPrinted = job.printed;
    std::memcpy(m_uLastCounters, &r.PrintedPages, sizeof(m_uLastCounters));
    return true;
}

bool CPrinterStatus::CountersChanged() const
{
    std::lock_guard<std::recursive_mutex> record(m_RecordLock);
    const _HwInfoRecord_ r = hwRecordOf(block(), JobCopies());
    return std::memcmp(&r.PrintedPages, m_uLastCounters, sizeof(m_uLastCounters)) != 0;
}

void CPrinterStatus::RecordProgress()
{
    // A private block has nothing of a driver to record.
    if (g_SharedPrinterInfo->IsPrivateBlock())
        return;
    std::lock_guard<std::recursive_mutex> record(m_RecordLock);
    SeeCuts();
    const JobCopies job = jobCopies(block());
    if (LOAD_FIELD(block()->status.printed_pages) != m_uLastCounters[0] || m_uPagesAtCut != m_uRecordedPagesAtCut
        || job.queued != m_uJobQueued || job.printed != m_uJobPrinted)
        WriteRecord();
}

// A cut moved the cut counter: the pages counted so far are cut off. (A
// record keeper that never looked before takes them all as cut.)
void CPrinterStatus::SeeCuts()
{
    const quint32 cuts = LOAD_FIELD(block()->status.cut_count);
    if (m_bCutsSeen && cuts == m_uCutsSeen)
        return;
    m_bCutsSeen = true;
    m_uCutsSeen = cuts;
    m_uPagesAtCut = LOAD_FIELD(block()->status.printed_pages);
}

quint32 CPrinterStatus::PagesNotCut(const struct printer_info &gone)
{
    std::lock_guard<std::recursive_mutex> record(m_RecordLock);
    const quint32 pages = gone.status.printed_pages;
    const quint32 cuts = gone.status.cut_count;
    // A cut not seen yet came after the last page counted: nothing is left.
    const quint32 atCut = m_bCutsSeen && cuts == m_uCutsSeen ? qMin(m_uPagesAtCut, pages) : pages;
    m_bCutsSeen = true;
    m_uCutsSeen = cuts;
    m_uPagesAtCut = pages;
    return printerCuts() ? pages - atCut : 0u;
}

void CPrinterStatus::RestoreCounters(const struct printer_info &from)
{
    std::lock_guard<std::recursive_mutex> record(m_RecordLock);
    struct status_area &st = block()->status;
    _HwInfoRecord_ r = hwRecordOf(&from, JobCopies());
    setHwCounters(st, r);
    for (int c = INK_C; c <= INK_Y; ++c)
        st.drop_total[c] = from.status.drop_total[c];
    st.new_pen = from.status.new_pen;
    qDebug("[RIR][INFO]%s: the driver's counters go on from %u pages, %u cuts", __FUNCTION__,
           r.PrintedPages, r.CutCount);
}

void CPrinterStatus::ResetInkData()
{
    std::lock_guard<std::recursive_mutex> lock(m_StatusLock);
    _Printer *p = block();
    struct status_area &st = p->status;
    qDebug("[RIR][INFO]%s: ink drop counts of pen %X and hardware counters reset", __FUNCTION__,
           p->pen.pen_id);
    for (int c = INK_C; c <= INK_Y; ++c) {
        st.drop_total[c] = 0;
        m_uLastDrop[c] = 0;
    }
    st.error_code_bits &= ~quint32(ERR_INK_EMPTY);
    zeroHwCounters(st);
    g_iJobStartCnt = 0;

    // The installed pen's record alone; without a pen no record.
    QByteArray drops;
    if (p->pen.pen_id != 0) {
        m_DropRecord = currentPen(p);
        drops = recordBytes(m_DropRecord);
    }
    if (!tavo::replaceFile(QStringLiteral(INK_DROP_DATA_PATH), drops))
        qDebug("[RIR][ERROR]%s:  Can not save file %s", __FUNCTION__, INK_DROP_DATA_PATH);
    saveHwInfo();
}

int CPrinterStatus::hp_get_count_from_guage(quint32 gauge)
{
    const int level = __builtin_popcount(gauge & 0x3FFu);
    qDebug("Guage : %X -> level %d ", gauge, level);
    return level;
}

bool CPrinterStatus::IsUpdateDropCount()
{
    const struct status_area &st = block()->status;
    return st.drop_total[INK_C] != m_uLastDrop[INK_C] || st.drop_total[INK_M] != m_uLastDrop[INK_M]
           || st.drop_total[INK_Y] != m_uLastDrop[INK_Y];
}

bool CPrinterStatus::IsPossiblePrint(_Printer *p)
{
    return PrinterState(p->status) == PRT_READY;
}
