// Paper movements and the cutter on the simulated strip, run as the loop
// thread runs them: what the strip did and the pieces the cuts left show it.
#include "feed_support.h"

#include <vector>

namespace {

class Moves : public FeedTest {
public:
    static int64_t movedUnits() { return paper_moved_sixteenths() / 16; }
    // The lengths of the pieces cut since piece `from`.
    static std::vector<int> pieces(unsigned from = 0)
    {
        std::vector<int> v;
        for (unsigned n = from; n < paper_pieces(); n++)
            v.push_back(paper_piece_length(n));
        return v;
    }
};

TEST_F(Moves, PlainMovesOfNineUnitsOrLessAreRefused)
{
    for (int d : {-9, 9, 0}) {
        const int64_t before = movedUnits();
        runAsLoop([d] { PAPER_feed(d, 1); });
        EXPECT_EQ(movedUnits(), before) << d;
    }
    EXPECT_EQ(logged("ERROR: val is too small"), 3u);
    const int64_t before = movedUnits();
    runAsLoop([] { PAPER_feed(-10, 1); });
    EXPECT_EQ(movedUnits(), before - 10);
}

TEST_F(Moves, FeedAndCutFeedsItsLengthAndCuts)
{
    const struct {
        uint8_t units50;
        int64_t fed;
    } cases[] = {{0, 1000}, {1, 1000}, {2, 100}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.units50));
        qaByte(95) = c.units50;
        const int64_t before = movedUnits();
        const uint32_t cuts = status().cut_count;
        runAsLoop([] { print_feed_and_cut(); });
        EXPECT_EQ(movedUnits() - before, c.fed);
        EXPECT_EQ(status().cut_count, cuts + 1);
    }
}

TEST_F(Moves, TheMoveToTheCutterFeedsItsDistanceAtHalfSpeed)
{
    const int64_t before = movedUnits();
    uint32_t period = 0xFFFF;   // the shortest while it runs
    const uint32_t cuts = status().cut_count;
    runAsLoop([] { label_func_goto_cut_position(); }, [&] {
        if (fpga_ctrl() & FPGA_OUT(1))
            period = std::min(period, feedPeriod());
    });
    // K(1220) with 529 units a swath of 341
    EXPECT_EQ(movedUnits() - before, 1891);
    EXPECT_EQ(motor("move2cut_flag"), 0);
    // the top period doubled: 0x7000 in mode 2, reached in steps of a
    // tenth of the way left and at least 4
    EXPECT_GE(period, 0x7000u);
    EXPECT_LE(period, 0x7000u + 40);
    EXPECT_EQ(status().cut_count, cuts + 1);
}

TEST_F(Moves, ASecondCutWithinASecondKeepsTheCutterOnForASecondAfterIt)
{
    runAsLoop([] { cut_paper(); });
    EXPECT_EQ(board_output("cut"), 1);
    runFor(500);
    runAsLoop([] { cut_paper(); });
    runFor(900);
    EXPECT_EQ(board_output("cut"), 1);
    EXPECT_EQ(board_output("cutter-sleep"), 1);
    runFor(200);
    EXPECT_EQ(board_output("cut"), 0);
    EXPECT_EQ(board_output("cutter-sleep"), 0);
    EXPECT_EQ(board_output("cutter-ctrl-mode"), 1);
    EXPECT_EQ(status().cut_count, 2u);
    EXPECT_EQ(paper_cuts(), 2u);

    // no cut with the paper-empty bit
    status().error_code_bits |= 0x80;
    const unsigned changes = board_output_changes("cut");
    runAsLoop([] { cut_paper(); });
    EXPECT_EQ(board_output_changes("cut"), changes);
    EXPECT_EQ(status().cut_count, 2u);
    EXPECT_EQ(logged("Paper Empty Error : Skip Cutting"), 1u);
}

