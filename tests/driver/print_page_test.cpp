// A job printed through the device's records on the simulated board: the
// cut piece's picture shows the page where the piece's pass lines say the
// passes put it, and the pen fired the drops the print server counted.
#include "print_support.h"

#include "drop_tables.h"
#include "nozzle_table.h"

#include <QColor>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

void PrintTest::writePage(int n, int swaths, const std::vector<PagePixel> &pixels)
{
    uint8_t *buf = bufferData(n);
    std::memset(buf, 0, size_t(swaths) * 708480);
    SetColourOffsets(block()->pen.param2);
    make_nozzle_table();
    buf_info &info = block()->buf_info[n];
    info.drop_count[0] = info.drop_count[1] = info.drop_count[2] = 0;
    for (const PagePixel &p : pixels) {
        set_prt_data(buf, p.row, p.x, p.code1, p.code0, p.code2, 1, 0, 0, 0);
        info.drop_count[0] += DropUnits(p.code1);
        info.drop_count[1] += DropUnits(p.code0);
        info.drop_count[2] += DropUnits(p.code2);
    }
    status().print_selected |= uint8_t(1u << n);
    status().swath_ready[n] = uint32_t(swaths);
    status().image_cnt |= uint8_t(1u << n);
}

namespace {

struct Pass {
    bool reverse;
    int row;
    int column;
};

// The pass lines of a piece's log, in order.
std::vector<Pass> passLines(const std::string &log)
{
    std::vector<Pass> passes;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        char dir[16];
        int row, column;
        if (std::sscanf(line.c_str(), "pass %*u %15s paper row %d first column %d", dir, &row,
                        &column) == 3)
            passes.push_back({std::string(dir) == "reverse", row, column});
    }
    return passes;
}

// One-pixel lines of each plane across the swaths and a solid patch of all
// three; codes of one and both nozzles.
std::vector<PagePixel> testPage()
{
    std::vector<PagePixel> px;
    for (int x = 0; x < 800; x++)
        px.push_back({5, x, 1, 0, 0});                  // cyan line, swath 0
    for (int x = 0; x < 100; x++)
        px.push_back({341, x, 2, 0, 0});                // cyan, swath 0's last row
    for (int r = 0; r < 3 * PrintTest::kSwathRows; r++)
        px.push_back({r, 100, 0, 2, 0});                // magenta column through all
    for (int x = 10; x < 610; x++)
        px.push_back({500, x, 0, 0, 3});                // yellow line, reverse swath 1
    for (int r = 800; r < 850; r++)
        for (int x = 300; x < 400; x++)
            px.push_back({r, x, 3, 3, 3});              // black patch, swath 2
    return px;
}

