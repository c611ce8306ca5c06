// The status replies of CJobParser: the short status reply that answers
// most commands, and the reply to command 9, both built from the shared block.
#include "job_parser.h"

#include "enc_pwm_io_worker.h"
#include "job_parser_globals.h"
#include "lost_copies.h"
#include "print_job_worker.h"
#include "printer_status.h"
#include "settings_app.h"
#include "settings_saver.h"
#include "shared_printer_info.h"

#include <QDebug>

#include <algorithm>
#include <cstring>

namespace {

const char *const kStatusFn = "GetPrinterStatus";

// A page is taken while at most this many print buffers or USB packets wait.
const int kMaxBusyForAccept = 2;

_Printer *block()
{
    return g_SharedPrinterInfo->m_pPrinter;
}

}  // namespace

int CJobParser::IsPrinting()
{
    const quint8 mask = __atomic_load_n(&block()->status.print_selected, __ATOMIC_ACQUIRE);
    int busy = 0;
    for (int bit = 0; bit < 8; ++bit)
        busy += (mask >> bit) & 1;
    return busy;
}

int CJobParser::GetPrinterStatus(_Prn_Status *status)
{
    _Printer *p = block();
    struct status_area &st = p->status;
    // The edition comes with the settings' load; no request changes it. It
    // is read without the settings' lock, for which the panel's status
    // answer must not wait.
    const int vendor = g_AppConfig.m_iVendor;
    quint32 result = PRN_STATUS_READY;
    quint32 code = PRN_ERR_NONE;

    std::lock_guard<std::recursive_mutex> lock(g_PtrStsMgr->StatusLock());
    const quint8 paperBefore = st.paper_state;
    g_PtrStsMgr->status_update_from_error_bit(p);
    if (paperBefore == PAPER_STATE_NEAR_END && st.paper_state == PAPER_STATE_NORMAL &&
        vendor == VENDOR_QAL_VOTE)
        st.paper_state = PAPER_STATE_NEAR_END;

    const quint8 ink = st.ink_state;
    if (ink == INK_STATE_NO_PEN || ink == INK_STATE_EMPTY || ink == INK_STATE_PEN_COMM ||
        ink == INK_STATE_REJECTED) {
        qDebug("[RIR][ERROR]%s:  Printer Ink OUT\n", kStatusFn);
        result = PRN_STATUS_ERROR;
        code = PRN_ERR_INK_OUT;
    }

    switch (st.paper_state) {
    case PAPER_STATE_LOAD_ERR:
        qDebug("[RIR][ERROR]%s:  Printer Paper Load err\n", kStatusFn);
        result = PRN_STATUS_ERROR;
        code = PRN_ERR_PAPER_LOAD;
        break;
    case PAPER_STATE_EMPTY:
        result = PRN_STATUS_ERROR;
        code = PRN_ERR_NO_PAPER;
        break;
    case PAPER_STATE_EJECT_ERR:
        qDebug("[RIR][ERROR]%s:  Printer Paper eject err\n", kStatusFn);
        result = PRN_STATUS_ERROR;
        code = PRN_ERR_MECHANISM;
        break;
    case PAPER_STATE_JAM:
        qDebug("[RIR][ERROR]%s:  Printer Paper jam\n", kStatusFn);
        result = PRN_STATUS_ERROR;
        code = PRN_ERR_PAPER_JAM;
        break;
    default:
        if (st.error_code_bits & ERR_COVER_OPEN) {
            qDebug("[RIR][ERROR]%s:  Printer Cover Open \n", kStatusFn);
            result = PRN_STATUS_ERROR;
            code = code == PRN_ERR_INK_OUT ? PRN_ERR_COVER_OPEN_INK_OUT : PRN_ERR_COVER_OPEN;
        } else if (st.error_code_bits & (ERR_CARRIAGE | ERR_SERVICE_STATION | ERR_PAPER_WIDTH)) {
            qDebug("[RIR][ERROR]%s:  Printer Paper %d\n", kStatusFn, st.paper_state);
            result = PRN_STATUS_ERROR;
            code = PRN_ERR_MECHANISM;
        } else if (st.paper_state == PAPER_STATE_NEAR_END && vendor == VENDOR_QAL_VOTE) {
            qDebug("[RIR][ERROR]%s:  Printer Paper %d\n", kStatusFn, st.paper_state);
            code = PRN_ERR_PAPER_NEAR_EMPTY;
        }
        break;
    }

    const quint8 state = PrinterState(st);
    if (state == PRT_PRINTING || state == PRT_MEASURING)
        result = PRN_STATUS_PRINTING;

    // A board that does not answer (or whose device has gone) says nothing
    // of the pen or the paper, and prints nothing, whatever its block last
    // said: hosts are told that the mechanism does not answer.
    if (g_PwmIoWorker.IsNotAnswering()) {
        qDebug("[RIR][ERROR]%s:  Printer mechanism not answering\n", kStatusFn);
        result = PRN_STATUS_ERROR;
        code = PRN_ERR_NOT_ANSWERING;
    }
    // Queued copies that will not be printed hold the printer in error
    // until they are cleared; a fault of the mechanism or the paper is named
    // first, as it is what the operator must see to.
    if (g_LostCopies.Shown() && code == PRN_ERR_NONE) {
        result = PRN_STATUS_ERROR;
        code = PRN_ERR_COPIES_LOST;
    }

    if (st.ink_state == INK_STATE_NORMAL) {
        quint32 percent[3];
        for (int i = 0; i < 3; ++i)
            percent[i] = static_cast<quint32>(calc_ink_percentage(st.drop_total[i]));
        const quint32 lowest = std::min({percent[0], percent[1], percent[2]});
        status->MinInkPercent = lowest;
        for (int i = 0; i < 3; ++i)
            status->InkPercent[i] = vendor == VENDOR_UKT ? lowest : percent[i];
        if (result != PRN_STATUS_ERROR && code == PRN_ERR_NONE) {
            status->PrinterStatus = result;
            status->ErrorCode = code;
            return 1;
        }
    } else {
        qDebug("[RIR][ERROR]%s:  ink status is error %d", kStatusFn, st.ink_state);
        result = PRN_STATUS_ERROR;
        status->MinInkPercent = 0;
        for (quint32 &percent : status->InkPercent)
            percent = 0;
    }
    status->PrinterStatus = result;
    status->ErrorCode = code;
    qDebug("[RIR][ERROR]%s:  PrinterStatus = %d, ErrorCode = %d\n", kStatusFn, int(result), int(code));
    return 1;
}

