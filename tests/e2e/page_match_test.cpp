// The printed sample page against the page that was sent: where its lines
// land, how much ink covers it, and what the printer booked for it.
//
// The page is printed in forward passes only (DIRECTIONMODE 1): forward and
// reverse passes meet only when the fire positions are aligned for the pen,
// and the driver's defaults are not. Dots differ from any other run of the
// halftoning, since the sharing of the overlap rows draws from a time-seeded
// source, so the comparison is by features and by coverage:
// - positions: page column 0 lands at the carriage's forward fire position
//   (the QA block's fire1_pos as printcored completes it, STARTPRINTINGPOS
//   added) less the paper's left edge; image row r of swath k lands at the
//   paper row logged for pass k plus twice r (two nozzle rows per 300-dpi
//   row); the first pass lies where LOADPOS and the page's top margin put
//   the paper, the others follow one seamless move (FEEDAMOUNT less the
//   overlap's share) apart.
//   The one-pixel lines and the frame must lie within one dot of that.
// - coverage: the print server's own pipeline, run here on the same page,
//   says which dots each ink should cover; over every 1 mm square the piece
//   must carry within a few percent of that.
#include "page_sender.h"
#include "paper.h"
#include "printer_rig.h"
#include "sample_page.h"
#include "server_halftone.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace {

// How far the piece's coverage of an ink may stray from the server's: in
// any 1 mm square by 10 points, on average over the squares by 1 point, and
// by more than 3 points in at most one square of 50. Two runs of the
// server's own pipeline on this page differ by up to about 6 points in
// their worst square (the sharing's random draws), 0.3 on average, and by
// more than 3 in under one square of 100; a pass out of place, a lost
// swath, a swapped ink or a wrong colour conversion moves whole rows of
// squares by tens of points.
constexpr double kSquareTolerance = 0.10;
constexpr double kMeanTolerance = 0.01;

// One pass as the piece's log gives it.
struct LoggedPass {
    bool reverse = false;
    int paperRow = 0;       // piece row under nozzle row 0
    int firstColumn = 0;    // piece column of pixel column 0
};

std::vector<LoggedPass> loggedPasses(const std::string &logFile)
{
    std::vector<LoggedPass> passes;
    std::ifstream in(logFile);
    std::string line;
    while (std::getline(in, line)) {
        unsigned n = 0;
        char dir[16] = {0};
        long long row = 0;
        int column = 0;
        if (std::sscanf(line.c_str(), "pass %u %15s paper row %lld first column %d", &n, dir, &row,
                        &column) == 4)
            passes.push_back({std::string(dir) == "reverse", int(row), column});
    }
    return passes;
}

// Dots of the three inks (bit 0 cyan, 1 magenta, 2 yellow) over a piece.
class CDotMask
{
public:
    CDotMask(int width, int height) : m_Width(width), m_Height(height), m_Bits(size_t(width) * size_t(height), 0) {}
    // A piece's ink: the drop units of cyan, magenta and yellow on each dot
    // in red, green and blue.
    explicit CDotMask(const QImage &ink) : CDotMask(ink.width(), ink.height())
    {
        const QImage rgb = ink.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < m_Height; ++y) {
            const QRgb *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
            for (int x = 0; x < m_Width; ++x)
                m_Bits[size_t(y) * size_t(m_Width) + size_t(x)] =
                    quint8((qRed(line[x]) > 0) | (qGreen(line[x]) > 0) << 1 | (qBlue(line[x]) > 0) << 2);
        }
    }
    int width() const { return m_Width; }
    int height() const { return m_Height; }
    bool inked(int ink, int x, int y) const
    {
        return x >= 0 && y >= 0 && x < m_Width && y < m_Height
               && (m_Bits[size_t(y) * size_t(m_Width) + size_t(x)] >> ink) & 1;
    }
    bool black(int x, int y) const { return inked(0, x, y) && inked(1, x, y) && inked(2, x, y); }
    void set(int ink, int x, int y)
    {
        if (x >= 0 && y >= 0 && x < m_Width && y < m_Height)
            m_Bits[size_t(y) * size_t(m_Width) + size_t(x)] |= quint8(1u << ink);
    }

