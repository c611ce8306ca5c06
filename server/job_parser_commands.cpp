// What CJobParser does for each command of the panel protocol.
#include "job_parser.h"

#include "dev_sub.h"
#include "enc_pwm_io_worker.h"
#include "fw_archive.h"
#include "job_parser_globals.h"
#include "lost_copies.h"
#include "print_job.h"
#include "print_job_worker.h"
#include "printer_status.h"
#include "record_file.h"
#include "settings_app.h"
#include "settings_saver.h"
#include "shared_printer_info.h"
#include "tavo_path.h"
#include "usb_path.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace {

const char *const kFn = "parser_entry";

const char *const kHomeFolder = "/root/home/";

// Where a firmware archive may come from: a mounted USB stick, or the folder
// the file command (210) downloads into. Anything else on the printer (its
// QA file, the settings, the network keys) is no archive to send to the
// update script.
bool isUpdateSource(const QString &logical)
{
    return IsOnUsbStick(logical) || tavo::isInside(logical, QString::fromLatin1(kHomeFolder));
}

_Printer *block()
{
    return g_SharedPrinterInfo->m_pPrinter;
}

quint32 PrintedPages()
{
    return __atomic_load_n(&block()->status.printed_pages, __ATOMIC_ACQUIRE);
}

// A file name from the wire that stays inside its folder.
bool isPlainFileName(const QByteArray &name)
{
    return !name.isEmpty() && !name.contains('/') && !name.contains("..");
}

using Frame = _VorelPacketT;

// The channels a command is taken from, one bit per JOB_CHANNEL_*.
constexpr unsigned ChannelBit(int channel)
{
    return channel >= 0 && channel < 32 ? 1u << unsigned(channel) : 0u;
}
constexpr unsigned kAnyChannel =
    ChannelBit(JOB_CHANNEL_USB) | ChannelBit(JOB_CHANNEL_NETWORK) | ChannelBit(JOB_CHANNEL_LOCAL);
constexpr unsigned kUsbAndPanel = ChannelBit(JOB_CHANNEL_USB) | ChannelBit(JOB_CHANNEL_LOCAL);

// A command of the panel protocol: the channels it is taken from, the error
// logged when another channel sends it (null: a line naming the command and
// the channel), and what the parser does with it (log: command logging is on
// for this parse).
struct CommandRow {
    int command;
    unsigned channels;
    const char *refused;
    void (*handler)(CJobParser &self, const Frame &frame, const ParserWriter &writer, bool log);
};

}  // namespace