TEST_F(JobTest, APageSentThroughItsRecordsComesOutWhereItsPassesPutIt)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    qputenv("TAVOLIN_ROOT", root.path().toLocal8Bit());
    const int n = 2;
    const auto page = testPage();
    writePage(n, 3, page);
    const buf_info counted = block()->buf_info[n];
    const int x0 = 300;                                 // the stock's left edge in counts
    const unsigned piecesBefore = paper_pieces();
    // The feed is looked at every millisecond (the shipped feed wait step):
    // the carriage sets off for the next pass while the last 300 feed units
    // still run, and the pass must not fire before the paper is at rest.
    qa().qa[53] = 0;

    send(record(PWMCMD_STARTDOC));
    sendPage(options(n, 3));
    send(record(PWMCMD_ENDDOC));
    ASSERT_TRUE(runUntil([] { return jobClosed() && logged("End Print"); }));
    qunsetenv("TAVOLIN_ROOT");

    // the job ended cut, parked and powered down
    EXPECT_EQ(status().print_selected, 0);
    EXPECT_EQ(paper_pieces(), piecesBefore + 1);
    EXPECT_EQ(board_input("cr-home-sn"), 1);
    EXPECT_TRUE(station_capped());
    EXPECT_FALSE(pen_powered());
    EXPECT_EQ(status().printed_pages, 1u);
    EXPECT_EQ(logged("[PWM]SinglePrint End"), 1u);

    // every drop the print server counted was fired: cyan, magenta, yellow
    EXPECT_EQ(pen_drop_units(1), counted.drop_count[0]);
    EXPECT_EQ(pen_drop_units(0), counted.drop_count[1]);
    EXPECT_EQ(pen_drop_units(2), counted.drop_count[2]);
    EXPECT_EQ(pen_passes_fired(), 3u);

    const QString stem = QString::fromLocal8Bit(paper_last_piece_path());
    ASSERT_FALSE(stem.isEmpty());
    // read without a QObject: without an application object Qt keeps the
    // main thread's data of the first one past the program's end
    std::ifstream logFile((stem + ".log").toStdString());
    ASSERT_TRUE(logFile.is_open());
    std::stringstream logText;
    logText << logFile.rdbuf();
    const std::string log = logText.str();
    const std::string units = "drop units cyan " + std::to_string(counted.drop_count[0]) +
                              " magenta " + std::to_string(counted.drop_count[1]) + " yellow " +
                              std::to_string(counted.drop_count[2]);
    EXPECT_NE(log.find(units), std::string::npos) << log;
    const auto passes = passLines(log);
    ASSERT_EQ(passes.size(), 3u) << log;
    // bidirectional: forward, reverse, forward, each a swath further on
    EXPECT_FALSE(passes[0].reverse);
    EXPECT_TRUE(passes[1].reverse);
    EXPECT_FALSE(passes[2].reverse);
    EXPECT_EQ(passes[0].column, qa().fire1_pos - x0);
    // a reverse pass puts the page where a forward pass from 2631 counts
    // below its fire position would
    EXPECT_EQ(passes[1].column, qa().fire2_pos - 2631 - x0);
    EXPECT_EQ(passes[2].column, qa().fire1_pos - x0);
    EXPECT_EQ(passes[0].row, 0);
    for (int k = 1; k < 3; k++)
        EXPECT_NEAR(passes[k].row - passes[k - 1].row, kSwathRows, 1);

    // the ink on the paper is the raster the pass lines predict, each dot
    // with its code's drop units, and nothing else; the picture shows it
    const QImage ink = QImage(stem + "-ink.png").convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(ink.isNull());
    QImage expected(ink.size(), QImage::Format_RGB32);
    expected.fill(qRgb(0, 0, 0));
    // units of a 600-dpi code: its first nozzle one, its second two
    auto codeUnits = [](uint8_t code) { return (code & 1) + 2 * ((code >> 1) & 1); };
    for (const PagePixel &p : page) {
        const Pass &pass = passes[size_t(p.row / kSwathRows)];
        const int row = pass.row + p.row % kSwathRows, col = pass.column + p.x;
        ASSERT_TRUE(expected.rect().contains(col, row)) << p.row << "," << p.x;
        const QRgb c = expected.pixel(col, row);
        expected.setPixel(col, row, qRgb(qRed(c) + codeUnits(p.code1), qGreen(c) + codeUnits(p.code0),
                                         qBlue(c) + codeUnits(p.code2)));
    }
    int differing = 0;
    for (int y = 0; y < ink.height(); y++)
        for (int x = 0; x < ink.width(); x++)
            if (ink.pixel(x, y) != expected.pixel(x, y) && differing++ < 5)
                ADD_FAILURE() << "dot " << x << "," << y << ": units "
                              << QColor(ink.pixel(x, y)).name().toStdString() << " not "
                              << QColor(expected.pixel(x, y)).name().toStdString();
    const QImage picture(stem + ".png");
    ASSERT_EQ(picture.size(), ink.size());
    // the black patch of swath 2 reads dark in every band, white stock white
    const Pass &third = passes[2];
    const QRgb patch = picture.pixel(third.column + 350, third.row + 825 % kSwathRows);
    EXPECT_LT(qRed(patch), 90);
    EXPECT_LT(qGreen(patch), 90);
    EXPECT_LT(qBlue(patch), 90);
    EXPECT_EQ(picture.pixel(ink.width() - 1, 0) & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_EQ(differing, 0) << log;
}

} // namespace