// The load reference is K(load_pos) from the gap sensor, and the print line 4
// units short of it, where the alignment brings the paper's edge: the search
// for the edge overruns it by those 4 samples. A gap's middle comes to the
// print line, where the cut that follows puts it under the cutter.
TEST_F(Moves, TheGapFeedBringsTheNextGapsMiddleToThePrintLine)
{
    qaByte(67) = 1;
    loadStock(PAPER_MEDIA_LABELS, 1000, 120, PAPER_PRINT_LINE_AT, 700);
    g_label_gap_th = 0;
    // the ring holds what passed the gap sensor
    runAsLoop([] { PAPER_feed(1300, 1); });
    runAsLoop([] { PAPER_gap_feed(0); });
    const int line = int((qa().load_pos * ((qa().fhuMoveStep * 256u) / 341u)) >> 8);
    EXPECT_EQ(line, PAPER_PRINT_LINE_AT + 4);
    ASSERT_TRUE(paper_mark_at(line));
    int lo = line, hi = line;
    while (paper_mark_at(lo - 1))
        lo--;
    while (paper_mark_at(hi + 1))
        hi++;
    EXPECT_EQ(hi - lo + 1, 120);
    EXPECT_NEAR((lo + hi) / 2.0, PAPER_PRINT_LINE_AT, 1);
}

// After a page on labels whose gaps have run out (the liner alone, or
// continuous stock) the search for the next gap feeds no more than 300 mm
// with the feed that follows it, and a stop ends it.
TEST_F(Moves, TheSearchForTheGapAfterAPageEndsWithin300MmOrAtAStop)
{
    const struct {
        const char *name;
        bool stop;
        int most;       // units
    } cases[] = {
        {"no gap", false, int(300 / PAPER_UNIT_MM)},
        {"a stop", true, 3000},
    };
    qaByte(67) = 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        loadStock(PAPER_MEDIA_CONTINUOUS, 0, 0, PAPER_PRINT_LINE_AT, 0);
        g_label_gap_th = 0;
        status().last_move = 0;
        runAsLoop([] { PAPER_feed(1300, 1); });
        const int64_t before = movedUnits();
        stop_flag = 0;
        runAsLoop([] { PAPER_gap_feed(0); }, [&] {
            if (c.stop && movedUnits() - before > 1500)
                stop_flag = 1;
        });
        stop_flag = 0;
        EXPECT_LE(movedUnits() - before, c.most);
        EXPECT_GT(movedUnits() - before, c.stop ? 1500 : int(250 / PAPER_UNIT_MM));
    }
}

// Pages of three swaths on continuous stock: cut position 600 units into the
// page, swaths of 529 units; each page feeds 529, 71 to its cut, 270 after
// it and 529 + the start offset of 100 after its last swath.
class PageFeeds : public Moves {
public:
    void SetUp() override
    {
        Moves::SetUp();
        qaByte(67) = 0;
        loadStock(PAPER_MEDIA_CONTINUOUS, 0, 0, PAPER_CUTTER_AT + 10, 0);
        status().cut_feed_pos = 600;
        qaByte(87) = 0;
        qaByte(88) = 100;
        status().seamless_flag = 0;
        status().seamless_move = 1000;
        status().last_move = 0;
        g_cut_mode = 0;
        g_cut_pages = 1;
        g_cut_pages_current_val = 1;
    }
    // One page as the page printer feeds it, swath by swath.
    static void page(int swaths)
    {
        runAsLoop([swaths] {
            current_page_start_pos = drv_motor_field("fhu_pos");
            drv_set_motor_field("swath_feed_flag", 0);
            for (int s = 1; s <= swaths; s++) {
                const int fed = drv_motor_field("fhu_pos") - current_page_start_pos;
                PAPER_swath_feed(fed, s == swaths, 0);
                // the next swath's pass waits for the feed
                while (drv_busy_state() & 1)
                    hostk_clock_sleep_ns(1'000'000);
            }
        });
    }
};

