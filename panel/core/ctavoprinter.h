// ctavoprinter.h - the panel's printer link: client side of the panel protocol.
//
// One CTavoPrinter per program, created by the main screen that runs and kept
// in g_PtrCtrl. Each request method builds one 128-byte frame (plus the raw
// bytes that follow some frames) and hands it to the write callback that the
// main screen installs; with no callback installed the request is dropped.
// The link's own thread parses the print server's replies out of the receive
// buffer that the main screen fills with parser_add(), copies their bodies
// into the mirror below and has sig_CallEvent(int) raised in the GUI thread
// with the command number (211 for every device reply).
//
// Threads: request methods and parser_add() run in the GUI thread; run() and
// the parser in the link thread. The receive buffer has its own lock. The
// mirror is private and reached only under its lock: Mirror() copies one
// member, ReadMirror() reads part of one, EditMirror() changes it (the
// settings screens' edits) in one locked step. The three flags are atomics. The link thread queues its events under a lock of its own
// and the GUI thread raises them, so that no Qt event carries data between the
// threads.
//
// Limitations: there is no request/reply matching; a reply only updates the
// mirror. Only replies to 9, 13, 14, 16, 24, 42 and 211 are understood, and the
// notice that another panel took the port over (212); the short status
// replies of the other commands are logged and dropped. The connection is the
// main screen's: it reconnects and calls Restart() for the new stream.
#ifndef TAVOLIN_CTAVOPRINTER_H
#define TAVOLIN_CTAVOPRINTER_H

#include <QByteArray>
#include <QImage>
#include <QThread>

#include <array>
#include <atomic>
#include <deque>
#include <cstdint>
#include <mutex>

#include "protocol.h"

// The write callback: one call per frame, one more per raw data block.
typedef void (*PrinterWriteCB)(const char* data, int len);

// How many body bytes each reply copies into the mirror. The print server of
// this build sends the widths below; a panel build that talks to a server with
// shorter replies passes its own profile. Every width is clamped to the size of
// the mirror member it fills.
struct CTavoLinkProfile {
    int StatusBytes = sizeof(_GetStatus2Body_);                 // reply 9
    int IfSettingsBytes = sizeof(_Interface_Settings_);         // reply 13
    int WifiExtraBytes = WIFI_EXTRA_SETTINGS_SIZE;              // raw bytes after reply 13
    int PrinterSettingsBytes = sizeof(_Printer_Settings_);      // reply 14
    int MediaInfoBytes = sizeof(_MediaInfo_);                   // reply 16
    int JobStatusBytes = sizeof(_JobStatus_);                   // reply 24
    int FwVersionBytes = sizeof(_FwVersionInfo_);               // reply 42
    int PenDataBytes = sizeof(_DevSub_PenDataReply_);           // device reply 3
    int MotorParamBytes = sizeof(_DevSub_MotorParam_);          // device reply 5
    int DebugCntBytes = sizeof(_DevSub_DebugCntReply_);         // device reply 13
    int SensorBytes = sizeof(_DevSub_SensorReply_);             // device reply 18
    int PenTempBytes = sizeof(_DevSub_TsrTempReply_);           // device reply 35
    int PositionInfoBytes = sizeof(_DevSub_PositionInfo_);      // device reply 36
    // Whether device replies 35 and 36 fill their mirror members; a link
    // without them only logs those replies as unknown (and raises 211).
    bool PenTempAndPositionReplies = true;
    // Media-info words request 17 carries; the rest of the body is zero.
    int MediaInfoRequestWords = sizeof(_MediaInfo_) / sizeof(uint32_t);
};

// Bit of RequestFlags: a position-information request is waiting for its reply.
constexpr uint32_t REQ_FLAG_POSITION_INFO = 0x1;

// The link's mirror of the printer state: all zero until a reply fills it.
struct CTavoMirror {
    char m_FwVersion[50] = {};                        // reply 42: version text, NUL-terminated
    uint8_t m_FwReserved[2] = {};                     // reply 42: body bytes 50..51
    int32_t m_iServerVendor = 0;                      // reply 42: the print server's edition code
    _Interface_Settings_ m_IFSettings = {};           // reply 13 body
    _Interface_WiFi_Extra_Settings_ m_WiFiSettings = {};  // the 500 bytes after reply 13
    _Printer_Settings_ m_PrinterSettings = {};        // reply 14; edited by the settings screens
    _MediaInfo_ m_MediaInfo = {};                     // reply 16; sent back by SetMediaInfo
    _GetStatus2Body_ m_StatusReply = {};              // reply 9
    _JobStatus_ m_JobStatus = {};                     // reply 24
    _DevSub_SensorReply_ m_LastSensor = {};           // device reply 18
    _DevSub_PenDataReply_ m_PenIdInfo = {};           // device reply 3
    _DevSub_MotorParam_ m_MotorParam = {};            // device reply 5
    _DevSub_DebugCntReply_ m_DebugCnt = {};           // device reply 13
    _DevSub_GetDebugInfo_Extra_ m_DebugInfo = {};     // raw bytes after device reply 14
    int32_t m_iPenTempCmd = 0;                        // device reply 35: sub-command
    int32_t m_iPenTsr = 0;                            //   pen data byte 26
    int32_t m_iPenTemp = 0;                           //   temperature
    _DevSub_PositionInfo_ m_PositionInfo = {};        // device reply 36
    // Whether m_MediaInfo.PaperWidth is a width the printer measured: it
    // reports a default width until it has measured the paper. The main
    // screen marks WIDTH_MEASURE_ENDED when it sees a measurement end; the
    // next media reply (asked for after it) carries the measured width.
    int m_iPaperWidthMeasure = 0;                     // WIDTH_NOT_MEASURED ...
};