namespace {

// Ink darkness of a piece's pixel: how much of the paper's white is gone.
int darkness(QRgb c)
{
    return 255 - std::min({qRed(c), qGreen(c), qBlue(c)});
}

// A one-pixel line down a page of four swaths printed both ways, in each
// mode the print server writes: the reverse passes put it on the dots the
// forward passes put it on, with the fire positions 2631 counts apart as
// the driver's defaults have them.
TEST_F(JobTest, BothDirectionsPutALineDownThePageOnTheSameDotsInEveryMode)
{
    const struct {
        const char *mode;
        int dpi, nozzleMode, high;
        uint8_t code;
    } cases[] = {
        {"600 dpi", 1, 0, 0, 0x03},
        {"300 dpi high quality", 0, 4, 1, 0xFF},
        {"300 dpi normal", 0, 0, 0, 0x0F},
        {"300 dpi draft", 0, 1, 0, 0x0A},
    };
    const int n = 3, swaths = 4, x = 300;
    ASSERT_EQ(int(qa().fire2_pos) - int(qa().fire1_pos), 2631);
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    qputenv("TAVOLIN_ROOT", root.path().toLocal8Bit());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        const int rows = c.dpi ? kSwathRows : kSwathRows / 2;
        const int dots = c.dpi ? 1 : 2;       // piece dots per page pixel
        uint8_t *buf = bufferData(n);
        const int swathBytes = (c.dpi || c.high ? 2624 : 1312) * RecordBytes(c.dpi, c.nozzleMode, c.high);
        std::memset(buf, 0, size_t(swaths) * size_t(swathBytes));
        SetColourOffsets(block()->pen.param2);
        make_nozzle_table();
        for (int r = 0; r < swaths * rows; r++)
            set_prt_data(buf, r, x, c.code, c.code, c.code, c.dpi, c.nozzleMode, c.high, 0);
        status().print_selected |= uint8_t(1u << n);
        status().swath_ready[n] = uint32_t(swaths);
        status().image_cnt |= uint8_t(1u << n);
        PrtOpt o = options(n, swaths);
        o.dpi_mode = uint32_t(c.dpi);
        o.nozzle_mode = uint32_t(c.nozzleMode);
        o.image_height = uint32_t(swaths * rows);
        hostk_log_clear();
        send(record(PWMCMD_STARTDOC));
        sendPage(o);
        send(record(PWMCMD_ENDDOC));
        ASSERT_TRUE(runUntil([] { return jobClosed() && logged("End Print"); }));

        const std::string stem = paper_last_piece_path();
        std::ifstream logFile(stem + ".log");
        std::stringstream log;
        log << logFile.rdbuf();
        const std::vector<Pass> passes = passLines(log.str());
        ASSERT_EQ(passes.size(), size_t(swaths)) << log.str();
        const QImage image = QImage(QString::fromStdString(stem + ".png")).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(image.isNull());
        // the ink's centre across the line, over each direction's rows
        const int expected = qa().fire1_pos - 300 + dots * x;
        double sum[2] = {0, 0}, weight[2] = {0, 0};
        for (const Pass &pass : passes)
            for (int y = pass.row; y < pass.row + kSwathRows && y < image.height(); y++)
                for (int col = expected - 30; col <= expected + 30; col++) {
                    const int d = darkness(image.pixel(col, y));
                    sum[pass.reverse] += double(d) * col;
                    weight[pass.reverse] += d;
                }
        ASSERT_GT(weight[0], 0);
        ASSERT_GT(weight[1], 0);
        const double forward = sum[0] / weight[0], reverse = sum[1] / weight[1];
        EXPECT_NEAR(passes[0].column, qa().fire1_pos - 300, 1);
        // where the pass lines say the page's column 0 lies
        EXPECT_NEAR(forward, passes[0].column + dots * x + (dots - 1) / 2.0, 1.0);
        EXPECT_NEAR(reverse, forward, 1.0);
    }
    qunsetenv("TAVOLIN_ROOT");
}

// Continuous paper aligned as the printer aligns it, then a job of two pages
// of two swaths, cut after each: each piece starts with its page's first row
// and ends at its page's end, where the swath feed after the last row (a
// little longer than the swath's rows) has taken it.
TEST_F(JobTest, EachPageOfAJobLiesOnItsOwnPieceFromItsLeadingEdgeToItsEnd)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    qputenv("TAVOLIN_ROOT", root.path().toLocal8Bit());
    // the paper through the cutter, as a piece cut before leaves it
    loadStock(PAPER_MEDIA_CONTINUOUS, 0, 0, PAPER_CUTTER_AT + 300, 0);
    send(record(PWMCMD_ALIGNREQ));
    ASSERT_TRUE(runUntil([] { return logged("checkAlignCommand:  End") != 0; }));
    const unsigned before = paper_pieces();

    writeSmallPage(1, 2);
    writeSmallPage(2, 2);
    send(record(PWMCMD_STARTDOC));
    sendPage(options(1, 2));
    sendPage(options(2, 2));
    send(record(PWMCMD_ENDDOC));
    ASSERT_TRUE(runUntil([] { return jobClosed() && logged("End Print"); }));
    qunsetenv("TAVOLIN_ROOT");
    ASSERT_EQ(paper_pieces(), before + 2);

    // The second page prints before the cut that ends the first (the cut
    // position lies further on than the page is long); still each piece's
    // log holds the passes that printed on it, their rows from its own
    // leading edge.
    const std::string last = paper_last_piece_path();
    const double rowsPerUnit = PAPER_UNIT_MM / 25.4 * 600.0;
    const double tolerance = 0.2 * 600.0 / 25.4;
    const double feedPast = qa().fhuMoveStep * rowsPerUnit - kSwathRows;
    for (unsigned k = 0; k < 2; k++) {
        SCOPED_TRACE(k);
        char name[16];
        std::snprintf(name, sizeof(name), "%04u.log", before + 1 + k);
        std::ifstream logFile(last.substr(0, last.size() - 4) + name);
        std::stringstream text;
        text << logFile.rdbuf();
        const std::vector<Pass> passes = passLines(text.str());
        ASSERT_EQ(passes.size(), 2u) << text.str();
        EXPECT_NEAR(passes[0].row, 0, 1);
        const double end = passes[1].row + kSwathRows + feedPast;
        EXPECT_NEAR(paper_piece_length(before + k) * rowsPerUnit, end, tolerance);
    }
}

