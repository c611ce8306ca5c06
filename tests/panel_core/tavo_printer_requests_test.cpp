// The printer link's requests: every method against the exact bytes it hands
// to the write callback, frame by frame.
#include <QImage>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "ctavoprinter.h"
#include "log_lines.h"
#include "protocol_devsub.h"

namespace {

// CaptureWrite is a plain function with no object to write into, so every write the link makes is
// gathered here in order; SetUp and each table case clear it so a case sees only its own writes.
std::vector<QByteArray> g_Writes;

void CaptureWrite(const char* data, int len)
{
    // Each call becomes its own entry, so a frame followed by a separate pixel or Wi-Fi block
    // shows up as two writes, not one joined buffer.
    g_Writes.emplace_back(data, len);
}

// Stores the word little-endian at the offset, least significant byte first: 128 becomes 80 00 00
// 00.
void PutWord(QByteArray& bytes, int offset, uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<char>((word >> (8 * i)) & 0xFF);
}

// A request frame as the wire carries it: magic words, command, Length 128,
// then the body, zero-filled to 112 bytes.
QByteArray Frame(uint32_t command, const QByteArray& body = QByteArray())
{
    // 16 header bytes plus a 112-byte body make the fixed 128; bytes the body does not cover stay
    // zero.
    QByteArray frame(128, '\0');
    PutWord(frame, 0, 0xA5A5A5A5u);
    PutWord(frame, 4, 0x5A5A5A5Au);
    PutWord(frame, 8, command);
    PutWord(frame, 12, 128);
    // Replacing inside the 128 zero bytes keeps the size at 128 only while the body is at most 112
    // bytes; a longer body would grow the frame, which is why the cutting test passes
    // body.left(112).
    frame.replace(16, body.size(), body);
    return frame;
}

QByteArray Words(std::initializer_list<uint32_t> words)
{
    // Four bytes per word, so Words({104, 1500, 120, 3000}) is a 16-byte body.
    QByteArray bytes(static_cast<int>(4 * words.size()), '\0');
    int offset = 0;
    for (uint32_t word : words) {
        PutWord(bytes, offset, word);
        offset += 4;
    }
    return bytes;
}

// Bytes `text` at `offset` of a zero block of `size` bytes.
QByteArray TextAt(QByteArray block, int offset, const char* text)
{
    // Only the characters of text are copied, without a terminator; the zero bytes after it in the
    // block stand in for the string's end.
    block.replace(offset, static_cast<int>(std::strlen(text)), QByteArray(text));
    return block;
}

// A 3 x 2 RGB888 picture: rows of 9 pixel bytes, padded to 12 on the wire.
QImage SmallPicture()
{
    // Pixel (x, y) gets red 10x+1, green 20y+2 and blue 3+x+y, so (2, 1) is 21, 22, 6, which
    // SmallPicturePixels rebuilds byte for byte.
    QImage image(3, 2, QImage::Format_RGB888);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            image.setPixel(x, y, qRgb(10 * x + 1, 20 * y + 2, 3 + x + y));
    return image;
}

QByteArray SmallPicturePixels()
{
    QByteArray rows;
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            rows.append(static_cast<char>(10 * x + 1));
            rows.append(static_cast<char>(20 * y + 2));
            rows.append(static_cast<char>(3 + x + y));
        }
        // Three zero bytes take each 9-byte row to 12, so the two rows come to 24 bytes, the Size
        // word the image requests expect.
        rows.append(QByteArray(3, '\0'));
    }
    return rows;
}

// One table row: the link call to make and every write it must cause, in order; a single-entry
// list means exactly one write.
struct RequestCase {
    const char* name;
    std::function<void(CTavoPrinter&)> call;
    std::vector<QByteArray> expected;
};

class TavoPrinterRequests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fresh link per test, so the pause and pending-request flags of one test never carry
        // into the next.
        m_Link = std::make_unique<CTavoPrinter>();
        m_Link->SetWriteCB(CaptureWrite);
        g_Writes.clear();
    }
    std::unique_ptr<CTavoPrinter> m_Link;
};

