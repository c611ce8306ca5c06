// Calibration and roll changes on the whole printer, with the commands the
// printer settings dialog sends: its calibration button (the record, the
// media words with the length and gap cleared, the calibration, then media
// requests until a length comes), its choice of Pre die-cut (the record,
// then the calibration, which the mechanism runs by itself) and its CLOSE
// (the record once more).
//
// In order, on one printer: black-mark stock (marks 110 units wide every
// 2400, 65.8 mm apart) calibrated as black marks; the same stock calibrated
// as gap labels, which fails; a page on it as black marks; die-cut labels
// loaded (2300-unit labels, 63.0 mm, with 110-unit gaps) and Pre die-cut
// chosen, then a page; black-mark stock loaded again, calibrated, a page.
// Each step's stored calibration, media reply and pieces are checked: a
// failed calibration stores nothing and cuts nothing; the calibration Pre
// die-cut starts is what the next page prints with; a page after a
// calibration comes on the next label, with at most a label's length of
// blank stock before it on its piece; the result the dialog shows is the
// measured length in whole millimetres.
#include "label_check.h"
#include "printer_rig.h"
#include "sample_page.h"
#include "wire_client.h"

#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr double kUnitMm = 0.027406;
constexpr int kLabel = 2300, kGap = 110;    // die-cut labels, units
constexpr int kPitch = 2400, kMark = 110;   // black marks, units
// The sensors are read once a unit: a length measured between two edges the
// scanner found alike is within a unit or two of the stock's.
constexpr int kLengthTolUnits = 4;
// A page's top against its label's start, as printcheck reads it.
constexpr double kTopTolMm = 0.3;
const std::string kLook = " width 110 left 920";
const char kCheckEnded[] = "End check paper";

// The dialog's result text: the length in whole millimetres, 274 x steps /
// 10000, or no number when nothing was measured.
std::string resultMm(uint32_t steps)
{
    return steps == 0 ? std::string("no number") : std::to_string(274ull * steps / 10000) + " mm";
}

