// The parser's receive machine: frames however the stream is cut, pages
// and downloaded images arriving in pieces, refused headers, and the Wi-Fi
// record of command 12.
#include "job_parser_fixture.h"
#include "page_settings.h"

#include <QImage>

namespace {

using Stream = JobParserTest;

const QByteArray kStatusReq = frame(CMD_GETSTATUS);

// The command of every reply frame written, in order.
QList<quint32> replyCommands(const QList<QByteArray> &writes)
{
    QList<quint32> commands;
    for (const QByteArray &w : writes) {
        _VorelPacketT p;
        std::memcpy(&p, w.constData(), sizeof(p));
        commands << p.Command;
    }
    return commands;
}

TEST_F(Stream, FrameSplitOverTwoReadsIsDispatchedOnceAfterTheSecond)
{
    feed(kStatusReq.left(64));
    EXPECT_TRUE(m_Writes.isEmpty());
    EXPECT_EQ(m_Parser.m_prebuf.size(), 64);

    feed(kStatusReq.mid(64));
    ASSERT_EQ(m_Writes.size(), 1);
    EXPECT_EQ(m_Writes[0].size(), PACKET_SIZE);
    EXPECT_TRUE(m_Parser.m_prebuf.isEmpty());
}

TEST_F(Stream, SeveralFramesInOneReadAreDispatchedInOrderAndAHalfFrameWaits)
{
    feed(frame(CMD_CUT_PAPER) + kStatusReq + frame(CMD_EJECT_PAPER).left(50));
    EXPECT_EQ(replyCommands(m_Writes), (QList<quint32>{CMD_CUT_PAPER, CMD_GETSTATUS}));
    EXPECT_EQ(block()->status.cut_request, 1);
    EXPECT_EQ(block()->status.eject_request, 0);
    EXPECT_EQ(m_Parser.m_prebuf.size(), 50);

    feed(frame(CMD_EJECT_PAPER).mid(50));
    EXPECT_EQ(replyCommands(m_Writes),
              (QList<quint32>{CMD_CUT_PAPER, CMD_GETSTATUS, CMD_EJECT_PAPER}));
    EXPECT_EQ(block()->status.eject_request, 1);
}

TEST_F(Stream, TheLowByteOfACommandUpTo256IsDispatched)
{
    feed(frame(256));
    ASSERT_EQ(m_Writes.size(), 1);
    EXPECT_EQ(m_Writes[0],
              shortStatus(CMD_GETSTATUS, PRN_STATUS_READY, 0, PRN_ERR_NONE, {100, 100, 100}, PRN_ACCEPT_PAGE));
}

TEST_F(Stream, AnInvalidFrameDiscardsEverythingBuffered)
{
    const struct {
        const char *what;
        QByteArray bad;
    } cases[] = {
        {"command 257", frame(257)},
        {"length 15", frame(CMD_GETSTATUS, QByteArray(), 15)},
        {"length 129", frame(CMD_GETSTATUS, QByteArray(), 129)},
        {"first magic", QByteArray(4, 0) + frame(CMD_GETSTATUS).mid(4)},
        {"second magic", frame(CMD_GETSTATUS).left(4) + QByteArray("ZZZY") + frame(CMD_GETSTATUS).mid(8)},
        {"another framing", QByteArray("\x55\xAA\x00\x05", 4) + QByteArray(124, 0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        m_Writes.clear();
        m_Log.clear();
        // A good frame behind the bad one goes with it.
        feed(c.bad + kStatusReq);
        EXPECT_TRUE(m_Writes.isEmpty());
        EXPECT_TRUE(m_Parser.m_prebuf.isEmpty());
        EXPECT_TRUE(m_Log.contains("[RIR][ERROR]parser_entry:  [ERROR] packet is invalied! m_prebuf.size = 256"));
        // The next read starts afresh.
        feed(kStatusReq);
        EXPECT_EQ(m_Writes.size(), 1);
    }
}

TEST_F(Stream, AnUnknownCommandIsOnlyLoggedAndConsumed)
{
    feed(frame(11) + kStatusReq);
    EXPECT_TRUE(m_Log.contains("[RIR][INFO]parser_entry:  Unknown Cmd:0b\n"));
    EXPECT_EQ(replyCommands(m_Writes), QList<quint32>{CMD_GETSTATUS});
}

TEST_F(Stream, APageInPiecesMakesExactlyOneJobAndWhatFollowsIsFrames)
{
    openDriver();   // pages claim print buffers
    // 2000 x 1 pixels: 6000 bytes.
    const _ImagePrintHeader_ h = pageHeader(2000, 1, 3);
    ASSERT_EQ(h.Size, 6000u);
    const QByteArray pixels = pattern(6000);
    feed(frame(CMD_PRINT_IMAGE, recordBytes(h)));
    EXPECT_EQ(m_Parser.m_iStage, JOB_STAGE_IMAGE);

    for (int i = 0; i < 5; ++i) {
        feed(pixels.mid(i * 1000, 1000));
        EXPECT_EQ(g_PrintJobMgr->GetJobCnt(), 0) << "after read " << i + 1;
    }
    feed(pixels.mid(5000) + kStatusReq);
    EXPECT_EQ(g_PrintJobMgr->GetJobCnt(), 1);
    EXPECT_EQ(replyCommands(m_Writes), QList<quint32>{CMD_GETSTATUS});
    EXPECT_EQ(m_Parser.m_iStage, JOB_STAGE_FRAMES);
    EXPECT_EQ(m_Parser.m_pData, nullptr);
    EXPECT_EQ(g_iJobCurrentCnt, 3);

    QList<CPrintJob *> jobs = takeJobs();
    ASSERT_EQ(jobs.size(), 1);
    CPrintJob *job = jobs[0];
    EXPECT_EQ(job->m_iJobType, JOBTYPE_PRINTIMAGE);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(job->m_pPixels), 6000), pixels);
    EXPECT_EQ(std::memcmp(&job->Header(), &h, sizeof(h)), 0);
    ASSERT_NE(job->m_pPageSettings, nullptr);
    EXPECT_EQ(job->m_pPageSettings->LocalPrint(), 1);
    // The page settings cut the page to the printable width at 300 dpi.
    EXPECT_EQ(job->m_pPageSettings->Image()->width(), 1252);
    EXPECT_EQ(job->m_pPageSettings->Image()->height(), 1);
    qDeleteAll(jobs);
}

// The copies of a page are counted into the job counters and go to the
// driver: none is taken as one (the driver prints one), more than the
// panels' 16-bit field can hold is refused with nothing counted.
TEST_F(Stream, ACopyCountOutsideOneTo65535IsTakenAsOneOrRefused)
{
    openDriver();   // pages claim print buffers
    const struct {
        quint32 copies;
        int queued;     // jobs queued
        quint32 sent;   // the copies the page carries on
        const char *log;
    } cases[] = {
        {0, 1, 1, "[RIR][WARN]CPrintJob: copy count 0: the page is printed once"},
        {0x80000000u, 0, 0, "[RIR][ERROR]CPrintJob: copy count 2147483648 is above 65535: page refused"},
        {0xFFFFFFFFu, 0, 0, "[RIR][ERROR]CPrintJob: copy count 4294967295 is above 65535: page refused"},
        {65536, 0, 0, "[RIR][ERROR]CPrintJob: copy count 65536 is above 65535: page refused"},
        {65535, 1, 65535, nullptr},
        {1, 1, 1, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.copies);
        g_iJobCurrentCnt = 0;
        m_Log.clear();
        const _ImagePrintHeader_ h = pageHeader(4, 2, c.copies);
        feed(frame(CMD_PRINT_IMAGE, recordBytes(h)) + pattern(int(h.Size)));
        QList<CPrintJob *> jobs = takeJobs();
        ASSERT_EQ(jobs.size(), c.queued);
        EXPECT_EQ(g_iJobCurrentCnt, int(c.sent));
        if (c.queued) {
            EXPECT_EQ(jobs[0]->Header().CopyCount, c.sent);
            EXPECT_EQ(quint32(jobs[0]->m_pPageSettings->Header().CopyCount), c.sent);
        }
        if (c.log) {
            EXPECT_TRUE(m_Log.contains(c.log));
        }
        EXPECT_EQ(m_Parser.m_iStage, JOB_STAGE_FRAMES);
        qDeleteAll(jobs);
        // every claimed buffer is free again for the next case
        block()->status.print_selected = 0;
    }
}

TEST_F(Stream, OnlyTheLocalChannelMarksPagesLocal)
{
    openDriver();   // pages claim print buffers
    const _ImagePrintHeader_ h = pageHeader(4, 2);
    for (int channel : {JOB_CHANNEL_USB, JOB_CHANNEL_NETWORK, JOB_CHANNEL_LOCAL}) {
        CJobParser parser(channel);
        QByteArray bytes = frame(CMD_PRINT_IMAGE, recordBytes(h)) + pattern(int(h.Size));
        parser.parser_entry(&bytes, ParserWriter());
        QList<CPrintJob *> jobs = takeJobs();
        ASSERT_EQ(jobs.size(), 1) << channel;
        EXPECT_EQ(jobs[0]->m_pPageSettings->LocalPrint(), channel == JOB_CHANNEL_LOCAL ? 1 : 0) << channel;
        qDeleteAll(jobs);
    }
}

// A page's pixels are pixels until Size bytes have come, whatever they
// look like: frames inside them (a pause, a settings change, a status
// request, an invalid header) are neither obeyed nor answered, and the job
// gets them as the page's bytes. What follows the page is frames again.
TEST_F(Stream, FramesInsideAPagesPixelsArePixels)
{
    openDriver();   // pages claim print buffers
    _Printer_Settings_ settings;
    std::memset(&settings, 0, sizeof(settings));
    settings.Quality = 1;
    settings.CutOption = 4;
    const QByteArray inside = frame(CMD_PRINT_PAUSE, words({1})) + frame(CMD_SET_PRINTER_SETTINGS, recordBytes(settings))
                              + kStatusReq + frame(257);
    const _ImagePrintHeader_ h = pageHeader(100, 10);     // 3000 bytes
    const QByteArray pixels = pattern(500) + inside + pattern(int(h.Size) - 500 - inside.size());
    ASSERT_EQ(pixels.size(), int(h.Size));
    const int qualityBefore = g_AppConfig.m_iPrintQuality;

    // the frames arrive at the start of a read, and in the middle of one
    feed(frame(CMD_PRINT_IMAGE, recordBytes(h)) + pixels.left(500));
    feed(pixels.mid(500, 200));
    feed(pixels.mid(700) + kStatusReq);

    EXPECT_EQ(replyCommands(m_Writes), QList<quint32>{CMD_GETSTATUS});
    EXPECT_EQ(g_iPausePrinting, 0);
    EXPECT_EQ(g_AppConfig.m_iPrintQuality, qualityBefore);
    EXPECT_EQ(m_Parser.m_iStage, JOB_STAGE_FRAMES);
    const QList<CPrintJob *> jobs = takeJobs();
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(jobs[0]->m_pPixels), int(h.Size)), pixels);
    qDeleteAll(jobs);
}

