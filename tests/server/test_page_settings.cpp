// The page settings: what each setting does to the page image, the print
// mode and swath geometry of each quality, and the print buffer claim.
#include "convert_print.h"
#include "page_canvas.h"
#include "page_fixture.h"

#include <QCoreApplication>

namespace {

TEST(PageUnits, TenthsOfAMillimetreBecomeDotsAt300Dpi)
{
    struct Case { int v; int dots; };
    // The dots are the tenths times 300/254, cut toward zero: 10 gives 11.8 and so 11, and -20
    // gives -23.6 and so -23, not -24.
    for (const Case &c : {Case{10, 11}, Case{20, 23}, Case{50, 59}, Case{0, 0}, Case{-20, -23}}) {
        EXPECT_EQ(mm10Topixel(c.v, 300), c.dots) << c.v;
        EXPECT_EQ(mmTopixel(c.v, 300), c.dots) << c.v;
    }
    // Far out of range it neither overflows nor changes sign.
    EXPECT_GT(mm10Topixel(1000000, 300), 0);
}

TEST_F(PageTest, FitToWidthScalesToThePaperWidthOrItsShare)
{
    // A fit is logged as such; only a width that cannot be used is an error.
    struct Case { quint32 scale; int userWidth; int width; const char *line; };
    // The width is ScaleMode percent of the user paper width only for 50..100; anything else takes
    // the whole width, and a result of 90 dots falls back to 1252 and is logged as an error.
    const Case cases[] = {
        {75, 1252, 939, "[RIR][INFO]CPageSettings: iDestPaperWidth is 939"},     // 75 % of the paper
        {120, 1252, 1252, "[RIR][INFO]CPageSettings: iDestPaperWidth is 1252"},  // outside 50..100: the whole width
        // 90 dots is too narrow: the fixed maximum width
        {60, 150, 1252, "[RIR][ERROR]CPageSettings: iDestPaperWidth is too small = 90"},
        {100, 800, 800, "[RIR][INFO]CPageSettings: iDestPaperWidth is 800"},
    };
    for (const Case &c : cases) {
        g_AppConfig.m_iUserPaperWidth = c.userWidth;
        _ImagePrintHeader_ h = header(1000, 100);
        h.ScaleMode = c.scale;
        m_Log.clear();
        CPageSettings *p = page(h);
        EXPECT_TRUE(m_Log.contains(QString::fromLatin1(c.line))) << c.scale;
        // Each page logs its width once, whichever branch chose it.
        EXPECT_EQ(m_Log.lines().filter(QStringLiteral("iDestPaperWidth")).size(), 1) << c.scale;
        EXPECT_EQ(p->Image()->width(), c.width) << c.scale;
        // The height keeps the aspect ratio and is cut in float: 100 rows at 939/1000 give 93.9
        // and so 93.
        EXPECT_EQ(p->Image()->height(), int(100 * (float(c.width) / 1000.0f))) << c.scale;
        EXPECT_EQ(p->Header().Width, quint32(c.width));
        EXPECT_EQ(p->Header().Height, quint32(p->Image()->height()));
    }
}

// A fitted page is placed after the left offset: it is fitted to what the
// offset leaves of the paper, so that its right edge stays on the paper.
TEST_F(PageTest, FitToWidthLeavesRoomForTheLeftOffset)
{
    struct Case { quint32 scale; int userWidth; int leftOffset; int left; int width; };
    // The offset in tenths becomes dots (50 gives 59) and is part of the image width: a fit page
    // shrinks to 1252 - 59 = 1193 columns, while a 75 % page keeps its 939 and the image grows to
    // 998.
    const Case cases[] = {
        {1, 1252, 0, 0, 1252},       // no offset: the whole paper
        {1, 1252, 50, 59, 1252},     // 5 mm: the page takes the other 1193 dots
        {1, 800, 20, 23, 800},
        {75, 1252, 50, 59, 998},     // 939 dots fit beside the offset as they are
    };
    for (const Case &c : cases) {
        g_AppConfig.m_iUserPaperWidth = c.userWidth;
        g_AppConfig.m_iImgLeftOffset = c.leftOffset;
        _ImagePrintHeader_ h = header(1000, 100);
        h.ScaleMode = c.scale;
        const QImage &img = *page(h)->Image();
        EXPECT_EQ(img.width(), c.width) << c.scale << " " << c.leftOffset;
        // White before the offset, the page's own black up to its last column.
        const int row = img.height() / 2;
        // With no offset, column 0 is already the page's black, so there is no white column to
        // check.
        EXPECT_EQ(img.pixelColor(c.left - 1 < 0 ? 0 : c.left - 1, row), c.left > 0 ? QColor(Qt::white) : QColor(Qt::black))
            << c.scale << " " << c.leftOffset;
        EXPECT_EQ(img.pixelColor(c.left, row), QColor(Qt::black)) << c.scale << " " << c.leftOffset;
        EXPECT_EQ(img.pixelColor(img.width() - 1, row), QColor(Qt::black)) << c.scale << " " << c.leftOffset;
    }
    g_AppConfig.m_iImgLeftOffset = 0;
}

TEST_F(PageTest, APageWiderThanThePenIsCutAt300DpiOnly)
{
    // At 300 dpi a page is cut to 1252 columns; at 600 dpi it may be up to 2504, so 1400 stays and
    // 2600 is cut.
    CPageSettings *p300 = page(header(1400, 10));
    EXPECT_EQ(p300->Image()->width(), 1252);
    EXPECT_EQ(p300->Header().Width, 1252u);

    g_AppConfig.m_iInputDpi = 1;
    CPageSettings *p600 = page(header(1400, 10));
    EXPECT_EQ(p600->Image()->width(), 1400);
    CPageSettings *wide = page(header(2600, 10));
    EXPECT_EQ(wide->Image()->width(), 2504);
}

TEST_F(PageTest, ThePageGapIsPlacedByTheCutPosition)
{
    struct Case { quint32 cutPos; int above; };
    for (const Case &c : {Case{1, 29}, Case{0, 59}, Case{2, 0}}) {
        _ImagePrintHeader_ h = header(20, 10);
        // 50 tenths give 59 dots, so the image is 10 + 59 = 69 rows high; cut position 1 puts 29
        // of them above the page and 30 below, position 0 all above, position 2 all below.
        h.PageGap = 50;     // 59 dots
        h.CutPos = c.cutPos;
        CPageSettings *p = page(h, false, 0);
        const QImage &img = *p->Image();
        ASSERT_EQ(img.height(), 69) << c.cutPos;
        for (int y = 0; y < img.height(); ++y) {
            const bool inImage = y >= c.above && y < c.above + 10;
            EXPECT_EQ(whiteRow(img, y), !inImage) << "cut position " << c.cutPos << " row " << y;
        }
    }
}

TEST_F(PageTest, TheUktEditionRoundsItsPageGapToHundredsOfDots)
{
    g_AppConfig.m_iVendor = VENDOR_UKT;
    _ImagePrintHeader_ h = header(20, 10);
    // The 1535 gap dots become 15 rows; with 1559 the remainder 59 rounds up to 16, so the
    // rounding is to the nearest hundred.
    h.PageGap = 1300;      // 1535 dots: 15 rows, the remainder 35 rounds down
    EXPECT_EQ(page(h)->Image()->height(), 25);
    h.PageGap = 1320;      // 1559 dots: 16 rows
    EXPECT_EQ(page(h)->Image()->height(), 26);
}

TEST_F(PageTest, MarginsAndOffsetsOfTheSettings)
{
    g_AppConfig.m_iImgRightM = 20;
    CPageSettings *right = page(header(200, 10));
    // The right margin takes 20 tenths, 23 dots, off the width: 200 - 23 = 177.
    EXPECT_EQ(right->Image()->width(), 177);
    EXPECT_EQ(right->Image()->height(), 10);
    g_AppConfig.m_iImgRightM = 0;

    g_AppConfig.m_iImgBottomM = 20;
    CPageSettings *bottom = page(header(10, 100));
    ASSERT_EQ(bottom->Image()->height(), 100);
    for (int y = 0; y < 100; ++y)
        EXPECT_EQ(whiteRow(*bottom->Image(), y), y >= 77) << y;
    g_AppConfig.m_iImgBottomM = 0;

    g_AppConfig.m_iImgTopOffset = 10;
    g_AppConfig.m_iImgLeftOffset = 20;
    CPageSettings *shifted = page(header(30, 5));
    // The offsets add 11 rows and 23 columns, so the page's first black pixel is at column 23, row
    // 11.
    EXPECT_EQ(shifted->Image()->height(), 16);
    EXPECT_EQ(shifted->Image()->width(), 53);
    EXPECT_EQ(shifted->Image()->pixelColor(22, 10), QColor(Qt::white));
    EXPECT_EQ(shifted->Image()->pixelColor(23, 11), QColor(Qt::black));
}

TEST_F(PageTest, OnlyTheUktPanelsWidePagesAreTurned)
{
    g_AppConfig.m_iVendor = VENDOR_UKT;
    g_AppConfig.m_iAutoRotation = 1;
    // Only a page with the second argument true is turned, and the turn is marked by bit 0x20 of
    // PrintQuality.
    CPageSettings *local = page(header(1000, 600), true);
    EXPECT_EQ(local->Image()->width(), 600);
    EXPECT_EQ(local->Image()->height(), 1000);
    EXPECT_EQ(local->Header().PrintQuality & 0x20u, 0x20u);

    CPageSettings *host = page(header(1000, 600), false);
    EXPECT_EQ(host->Image()->width(), 1000);
    EXPECT_EQ(host->Image()->height(), 600);

    g_AppConfig.m_iVendor = 0;
    EXPECT_EQ(page(header(1000, 600), true)->Image()->width(), 1000);
}

TEST_F(PageTest, PrintModeAndSwathBytesByQualityAndDpi)
{
    struct Case { quint32 quality; int dpi; int nozzle; int high; int height; int bytes; };
    // Quality 2 is normal with nozzle mode 0, 3 and 4 are high with nozzle mode 4, and every other
    // value, 0, 5 or 15 included, is draft with nozzle mode 1; a swath is 171 rows at 300 dpi and
    // 342 at 600, and its bytes double from 300 to 600 dpi except in high quality.
    const Case cases[] = {
        {2, 0, 0, 0, 171, 354240}, {2, 1, 0, 0, 342, 708480},
        {3, 0, 4, 1, 171, 708480}, {4, 0, 4, 1, 171, 708480}, {4, 1, 4, 1, 342, 708480},
        {1, 0, 1, 0, 171, 177120}, {1, 1, 1, 0, 342, 354240},
        {0, 0, 1, 0, 171, 177120}, {5, 0, 1, 0, 171, 177120}, {15, 1, 1, 0, 342, 354240},
    };
    for (const Case &c : cases) {
        g_AppConfig.m_iInputDpi = c.dpi;
        CPageSettings *p = page(header(10, 10, c.quality));
        EXPECT_EQ(p->Mode().m_nozzle_mode, c.nozzle) << c.quality << "/" << c.dpi;
        EXPECT_EQ(p->Mode().m_high_quality, c.high) << c.quality << "/" << c.dpi;
        EXPECT_EQ(p->Mode().m_swath_height, c.height) << c.quality << "/" << c.dpi;
        EXPECT_EQ(p->Mode().m_swath_bytes, c.bytes) << c.quality << "/" << c.dpi;
        EXPECT_EQ(p->Convert()->m_swath_bytes, c.bytes) << c.quality << "/" << c.dpi;
        EXPECT_EQ(p->Mode().m_multipass_num, 2);
    }
    // An unknown dpi mode prints at 300 dpi.
    g_AppConfig.m_iInputDpi = 7;
    // The warning text keeps its double space; the log check matches it exactly.
    EXPECT_EQ(page(header(10, 10))->Mode().m_dpi_mode, 0);
    EXPECT_TRUE(m_Log.contains("[RIR][WARN]CPageSettings:  ARGS (DPI MODE) Invalid !! 7"));
}

TEST_F(PageTest, SwathArithmeticOfTheOverlap)
{
    CPageSettings *p = page(header(10, 1000, 4));
    EXPECT_EQ(p->Mode().m_seamless_val, 114);
    EXPECT_EQ(p->Mode().m_step_size, 57);
    // The step is the swath height less the overlap, 171 - 114 = 57; 1000 rows take 18 swaths,
    // since 17 steps reach 969 and leave 31.
    EXPECT_EQ(p->SwathCount(), 18);
    EXPECT_EQ(p->LastRemain(), 31);
    EXPECT_EQ(p->Mode().m_height, 1000);

    CPageSettings *whole = page(header(10, 570, 4));
    // A height that is a whole number of steps, 10 x 57, leaves no remainder and no extra swath.
    EXPECT_EQ(whole->SwathCount(), 10);
    EXPECT_EQ(whole->LastRemain(), 0);

    g_AppConfig.m_iInputDpi = 1;
    CPageSettings *p600 = page(header(10, 1000, 4));
    EXPECT_EQ(p600->Mode().m_seamless_val, 228);
    EXPECT_EQ(p600->Mode().m_swath_height, 342);
    EXPECT_EQ(p600->Mode().m_step_size, 114);
    // At 600 dpi the step is 342 - 228 = 114, and eight steps reach 912, leaving 88 for the ninth
    // swath.
    EXPECT_EQ(p600->SwathCount(), 9);
    EXPECT_EQ(p600->LastRemain(), 88);
}

TEST_F(PageTest, OtherQualitiesTakeTheOverlapOfTheQaBlock)
{
    block()->qa.seamless_val = 40;
    EXPECT_EQ(page(header(10, 10, 2))->Mode().m_seamless_val, 40);
    EXPECT_EQ(page(header(10, 10, 4))->Mode().m_seamless_val, 114);
    g_AppConfig.m_iVendor = VENDOR_QA_SEAMLESS;
    EXPECT_EQ(page(header(10, 10, 4))->Mode().m_seamless_val, 40);

    // An overlap the swath cannot hold would leave no step: the default.
    g_AppConfig.m_iVendor = 0;
    // An overlap at or above the 171-row swath falls back to 31 rows at 300 dpi (step 140) and 62
    // at 600, while 170 is kept and leaves a step of one row.
    for (int qa : {171, 200, 65535}) {
        block()->qa.seamless_val = quint16(qa);
        g_AppConfig.m_iInputDpi = 0;
        CPageSettings *p = page(header(10, 300, 2));
        EXPECT_EQ(p->Mode().m_seamless_val, 31) << qa;
        EXPECT_EQ(p->Mode().m_step_size, 140) << qa;
        g_AppConfig.m_iInputDpi = 1;
        EXPECT_EQ(page(header(10, 300, 2))->Mode().m_seamless_val, 62) << qa;
    }
    block()->qa.seamless_val = 170;
    g_AppConfig.m_iInputDpi = 0;
    EXPECT_EQ(page(header(10, 300, 2))->Mode().m_step_size, 1);
}

TEST_F(PageTest, ThePageClaimsAndClearsItsSwathsOfABuffer)
{
    // The first two swaths are filled with 0xAA so that the clearing of the claim shows.
    std::memset(printArea(), 0xAA, 2 * 708480);
    CPageSettings *p = page(header(100, 1000, 4));
    ASSERT_NE(p->PrintBuffer(), nullptr);
    EXPECT_EQ(p->BufferIndex(), 0);
    EXPECT_EQ(p->PrintBuffer(), g_SharedPrinterInfo->m_cached_buffer);
    EXPECT_EQ(block()->status.print_selected, 0x01);
    // Eighteen swaths of the high mode are claimed in buffer 0, whose bit is set in
    // print_selected.
    EXPECT_EQ(block()->buf_info[0].size, 18u * 708480u);
    EXPECT_EQ(p->ClaimedBytes(), 18 * 708480);
    // Cleared in the driver's region, as the driver sees it.
    for (int offset : {0, 708480, 18 * 708480 - 1})
        EXPECT_EQ(printArea()[offset], 0) << offset;
    EXPECT_EQ(p->Convert()->GetSwathPtr(17), p->PrintBuffer() + 17 * 708480);
    // The swath pointer ends with the claim: index 18 is past the 18 swaths claimed and gives
    // null.
    EXPECT_EQ(p->Convert()->GetSwathPtr(18), nullptr);
}

TEST_F(PageTest, PenKindFourNarrowsTheColourOffsetsOfTheClaim)
{
    struct Case { int pen; int dpi; quint32 quality; int a; };
    // Pen kind 4 cuts the second colour's forward offset from 16 to 14, or from 32 to 28 where 600
    // dpi or high quality doubles it; the third colour sits at twice that offset, and reverse
    // swaths mirror the order.
    for (const Case &c : {Case{0, 0, 2, 16}, Case{4, 0, 2, 14}, Case{0, 1, 2, 32}, Case{4, 1, 2, 28},
                          Case{0, 0, 4, 32}, Case{4, 0, 4, 28}}) {
        block()->pen.param2 = quint8(c.pen);
        g_AppConfig.m_iInputDpi = c.dpi;
        CConvertPrint *cp = page(header(10, 10, c.quality))->Convert();
        EXPECT_EQ(cp->m_fwd_offset[1], c.a) << c.pen << c.dpi << c.quality;
        EXPECT_EQ(cp->m_fwd_offset[2], 2 * c.a);
        EXPECT_EQ(cp->m_rev_offset[0], 2 * c.a);
        EXPECT_EQ(cp->m_rev_offset[2], 0);
    }
}

TEST_F(PageTest, APageLeftWithoutRowsClaimsNothing)
{
    // One row scaled from 2000 to 1252 columns keeps trunc(0.626) = 0 rows.
    _ImagePrintHeader_ h = header(2000, 1);
    h.ScaleMode = 1;
    CPageSettings *p = page(h);
    EXPECT_EQ(p->PrintBuffer(), nullptr);
    EXPECT_EQ(p->BufferIndex(), -1);
    EXPECT_EQ(block()->status.print_selected, 0);

    // A right margin wider than the page leaves a page of width zero, which claims no buffer
    // either.
    g_AppConfig.m_iImgRightM = 200;     // 236 dots: wider than the page
    CPageSettings *q = page(header(100, 10));
    EXPECT_EQ(q->Image()->width(), 0);
    EXPECT_EQ(q->PrintBuffer(), nullptr);
    EXPECT_EQ(block()->status.print_selected, 0);
}

TEST_F(PageTest, AGapOrOffsetThatMakesThePageLargerThanAnyPageDropsIt)
{
    // Each would have asked for a canvas of gigabytes (or wrapped the
    // 32-bit height); the page is left without rows and claims nothing.
    struct Case { const char *what; quint32 pageGap; int topOffset; int leftOffset; };
    // Each case must be caught before a canvas is made: the image stays null and no buffer is
    // selected.
    const Case cases[] = {
        {"largest gap", 0x7FFFFFFFu, 0, 0},
        {"gap of 200 m", 2000000u, 0, 0},
        {"top offset", 0, 0x7FFFFFFF, 0},
        {"left offset", 0, 0, 0x40000000},
    };
    for (const Case &c : cases) {
        g_AppConfig.m_iImgTopOffset = c.topOffset;
        g_AppConfig.m_iImgLeftOffset = c.leftOffset;
        _ImagePrintHeader_ h = header(20, 10);
        h.PageGap = c.pageGap;
        m_Log.clear();
        CPageSettings *p = page(h);
        EXPECT_TRUE(p->Image()->isNull()) << c.what;
        EXPECT_EQ(p->PrintBuffer(), nullptr) << c.what;
        EXPECT_EQ(block()->status.print_selected, 0) << c.what;
        EXPECT_TRUE(m_Log.contains("is above the largest page")) << c.what;
    }

    // A narrow page fitted to the paper width grows as much in height.
    g_AppConfig.m_iImgTopOffset = 0;
    g_AppConfig.m_iImgLeftOffset = 0;
    g_AppConfig.m_iUserPaperWidth = 1252;
    _ImagePrintHeader_ narrow = header(1, 60000);
    // The page is fitted to 1252 columns, so its height grows 1252 times as well, to 75,120,000
    // rows, which is over the limit.
    narrow.ScaleMode = 100;      // 75 million rows
    m_Log.clear();
    CPageSettings *fitted = page(narrow);
    EXPECT_TRUE(fitted->Image()->isNull());
    EXPECT_EQ(fitted->PrintBuffer(), nullptr);
    EXPECT_TRUE(m_Log.contains("is above the largest page"));

    // A gap of a few metres still fits the largest page.
    g_AppConfig.m_iImgTopOffset = 0;
    g_AppConfig.m_iImgLeftOffset = 0;
    _ImagePrintHeader_ h = header(20, 10);
    h.PageGap = 20000;     // 23622 dots
    // 23622 gap dots above the 10 rows of the page give 23632.
    EXPECT_EQ(page(h)->Image()->height(), 23632);
}

}  // namespace
