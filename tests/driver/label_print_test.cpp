// Jobs on die-cut labels and black-mark stock, from wherever the paper was
// left: every page starts on its label's start, no printed row lies on a
// gap or a mark, every cut falls in the middle of the gap (or mark) after
// its label; measured on the cut pieces with printcheck's label measurement.
// Stock that shows no gap or mark is refused before anything prints.
#include "label_check.h"
#include "print_support.h"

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
    std::vector<LabelReport> measure(unsigned from, double labelMm, double gapMm) const
    {
        std::vector<LabelReport> reports;
        for (unsigned n = from; n < paper_pieces(); n++) {
            const QString stem = m_Pieces.path() + QStringLiteral("/piece-%1").arg(n + 1, 4, 10, QLatin1Char('0'));
            LabelOptions o;
            o.labelMm = labelMm;
            o.gapMm = gapMm;
            o.pageRows = kSwathRows;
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
