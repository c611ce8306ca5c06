// Media sensing: thresholds and the edge scanner on known samples, and the
// paper-type check on the simulated strip, run as the loop thread runs it.
#include "feed_support.h"
#include "carriage.h"

#include <algorithm>
#include <vector>

extern "C" int g_iNewPaperCheck;

namespace {

using Media = FeedTest;

TEST_F(Media, ThresholdsOfFlatAndSteppedSignals)
{
    int out = 0;
    std::fill(g_pGapSensorData, g_pGapSensorData + 3000, uint16_t(8000));
    EXPECT_EQ(calc_label_th(0, 3000, &out), 8300);
    EXPECT_EQ(out, 8310);

    // the black-mark ADC: one sample lifts the windows holding it; at a
    // spread d of 4999 the threshold is twice the floor, from 5000 on the
    // floor plus half the spread, at least 20000
    const struct {
        uint16_t peak;
        int main;
    } cases[] = {{53992, 8000}, {54000, 20000}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.peak);
        std::fill(g_pBmADCSensorData, g_pBmADCSensorData + 3000, uint16_t(4000));
        g_pBmADCSensorData[90] = c.peak;
        EXPECT_EQ(calc_bmadc_th(0, 3000, &out), c.main);
        EXPECT_EQ(out, c.main + 300);
    }

    // counts past the ring and starts outside it stay inside the ring and
    // the work area
    std::fill(g_pBmADCSensorData, g_pBmADCSensorData + 0x9000, uint16_t(10000));
    EXPECT_EQ(calc_bmadc_th(-5, 1000000, &out), 20000);
    std::fill(g_pGapSensorData, g_pGapSensorData + 0x6000, uint16_t(8000));
    EXPECT_EQ(calc_label_th(0x6000 + 7, 1 << 30, &out), 8300);
}

TEST_F(Media, TheScannerKeepsMarksOfFiftyOneToFourHundredFortyNineSamples)
{
    // a rising mark of k samples: the run counts them and the nine samples
    // of the count-down after them
    const struct {
        int run;
        bool kept;
    } cases[] = {{50, false}, {51, true}, {449, true}, {450, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.run);
        std::vector<int> samples(20, 8000);
        samples.insert(samples.end(), c.run - 9, 13000);
        samples.insert(samples.end(), 40, 8000);
        edge_scan s;
        edge_scan_init(&s, 1, 10000, 10010, 10, 0);
        int ended = 0, run = 0;
        for (size_t i = 10; i < samples.size(); i++) {
            if (edge_scan_step(&s, samples[i], samples[i - 10])) {
                ended++;
                run = s.run;
            }
        }
        EXPECT_EQ(ended, c.kept ? 1 : 0);
        if (c.kept) {
            EXPECT_EQ(run, c.run);
        }
        EXPECT_EQ(s.state, 0);
    }
}

TEST_F(Media, KeepingTheBlackMarkHistoryMovesItWhole)
{
    // write positions where the old walk overwrote samples before it read
    // them, and one where the history wraps round the ring's end
    for (int pos : {779, 1000, 1555, 300}) {
        SCOPED_TRACE(pos);
        std::vector<uint16_t> before(0x9000);
        for (int i = 0; i < 0x9000; i++)
            before[i] = g_pBmADCSensorData[i] = uint16_t(i * 7 + 1);
        g_iBmADCDataPos = pos;
        align_keep_bm_history();
        for (int k = 0; k <= 777; k++)
            ASSERT_EQ(g_pBmADCSensorData[777 - k], before[(pos - k + 0x9000) % 0x9000]) << k;
    }
}

// The check from the paper start: labels of 1000 units with 120-unit gaps.
// A record of the print server's, written to the device.
std::vector<uint8_t> record(uint8_t code, size_t at = 0, std::initializer_list<uint8_t> data = {})
{
    std::vector<uint8_t> r(PWMCMD_LEN, 0);
    r[0] = PWMCMD_MAGIC;
    r[7] = code;
    for (uint8_t b : data)
        r[at++] = b;
    r[63] = PWMCMD_TAIL;
    return r;
}

uint32_t le32(const std::vector<uint8_t> &a, size_t at)
{
    return a[at] | a[at + 1] << 8 | a[at + 2] << 16 | uint32_t(a[at + 3]) << 24;
}

