/*
 * Carries out command-211 sub-commands. Each 32-bit word of the body is read in host byte order,
 * and word 0 selects the sub-command. Handlers read the shared printer block or the PWM/IO worker,
 * change the QA block or the settings through settingsave, run log scripts, or queue jobs. Replies
 * go out as one PACKET_SIZE frame through the caller's writer. Every position change ends in
 * DevSub_ApplyPrintPositions, which writes the fire, load, cut and feed fields of the QA block.
 */
#include "dev_sub.h"

#include "enc_pwm_io_worker.h"
#include "factory_records.h"
#include "job_parser_globals.h"
#include "log_save.h"
#include "print_job.h"
#include "print_job_worker.h"
#include "printer_status.h"
#include "settings_app.h"
#include "settings_saver.h"
#include "shared_printer_info.h"

#include <QDebug>

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>

namespace {

// Relies on g_SharedPrinterInfo being set; the pointer is not checked here.
_Printer *block()
{
    return g_SharedPrinterInfo->m_pPrinter;
}

// Reads the index-th 32-bit word (index 3 covers bytes 12..15). memcpy keeps the read valid for a
// body at any alignment.
qint32 word(const quint8 *body, int index)
{
    qint32 w;
    std::memcpy(&w, body + 4 * index, sizeof(w));
    return w;
}

// A reply frame of the sub-command with `record` at the start of the body.
template <typename Record>
void sendReply(const Record &record, const ParserWriter &writer)
{
    // The record is copied to the start of a CMD_DEV packet. With no writer set, the reply is
    // dropped without an error.
    _VorelPacketT reply = MakePacket(CMD_DEV);
    SetPacketRecord(&reply, record);
    if (writer)
        writer(reinterpret_cast<const char *>(&reply), PACKET_SIZE);
}

// The pen data area's fields as the pen module lays them out (offset,
// length); the bytes between them are padding and go out as zero.
const struct { int offset; int length; } kPenFields[] = {
    {0, 6},     // bytes 0..5
    {8, 4},     // gauge words
    {12, 4},
    {16, 4},
    {20, 7},    // bytes 20..26 (temperature at 26)
    {28, 4},    // pen id
    {32, 2},
    {34, 4},    // bytes 34..37
    {40, 4},    // ID bits
    {44, 11},   // bytes 44..54 (ID bit count)
    {56, 2},
    {58, 1},
    {60, 2},
};

void getId(const ParserWriter &writer)
{
    _DevSub_PenDataReply_ reply;
    // Zeroing the reply first makes the padding between the copied pen fields go out as zero.
    std::memset(&reply, 0, sizeof(reply));
    reply.SubCmd = DevSub_GetID;
    const quint8 *from = reinterpret_cast<const quint8 *>(&block()->pen);
    quint8 *to = reinterpret_cast<quint8 *>(&reply.Pen);
    // Each field is copied at the same offset it has in the pen block, so reply.Pen keeps the pen
    // module's layout.
    for (const auto &f : kPenFields)
        std::memcpy(to + f.offset, from + f.offset, static_cast<size_t>(f.length));
    sendReply(reply, writer);
}

void getDebugInfo(const ParserWriter &writer)
{
    _DevSub_DebugInfoReply_ reply;
    reply.SubCmd = DevSub_GetDebugInfo;
    // ExtraLength tells the receiver how many capture bytes follow this frame; they go out in a
    // second writer call.
    reply.ExtraLength = DEBUG_INFO_EXTRA_SIZE;
    sendReply(reply, writer);

    // 320 KB: too large for the stack of a parsing thread.
    std::unique_ptr<_DevSub_GetDebugInfo_Extra_> extra(new _DevSub_GetDebugInfo_Extra_());
    // The worker fills the heap block, and the whole DEBUG_INFO_EXTRA_SIZE bytes are written even
    // when no writer was set for the frame.
    g_PwmIoWorker.encpwm_ioctl_getDebugInfo(extra.get());
    if (writer)
        writer(reinterpret_cast<const char *>(extra.get()), DEBUG_INFO_EXTRA_SIZE);
}

// The scripts run beside the channel's thread; the reply follows when they
// are done, through the same writer.
void saveLog(const ParserWriter &writer, bool cmdLog)
{
    // Turns logging on before the scripts start. The callback holds its own copy of the writer, so
    // the reply can still go out after this function has returned.
    g_logEnabled = 1;
    StartPrintandSaveLog([writer, cmdLog](int result) {
        _DevSub_SaveLogReply_ reply;
        reply.SubCmd = DevSub_SaveLog;
        reply.Result = result;
        if (cmdLog)
            qDebug("[RIR][INFO]%s: SAVE LOG %d %d", "DevSub_Dispatch", reply.SubCmd, reply.Result);
        sendReply(reply, writer);
    });
}

void setPruSpeed(qint32 speed)
{
    qDebug("[RIR][INFO]%s: DevSub_SetPruSpeed: %d", "DevSub_Dispatch", speed);
    // Clamped to the limits before the 16-bit store: 100 becomes 250 and 900 becomes 600.
    if (speed < DEVSUB_PRU_SPEED_MIN)
        speed = DEVSUB_PRU_SPEED_MIN;
    else if (speed > DEVSUB_PRU_SPEED_MAX)
        speed = DEVSUB_PRU_SPEED_MAX;
    block()->qa.speedPRU = static_cast<quint16>(speed);
}

void getTsrTemp(const ParserWriter &writer)
{
    struct tsr_temp temp;
    std::memset(&temp, 0, sizeof(temp));
    // The record is zeroed first, so a call that leaves it untouched answers a temperature of 0.
    g_PwmIoWorker.encpwm_ioctl_getTsrTemp(&temp);
    _DevSub_TsrTempReply_ reply;
    reply.SubCmd = DevSub_GetTsrTemp;
    reply.Tsr = block()->pen.temperature;   // the byte as it stands, zero-extended
    // The driver keeps the temperature it read last in the record's first
    // word; the second is never written and always read 0.
    reply.Temperature = temp.value[0];
    sendReply(reply, writer);
}

_PrintPositions_ positionsFromSettings()
{
    // The panel and a host are served by threads of their own.
    std::lock_guard<std::recursive_mutex> store(settings_app::StoreLock());
    // The lock is held while the six fields are copied, so they all come from the same settings
    // state.
    const settings_app &s = g_AppConfig;
    return {s.m_iLeftFsPos, s.m_iRightFsPos, s.m_iStartPrintingPos, s.m_LoadPos_offset, s.m_iCutPos,
            s.m_iFeedAmount};
}

void getPositionInfo(const ParserWriter &writer)
{
    qDebug("[RIR][INFO]%s: DevSub_GetPositionInfo", "DevSub_Dispatch");
    // What is answered is what a restart finds: a change made before waits
    // to be stored first.
    if (!settingsave::WaitStored(SETTINGS_STORE_WAIT_MS) || settingsave::StoreFailed())
        qDebug("[RIR][ERROR]%s: DevSub_GetPositionInfo: the positions are not stored yet", "DevSub_Dispatch");
    settingsave::Reload();
    const _PrintPositions_ pos = positionsFromSettings();
    // The reply's first field is the sub-command, then the six positions in the order of
    // _PrintPositions_.
    const _DevSub_PositionInfo_ reply = {DevSub_GetPositionInfo, pos.Left, pos.Right, pos.Start,
                                         pos.Load, pos.Cut, pos.Feed};
    qDebug("[RIR]%s: Start Position = %d", "GetPositionInfo", pos.Start);
    sendReply(reply, writer);
}

_PrintPositions_ positionsFromBody(const quint8 *body)
{
    // Words 1..6 map to Left, Right, Start, Load, Cut and Feed. DevSub_SetPrintPos reads a
    // different set of words.
    return {word(body, 1), word(body, 2), word(body, 3), word(body, 4), word(body, 5), word(body, 6)};
}

void setPositionInfo(const _PrintPositions_ &pos)
{
    // The change is queued for storing through settingsave, and then applied to the QA block right
    // away.
    settingsave::Update([pos](settings_app &s) {
        s.m_iLeftFsPos = pos.Left;
        s.m_iRightFsPos = pos.Right;
        s.m_iStartPrintingPos = pos.Start;
        s.m_LoadPos_offset = pos.Load;
        s.m_iCutPos = pos.Cut;
        s.m_iFeedAmount = pos.Feed;
    });
    DevSub_ApplyPrintPositions(pos, "SetPositionInfo");
}

void saveFactoryPositionInfo(const _PrintPositions_ &pos)
{
    // The factory record opens with its version, its size and the sub-command number, followed by
    // the six positions.
    const _factory_setting_file_ record = {FACTORY_SETTING_VERSION, FACTORY_SETTING_SIZE,
                                           DevSub_SaveFactoryPositionInfo, pos.Left, pos.Right,
                                           pos.Start, pos.Load, pos.Cut, pos.Feed};
    // The factory file and the working positions are stored together; one
    // that cannot be written is tried again with the settings.
    settingsave::SaveFactoryPositions(record);
    DevSub_ApplyPrintPositions(pos, "SetPositionInfo");
}

void nozzlePatternPrint(qint32 type)
{
    qDebug("[RIR][INFO]%s: DevSub_NozzlePatternPrint : %d Start", "DevSub_Dispatch", type);
    // A page or download job carries a page; this request has none to give.
    if (type == JOBTYPE_PRINTIMAGE || type == JOBTYPE_DOWNLOAD) {
        qDebug("[RIR][ERROR]%s: DevSub_NozzlePatternPrint : job type %d needs a page, refused",
               "DevSub_Dispatch", type);
        return;
    }
    // PutJob takes the job; when there is no job manager, the job is deleted here instead.
    CPrintJob *job = new CPrintJob(type);
    if (g_PrintJobMgr) {
        g_PrintJobMgr->PutJob(job);
        return;
    }
    qDebug("[RIR][ERROR]%s: no job worker, job %d dropped", "DevSub_Dispatch", type);
    delete job;
}

}  // namespace

