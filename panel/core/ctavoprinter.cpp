/*
 * Implements the panel's printer link. Request methods turn calls into 128-byte frames, with raw
 * payloads after some of them, and hand them to the installed write callback. The link thread's
 * run() loop calls ParseReceived on the buffer that parser_add fills. The parser is a two-stage
 * machine over file-level state: the frame stage takes one validated frame and dispatches it by
 * command into the locked mirror, and a debug-info device reply switches it to the extra stage,
 * which collects raw capture bytes. Results reach the GUI thread through a locked queue that
 * PostEvent fills and DeliverEvents drains.
 */
#include "ctavoprinter.h"

#include <QTimer>

#include <algorithm>
#include <cstring>

#include "cpaneltime.h"
#include "message_box.h"
#include "protocol_printer.h"
#include "status_currency.h"

// The destructor clears this pointer only when it still points at the object going away.
// SendDevSub checks it for null before use.
CTavoPrinter* g_PtrCtrl = nullptr;

namespace {

// Whether status replies tell the printer's state (status_currency.h):
// written under the mirror's lock, read there by the link thread and in the
// GUI thread by the event delivery.
std::atomic<bool> s_bStatusCurrent{true};

// State of the link shared by the request side and the parser; one set per
// program. A new link starts it afresh.
PrinterWriteCB m_cbDataSend = nullptr;
QByteArray g_ReceiveBuffer;          // bytes received and not parsed yet
std::mutex g_parser_q_mtx;           // guards g_ReceiveBuffer
// Holds STAGE_FRAMES or STAGE_EXTRA. Any other value makes ClientParser clear the buffer and
// return to frames.
int g_iCmdStage = 1;                 // link thread only from here on
// Command of the last frame dispatched, or -1 after an unknown one. ParseWifiSettings and unknown
// device replies post it as their event.
int g_iLastCmd = -1;
int g_iCmdStateSubCmd = DevSub_GetDebugInfo;
// How many capture bytes the extra stage takes, and how many it has so far. The stage ends when
// the two are equal.
qint64 g_iExtraWaitLength = 0;
qint64 g_iExtraRead = 0;
// The capture as it arrives; it reaches the mirror whole, in one locked step,
// so a screen that reads the mirror never sees half of a new capture.
QByteArray g_CaptureStaging;         // link thread only

// The two values of g_iCmdStage.
constexpr int STAGE_FRAMES = 1;
constexpr int STAGE_EXTRA = 2;

// How often and how long the parser waits for the Wi-Fi record after reply 13.
constexpr int WIFI_WAIT_CHECKS = 100;
// The parser sleeps at most WIFI_WAIT_CHECKS times, each step passed through CPanelTime::Ms,
// before giving up on the record.
constexpr int WIFI_WAIT_STEP_MS = 100;

// A frame starts with both magic words, little-endian.
const QByteArray& MagicPair()
{
    // A function-local static built once on first use. The explicit length of 8 takes every byte
    // as given rather than stopping at a NUL.
    static const QByteArray pair("\xA5\xA5\xA5\xA5\x5A\x5A\x5A\x5A", 8);
    return pair;
}

int ClampWidth(int width, size_t member)
{
    // Limits the width to 0..min(member size, PACKET_BODY_SIZE), so a profile width never reads
    // past the body or writes past the member. For example, width 200 for a 50-byte member gives
    // 50, and width -3 gives 0.
    return std::clamp(width, 0, static_cast<int>(std::min<size_t>(member, PACKET_BODY_SIZE)));
}

// Where a 36-byte version field keeps its build number.
constexpr size_t FW_VERSION_WORD_OFFSET = 32;
// The four bytes FwVersionWord reads (32 + 4 = 36) must lie inside the 50-byte field.
static_assert(FW_VERSION_WORD_OFFSET + 4 <= sizeof(CTavoMirror::m_FwVersion), "the word lies in the field");

}  // namespace

CTavoPrinter::CTavoPrinter(QObject* parent, const CTavoLinkProfile& profile)
    : QThread(parent), m_Profile(profile)
{
    // Resets the file-level state a previous link may have left: no callback, an empty buffer and
    // the parser at frames.
    m_cbDataSend = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_parser_q_mtx);
        g_ReceiveBuffer.clear();
    }
    g_iCmdStage = STAGE_FRAMES;
    g_iLastCmd = -1;
    g_iCmdStateSubCmd = DevSub_GetDebugInfo;
    g_iExtraWaitLength = 0;
    g_iExtraRead = 0;
}

CTavoPrinter::~CTavoPrinter()
{
    // run() leaves its loop on interruption. The wait keeps members alive until the thread has
    // ended.
    requestInterruption();
    wait();
    // Pairs with the release at the end of run(): everything the thread wrote
    // is visible before the object goes.
    (void)m_bThreadDone.load(std::memory_order_acquire);
    // The global is cleared only when it points here, so another link stays in place.
    if (g_PtrCtrl == this)
        g_PtrCtrl = nullptr;
}