TEST_F(Stream, APageWhoseHeaderDoesNotDescribeItsPixelsIsConsumedAndDropped)
{
    _ImagePrintHeader_ noWidth = pageHeader(10, 10);
    noWidth.Width = 0;
    _ImagePrintHeader_ noHeight = pageHeader(10, 10);
    noHeight.Height = 0;
    _ImagePrintHeader_ shortSize = pageHeader(10, 10);  // rows of 32 bytes: 320 needed
    shortSize.Size = 319;
    _ImagePrintHeader_ unpadded = pageHeader(10, 10);
    unpadded.Size = 300;                                // 30 bytes a row would be unpadded
    _ImagePrintHeader_ overflow = pageHeader(0x40000000u, 0x40000000u);
    overflow.Size = 64;                                 // width x height x 3 wraps in 32 bits
    const struct {
        const char *what;
        _ImagePrintHeader_ h;
    } cases[] = {{"width 0", noWidth}, {"height 0", noHeight}, {"size short", shortSize},
                 {"rows not padded", unpadded}, {"wrapping size", overflow}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        m_Writes.clear();
        m_Log.clear();
        // The pixel bytes come in two reads; the frame behind them is answered.
        const QByteArray data = pattern(int(c.h.Size));
        feed(frame(CMD_PRINT_IMAGE, recordBytes(c.h)) + data.left(int(c.h.Size / 2)));
        feed(data.mid(int(c.h.Size / 2)) + kStatusReq);
        EXPECT_EQ(g_PrintJobMgr->GetJobCnt(), 0);
        EXPECT_EQ(replyCommands(m_Writes), QList<quint32>{CMD_GETSTATUS});
        EXPECT_TRUE(m_Log.contains("[RIR][ERROR]parser_entry: Invalid image header"));
        EXPECT_EQ(m_Parser.m_iStage, JOB_STAGE_FRAMES);
    }
    EXPECT_EQ(g_iJobCurrentCnt, 0);
}