TEST_F(PageFeeds, OneMiddleCutAPage)
{
    for (int p = 0; p < 4; p++)
        page(3);
    // the first piece ends at the first page's cut; the others are pages
    ASSERT_EQ(paper_pieces(), 4u);
    EXPECT_EQ(pieces(1), (std::vector<int>{1499, 1499, 1499}));
}

// A page printed with overlap: each pass advances the whole units of its
// seamless move, and a unit more whenever the fractions beside it have
// added up to one, so that after k passes the paper has moved k times the
// exact advance, less a fraction of a unit, however many passes there are.
TEST_F(PageFeeds, PassesCarryTheFractionOfTheirAdvance)
{
    status().seamless_flag = 1;
    status().seamless_move = 432;
    status().cut_feed_pos = 60000;      // no cut inside the page
    const uint32_t fraction = 33338;    // 0.5087 units: 140 rows at 300 dpi are 432.5087
    std::vector<int64_t> fed;
    runAsLoop([&fed, fraction] {
        PAPER_seamless_start(fraction);
        current_page_start_pos = drv_motor_field("fhu_pos");
        drv_set_motor_field("swath_feed_flag", 0);
        for (int s = 0; s < 20; s++) {
            const int64_t before = movedUnits();
            PAPER_swath_feed(drv_motor_field("fhu_pos") - current_page_start_pos, 0, 0);
            while (drv_busy_state() & 1)
                hostk_clock_sleep_ns(1'000'000);
            fed.push_back(movedUnits() - before);
        }
    });
    ASSERT_EQ(fed.size(), 20u);
    int64_t sum = 0;
    for (size_t k = 0; k < fed.size(); k++) {
        sum += fed[k];
        EXPECT_EQ(sum, int64_t(432 * (k + 1) + (uint64_t(fraction) * (k + 1) >> 16))) << "pass " << k + 1;
    }
}

TEST_F(PageFeeds, EveryThirdPageIsCutWhenAskedSo)
{
    g_cut_mode = 1;
    g_cut_pages = 3;
    g_cut_pages_current_val = 3;
    for (int p = 0; p < 7; p++)
        page(3);
    EXPECT_EQ(pieces(1), (std::vector<int>{3 * 1499}));
    EXPECT_EQ(paper_pieces(), 2u);
    EXPECT_EQ(logged("MIDDLE CUT SKIP  2"), 3u);
    EXPECT_EQ(logged("MIDDLE CUT SKIP  1"), 2u);
}

TEST_F(PageFeeds, ModesTwoAndFourNeitherCutNorCount)
{
    for (int mode : {2, 4}) {
        g_cut_mode = mode;
        page(3);
        page(1);
    }
    EXPECT_EQ(paper_cuts(), 0u);
    EXPECT_EQ(g_cut_pages_current_val, 1);
    EXPECT_EQ(logged("MIDDLE CUT 3"), 0u);
    EXPECT_EQ(logged("MIDDLE CUT SKIP"), 0u);
}

TEST_F(PageFeeds, APageShorterThanASwathIsCutByTheShortPagePath)
{
    for (int p = 0; p < 3; p++)
        page(1);
    // each page: 529 + 100 units, then its cut 600 units into it: 29 back,
    // 129 back and 100 on
    EXPECT_EQ(logged("[SHORT IMG]"), 3u);
    ASSERT_EQ(paper_pieces(), 3u);
    EXPECT_EQ(pieces(1), (std::vector<int>{629, 629}));
}

TEST_F(Moves, LoadingFromTheRollRetriesAndGivesUp)
{
    // the roll's front edge 500 units before the gap sensor
    loadStock(PAPER_MEDIA_CONTINUOUS, 0, 0, -500, 0);
    int result = 99;
    runAsLoop([&] { result = do_paper_load(1); });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(paper_present_at(0));

    paper_pull_out();
    runAsLoop([&] { result = do_paper_load(1); });
    EXPECT_EQ(result, 1);
    runAsLoop([&] { result = do_paper_load(10); });
    EXPECT_EQ(result, -1);
}