void CJobParser::Dispatch(const _VorelPacketT &frame, const ParserWriter &writer)
{
    // One row per command: who may send it and what the parser does. The
    // commands that need more than a few lines have a Cmd method.
    static const CommandRow kCommands[] = {
        {CMD_GETSTATUS, kAnyChannel, nullptr,
         [](CJobParser &self, const Frame &f, const ParserWriter &w, bool log) {
             if (log)
                 qDebug("[RIR][INFO]%s: COMMAND : GETSTATUS", kFn);
             self.SendShortStatus(f, w);
         }},
        {CMD_PRINT_IMAGE, kAnyChannel, nullptr,
         [](CJobParser &self, const Frame &f, const ParserWriter &, bool) { self.CmdPrintImage(f); }},
        {CMD_HEAD_CLEANING, kAnyChannel, nullptr,
         [](CJobParser &self, const Frame &f, const ParserWriter &w, bool) {
             if (PrinterState(block()->status) == PRT_READY)
                 g_PwmIoWorker.encpwm_DoServicing(SVC_MODE_HEAD_CLEANING);
             self.SendShortStatus(f, w);
         }},
        {CMD_CARTRIDGE_CHANGE, kAnyChannel, nullptr,
         [](CJobParser &self, const Frame &f, const ParserWriter &w, bool log) {
             const quint32 mode = PacketBodyWord(f, 0);
             if (log)
                 qDebug("[RIR][INFO]%s: COMMAND : Cartridge change Mode %d", kFn, int(mode));
             if (mode == 1)
                 g_PwmIoWorker.encpwm_DoCapping();
             else
                 g_PwmIoWorker.encpwm_DoUnCapping();
             self.SendShortStatus(f, w);
         }},
        {CMD_CHECK_PRINTER, kAnyChannel, nullptr,
         [](CJobParser &self, const Frame &f, const ParserWriter &w, bool) {
             _Printer *p = block();
             if (PrinterState(p->status) == PRT_PRINTING)
                 qDebug("[RIR][ERROR]%s: PRINTER is PRINTING... CAN NOT START CHECK PRINTER FUNCTION!", kFn);
             else
                 p->status.service_request = SVC_REQ_STATUS_CHECK;
             self.SendShortStatus(f, w);
         }},
        {CMD_EJECT_PAPER, kAnyChannel, nullptr,
         [](CJobParser &self, const Frame &f, const ParserWriter &w, bool log) {
             if (log)
                 qDebug("[RIR][INFO]%s: COMMAND : EJECT PAPER", kFn);
             block()->status.eject_request = 1;
             self.SendShortStatus(f, w);
         }},
        {CMD_UPDATE_FW, kAnyChannel, nullptr,
         [](CJobParser &self, const Frame &f, const ParserWriter &w, bool) {
             self.CmdUpdateFw(f);
             self.SendShortStatus(f, w);
         }},
        {CMD_START_DOC, kAnyChannel, nullptr,
         [](CJobParser &self, const Frame &f, const ParserWriter &w, bool log) {
             if (log)
                 qDebug("[RIR][INFO]%s: COMMAND : Start Doc \n", kFn);
             self.QueueJob(new CPrintJob(JOBTYPE_STARTDOC));
             self.SendShortStatus(f, w);
         }},
        {CMD_END_DOC, kAnyChannel, nullptr,
         [](CJobParser &self, const Frame &f, const ParserWriter &w, bool log) {
             if (log)
                 qDebug("[RIR][INFO]%s: COMMAND : End Doc \n", kFn);
             self.QueueJob(new CPrintJob(JOBTYPE_ENDDOC));
             self.SendShortStatus(f, w);
         }},
        {CMD_GETSTATUS1, kAnyChannel, nullptr,
         [](CJobParser &self, const Frame &f, const ParserWriter &w, bool) { self.CmdGetStatus1(f, w); }},
        {CMD_SET_SLEEPMODE, kAnyChannel, nullptr,
         [](CJobParser &, const Frame &f, const ParserWriter &, bool) {
             qDebug("[RIR][INFO]%s: Set Sleep Mode = %d", kFn, f.Body[0]);
             g_PwmIoWorker.encpwm_machinesleep(f.Body[0]);
         }},
        {CMD_SET_IF_SETTINGS, kAnyChannel, nullptr,
         [](CJobParser &self, const Frame &f, const ParserWriter &, bool) { self.CmdSetIfSettings(f); }},
        {CMD_GET_IF_SETTINGS, kAnyChannel, nullptr,
         [](CJobParser &self, const Frame &f, const ParserWriter &w, bool) { self.CmdGetIfSettings(f, w); }},
        {CMD_GET_PRINTER_SETTINGS, kAnyChannel, nullptr,
         [](CJobParser &self, const Frame &f, const ParserWriter &w, bool) { self.CmdGetPrinterSettings(f, w); }},
        {CMD_SET_PRINTER_SETTINGS, kAnyChannel, nullptr,
         [](CJobParser &self, const Frame &f, const ParserWriter &, bool) { self.CmdSetPrinterSettings(f); }},
        {CMD_GET_MEDIAINFO, kAnyChannel, nullptr,
         [](CJobParser &self, const Frame &f, const ParserWriter &w, bool) { self.CmdGetMediaInfo(f, w); }},
        {CMD_SET_MEDIAINFO, kAnyChannel, nullptr,
         [](CJobParser &self, const Frame &f, const ParserWriter &, bool) { self.CmdSetMediaInfo(f); }},
        {CMD_AUTO_CALIBRATION, kAnyChannel, nullptr,
         [](CJobParser &, const Frame &, const ParserWriter &, bool) {
             qDebug("[RIR][INFO]%s: CMD_AUTO_CALIBRATION", kFn);
             g_PwmIoWorker.encpwm_DoActionCommand(DO_ACTION_5, 0);
         }},
        {CMD_STOPPRINTING, kAnyChannel, nullptr,
         [](CJobParser &self, const Frame &, const ParserWriter &, bool) { self.CmdStopPrinting(); }},
        {CMD_DOWNLOAD_IMAGE, kAnyChannel, nullptr,
         [](CJobParser &self, const Frame &f, const ParserWriter &, bool) { self.CmdDownloadImage(f); }},
        {CMD_PRINT_DOWN_IMAGE, kAnyChannel, nullptr,
         [](CJobParser &, const Frame &, const ParserWriter &, bool) {
             qDebug("[RIR][INFO]%s:  COMMAND : CMD_PRINT_DOWN_IMAGE ", kFn);
         }},
        {CMD_REMOVE_DOWN_IMAGE, kAnyChannel, nullptr,
         [](CJobParser &self, const Frame &f, const ParserWriter &, bool) {
             qDebug("[RIR][INFO]%s: COMMAND : CMD_REMOVE_DOWN_IMAGE %d ", kFn, int(PacketBodyWord(f, 0)));
             self.ClearDownloads();
         }},
        {CMD_PRINT_PAUSE, kAnyChannel, nullptr,
         [](CJobParser &, const Frame &f, const ParserWriter &, bool) {
             const quint32 mode = PacketBodyWord(f, 0);
             qDebug("[RIR][INFO]%s: COMMAND : CMD_PRINT_PAUSE Mode %d", kFn, int(mode));
             // Any other value would hold the job worker while the driver, the
             // motor-freeze rule and the status took it for "go on".
             if (mode > 1) {
                 qDebug("[RIR][ERROR]%s: pause mode %u is neither 0 nor 1: ignored", kFn, mode);
                 return;
             }
             g_iPausePrinting = static_cast<qint32>(mode);
             g_PwmIoWorker.encpwm_DoPausePrinting(static_cast<int>(mode));
         }},
        {CMD_GET_JOBSTATUS, kAnyChannel, nullptr,
         [](CJobParser &self, const Frame &f, const ParserWriter &w, bool) { self.CmdGetJobStatus(f, w); }},
        {CMD_INIT_JOBSTATUS, kAnyChannel, nullptr,
         [](CJobParser &self, const Frame &f, const ParserWriter &, bool log) {
             if (log)
                 qDebug("[RIR][INFO]%s: COMMAND : CMD_INIT_JOBSTATUS ", kFn);
             if (PacketBodyWord(f, 0) != 0)
                 g_iJobTotalStartCnt = static_cast<qint32>(block()->status.printed_pages);
             else
                 self.CmdInitJobCounters();
         }},
        {CMD_SET_ALIGNMODE, kAnyChannel, nullptr,
         [](CJobParser &, const Frame &f, const ParserWriter &, bool log) {
             const _AlignModeConfig_ align = PacketRecord<_AlignModeConfig_>(f);
             if (log)
                 qDebug("[RIR][INFO]%s:  CMD_SET_ALIGNMODE", kFn);
             qDebug("[RIR][INFO]%s: ALIGN MODE = %d", kFn, int(align.AlignMode));
             g_iAlignModeEnabled = static_cast<qint32>(align.AlignMode);
         }},
        {CMD_SET_PRINTOPT, kAnyChannel, nullptr,
         [](CJobParser &self, const Frame &f, const ParserWriter &, bool) { self.CmdSetPrintOpt(f); }},
        {CMD_INSERTPAPER_FRONT, kAnyChannel, nullptr,
         [](CJobParser &, const Frame &, const ParserWriter &, bool log) {
             if (log)
                 qDebug("[RIR][INFO]%s:  CMD_INSERTPAPER_FRONT", kFn);
             qDebug("[RIR][INFO]%s: Start Insert Paper Moving before hit 2 sensor (gap, bm)", kFn);
             g_PwmIoWorker.encpwm_DoActionCommand(DO_ACTION_INSERTPAPERFRONT, 0);
         }},
        {CMD_GET_FWVERSION, kAnyChannel, nullptr,
         [](CJobParser &self, const Frame &f, const ParserWriter &w, bool) { self.CmdGetFwVersion(f, w); }},
        {CMD_CUT_PAPER, kAnyChannel, nullptr,
         [](CJobParser &self, const Frame &f, const ParserWriter &w, bool log) {
             if (log)
                 qDebug("[RIR][INFO]%s: COMMAND : CUT PRINTER", kFn);
             block()->status.cut_request = 1;
             self.SendShortStatus(f, w);
         }},
        {CMD_FEED_PAPER, kAnyChannel, nullptr,
         [](CJobParser &, const Frame &f, const ParserWriter &, bool log) {
             const _FeedPaper_ feed = PacketRecord<_FeedPaper_>(f);
             if (log)
                 qDebug("[RIR][INFO]%s: COMMAND : Feed Paper = \n", kFn);
             g_PwmIoWorker.encpwm_paperForward(feed.Amount, feed.CutAfter != 0 ? 1 : 0);
         }},
        {CMD_ALIGN_PAPER, kAnyChannel, nullptr,
         [](CJobParser &self, const Frame &f, const ParserWriter &w, bool log) {
             if (log)
                 qDebug("[RIR][INFO]%s: COMMAND : ALIGN PAPER", kFn);
             // Only the cover may be open; any mechanism or paper error refuses.
             if ((block()->status.error_code_bits & 0xFE) == 0)
                 g_PwmIoWorker.encpwm_DoAlignPaper();
             self.SendShortStatus(f, w);
         }},
        {CMD_GET_IPINFO, kAnyChannel, nullptr,
         [](CJobParser &self, const Frame &f, const ParserWriter &w, bool) { self.CmdGetIpInfo(f, w); }},
        {CMD_SET_IPINFO, kAnyChannel, nullptr,
         [](CJobParser &self, const Frame &f, const ParserWriter &w, bool) {
             self.CmdSetIpInfo(f);
             self.SendShortStatus(f, w);
         }},
        // The file's bytes are in the print buffer the USB gadget filled:
        // the command belongs to the USB host and the panel.
        {CMD_FILE, kUsbAndPanel, "FILECMD : not taken from a host on port 9100",
         [](CJobParser &self, const Frame &f, const ParserWriter &, bool) { self.CmdFile(f); }},
        // The device sub-commands serve the panel's service screens; a host
        // on the network may only ask what they read.
        {CMD_DEV, kAnyChannel, nullptr,
         [](CJobParser &self, const Frame &f, const ParserWriter &w, bool log) {
             const quint32 sub = PacketBodyWord(f, 0);
             if (self.m_iChannel == JOB_CHANNEL_NETWORK && !DevSub_HostMayUse(sub))
                 qDebug("[RIR][ERROR]%s: device sub-command %d is not taken from a host on port 9100", kFn,
                        int(sub));
             else
                 DevSub_Dispatch(f.Body, self.ClientWriter(w), log);
         }},
    };

    const int cmd = PacketCommandCode(frame);
    for (const CommandRow &row : kCommands) {
        if (row.command != cmd)
            continue;
        if ((row.channels & ChannelBit(m_iChannel)) == 0) {
            if (row.refused != nullptr)
                qDebug("[RIR][ERROR]%s: %s", kFn, row.refused);
            else
                qDebug("[RIR][ERROR]%s: command %d is not taken on channel %d", kFn, cmd, int(m_iChannel));
        } else {
            row.handler(*this, frame, writer, CommandLogging());
        }
        return;
    }
    qDebug("[RIR][INFO]%s:  Unknown Cmd:%02x\n", kFn, cmd);
}