bool DevSub_HostMayUse(quint32 sub)
{
    // Any sub-command not listed, including unknown numbers, is refused to a host.
    switch (sub) {
    case DevSub_GetID:
    case DevSub_GetMotorParam:
    case DevSub_GetDebugCnt:
    case DevSub_GetDebugInfo:
    case DevSub_GetSensor:
    case DevSub_GetTsrTemp:
    case DevSub_GetPositionInfo:
        return true;
    default:
        return false;
    }
}

int DevSub_FirstPageLoadSteps(int imgTopOffsetFirst)
{
    // Tenths of a millimetre become millimetres, then feed steps. floor(x + 0.5) rounds halves up,
    // so 2.5 steps gives 3 and -2.5 gives -2.
    const float mm = imgTopOffsetFirst / 10.0f;
    qDebug("[RIR][INFO]%s: 1ST Page LoadPos 1 %f", "UpdateIniSettings", double(mm));
    const double steps = mm / FEED_STEP_MM;
    // A settings value far out of range saturates instead of overflowing.
    const double rounded = std::floor(steps + 0.5);
    // Values at or beyond the int limits are clamped to INT_MAX or INT_MIN before the conversion.
    const int n = rounded >= double(INT_MAX) ? INT_MAX
                  : rounded <= double(INT_MIN) ? INT_MIN : static_cast<int>(rounded);
    qDebug("[RIR][INFO]%s: 1ST Page LoadPos 2 %f  %d", "UpdateIniSettings", steps, n);
    return n;
}