TEST_F(Moves, RemovingThePaperReportsWhetherItLeft)
{
    status().error_code_bits = 0;
    int result = 99;
    runAsLoop([&] { result = remove_paper(); });
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(paper_present_at(0));
    EXPECT_EQ(status().error_code_bits & 0xC0u, 0x80u);
    EXPECT_EQ(status().state, 4);

    loadStock(PAPER_MEDIA_CONTINUOUS, 0, 0, PAPER_PRINT_LINE_AT, 0);
    paper_set_jammed(true);
    status().error_code_bits = 0;
    runAsLoop([&] { result = remove_paper(); });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(status().error_code_bits & 0xC0u, 0x40u);
    EXPECT_EQ(logged("Paper Eject Error!!"), 1u);
}

TEST_F(Moves, AFrontInsertStopsAtTheBlackMarkSensorAndAsksForAnAlignment)
{
    paper_pull_out();
    paper_insert_front(PAPER_PRINT_LINE_AT, 3000);
    status().align_request = 0;
    runAsLoop([] { PAPER_InsertPaperFront(); });
    EXPECT_NEAR(paper_back(), PAPER_BM_SENSOR_AT, 2);
    EXPECT_EQ(status().align_request, 1);
    EXPECT_EQ(g_loadpos_working, 0);
    EXPECT_EQ(logged("STOP INSERT FRONT"), 1u);

    // nothing inserted: the slow feed ends too
    paper_pull_out();
    status().align_request = 0;
    runAsLoop([] { PAPER_InsertPaperFront(); });
    EXPECT_EQ(logged("Failed to insert paper in front!"), 1u);
    EXPECT_EQ(status().align_request, 0);
    EXPECT_EQ(g_loadpos_working, 0);
}

TEST_F(Moves, GoingBackToThePaperStartTellsWhetherTheEdgeWasMet)
{
    int result = 99;
    runAsLoop([&] { result = PAPER_go_back_paper_start_pos(); });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(motor("fhu_pos"), 0);
    EXPECT_NEAR(paper_front(), -4, 1);

    // an edge farther than the move's 8000 units
    loadStock(PAPER_MEDIA_CONTINUOUS, 0, 0, 9000, 0);
    runAsLoop([&] { result = PAPER_go_back_paper_start_pos(); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(paper_front(), 1000);
    EXPECT_EQ(logged("Can't found paper start"), 1u);
}

} // namespace

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace {

TEST_F(Moves, ACutPieceIsWrittenAsA600DpiPictureWithItsEventLog)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    qputenv("TAVOLIN_ROOT", root.path().toLocal8Bit());
    // labels whose first gap lies 200 units behind a front edge at the cutter
    loadStock(PAPER_MEDIA_LABELS, 1000, 120, PAPER_CUTTER_AT, 200);
    paper_set_error_source([] { return status().error_code_bits; });
    status().error_code_bits = 0;
    runAsLoop([] { PAPER_feed(500, 1); });
    status().error_code_bits = 0x40;    // seen when the next feed run ends
    runAsLoop([] { PAPER_feed(500, 1); });
    runAsLoop([] { cut_paper(); });
    paper_set_error_source(nullptr);
    qunsetenv("TAVOLIN_ROOT");
    ASSERT_EQ(paper_pieces(), 1u);
    EXPECT_EQ(paper_piece_length(0), 1000);
    const QString stem = root.path() + "/var/mechsim/pieces/piece-0001";
    EXPECT_EQ(QString::fromLocal8Bit(paper_last_piece_path()), stem);
    QImage image(stem + ".png");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), 2362);                             // 100 mm
    EXPECT_NEAR(image.height(), 1000 * 0.027406 / 25.4 * 600, 1);
    EXPECT_EQ(image.dotsPerMeterX(), 23622);
    // the gap, 200 to 320 units from the leading edge, is grey; stock white
    const int gapRow = int(260 * 0.027406 / 25.4 * 600);
    EXPECT_EQ(image.pixel(1000, gapRow), qRgb(200, 200, 200));
    EXPECT_EQ(image.pixel(1000, 10), qRgb(255, 255, 255));
    QFile log(stem + ".log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("feed forward 8000/16 units in 500 pulses")) << text.constData();
    EXPECT_TRUE(text.contains("cut 1: piece of 1000 units\nerror bits 0x40")) << text.constData();
    // the change is noted once, between the two feeds, and again at the cut
    EXPECT_EQ(text.count("error bits"), 2) << text.constData();
    EXPECT_LT(text.indexOf("error bits 0x40"), text.lastIndexOf("feed forward")) << text.constData();
    EXPECT_TRUE(text.contains("cutter-sleep=1")) << text.constData();
}