void CJobParser::SendShortStatus(const _VorelPacketT &request, const ParserWriter &writer)
{
    _VorelPacketT reply = MakePacket(PacketCommandCode(request), PACKET_LENGTH_STATUS);
    _Prn_Status status;
    std::memset(&status, 0, sizeof(status));
    GetPrinterStatus(&status);

    const int busy = IsPrinting();
    status.BusyBuffers = busy > kMaxBusyForAccept ? PRN_BUSY_OVERFLOW : static_cast<quint32>(busy);
    const bool queueFull = g_PrintJobMgr != nullptr && g_PrintJobMgr->IsFullJob();
    const bool accept = busy <= kMaxBusyForAccept && m_iUsbQueueCnt <= kMaxBusyForAccept && !queueFull &&
                        g_iPausePrinting == 0 && g_iPausePrintingMotorFreeze == 0 &&
                        !g_PwmIoWorker.IsNotAnswering() && !g_LostCopies.HoldsPrinting();
    status.AcceptFlags = accept ? PRN_ACCEPT_PAGE : 0;
    if (!accept && --m_iRefuseLogCountdown < 0) {
        qDebug("[RIR][INFO]%s: [BUFFER FULL] CURRNT Printing Page > %d  Queue Cnt %d , JobMgrFull %d\n",
               "parser_entry", busy, m_iUsbQueueCnt, queueFull ? 1 : 0);
        m_iRefuseLogCountdown = 10;
    }

    SetPacketRecord(&reply, status);
    SendFrame(reply, writer);
}

void CJobParser::SendTakenOver(const ParserWriter &writer)
{
    SendShortStatus(MakePacket(CMD_PANEL_TAKEN_OVER), writer);
}

void CJobParser::CmdGetStatus1(const _VorelPacketT &frame, const ParserWriter &writer)
{
    const bool log = CommandLogging();
    if (log)
        qDebug("[RIR][INFO]%s: COMMAND : GETSTATUS1 Old Version", "parser_entry");
    struct status_area &st = block()->status;
    _GetStatus2Body_ body;
    std::memset(&body, 0, sizeof(body));
    {
        // The state bytes as the status bookkeeping leaves them: it rewrites
        // them under this lock, passing through values the printer is not in.
        std::lock_guard<std::recursive_mutex> lock(g_PtrStsMgr->StatusLock());
        const quint8 state = PrinterState(st);
        if (st.error_code_bits != 0 && (state == PRT_READY || state == PRT_PRINTING))
            ChangePrinterState(st, state, PRT_ERROR);
        body.PrinterState = g_iPausePrintingMotorFreeze ? PRINTER_STATE_WAIT_PRINTING : PrinterState(st);
        body.InkState = st.ink_state;
        body.PaperState = st.paper_state;
        body.ErrorBits = st.error_code_bits;
        // with the counts of the pen they belong to (a new pen's are zeroed)
        for (int i = 0; i < 3; ++i)
            body.InkCount[i] = st.drop_total[i];
    }
    if (settingsave::StoreFailed())
        body.ErrorBits |= STATUS_ERR_SETTINGS_NOT_STORED;
    // The block stays the driver's: the state it shows again once the board
    // answers.
    if (g_PwmIoWorker.IsNotAnswering()) {
        body.ErrorBits |= STATUS_ERR_NOT_ANSWERING;
        body.PrinterState = PRT_ERROR;
    }
    // Lost copies take the printer out of ready until they are cleared.
    const quint32 lost = g_LostCopies.Count();
    if (lost != 0) {
        body.ErrorBits |= STATUS_ERR_COPIES_LOST;
        body.LostCopies = lost;
        if (body.PrinterState == PRT_READY || body.PrinterState == PRT_PRINTING)
            body.PrinterState = PRT_ERROR;
    }
    quint32 lowest = 100;
    for (int i = 0; i < 3; ++i) {
        body.InkPercent[i] = static_cast<quint32>(calc_ink_percentage(body.InkCount[i]));
        lowest = std::min(lowest, body.InkPercent[i]);
    }
    if (g_AppConfig.m_iVendor == VENDOR_UKT) {
        for (quint32 &percent : body.InkPercent)
            percent = lowest;
    }
    body.PageCount = st.printed_pages;
    body.StatusCounters[0] = st.cut_count;
    body.StatusCounters[1] = st.hw_word;
    body.StatusCounters[2] = st.paper_length_1;
    body.WastePages = st.waste_pages;

    _VorelPacketT reply = MakePacket(frame.Command);
    SetPacketRecord(&reply, body);
    SendFrame(reply, writer);
    if (log) {
        qDebug("[RIR][INFO]%s:  %d %d %d %d", "parser_entry", body.PrinterState, body.InkState,
               body.PaperState, int(body.ErrorBits));
        qDebug("[RIR][INFO]%s:  %d %d %d", "parser_entry", int(body.InkPercent[0]), int(body.InkPercent[1]),
               int(body.InkPercent[2]));
    }
}
