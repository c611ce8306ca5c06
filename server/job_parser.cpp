// The receive machine of CJobParser: frames, the pixels of a page, and the
// raw data after an image download or a Wi-Fi record.
#include "job_parser.h"

#include "enc_pwm_io_worker.h"
#include "job_parser_globals.h"
#include "large_buffer.h"
#include "lost_copies.h"
#include "print_job.h"
#include "print_job_worker.h"
#include "shared_printer_info.h"
#include "tavo_path.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

const char *const kFn = "parser_entry";

// Image dimensions must fit the int of QImage and of the page pipeline.
const quint32 kMaxImageDimension = 0x7FFFFFFFu;

// The slot files are shared by name between the channels: each file's
// channel is the one that wrote it last (-1 none), and only that channel
// removes it.
std::mutex s_SlotFilesMutex;
int s_SlotFileChannel[DOWNLOAD_SLOT_COUNT] = {-1, -1, -1, -1, -1, -1, -1, -1};

QString slotFile(int slot)
{
    return QStringLiteral("/tmp/downloadimg%1.bmp").arg(slot);
}

}  // namespace

CJobParser::CJobParser(int channel)
    : m_iChannel(channel)
{
    std::memset(&m_ImageHeader, 0, sizeof(m_ImageHeader));
    std::memset(&m_IfSettings, 0, sizeof(m_IfSettings));
    std::memset(&m_WiFiSettings, 0, sizeof(m_WiFiSettings));
}

CJobParser::~CJobParser()
{
    GivePageBuffer(m_pData);
}

void CJobParser::parser_entry(QByteArray *data, const ParserWriter &writer)
{
    m_bCmdLog = g_SharedPrinterInfo->m_pPrinter->qa.qa[QA_DEBUG] & QA_DEBUG_PRINT;
    m_bOutputHeld = false;
    if (data)
        m_prebuf.append(*data);
    if (m_bCmdLog)
        qDebug("[RIR][INFO]%s:  Current Buffer Size = %d ", kFn, m_prebuf.size());

    while (!m_prebuf.isEmpty()) {
        bool more;
        switch (m_iStage) {
        case JOB_STAGE_FRAMES:
            more = ParseFrames(writer);
            break;
        case JOB_STAGE_IMAGE:
            more = ParseImageData();
            break;
        case JOB_STAGE_EXTRA:
            more = ParseExtraData();
            break;
        default:
            qDebug("[TCPS][JOBPARSER] UNKNOWN STAGE : %d", m_iStage);
            m_iStage = JOB_STAGE_FRAMES;
            DiscardBuffer();
            more = false;
            break;
        }
        if (!more)
            return;
        if (m_iStage == JOB_STAGE_FRAMES && !m_prebuf.isEmpty() && m_OutputFull && m_OutputFull()) {
            m_bOutputHeld = true;
            return;
        }
    }
}

bool CJobParser::ParseFrames(const ParserWriter &writer)
{
    if (m_prebuf.size() < PACKET_SIZE)
        return false;

    _VorelPacketT frame;
    std::memcpy(&frame, m_prebuf.constData(), PACKET_SIZE);
    if (!ServerSide::IsValidPacket(&frame)) {
        qDebug("[RIR][ERROR]%s:  [ERROR] packet is invalied! m_prebuf.size = %d \n", kFn,
               m_prebuf.size());
        DiscardBuffer();
        return false;
    }
    Dispatch(frame, writer);
    m_prebuf.remove(0, PACKET_SIZE);
    ++m_uProgress;
    return true;
}