// A folder of the caller's own takes the pieces, and the listener hears of
// each one only once its picture can be read.
TEST_F(Moves, PiecesGoToTheNamedFolderAndAreAnnouncedOnceWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    static QStringList heard;
    static QList<bool> readable;
    heard.clear();
    readable.clear();
    ASSERT_EQ(paper_set_piece_dir(dir.path().toLocal8Bit().constData()), 0);
    paper_set_piece_listener([](const char *stem) {
        heard << QString::fromLocal8Bit(stem);
        readable << !QImage(QString::fromLocal8Bit(stem) + ".png").isNull();
    });
    qunsetenv("TAVOLIN_ROOT");      // no root needed with a folder named
    loadStock(PAPER_MEDIA_LABELS, 1000, 120, PAPER_CUTTER_AT, 200);
    runAsLoop([] { PAPER_feed(1000, 1); });
    runAsLoop([] { cut_paper(); });
    runAsLoop([] { PAPER_feed(1000, 1); });
    runAsLoop([] { cut_paper(); });
    paper_set_piece_listener(nullptr);
    EXPECT_EQ(paper_set_piece_dir(std::string(600, 'x').c_str()), -1);
    paper_set_piece_dir(nullptr);
    EXPECT_EQ(heard, QStringList({dir.path() + "/piece-0001", dir.path() + "/piece-0002"}));
    EXPECT_EQ(readable, QList<bool>({true, true}));
    EXPECT_TRUE(QFile::exists(dir.path() + "/piece-0002.log"));
}