void DevSub_ApplyFirstPageLoadPos()
{
    qDebug("[RIR][INFO]%s: UpdateIniSettings... ", "UpdateIniSettings");
    // Rereads the stored settings, then takes the offset under the store lock.
    settingsave::Reload();
    int offset;
    {
        std::lock_guard<std::recursive_mutex> store(settings_app::StoreLock());
        offset = g_AppConfig.m_iImgTopOffsetFirst;
    }
    const int n = DevSub_FirstPageLoadSteps(offset);
    // The step count is passed to the driver as a 16-bit value.
    g_PwmIoWorker.encpwm_DoActionCommand(DO_ACTION_SETLOADPOS, static_cast<qint16>(n));
}

void DevSub_ApplyPrintPositions(const _PrintPositions_ &pos, const char *fn)
{
    struct qa_block &qa = block()->qa;
    // The sums are taken modulo 2^32 (the positions are 16-bit in the QA
    // block): words from the wire must not overflow an int.
    const int fire1 = int(quint32(pos.Start) + quint32(pos.Left) + quint32(g_SharedPrinterInfo->m_iFire1Base));
    qDebug("[RIR][INFO]%s:  fire1_pos = %d -> %d (StartPosOffset = %d, LeftOffset = %d)", fn, qa.fire1_pos,
           quint16(fire1), pos.Start, pos.Left);
    qa.fire1_pos = static_cast<quint16>(fire1);
    // fire2 is built the same way, from Start, Right and the second fire base.
    qa.fire2_pos = static_cast<quint16>(quint32(pos.Start) + quint32(pos.Right)
                                        + quint32(g_SharedPrinterInfo->m_iFire2Base));

    const quint16 oldLoad = qa.load_pos;
    qa.load_pos = static_cast<quint16>(pos.Load);
    qDebug("[RIR][INFO]%s:  load_pos %d => %d", fn, oldLoad, qa.load_pos);
    // The label-align action runs only when the load position really changed, so sending the same
    // values again does not move the media.
    if (qa.load_pos != oldLoad)
        g_PwmIoWorker.encpwm_DoActionCommand(DO_ACTION_LABEL_ALIGN, 0);

    const quint16 oldCut = qa.cut_pos;
    // The cut position is stored without any driver action.
    qa.cut_pos = static_cast<quint16>(pos.Cut);
    qDebug("[RIR][INFO]%s:  cut_pos %d => %d", fn, oldCut, qa.cut_pos);

    // A feed step of 0 would stop every swath feed: senders that leave the
    // word out (older panels send seven words) keep the current step.
    const quint16 oldFeed = qa.fhuMoveStep;
    if (pos.Feed != 0)
        qa.fhuMoveStep = static_cast<quint16>(pos.Feed);
    else
        qDebug("[RIR][WARN]%s:  feed amount 0 ignored, fhuMoveStep stays %d", fn, oldFeed);
    qDebug("[RIR][INFO]%s:  QA->fhuMoveStep %d => %d", fn, oldFeed, qa.fhuMoveStep);
}