// Page (command 1) and download (command 20) headers pass the same check:
// both dimensions non-zero and below 2^31, a size that covers the padded
// rows, and no more than IMAGE_MAX_BYTES. A refused size within that limit
// is taken from the stream and dropped; a larger one is not waited for.
TEST_F(Stream, PageAndDownloadHeadersPassOneCheck)
{
    openDriver();   // pages claim print buffers
    const struct {
        const char *what;
        quint32 width, height, size;
        bool accepted;
    } cases[] = {
        {"exact", 10, 10, 320, true},
        {"more than the rows", 10, 10, 400, true},
        {"one byte short", 10, 10, 319, false},
        {"width 0", 0, 10, 320, false},
        {"height 0", 10, 0, 320, false},
        // padded rows of 2^33 bytes times 2^31 rows wrap to 0 in 64 bits
        {"wrapping product", 2863311530u, 0x80000000u, 4, false},
        {"width 2^31", 0x80000000u, 1, 0xFFFFFFF0u, false},
        {"height 2^31", 1, 0x80000000u, 0xFFFFFFF0u, false},
        {"size above the maximum", 1, 1, 0x7FFFFFF0u, false},
        {"one above the maximum", 1, 1, IMAGE_MAX_BYTES + 1, false},
        {"rows above the maximum", 4096, 0x3000, 4096 * 3 * 0x3000, false},
    };
    for (const auto &c : cases) {
        for (const bool page : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.what << (page ? " page" : " download"));
            m_Writes.clear();
            m_Log.clear();
            QByteArray request;
            if (page) {
                _ImagePrintHeader_ h = pageHeader(1, 1);
                h.Width = c.width;
                h.Height = c.height;
                h.Size = c.size;
                request = frame(CMD_PRINT_IMAGE, recordBytes(h));
            } else {
                request = frame(CMD_DOWNLOAD_IMAGE, words({c.width, c.height, c.size, 2}));
            }
            const bool takesBytes = c.size <= IMAGE_MAX_BYTES;
            feed(request + (takesBytes ? pattern(int(c.size)) : QByteArray()) + kStatusReq);

            EXPECT_EQ(replyCommands(m_Writes), QList<quint32>{CMD_GETSTATUS});
            EXPECT_EQ(m_Parser.m_iStage, JOB_STAGE_FRAMES);
            EXPECT_TRUE(m_Parser.m_prebuf.isEmpty());
            EXPECT_EQ(m_Parser.m_pData, nullptr);
            const QList<CPrintJob *> jobs = takeJobs();
            EXPECT_EQ(jobs.size(), page && c.accepted ? 1 : 0);
            qDeleteAll(jobs);
            EXPECT_EQ(m_Parser.m_DownSlots[2].used, !page && c.accepted ? 1 : 0);
            m_Parser.m_DownSlots[2].used = 0;
            EXPECT_EQ(m_Log.contains(page ? "[RIR][ERROR]parser_entry: Invalid image header"
                                          : "[RIR][ERROR]parser_entry: Invalid download slot"),
                      !c.accepted);
        }
    }
}

