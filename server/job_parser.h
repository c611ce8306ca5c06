// job_parser.h - the command parser of one panel-protocol channel.
//
// There is one CJobParser per channel: 0 the USB gadget device (fed by the
// USB reader thread), 1 the host port 9100 (fed by its TCP server in the
// host thread) and 2 the local panel port 9999 (fed by its TCP server in the
// main thread). Whoever reads the channel
// hands every received piece of the stream to parser_entry() together with
// the channel's reply writer; the parser keeps what it cannot consume yet,
// collects the raw bytes that follow some frames (page pixels, downloaded
// images, the Wi-Fi record), carries out every command and writes its
// replies through the writer: one call of 128 bytes per reply frame, and a
// second call with the raw data after reply 13 and after the debug capture
// of device sub-command 14.
//
// The parser is not a QObject and takes no lock of its own: each instance
// is used by one thread. Building a page job claims a print buffer: on the
// USB channel it may wait for the driver in the reader's thread; the TCP
// channels wait for nothing and refuse a page that finds no buffer free
// (its copies are not counted, and the status reply takes no page until a
// buffer is free again).
//
// Page and download headers pass one check (IsAcceptableImage): both
// dimensions below 2^31, a size that covers the padded rows and at most
// IMAGE_MAX_BYTES. The pixel bytes of a refused header are taken from the
// stream and dropped when its size is within that maximum; a larger size is
// not waited for, so no header can hold a channel for more than that.
//
// The receive state belongs to the client that feeds the channel: its
// server calls DropConnection() when the client goes or another takes its
// place, and the next client starts on a frame boundary.
//
// The TCP servers close a host that makes no progress for a while and stop
// parsing for a client whose replies pile up (tcp_pacing.h); the parser
// itself times nothing out.
#ifndef TAVOLIN_JOB_PARSER_H
#define TAVOLIN_JOB_PARSER_H

#include <QByteArray>
#include <QImage>
#include <QStringList>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <memory>

#include "protocol.h"

class CPrintJob;

// Parser channels.
#define JOB_CHANNEL_USB         0
#define JOB_CHANNEL_NETWORK     1   // port 9100
#define JOB_CHANNEL_LOCAL       2   // port 9999

// What the download slots of one channel's client may hold together, in
// pixel bytes: the files under "/tmp" (memory on the printer) that one host
// can leave. A download that would go beyond is refused; the client's files
// go with it (DropConnection) and with command 22.
#define DOWNLOAD_BYTES_MAX      0x04000000u

// Bytes of a transfer that count as one step of progress (Progress()).
#define PROGRESS_STEP_BYTES     (64 * 1024)

// Parser stages.
#define JOB_STAGE_IMAGE         0   // pixels of a page (after command 1)
#define JOB_STAGE_FRAMES        1   // frames
#define JOB_STAGE_EXTRA         2   // raw data after command 12 or 20

// Kinds of extra data.
#define JOB_SUBSTAGE_DOWNLOAD   1   // image download (command 20)
#define JOB_SUBSTAGE_WIFI       3   // Wi-Fi record (command 12)

// Sends length bytes to the channel's current client. Any callable taking a
// byte pointer and a length will do; a result it returns is not looked at.
using ParserWriter = std::function<void(const char *bytes, int length)>;

// One download slot of command 20. Its image is the file
// "/tmp/downloadimg<slot>.bmp"; nothing in the print server reads it, so
// no copy is held in memory.
struct _DownSlot_ {
    quint8 used = 0;
    quint32 bytes = 0;      // the image's pixel bytes, counted against DOWNLOAD_BYTES_MAX
};

class CJobParser
{
public:
    explicit CJobParser(int channel);
    ~CJobParser();

    CJobParser(const CJobParser &) = delete;
    CJobParser &operator=(const CJobParser &) = delete;

    // Appends the received bytes and consumes as much as it can; returns
    // when the buffer is empty or the current stage needs more bytes.
    void parser_entry(QByteArray *data, const ParserWriter &writer);

    // Asked after each frame carried out: while it holds, the parser stops
    // and keeps the rest of the buffer, so that a client that does not read
    // its replies gets no more of them (the TCP servers pass their socket's
    // output limit). OutputHeld() tells that the last parse stopped so;
    // parser_entry() without new bytes goes on from there.
    void SetOutputFull(std::function<bool()> full) { m_OutputFull = std::move(full); }
    bool OutputHeld() const { return m_bOutputHeld; }
    // Grows whenever the client's bytes amount to something: a frame carried
    // out, each PROGRESS_STEP_BYTES of a transfer (page pixels, a download, a
    // Wi-Fi record, refused bytes being dropped) and the end of one. A
    // trickle of half frames does not, nor a transfer that comes a few bytes
    // at a time.
    quint64 Progress() const { return m_uProgress; }

    // The client feeding this channel has gone (or another took its place):
    // a partial frame, a transfer in progress and a refused transfer still
    // being dropped go with it, logged in one line when there was any, and
    // so do the replies still to come for it (ClientWriter) and its
    // downloaded images.
    void DropConnection();

    // The writer for a reply that comes after the parse (the log save's):
    // it writes only while the client that made the request is the
    // channel's client, and drops the reply with a log line once it has
    // gone, instead of handing it to whoever connected since.
    ParserWriter ClientWriter(const ParserWriter &writer) const;