bool CJobParser::ParseImageData()
{
    // Until Size bytes have come, the bytes are the page's pixels, whatever
    // they look like: a picture may hold anything, a frame's magic words
    // included, and none of it is ever a command. A second client cannot
    // mix its frames in: each client's stream starts on a frame boundary
    // (DropConnection), and a page that stops coming is ended by its host's
    // idle time.
    if (m_bDropData) {
        ConsumeDropped();
        return true;
    }
    if (m_pData == nullptr) {
        qDebug("[RIR][ERROR]%s:  IMAGE STAGE : ExtraBuffer is null, but recevied image data....", kFn);
        m_iStage = JOB_STAGE_FRAMES;
        DiscardBuffer();
        return false;
    }

    const int want = static_cast<int>(m_ImageHeader.Size) - m_iReceived;
    const int n = std::min(want, m_prebuf.size());
    std::memcpy(m_pData + m_iReceived, m_prebuf.constData(), static_cast<size_t>(n));
    m_prebuf.remove(0, n);
    m_iReceived += n;
    Took(quint32(n));

    if (m_iReceived != static_cast<int>(m_ImageHeader.Size)) {
        qDebug("[RIR][INFO]%s: BUF remain Size = %d, Readed %d", kFn, m_prebuf.size(), m_iReceived);
        return true;
    }

    qDebug("[RIR][INFO]%s:  finished to received image data %d %d", kFn, m_ImageHeader.Width,
           m_ImageHeader.Height);
    TransferEnded();
    // No print buffer of a device that has gone can be claimed or printed,
    // a board that does not answer takes no page meanwhile, and while
    // printing is held for lost copies (or an earlier server's job) no page
    // is taken either: the status told the host so.
    const bool notAnswering = g_PwmIoWorker.IsNotAnswering();
    if (notAnswering || g_LostCopies.HoldsPrinting()) {
        if (g_PwmIoWorker.IsLinkLost())
            qDebug("[RIR][ERROR]%s: page refused: the mechanism's device is gone", kFn);
        else if (notAnswering)
            qDebug("[RIR][ERROR]%s: page refused: the mechanism is not answering", kFn);
        else
            qDebug("[RIR][ERROR]%s: page refused: printing is held (%s)", kFn, g_LostCopies.HoldReason());
        m_iReceived = 0;
        m_iStage = JOB_STAGE_FRAMES;
        FreeTransfer();
        return true;
    }
    // The TCP channels wait for no print buffer: a page that finds none free
    // is refused. Their threads must go on serving their port (the panel's
    // also runs the maintenance tick). The USB reader's thread has nothing
    // else to do.
    CPrintJob *job = new CPrintJob(m_pData, m_ImageHeader, m_iChannel == JOB_CHANNEL_LOCAL, false,
                                   m_iChannel == JOB_CHANNEL_USB ? CLAIM_WAITS : CLAIM_NOW_OR_NEVER);
    if (!DeleteUnclaimedPageJob(job))
        QueueJob(job);
    m_iReceived = 0;
    m_iStage = JOB_STAGE_FRAMES;
    FreeTransfer();
    return true;
}

bool CJobParser::ParseExtraData()
{
    if (m_bDropData) {
        ConsumeDropped();
        return true;
    }
    switch (m_iSubStage) {
    case JOB_SUBSTAGE_DOWNLOAD:
        ParseDownloadData();
        return true;
    case JOB_SUBSTAGE_WIFI:
        ParseWifiData();
        return true;
    default:
        qDebug("[RIR][ERROR]%s: UNKNOWN SUB STAGE %d", kFn, m_iSubStage);
        m_iStage = JOB_STAGE_FRAMES;
        DiscardBuffer();
        return true;
    }
}

void CJobParser::ParseDownloadData()
{
    qDebug("[RIR][INFO]%s: >>ReadLength = %d, Buf Size = %d", kFn, m_iDownSize - m_iReceived,
           m_prebuf.size());
    const int n = std::min(m_iDownSize - m_iReceived, m_prebuf.size());
    std::memcpy(m_pData + m_iReceived, m_prebuf.constData(), static_cast<size_t>(n));
    m_prebuf.remove(0, n);
    m_iReceived += n;
    Took(quint32(n));

    if (m_iReceived == m_iDownSize) {
        TransferEnded();
        _DownSlot_ &slot = m_DownSlots[m_iDownSlot];
        slot.used = 1;
        slot.bytes = quint32(m_iDownSize);
        // The file is the slot's image: the bytes received are saved as they
        // are and the transfer buffer is freed below.
        const QImage image(m_pData, m_iDownWidth, m_iDownHeight,
                           static_cast<int>(ImageRowBytes(static_cast<quint32>(m_iDownWidth))),
                           QImage::Format_RGB888);
        const QString file = slotFile(m_iDownSlot);
        {
            std::lock_guard<std::mutex> lock(s_SlotFilesMutex);
            if (image.save(tavo::path(file), "BMP"))
                s_SlotFileChannel[m_iDownSlot] = m_iChannel;
            else
                qDebug("[RIR][ERROR]%s: can not save %s", kFn, qPrintable(file));
        }
        qDebug("[RIR][INFO]%s: IMAGE DOWNLOAD SUCCESS", kFn);
        m_iStage = JOB_STAGE_FRAMES;
        FreeTransfer();
    }
    qDebug("[RIR][INFO]%s: <<ReadLength = %d, Buf Size = %d", kFn, n, m_prebuf.size());
}