void CTavoPrinter::SetWriteCB(PrinterWriteCB cb)
{
    m_cbDataSend = cb;
}

void CTavoPrinter::parser_add(const QByteArray& bytes)
{
    // The lock keeps appends from the GUI thread from interleaving with the parser's removals.
    std::lock_guard<std::mutex> lock(g_parser_q_mtx);
    g_ReceiveBuffer.append(bytes);
}

int CTavoPrinter::PendingBytes() const
{
    std::lock_guard<std::mutex> lock(g_parser_q_mtx);
    return g_ReceiveBuffer.size();
}

bool CTavoPrinter::IsValidPacket(const void* frame)
{
    return PanelSide::IsValidPacket(frame);
}

QByteArray CTavoPrinter::FwVersionText() const
{
    // FieldText runs inside the lock, so the field cannot change while it is read.
    return ReadMirror([](const CTavoMirror& mirror) { return FieldText(mirror.m_FwVersion); });
}

int32_t CTavoPrinter::FwVersionWord() const
{
    return ReadMirror([](const CTavoMirror& mirror) {
        // Builds the word little-endian whatever the host byte order. For example, bytes 01 02 00
        // 00 give 0x0201, which is 513.
        const uint8_t* b = reinterpret_cast<const uint8_t*>(mirror.m_FwVersion) + FW_VERSION_WORD_OFFSET;
        return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                    static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
    });
}

// ---- requests ---------------------------------------------------------------

void CTavoPrinter::SendRaw(const char* data, int len)
{
    // Without a callback, with a null pointer or with a non-positive length, the data is dropped
    // and nothing is kept for later.
    if (m_cbDataSend != nullptr && data != nullptr && len > 0)
        m_cbDataSend(data, len);
}

void CTavoPrinter::SendFrame(const _PacketT& frame)
{
    // The whole frame struct, PACKET_SIZE bytes, goes out in one call.
    SendRaw(reinterpret_cast<const char*>(&frame), PACKET_SIZE);
}

void CTavoPrinter::SendCommand(uint32_t command)
{
    SendFrame(MakePacket(command));
}

void CTavoPrinter::SendWord(uint32_t command, uint32_t word)
{
    _PacketT frame = MakePacket(command);
    // The argument travels in body word 0.
    SetPacketBodyWord(&frame, 0, word);
    SendFrame(frame);
}

template <typename Record>
void CTavoPrinter::SendRecord(uint32_t command, const Record& record)
{
    _PacketT frame = MakePacket(command);
    SetPacketRecord(&frame, record);
    SendFrame(frame);
}

void CTavoPrinter::GetStatus0() { SendCommand(CMD_GETSTATUS); }
void CTavoPrinter::GetStatus1() { SendCommand(CMD_GETSTATUS1); }
void CTavoPrinter::SetSleepMode(int mode) { SendWord(CMD_SET_SLEEPMODE, static_cast<uint32_t>(mode)); }
void CTavoPrinter::GetFwVersion() { SendCommand(CMD_GET_FWVERSION); }
void CTavoPrinter::GetIFSettings() { SendCommand(CMD_GET_IF_SETTINGS); }
void CTavoPrinter::GetPrinterSettings() { SendCommand(CMD_GET_PRINTER_SETTINGS); }
void CTavoPrinter::GetMediaInfo() { SendCommand(CMD_GET_MEDIAINFO); }
void CTavoPrinter::AutoCalibration() { SendCommand(CMD_AUTO_CALIBRATION); }
void CTavoPrinter::HeadCleaning() { SendCommand(CMD_HEAD_CLEANING); }
void CTavoPrinter::RecoverStatus() { SendCommand(CMD_CHECK_PRINTER); }
void CTavoPrinter::CutPaper() { SendCommand(CMD_CUT_PAPER); }
void CTavoPrinter::EjectPaper() { SendCommand(CMD_EJECT_PAPER); }
void CTavoPrinter::GetJobStatus() { SendCommand(CMD_GET_JOBSTATUS); }
void CTavoPrinter::InitJobStatus(int which) { SendWord(CMD_INIT_JOBSTATUS, static_cast<uint32_t>(which)); }
void CTavoPrinter::AlignPaper() { SendCommand(CMD_ALIGN_PAPER); }
void CTavoPrinter::StopPrinting() { SendCommand(CMD_STOPPRINTING); }
void CTavoPrinter::CartridgeChange(int mode) { SendWord(CMD_CARTRIDGE_CHANGE, static_cast<uint32_t>(mode)); }
void CTavoPrinter::StartDoc() { SendCommand(CMD_START_DOC); }
void CTavoPrinter::EndDoc() { SendCommand(CMD_END_DOC); }
void CTavoPrinter::RemoveDownImage(int id) { SendWord(CMD_REMOVE_DOWN_IMAGE, static_cast<uint32_t>(id)); }
void CTavoPrinter::DoInsertPaperFront() { SendCommand(CMD_INSERTPAPER_FRONT); }
void CTavoPrinter::PrintDownImage(const _ImagePrintOption_& option) { SendRecord(CMD_PRINT_DOWN_IMAGE, option); }
void CTavoPrinter::SetAlignMode(const _AlignModeConfig_& config) { SendRecord(CMD_SET_ALIGNMODE, config); }
void CTavoPrinter::UpdateUsbStorFwUpgrade(const _Usb_FW_Version_& version) { SendRecord(CMD_UPDATE_FW, version); }
void CTavoPrinter::SetPrintOpt(const _PrintOpt_& option) { SendRecord(CMD_SET_PRINTOPT, option); }