void CJobParser::CmdPrintImage(const _VorelPacketT &frame)
{
    m_ImageHeader = PacketRecord<_ImagePrintHeader_>(frame);
    const _ImagePrintHeader_ &h = m_ImageHeader;
    if (CommandLogging()) {
        qDebug("[RIR][INFO]%s:  Recevied Image Header Command", kFn);
        qDebug("------------- One Page Header Received ---------------------\n");
        const char *const names[] = {"HeaderSize", "Width",     "Height",   "Size",
                                     "CopyCount",  "BytePerPixel", "PrintQuality", "CutPos",
                                     "CutMode",    "CutPages",  "PaperKinds", "MediaType",
                                     "PageGap",    "ScaleMode"};
        for (int i = 0; i < 14; ++i)
            qDebug("%20s:%d\n", names[i], int(PacketBodyWord(frame, i)));
        qDebug("-------------------------------------------------------------\n");
    }
    FreeAbandoned();

    // A page whose header does not describe its pixels would be read past
    // its end by the page pipeline.
    if (!IsAcceptableImage(h.Width, h.Height, h.Size)) {
        qDebug("[RIR][ERROR]%s: Invalid image header %u x %u size %u, page dropped", kFn, h.Width,
               h.Height, h.Size);
        RefuseTransfer(h.Size, JOB_STAGE_IMAGE, m_iSubStage);
        return;
    }
    if (!StartTransfer(h.Size)) {
        qDebug("[RIR][ERROR]%s: no buffer for %u image bytes, page dropped", kFn, h.Size);
        StartDropping(h.Size, JOB_STAGE_IMAGE, m_iSubStage);
        return;
    }
    m_iStage = JOB_STAGE_IMAGE;
}