constexpr int WIDTH_NOT_MEASURED = 0;
constexpr int WIDTH_MEASURE_ENDED = 1;
constexpr int WIDTH_MEASURED = 2;

class CTavoPrinter : public QThread
{
    Q_OBJECT

public:
    explicit CTavoPrinter(QObject* parent = nullptr, const CTavoLinkProfile& profile = CTavoLinkProfile());
    // Stops the link thread and waits for it.
    ~CTavoPrinter() override;

    void SetWriteCB(PrinterWriteCB cb);
    // Appends bytes received from the print server (GUI thread).
    void parser_add(const QByteArray& bytes);

    // ---- requests ---------------------------------------------------------
    void GetStatus0();
    void GetStatus1();
    void SetSleepMode(int mode);
    void GetFwVersion();
    void GetIFSettings();
    void SetIFSettings(const _Interface_Settings_* settings, const _Interface_WiFi_Extra_Settings_* wifi);
    void GetPrinterSettings();
    void SetPrinterSettings(const _Printer_Settings_* settings);
    void GetMediaInfo();
    void SetMediaInfo();
    void AutoCalibration();
    void HeadCleaning();
    void RecoverStatus();
    void FeedPaper(int amount, int flag);
    void CutPaper();
    void EjectPaper();
    void GetJobStatus();
    void InitJobStatus(int which);
    void AlignPaper();
    void StopPrinting();
    void CartridgeChange(int mode);
    void DoPausePrinting(int pause);
    void StartDoc();
    void EndDoc();
    void DownloadImage(const QImage& image, int slot);
    void PrintDownImage(const _ImagePrintOption_& option);
    void RemoveDownImage(int id);
    void PrintImage(const QImage& image, _ImagePrintHeader_ header);
    void SetAlignMode(const _AlignModeConfig_& config);
    void UpdateUsbStorFwUpgrade(const _Usb_FW_Version_& version);
    void SetPrintOpt(const _PrintOpt_& option);
    void DoInsertPaperFront();
    // Device sub-command: the first `length` bytes of `data` (at most the
    // 112 of a body) become the body; body word 0 is the sub-command.
    void DevCmd(const void* data, int length);
    // Device sub-command with one argument: the body is the sub-command, the
    // argument and two zero words.
    void DevSub(int32_t subCmd, int32_t arg = 0);
    void DevCmd_GetPositionInfo();
    // One page without start or end of document, with the header taken from
    // m_PrinterSettings.
    void PrintImageSimple(const QImage& image);
    // The header of `copies` of `image` (RGB888) as m_PrinterSettings asks
    // for them: quality, cut, paper, media and layout.
    _ImagePrintHeader_ ImageHeader(const QImage& image, uint32_t copies) const;

    // 0 when every bit of `mask` is set in RequestFlags, at once or within
    // `timeoutMs` (checked every 5 ms in the calling thread); 1 when the time
    // ran out. A caller waiting for the position information reads 1 as "the
    // pending bit has been cleared: the reply is in".
    int WaitCommandReply(unsigned int mask, int timeoutMs);

    // One turn of the link thread's parser: takes one frame, or the raw
    // bytes that follow one, out of the receive buffer; false when the
    // buffer holds too little for the next step. Only the link thread calls
    // it, or a caller that never starts the thread (the fuzz target).
    bool ParseReceived();

    // The panel's frame check (both magic words, Length above 19).
    static bool IsValidPacket(const void* frame);

    // ---- the connection under the link (GUI thread) --------------------
    // A new connection: what is left of the old stream is dropped, and the
    // parser starts again at a frame boundary.
    void Restart();
    // Whether the print server said that another panel took the port over
    // (set by the link thread as it parses the notice, before the event).
    bool TakenOver() const { return m_bTakenOver.load(); }
    // Whether a whole frame's worth of bytes waits for the parser.
    bool ParsePending() const;