void CTavoPrinter::SetIFSettings(const _Interface_Settings_* settings, const _Interface_WiFi_Extra_Settings_* wifi)
{
    // A null pointer sends a value-initialised record instead of failing.
    const _Interface_Settings_ iface = settings != nullptr ? *settings : _Interface_Settings_{};
    const _Interface_WiFi_Extra_Settings_ extra = wifi != nullptr ? *wifi : _Interface_WiFi_Extra_Settings_{};
    SendRecord(CMD_SET_IF_SETTINGS, iface);
    // The Wi-Fi record goes as a separate raw block right after the frame, the way reply 13 is
    // followed by its Wi-Fi record.
    SendRaw(reinterpret_cast<const char*>(&extra), sizeof extra);
}

void CTavoPrinter::SetPrinterSettings(const _Printer_Settings_* settings)
{
    SendRecord(CMD_SET_PRINTER_SETTINGS, settings != nullptr ? *settings : _Printer_Settings_{});
}

void CTavoPrinter::SetMediaInfo()
{
    // Sends back the mirror's last media reply, copied under the lock.
    const _MediaInfo_ info = Mirror(&CTavoMirror::m_MediaInfo);
    _MediaInfo_ sent{};
    // Only the profile's first words are copied, clamped to the record's word count, and the rest
    // stay zero. For example, with 3 words, bytes 0..11 carry the mirror's values and the rest of
    // the body is zero.
    const int words = std::clamp(m_Profile.MediaInfoRequestWords, 0, static_cast<int>(sizeof info / sizeof(uint32_t)));
    std::memcpy(&sent, &info, static_cast<size_t>(words) * sizeof(uint32_t));
    SendRecord(CMD_SET_MEDIAINFO, sent);
}

void CTavoPrinter::FeedPaper(int amount, int flag)
{
    _FeedPaper_ feed{};
    feed.Amount = amount;
    feed.CutAfter = static_cast<uint32_t>(flag);
    SendRecord(CMD_FEED_PAPER, feed);
}

void CTavoPrinter::DoPausePrinting(int pause)
{
    // The flag is set before the request goes out. Any non-zero pause is stored as 1.
    PausedFlag.store(pause != 0 ? 1 : 0);
    SendWord(CMD_PRINT_PAUSE, static_cast<uint32_t>(pause));
}

namespace {

// The image as the wire carries it: RGB888.
QImage AsRgb888(const QImage& image)
{
    // Null images and images already in RGB888 pass through unconverted.
    if (image.isNull() || image.format() == QImage::Format_RGB888)
        return image;
    return image.convertToFormat(QImage::Format_RGB888);
}

// Bytes of the pixels on the wire: padded rows times the height.
uint32_t WireImageSize(const QImage& rgb)
{
    if (rgb.isNull())
        return 0;
    // Row bytes times height, multiplied in 64 bits. A null image gives 0.
    return static_cast<uint32_t>(ImageRowBytes(static_cast<uint32_t>(rgb.width())) *
                                 static_cast<uint64_t>(rgb.height()));
}

}  // namespace

void CTavoPrinter::SendPixels(const QImage& rgb, uint32_t size)
{
    // A zero size, for example from a null image, sends nothing after the record.
    if (size == 0)
        return;
    const int rowBytes = static_cast<int>(ImageRowBytes(static_cast<uint32_t>(rgb.width())));
    const int pixelBytes = rgb.width() * 3;
    // When Qt's stride equals the wire row size and rows carry no padding, the buffer goes out in
    // one write.
    if (rgb.bytesPerLine() == rowBytes && rowBytes == pixelBytes) {
        SendRaw(reinterpret_cast<const char*>(rgb.constBits()), static_cast<int>(size));
        return;
    }
    // Rows with padding (whose bytes Qt leaves unset), or an image over a
    // foreign buffer with another stride: send the rows with zero padding.
    QByteArray rows(static_cast<int>(size), '\0');
    // Each row's pixel bytes land at wire offset y * rowBytes, and the bytes from width * 3 up to
    // rowBytes stay zero.
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(rows.data() + y * rowBytes, rgb.constScanLine(y), static_cast<size_t>(pixelBytes));
    SendRaw(rows.constData(), rows.size());
}