// A draft page (300 dpi, 135-byte records): the pen fires the second nozzles
// the codes ask for, two units each, on the rows of their pixels, and so
// the drop units the print server counted.
TEST_F(JobTest, ADraftPageFiresTheUnitsTheServerCountedOnItsRows)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    qputenv("TAVOLIN_ROOT", root.path().toLocal8Bit());
    const int n = 1;
    uint8_t *buf = bufferData(n);
    std::memset(buf, 0, 177120);
    SetColourOffsets(block()->pen.param2);
    make_nozzle_table();
    buf_info &info = block()->buf_info[n];
    info.drop_count[0] = info.drop_count[1] = info.drop_count[2] = 0;
    // pixel rows 20, 21 and 90: code 10 (both fields) in one plane each
    struct Px { int row, x; uint8_t c1, c0, c2; } pixels[] = {{20, 50, 10, 0, 0}, {21, 60, 0, 10, 0}, {90, 70, 0, 0, 2}};
    for (const Px &p : pixels) {
        set_prt_data(buf, p.row, p.x, p.c1, p.c0, p.c2, 0, 1, 0, 1);
        info.drop_count[0] += DropUnits(p.c1);
        info.drop_count[1] += DropUnits(p.c0);
        info.drop_count[2] += DropUnits(p.c2);
    }
    status().print_selected |= uint8_t(1u << n);
    status().swath_ready[n] = 1;
    status().image_cnt |= uint8_t(1u << n);
    const buf_info counted = info;
    PrtOpt o = options(n, 1);
    o.dpi_mode = 0;
    o.nozzle_mode = 1;
    o.direction_mode = 1;
    o.image_height = 171;
    const unsigned long before[3] = {pen_drop_units(0), pen_drop_units(1), pen_drop_units(2)};
    send(record(PWMCMD_STARTDOC));
    sendPage(o);
    send(record(PWMCMD_ENDDOC));
    ASSERT_TRUE(runUntil([] { return jobClosed() && logged("End Print"); }));
    qunsetenv("TAVOLIN_ROOT");

    EXPECT_EQ(pen_drop_units(1) - before[1], counted.drop_count[0]);
    EXPECT_EQ(pen_drop_units(0) - before[0], counted.drop_count[1]);
    EXPECT_EQ(pen_drop_units(2) - before[2], counted.drop_count[2]);

    // each pixel's two nozzle rows (2r and 2r + 1 of its pass) carry its ink
    const QString stem = QString::fromLocal8Bit(paper_last_piece_path());
    const QImage ink = QImage(stem + "-ink.png").convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(ink.isNull());
    std::ifstream logFile((stem + ".log").toStdString());
    std::stringstream logText;
    logText << logFile.rdbuf();
    const auto passes = passLines(logText.str());
    ASSERT_EQ(passes.size(), 1u) << logText.str();
    std::vector<int> rows;
    for (int y = 0; y < ink.height(); ++y)
        for (int x = 0; x < ink.width(); ++x)
            if (ink.pixel(x, y) & 0xFFFFFF) {
                rows.push_back(y - passes[0].row);
                break;
            }
    EXPECT_EQ(rows, std::vector<int>({40, 41, 42, 43, 180})) << logText.str();
}

} // namespace