// The check measures the label's length: from the end of a gap to the start
// of the next, the pitch less the gap.
TEST_F(Media, TheCheckFindsLabelsAndCutsInTheFirstGap)
{
    // the type from the settings record (cut mode 0, labels)
    const std::vector<uint8_t> settings = record(PWMCMD_PRINTER_SETTINGS, 12, {1, 0});
    ASSERT_EQ(hostk_write(m_File, settings.data(), settings.size()), ptrdiff_t(settings.size()));
    ASSERT_EQ(qaByte(67), 1);
    loadStock(PAPER_MEDIA_LABELS, 1500, 120, PAPER_PRINT_LINE_AT, 200);
    // the state the check goes through: measuring, then ready for the
    // alignment and the width check that follow it
    std::vector<int> states;    // written by the sampler only while the driver waits
    const uint32_t cuts = status().cut_count;
    // the pen line on around the check, as the loop's handler has it
    drv_line_set("ink-pwr", 0);
    status().state = 1;
    runAsLoop([] { EXPECT_EQ(check_paper_type(35000), -1); },
              [&] {
                  if (states.empty() || states.back() != status().state)
                      states.push_back(status().state);
              });
    ASSERT_GE(states.size(), 3u);
    EXPECT_EQ(states[1], 6);
    EXPECT_EQ(states[2], 1);
    EXPECT_EQ(logged("PAPER WIDTH SENSOR OK!"), 1u);
    // the answer to the media record
    const std::vector<uint8_t> info = record(CMD_MEDIA_INFO);
    ASSERT_EQ(hostk_write(m_File, info.data(), info.size()), ptrdiff_t(info.size()));
    std::vector<uint8_t> answer(64, 0);
    const ptrdiff_t n = hostk_read(m_File, answer.data(), answer.size());
    ASSERT_GE(n, 15);
    EXPECT_EQ(answer[0], 0x96);
    EXPECT_EQ(answer[2], 1);
    EXPECT_NEAR(int(le32(answer, 3)), 1500, 2);
    EXPECT_NEAR(int(le32(answer, 7)), 120, 5);
    EXPECT_GT(le32(answer, 11), 8000u);
    EXPECT_LT(le32(answer, 11), 13000u);
    EXPECT_EQ(status().cut_count, cuts + 1);
    ASSERT_EQ(paper_pieces(), 1u);
    // the piece runs from the paper's front edge to the middle of the first gap
    EXPECT_NEAR(paper_piece_length(0), 200 + 60, 5);
}

TEST_F(Media, ContinuousStockCheckedAsLabelsIsTakenForContinuous)
{
    qaByte(67) = 1;
    loadStock(PAPER_MEDIA_CONTINUOUS, 0, 0, PAPER_PRINT_LINE_AT, 0);
    runAsLoop([] { check_paper_type(35000); });
    EXPECT_EQ(logged("[ERROR] Not found GAP. this paper is continuous."), 1u);
    EXPECT_EQ(paper_height, 0);
    EXPECT_EQ(paper_cuts(), 0u);
}

// Black marks are measured mark to mark, through the gap sensor or their own;
// the check cuts off the stock before the first mark found, up to its middle.
TEST_F(Media, BlackMarksAreFoundThroughTheGapSensorOrTheirOwnSensor)
{
    qaByte(67) = 2;
    for (int sensor : {0, 1}) {
        SCOPED_TRACE(sensor ? "their own sensor" : "the gap sensor");
        g_bBlackMarkAdc = sensor;
        paper_height = 0;
        g_bmark_th = 0;
        status().error_code_bits = 0;
        loadStock(PAPER_MEDIA_BLACK_MARK, 1600, 100, PAPER_PRINT_LINE_AT, 200);
        const unsigned pieces = paper_pieces();
        runAsLoop([] { check_paper_type(35000); });
        EXPECT_NEAR(paper_height, 1600, 2);
        EXPECT_EQ(g_bmark_width, g_bmark_width2);
        EXPECT_NEAR(g_bmark_width, 100, 12);
        if (sensor) {
            EXPECT_GT(g_bmark_th, 10000);
            EXPECT_LT(g_bmark_th, 50000);
        }
        // their own sensor lies 1727 units behind the gap sensor: the first
        // mark it sees is the second on this strip
        ASSERT_EQ(paper_pieces(), pieces + 1);
        EXPECT_NEAR(paper_piece_length(pieces), sensor ? 200 + 1600 + 50 : 200 + 50, 5);
    }
}