void CTavoPrinter::DownloadImage(const QImage& image, int slot)
{
    // Width, height and Size all describe the converted image, so the record matches what
    // SendPixels writes.
    const QImage rgb = AsRgb888(image);
    _DownloadImage_ download{};
    download.Width = static_cast<uint32_t>(rgb.width());
    download.Height = static_cast<uint32_t>(rgb.height());
    download.Size = WireImageSize(rgb);
    download.Slot = static_cast<uint32_t>(slot);
    SendRecord(CMD_DOWNLOAD_IMAGE, download);
    qInfo("[APP][INFO]%s: image data Size : %d", "DownloadImage", static_cast<int>(download.Size));
    // The pixels follow the record as raw data of exactly download.Size bytes.
    SendPixels(rgb, download.Size);
}

void CTavoPrinter::PrintImage(const QImage& image, _ImagePrintHeader_ header)
{
    const QImage rgb = AsRgb888(image);
    // The server reads exactly `Size` bytes after the header: it must be the
    // count that follows, or every later frame on the stream is misread.
    const uint32_t size = WireImageSize(rgb);
    if (header.Size != size)
        qWarning("[APP][WARN]%s: header Size %u replaced by the %u bytes sent", "PrintImage", header.Size, size);
    header.Size = size;
    SendRecord(CMD_PRINT_IMAGE, header);
    qInfo("[APP][INFO]%s: image data Size : %d", "PrintImage", static_cast<int>(size));
    SendPixels(rgb, size);
}

_ImagePrintHeader_ CTavoPrinter::ImageHeader(const QImage& image, uint32_t copies) const
{
    // One copy taken under the lock, so every header field comes from the same settings.
    const _Printer_Settings_ settings = Mirror(&CTavoMirror::m_PrinterSettings);
    _ImagePrintHeader_ header{};
    header.HeaderSize = IMAGE_HEADER_SIZE;
    header.Width = static_cast<uint32_t>(image.width());
    header.Height = static_cast<uint32_t>(image.height());
    // This counts the image as given. PrintImage replaces Size with the count for the converted
    // image, so a non-RGB888 image still goes out with a matching size.
    header.Size = WireImageSize(image);
    header.CopyCount = copies;
    header.BytePerPixel = IMAGE_BYTES_PER_PIXEL;
    header.PrintQuality = settings.Quality;
    header.CutPos = 0;
    header.CutMode = settings.CutOption;
    header.CutPages = 1;
    header.PaperKinds = settings.PaperMaterial;
    header.MediaType = settings.MediaType;
    header.PageGap = 0;
    header.ScaleMode = settings.Layout;
    header.DataAddr = 0;
    return header;
}

void CTavoPrinter::PrintImageSimple(const QImage& image)
{
    PrintImage(image, ImageHeader(image, 1));
}

void CTavoPrinter::DevCmd(const void* data, int length)
{
    // An oversized length is only logged, and the frame is still sent.
    if (length > PACKET_BODY_SIZE)
        qWarning("[APP][WARN]%s: %d bytes do not fit the body, %d sent", "DevCmd", length, PACKET_BODY_SIZE);
    _PacketT frame = MakePacket(CMD_DEV);
    SetPacketBody(&frame, data, length);
    SendFrame(frame);
}

void CTavoPrinter::DevSub(int32_t subCmd, int32_t arg)
{
    // Four 32-bit words, 16 bytes in all.
    const int32_t body[4] = {subCmd, arg, 0, 0};
    DevCmd(body, sizeof body);
}

void SendDevSub(int32_t subCmd, int32_t arg)
{
    // Nothing is sent while no link exists.
    if (g_PtrCtrl != nullptr)
        g_PtrCtrl->DevSub(subCmd, arg);
}

void CTavoPrinter::DevCmd_GetPositionInfo()
{
    // A pending request does not block a new one: the state is only logged, and the bit is set
    // again.
    if (RequestFlags.load() & REQ_FLAG_POSITION_INFO)
        qInfo("[RIR][INFO]%s: Flag Already ON, Wait Reply!", "DevCmd_GetPositionInfo");
    // The bit is set before the request goes out, so a quick reply cannot be followed by a late
    // set. ParseTempOrPosition clears it.
    RequestFlags.fetch_or(REQ_FLAG_POSITION_INFO);
    _DevSub_PositionInfo_ request{};
    request.SubCmd = DevSub_GetPositionInfo;
    DevCmd(&request, sizeof request);
}

int CTavoPrinter::WaitCommandReply(unsigned int mask, int timeoutMs)
{
    // Blocks the calling thread, polling every 5 ms. For example, timeoutMs 12 gives three sleeps
    // (7, 2, -3) and then a final check before returning 1.
    for (;;) {
        if ((RequestFlags.load() & mask) == mask)
            return 0;
        if (timeoutMs <= 0)
            return 1;
        QThread::msleep(5);
        timeoutMs -= 5;
    }
}

// ---- the link thread ----------------------------------------------------------

void CTavoPrinter::run()
{
    // Each turn handles at most one frame or one raw chunk, so a backlog of n frames takes n turns
    // of at least 10 ms each.
    while (!isInterruptionRequested()) {
        ParseReceived();
        msleep(10);
    }
    m_bThreadDone.store(true, std::memory_order_release);
}