void CJobParser::ParseWifiData()
{
    qDebug("[RIR][ERROR]%s:  Wait WiFi Info Extra Data", kFn);
    qDebug("[RIR][INFO]%s: >>ReadLength = %d, Buf Size = %d", kFn, m_iExtraLength - m_iReceived,
           m_prebuf.size());
    const int n = std::min(m_iExtraLength - m_iReceived, m_prebuf.size());
    std::memcpy(m_pData + m_iReceived, m_prebuf.constData(), static_cast<size_t>(n));
    m_prebuf.remove(0, n);
    m_iReceived += n;
    Took(quint32(n));
    if (m_iReceived < m_iExtraLength)
        return;
    TransferEnded();

    std::memcpy(&m_WiFiSettings, m_pData, sizeof(m_WiFiSettings));
    qDebug("[RIR][INFO]%s: WIFI SET INFO SUCCESS", kFn);
    m_iStage = JOB_STAGE_FRAMES;
    FreeTransfer();

    const QByteArray ssid = FieldText(m_WiFiSettings.WiFiSsid);
    const QByteArray password = FieldText(m_WiFiSettings.WiFiPassword);
    qDebug("[RIR][INFO]%s:  Enabled = %d", kFn, m_WiFiSettings.Enabled);
    qDebug("[RIR][INFO]%s:  WiFiMode = %d", kFn, m_WiFiSettings.WiFiMode);
    qDebug("[RIR][INFO]%s:  WiFiSecurity = %d", kFn, m_WiFiSettings.WiFiSecurity);
    qDebug("[RIR][INFO]%s:  WiFiOption = %d", kFn, m_WiFiSettings.WiFiOption);
    qDebug("[RIR][INFO]%s:  WiFiSsid = %s", kFn, ssid.constData());
    // The pass phrase is a secret: the log, which a log save copies to any
    // stick, says only how long it is.
    qDebug("[RIR][INFO]%s:  WiFiPassword = (%d characters)", kFn, int(password.size()));

    bool usable = true;
    if (m_IfSettings.IfaceSelected == IFACE_WIFI) {
        if (ssid.size() < 2) {
            qDebug("[RIR][INFO]%s:  Wifi SSID is too short NEED to Settings!", kFn);
            usable = false;
        }
        if (m_WiFiSettings.WiFiSecurity != 0 && password.size() < 2) {
            qDebug("[RIR][INFO]%s:  Wifi Password is too short NEED to Settings!", kFn);
            usable = false;
        }
    }
    if (usable)
        QueueJob(new CPrintJob(&m_IfSettings, &m_WiFiSettings));
}

// Takes the bytes of a transfer whose header was refused, without keeping them.
void CJobParser::ConsumeDropped()
{
    const quint32 n = std::min<quint32>(m_uDropRemain, static_cast<quint32>(m_prebuf.size()));
    m_prebuf.remove(0, static_cast<int>(n));
    m_uDropRemain -= n;
    Took(n);
    if (m_uDropRemain == 0) {
        TransferEnded();
        qDebug("[RIR][ERROR]%s: refused data consumed, %u bytes dropped", kFn, m_uDropTotal);
        m_bDropData = false;
        m_iReceived = 0;
        m_iStage = JOB_STAGE_FRAMES;
    }
}

// Starts taking `size` bytes that follow a refused header and dropping them.
void CJobParser::StartDropping(quint32 size, int stage, int subStage)
{
    FreeTransfer();
    m_iReceived = 0;
    if (size == 0) {
        m_iStage = JOB_STAGE_FRAMES;
        return;
    }
    m_bDropData = true;
    m_uDropRemain = size;
    m_uDropTotal = size;
    m_iStage = stage;
    m_iSubStage = subStage;
}

// A buffer left by an abandoned transfer when a new one starts.
void CJobParser::FreeAbandoned()
{
    if (m_pData) {
        qDebug("[RIR][ERROR]%s: Unknown Condition, Need to check", kFn);
        FreeTransfer();
    }
}

// A refused header: bytes it announces within the maximum are still taken
// and dropped, to stay in step with a sender that goes on to send them. A
// larger count is not waited for: what follows is taken as frames.
void CJobParser::RefuseTransfer(quint32 size, int stage, int subStage)
{
    if (size <= IMAGE_MAX_BYTES) {
        StartDropping(size, stage, subStage);
        return;
    }
    qDebug("[RIR][ERROR]%s: %u announced bytes are above the largest image (%u), not taken", kFn,
           size, IMAGE_MAX_BYTES);
    StartDropping(0, stage, subStage);
}