TEST_F(TavoPrinterRequests, EveryRequestMethodSendsItsExactFrameAndTrailingBytes)
{
    // The expected block is 95 bytes: IfaceSelected at byte 0, Dhcp 0 left at byte 1, the address
    // text at 2, the mask at 18 and SettingStatus at 94.
    _Interface_Settings_ iface{};
    iface.IfaceSelected = 1;
    iface.Dhcp = 0;
    std::strcpy(iface.IpAddress, "192.168.0.7");
    std::strcpy(iface.SubnetMask, "255.255.255.0");
    iface.SettingStatus = 1;
    QByteArray ifaceBytes(95, '\0');
    ifaceBytes[0] = 1;
    ifaceBytes = TextAt(ifaceBytes, 2, "192.168.0.7");
    ifaceBytes = TextAt(ifaceBytes, 18, "255.255.255.0");
    ifaceBytes[94] = 1;

    _Interface_WiFi_Extra_Settings_ wifi{};
    wifi.Enabled = 1;
    wifi.WiFiMode = 1;
    wifi.WiFiSecurity = 2;
    std::strcpy(wifi.WiFiSsid, "shop-floor");
    std::strcpy(wifi.WiFiPassword, "s3cret");
    // The Wi-Fi settings go as a second, unframed 500-byte write after the frame: Enabled,
    // WiFiMode and WiFiSecurity in bytes 0 to 2, the SSID at 4 and the password at 132.
    QByteArray wifiBytes(500, '\0');
    wifiBytes[0] = 1;
    wifiBytes[1] = 1;
    wifiBytes[2] = 2;
    wifiBytes = TextAt(wifiBytes, 4, "shop-floor");
    wifiBytes = TextAt(wifiBytes, 132, "s3cret");

    _Printer_Settings_ settings{};
    settings.Quality = 0x23;
    settings.CutOption = 2;
    settings.InputDpi = 1;
    settings.MediaType = 1;
    settings.PaperMaterial = 4;
    settings.Layout = 1;
    settings.SleepModeTime = 300;
    settings.UniDirection = 1;
    settings.AutoRotation = 1;
    // 16 bytes: Quality and CutOption in bytes 0 and 1, InputDpi to Layout in 4 to 7,
    // SleepModeTime in 10 and 11, UniDirection at 13 and AutoRotation at 15.
    QByteArray settingsBytes(16, '\0');
    settingsBytes[0] = 0x23;
    settingsBytes[1] = 2;
    settingsBytes[4] = 1;
    settingsBytes[5] = 1;
    settingsBytes[6] = 4;
    settingsBytes[7] = 1;
    settingsBytes[10] = 0x2C;   // 300, little-endian
    settingsBytes[11] = 0x01;
    settingsBytes[13] = 1;
    settingsBytes[15] = 1;

    // The expected frame 21 body reads SlotMask 5, PrintQuality 3, MediaType 1, PaperKinds 4, a
    // zero, ScaleMode 1, Copies 2, a zero, CutMode 1 and Reserved36 1.
    _ImagePrintOption_ option{};
    option.SlotMask = 0x05;
    option.PrintQuality = 3;
    option.MediaType = 1;
    option.PaperKinds = 4;
    option.ScaleMode = 1;
    option.Copies = 2;
    option.CutMode = 1;
    option.Reserved36 = 1;

    // Frame 1 carries these as fifteen words: 60, 3, 2, 24, CopyCount 2, BytePerPixel 3,
    // PrintQuality 4, a zero, CutMode 2, CutPages 1, PaperKinds 5, MediaType 1, a zero, ScaleMode
    // 1 and a zero.
    _ImagePrintHeader_ header{};
    header.HeaderSize = 60;
    header.Width = 3;
    header.Height = 2;
    header.Size = 24;
    header.CopyCount = 2;
    header.BytePerPixel = 3;
    header.PrintQuality = 4;
    header.CutMode = 2;
    header.CutPages = 1;
    header.PaperKinds = 5;
    header.MediaType = 1;
    header.ScaleMode = 1;

    _Usb_FW_Version_ firmware{};
    std::strcpy(firmware.strFwFilePath, "/run/media/sda1/update.tar.gz");
    std::strcpy(firmware.strFWVersion, "2.1.7");
    firmware.Vendor = 2;
    // 76 bytes: the path text from byte 0, the version text from byte 50 and Vendor as a word at
    // byte 72.
    QByteArray firmwareBytes = TextAt(TextAt(QByteArray(76, '\0'), 0, "/run/media/sda1/update.tar.gz"), 50, "2.1.7");
    PutWord(firmwareBytes, 72, 2);

    _PrintOpt_ printOpt{};
    printOpt.OptKind = 2;
    printOpt.PaperWidthType = 4;
    printOpt.PaperWidth = 1252;
    std::strcpy(printOpt.PaperWidthName, "4 inch");
    // Three words and a 12-byte name block make a 24-byte body.
    const QByteArray printOptBytes = Words({2, 4, 1252}) + TextAt(QByteArray(12, '\0'), 0, "4 inch");

    _MediaInfo_ media{};
    media.PaperWidth = 104;
    media.LabelLength = 1500;
    media.LabelGapLength = 120;
    media.LabelGapThreshold = 3000;

    const std::vector<RequestCase> cases = {
        {"GetStatus0", [](CTavoPrinter& l) { l.GetStatus0(); }, {Frame(0)}},
        {"GetStatus1", [](CTavoPrinter& l) { l.GetStatus1(); }, {Frame(9)}},
        {"SetSleepMode(1)", [](CTavoPrinter& l) { l.SetSleepMode(1); }, {Frame(10, Words({1}))}},
        {"SetSleepMode(0)", [](CTavoPrinter& l) { l.SetSleepMode(0); }, {Frame(10, Words({0}))}},
        {"GetFwVersion", [](CTavoPrinter& l) { l.GetFwVersion(); }, {Frame(42)}},
        {"GetIFSettings", [](CTavoPrinter& l) { l.GetIFSettings(); }, {Frame(13)}},
        {"SetIFSettings", [&](CTavoPrinter& l) { l.SetIFSettings(&iface, &wifi); }, {Frame(12, ifaceBytes), wifiBytes}},
        {"GetPrinterSettings", [](CTavoPrinter& l) { l.GetPrinterSettings(); }, {Frame(14)}},
        {"SetPrinterSettings", [&](CTavoPrinter& l) { l.SetPrinterSettings(&settings); },
         {Frame(15, settingsBytes)}},
        {"GetMediaInfo", [](CTavoPrinter& l) { l.GetMediaInfo(); }, {Frame(16)}},
        {"SetMediaInfo",
         [&](CTavoPrinter& l) {
             // SetMediaInfo takes no arguments and sends what the mirror holds, so the mirror is
             // edited first; the body is the four values as words.
             l.EditMirror([&](CTavoMirror& mirror) { mirror.m_MediaInfo = media; });
             l.SetMediaInfo();
         },
         {Frame(17, Words({104, 1500, 120, 3000}))}},
        {"AutoCalibration", [](CTavoPrinter& l) { l.AutoCalibration(); }, {Frame(18)}},
        {"HeadCleaning", [](CTavoPrinter& l) { l.HeadCleaning(); }, {Frame(2)}},
        {"RecoverStatus", [](CTavoPrinter& l) { l.RecoverStatus(); }, {Frame(4)}},
        {"FeedPaper(-530, 1)", [](CTavoPrinter& l) { l.FeedPaper(-530, 1); },
         {Frame(44, Words({0xFFFFFDEEu, 1}))}},
        {"CutPaper", [](CTavoPrinter& l) { l.CutPaper(); }, {Frame(43)}},
        {"EjectPaper", [](CTavoPrinter& l) { l.EjectPaper(); }, {Frame(5)}},
        {"GetJobStatus", [](CTavoPrinter& l) { l.GetJobStatus(); }, {Frame(24)}},
        {"InitJobStatus(1)", [](CTavoPrinter& l) { l.InitJobStatus(1); }, {Frame(25, Words({1}))}},
        {"AlignPaper", [](CTavoPrinter& l) { l.AlignPaper(); }, {Frame(45)}},
        {"StopPrinting", [](CTavoPrinter& l) { l.StopPrinting(); }, {Frame(19)}},
        {"CartridgeChange(1)", [](CTavoPrinter& l) { l.CartridgeChange(1); }, {Frame(3, Words({1}))}},
        {"DoPausePrinting(1)", [](CTavoPrinter& l) { l.DoPausePrinting(1); }, {Frame(23, Words({1}))}},
        {"StartDoc", [](CTavoPrinter& l) { l.StartDoc(); }, {Frame(7)}},
        {"EndDoc", [](CTavoPrinter& l) { l.EndDoc(); }, {Frame(8)}},
        {"DownloadImage(slot 5)", [](CTavoPrinter& l) { l.DownloadImage(SmallPicture(), 5); },
         {Frame(20, Words({3, 2, 24, 5})), SmallPicturePixels()}},
        {"PrintDownImage", [&](CTavoPrinter& l) { l.PrintDownImage(option); },
         {Frame(21, Words({5, 3, 1, 4, 0, 1, 2, 0, 1, 1}))}},
        {"RemoveDownImage(7)", [](CTavoPrinter& l) { l.RemoveDownImage(7); }, {Frame(22, Words({7}))}},
        {"PrintImage", [&](CTavoPrinter& l) { l.PrintImage(SmallPicture(), header); },
         {Frame(1, Words({60, 3, 2, 24, 2, 3, 4, 0, 2, 1, 5, 1, 0, 1, 0})), SmallPicturePixels()}},
        {"SetAlignMode(1)", [](CTavoPrinter& l) { l.SetAlignMode(_AlignModeConfig_{1}); }, {Frame(26, Words({1}))}},
        {"UpdateUsbStorFwUpgrade", [&](CTavoPrinter& l) { l.UpdateUsbStorFwUpgrade(firmware); },
         {Frame(6, firmwareBytes)}},
        {"SetPrintOpt", [&](CTavoPrinter& l) { l.SetPrintOpt(printOpt); }, {Frame(27, printOptBytes)}},
        {"DoInsertPaperFront", [](CTavoPrinter& l) { l.DoInsertPaperFront(); }, {Frame(28)}},
        {"DevCmd(SetPosMode 3)",
         [](CTavoPrinter& l) {
             // Word 16 with argument 3, sent as 8 raw bytes that DevCmd copies into the frame-211
             // body unchanged.
             const uint32_t words[2] = {16, 3};
             l.DevCmd(words, sizeof words);
         },
         {Frame(211, Words({16, 3}))}},
        {"DevSub(NozzlePatternPrint 2)", [](CTavoPrinter& l) { l.DevSub(DevSub_NozzlePatternPrint, 2); },
         {Frame(211, Words({static_cast<uint32_t>(DevSub_NozzlePatternPrint), 2}))}},
        {"DevCmd_GetPositionInfo", [](CTavoPrinter& l) { l.DevCmd_GetPositionInfo(); },
         {Frame(211, Words({36, 0, 0, 0, 0, 0, 0}))}},
    };

    // Every case reuses the same link, so each one's expected writes also check that nothing from
    // the case before was left to send.
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_Writes.clear();
        c.call(*m_Link);
        // ASSERT stops this case on a count mismatch before indexing past the shorter list;
        // SCOPED_TRACE names the failing case.
        ASSERT_EQ(g_Writes.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(g_Writes[i].toHex(), c.expected[i].toHex()) << "write " << i;
    }
}