void CTavoPrinter::Restart()
{
    // The take-over mark is cleared for the new connection. The stage itself is reset by the link
    // thread, which owns it, through m_bRestartParser.
    m_bTakenOver.store(false);
    m_bRestartParser.store(true);
    std::lock_guard<std::mutex> lock(g_parser_q_mtx);
    g_ReceiveBuffer.clear();
}

bool CTavoPrinter::ParsePending() const
{
    // A part of a frame that the old stream left behind never completes.
    return PendingBytes() >= PACKET_SIZE;
}

bool CTavoPrinter::ParseReceived()
{
    // exchange reads and clears the flag in one step, so each Restart resets the stage exactly
    // once.
    if (m_bRestartParser.exchange(false))
        g_iCmdStage = STAGE_FRAMES;
    // A frame needs all its 128 bytes; raw data after a frame is taken as
    // it comes, so a capture ends even when nothing follows it.
    const int needed = g_iCmdStage == STAGE_EXTRA ? 1 : PACKET_SIZE;
    if (PendingBytes() < needed)
        return false;
    ClientParser();
    return true;
}

void CTavoPrinter::ClientParser()
{
    if (g_iCmdStage == STAGE_EXTRA) {
        ParseExtraData();
        return;
    }
    // Any stage value other than the two known ones clears the buffer and returns to frames.
    if (g_iCmdStage != STAGE_FRAMES) {
        g_iCmdStage = STAGE_FRAMES;
        qCritical("[APP][ERROR]%s: Unknown Data Clear!!!", "ClientParser");
        std::lock_guard<std::mutex> lock(g_parser_q_mtx);
        g_ReceiveBuffer.clear();
        return;
    }

    _PacketT frame;
    {
        std::lock_guard<std::mutex> lock(g_parser_q_mtx);
        // Checked again under the lock, because Restart may have cleared the buffer since
        // ParseReceived counted it.
        if (g_ReceiveBuffer.size() < PACKET_SIZE)
            return;
        if (!IsValidPacket(g_ReceiveBuffer.constData())) {
            qInfo("[APP][INFO]%s: InvalidPacket!", "ClientParser");
            // Resynchronise on the next frame start. Without a start in sight
            // keep the last bytes, which may hold the beginning of one.
            int next = g_ReceiveBuffer.indexOf(MagicPair(), 1);
            // With no later frame start, the last 7 bytes (the pair's size minus one), which may
            // begin a pair, are kept. For example, 20 bytes drop 13. At least one byte always
            // goes, so the parser moves on.
            if (next < 0)
                next = std::max(1, g_ReceiveBuffer.size() - (MagicPair().size() - 1));
            g_ReceiveBuffer.remove(0, next);
            return;
        }
        // The frame is copied out and parsed after the lock is released, so parser_add is not held
        // up by ParseFrame.
        std::memcpy(&frame, g_ReceiveBuffer.constData(), PACKET_SIZE);
        g_ReceiveBuffer.remove(0, PACKET_SIZE);
    }
    ParseFrame(frame);
}

template <typename T>
void CTavoPrinter::CopyBody(T CTavoMirror::*member, const _PacketT& frame, int width)
{
    static_assert(sizeof(T) <= PACKET_BODY_SIZE, "a mirror member filled from a body");
    T value{};
    // value starts zeroed, so the bytes past the clamped width stay zero, and the mirror gets the
    // whole member in one locked step.
    std::memcpy(&value, frame.Body, static_cast<size_t>(ClampWidth(width, sizeof(T))));
    EditMirror([&](CTavoMirror& mirror) { mirror.*member = value; });
}