void DevSub_Dispatch(const quint8 *body, const ParserWriter &writer, bool cmdLog)
{
    const char *const fn = "DevSub_Dispatch";
    if (cmdLog)
        qDebug("[RIR][INFO]%s: COMMAND : DEV CMD \n", fn);
    // The sub-command is compared as a signed word; no case matches a negative value.
    const qint32 sub = word(body, 0);

    switch (sub) {
    case DevSub_GetID:
        getId(writer);
        break;
    case DevSub_SetID: {
        // The ID comes from word 2, and the bit count from the single byte at offset 12.
        const quint32 id = static_cast<quint32>(word(body, 2));
        const int count = body[12];
        qDebug("[RIR][INFO]%s: DevSub_SetID: %X, %d", fn, id, count);
        g_PwmIoWorker.encpwm_SetIDBits(id, count);
        break;
    }
    case DevSub_GetMotorParam: {
        _DevSub_MotorParam_ param;
        std::memset(&param, 0, sizeof(param));
        g_PwmIoWorker.encpwm_ioctl_getprtparam(&param);
        param.SubCmd = DevSub_GetMotorParam;
        sendReply(param, writer);
        break;
    }
    case DevSub_SetMotorParam: {
        _DevSub_MotorParam_ param;
        // Takes the body's leading bytes as the parameter record, sub-command word included; this
        // needs _DevSub_MotorParam_ to fit in the body.
        std::memcpy(&param, body, sizeof(param));
        g_PwmIoWorker.encpwm_ioctl_setprtparam(&param);
        break;
    }
    case DevSub_MotorStart:
        g_PwmIoWorker.encpwm_ioctl_startMotor();
        break;
    case DevSub_MotorReturn:
        g_PwmIoWorker.encpwm_ioctl_returnMotor();
        break;
    case DevSub_MotorStop:
        g_PwmIoWorker.encpwm_ioctl_stopMotor();
        break;
    case DevSub_MotorEncZeroSet:
        qDebug("[RIR]%s: DevSub_MotorEncZeroSet", fn);
        g_PwmIoWorker.encpwm_ioctl_setPos0();
        break;
    case DevSub_MotorMove2Pos:
        qDebug("[RIR]%s: DevSub_MotorMove2Pos", fn);
        g_PwmIoWorker.encpwm_ioctl_move2pos();
        break;
    case DevSub_GetDebugCnt: {
        _DevSub_DebugCntReply_ reply;
        std::memset(&reply, 0, sizeof(reply));
        reply.SubCmd = DevSub_GetDebugCnt;
        g_PwmIoWorker.encpwm_ioctl_getDebugCnt(&reply.Counts);
        sendReply(reply, writer);
        break;
    }
    case DevSub_GetDebugInfo:
        getDebugInfo(writer);
        break;
    case DevSub_SetPosMode:
        qDebug("[RIR][INFO]%s: DevSub_SetPosMode: %d", fn, word(body, 1));
        g_PwmIoWorker.encpwm_ioctl_SetPosMode(word(body, 1));
        break;
    case DevSub_DoAction:
        // The action number comes from word 1, and its argument is always 0.
        g_PwmIoWorker.encpwm_DoActionCommand(word(body, 1), 0);
        break;
    case DevSub_GetSensor: {
        _DevSub_SensorReply_ reply;
        std::memset(&reply, 0, sizeof(reply));
        reply.SubCmd = DevSub_GetSensor;
        struct sensor_answer answer;
        std::memset(&answer, 0, sizeof(answer));
        g_PwmIoWorker.encpwm_ioctl_getSensor(&answer);
        // Only the first sizeof(reply.iValues) bytes of the sensor answer go out.
        std::memcpy(reply.iValues, &answer, sizeof(reply.iValues));
        sendReply(reply, writer);
        break;
    }
    case DevSub_SaveLog:
        saveLog(writer, cmdLog);
        break;
    case DevSub_SetPrintPos:
        // Word 4 (the right cut margin) is not a QA value.
        DevSub_ApplyPrintPositions({word(body, 1), word(body, 2), word(body, 3), word(body, 5),
                                    word(body, 6), word(body, 7)},
                                   fn);
        // These positions reach the QA block only; they are not passed to settingsave::Update the
        // way DevSub_SetPositionInfo passes them.
        settingsave::Reload();
        break;
    case DevSub_UpdateIniSettings:
        DevSub_ApplyFirstPageLoadPos();
        break;
    case DevSub_PruTest:
        g_PwmIoWorker.encpwm_DoPruTest();
        break;
    case DevSub_FhuTest:
        g_PwmIoWorker.encpwm_DoFhuTest();
        break;
    case DevSub_InkDropDataInit:
        if (g_PtrStsMgr)
            g_PtrStsMgr->ResetInkData();
        break;
    case DevSub_ReloadSettings:
        settingsave::Reload();
        // The settings are reloaded before the QA values are loaded again.
        g_SharedPrinterInfo->loadQaValue();
        break;
    case DevSub_SetPruSpeed:
        // The speed is read from word 2.
        setPruSpeed(word(body, 2));
        break;
    case DevSub_GetTsrTemp:
        getTsrTemp(writer);
        break;
    case DevSub_GetPositionInfo:
        getPositionInfo(writer);
        break;
    case DevSub_SetPositionInfo:
        setPositionInfo(positionsFromBody(body));
        break;
    case DevSub_SaveFactoryPositionInfo:
        saveFactoryPositionInfo(positionsFromBody(body));
        break;
    case DevSub_NozzlePatternPrint:
        nozzlePatternPrint(word(body, 1));
        break;
    default:
        // An unknown sub-command is only logged, and no reply goes out.
        qDebug("[APP][INFO]%s: Unknown SubCmd= %d ", fn, sub);
        break;
    }
}