TEST_F(TavoPrinterRequests, NothingIsSentWithoutAWriteCallback)
{
    // A new link starts without a callback, whatever the one before had.
    m_Link.reset();
    // The fresh link has no SetWriteCB call, so even the image request and a null-pointer
    // SetIFSettings must write nothing.
    m_Link = std::make_unique<CTavoPrinter>();
    m_Link->GetStatus1();
    m_Link->PrintImage(SmallPicture(), _ImagePrintHeader_{});
    m_Link->SetIFSettings(nullptr, nullptr);
    EXPECT_TRUE(g_Writes.empty());
}

TEST_F(TavoPrinterRequests, ImageRequestsSendRgb888AndASizeThatMatchesTheBytesSent)
{
    // An ARGB32 picture 5 pixels wide: 15 pixel bytes per row, 16 on the wire.
    QImage argb(5, 3, QImage::Format_ARGB32);
    // The one odd pixel at (4, 2) shows up as the last three pixel bytes of the third row,
    // checking that rows are not reordered or flipped.
    argb.fill(qRgba(200, 100, 50, 255));
    argb.setPixel(4, 2, qRgba(1, 2, 3, 255));
    QByteArray expected;
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            const bool last = x == 4 && y == 2;
            expected.append(static_cast<char>(last ? 1 : 200));
            expected.append(static_cast<char>(last ? 2 : 100));
            expected.append(static_cast<char>(last ? 3 : 50));
        }
        expected.append('\0');
    }

    _ImagePrintHeader_ header{};
    header.HeaderSize = 60;
    header.Width = 5;
    header.Height = 3;
    // 60 differs from the 48 bytes sent (5 × 3 + 1 padding byte = 16 per row, times 3 rows), so
    // the test expects the sent size word to be recounted rather than copied from the header.
    header.Size = 5 * 3 * 4;   // the caller counted ARGB bytes
    header.BytePerPixel = 3;

    struct Case {
        const char* name;
        std::function<void()> send;
        // Index among the body words after the 16-byte header: PrintImage puts the size fourth,
        // after HeaderSize, Width and Height, and DownloadImage third, after Width and Height.
        int sizeWord;   // body word of the byte count
    };
    const std::vector<Case> cases = {
        {"PrintImage", [&] { m_Link->PrintImage(argb, header); }, 3},
        {"DownloadImage", [&] { m_Link->DownloadImage(argb, 2); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_Writes.clear();
        // Created just before the call so that the single "image data Size : 48" line it counts
        // can only come from this case.
        CLogLines log;
        c.send();
        ASSERT_EQ(g_Writes.size(), 2u);
        _PacketT frame;
        // The first write is the request frame, copied into a packet so that PacketBodyWord can
        // read the size word back.
        std::memcpy(&frame, g_Writes[0].constData(), sizeof frame);
        EXPECT_EQ(PacketBodyWord(frame, c.sizeWord), 48u);
        EXPECT_EQ(g_Writes[1].toHex(), expected.toHex());
        EXPECT_EQ(log.Count(QStringLiteral("[APP][INFO]%1: image data Size : 48").arg(c.name)), 1);
    }
}

TEST_F(TavoPrinterRequests, PrintImageSimpleTakesItsHeaderFromThePrinterSettings)
{
    _Printer_Settings_ settings{};
    settings.Quality = 0x02;
    settings.CutOption = 1;
    settings.MediaType = 1;
    settings.PaperMaterial = 4;
    settings.Layout = 1;
    // PrintImageSimple builds its header from the mirrored settings, so the mirror is filled
    // before the call.
    m_Link->EditMirror([&](CTavoMirror& mirror) { mirror.m_PrinterSettings = settings; });

    m_Link->PrintImageSimple(SmallPicture());

    ASSERT_EQ(g_Writes.size(), 2u) << "no start or end of document around the page";
    // Quality 2 appears as word 6, CutOption 1 as word 8 and PaperMaterial 4 as word 10, beside
    // one copy, one cut page and 3 bytes per pixel.
    EXPECT_EQ(g_Writes[0].toHex(), Frame(1, Words({60, 3, 2, 24, 1, 3, 2, 0, 1, 1, 4, 1, 0, 1, 0})).toHex());
    EXPECT_EQ(g_Writes[1].toHex(), SmallPicturePixels().toHex());
}

TEST_F(TavoPrinterRequests, DevCmdCutsABodyLongerThanTheFrame)
{
    // Bytes 1 to 130 make any cut visible: only bytes 1 to 112 may reach the frame.
    QByteArray body(130, '\0');
    for (int i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(i + 1);
    CLogLines log;
    m_Link->DevCmd(body.constData(), body.size());
    ASSERT_EQ(g_Writes.size(), 1u);
    EXPECT_EQ(g_Writes[0].toHex(), Frame(211, body.left(112)).toHex());
    // The cut is reported by exactly one log line naming DevCmd.
    EXPECT_EQ(log.CountContaining("DevCmd"), 1);
}

TEST_F(TavoPrinterRequests, PositionInfoRequestWhilePendingIsSentAgainWithANote)
{
    CLogLines log;
    m_Link->DevCmd_GetPositionInfo();
    // The first call sets the pending flag and writes without a note; the second finds the flag
    // still set, logs the note once and still sends a second frame.
    EXPECT_EQ(log.Count("[RIR][INFO]DevCmd_GetPositionInfo: Flag Already ON, Wait Reply!"), 0);
    m_Link->DevCmd_GetPositionInfo();
    EXPECT_EQ(log.Count("[RIR][INFO]DevCmd_GetPositionInfo: Flag Already ON, Wait Reply!"), 1);
    EXPECT_EQ(g_Writes.size(), 2u);
    EXPECT_EQ(m_Link->RequestFlags.load() & REQ_FLAG_POSITION_INFO, REQ_FLAG_POSITION_INFO);
}

TEST_F(TavoPrinterRequests, PauseFlagFollowsThePauseRequest)
{
    m_Link->DoPausePrinting(7);
    // 7 reads back as 1, so any nonzero pause request sets the flag to 1, and 0 clears it.
    EXPECT_EQ(m_Link->PausedFlag.load(), 1);
    m_Link->DoPausePrinting(0);
    EXPECT_EQ(m_Link->PausedFlag.load(), 0);
}

}  // namespace