void CTavoPrinter::ParseFrame(const _PacketT& frame)
{
    // Recorded before dispatch. The default case resets it to -1.
    g_iLastCmd = static_cast<int>(frame.Command);
    switch (frame.Command) {
    case CMD_GETSTATUS1:
    {
        _GetStatus2Body_ value{};
        // The flag is read under the same mirror lock SetStatusRepliesCurrent writes it under, so
        // a reply cannot land after the status was cleared. Dropped replies raise no event.
        std::memcpy(&value, frame.Body, static_cast<size_t>(ClampWidth(m_Profile.StatusBytes, sizeof value)));
        bool current = false;
        EditMirror([&](CTavoMirror& mirror) {
            current = s_bStatusCurrent.load();
            if (current)
                mirror.m_StatusReply = value;
        });
        if (current)
            PostEvent(LINK_CALL_EVENT, CMD_GETSTATUS1);
        break;
    }
    case CMD_GET_IF_SETTINGS:
        ParseWifiSettings(frame);
        break;
    case CMD_GET_PRINTER_SETTINGS:
        CopyBody(&CTavoMirror::m_PrinterSettings, frame, m_Profile.PrinterSettingsBytes);
        PostEvent(LINK_CALL_EVENT, CMD_GET_PRINTER_SETTINGS);
        break;
    case CMD_GET_MEDIAINFO:
        CopyBody(&CTavoMirror::m_MediaInfo, frame, m_Profile.MediaInfoBytes);
        // Once the main screen has marked WIDTH_MEASURE_ENDED, this reply carries the measured
        // width, so the mark moves to WIDTH_MEASURED.
        EditMirror([](CTavoMirror& mirror) {
            if (mirror.m_iPaperWidthMeasure == WIDTH_MEASURE_ENDED)
                mirror.m_iPaperWidthMeasure = WIDTH_MEASURED;
        });
        PostEvent(LINK_CALL_EVENT, CMD_GET_MEDIAINFO);
        break;
    case CMD_GET_JOBSTATUS:
        CopyBody(&CTavoMirror::m_JobStatus, frame, m_Profile.JobStatusBytes);
        PostEvent(LINK_CALL_EVENT, CMD_GET_JOBSTATUS);
        break;
    case CMD_GET_FWVERSION: {
        _FwVersionInfo_ version{};
        std::memcpy(&version, frame.Body, static_cast<size_t>(ClampWidth(m_Profile.FwVersionBytes, sizeof version)));
        // The screens read the text as a C string: keep it terminated even
        // when a server fills the whole field.
        version.FwVersion[sizeof version.FwVersion - 1] = '\0';
        EditMirror([&](CTavoMirror& mirror) {
            // All 50 bytes are copied, including the terminator set above.
            std::memcpy(mirror.m_FwVersion, version.FwVersion, sizeof mirror.m_FwVersion);
            std::memcpy(mirror.m_FwReserved, version.Reserved50, sizeof mirror.m_FwReserved);
            mirror.m_iServerVendor = static_cast<int32_t>(version.Vendor);
        });
        PostEvent(LINK_CALL_EVENT, CMD_GET_FWVERSION);
        break;
    }
    case CMD_DEV:
        ParseDeviceReply(frame);
        break;
    case CMD_PANEL_TAKEN_OVER:
        // The server closes this connection next; the flag is up before the
        // main screen could think of reconnecting.
        qInfo("[APP][INFO]%s: Another panel took the printer over", "ClientParser");
        m_bTakenOver.store(true);
        PostEvent(LINK_CALL_EVENT, CMD_PANEL_TAKEN_OVER);
        break;
    default:
        // The frame is consumed and no event is raised.
        qCritical("[APP][ERROR]%s: Unknown Command %d", "ClientParser", static_cast<int>(frame.Command));
        g_iLastCmd = -1;
        break;
    }
}

void CTavoPrinter::ParseWifiSettings(const _PacketT& frame)
{
    // A negative profile width counts as 0, so the wait ends at once.
    const int extraBytes = std::max(0, m_Profile.WifiExtraBytes);
    bool arrived = false;
    for (int check = 0; check < WIFI_WAIT_CHECKS; ++check) {
        // The raw record arrives after the frame, so the link thread sleeps for it. An
        // interruption ends the wait without touching the mirror.
        if (PendingBytes() >= extraBytes) {
            arrived = true;
            break;
        }
        if (isInterruptionRequested())
            return;
        msleep(static_cast<unsigned long>(CPanelTime::Ms(WIFI_WAIT_STEP_MS)));
    }
    if (!arrived) {
        qCritical("[APP][ERROR]%s: Failed to wait Extra body for wifi settings!!!", "ClientParser");
        // On timeout the mirror keeps its old settings, but the event for this reply is still
        // posted.
        if (g_iLastCmd != -1)
            PostEvent(LINK_CALL_EVENT, g_iLastCmd);
        return;
    }

    _Interface_WiFi_Extra_Settings_ wifi{};
    {
        std::lock_guard<std::mutex> lock(g_parser_q_mtx);
        // extraBytes leave the buffer, and only as many as the record holds are copied. Any bytes
        // beyond that are discarded.
        std::memcpy(&wifi, g_ReceiveBuffer.constData(), std::min<size_t>(extraBytes, sizeof wifi));
        g_ReceiveBuffer.remove(0, extraBytes);
    }
    _Interface_Settings_ iface{};
    std::memcpy(&iface, frame.Body, static_cast<size_t>(ClampWidth(m_Profile.IfSettingsBytes, sizeof iface)));
    EditMirror([&](CTavoMirror& mirror) {
        mirror.m_WiFiSettings = wifi;
        mirror.m_IFSettings = iface;
    });
    qInfo("[APP][INFO]%s: IfaceSelected : %d", "ClientParser", iface.IfaceSelected);
    qInfo("[APP][INFO]%s: WiFi Mode : %d", "ClientParser", wifi.WiFiMode);
    qInfo("[APP][INFO]%s: WiFi Enabled : %d ", "ClientParser", wifi.Enabled);
    qInfo("[APP][INFO]%s: WiFi Security : %d ", "ClientParser", wifi.WiFiSecurity);
    qInfo("[APP][INFO]%s: WiFi SSID : %s ", "ClientParser", FieldText(wifi.WiFiSsid).constData());
    qInfo("[APP][INFO]%s: WiFi Password : %s ", "ClientParser", FieldText(wifi.WiFiPassword).constData());
    PostEvent(LINK_CALL_EVENT, CMD_GET_IF_SETTINGS);
}