    // ---- the mirror, only under its lock -------------------------------
    // A consistent copy of one member: Mirror(&CTavoMirror::m_StatusReply).
    template <typename T>
    T Mirror(T CTavoMirror::*member) const
    {
        std::lock_guard<std::recursive_mutex> lock(m_MirrorMutex);
        return m_Mirror.*member;
    }
    // Runs read(const CTavoMirror&) under the lock and returns its result;
    // for a part of a large member (the debug capture) without copying it all.
    template <typename Fn>
    auto ReadMirror(Fn&& read) const
    {
        std::lock_guard<std::recursive_mutex> lock(m_MirrorMutex);
        return read(static_cast<const CTavoMirror&>(m_Mirror));
    }
    // Runs edit(CTavoMirror&) under the lock: a read-change-write of the
    // mirror that a reply cannot overtake halfway. The link thread waits
    // meanwhile, so the edit does no more than change fields.
    template <typename Fn>
    void EditMirror(Fn&& edit)
    {
        std::lock_guard<std::recursive_mutex> lock(m_MirrorMutex);
        edit(m_Mirror);
    }
    // The firmware version text of the last reply 42.
    QByteArray FwVersionText() const;
    // Bytes 32..35 of the firmware field as a little-endian word: the build
    // number of a server whose version field is 36 bytes.
    int32_t FwVersionWord() const;

    // 1 after device reply 3, 5, 13, 18, 35 and the end of the capture after
    // 14; cleared by the screens that wait for it.
    std::atomic<uint8_t> ReplyFlag{0};
    // How many replies to device sub-command `subCmd` the link has taken,
    // counted after the mirror member is written (for the debug capture after
    // its last byte). A screen remembers the count before its request and
    // waits for it to move: unlike ReplyFlag, no other reply or screen can
    // take it. 0 for sub-commands outside 0..DEV_REPLY_COUNT_SLOTS-1.
    uint32_t ReplyCount(int subCmd) const;
    static constexpr int DEV_REPLY_COUNT_SLOTS = 64;

    // 1 after DoPausePrinting with a non-zero value.
    std::atomic<uint8_t> PausedFlag{0};
    // REQ_FLAG_* bits of requests waiting for their reply.
    std::atomic<uint32_t> RequestFlags{0};

signals:
    // Raised in the GUI thread, after the mirror member has been written.
    void sig_CallEvent(int iEvt);
    // Raised in the GUI thread once the log save's result has been shown.
    void sig_SaveLogResult(int result);

protected:
    void run() override;

private slots:
    // Runs in the GUI thread: raises the events the link thread has queued.
    void DeliverEvents();

private:
    // What the link thread hands to the GUI thread.
    enum LinkEventKind { LINK_CALL_EVENT, LINK_SAVE_LOG_RESULT };
    struct LinkEvent {
        LinkEventKind Kind;
        int Value;
    };
    // Link thread: queues an event and wakes the GUI thread when the queue
    // was empty.
    void PostEvent(LinkEventKind kind, int value);
    void ShowSaveLogResult(int result);

    void ClientParser();
    void ParseFrame(const _PacketT& frame);
    void ParseDeviceReply(const _PacketT& frame);
    void ParseWifiSettings(const _PacketT& frame);
    // Device replies 35 (pen temperature) and 36 (position information).
    void ParseTempOrPosition(const _PacketT& frame, int sub);
    void ParseExtraData();
    int PendingBytes() const;
    // Copies `width` bytes (clamped to the member) of the body into the
    // mirror's `member` under the mirror lock; the rest of it is zero-filled.
    template <typename T>
    void CopyBody(T CTavoMirror::*member, const _PacketT& frame, int width);

    void SendFrame(const _PacketT& frame);
    void SendRaw(const char* data, int len);
    void SendCommand(uint32_t command);
    void SendWord(uint32_t command, uint32_t word);
    template <typename Record>
    void SendRecord(uint32_t command, const Record& record);
    // The pixel rows of an RGB888 image as they go on the wire.
    void SendPixels(const QImage& rgb, uint32_t size);

    const CTavoLinkProfile m_Profile;
    // Recursive: an edit that calls a request reading the mirror (SetMediaInfo,
    // PrintImageSimple) must not lock itself out.
    mutable std::recursive_mutex m_MirrorMutex;
    CTavoMirror m_Mirror;   // guarded by m_MirrorMutex
    // Set by the link thread as its last act; read after wait().
    std::atomic<bool> m_bThreadDone{false};
    std::atomic<bool> m_bTakenOver{false};
    // Set by Restart(): the link thread puts its parser back to frames.
    std::atomic<bool> m_bRestartParser{false};
    // Link thread: one more reply to `subCmd` is in the mirror.
    void CountReply(int subCmd);
    std::array<std::atomic<uint32_t>, DEV_REPLY_COUNT_SLOTS> m_ReplyCounts{};
    std::mutex m_EventMutex;
    std::deque<LinkEvent> m_PendingEvents;   // guarded by m_EventMutex
};

extern CTavoPrinter* g_PtrCtrl;

// DevSub on the panel's link; nothing while there is none.
void SendDevSub(int32_t subCmd, int32_t arg = 0);

#endif  // TAVOLIN_CTAVOPRINTER_H