private:
    int m_Width, m_Height;
    std::vector<quint8> m_Bits;
};

// The dots the server's codes ask for, each swath where its pass's paper
// row puts it: a 300-dpi pixel is two by two dots, fields 0 and 1 of its
// code in its first column of dots, 2 and 3 in its second, even fields on
// its first nozzle row (as the pen is fed them).
CDotMask serverDots(const ServerHalftone &server, int swaths, const std::vector<LoggedPass> &passes, int x0,
                    int pageHeight, int width, int height)
{
    CDotMask mask(width, height);
    for (int k = 0; k < swaths; ++k)
        for (int r = 0; r < server.swathRows && k * server.swathRows + r < server.rows; ++r) {
            if (k * server.step + r >= pageHeight)
                continue;
            const int row = passes[size_t(k)].paperRow + 2 * r;
            for (int x = 0; x < server.width; ++x) {
                const quint8 *c = server.code(k, r, x);
                for (int ink = 0; ink < 3; ++ink)
                    for (int field = 0; field < 4; ++field)
                        if ((c[server.pick(ink)] >> (2 * field)) & 3)
                            mask.set(ink, x0 + 2 * x + field / 2, row + field % 2);
            }
        }
    return mask;
}

struct SquareStats {
    double aShare = 0, bShare = 0;  // each side's dots over the page's dot positions
    double mean = 0, worst = 0;     // |coverage difference| over the squares
    int worstX = 0, worstY = 0, over3 = 0, squares = 0;
};

// One ink's coverage of a and b over the page's 1 mm squares (12 x 12
// pixels, 24 x 24 dots), the page's top left dot at (left, top).
SquareStats compareSquares(const CDotMask &a, const CDotMask &b, int ink, int left, int top, int pageWidth,
                           int pageHeight)
{
    const int square = 24;
    SquareStats st;
    double sum = 0, aTotal = 0, bTotal = 0;
    for (int sy = 0; sy < 2 * pageHeight / square; ++sy)
        for (int sx = 0; sx < 2 * pageWidth / square; ++sx) {
            int na = 0, nb = 0;
            for (int y = top + sy * square; y < top + (sy + 1) * square; ++y)
                for (int x = left + sx * square; x < left + (sx + 1) * square; ++x) {
                    na += a.inked(ink, x, y);
                    nb += b.inked(ink, x, y);
                }
            const double diff = std::abs(na - nb) / double(square * square);
            sum += diff;
            aTotal += na;
            bTotal += nb;
            st.over3 += diff > 0.03;
            ++st.squares;
            if (diff > st.worst) {
                st.worst = diff;
                st.worstX = sx;
                st.worstY = sy;
            }
        }
    st.mean = sum / st.squares;
    st.aShare = aTotal / (double(st.squares) * square * square);
    st.bShare = bTotal / (double(st.squares) * square * square);
    return st;
}

// A black line's centre across its run: the mean of the dot positions
// (columns of a line down, rows of a line across) within `reach` of
// `predicted` that are black over at least half the run's length; NAN when
// no position is black over 80 % of it.
double lineCentre(const CDotMask &dots, bool down, double predicted, int from, int to, int reach = 8)
{
    std::vector<std::pair<int, int>> counts;
    int best = 0;
    for (int at = int(std::floor(predicted)) - reach; at <= int(std::ceil(predicted)) + reach; ++at) {
        int n = 0;
        for (int along = from; along < to; ++along)
            n += down ? dots.black(at, along) : dots.black(along, at);
        counts.push_back({at, n});
        best = std::max(best, n);
    }
    if (best < 0.8 * (to - from))
        return NAN;
    double sum = 0;
    int taken = 0;
    for (const auto &c : counts)
        if (c.second >= (to - from) / 2) {
            sum += c.first;
            ++taken;
        }
    return sum / taken;
}

// The drop units of the page the driver logged: cyan, magenta, yellow.
bool loggedDrops(const std::string &log, const char *tag, long long out[3])
{
    const size_t at = log.rfind(tag);
    if (at == std::string::npos)
        return false;
    const std::string format = std::string(tag) + " C %lldd, M %lldd Y %lldd";
    return std::sscanf(log.c_str() + at, format.c_str(), &out[0], &out[1], &out[2]) == 3;
}