void CTavoPrinter::ParseDeviceReply(const _PacketT& frame)
{
    // Body word 0 selects the handler. Handled cases end with a CMD_DEV event, while unknown ones
    // post g_iLastCmd instead and return early.
    const int sub = static_cast<int>(PacketBodyWord(frame, 0));
    switch (sub) {
    case DevSub_GetID:
        qInfo("[APP][INFO]%s: SubCmd = %d ", "ClientParser", sub);
        CopyBody(&CTavoMirror::m_PenIdInfo, frame, m_Profile.PenDataBytes);
        ReplyFlag.store(1);
        CountReply(sub);
        break;
    case DevSub_GetMotorParam:
        qInfo("[APP][INFO]%s: SubCmd = %d ", "ClientParser", sub);
        CopyBody(&CTavoMirror::m_MotorParam, frame, m_Profile.MotorParamBytes);
        ReplyFlag.store(1);
        CountReply(sub);
        break;
    case DevSub_GetDebugCnt:
        qInfo("[APP][INFO]%s: SubCmd = %d ", "ClientParser", sub);
        CopyBody(&CTavoMirror::m_DebugCnt, frame, m_Profile.DebugCntBytes);
        ReplyFlag.store(1);
        CountReply(sub);
        break;
    case DevSub_GetDebugInfo: {
        qInfo("[APP][INFO]%s: SubCmd = %d ", "ClientParser", sub);
        const uint32_t announced = PacketBodyWord(frame, 1);
        qInfo("[APP][INFO]%s: Length Extra = %d ", "ClientParser", static_cast<int>(announced));
        // The server sends at most the capture area. A longer announcement
        // (up to 4 GiB in a word) would have the link take every later reply
        // for capture bytes: only the area is read, and whatever of a longer
        // capture follows it is skipped by the frame parser's resync.
        qint64 wait = announced;
        if (announced > sizeof(CTavoMirror::m_DebugInfo)) {
            wait = sizeof(CTavoMirror::m_DebugInfo);
            qWarning("[APP][WARN]%s: capture of %u bytes announced, %d read", "ClientParser", announced,
                     static_cast<int>(wait));
        }
        // Arms the extra stage, in which ParseReceived runs ParseExtraData with as little as one
        // byte pending.
        g_iExtraRead = 0;
        g_iCmdStateSubCmd = DevSub_GetDebugInfo;
        g_iExtraWaitLength = wait;
        g_iCmdStage = STAGE_EXTRA;
        if (announced == 0)
            ParseExtraData();   // nothing follows: the capture is complete
        break;
    }
    case DevSub_GetSensor:
        // No log line for this reply, unlike the others.
        CopyBody(&CTavoMirror::m_LastSensor, frame, m_Profile.SensorBytes);
        ReplyFlag.store(1);
        CountReply(sub);
        break;
    case DevSub_SaveLog: {
        qInfo("[APP][INFO]%s: SubCmd = %d ", "ClientParser", sub);
        const int result = static_cast<int>(PacketBodyWord(frame, 1));
        qInfo("[APP][INFO]%s: Result = %d ", "ClientParser", result);
        CountReply(sub);
        // The result travels as its own event kind, and the CMD_DEV event follows after the
        // switch.
        PostEvent(LINK_SAVE_LOG_RESULT, result);
        break;
    }
    case DevSub_GetTsrTemp:
    case DevSub_GetPositionInfo:
        // Without this profile switch the sub-commands are only logged, but they still raise a
        // CMD_DEV event.
        if (m_Profile.PenTempAndPositionReplies)
            ParseTempOrPosition(frame, sub);
        else
            qInfo("[APP][INFO]%s: Sub Unknown SubCmd= %d ", "ClientParser", sub);
        break;
    default:
        qInfo("[APP][INFO]%s: Sub Unknown SubCmd= %d ", "ClientParser", sub);
        PostEvent(LINK_CALL_EVENT, g_iLastCmd);
        return;
    }
    PostEvent(LINK_CALL_EVENT, CMD_DEV);
}

void CTavoPrinter::ParseTempOrPosition(const _PacketT& frame, int sub)
{
    switch (sub) {
    case DevSub_GetTsrTemp: {
        _DevSub_TsrTempReply_ temp{};
        std::memcpy(&temp, frame.Body, static_cast<size_t>(ClampWidth(m_Profile.PenTempBytes, sizeof temp)));
        EditMirror([&](CTavoMirror& mirror) {
            mirror.m_iPenTempCmd = temp.SubCmd;
            mirror.m_iPenTsr = temp.Tsr;
            mirror.m_iPenTemp = temp.Temperature;
        });
        // Set after the copy, so that a screen that sees the flag reads the
        // new values.
        ReplyFlag.store(1);
        CountReply(sub);
        break;
    }
    default:   // DevSub_GetPositionInfo
        CopyBody(&CTavoMirror::m_PositionInfo, frame, m_Profile.PositionInfoBytes);
        // Clears the bit DevCmd_GetPositionInfo set, after the mirror holds the reply.
        RequestFlags.fetch_and(~REQ_FLAG_POSITION_INFO);
        CountReply(sub);
        break;
    }
}