class Calibration : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CPrinterRig::Options o;
        o.media = "black-mark " + std::to_string(kPitch) + " " + std::to_string(kMark) + kLook;
        o.speed = "";   // unpaced: every wait below is for an event
        m_pRig.reset(new CPrinterRig(o));
        ASSERT_TRUE(m_pRig->start()) << m_pRig->why();
        m_pPanel.reset(new CWireClient(kPanelPort));
        ASSERT_TRUE(m_pPanel->connected());
        // 1200 x 650 at 300 dpi: 101.6 x 55.0 mm, shorter than a label
        m_strPage = m_pRig->file("/label-page.png");
        ASSERT_TRUE(MakeSamplePage(1200, 650, 300).save(QString::fromStdString(m_strPage)));
    }

    CPrinterRig &rig() { return *m_pRig; }

    size_t simCount(const std::string &text) const
    {
        const std::string log = m_pRig->sim().err();
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    }

    _Printer_Settings_ settings()
    {
        _VorelPacketT reply;
        EXPECT_TRUE(m_pPanel->ask(CMD_GET_PRINTER_SETTINGS, &reply));
        return PacketRecord<_Printer_Settings_>(reply);
    }

    _MediaInfo_ media()
    {
        _VorelPacketT reply;
        EXPECT_TRUE(m_pPanel->ask(CMD_GET_MEDIAINFO, &reply));
        return PacketRecord<_MediaInfo_>(reply);
    }

    void send(uint32_t command, const void *body = nullptr, size_t size = 0)
    {
        _VorelPacketT frame = MakePacket(command);
        SetPacketBody(&frame, body, int(size));
        ASSERT_TRUE(m_pPanel->send(frame));
    }

    void sendSettings(uint8_t mediaType)
    {
        _Printer_Settings_ s = settings();
        s.MediaType = mediaType;
        send(CMD_SET_PRINTER_SETTINGS, &s, sizeof s);
    }

    // The calibration button: record, media words without length and gap,
    // calibration; then, as its polls do, media requests until a length
    // comes or the check has ended without one. The last reply.
    _MediaInfo_ calibrate(uint8_t mediaType)
    {
        const size_t checks = simCount(kCheckEnded);
        sendSettings(mediaType);
        _MediaInfo_ words = media();
        words.LabelLength = 0;
        words.LabelGapLength = 0;
        send(CMD_SET_MEDIAINFO, &words, sizeof words);
        send(CMD_AUTO_CALIBRATION);
        _MediaInfo_ last = {};
        EXPECT_TRUE(pollUntil(
            [&] {
                const bool ended = simCount(kCheckEnded) > checks;
                last = media();
                return last.LabelLength != 0 || ended;
            },
            300000, 200))
            << rig().logs();
        return last;
    }

    // A stored settings key of the print server, -1 when it is not there.
    int storedKey(const std::string &key) const
    {
        const std::string ini = m_pRig->readFile("/home/root/vorelsettings.ini");
        const size_t at = ini.find("\n" + key + "=");
        return at == std::string::npos ? -1 : std::atoi(ini.c_str() + at + key.size() + 2);
    }
    bool waitStored(const std::string &key, int value)
    {
        return pollUntil([&] { return storedKey(key) == value; }, 60000, 50);
    }

    void loadStock(const std::string &media)
    {
        ASSERT_EQ(rig().control("set media " + media + kLook).rfind("ok", 0), 0u);
    }

    // One page from a host; the pieces the job cut once the printer is
    // ready again (or stopped with an error).
    std::vector<std::string> printPage()
    {
        const size_t before = rig().pieces().size();
        EXPECT_EQ(rig().sendPage({"--timeout", "120", m_strPage}), 0) << rig().why();
        EXPECT_TRUE(pollUntil(
            [&] {
                const uint8_t state = rig().state();
                return state == PRT_ERROR || (rig().pieces().size() > before && state == PRT_READY);
            },
            300000, 50))
            << rig().logs();
        const std::vector<std::string> all = rig().pieces();
        return std::vector<std::string>(all.begin() + long(before), all.end());
    }

    // One page on its label: its top on the label's start, no row on a gap
    // or mark, and less than a label's length of blank stock before it.
    void expectOnTheNextLabel(const std::string &piece, int labelUnits, int gapUnits, bool marks)
    {
        const QString stem = QString::fromStdString(piece).chopped(4);
        const QImage page(QString::fromStdString(m_strPage));
        printcheck::LabelOptions o;
        o.labelMm = labelUnits * kUnitMm;
        o.gapMm = gapUnits * kUnitMm;
        // the page's rows at the piece's 600 dpi, its frame 1 mm inside its top
        o.pageRows = page.height() * 2;
        o.pageBlankTop = printcheck::BlankTopRows(page) * 2;
        const printcheck::LabelReport r =
            printcheck::MeasureLabels(QImage(stem + ".png"), QImage(stem + "-back.png"), QImage(stem + "-ink.png"), o);
        SCOPED_TRACE(printcheck::FormatLabelReport(r));
        EXPECT_EQ(r.blackMark, marks);
        ASSERT_EQ(r.pages.size(), 1);
        EXPECT_TRUE(r.pages[0].startFound);
        EXPECT_NEAR(r.pages[0].topMm, 0.0, kTopTolMm);
        EXPECT_EQ(r.pages[0].rowsOnGap + r.pages[0].rowsOnMark, 0);
        const double leadMm = r.pages[0].rows.first * 25.4 / 600;
        std::printf("  piece %s: %.1f mm, %.2f mm of stock before the page\n",
                    QString::fromStdString(piece).section('/', -1).toUtf8().constData(), r.rows * 25.4 / 600,
                    leadMm);
        EXPECT_LT(leadMm, labelUnits * kUnitMm) << "a whole label of blank stock before the page";
    }

    std::unique_ptr<CPrinterRig> m_pRig;
    std::unique_ptr<CWireClient> m_pPanel;
    std::string m_strPage;
};