void CJobParser::CmdDownloadImage(const _VorelPacketT &frame)
{
    const _DownloadImage_ d = PacketRecord<_DownloadImage_>(frame);
    m_iDownWidth = static_cast<qint32>(d.Width);
    m_iDownHeight = static_cast<qint32>(d.Height);
    m_iDownSize = static_cast<qint32>(d.Size);
    m_iDownSlot = static_cast<qint32>(d.Slot);
    FreeAbandoned();

    if (d.Slot >= DOWNLOAD_SLOT_COUNT || !IsAcceptableImage(d.Width, d.Height, d.Size)) {
        qDebug("[RIR][ERROR]%s: Invalid download slot %u: %u x %u size %u, image dropped", kFn, d.Slot,
               d.Width, d.Height, d.Size);
        RefuseTransfer(d.Size, JOB_STAGE_EXTRA, JOB_SUBSTAGE_DOWNLOAD);
        return;
    }
    // The slot's earlier image makes way for this one; the others stay.
    quint64 held = 0;
    for (quint32 i = 0; i < quint32(DOWNLOAD_SLOT_COUNT); ++i) {
        if (i != d.Slot && m_DownSlots[i].used)
            held += m_DownSlots[i].bytes;
    }
    if (held + d.Size > DOWNLOAD_BYTES_MAX) {
        qDebug("[RIR][ERROR]%s: download of %u bytes to slot %u refused: the slots hold %llu of %u bytes", kFn,
               d.Size, d.Slot, static_cast<unsigned long long>(held), DOWNLOAD_BYTES_MAX);
        RefuseTransfer(d.Size, JOB_STAGE_EXTRA, JOB_SUBSTAGE_DOWNLOAD);
        return;
    }
    if (!StartTransfer(d.Size)) {
        qDebug("[RIR][ERROR]%s: no buffer for %u image bytes, image dropped", kFn, d.Size);
        StartDropping(d.Size, JOB_STAGE_EXTRA, JOB_SUBSTAGE_DOWNLOAD);
        return;
    }
    m_iStage = JOB_STAGE_EXTRA;
    m_iSubStage = JOB_SUBSTAGE_DOWNLOAD;
}

void CJobParser::CmdUpdateFw(const _VorelPacketT &frame)
{
    qDebug("[RIR][INFO]%s: COMMAND : Update Printer FW \n", kFn);
    if (IsPrinting() != 0) {
        qDebug("[RIR][INFO]%s:  [ERROR] Printer is printing, so can not update fw!!\n", kFn);
        return;
    }
    const _Usb_FW_Version_ fw = PacketRecord<_Usb_FW_Version_>(frame);
    const QByteArray path = FieldText(fw.strFwFilePath);
    const QByteArray version = FieldText(fw.strFWVersion);
    qDebug("[RIR][INFO]%s:  Vendor = %d", kFn, fw.Vendor);
    qDebug("[RIR][INFO]%s: pBody->strFWVersion = %s", kFn, version.constData());
    qDebug("[RIR][INFO]%s:  pBody->strFwFilePath = %s", kFn, path.constData());

    const QString source = QString::fromUtf8(path);
    if (!source.startsWith(QLatin1Char('/'))) {
        qDebug("[RIR][ERROR]%s: FW file %s is a relative path: refused", kFn, path.constData());
        return;
    }
    if (!isUpdateSource(source)) {
        qDebug("[RIR][ERROR]%s: FW file %s is not on a USB stick or in %s: refused", kFn,
               path.constData(), kHomeFolder);
        return;
    }
    // The copy runs beside the channel; the update is prepared once the
    // archive is in place.
    switch (fwarchive::StartCopy(source, QString::fromUtf8(version))) {
    case fwarchive::COPY_STARTED:
        qDebug("[RIR][INFO]%s: FW file %s is copied to %s", kFn, path.constData(), FW_UPDATE_ARCHIVE);
        break;
    case fwarchive::COPY_BUSY:
        qDebug("[RIR][ERROR]%s: FW file %s refused: an update runs or its archive is being copied", kFn,
               path.constData());
        break;
    case fwarchive::COPY_OPEN_FAILED:
        qDebug("[RIR][ERROR]%s: FW file %s can not be opened (a link is not followed): refused", kFn,
               path.constData());
        break;
    case fwarchive::COPY_NOT_A_FILE:
        qDebug("[RIR][ERROR]%s: FW file %s is no regular file: refused", kFn, path.constData());
        break;
    }
}