    // At start-up, before any parser exists: the slot files of an earlier
    // run are removed. The slots are this run's parsers' and start empty,
    // so no file belongs to one; a killed run left them (whole or half
    // written). The names removed, each with its size, are added to
    // `removed`.
    static void RemoveSlotFiles(QStringList *removed);

    // True when a header of width x height RGB888 pixels announcing size
    // bytes may be received: the one check of pages and downloads.
    static bool IsAcceptableImage(quint32 width, quint32 height, quint32 size);

    // The last frame of a panel whose port another panel took over: the
    // short status reply with the command CMD_PANEL_TAKEN_OVER, to writer.
    void SendTakenOver(const ParserWriter &writer);

    // Words 0 and 2..6 of the short status reply from the shared block;
    // returns 1.
    int GetPrinterStatus(_Prn_Status *status);
    // Number of busy print buffers (bits 0..7 of print_selected).
    int IsPrinting();

    // Fills m_IfSettings and m_WiFiSettings from the settings and the live
    // network state.
    void update_network_config();
    // Builds the network records and queues a network job (first tick).
    void init_network();

    // Fields, in this order.
    qint32 m_iUsbQueueCnt = 0;      // USB gadget packets waiting; stored by the USB reader
    qint32 m_iChannel;              // JOB_CHANNEL_*
    qint32 m_iStage = JOB_STAGE_FRAMES;
    qint32 m_iSubStage = 0;         // JOB_SUBSTAGE_*
    qint32 m_iReceived = 0;         // bytes of the current transfer received so far
    quint8 *m_pData = nullptr;      // malloc'ed transfer buffer; null when none
    qint32 m_iExtraLength = 0;      // length of the Wi-Fi record being received
    qint32 m_iDownWidth = 0;
    qint32 m_iDownHeight = 0;
    qint32 m_iDownSize = 0;
    qint32 m_iDownSlot = 0;
    _ImagePrintHeader_ m_ImageHeader;   // the page being received (command 1)
    _DownSlot_ m_DownSlots[DOWNLOAD_SLOT_COUNT];
    QByteArray m_prebuf;            // received, not yet consumed
    _Interface_Settings_ m_IfSettings;
    _Interface_WiFi_Extra_Settings_ m_WiFiSettings;

private:
    bool CommandLogging() const { return m_bCmdLog; }

    // Stages; each returns false when it needs more bytes.
    bool ParseFrames(const ParserWriter &writer);
    bool ParseImageData();
    bool ParseExtraData();
    void ParseDownloadData();
    void ClearDownloads();
    void ParseWifiData();
    void ConsumeDropped();
    void StartDropping(quint32 size, int stage, int subStage);
    void RefuseTransfer(quint32 size, int stage, int subStage);
    void FreeAbandoned();
    bool StartTransfer(quint32 size);
    void QueueJob(CPrintJob *job);
    void DiscardBuffer();
    void FreeTransfer();
    void Took(quint32 bytes);
    void TransferEnded();

    void Dispatch(const _VorelPacketT &frame, const ParserWriter &writer);
    void SendShortStatus(const _VorelPacketT &request, const ParserWriter &writer);
    void SendFrame(const _VorelPacketT &reply, const ParserWriter &writer);

    // Commands with more than a line of work.
    void CmdPrintImage(const _VorelPacketT &frame);
    void CmdUpdateFw(const _VorelPacketT &frame);
    void CmdGetStatus1(const _VorelPacketT &frame, const ParserWriter &writer);
    void CmdSetIfSettings(const _VorelPacketT &frame);
    void CmdGetIfSettings(const _VorelPacketT &frame, const ParserWriter &writer);
    void CmdGetPrinterSettings(const _VorelPacketT &frame, const ParserWriter &writer);
    void CmdSetPrinterSettings(const _VorelPacketT &frame);
    void CmdGetMediaInfo(const _VorelPacketT &frame, const ParserWriter &writer);
    void CmdSetMediaInfo(const _VorelPacketT &frame);
    void CmdStopPrinting();
    void CmdInitJobCounters();
    void CmdDownloadImage(const _VorelPacketT &frame);
    void CmdGetJobStatus(const _VorelPacketT &frame, const ParserWriter &writer);
    void CmdSetPrintOpt(const _VorelPacketT &frame);
    void CmdGetFwVersion(const _VorelPacketT &frame, const ParserWriter &writer);
    void CmdGetIpInfo(const _VorelPacketT &frame, const ParserWriter &writer);
    void CmdSetIpInfo(const _VorelPacketT &frame);
    void CmdFile(const _VorelPacketT &frame);

    std::function<bool()> m_OutputFull;
    bool m_bOutputHeld = false;     // the last parse stopped for the client's unsent replies
    quint64 m_uProgress = 0;
    quint32 m_uStepTaken = 0;       // bytes of the transfer taken since its last step
    bool m_bCmdLog = false;         // command logging, read at the start of each parse call
    bool m_bDropData = false;       // the current transfer's header was refused: drop its bytes
    quint32 m_uDropRemain = 0;      // bytes of the refused transfer still to come
    quint32 m_uDropTotal = 0;
    int m_iRefuseLogCountdown = 10; // logs one of every eleven refusals of the short status reply
    // Counts the clients of the channel; shared with writers of replies that
    // outlive the parse.
    std::shared_ptr<std::atomic<quint64>> m_pClient = std::make_shared<std::atomic<quint64>>(0);
};

#endif  // TAVOLIN_JOB_PARSER_H