TEST_F(Stream, AnEmptyRefusedPageLeavesTheParserOnFrames)
{
    _ImagePrintHeader_ h = pageHeader(10, 10);
    h.Size = 0;
    feed(frame(CMD_PRINT_IMAGE, recordBytes(h)) + kStatusReq);
    EXPECT_EQ(replyCommands(m_Writes), QList<quint32>{CMD_GETSTATUS});
    EXPECT_EQ(g_PrintJobMgr->GetJobCnt(), 0);
}

TEST_F(Stream, ADownloadedImageFillsItsSlotAndIsSaved)
{
    const int width = 5, height = 3;     // rows of 16 bytes, 15 of them pixels
    const QByteArray pixels = pattern(16 * height);
    feed(frame(CMD_DOWNLOAD_IMAGE, words({quint32(width), quint32(height), 48, 6})) + pixels.left(20));
    EXPECT_EQ(m_Parser.m_iStage, JOB_STAGE_EXTRA);
    EXPECT_EQ(m_Parser.m_DownSlots[6].used, 0);
    // In stage 2 even frame-like bytes are data: nothing is dropped.
    feed(pixels.mid(20) + kStatusReq);
    EXPECT_EQ(replyCommands(m_Writes), QList<quint32>{CMD_GETSTATUS});
    ASSERT_EQ(m_Parser.m_DownSlots[6].used, 1);
    EXPECT_TRUE(m_Log.contains("[RIR][INFO]parser_entry: IMAGE DOWNLOAD SUCCESS"));

    // The file is the slot's image.
    const QImage image(m_Root.file("/tmp/downloadimg6.bmp"));
    ASSERT_EQ(image.size(), QSize(width, height));
    EXPECT_EQ(image.pixel(0, 0), qRgb(quint8(pixels[0]), quint8(pixels[1]), quint8(pixels[2])));
    EXPECT_EQ(image.pixel(4, 2), qRgb(quint8(pixels[32 + 12]), quint8(pixels[32 + 13]), quint8(pixels[32 + 14])));
    EXPECT_EQ(g_PrintJobMgr->GetJobCnt(), 0);

    // Command 22 empties every slot, whatever its word says, and its file goes.
    feed(frame(CMD_REMOVE_DOWN_IMAGE, words({3})));
    EXPECT_EQ(m_Parser.m_DownSlots[6].used, 0);
    EXPECT_FALSE(m_Root.exists("/tmp/downloadimg6.bmp"));
}