void CJobParser::CmdSetIfSettings(const _VorelPacketT &frame)
{
    m_IfSettings = PacketRecord<_Interface_Settings_>(frame);
    qDebug("[RIR][INFO]%s:  Selected Interface = %d", kFn, m_IfSettings.IfaceSelected);
    qDebug("[RIR][INFO]%s:  iDhcp = %d", kFn, m_IfSettings.Dhcp);
    qDebug("[RIR][INFO]%s:  IP/SUBNET/GATEWAY = %s, %s, %s", kFn,
           FieldText(m_IfSettings.IpAddress).constData(), FieldText(m_IfSettings.SubnetMask).constData(),
           FieldText(m_IfSettings.Gateway).constData());
    FreeTransfer();
    m_bDropData = false;
    m_iReceived = 0;
    m_pData = static_cast<quint8 *>(std::malloc(WIFI_EXTRA_SETTINGS_SIZE));
    m_iSubStage = JOB_SUBSTAGE_WIFI;
    m_iStage = JOB_STAGE_EXTRA;
    m_iExtraLength = WIFI_EXTRA_SETTINGS_SIZE;
    g_iIfSettingStatus = 1;
    if (m_pData == nullptr) {
        qDebug("[RIR][ERROR]%s: no buffer for the Wi-Fi record, dropped", kFn);
        StartDropping(WIFI_EXTRA_SETTINGS_SIZE, JOB_STAGE_EXTRA, JOB_SUBSTAGE_WIFI);
    }
}

void CJobParser::CmdGetIfSettings(const _VorelPacketT &frame, const ParserWriter &writer)
{
    qDebug("[RIR]%s: GET_IF start", kFn);
    update_network_config();
    qDebug("[RIR]%s: GET_IF end", kFn);
    _VorelPacketT reply = MakePacket(frame.Command);
    SetPacketRecord(&reply, m_IfSettings);
    SendFrame(reply, writer);
    // The pass phrase is for the panel on this printer: a host on the
    // network gets the record with the field blank.
    _Interface_WiFi_Extra_Settings_ wifi = m_WiFiSettings;
    if (m_iChannel == JOB_CHANNEL_NETWORK)
        std::memset(wifi.WiFiPassword, 0, sizeof(wifi.WiFiPassword));
    if (writer)
        writer(reinterpret_cast<const char *>(&wifi), WIFI_EXTRA_SETTINGS_SIZE);
}

void CJobParser::CmdGetPrinterSettings(const _VorelPacketT &frame, const ParserWriter &writer)
{
    settings_app &s = g_AppConfig;
    _Printer_Settings_ ps;
    std::memset(&ps, 0, sizeof(ps));
    // A host or panel that reads back what it set takes the reply for what
    // the printer keeps: the changes made before are stored first, and a
    // reply whose values a restart would not find says so.
    settingsave::WaitStored(SETTINGS_STORE_WAIT_MS);
    // Another channel's thread may be changing the keys meanwhile.
    std::unique_lock<std::recursive_mutex> store(settings_app::StoreLock());
    ps.NotStored = settingsave::Stored() ? 0 : 1;
    ps.Quality = static_cast<quint8>(s.m_iPrintQuality);
    if (s.m_iVendor == VENDOR_UKT) {
        ps.Quality |= PS_QUALITY_FIXED;
        if (CommandLogging())
            qDebug("[RIR]%s:  PrintQuality Fixed for UKT", kFn);
    }
    ps.CutOption = static_cast<quint8>(s.m_iCuttingOpt);
    ps.InputDpi = static_cast<quint8>(s.m_iInputDpi);
    ps.MediaType = static_cast<quint8>(s.m_iPaperType);
    ps.PaperMaterial = static_cast<quint8>(s.m_iPaperMaterial);
    ps.Layout = static_cast<quint8>(s.m_iAutoWidthScale);
    ps.SleepModeTime = static_cast<quint16>(s.m_SleepTime);
    ps.LogEnabled = 0;
    ps.UniDirection = s.m_iDirectionMode != 0 ? 1 : 0;
    if (ps.UniDirection) {
        // Kept in memory only; the files get it with the next save.
        s.m_iPrintQuality |= PS_QUALITY_UNIDIRECTION;
        qDebug("[RIR][INFO]%s: Get Printer Settings Direction Mode SET", kFn);
    }
    ps.AutoRotation = static_cast<quint8>(s.m_iAutoRotation);
    store.unlock();
    if (ps.NotStored)
        qDebug("[RIR][ERROR]%s: CMD_GET_PRINTER_SETTINGS: the settings are not stored yet", kFn);

    _VorelPacketT reply = MakePacket(frame.Command);
    SetPacketRecord(&reply, ps);
    SendFrame(reply, writer);
    qDebug("[RIR][INFO]%s:  End CMD_GET_PRINTER_SETTINGS", kFn);
}