// The text of a piece's log.
QByteArray pieceLog(const QString &stem)
{
    QFile log(stem + ".log");
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

// A page's first passes often come before the cut that ends the page ahead
// of it: the cut piece's log lists the passes that printed on it, the next
// piece's those that printed on that one, each row from its own leading
// edge. A log starts with the stock on the path, not with what was loaded
// before it.
TEST_F(Moves, EachPiecesLogHoldsThePassesThatPrintedOnIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(paper_set_piece_dir(dir.path().toLocal8Bit().constData()), 0);
    const double rowsPerUnit = PAPER_UNIT_MM / 25.4 * 600.0;
    loadStock(PAPER_MEDIA_CONTINUOUS, 0, 0, PAPER_PRINT_LINE_AT, 0);
    paper_pass(0, 1000);                    // on the edge
    runAsLoop([] { PAPER_feed(2000, 1); });
    paper_pass(1, 1000);                    // 1891 units behind the cutter
    runAsLoop([] { cut_paper(); });
    const QString first = QString::fromLocal8Bit(paper_last_piece_path());
    runAsLoop([] { PAPER_feed(2000, 1); });
    runAsLoop([] { cut_paper(); });
    const QString second = QString::fromLocal8Bit(paper_last_piece_path());
    paper_set_piece_dir(nullptr);

    const QByteArray a = pieceLog(first), b = pieceLog(second);
    EXPECT_EQ(a.count("loaded"), 1) << a.constData();
    EXPECT_TRUE(a.startsWith("media 0 ")) << a.constData();
    EXPECT_EQ(a.count("pass "), 1) << a.constData();
    EXPECT_TRUE(a.contains("pass 1 forward paper row 0 ")) << a.constData();
    EXPECT_EQ(b.count("pass "), 1) << b.constData();
    const QByteArray row = QByteArray::number(qRound64((PAPER_CUTTER_AT - PAPER_PRINT_LINE_AT) * rowsPerUnit));
    EXPECT_TRUE(b.startsWith("pass 1 reverse paper row " + row + " ")) << b.constData();
}

// Black marks lie on the back of the stock: the piece's picture of its
// printed side shows stock there, its back the marks.
TEST_F(Moves, BlackMarksShowOnThePiecesBackNotOnItsPrintedSide)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(paper_set_piece_dir(dir.path().toLocal8Bit().constData()), 0);
    // a mark 200 to 300 units behind the front edge at the cutter
    loadStock(PAPER_MEDIA_BLACK_MARK, 1000, 100, PAPER_CUTTER_AT, 200);
    runAsLoop([] { PAPER_feed(600, 1); });
    runAsLoop([] { cut_paper(); });
    paper_set_piece_dir(nullptr);
    const QString stem = QString::fromLocal8Bit(paper_last_piece_path());
    const QImage front(stem + ".png"), back(stem + "-back.png");
    ASSERT_FALSE(front.isNull());
    ASSERT_FALSE(back.isNull());
    ASSERT_EQ(back.size(), front.size());
    const int markRow = int(250 * PAPER_UNIT_MM / 25.4 * 600), stockRow = int(450 * PAPER_UNIT_MM / 25.4 * 600);
    EXPECT_EQ(front.pixel(1000, markRow), qRgb(255, 255, 255));
    EXPECT_EQ(qGray(back.pixel(1000, markRow)), 0);
    EXPECT_EQ(qGray(back.pixel(1000, stockRow)), 255);
}

// A swath feed is a whole number of units but rarely a whole number of
// rows: 176 units for a swath step of 114 rows fall 0.06 rows short, so the
// swaths drift against the rows by a few micrometres each. On paper every
// boundary then overlaps by those micrometres and no more; the strip keeps
// each pass where the paper lay under it, so none takes a whole row twice
// (or leaves one out) where the drift has added up.
TEST_F(Moves, SwathsFedAFractionOfARowShortLeaveNoLineAtAnyBoundary)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(paper_set_piece_dir(dir.path().toLocal8Bit().constData()), 0);
    loadStock(PAPER_MEDIA_CONTINUOUS, 0, 0, PAPER_PRINT_LINE_AT, 0);
    paper_stock stock;
    paper_stock_default(&stock);
    const int swaths = 12, step = 114, columns = 400;
    for (int s = 0; s < swaths; s++) {
        // a flat mid tone: one unit of magenta on every other dot
        for (int row = 0; row < step; row++)
            for (int column = row % 2; column < columns; column += 2)
                paper_drop(stock.left_counts + column, row, 0, 1);
        runAsLoop([] { PAPER_feed(176, 1); });
    }
    runAsLoop([] { PAPER_feed(2400, 1); });
    runAsLoop([] { cut_paper(); });
    paper_set_piece_dir(nullptr);
    const QImage piece(QString::fromLocal8Bit(paper_last_piece_path()) + ".png");
    ASSERT_FALSE(piece.isNull());

    // the green a row reflects, away from the tone's edges
    auto rowGreen = [&](int y) {
        double sum = 0;
        for (int x = 20; x < columns - 20; x++)
            sum += qGreen(piece.pixel(x, y));
        return sum / (columns - 40);
    };
    const int first = 10, last = swaths * step - 10;
    ASSERT_LT(last, piece.height());
    double mean = 0;
    for (int y = first; y < last; y++)
        mean += rowGreen(y);
    mean /= last - first;
    EXPECT_LT(mean, 230);      // inked
    for (int y = first; y < last; y++)
        EXPECT_NEAR(rowGreen(y), mean, 0.02 * mean) << "row " << y;
}

} // namespace