// What one client's downloads may hold together is bounded: a download
// beyond it is refused (its bytes taken and dropped), one that replaces a
// slot's image counts without the image it replaces, and the client's files
// go when it goes. A file another channel wrote since stays.
TEST_F(Stream, OneClientsDownloadsAreBoundedAndGoWithIt)
{
    const auto download = [](quint32 width, quint32 height, quint32 slot) {
        const quint32 size = quint32(ImageRowBytes(width)) * height;
        return frame(CMD_DOWNLOAD_IMAGE, words({width, height, size, slot})) + QByteArray(int(size), '\x55');
    };
    // 48 MiB in slot 0, then 18 MiB more would be 66 MiB.
    feed(download(4096, 4096, 0) + kStatusReq);
    ASSERT_EQ(m_Parser.m_DownSlots[0].used, 1);
    m_Log.clear();
    m_Writes.clear();
    feed(download(4096, 1536, 1) + kStatusReq);
    EXPECT_EQ(replyCommands(m_Writes), QList<quint32>{CMD_GETSTATUS});
    EXPECT_EQ(m_Parser.m_DownSlots[1].used, 0);
    EXPECT_FALSE(m_Root.exists("/tmp/downloadimg1.bmp"));
    EXPECT_TRUE(m_Log.contains("download of 18874368 bytes to slot 1 refused: the slots hold 50331648 of 67108864 bytes"));
    // In place of the 48 MiB it fits; then the two together do.
    feed(download(4096, 1536, 0) + download(4096, 1536, 1) + kStatusReq);
    EXPECT_EQ(m_Parser.m_DownSlots[0].used, 1);
    EXPECT_EQ(m_Parser.m_DownSlots[1].used, 1);
    EXPECT_EQ(QImage(m_Root.file("/tmp/downloadimg0.bmp")).height(), 1536);

    // A host downloads into slot 1 after this client did.
    CJobParser host(JOB_CHANNEL_NETWORK);
    QByteArray small = download(5, 3, 1);
    host.parser_entry(&small, ParserWriter());
    ASSERT_EQ(host.m_DownSlots[1].used, 1);

    m_Parser.DropConnection();
    for (const _DownSlot_ &slot : m_Parser.m_DownSlots)
        EXPECT_EQ(slot.used, 0);
    EXPECT_FALSE(m_Root.exists("/tmp/downloadimg0.bmp"));
    EXPECT_EQ(QImage(m_Root.file("/tmp/downloadimg1.bmp")).size(), QSize(5, 3));
    host.DropConnection();
    EXPECT_FALSE(m_Root.exists("/tmp/downloadimg1.bmp"));
}