void CJobParser::CmdSetPrinterSettings(const _VorelPacketT &frame)
{
    const _Printer_Settings_ ps = PacketRecord<_Printer_Settings_>(frame);
    qDebug("[RIR][INFO]%s: CMD_SET_PRINTER_SETTINGS: m_iPrintQulity = %X UniDirection = %d MediaType = %d",
           kFn, ps.Quality, ps.UniDirection, ps.MediaType);
    // The media record sent after the change carries the keys as this
    // change left them, not half of another channel's.
    std::lock_guard<std::recursive_mutex> lock(settings_app::StoreLock());
    settingsave::Update([ps](settings_app &s) {
        // A value its key cannot hold (the range a load allows) is not
        // stored or sent to the driver: the key keeps what it holds.
        const auto set = [&s](int settings_app::*member, int value, const char *name) {
            if (settings_app::InRange(member, value)) {
                s.*member = value;
                return true;
            }
            qDebug("[RIR][ERROR]%s: CMD_SET_PRINTER_SETTINGS: %s %d is out of range: %d is kept", kFn, name,
                   value, s.*member);
            return false;
        };
        qDebug("[RIR][INFO]%s: CMD_SET_PRINTER_SETTINGS", kFn);
        // High quality, by its nibble, or a fixed quality selects the quality mode.
        if (set(&settings_app::m_iPrintQuality, ps.Quality, "quality"))
            s.m_iQualityMode = ((ps.Quality & PS_QUALITY_MASK) == PS_QUALITY_HIGH ||
                                (ps.Quality & PS_QUALITY_FIXED)) ? 1 : 0;
        s.m_iDirectionMode = ps.UniDirection == 1 ? 2 : 0;
        qDebug("[RIR][INFO]%s: m_iInputDpi = %X", kFn, ps.InputDpi);
        qDebug("[RIR][INFO]%s: iAutoRotation = %d", kFn, ps.AutoRotation);
        qDebug("[RIR][INFO]%s: g_AppConfig.m_SleepTime = %d", kFn, s.m_SleepTime);
        set(&settings_app::m_SleepTime, ps.SleepModeTime, "sleep time");
        set(&settings_app::m_iCuttingOpt, ps.CutOption, "cut option");
        set(&settings_app::m_iInputDpi, ps.InputDpi, "input dpi");
        set(&settings_app::m_iPaperType, ps.MediaType, "media type");
        set(&settings_app::m_iPaperMaterial, ps.PaperMaterial, "paper material");
        set(&settings_app::m_iAutoWidthScale, ps.Layout, "layout");
        set(&settings_app::m_iAutoRotation, ps.AutoRotation, "auto rotation");
        qDebug("[RIR][INFO]%s: g_AppConfig.m_iDirectionMode = %d", kFn, s.m_iDirectionMode);
    });
    g_PwmIoWorker.SetMediaInfo();
}

void CJobParser::CmdGetMediaInfo(const _VorelPacketT &frame, const ParserWriter &writer)
{
    MediaCalibration media;
    g_PwmIoWorker.GetMediaInfo(&media);
    _MediaInfo_ info;
    info.PaperWidth = block()->status.paper_width;
    info.LabelLength = static_cast<quint32>(media.length);
    info.LabelGapLength = static_cast<quint32>(media.gap);
    info.LabelGapThreshold = static_cast<quint32>(media.threshold);
    _VorelPacketT reply = MakePacket(frame.Command);
    SetPacketRecord(&reply, info);
    SendFrame(reply, writer);
    qDebug("[RIR][INFO]%s: MEDIA INFO OUT2", kFn);
}

void CJobParser::CmdSetMediaInfo(const _VorelPacketT &frame)
{
    const quint32 gap = PacketRecord<_MediaInfo_>(frame).LabelGapLength;
    // The driver's record holds the gap in 16 bits: a longer one would reach
    // it cut short, and the files could not give it back.
    if (gap > quint32(INT32_MAX) || !settings_app::InRange(&settings_app::m_iLabelGapLen, int(gap))) {
        qDebug("[RIR][ERROR]%s: CMD_SET_MEDIAINFO: gap length %u is out of range: not taken", kFn, gap);
        return;
    }
    if (gap == 0) {
        // The panel sends it as a calibration starts, with the gap cleared:
        // the driver gets that gap, the settings keep the last calibration's
        // until a new one succeeds (GetMediaInfo).
        g_PwmIoWorker.SetMediaInfo(0);
        return;
    }
    qDebug("[RIR][INFO]%s: CMD_SET_MEDIAINFO: gap length %u", kFn, gap);
    // The media record sent after the change carries the keys as this
    // change left them.
    std::lock_guard<std::recursive_mutex> lock(settings_app::StoreLock());
    settingsave::Update([gap](settings_app &s) { s.m_iLabelGapLen = static_cast<int>(gap); });
    g_PwmIoWorker.SetMediaInfo();
}

void CJobParser::CmdStopPrinting()
{
    qDebug("[RIR][INFO]%s: COMMAND : CMD_STOPPRINTING", kFn);
    g_bStopPrint = 1;
    if (g_PrintJobMgr)
        g_PrintJobMgr->ClearJob();
    g_PwmIoWorker.encpwm_StopPrinting();
    // Everything is cancelled, lost copies included: nothing is owed.
    CLostCopies::RestartJobCounters(PrintedPages(), 0);
    g_LostCopies.Clear();
    g_PtrStsMgr->RecordProgress();
}

// The operator's reset of the job counters. The copies still to print (in
// the queue, being converted, in the driver) stay counted, so that they are
// still printed once or shown as lost; lost copies shown are given up, and
// printing goes on with what is queued.
void CJobParser::CmdInitJobCounters()
{
    const quint32 printed = PrintedPages();
    const quint32 owed = CLostCopies::OwedCopies(printed);
    const quint32 lost = qMin(g_LostCopies.Count(), owed);
    CLostCopies::RestartJobCounters(printed, owed - lost);
    g_LostCopies.Clear();
    g_PtrStsMgr->RecordProgress();
}

