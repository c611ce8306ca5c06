// A cover opened during a job of ten copies on die-cut labels, sent as a
// host sends it (the page sender, --copies 10 on port 9100), with the cover
// watched (QA byte 99 = 1). The cover opens by itself as the pen fires a
// given pass, so the point in the job is the same on any machine: (a) after
// a page's last pass, before its cut; (b) in the middle of a page. It is
// closed once the driver has ended the interrupted run. Every copy comes out
// once on a piece of its own, one label long; (b) leaves one more piece, as
// long as a label too, holding only the page the cover cut short; the page
// counter counts the copies and the status reply's count of waste pages
// says what was cut off.
#include "printer_rig.h"
#include "protocol.h"
#include "sample_page.h"
#include "wire_client.h"

#include <QFile>
#include <QImage>

#include <cstdio>
#include <string>
#include <vector>

namespace {

const int kCopies = 10;
// mechsim's labels in feed units; a label and its gap make one piece
const int kLabelUnits = 2300, kGapUnits = 110;
const double kUnitMm = 0.027406;
const int kSettleMs = 300000;

CPrinterRig::Options labels()
{
    CPrinterRig::Options options;
    options.media = "labels " + std::to_string(kLabelUnits) + " " + std::to_string(kGapUnits)
                    + " width 110 left " + std::to_string(CPrinterRig::kPaperLeft);
    options.paperType = 1;
    options.speed = "8";
    options.editQa = [](qa_block &qa) { qa.qa[QA_WATCH_COVER] = 1; };
    return options;
}

// A piece as its log tells it: the passes that landed on it, its length.
struct Piece {
    int passes = -1;
    int units = -1;
};

Piece readPiece(const std::string &png)
{
    Piece piece;
    QFile log(QString::fromStdString(png.substr(0, png.size() - 4) + ".log"));
    if (!log.open(QIODevice::ReadOnly))
        return piece;
    piece.passes = 0;
    for (const QByteArray &line : log.readAll().split('\n')) {
        piece.passes += line.startsWith("pass ");
        const int at = line.indexOf("piece of ");
        if (at >= 0)
            std::sscanf(line.constData() + at, "piece of %d units", &piece.units);
    }
    return piece;
}

bool statusBody(_GetStatus2Body_ *body)
{
    CWireClient panel(kPanelPort);
    _VorelPacketT reply;
    if (!panel.ask(CMD_GETSTATUS1, &reply))
        return false;
    *body = PacketRecord<_GetStatus2Body_>(reply);
    return true;
}

// The job over and the printer at rest: ready, no buffer busy, the job
// status not printing.
bool jobOver(CPrinterRig &rig)
{
    return pollUntil(
        [&] {
            if (rig.state() != PRT_READY || rig.busyMask() != 0)
                return false;
            CWireClient panel(kPanelPort);
            _JobStatus_ job{};
            return panel.jobStatus(&job) && job.JobStatus == 0;
        },
        kSettleMs, 100);
}

struct CoverCase {
    const char *name;
    const char *quality;    // the page sender's --quality
    // where the cover opens: after this many pages' passes and this many
    // passes more
    int pages;
    int passesMore;         // 0: after the page's last pass; else passes into the next page
    int waste;              // waste pieces
};

class CoverOpened : public ::testing::TestWithParam<CoverCase>
{
};

TEST_P(CoverOpened, EveryCopyComesOutOnceAndASpoiltPageAloneAsWaste)
{
    const CoverCase &c = GetParam();
    CPrinterRig rig(labels());
    ASSERT_TRUE(rig.start()) << rig.why();
    // the page of a label, 101.6 x 55.0 mm at 300 dpi
    const std::string page = rig.file("/label.png");
    ASSERT_TRUE(MakeSamplePage(1200, 650, SAMPLE_PAGE_DPI).save(QString::fromStdString(page)));
    _GetStatus2Body_ before{};
    ASSERT_TRUE(statusBody(&before));
    ASSERT_EQ(rig.sendPage({"--copies", std::to_string(kCopies), "--quality", c.quality, "--timeout", "120", page}), 0)
        << rig.why();

    // The first piece is the first page, cut as the second ends: its passes
    // are a page's.
    ASSERT_TRUE(rig.waitForPieces(1)) << rig.why();
    const int perPage = readPiece(rig.pieces()[0]).passes;
    ASSERT_GT(perPage, c.passesMore);
    const int at = c.pages * perPage + c.passesMore;
    ASSERT_EQ(rig.control("set cover-at-pass " + std::to_string(at)), "ok");

    ASSERT_TRUE(pollUntil(
        [&] {
            _GetStatus2Body_ body{};
            return statusBody(&body) && (body.ErrorBits & ERR_COVER_OPEN);
        },
        kSettleMs, 100))
        << rig.logs();
    EXPECT_TRUE(rig.waitForSimLog("End Print", kSettleMs)) << rig.why();
    ASSERT_EQ(rig.control("set cover 0"), "ok");
    ASSERT_TRUE(jobOver(rig)) << rig.logs();

    _GetStatus2Body_ after{};
    ASSERT_TRUE(statusBody(&after));
    const std::vector<std::string> pieces = rig.pieces();
    int good = 0, waste = 0;
    std::string figures;
    for (size_t i = 0; i < pieces.size(); ++i) {
        SCOPED_TRACE(pieces[i]);
        const Piece p = readPiece(pieces[i]);
        good += p.passes == perPage;
        waste += p.passes > 0 && p.passes < perPage;
        EXPECT_LE(p.passes, perPage) << "two pages on one piece";
        EXPECT_GT(p.passes, 0) << "a blank piece";
        // after the first, whose stock before the first label was loaded
        // with it, one label and its gap: nothing joined to it
        if (i > 0)
            EXPECT_NEAR(p.units, kLabelUnits + kGapUnits, kGapUnits / 2);
        char line[80];
        std::snprintf(line, sizeof line, " %d/%.1f", p.passes, p.units * kUnitMm);
        figures += line;
    }
    std::printf("%s: %zu pieces (passes/mm):%s; page counter +%u, waste pages %u\n", c.name, pieces.size(),
                figures.c_str(), after.PageCount - before.PageCount, after.WastePages);
    EXPECT_EQ(good, kCopies);
    EXPECT_EQ(waste, c.waste);
    EXPECT_EQ(int(pieces.size()), kCopies + c.waste);
    EXPECT_EQ(after.PageCount - before.PageCount, uint32_t(kCopies));
    EXPECT_EQ(after.WastePages, uint32_t(c.waste));
    EXPECT_EQ(after.ErrorBits, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cover, CoverOpened,
    ::testing::Values(CoverCase{"AfterAPagesLastPass", "4", 3, 0, 0},
                      // seven of the page's eleven passes: the page before it is not cut yet
                      CoverCase{"InTheMiddleOfAPage", "4", 3, 7, 1},
                      // three of five, each followed by a whole swath's feed, in
                      // which the open cover is seen
                      CoverCase{"InTheMiddleOfAPageAtNormalQuality", "2", 2, 3, 1}),
    [](const ::testing::TestParamInfo<CoverCase> &info) { return std::string(info.param.name); });

}  // namespace