TEST_F(Calibration, FailedCalibrationsStoreNothingAndPreDieCutIsWhatTheNextPagePrintsWith)
{
    // ---- black marks calibrated: measured mark to mark
    _MediaInfo_ m = calibrate(PS_MEDIA_BLACK_MARK);
    std::printf("black marks calibrated: length %u units (%.2f mm), \"%s\"\n", m.LabelLength,
                m.LabelLength * kUnitMm, resultMm(m.LabelLength).c_str());
    EXPECT_NEAR(int(m.LabelLength), kPitch, kLengthTolUnits);
    EXPECT_EQ(resultMm(m.LabelLength), "65 mm");   // 65.8 mm, in whole millimetres
    EXPECT_NEAR(int(m.LabelGapLength), kMark, 15);
    ASSERT_TRUE(waitStored("LABELLEN", int(m.LabelLength))) << rig().logs();
    const int length = storedKey("LABELLEN"), gap = storedKey("LABELGAPLEN"), th = storedKey("LABELGAPTH");

    // ---- gap labels calibrated on black-mark stock: no gap, nothing stored
    const size_t pieces = rig().pieces().size();
    m = calibrate(PS_MEDIA_GAP);
    std::printf("gap calibration on black-mark stock: length %u, \"%s\"\n", m.LabelLength,
                resultMm(m.LabelLength).c_str());
    EXPECT_EQ(m.LabelLength, 0u) << "no length: the dialog shows no number";
    EXPECT_EQ(storedKey("LABELLEN"), length);
    EXPECT_EQ(storedKey("LABELGAPLEN"), gap);
    EXPECT_EQ(storedKey("LABELGAPTH"), th);
    EXPECT_EQ(rig().pieces().size(), pieces) << "nothing cut";

    // ---- black marks chosen: the next page on the next page of the stock
    sendSettings(PS_MEDIA_BLACK_MARK);
    std::vector<std::string> out = printPage();
    ASSERT_EQ(out.size(), 1u) << rig().logs();
    EXPECT_EQ(rig().block()->status.error_code_bits, 0u);
    {
        SCOPED_TRACE("black marks after the failed gap calibration");
        expectOnTheNextLabel(out[0], kPitch - kMark, kMark, true);
    }

    // ---- die-cut labels loaded, Pre die-cut chosen, CLOSE
    loadStock("labels " + std::to_string(kLabel) + " " + std::to_string(kGap));
    const size_t checks = simCount(kCheckEnded);
    sendSettings(PS_MEDIA_GAP);
    send(CMD_AUTO_CALIBRATION);
    sendSettings(PS_MEDIA_GAP);
    ASSERT_TRUE(pollUntil([&] { return simCount(kCheckEnded) > checks; }, 300000, 50)) << rig().logs();
    // stored without a panel asking for it
    ASSERT_TRUE(pollUntil([&] { return std::abs(storedKey("LABELLEN") - kLabel) <= kLengthTolUnits; }, 60000, 50))
        << rig().logs();
    EXPECT_NEAR(storedKey("LABELGAPLEN"), kGap, 15);
    // the threshold learned lies between the labels' and the gaps' readings
    EXPECT_GT(storedKey("LABELGAPTH"), 8000);
    EXPECT_LT(storedKey("LABELGAPTH"), 13000);
    m = media();
    std::printf("Pre die-cut: length %u units (%.2f mm), \"%s\", threshold %u\n", m.LabelLength,
                m.LabelLength * kUnitMm, resultMm(m.LabelLength).c_str(), m.LabelGapThreshold);
    EXPECT_EQ(resultMm(m.LabelLength), "63 mm");
    EXPECT_EQ(int(m.LabelGapThreshold), storedKey("LABELGAPTH")) << "what the driver prints with";
    out = printPage();
    ASSERT_EQ(out.size(), 1u) << rig().logs();
    EXPECT_EQ(rig().block()->status.error_code_bits, 0u);
    {
        SCOPED_TRACE("labels after Pre die-cut");
        expectOnTheNextLabel(out[0], kLabel, kGap, false);
    }

    // ---- black-mark stock loaded again, chosen and calibrated
    loadStock("black-mark " + std::to_string(kPitch) + " " + std::to_string(kMark));
    sendSettings(PS_MEDIA_BLACK_MARK);
    m = calibrate(PS_MEDIA_BLACK_MARK);
    EXPECT_EQ(resultMm(m.LabelLength), "65 mm");
    out = printPage();
    ASSERT_EQ(out.size(), 1u) << rig().logs();
    EXPECT_EQ(rig().block()->status.error_code_bits, 0u);
    SCOPED_TRACE("black marks calibrated");
    expectOnTheNextLabel(out[0], kPitch - kMark, kMark, true);
}

}  // namespace