void CJobParser::CmdGetJobStatus(const _VorelPacketT &frame, const ParserWriter &writer)
{
    const bool log = CommandLogging();
    if (log)
        qDebug("[RIR][INFO]%s: COMMAND : CMD_GET_JOBSTATUS ", kFn);
    const _Printer *p = block();
    _JobStatus_ js;
    {
        // The counters as one, and the driver's page count read once.
        std::lock_guard<std::mutex> lock(g_JobCountMutex);
        const quint32 printed = __atomic_load_n(&p->status.printed_pages, __ATOMIC_ACQUIRE);
        js.TotalPrintedCount = printed - static_cast<quint32>(g_iJobStartCnt.load());
        js.TotalJobCount = static_cast<quint32>(g_iJobCurrentCnt.load());
        js.PowerTotalPageCount = printed - static_cast<quint32>(g_iJobTotalStartCnt.load());
    }
    const quint8 state = PrinterState(p->status);
    js.JobStatus = (state == PRT_PRINTING || state == PRINTER_STATE_WAIT_PRINTING) ? 1 : 0;
    _VorelPacketT reply = MakePacket(frame.Command);
    SetPacketRecord(&reply, js);
    SendFrame(reply, writer);
    if (log) {
        qDebug("[RIR][INFO]%s:  TotalJobCount = %d ", kFn, int(js.TotalJobCount));
        qDebug("[RIR][INFO]%s:  TotalPrintedCount = %d ", kFn, int(js.TotalPrintedCount));
        qDebug("[RIR][INFO]%s:  PowerTotalPageCount = %d", kFn, int(js.PowerTotalPageCount));
        qDebug("[RIR][INFO]%s:  JobStatus = %d ", kFn, int(js.JobStatus));
    }
}

void CJobParser::CmdSetPrintOpt(const _VorelPacketT &frame)
{
    const _PrintOpt_ opt = PacketRecord<_PrintOpt_>(frame);
    const QByteArray name = FieldText(opt.PaperWidthName);
    if (CommandLogging())
        qDebug("[RIR][INFO]%s: COMMAND : CMD_SET_PRINTOPT \n", kFn);
    {
        std::lock_guard<std::recursive_mutex> store(settings_app::StoreLock());
        qDebug("[RIR][INFO]%s:  SET PRINT OPT = %d -> %d", kFn, g_AppConfig.m_iUserPaperWidth,
               int(opt.PaperWidth));
        qDebug("[RIR][INFO]%s:  TEST Load Offset %d", kFn, g_AppConfig.m_LoadPos_offset);
    }
    qDebug("[RIR][INFO]%s:  Paper Width Name %s", kFn, name.constData());
    // A width no media has, or a choice the panels do not know, is not
    // stored: every page fitted to a width beyond the printable one would be
    // dropped, from now on and after every restart.
    if (opt.PaperWidth < PRINT_OPT_WIDTH_MIN || opt.PaperWidth > PRINT_OPT_WIDTH_MAX
        || opt.PaperWidthType >= PRINT_OPT_WIDTH_TYPES) {
        qDebug("[RIR][ERROR]%s: CMD_SET_PRINTOPT: paper width %u dots of type %d is out of range "
               "(%u..%u dots, types 0..%u): not taken", kFn, opt.PaperWidth, int(opt.PaperWidthType),
               PRINT_OPT_WIDTH_MIN, PRINT_OPT_WIDTH_MAX, PRINT_OPT_WIDTH_TYPES - 1);
        return;
    }
    settingsave::Update([=](settings_app &s) {
        s.m_iUserPaperWidth = static_cast<int>(opt.PaperWidth);
        s.m_iPaperWidthType = static_cast<int>(opt.PaperWidthType);
        s.m_strPaperWidthName = QString::fromUtf8(name);
    });
}

void CJobParser::CmdGetFwVersion(const _VorelPacketT &frame, const ParserWriter &writer)
{
    const bool log = CommandLogging();
    if (log)
        qDebug("[RIR][INFO]%s: COMMAND : Get FW Version \n", kFn);
    QByteArray text;
    {
        // Each request loads the text again, into the one settings object.
        std::lock_guard<std::recursive_mutex> store(settings_app::StoreLock());
        g_AppConfig.FWInfo_load();
        text = g_AppConfig.m_strFWVersion.toUtf8();
    }
    qDebug("[RIR][INFO]%s: FW Str = %s len = %d", kFn, text.constData(), text.size());

    _FwVersionInfo_ fw;
    std::memset(&fw, 0, sizeof(fw));
    // A longer text is cut to the 49 characters the field holds.
    SetFieldText(fw.FwVersion, text);
    fw.Vendor = static_cast<quint32>(g_AppConfig.m_iVendor);
    _VorelPacketT reply = MakePacket(frame.Command);
    SetPacketRecord(&reply, fw);
    SendFrame(reply, writer);
    if (log) {
        qDebug("[RIR][INFO]%s: COMMAND : FW Version %s", kFn, fw.FwVersion);
        qDebug("[RIR][INFO]%s: COMMAND : Vendor %d", kFn, int(fw.Vendor));
    }
}

