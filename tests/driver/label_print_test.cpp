// Jobs on die-cut labels and black-mark stock, from wherever the paper was
// left: every page starts on its label's start, no printed row lies on a
// gap or a mark, every cut falls in the middle of the gap (or mark) after
// its label; measured on the cut pieces with printcheck's label measurement.
// Stock that shows no gap or mark is refused before anything prints.
#include "label_check.h"
#include "print_support.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cmath>

extern "C" {
extern int g_iNowPrintingMode;
}

namespace {

using printcheck::LabelOptions;
using printcheck::LabelReport;

const double kUnitMm = 0.027406;
// The simulated paper is exact to its sixteenths of a unit and the sensors
// read every unit: a page's top and a cut fall within a unit or two.
const double kTolMm = 0.1;
// writeSmallPage's line lies 10 rows into each swath
const int kPageInkRow = 10;

enum Start {
    ALIGNED,            // the paper's edge on the print line, as an alignment leaves it
    CALIBRATED,         // the paper-type check first
    SETTINGS_DEFAULTS,  // the print server's settings for stock never measured
};

class LabelJobTest : public JobTest {
public:
    void SetUp() override
    {
        JobTest::SetUp();
        ASSERT_TRUE(m_Pieces.isValid());
        ASSERT_EQ(paper_set_piece_dir(m_Pieces.path().toLocal8Bit().constData()), 0);
        g_label_gap_th = 0;
        g_bmark_th = 0;
        paper_height = 0;
        g_cut_mode = 0;
        g_cut_pages = 1;
    }
    void TearDown() override
    {
        paper_set_piece_dir(nullptr);
        JobTest::TearDown();
    }

    // The settings record of a print server whose stock was never
    // measured: its stored threshold 3000 and length 0.
    void sendSettingsDefaults(uint8_t type)
    {
        std::vector<uint8_t> r = record(PWMCMD_PRINTER_SETTINGS);
        r[12] = type;
        r[18] = 3000 >> 8;
        r[19] = 3000 & 0xFF;
        send(r);
    }

    // The loop's alignment, as Align Paper asks for it.
    void align()
    {
        send(record(PWMCMD_ALIGNPAPER));
        ASSERT_TRUE(runUntil([] { return logged("checkAlignCommand:  End") > 0; }));
        hostk_log_clear();
    }

    void prepare(Start setup, uint8_t type)
    {
        qaByte(67) = type;
        if (setup == SETTINGS_DEFAULTS)
            sendSettingsDefaults(type);
        align();
        if (setup == CALIBRATED) {
            // the calibration the print server asks for
            std::vector<uint8_t> r = record(CMD_DO_ACTION);
            r[8] = DO_ACTION_5;
            send(r);
            ASSERT_TRUE(runUntil([] { return logged("End check paper") > 0; }));
            hostk_log_clear();
        }
    }

    // The pieces since piece `from`, each measured with the page's height.
    std::vector<LabelReport> measure(unsigned from, double labelMm, double gapMm, int swaths = 1) const
    {
        std::vector<LabelReport> reports;
        for (unsigned n = from; n < paper_pieces(); n++) {
            const QString stem = m_Pieces.path() + QStringLiteral("/piece-%1").arg(n + 1, 4, 10, QLatin1Char('0'));
            LabelOptions o;
            o.labelMm = labelMm;
            o.gapMm = gapMm;
            o.pageRows = swaths * kSwathRows;
            o.pageBlankTop = kPageInkRow;
            reports.push_back(printcheck::MeasureLabels(QImage(stem + ".png"), QImage(stem + "-back.png"),
                                                        QImage(stem + "-ink.png"), o));
        }
        return reports;
    }