// Allocates the buffer for a transfer of size bytes; false when it cannot.
bool CJobParser::StartTransfer(quint32 size)
{
    FreeTransfer();
    m_bDropData = false;
    m_iReceived = 0;
    if (size == 0)
        return false;
    m_pData = static_cast<quint8 *>(TakePageBuffer(size));
    return m_pData != nullptr;
}

bool CJobParser::IsAcceptableImage(quint32 width, quint32 height, quint32 size)
{
    if (width == 0 || height == 0 || width > kMaxImageDimension || height > kMaxImageDimension
        || size > IMAGE_MAX_BYTES)
        return false;
    // size / row >= height says row x height <= size without forming the
    // product, which wraps even in 64 bits (2^33-byte rows x 2^31 rows).
    return size / ImageRowBytes(width) >= height;
}

void CJobParser::DropConnection()
{
    if (!m_prebuf.isEmpty() || m_iStage != JOB_STAGE_FRAMES) {
        const quint32 received = m_bDropData ? m_uDropTotal - m_uDropRemain : quint32(m_iReceived);
        qDebug("[RIR][INFO]%s: client gone: %d unparsed bytes dropped, stage %d ended after %u bytes",
               "DropConnection", m_prebuf.size(), m_iStage, received);
    }
    ++*m_pClient;
    ClearDownloads();
    m_prebuf.clear();
    FreeTransfer();
    m_bOutputHeld = false;
    m_bDropData = false;
    m_uDropRemain = 0;
    m_uDropTotal = 0;
    m_uStepTaken = 0;
    m_iReceived = 0;
    m_iStage = JOB_STAGE_FRAMES;
}

// Bytes of a transfer taken: progress once a whole step has come.
void CJobParser::Took(quint32 bytes)
{
    m_uStepTaken += bytes;
    m_uProgress += m_uStepTaken / PROGRESS_STEP_BYTES;
    m_uStepTaken %= PROGRESS_STEP_BYTES;
}

void CJobParser::TransferEnded()
{
    ++m_uProgress;
    m_uStepTaken = 0;
}

// Every slot of this channel emptied, and the files it wrote last removed.
void CJobParser::ClearDownloads()
{
    std::lock_guard<std::mutex> lock(s_SlotFilesMutex);
    for (int i = 0; i < DOWNLOAD_SLOT_COUNT; ++i) {
        m_DownSlots[i].used = 0;
        m_DownSlots[i].bytes = 0;
        if (s_SlotFileChannel[i] != m_iChannel)
            continue;
        QFile::remove(tavo::path(slotFile(i)));
        s_SlotFileChannel[i] = -1;
    }
}

void CJobParser::RemoveSlotFiles(QStringList *removed)
{
    std::lock_guard<std::mutex> lock(s_SlotFilesMutex);
    for (int i = 0; i < DOWNLOAD_SLOT_COUNT; ++i) {
        const QString path = tavo::path(slotFile(i));
        const QFileInfo info(path);
        if (!info.exists() && !info.isSymLink())
            continue;
        const qint64 size = info.size();
        if (QFile::remove(path))
            *removed << QStringLiteral("%1 (%2 bytes)").arg(slotFile(i)).arg(size);
        s_SlotFileChannel[i] = -1;
    }
}

ParserWriter CJobParser::ClientWriter(const ParserWriter &writer) const
{
    const std::shared_ptr<std::atomic<quint64>> client = m_pClient;
    const quint64 asked = client->load();
    const int channel = m_iChannel;
    return [client, asked, channel, writer](const char *bytes, int length) {
        if (client->load() != asked) {
            qDebug("[RIR][INFO]%s: the client of channel %d that asked has gone: its reply is dropped",
                   "ClientWriter", channel);
            return;
        }
        if (writer)
            writer(bytes, length);
    };
}

void CJobParser::QueueJob(CPrintJob *job)
{
    if (g_PrintJobMgr) {
        g_PrintJobMgr->PutJob(job);
        return;
    }
    qDebug("[RIR][ERROR]%s: no job worker, job %d dropped", kFn, job->m_iJobType);
    delete job;
}

void CJobParser::DiscardBuffer()
{
    m_prebuf.clear();
}

void CJobParser::FreeTransfer()
{
    GivePageBuffer(m_pData);
    m_pData = nullptr;
}

void CJobParser::SendFrame(const _VorelPacketT &reply, const ParserWriter &writer)
{
    if (writer)
        writer(reinterpret_cast<const char *>(&reply), PACKET_SIZE);
}