void CJobParser::CmdGetIpInfo(const _VorelPacketT &frame, const ParserWriter &writer)
{
    const bool log = CommandLogging();
    _HostAddressReply_ host;
    std::memset(&host, 0, sizeof(host));
    // Texts longer than their field are cut to fit with their NUL.
    {
        std::lock_guard<std::recursive_mutex> store(settings_app::StoreLock());
        SetFieldText(host.HostIp, g_AppConfig.m_strHostIp.toUtf8());
        SetFieldText(host.HostSubnet, g_AppConfig.m_strHostSubnet.toUtf8());
        SetFieldText(host.HostGateway, g_AppConfig.m_strHostGateway.toUtf8());
    }
    if (log) {
        qDebug("[RIR][INFO]%s: COMMAND : Get IP Info \n", kFn);
        qDebug("[RIR][INFO]%s: COMMAND : IP %s", kFn, host.HostIp);
        qDebug("[RIR][INFO]%s: COMMAND : Subnet %s", kFn, host.HostSubnet);
        qDebug("[RIR][INFO]%s: COMMAND : IP %s", kFn, host.HostGateway);
    }
    _VorelPacketT reply = MakePacket(frame.Command, PACKET_LENGTH_HOSTADDR);
    SetPacketRecord(&reply, host);
    SendFrame(reply, writer);
}

void CJobParser::CmdSetIpInfo(const _VorelPacketT &frame)
{
    const bool log = CommandLogging();
    const _HostAddress_ host = PacketRecord<_HostAddress_>(frame);
    const QByteArray ip = FieldText(host.HostIp);
    const QByteArray subnet = FieldText(host.HostSubnet);
    const QByteArray gateway = FieldText(host.HostGateway);
    if (log)
        qDebug("[RIR][INFO]%s: COMMAND : Set IP Info \n", kFn);
    settingsave::Update([=](settings_app &s) {
        if (log) {
            qDebug("[RIR][INFO]%s: COMMAND : IP %s", kFn, ip.constData());
            qDebug("[RIR][INFO]%s: COMMAND : Subnet %s", kFn, subnet.constData());
            qDebug("[RIR][INFO]%s: COMMAND : IP %s", kFn, gateway.constData());
        }
        s.m_strHostIp = QString::fromUtf8(ip);
        s.m_strHostSubnet = QString::fromUtf8(subnet);
        s.m_strHostGateway = QString::fromUtf8(gateway);
    });
}

void CJobParser::CmdFile(const _VorelPacketT &frame)
{
    const bool log = CommandLogging();
    const _FileRecord_ rec = PacketRecord<_FileRecord_>(frame);
    const QByteArray name = FieldText(rec.FileName);
    const QByteArray version = FieldText(rec.FileVersion);
    _Printer *p = block();
    if (log) {
        qDebug("[RIR][INFO]%s: COMMAND : FILE CMD %d \n", kFn, int(frame.Command));
        qDebug("[RIR][INFO]%s: FILECMD : %d -> %d size %d", kFn, int(rec.FileFunc), int(rec.FileDest),
               int(rec.FileSize));
        qDebug("[RIR][INFO]%s: FILECMD : File Name = %s ", kFn, name.constData());
        qDebug("[RIR][INFO]%s: FILECMD : File Size %d ", kFn, int(rec.FileSize));
        qDebug("[RIR][INFO]%s: FILECMD : File Func %d Dest %d ", kFn, int(rec.FileFunc), int(rec.FileDest));
        qDebug("[RIR][INFO]%s: FILECMD : File Ver = %s ", kFn, version.constData());
        qDebug("%s", QByteArray(reinterpret_cast<const char *>(frame.Body), 76).toHex(' ').constData());
    }

    // A file for the download folder is only stored; the update archive
    // prepares a firmware update.
    const bool download = rec.FileDest == 1;
    QString target = QStringLiteral(FW_UPDATE_ARCHIVE);
    if (download) {
        if (!isPlainFileName(name)) {
            qDebug("[RIR][ERROR]%s: FILECMD : refused file name = %s ", kFn, name.constData());
            return;
        }
        target = QString::fromLatin1(kHomeFolder) + QString::fromUtf8(name);
    }

    // The file's bytes wait in the page buffer that the first USB page
    // header names; they must lie inside the mapped print area.
    const quint32 dataAddr = p->usb_header[0].DataAddr;
    const quint8 *data = g_SharedPrinterInfo->KernAddrToUserAddr(dataAddr, rec.FileSize);
    if (log)
        qDebug("[RIR][INFO]%s: FILECMD : capture_image %X, Usb buffer 0 %X ", kFn,
               static_cast<unsigned>(reinterpret_cast<quintptr>(data)), dataAddr);
    if (data == nullptr) {
        qDebug("[RIR][ERROR]%s: FILECMD : file size %u at %X is outside the print area", kFn, rec.FileSize,
               dataAddr);
        return;
    }

    // A new file renamed into place: whatever the folder holds under the
    // name (a link to a file elsewhere) is replaced, never written through.
    if (!QFileInfo(tavo::path(target)).absoluteDir().exists()) {
        qDebug("[RIR][ERROR]%s: FILECMD : file can not open = %s", kFn, qPrintable(target));
        return;
    }
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(rec.FileSize));
    const auto write = [&] {
        if (tavo::replaceFile(target, bytes))
            return true;
        qDebug("[RIR][ERROR]%s: FILECMD : write failed = %s", kFn, qPrintable(target));
        return false;
    };
    if (download) {
        if (write())
            qDebug("[RIR][INFO]%s: FILECMD : %s stored", kFn, qPrintable(target));
        return;
    }
    fwarchive::WriteArchive(kFn, write, QString::fromUtf8(version));
}