    QTemporaryDir m_Pieces;
};

TEST_F(LabelJobTest, EveryPageStartsOnItsLabelAndEveryCutFallsInTheGapAfterIt)
{
    const struct {
        const char *name;
        paper_media media;
        int length, gap;        // units: label and gap, or pitch and mark
        Start setup;
        int copies;
        int markSensor = 0;     // marks read by their own sensor, not the gap sensor's
    } cases[] = {
        {"gap labels, calibrated", PAPER_MEDIA_LABELS, 1000, 120, CALIBRATED, 2},
        {"gap labels after an alignment, never measured", PAPER_MEDIA_LABELS, 1000, 120, ALIGNED, 2},
        {"gap labels with the settings of stock never measured", PAPER_MEDIA_LABELS, 1000, 120, SETTINGS_DEFAULTS,
         1},
        {"black marks, calibrated", PAPER_MEDIA_BLACK_MARK, 1100, 100, CALIBRATED, 2},
        {"black marks after an alignment", PAPER_MEDIA_BLACK_MARK, 1100, 100, ALIGNED, 2},
        {"black marks on their own sensor, calibrated", PAPER_MEDIA_BLACK_MARK, 1100, 100, CALIBRATED, 2, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const bool marks = c.media == PAPER_MEDIA_BLACK_MARK;
        const uint8_t type = marks ? PAPER_BLACK_MARK : PAPER_GAP_LABEL;
        // the paper's edge on the print line, its first gap 200 units behind it
        loadStock(c.media, c.length, c.gap, PAPER_PRINT_LINE_AT, 200);
        g_label_gap_th = 0;
        g_bmark_th = 0;
        paper_height = 0;
        g_bBlackMarkAdc = c.markSensor;
        status().error_code_bits = 0;
        const unsigned before = paper_pieces();
        prepare(c.setup, type);
        const unsigned job = paper_pieces();
        const double labelMm = (marks ? c.length - c.gap : c.length) * kUnitMm, gapMm = c.gap * kUnitMm;

        startJob(0, 1, c.copies);
        send(record(PWMCMD_ENDDOC));
        ASSERT_TRUE(runUntil([] { return jobClosed() && logged("End Print"); }));
        hostk_log_clear();
        EXPECT_EQ(status().error_code_bits, 0u);

        // the calibration's piece, without a page, ends where a page's does
        const std::vector<LabelReport> check = measure(before, labelMm, gapMm);
        ASSERT_EQ(check.size(), size_t(job - before) + size_t(c.copies));
        for (size_t i = 0; i < check.size(); i++) {
            SCOPED_TRACE("piece " + std::to_string(before + i + 1));
            const LabelReport &r = check[i];
            EXPECT_EQ(r.blackMark, marks);
            const bool ofTheJob = i >= job - before;
            ASSERT_EQ(r.pages.size(), ofTheJob ? 1 : 0);
            for (const auto &p : r.pages) {
                EXPECT_TRUE(p.startFound);
                EXPECT_NEAR(p.topMm, 0.0, kTolMm);
                EXPECT_EQ(p.rowsOnGap + p.rowsOnMark, 0);
            }
            ASSERT_TRUE(r.cutFound) << r.why.toStdString();
            EXPECT_NEAR(r.cutMm, 0.0, kTolMm);
        }
    }
}

}  // namespace

namespace {

// Label or black-mark stock selected with continuous paper loaded: the
// search for the first label gives up within 300 mm, the paper goes back
// where it was, nothing prints, and the paper load error stops the printer.
// The job is dropped, not kept for after the error: kept, its page searched
// the paper again once the error was cleared. A stop during the search ends
// it the same way, without the error.
TEST_F(LabelJobTest, StockWithoutGapsOrMarksIsRefusedBeforeAnythingPrints)
{
    const struct {
        const char *name;
        uint8_t type;
        bool stop;
    } cases[] = {
        {"gap labels selected", PAPER_GAP_LABEL, false},
        {"black marks selected", PAPER_BLACK_MARK, false},
        {"a stop during the search", PAPER_GAP_LABEL, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        loadStock(PAPER_MEDIA_CONTINUOUS, 0, 0, PAPER_PRINT_LINE_AT, 0);
        status().error_code_bits = 0;
        status().state = PRT_READY;
        prepare(ALIGNED, c.type);
        const unsigned pieces = paper_pieces(), passes = pen_passes_fired();
        const int front = paper_front();
        int64_t farthest = 0;
        startJob(0, 1, 1);
        send(record(PWMCMD_ENDDOC));
        const int64_t start = paper_moved_sixteenths();
        ASSERT_TRUE(runUntil([&] {
            farthest = std::max(farthest, paper_moved_sixteenths() - start);
            if (c.stop && farthest > 16 * 2000)
                stop_flag = 1;
            return g_iNowPrintingMode == 0 && logged("End Print");
        }));
        EXPECT_EQ(pen_passes_fired(), passes);
        EXPECT_EQ(paper_pieces(), pieces);
        EXPECT_EQ(paper_front(), front);
        EXPECT_LE(farthest / 16, c.stop ? 2000 + 1267 : int64_t(300 / 0.027406) + 1);
        EXPECT_TRUE(jobClosed());
        EXPECT_EQ(drv_print_q_len(), 0u);
        if (c.stop) {
            EXPECT_EQ(status().error_code_bits, 0u);
        } else {
            EXPECT_GT(farthest / 16, int64_t(290 / 0.027406));
            EXPECT_EQ(status().error_code_bits, uint32_t(ERR_PAPER_LOAD));
            EXPECT_EQ(status().state, PRT_ERROR);
        }
        // the next job starts clean
        stop_flag = 0;
        g_pj_printing = 0;
        status().print_selected = 0;
        drv_print_q_init();
        hostk_log_clear();
    }
}

}  // namespace

namespace {

// The passes the pen fired onto piece n (0 = first) of the folder, from its
// log.
int PiecePasses(const QTemporaryDir &dir, unsigned n)
{
    QFile log(dir.path() + QStringLiteral("/piece-%1.log").arg(n + 1, 4, 10, QLatin1Char('0')));
    if (!log.open(QIODevice::ReadOnly))
        return -1;
    int passes = 0;
    for (const QByteArray &line : log.readAll().split('\n'))
        passes += line.startsWith("pass ");
    return passes;
}

// A cover opened during a job of four copies on gap labels, at a point the
// pen's passes mark, and closed once the job has stopped (or while its end
// cuts the paper). A page whose every pass was fired counts and is never
// printed again; a page cut short leaves as a piece of its own, one label
// long, and is printed again; the good label before it is cut in its own
// gap; a page stopped before its first pass leaves its label blank and
// prints on it later.
TEST_F(LabelJobTest, ACoverOpenedInAJobPrintsEachCopyOnceAndCutsASpoiltPageOffAlone)
{
    const int kSwaths = 4, kCopies = 4, kLabel = 2300, kGap = 110;
    enum Opens { AFTER_PASS, AS_THE_THIRD_PAGE_STARTS };
    const struct {
        const char *name;
        Opens opens;
        unsigned pass;          // of the job, AFTER_PASS
        bool closeDuringCut;    // closed as soon as the stopped job's next cut begins
        unsigned waste;
        const char *path;       // the driver's line of the way it went
    } cases[] = {
        {"after the second page's last pass", AFTER_PASS, 2 * kSwaths, false, 0, "AFTER Printing Page"},
        {"after the last copy's last pass", AFTER_PASS, kCopies * kSwaths, false, 0, "CLEAR BIT"},
        {"as the third page starts, before its first pass", AS_THE_THIRD_PAGE_STARTS, 0, false, 0,
         "stopped before its first pass"},
        {"in the middle of the third page", AFTER_PASS, 2 * kSwaths + 2, false, 1,
         "the page before the stopped one is cut off"},
        {"in the middle of the first page", AFTER_PASS, 2, false, 1, "page cut short after 2 of 4"},
        {"in the middle of the third page, closed during the cut", AFTER_PASS, 2 * kSwaths + 2, true, 1,
         "the page before the stopped one is cut off"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        loadStock(PAPER_MEDIA_LABELS, kLabel, kGap, PAPER_PRINT_LINE_AT, 200);
        board_set_cover_open(false);
        qa().qa[QA_WATCH_COVER] = 1;
        status().error_code_bits = 0;
        status().state = PRT_READY;
        g_label_gap_th = 0;
        paper_height = 0;
        prepare(CALIBRATED, PAPER_GAP_LABEL);
        const unsigned pieces = paper_pieces(), passes = pen_passes_fired();
        const uint32_t printed = status().printed_pages;
        if (c.opens == AFTER_PASS)
            board_open_cover_after_pass(passes + c.pass);

        startJob(0, kSwaths, kCopies);
        send(record(PWMCMD_ENDDOC));
        ASSERT_TRUE(runUntil([&] {
            if (c.opens == AS_THE_THIRD_PAGE_STARTS && logged("iCopyPrinted = 2"))
                board_set_cover_open(true);
            return board_input("cov-sn") == 1;
        }));
        const unsigned cuts = paper_cuts();
        if (c.closeDuringCut) {
            ASSERT_TRUE(runUntil([&] { return paper_cuts() > cuts; }));
        } else {
            ASSERT_TRUE(runUntil([] { return logged("End Print") != 0; }));
            EXPECT_EQ(status().error_code_bits, uint32_t(ERR_COVER_OPEN));
            EXPECT_EQ(g_pj_printing, 1) << "the job stays open for what is left of it";
        }
        EXPECT_NE(logged(c.path), 0u);
        hostk_log_clear();
        board_set_cover_open(false);
        ASSERT_TRUE(runUntil([] { return jobClosed() && logged("End Print"); }))
            << "copies left " << drv_prtq(0)->CopyCount;

        EXPECT_EQ(status().error_code_bits, 0u);
        EXPECT_EQ(drv_prtq(0)->CopyCount, 0u);
        EXPECT_EQ(status().printed_pages - printed, uint32_t(kCopies));
        EXPECT_EQ(status().waste_pages, c.waste);
        unsigned good = 0, waste = 0;
        for (unsigned n = pieces; n < paper_pieces(); n++) {
            SCOPED_TRACE("piece " + std::to_string(n + 1));
            const int fired = PiecePasses(m_Pieces, n);
            good += fired == kSwaths;
            waste += fired > 0 && fired < kSwaths;
            // one label and its gap: nothing joined to it
            EXPECT_NEAR(paper_piece_length(n), kLabel + kGap, kGap / 2) << fired << " passes";
        }
        EXPECT_EQ(good, unsigned(kCopies));
        EXPECT_EQ(waste, c.waste);
        EXPECT_EQ(paper_pieces() - pieces, kCopies + c.waste);
        // the good labels lie on their labels, cut in their gaps
        const std::vector<LabelReport> reports = measure(pieces, kLabel * kUnitMm, kGap * kUnitMm, kSwaths);
        for (size_t i = 0; i < reports.size(); i++) {
            if (PiecePasses(m_Pieces, pieces + unsigned(i)) != kSwaths)
                continue;
            SCOPED_TRACE("good piece " + std::to_string(pieces + i + 1));
            ASSERT_EQ(reports[i].pages.size(), 1);
            EXPECT_NEAR(reports[i].pages[0].topMm, 0.0, kTolMm);
            ASSERT_TRUE(reports[i].cutFound) << reports[i].why.toStdString();
            EXPECT_NEAR(reports[i].cutMm, 0.0, kTolMm);
        }
        board_open_cover_after_pass(0);
        hostk_log_clear();
    }
}

}  // namespace

namespace {

// On continuous paper the same: the cover opened two passes into the second
// of three four-swath pages (its cut, between the first page and it, still
// to come) leaves the first page, the spoilt one and the two after it each
// on a piece of their own.
TEST_F(LabelJobTest, OnContinuousPaperAPageCutShortLeavesOnAPieceOfItsOwn)
{
    const int kSwaths = 4, kCopies = 3;
    loadStock(PAPER_MEDIA_CONTINUOUS, 0, 0, PAPER_PRINT_LINE_AT, 0);
    qaByte(67) = PAPER_CONTINUOUS;
    qa().qa[QA_WATCH_COVER] = 1;
    const unsigned pieces = paper_pieces();
    const uint32_t printed = status().printed_pages;
    board_open_cover_after_pass(pen_passes_fired() + kSwaths + 2);
    startJob(0, kSwaths, kCopies);
    send(record(PWMCMD_ENDDOC));
    ASSERT_TRUE(runUntil([] { return logged("End Print") != 0; }));
    hostk_log_clear();
    board_set_cover_open(false);
    ASSERT_TRUE(runUntil([] { return jobClosed() && logged("End Print"); }));

    EXPECT_EQ(status().printed_pages - printed, uint32_t(kCopies));
    EXPECT_EQ(status().waste_pages, 1u);
    ASSERT_EQ(paper_pieces() - pieces, unsigned(kCopies + 1));
    const int expected[] = {kSwaths, 2, kSwaths, kSwaths};
    for (unsigned n = 0; n < 4; n++)
        EXPECT_EQ(PiecePasses(m_Pieces, pieces + n), expected[n]) << "piece " << n + 1 << ", "
                                                                  << paper_piece_length(pieces + n) << " units";
    board_open_cover_after_pass(0);
}

}  // namespace