void CTavoPrinter::ParseExtraData()
{
    // Only the debug capture uses the extra stage, so any other sub-command goes back to frames.
    if (g_iCmdStateSubCmd != DevSub_GetDebugInfo) {
        g_iCmdStage = STAGE_FRAMES;
        return;
    }
    {
        std::lock_guard<std::mutex> lock(g_parser_q_mtx);
        const qint64 missing = g_iExtraWaitLength - g_iExtraRead;
        // Takes only the missing count, so the next frame's bytes stay buffered. For example, with
        // 1000 expected, 600 read and 700 buffered, 400 are taken and 300 remain.
        const int taken = static_cast<int>(std::min<qint64>(g_ReceiveBuffer.size(), missing));
        // The first chunk sizes the staging buffer to the whole capture.
        if (g_iExtraRead == 0)
            g_CaptureStaging.resize(static_cast<int>(g_iExtraWaitLength));
        if (taken > 0)
            std::memcpy(g_CaptureStaging.data() + g_iExtraRead, g_ReceiveBuffer.constData(), static_cast<size_t>(taken));
        g_ReceiveBuffer.remove(0, taken);
        g_iExtraRead += taken;
    }
    // A zero-length capture gets here at once and copies no bytes.
    if (g_iExtraRead == g_iExtraWaitLength) {
        EditMirror([&](CTavoMirror& mirror) {
            std::memcpy(&mirror.m_DebugInfo, g_CaptureStaging.constData(), static_cast<size_t>(g_iExtraWaitLength));
        });
        ReplyFlag.store(1);
        CountReply(DevSub_GetDebugInfo);
        g_iCmdStage = STAGE_FRAMES;
        qInfo("[RIR][INFO]%s: Recevied Extra data DevSub_GetDebugInfo", "ClientParser");
    }
}

void CTavoPrinter::CountReply(int subCmd)
{
    // Sub-commands outside the slots are not counted.
    if (subCmd >= 0 && subCmd < DEV_REPLY_COUNT_SLOTS)
        m_ReplyCounts[static_cast<size_t>(subCmd)].fetch_add(1, std::memory_order_release);
}

uint32_t CTavoPrinter::ReplyCount(int subCmd) const
{
    if (subCmd < 0 || subCmd >= DEV_REPLY_COUNT_SLOTS)
        return 0;
    return m_ReplyCounts[static_cast<size_t>(subCmd)].load(std::memory_order_acquire);
}

void CTavoPrinter::PostEvent(LinkEventKind kind, int value)
{
    bool wake;
    {
        std::lock_guard<std::mutex> lock(m_EventMutex);
        // Only a push onto an empty queue schedules a delivery. Later pushes ride on it, because
        // DeliverEvents takes the whole queue.
        wake = m_PendingEvents.empty();
        m_PendingEvents.push_back(LinkEvent{kind, value});
    }
    // One wake-up drains everything queued until then. This object lives in
    // the GUI thread, so the call runs there.
    if (wake)
        QMetaObject::invokeMethod(this, "DeliverEvents", Qt::QueuedConnection);
}

void CTavoPrinter::DeliverEvents()
{
    std::deque<LinkEvent> events;
    {
        std::lock_guard<std::mutex> lock(m_EventMutex);
        // The queue is taken under the lock and emitted with the lock released, so the link thread
        // can keep posting while slots run.
        events.swap(m_PendingEvents);
    }
    for (const LinkEvent& event : events) {
        // A status reply taken before the link went down is not shown after.
        if (event.Kind == LINK_CALL_EVENT && event.Value == CMD_GETSTATUS1 && !s_bStatusCurrent.load())
            continue;
        if (event.Kind == LINK_SAVE_LOG_RESULT) {
            // The box runs its own loop: open it once these events are out.
            const int result = event.Value;
            QTimer::singleShot(0, this, [this, result] { ShowSaveLogResult(result); });
        } else {
            emit sig_CallEvent(event.Value);
        }
    }
}

void CTavoPrinter::ShowSaveLogResult(int result)
{
    StyledBox how;
    how.informative = false;
    RunStyledMessage(get_savelog_result_str(result), how);
    // Emitted after RunStyledMessage returns.
    emit sig_SaveLogResult(result);
}

void SetStatusRepliesCurrent(CTavoPrinter& link, bool current)
{
    // The flag and the cleared reply change in one locked step with ParseFrame's check. Marking
    // replies not current also zeroes the stored status.
    link.EditMirror([current](CTavoMirror& mirror) {
        s_bStatusCurrent.store(current);
        if (!current)
            mirror.m_StatusReply = _GetStatus2Body_{};
    });
}