TEST_F(Stream, ADownloadOutsideTheSlotsOrItsSizeIsConsumedAndDropped)
{
    const struct {
        const char *what;
        QByteArray body;
        int bytes;
    } cases[] = {
        {"slot 8", words({5, 3, 48, 8}), 48},
        {"slot -1", words({5, 3, 48, 0xFFFFFFFFu}), 48},
        {"size short", words({5, 3, 47, 1}), 47},
        {"width 0", words({0, 3, 48, 1}), 48},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        m_Writes.clear();
        feed(frame(CMD_DOWNLOAD_IMAGE, c.body) + pattern(c.bytes) + kStatusReq);
        EXPECT_EQ(replyCommands(m_Writes), QList<quint32>{CMD_GETSTATUS});
        for (const _DownSlot_ &slot : m_Parser.m_DownSlots)
            EXPECT_EQ(slot.used, 0);
    }
    EXPECT_FALSE(m_Root.exists("/tmp/downloadimg8.bmp"));
}

// Command 12 with the interface record and then the Wi-Fi record in pieces.
struct WifiCase {
    const char *what;
    quint8 iface;
    quint8 security;
    QByteArray ssid;
    QByteArray password;
    bool job;
    const char *log;
};

TEST_F(Stream, TheWifiRecordQueuesANetworkJobWhenItIsUsable)
{
    const WifiCase cases[] = {
        {"ethernet, no SSID", IFACE_ETHERNET, 1, "", "", true, nullptr},
        {"no interface", IFACE_NONE, 0, "", "", true, nullptr},
        {"wifi, empty SSID", IFACE_WIFI, 0, "", "", false, "Wifi SSID is too short NEED to Settings!"},
        {"wifi, one-letter SSID", IFACE_WIFI, 0, "a", "", false, "Wifi SSID is too short NEED to Settings!"},
        {"wifi, open", IFACE_WIFI, 0, "ab", "", true, nullptr},
        {"wifi, short password", IFACE_WIFI, 2, "home", "x", false,
         "Wifi Password is too short NEED to Settings!"},
        {"wifi, secured", IFACE_WIFI, 2, "home", "Kq7#vantage", true, nullptr},
        {"wifi, SSID filling its field", IFACE_WIFI, 0, QByteArray(128, 'S'), "", true, nullptr},
    };
    for (const WifiCase &c : cases) {
        SCOPED_TRACE(c.what);
        m_Log.clear();
        g_iIfSettingStatus = 0;
        _Interface_Settings_ ifs;
        std::memset(&ifs, 0, sizeof(ifs));
        ifs.IfaceSelected = c.iface;
        SetFieldText(ifs.IpAddress, "10.0.0.7");
        _Interface_WiFi_Extra_Settings_ wifi;
        std::memset(&wifi, 0, sizeof(wifi));
        wifi.Enabled = 1;
        wifi.WiFiMode = WIFI_MODE_STATION;
        wifi.WiFiSecurity = c.security;
        std::memcpy(wifi.WiFiSsid, c.ssid.constData(), size_t(c.ssid.size()));
        SetFieldText(wifi.WiFiPassword, c.password);
        const QByteArray record = recordBytes(wifi);

        feed(frame(CMD_SET_IF_SETTINGS, recordBytes(ifs)) + record.left(100));
        EXPECT_EQ(g_iIfSettingStatus, 1);
        EXPECT_EQ(g_PrintJobMgr->GetJobCnt(), 0);
        feed(record.mid(100, 300));
        feed(record.mid(400));
        EXPECT_TRUE(m_Writes.isEmpty());
        EXPECT_EQ(m_Parser.m_iStage, JOB_STAGE_FRAMES);
        EXPECT_EQ(std::memcmp(&m_Parser.m_WiFiSettings, &wifi, sizeof(wifi)), 0);
        EXPECT_TRUE(m_Log.contains(QStringLiteral("[RIR][INFO]parser_entry:  WiFiSsid = %1")
                                       .arg(QString::fromLatin1(c.ssid))));
        // The pass phrase never reaches the log; its length does.
        EXPECT_TRUE(m_Log.contains(QStringLiteral("[RIR][INFO]parser_entry:  WiFiPassword = (%1 characters)")
                                       .arg(c.password.size())));
        if (c.password.size() > 2) {
            EXPECT_FALSE(m_Log.contains(QString::fromLatin1(c.password)));
        }

        QList<CPrintJob *> jobs = takeJobs();
        ASSERT_EQ(jobs.size(), c.job ? 1 : 0);
        if (c.job) {
            EXPECT_EQ(jobs[0]->m_iJobType, JOBTYPE_SETWIFICONFIG);
            EXPECT_EQ(std::memcmp(&jobs[0]->m_IfSettings, &ifs, sizeof(ifs)), 0);
            EXPECT_EQ(std::memcmp(&jobs[0]->m_WiFiSettings, &wifi, sizeof(wifi)), 0);
        } else {
            EXPECT_TRUE(m_Log.contains(QString::fromLatin1(c.log)));
        }
        qDeleteAll(jobs);
    }
}