// A check that finds no gap or mark (or no second one) measured nothing: the
// width and threshold the printer works with stay as the last calibration
// that succeeded left them, its length says nothing was measured, and the
// paper goes back to where the check took it from, with nothing cut: the
// stock it searched through is not left out past the cutter to lead the next
// page's piece. It searches 300 mm for a mark, not a roll's length.
TEST_F(Media, AFailedCheckKeepsTheCalibrationAndPutsThePaperBack)
{
    const struct {
        const char *name;
        uint8_t type;
        paper_media media;
        int length, gap;
    } cases[] = {
        {"continuous stock checked as labels", PAPER_GAP_LABEL, PAPER_MEDIA_CONTINUOUS, 0, 0},
        {"black-mark stock checked as labels", PAPER_GAP_LABEL, PAPER_MEDIA_BLACK_MARK, 2400, 110},
        {"continuous stock checked as black marks", PAPER_BLACK_MARK, PAPER_MEDIA_CONTINUOUS, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        qaByte(67) = c.type;
        status().error_code_bits = 0;
        loadStock(c.media, c.length, c.gap, PAPER_PRINT_LINE_AT, 200);
        // the last calibration that succeeded
        paper_height = 2300;
        gap_width = 110;
        g_label_gap_th = 10700;
        g_bmark_width = 105;
        // where an alignment leaves the paper, as the check's own does at its end
        runAsLoop([] { align_position(0, 0); });
        const unsigned cuts = paper_cuts();
        const int front = paper_front();
        const int64_t start = paper_moved_sixteenths();
        int64_t farthest = 0;   // written by the sampler only while the driver waits
        runAsLoop([] { check_paper_type(35000); },
                  [&] { farthest = std::max(farthest, paper_moved_sixteenths() - start); });
        EXPECT_EQ(paper_height, 0);
        EXPECT_EQ(gap_width, 110);
        EXPECT_EQ(g_label_gap_th, 10700);
        EXPECT_EQ(g_bmark_width, 105);
        EXPECT_EQ(paper_cuts(), cuts);
        EXPECT_EQ(paper_front(), front);
        EXPECT_LE(farthest / 16, int64_t(300 / 0.027406));
        EXPECT_EQ(status().state, PRT_READY);
    }
}

// The print positions saved in the factory hub set where the alignment's
// width check runs: the paper lies under the spot sensor at every load
// position the screens allow, and fire positions pushed far to the right by
// large offsets do not send the scan into the carriage's end stop.
TEST_F(Media, TheAlignmentMeasuresThePaperAtEverySavedLoadAndFirePosition)
{
    const struct {
        const char *name;
        uint16_t load;
        int shift;      // added to both fire positions
    } cases[] = {
        {"the shortest load position", 600, 0},
        {"the longest load position", 1000, 0},
        {"fire positions 1000 counts to the right", 800, 1000},
    };
    qaByte(67) = PAPER_CONTINUOUS;
    g_iNewPaperCheck = 0;
    const uint16_t fire1 = qa().fire1_pos, fire2 = qa().fire2_pos;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        loadStock(PAPER_MEDIA_CONTINUOUS, 0, 0, PAPER_PRINT_LINE_AT, 0);
        qa().load_pos = c.load;
        qa().fire1_pos = uint16_t(fire1 + c.shift);
        qa().fire2_pos = uint16_t(fire2 + c.shift);
        status().error_code_bits = 0;
        status().state = PRT_READY;
        hostk_log_clear();
        double farthest = 0;   // written by the sampler only while the driver waits
        runAsLoop([] { align_position(1, 0); }, [&] { farthest = std::max(farthest, carriage_position()); });
        EXPECT_EQ(status().error_code_bits, 0u);
        EXPECT_EQ(logged("PAPER WIDTH SENSOR OK!"), 1u);
        EXPECT_EQ(logged("Motor stall"), 0u);
        // the scan's margin past the end of the travel, as far as the driver's own positions take it
        EXPECT_LE(farthest, drv_servo()->end_position + 350);
    }
    qa().fire1_pos = fire1;
    qa().fire2_pos = fire2;
}

// A label starts behind a gap of 20 samples or more, with 20 of stock
// behind it; a few stock samples inside the gap are the sensor's noise; the
// paper's edge is no gap. The start comes to the print line.
TEST_F(Media, TheTopOfFormFeedsALabelsStartToThePrintLine)
{
    const int kLabel = 8000, kGap = 13000, kNone = 30000, kPos = 2000;
    const struct {
        const char *name;
        std::vector<std::pair<int, int>> gaps;     // ring indices [from, to)
        std::vector<std::pair<int, int>> noise;    // stock readings inside them
        bool edge;                                 // no paper up to the window
        int start;
    } cases[] = {
        {"a gap", {{1290, 1400}}, {}, false, 1400},
        {"a gap with three stock samples near its end", {{1290, 1400}}, {{1380, 1383}}, false, 1400},
        {"half a gap at the paper's edge", {{698, 751}}, {}, true, 751},
        {"the edge on a label: the next gap", {{1290, 1400}}, {}, true, 1400},
    };
    loadStock(PAPER_MEDIA_CONTINUOUS, 0, 0, PAPER_PRINT_LINE_AT, 0);
    qaByte(67) = 1;
    g_label_gap_th = 10500;
    const int window = print_line_ref() + 40;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < kPos; i++)
            g_pGapSensorData[i] = c.edge && i < kPos - window + 5 ? kNone : kLabel;
        for (const auto &g : c.gaps)
            std::fill(g_pGapSensorData + g.first, g_pGapSensorData + g.second, kGap);
        for (const auto &n : c.noise)
            std::fill(g_pGapSensorData + n.first, g_pGapSensorData + n.second, kLabel);
        g_iGapDataPos = kPos;
        g_iGapDataValid = kPos;
        const int before = motor("fhu_pos");
        int result = -1;
        runAsLoop([&] { result = label_top_of_form(); });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(motor("fhu_pos") - before, c.start + print_line_ref() + 1 - kPos);
    }
    g_label_gap_th = 0;
}

TEST_F(Media, TheCheckDoesNothingWithTheMechanismDisabled)
{
    qa().mechaDisable = 1;
    status().state = 3;
    runAsLoop([] { check_paper_type(35000); });
    EXPECT_EQ(status().state, 3);
    EXPECT_EQ(paper_pulses(), 0u);
    EXPECT_EQ(logged("mechaDisable is on"), 1u);
}

} // namespace