// What a page's drops add to the ink totals: every 200,000 more for each of
// the averages (drops per 171 rows) above which a heavily inked page wears
// the pen faster.
long long weightedDrops(long long drops, int imageHeight)
{
    static const long long kWeights[] = {360000, 400000, 432250, 464500, 496750, 529000,
                                         561250, 593500, 625750, 658000, 690250};
    const long long average = drops / std::max(1, imageHeight / 171);
    long long add = drops;
    for (long long w : kWeights)
        if (average > w)
            add += 200000;
    return add;
}

TEST(PageMatch, TheOneWayPrintLinesUpWithThePageAndCarriesItsInk)
{
    const QImage page = MakeSamplePage(SAMPLE_PAGE_WIDTH_300DPI, SAMPLE_PAGE_HEIGHT_300DPI, SAMPLE_PAGE_DPI);
    const SamplePageLayout layout =
        SamplePageGeometry(SAMPLE_PAGE_WIDTH_300DPI, SAMPLE_PAGE_HEIGHT_300DPI, SAMPLE_PAGE_DPI);
    ASSERT_FALSE(page.isNull());
    const _ImagePrintHeader_ header = MakePageHeader(page, PageOptions());

    std::string sentLog;
    QImage piece;
    std::vector<LoggedPass> passes;
    qa_block qa;
    quint8 channelOrder = 0, penKind = 0;
    long long before[3], after[3];
    {
        CPrinterRig::Options options;
        options.directionMode = 1;
        CPrinterRig rig(options);
        ASSERT_TRUE(rig.start()) << rig.why();
        const size_t pieces = rig.pieces().size();
        for (int ink = 0; ink < 3; ++ink)
            before[ink] = rig.block()->status.drop_total[ink];

        ASSERT_EQ(rig.sendPage({"--sample", "--timeout", "120"}), 0) << rig.why();
        ASSERT_TRUE(rig.waitForPieces(pieces + 1)) << rig.why();
        ASSERT_TRUE(pollUntil([&] { return rig.block()->status.print_selected == 0; }, 60000, 10));
        // the rig's root goes with it
        const std::string pieceFile = rig.pieces()[pieces];
        piece = QImage(QString::fromStdString(pieceFile.substr(0, pieceFile.size() - 4) + "-ink.png"));
        ASSERT_FALSE(piece.isNull()) << pieceFile;
        passes = loggedPasses(pieceFile.substr(0, pieceFile.size() - 4) + ".log");
        sentLog = rig.sim().err();
        qa = rig.block()->qa;
        channelOrder = rig.block()->pen.param1;
        penKind = rig.block()->pen.param2;
        for (int ink = 0; ink < 3; ++ink)
            after[ink] = rig.block()->status.drop_total[ink];
    }

    // The ink totals grew by the page's weighted drops.
    long long counted[3];
    ASSERT_TRUE(loggedDrops(sentLog, "[PWM]IMG DROP", counted))
        << sentLog.substr(sentLog.size() > 4000 ? sentLog.size() - 4000 : 0);
    for (int ink = 0; ink < 3; ++ink)
        EXPECT_EQ(after[ink] - before[ink], weightedDrops(counted[ink], SAMPLE_PAGE_HEIGHT_300DPI))
            << "ink " << ink << " counted " << counted[ink];

    const CDotMask dots(piece);

    // What printcored made of the page, its swaths as the passes print them.
    const ServerHalftone server = RunServerHalftone(PagePixels(page), header, qa, channelOrder, penKind, 1);
    ASSERT_FALSE(server.codes.empty());
    ASSERT_TRUE(server.high300) << "the sample page prints two by two dots per pixel";
    // A last step no longer than the overlap folds into the swath before
    // it: the page prints one swath fewer than its layout holds.
    ASSERT_GE(int(passes.size()), server.swaths - 1);
    ASSERT_LE(int(passes.size()), server.swaths);
    const int swaths = int(passes.size());

    // Horizontally: the forward fire position less the paper's left edge.
    const int x0 = int(qa.fire1_pos) - CPrinterRig::kPaperLeft;
    // Vertically: each pass where the paper lay, the rows of a step after
    // the one before (the feed carries what a step has beyond whole units).
    const double seamlessRows =
        double((server.dpiMode ? 342 : 171) - server.overlap) * (server.dpiMode ? 1 : 2);
    for (size_t k = 0; k < passes.size(); ++k) {
        SCOPED_TRACE("pass " + std::to_string(k + 1));
        EXPECT_FALSE(passes[k].reverse);
        EXPECT_EQ(passes[k].firstColumn, x0);
        if (k > 0) {
            EXPECT_NEAR(passes[k].paperRow - passes[k - 1].paperRow, seamlessRows, 1.0);
        }
    }

    // The lines and the frame, each where every pass printing it puts it.
    const int W = layout.Width, H = layout.Height, inset = layout.FrameInset;
    auto columnOf = [&](int x) { return x0 + 2 * x + 0.5; };
    auto rowsOf = [&](int y) {
        std::vector<double> rows;
        for (int k = 0; k < swaths; ++k) {
            const int r = y - k * server.step;
            if (r >= 0 && r < server.swathRows && k * server.swathRows + r < server.rows)
                rows.push_back(passes[size_t(k)].paperRow + 2 * r + 0.5);
        }
        return rows;
    };
    struct Line {
        const char *name;
        bool down;
        int at;                 // page column of a line down, row of a line across
        int from, to;           // its stretch checked, in page rows or columns
    };
    const int patchTop = layout.Patches[0].Rect.top();
    const Line lines[] = {
        {"frame left", true, inset, inset + 4, layout.LineY - 4},
        {"frame right", true, W - 1 - inset, layout.LineY + 4, H - 1 - inset - 4},
        {"line down", true, layout.LineX, patchTop, layout.LineY - 4},
        {"frame top", false, inset, inset + 4, layout.LineX - 4},
        {"frame bottom", false, H - 1 - inset, layout.LineX + 4, W - 1 - inset - 4},
        {"line across", false, layout.LineY, inset + 4, layout.LineX - 4},
    };
    for (const Line &line : lines) {
        SCOPED_TRACE(line.name);
        if (line.down) {
            const double predicted = columnOf(line.at);
            const std::vector<double> rows0 = rowsOf(line.from), rows1 = rowsOf(line.to);
            ASSERT_FALSE(rows0.empty() || rows1.empty());
            const double centre = lineCentre(dots, true, predicted, int(rows0.front()), int(rows1.back()));
            EXPECT_NEAR(centre, predicted, 1.0);
        } else {
            const std::vector<double> predicted = rowsOf(line.at);
            ASSERT_FALSE(predicted.empty());
            const double centre = lineCentre(dots, false, predicted.front(), int(columnOf(line.from)),
                                             int(columnOf(line.to)));
            for (double row : predicted)
                EXPECT_NEAR(centre, row, 1.0);
        }
    }

    // Coverage: over every 1 mm square, per ink, the piece's dots against
    // those the server's codes ask for, placed by the same passes.
    const CDotMask wanted = serverDots(server, swaths, passes, x0, H, dots.width(), dots.height());
    const char *const names[] = {"cyan", "magenta", "yellow"};
    for (int ink = 0; ink < 3; ++ink) {
        const SquareStats st = compareSquares(dots, wanted, ink, x0, passes[0].paperRow, W, H);
        std::printf("coverage %s: printed %.4f wanted %.4f of the page; per 1 mm square mean |diff| %.4f, "
                    "worst %.4f at square (%d, %d), %d of %d squares over 0.03\n",
                    names[ink], st.aShare, st.bShare, st.mean, st.worst, st.worstX, st.worstY, st.over3,
                    st.squares);
        EXPECT_LE(st.worst, kSquareTolerance) << names[ink] << " square (" << st.worstX << ", " << st.worstY << ")";
        EXPECT_LE(st.mean, kMeanTolerance) << names[ink];
        EXPECT_LE(st.over3, st.squares / 50) << names[ink];
    }
}

}  // namespace