TEST_F(Stream, WifiTextsAreReadWithinTheirFields)
{
    _Interface_Settings_ ifs;
    std::memset(&ifs, 0, sizeof(ifs));
    ifs.IfaceSelected = IFACE_WIFI;
    // Both texts fill their fields to the last byte: the SSID runs straight
    // into the password, the password into the reserved bytes.
    _Interface_WiFi_Extra_Settings_ wifi;
    std::memset(&wifi, 0, sizeof(wifi));
    wifi.WiFiSecurity = 2;
    std::memset(wifi.WiFiSsid, 'S', sizeof(wifi.WiFiSsid));
    std::memset(wifi.WiFiPassword, 'P', sizeof(wifi.WiFiPassword));
    wifi.Reserved260[0] = 'R';
    feed(frame(CMD_SET_IF_SETTINGS, recordBytes(ifs)) + recordBytes(wifi));

    const QStringList lines = m_Log.lines();
    EXPECT_TRUE(lines.contains(QStringLiteral("[RIR][INFO]parser_entry:  WiFiSsid = ") + QString(128, QLatin1Char('S'))));
    EXPECT_TRUE(lines.contains(QStringLiteral("[RIR][INFO]parser_entry:  WiFiPassword = (128 characters)")));
    QList<CPrintJob *> jobs = takeJobs();
    EXPECT_EQ(jobs.size(), 1);
    qDeleteAll(jobs);
}

TEST_F(Stream, InterfaceTextsAreReadWithinTheirFields)
{
    _Interface_Settings_ ifs;
    std::memset(&ifs, 0, sizeof(ifs));
    ifs.IfaceSelected = IFACE_ETHERNET;
    std::memset(ifs.IpAddress, '1', 16);        // no NUL: the mask follows at once
    std::memset(ifs.SubnetMask, '2', 16);
    std::memset(ifs.Gateway, '3', 16);
    ifs.Reserved50[0] = 'X';
    feed(frame(CMD_SET_IF_SETTINGS, recordBytes(ifs)));
    EXPECT_TRUE(m_Log.contains(QStringLiteral("[RIR][INFO]parser_entry:  IP/SUBNET/GATEWAY = %1, %2, %3")
                                   .arg(QString(16, QLatin1Char('1')), QString(16, QLatin1Char('2')),
                                        QString(16, QLatin1Char('3')))));
    EXPECT_EQ(m_Parser.m_iStage, JOB_STAGE_EXTRA);
    EXPECT_EQ(m_Parser.m_iSubStage, JOB_SUBSTAGE_WIFI);
}

}  // namespace
