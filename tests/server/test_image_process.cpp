// The second image pipeline: its diffusion on tiny images, the colour step,
// the two-pass layout and the copy into a print buffer claimed from a fake
// driver's print area.
#include "convert_print.h"
#include "drop_tables.h"
#include "icc_root.h"
#include "image_process.h"
#include "image_process_diffusion.h"
#include "page_fixture.h"
#include "page_pipeline_qa.h"
#include "page_prepare.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QtEndian>

#include <cstring>
#include <vector>

namespace {

GammaTables &Gamma()
{
    static GammaTables g;
    static const bool made = (MakeGammaTables(1.0f, g), true);
    (void)made;
    return g;
}

struct Pixel {
    quint8 c0, c1, c2;
};

// Diffuses rows of pixels (RGB888, no padding) and returns the drop codes.
std::vector<quint8> Diffuse(std::vector<Pixel> &pixels, int width, const DiffusionMode &mode)
{
    const int height = int(pixels.size()) / width;
    std::vector<quint8> codes(pixels.size() * 3, 0xEE);
    DiffusePage(reinterpret_cast<quint8 *>(pixels.data()), codes.data(), width, height, width * 3, mode,
                Gamma(), 1.1f);
    return codes;
}

// The grey byte table 2 maps to v (300 dpi, equal bytes: no balance).
quint8 GreyMappedTo(int v)
{
    for (int b = 0; b < 255; ++b)
        if (Gamma()[2][b] == v)
            return quint8(b);
    ADD_FAILURE() << "no byte maps to " << v;
    return 0;
}

DiffusionMode Mode(int dpi, int nozzle, int high)
{
    DiffusionMode m;
    m.dpiMode = dpi;
    m.nozzleMode = nozzle;
    m.highQuality = high;
    return m;
}

}  // namespace

TEST(ImageProcessDiffusion, QuantizersByResolutionAndMode)
{
    struct Case {
        const char *name;
        DiffusionMode mode;
        int channel;
        float value;
        int level, code;
    };
    const Case cases[] = {
        {"300 normal 164", Mode(0, 0, 0), 1, 164.0f, 168, 2},
        {"300 normal 231", Mode(0, 0, 0), 0, 231.0f, 255, 0},
        {"300 normal below 21", Mode(0, 0, 0), 2, 20.9f, 0, 15},
        {"300 draft 170", Mode(0, 1, 0), 0, 170.0f, 255, 0},
        {"300 draft 169", Mode(0, 1, 0), 1, 169.0f, 127, 2},
        {"300 draft 85", Mode(0, 1, 0), 2, 85.0f, 127, 2},
        {"300 draft 84", Mode(0, 1, 0), 2, 84.0f, 0, 10},
        {"600 normal 191", Mode(1, 0, 0), 0, 191.0f, 255, 0},
        {"600 normal 190", Mode(1, 0, 0), 0, 190.0f, 170, 1},
        {"600 normal 62", Mode(1, 0, 0), 0, 62.0f, 0, 3},
        {"600 high counts as normal", Mode(1, 4, 1), 0, 100.0f, 85, 2},
        {"600 draft 128", Mode(1, 1, 0), 0, 128.0f, 255, 0},
        {"600 draft 127", Mode(1, 1, 0), 0, 127.0f, 0, 2},
        // High quality has a table per channel.
        {"300 high ch0 146", Mode(0, 4, 1), 0, 146.0f, 160, 6},
        {"300 high ch1 146", Mode(0, 4, 1), 1, 146.0f, 165, 2},
        {"300 high ch2 146", Mode(0, 4, 1), 2, 146.0f, 142, 6},
        {"300 high ch1 3", Mode(0, 4, 1), 1, 3.0f, 5, 191},
        {"300 high ch2 2", Mode(0, 4, 1), 2, 2.0f, 0, 255},
        {"300 high negative", Mode(0, 4, 1), 0, -30.0f, 0, 255},
        {"300 high above 255", Mode(0, 4, 1), 0, 300.0f, 255, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QuantResult r = Quantize(DiffusionQuantizer(c.mode, c.channel), c.value);
        EXPECT_EQ(r.level, c.level);
        EXPECT_EQ(r.code, c.code);
    }
}

TEST(ImageProcessDiffusion, BalanceMovesTheLargestUpAndTheOthersDown)
{
    struct Case {
        Pixel in, out;
    };
    const Case cases[] = {
        {{100, 150, 200}, {95, 145, 205}},
        {{100, 100, 119}, {100, 100, 119}},     // k = trunc(0.95) = 0
        {{150, 150, 150}, {150, 150, 150}},
        {{200, 200, 100}, {195, 205, 95}},      // of two largest, byte 1 goes up
        {{200, 100, 200}, {205, 95, 195}},      // byte 0 before byte 2
        {{250, 100, 50}, {255, 95, 45}},        // k held to 255 - largest
        {{5, 100, 200}, {0, 95, 205}},          // and to the smallest
        {{0, 128, 255}, {0, 128, 255}},
    };
    for (const Case &c : cases) {
        quint8 px[3] = {c.in.c0, c.in.c1, c.in.c2};
        BalanceBytes(px, 1.1f);
        EXPECT_EQ(px[0], c.out.c0) << int(c.in.c0) << "," << int(c.in.c1) << "," << int(c.in.c2);
        EXPECT_EQ(px[1], c.out.c1) << int(c.in.c0) << "," << int(c.in.c1) << "," << int(c.in.c2);
        EXPECT_EQ(px[2], c.out.c2) << int(c.in.c0) << "," << int(c.in.c1) << "," << int(c.in.c2);
    }
}

TEST(ImageProcessDiffusion, MappingByWhichByteIsFull)
{
    const GammaTables &g = Gamma();
    struct Case {
        const char *name;
        Pixel px;
        int dpi;
        int want[3];
    };
    const Case cases[] = {
        {"byte 0 full: as they are", {255, 10, 20}, 0, {255, 10, 20}},
        {"byte 1 full: as they are, 600 too", {10, 255, 20}, 1, {10, 255, 20}},
        {"byte 2 full: table 1", {10, 20, 255}, 0, {g[1][10], g[1][20], g[1][255]}},
        {"byte 2 full at 600", {10, 20, 255}, 1,
         {((3 * g[1][10]) >> 2) + 63, ((3 * g[1][20]) >> 2) + 63, ((3 * g[1][255]) >> 2) + 63}},
        {"none full: table 2", {150, 10, 254}, 0, {g[2][150], g[2][10], g[2][254]}},
        {"none full at 600", {150, 10, 254}, 1, {g[2][150] / 2 + 127, g[2][10] / 2 + 127, g[2][254] / 2 + 127}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const quint8 px[3] = {c.px.c0, c.px.c1, c.px.c2};
        int out[3];
        MapBytes(px, g, c.dpi, out);
        EXPECT_EQ(out[0], c.want[0]);
        EXPECT_EQ(out[1], c.want[1]);
        EXPECT_EQ(out[2], c.want[2]);
    }
    EXPECT_EQ(g[2][150], 164);
}

// Grey 150 at 300 dpi normal maps to 164, quantizes to 168 with code 2 and
// leaves an error of -4 in each channel. A value of 148 quantizes to code 2
// alone but falls below 147 with more than a quarter of that error: the
// next pixel (7/16) and the pixel below (5/16) show it, in every row walked
// left to right.
TEST(ImageProcessDiffusion, GreyOneFiftyAndWhereItsErrorGoes)
{
    const DiffusionMode normal = Mode(0, 0, 0);
    const quint8 g148 = GreyMappedTo(148);
    const Pixel grey = {150, 150, 150};
    const Pixel p148 = {g148, g148, g148};
    const Pixel white = {255, 255, 255};

    std::vector<Pixel> one = {grey};
    std::vector<quint8> codes = Diffuse(one, 1, normal);
    EXPECT_EQ(std::vector<quint8>(codes.begin(), codes.end()), std::vector<quint8>(3, 2));
    EXPECT_EQ(one[0].c0, 168);
    EXPECT_EQ(one[0].c1, 168);
    EXPECT_EQ(one[0].c2, 168);

    std::vector<Pixel> alone = {p148};
    EXPECT_EQ(Diffuse(alone, 1, normal)[0], 2);

    struct Case {
        const char *name;
        std::vector<Pixel> pixels;
        int width;
        int probe;      // pixel index whose codes show the error
        int code;
    };
    const Case cases[] = {
        {"next pixel", {grey, p148}, 2, 1, 6},
        {"pixel below", {grey, p148}, 1, 1, 6},
        {"second row left to right", {white, white, grey, p148}, 2, 3, 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Pixel> px = c.pixels;
        const std::vector<quint8> out = Diffuse(px, c.width, normal);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(out[3 * c.probe + k], c.code) << "channel " << k;
    }
}

// A pixel that the carry brings exactly onto a level has no error, and so
// nothing to carry on: the carry it took must not reach the next pixel too.
// 600 dpi, bytes 0 and 1 full (taken as they are): byte 2 of 101 prints 85
// and carries 7; 78 + 7 lands on 85; 60 alone stays below 63 and prints 0.
TEST(ImageProcessDiffusion, APixelLandingOnALevelCarriesNothingOn)
{
    std::vector<Pixel> px = {{255, 255, 101}, {255, 255, 78}, {255, 255, 60}};
    const std::vector<quint8> codes = Diffuse(px, 3, Mode(1, 0, 0));
    EXPECT_EQ(codes[2], 2);
    EXPECT_EQ(codes[5], 2);
    EXPECT_EQ(codes[8], 3) << "the first pixel's carry was used twice";
    EXPECT_EQ(px[2].c2, 0);
}

TEST(ImageProcessDiffusion, CodesKeepTheChannelOrderOfTheImage)
{
    // Byte 0 white, byte 1 dark, byte 2 mid: codes stay in that order.
    std::vector<Pixel> px = {{255, 0, 120}};
    const std::vector<quint8> codes = Diffuse(px, 1, Mode(0, 0, 0));
    EXPECT_EQ(codes[0], 0);
    EXPECT_EQ(codes[1], 15);
    EXPECT_EQ(codes[2], 6);     // unmapped 120 -> 126
}

TEST(ImageProcessColour, HsvConversionAndItsRefusals)
{
    float H, S, V;
    EXPECT_EQ(CImageProcess::RGB2HSV(0, 0, 0, H, S, V), 0);
    EXPECT_EQ(H, -1.0f);
    EXPECT_EQ(S, 0.0f);
    CImageProcess::RGB2HSV(128, 128, 128, H, S, V);
    EXPECT_EQ(H, 0.0f);
    EXPECT_EQ(S, 0.0f);
    CImageProcess::RGB2HSV(40, 80, 120, H, S, V);
    EXPECT_NEAR(H, 210.0f, 1e-3);
    CImageProcess::RGB2HSV(255, 0, 64, H, S, V);    // red with a blue tail: wraps below 360
    EXPECT_NEAR(H, 360.0f - 60.0f * 64 / 255, 1e-3);

    // Every byte triple on a grid comes back within one step.
    for (int a = 0; a < 256; a += 17)
        for (int b = 0; b < 256; b += 51)
            for (int c = 0; c < 256; c += 85) {
                CImageProcess::RGB2HSV(quint8(a), quint8(b), quint8(c), H, S, V);
                quint8 o[3] = {1, 2, 3};
                ASSERT_EQ(CImageProcess::HSV2RGB(H, S, V, o[0], o[1], o[2]), 1) << a << "," << b << "," << c;
                EXPECT_NEAR(o[0], a, 1);
                EXPECT_NEAR(o[1], b, 1);
                EXPECT_NEAR(o[2], c, 1);
            }

    struct Refusal {
        float H, S, V;
        const char *message;
    };
    const Refusal refusals[] = {
        {361.0f, 0.5f, 0.5f, "Hue is out of range!!!\n"},
        {-0.5f, 0.5f, 0.5f, "Hue is out of range!!!\n"},
        {10.0f, 1.5f, 2.0f, "Saturation is out of range!!!\n"},     // in order: S before V
        {10.0f, 0.5f, 1.01f, "Value is out of range!!!\n"},
    };
    for (const Refusal &r : refusals) {
        quint8 o[3] = {1, 2, 3};
        testing::internal::CaptureStdout();
        EXPECT_EQ(CImageProcess::HSV2RGB(r.H, r.S, r.V, o[0], o[1], o[2]), -1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), r.message);
        EXPECT_EQ(o[0], 1);
        EXPECT_EQ(o[1], 2);
        EXPECT_EQ(o[2], 3);
    }
    // Hue 360 falls into the (V, p, q) sector with f = 0, so q = V. RGB2HSV
    // never gives 360 (its hues stay below by at least 60/255 of a degree).
    quint8 o[3];
    EXPECT_EQ(CImageProcess::HSV2RGB(360.0f, 1.0f, 1.0f, o[0], o[1], o[2]), 1);
    EXPECT_EQ(o[0], 255);
    EXPECT_EQ(o[1], 0);
    EXPECT_EQ(o[2], 255);
}

class ImageProcessTest : public PageTest
{
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        block()->pen.param1 = 2;
        block()->pen.param2 = 4;
        block()->qa.seamless_val = 31;
    }

    // A page of this image, claimed in the fake print area as a page of the
    // given pipeline.
    CPageSettings *pageOf(const QImage &image, quint32 quality, bool convertOnly = false,
                          PagePipeline pipeline = PAGE_PIPELINE_SECOND)
    {
        _ImagePrintHeader_ h = header(quint32(image.width()), quint32(image.height()), quality);
        h.PaperKinds = 1;
        const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
        std::vector<quint8> pixels(h.Size);
        for (int y = 0; y < rgb.height(); ++y)
            std::memcpy(&pixels[size_t(y) * ImageRowBytes(quint32(rgb.width()))], rgb.constScanLine(y),
                        size_t(rgb.width()) * 3);
        block()->status.print_selected = 0;
        m_Pixels.push_back(std::move(pixels));
        m_Pages.emplace_back(new CPageSettings(m_Pixels.back().data(), h, false, convertOnly, CLAIM_WAITS,
                                               pipeline));
        CPageSettings *page = m_Pages.back().get();
        EXPECT_NE(page->PrintBuffer(), nullptr);
        return page;
    }
    CPageSettings *solid(int width, int height, QRgb colour, quint32 quality, bool convertOnly = false,
                         PagePipeline pipeline = PAGE_PIPELINE_SECOND)
    {
        QImage image(width, height, QImage::Format_RGB888);
        image.fill(colour);
        return pageOf(image, quality, convertOnly, pipeline);
    }

    static qint64 claimed(const CPageSettings *page) { return page->ClaimedBytes(); }
    // Drop units of every code in n bytes of drop codes.
    static qint64 units(const quint8 *codes, qint64 n)
    {
        qint64 sum = 0;
        for (qint64 i = 0; i < n; ++i)
            sum += DropUnits(codes[i]);
        return sum;
    }
    // The swath count of the last print request sent.
    int requestedSwaths() const
    {
        int count = -1;
        for (const QByteArray &r : m_Peer.writes())
            if (r.size() > PRTOPT_RECORD_OFFSET + 16 && quint8(r[7]) == PWMCMD_PRINTBUF)
                count = int(qFromLittleEndian<quint32>(r.constData() + PRTOPT_RECORD_OFFSET + 12));
        return count;
    }
    static bool allZero(const quint8 *p, qint64 n)
    {
        for (qint64 i = 0; i < n; ++i)
            if (p[i] != 0)
                return false;
        return true;
    }

    // The page's work buffers without the colour step and the diffusion.
    void prepare(CImageProcess &proc, CPageSettings *page)
    {
        proc.m_pPage = page;
        proc.m_image = page->Image()->convertToFormat(QImage::Format_RGB888);
        ASSERT_EQ(proc.PrepareBuffers(), 1);
    }
};

TEST_F(ImageProcessTest, WithoutAPageNothingHappens)
{
    CImageProcess proc;
    EXPECT_EQ(proc.StartConvert(nullptr, 1), -1);
    EXPECT_TRUE(m_Log.contains("[RIR][ERROR]StartConvert: FATAL ERROR!! Can't not allocate memory"));
    EXPECT_TRUE(m_Log.contains("[RIR][ERROR]StartConvert: Failed prepareBuffer!"));
    EXPECT_TRUE(recordCodes().isEmpty());
}

TEST_F(ImageProcessTest, AWhitePageWritesNothingAndAsksOnceAtTheEnd)
{
    CPageSettings *page = solid(64, 300, qRgb(255, 255, 255), 4);
    ASSERT_EQ(page->SwathCount(), 6);  // and the swath after its last step
    const int buf = page->BufferIndex();
    for (int c = 0; c < 3; ++c)
        block()->buf_info[buf].drop_count[c] = quint32(7 + c);
    block()->status.image_cnt = 0;

    CImageProcess proc;
    QList<quint32> readyAtRequest;
    proc.m_SendPrint = [&](CPageSettings *p) {
        readyAtRequest << block()->status.swath_ready[buf];
        g_PwmIoWorker.encpwm_DoPrint(p);
    };
    ASSERT_EQ(proc.StartConvert(page, 1), 0);

    EXPECT_TRUE(allZero(page->PrintBuffer(), claimed(page)));
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(block()->buf_info[buf].drop_count[c], quint32(7 + c));
    EXPECT_EQ(block()->status.swath_ready[buf], 7u);
    EXPECT_EQ(readyAtRequest, QList<quint32>{7u});
    EXPECT_EQ(recordCodes(), QList<int>{PWMCMD_PRINTBUF});
    EXPECT_EQ(requestedSwaths(), 7);
    EXPECT_EQ(block()->status.image_cnt, quint8(1u << buf));
    EXPECT_TRUE(m_Log.contains("End Image Process!"));
}

TEST_F(ImageProcessTest, TheRequestLeavesAfterTheFirstRowOfSwathSevenOrAtTheEnd)
{
    struct Case {
        int rows;
        int swaths;             // the page's
        int laidOut;            // the page's and the one after its last step
        bool convertOnly;
        int readyAtRequest;     // -1: no request
    };
    // Quality 4: 171-row swaths, 57-row steps.
    const Case cases[] = {
        {300, 6, 7, false, 7},
        {342, 6, 7, false, 7},  // whole steps
        {399, 7, 8, false, 7},
        {400, 8, 9, false, 7},
        {1000, 18, 19, false, 7},
        {1000, 18, 19, true, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rows);
        m_Peer.clearRecords();
        CPageSettings *page = solid(40, c.rows, qRgb(0, 0, 0), 4, c.convertOnly);
        ASSERT_EQ(page->SwathCount(), c.swaths);
        ASSERT_EQ(claimed(page), qint64(c.laidOut) * page->Mode().m_swath_bytes);
        const int buf = page->BufferIndex();
        const qint64 swathBytes = page->Mode().m_swath_bytes;
        CImageProcess proc;
        int requests = 0;
        proc.m_SendPrint = [&](CPageSettings *p) {
            ++requests;
            EXPECT_EQ(int(block()->status.swath_ready[buf]), c.readyAtRequest);
            EXPECT_EQ(int(block()->status.convert_swath), std::min(c.readyAtRequest, c.laidOut - 1));
            EXPECT_EQ(p->SwathCount(), c.laidOut);
            // The last swath before the request is written; nothing after
            // swath 7's first row is.
            const int before = std::min(c.laidOut, IMAGE_PROCESS_PRINT_SWATH) - 1;
            EXPECT_FALSE(allZero(p->PrintBuffer() + before * swathBytes, swathBytes));
            if (c.laidOut > 8) {
                EXPECT_TRUE(allZero(p->PrintBuffer() + 8 * swathBytes, (c.laidOut - 8) * swathBytes));
            }
            g_PwmIoWorker.encpwm_DoPrint(p);
        };
        ASSERT_EQ(proc.StartConvert(page, 1), 0);
        EXPECT_EQ(requests, c.readyAtRequest < 0 ? 0 : 1);
        EXPECT_EQ(recordCodes().count(PWMCMD_PRINTBUF), requests);
        if (requests != 0) {
            EXPECT_EQ(requestedSwaths(), c.laidOut);
        }
        EXPECT_EQ(int(block()->status.swath_ready[buf]), c.laidOut);
        // The swath after the last step holds that step's rows.
        EXPECT_FALSE(allZero(page->PrintBuffer() + (c.laidOut - 1) * swathBytes, swathBytes));
    }
}

TEST_F(ImageProcessTest, ChannelOrderChoosesThePlaneCodesAndTheirInks)
{
    struct Case {
        quint8 order;
        int plane1, plane0, plane2;     // drop byte sent to each plane
    };
    const Case cases[] = {{0, 0, 1, 2}, {1, 1, 2, 0}, {2, 1, 0, 2}, {3, 0, 2, 1}, {9, 1, 0, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.order));
        block()->pen.param1 = c.order;
        CPageSettings *page = solid(60, 200, qRgb(40, 120, 200), 2);
        const int buf = page->BufferIndex();
        for (int k = 0; k < 3; ++k)
            block()->buf_info[buf].drop_count[k] = 0;
        CImageProcess proc;
        ASSERT_EQ(proc.StartConvert(page, 1), 0);

        // What the copy should have sent, from the laid-out codes.
        const _Image_Info_ &e = proc.m_Extended_Drop;
        quint32 units[3] = {0, 0, 0};
        std::vector<quint8> written(page->PrintBuffer(), page->PrintBuffer() + claimed(page));
        std::memset(page->PrintBuffer(), 0, size_t(claimed(page)));
        for (int i = 0; i < e.height; ++i) {
            const quint8 *row = e.pData + qint64(i) * e.bytesPerLine;
            for (int x = 0; x < e.width; ++x) {
                const quint8 *b = row + 3 * x;
                for (int k = 0; k < 3; ++k)
                    units[k] += DropUnits(b[k]);
                if (b[0] | b[1] | b[2])
                    page->Convert()->SetPrtData(i, x, b[c.plane1], b[c.plane0], b[c.plane2]);
            }
        }
        ASSERT_NE(units[0], units[1]);
        ASSERT_NE(units[1], units[2]);
        EXPECT_EQ(block()->buf_info[buf].drop_count[INK_C], units[c.plane1]);
        EXPECT_EQ(block()->buf_info[buf].drop_count[INK_M], units[c.plane0]);
        EXPECT_EQ(block()->buf_info[buf].drop_count[INK_Y], units[c.plane2]);
        EXPECT_TRUE(std::memcmp(written.data(), page->PrintBuffer(), written.size()) == 0);
    }
}

// Image row d T + e goes to row e of swath d + 1; an overlap row (e < P) is
// also printed T + e rows into swath d, and its drops are shared: the
// earlier copy takes about (1 - r) of them, r = (e + 1) / P. Every row's
// drops are there, the last step's too, which lies in the swath after the
// page's swaths.
TEST_F(ImageProcessTest, EachOverlapRowIsSharedBetweenTheTwoSwathsThatPrintIt)
{
    struct Case {
        const char *name;
        quint32 quality;
        quint8 code;
        int drops;
    };
    const Case cases[] = {
        {"high, overlap 114", 4, 255, 12},
        {"normal, overlap 31", 2, 15, 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int W = 50;
        const int S = 171;
        const int P = c.quality == 4 ? 114 : 31;
        const int T = S - P;
        const int H = 3 * T + 10;
        CPageSettings *page = solid(W, H, qRgb(0, 0, 0), c.quality);
        ASSERT_EQ(page->Mode().m_seamless_val, P);
        ASSERT_EQ(page->SwathCount(), 4);
        CImageProcess proc;
        proc.m_SplitSeed = [] { return 5u; };
        prepare(proc, page);
        const _Image_Info_ &d = proc.m_ErrDiff_DropData;
        for (int y = 0; y < H; ++y)
            std::memset(d.pData + qint64(y) * d.bytesPerLine, c.code, size_t(W) * 3);
        m_Log.clear();
        proc.extendProcess_2pass();

        const _Image_Info_ &e = proc.m_Extended_Drop;
        ASSERT_EQ(e.height, 5 * S);
        auto row = [&](int r) { return e.pData + qint64(r) * e.bytesPerLine; };
        auto rowUnits = [&](int r, int k) {
            int sum = 0;
            for (int x = 0; x < W; ++x)
                sum += DropUnits(row(r)[3 * x + k]);
            return sum;
        };
        std::vector<bool> touched(size_t(e.height), false);
        for (int i = 0; i < H; ++i) {
            SCOPED_TRACE(i);
            const int step = i / T;
            const int k = i % T;
            const int later = (step + 1) * S + k;
            ASSERT_LT(later, e.height);
            touched[size_t(later)] = true;
            if (k >= P) {
                EXPECT_EQ(rowUnits(later, 0), W * c.drops);
                continue;
            }
            const int earlier = step * S + T + k;
            touched[size_t(earlier)] = true;
            const float r = float(k + 1) / float(P);
            for (int ch = 0; ch < 3; ++ch) {
                // The carry runs on, so a row's moved total is off by less than two.
                const int moved = rowUnits(earlier, ch);
                EXPECT_NEAR(moved, W * c.drops * (1.0f - r), 2.0);
                EXPECT_EQ(moved + rowUnits(later, ch), W * c.drops);
            }
        }
        // The first overlap row of a step gives the later copy about 1/P.
        EXPECT_NEAR(rowUnits(S, 0), W * c.drops / float(P), 2.0);
        if (P < T) {    // the last, ratio 1: the later copy keeps about all
            EXPECT_NEAR(rowUnits(S + P - 1, 0), W * c.drops, 2.0);
        }
        for (int r = 0; r < e.height; ++r) {
            if (!touched[size_t(r)]) {
                EXPECT_EQ(rowUnits(r, 0) + rowUnits(r, 1) + rowUnits(r, 2), 0) << "row " << r;
            }
        }
        // The last step's rows are in the last swath.
        EXPECT_GT(rowUnits(4 * S, 0), 0);
        EXPECT_FALSE(m_Log.contains("beyond"));
    }
}

// Every row of the page prints: the drops the copy counts into the print
// buffer are all the drops the diffusion chose, including those of the
// page's last step, which is printed by the swath after the page's swaths.
TEST_F(ImageProcessTest, EveryRowOfThePageReachesThePrintBuffer)
{
    struct Case {
        const char *name;
        quint32 quality;
        int rows;
        int swaths;     // the page's; one more is printed
    };
    const Case cases[] = {
        {"high, last step all overlap rows", 4, 1000, 18},
        {"normal, last step longer than the overlap", 2, 3 * 140 + 100, 4},
        {"normal, whole steps", 2, 4 * 140, 4},
        {"draft, short page", 1, 300, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_Peer.clearRecords();
        m_Log.clear();
        // White, with a coloured band at the bottom.
        const int W = 48;
        QImage image(W, c.rows, QImage::Format_RGB888);
        image.fill(Qt::white);
        for (int y = c.rows - 40; y < c.rows; ++y)
            for (int x = 0; x < W; ++x)
                image.setPixel(x, y, qRgb(40, 120, 200));
        CPageSettings *page = pageOf(image, c.quality);
        ASSERT_EQ(page->SwathCount(), c.swaths);
        const int buf = page->BufferIndex();
        for (int k = 0; k < 3; ++k)
            block()->buf_info[buf].drop_count[k] = 0;

        CImageProcess proc;
        ASSERT_EQ(proc.StartConvert(page, 1), 0);

        // Channel order 2: drop byte 1 is cyan, byte 0 magenta, byte 2 yellow.
        qint64 chosen[3] = {0, 0, 0};
        const _Image_Info_ &d = proc.m_ErrDiff_DropData;
        for (int y = 0; y < c.rows; ++y) {
            const quint8 *row = d.pData + qint64(y) * d.bytesPerLine;
            for (int x = 0; x < W; ++x)
                for (int k = 0; k < 3; ++k)
                    chosen[k] += DropUnits(row[3 * x + k]);
        }
        ASSERT_GT(chosen[0], 0);
        EXPECT_EQ(block()->buf_info[buf].drop_count[INK_C], quint32(chosen[1]));
        EXPECT_EQ(block()->buf_info[buf].drop_count[INK_M], quint32(chosen[0]));
        EXPECT_EQ(block()->buf_info[buf].drop_count[INK_Y], quint32(chosen[2]));

        // The last swath holds rows of the band, and is asked for.
        const qint64 swathBytes = page->Mode().m_swath_bytes;
        EXPECT_FALSE(allZero(page->PrintBuffer() + c.swaths * swathBytes, swathBytes));
        EXPECT_EQ(page->SwathCount(), c.swaths + 1);
        EXPECT_EQ(requestedSwaths(), c.swaths + 1);
        EXPECT_EQ(int(block()->status.swath_ready[buf]), c.swaths + 1);
        EXPECT_FALSE(m_Log.contains("beyond"));
    }
}

// A page claimed for the print data thread has no swath for its last step
// here: it is refused before anything is written, and its buffer let go.
TEST_F(ImageProcessTest, APageWithoutTheSwathAfterItsLastStepIsRefused)
{
    CPageSettings *page = solid(40, 300, qRgb(0, 0, 0), 4, false, PAGE_PIPELINE_PRINT);
    ASSERT_EQ(claimed(page), 6 * qint64(page->Mode().m_swath_bytes));
    const int buf = page->BufferIndex();
    block()->status.image_cnt = 0;
    ASSERT_TRUE(block()->status.print_selected & (1u << buf));

    CImageProcess proc;
    EXPECT_EQ(proc.StartConvert(page, 1), -1);
    EXPECT_TRUE(m_Log.contains("the page needs 7 swaths of 708480 bytes, its print buffer holds 4250880 bytes"));
    EXPECT_TRUE(allZero(page->PrintBuffer(), claimed(page)));
    EXPECT_FALSE(recordCodes().contains(PWMCMD_PRINTBUF));
    EXPECT_EQ(block()->status.image_cnt, 0);
    EXPECT_FALSE(block()->status.print_selected & (1u << buf));
    EXPECT_EQ(page->SwathCount(), 6);
}

// The swath after the last step counts against the driver's limit of 255
// swaths a page: a page of 255 swaths is claimed for the print data thread
// and refused for this pipeline.
TEST_F(ImageProcessTest, TheSwathAfterTheLastStepCountsAgainstTheClaimLimit)
{
    // Draft, overlap 31: 140-row steps.
    const _ImagePrintHeader_ h = header(8, 255 * 140, 1);
    std::vector<quint8> pixels(h.Size, 0x80);
    for (PagePipeline pipeline : {PAGE_PIPELINE_PRINT, PAGE_PIPELINE_SECOND}) {
        SCOPED_TRACE(int(pipeline));
        block()->status.print_selected = 0;
        CPageSettings page(pixels.data(), h, false, false, CLAIM_NOW_OR_NEVER, pipeline);
        ASSERT_EQ(page.SwathCount(), 255);
        EXPECT_EQ(page.PrintBuffer() != nullptr, pipeline == PAGE_PIPELINE_PRINT);
    }
    EXPECT_TRUE(m_Log.contains("page refused: 45342720 bytes, 256 swaths, 35700 rows"));
}

// A page of 18 swaths, laid out in 19, with canaries after every work
// buffer's used part and after the claimed print buffer.
TEST_F(ImageProcessTest, NothingIsWrittenBeyondTheBuffers)
{
    CPageSettings *page = solid(200, 1000, qRgb(20, 60, 30), 4);
    ASSERT_EQ(page->Mode().m_seamless_val, 114);
    ASSERT_EQ(page->SwathCount(), 18);
    ASSERT_EQ(claimed(page), 19 * qint64(page->Mode().m_swath_bytes));
    const qint64 B = page->Image()->convertToFormat(QImage::Format_RGB888).bytesPerLine();
    const qint64 Z = B * 1000;
    const qint64 N = B * 19 * 171;
    CImageProcess proc;
    ASSERT_LT(N, proc.m_Extended_Drop.size);    // the canaries fit in the first buffers
    const struct { _Image_Info_ *info; qint64 used; } work[] = {
        {&proc.m_ErrDiff_image, Z}, {&proc.m_ErrDiff_DropData, Z}, {&proc.m_Extended_Drop, N}};
    for (const auto &w : work)
        std::memset(w.info->pData + w.used, 0xA5, size_t(w.info->size - w.used));
    const qint64 guard = 1 << 20;
    quint8 *end = page->PrintBuffer() + claimed(page);
    // The claim is an address in the print server's mapping of the area.
    ASSERT_LE(end - g_SharedPrinterInfo->m_cached_buffer + guard, qint64(PI_PRINT_AREA_SIZE));
    std::memset(end, 0x5A, size_t(guard));

    ASSERT_EQ(proc.StartConvert(page, 1), 0);

    for (const auto &w : work) {
        const quint8 *tail = w.info->pData + w.used;
        for (qint64 i = 0; i < w.info->size - w.used; ++i)
            ASSERT_EQ(tail[i], 0xA5) << "work buffer byte " << w.used + i;
    }
    for (qint64 i = 0; i < guard; ++i)
        ASSERT_EQ(end[i], 0x5A) << "print area byte " << i << " after the claim";
    // The last swath was written up to its end.
    const qint64 swathBytes = page->Mode().m_swath_bytes;
    EXPECT_FALSE(allZero(end - swathBytes, swathBytes));
    EXPECT_EQ(page->SwathCount(), 19);
}

class ImageProcessColourTest : public ImageProcessTest
{
protected:
    void SetUp() override
    {
        ImageProcessTest::SetUp();
        block()->qa.lcms_mode = 3;
        block()->qa.qa[67] = 2;
        m_Image = QImage(4, 1, QImage::Format_RGB888);
        m_Image.setPixel(0, 0, qRgb(40, 80, 120));
        m_Image.setPixel(1, 0, qRgb(128, 0, 0));
        m_Image.setPixel(2, 0, qRgb(200, 100, 50));
        m_Image.setPixel(3, 0, qRgb(0, 0, 0));
    }

    // The working image after the colour step, as its four pixels.
    QList<QRgb> convert()
    {
        CPageSettings *page = pageOf(m_Image, 2);
        CImageProcess proc;
        proc.m_pPage = page;
        proc.m_image = page->Image()->convertToFormat(QImage::Format_RGB888);
        m_Log.clear();
        testing::internal::CaptureStdout();
        proc.ConvertWidthCLUT();
        m_Stdout = QString::fromStdString(testing::internal::GetCapturedStdout());
        QList<QRgb> out;
        for (int x = 0; x < 4; ++x)
            out << (proc.m_image.pixel(x, 0) & 0xFFFFFF);
        return out;
    }

    const QList<QRgb> m_Brightened = {0x50A0F0, 0x800000, 0xC86432, 0};
    QImage m_Image;
    QString m_Stdout;
};

TEST_F(ImageProcessColourTest, BrightnessDoublesValuesThatStayInRange)
{
    g_AppConfig.m_iIccMode = ICC_MODE_OFF;
    EXPECT_EQ(convert(), m_Brightened);
    EXPECT_TRUE(m_Log.contains("ICC Brightness rVal = 2"));
    EXPECT_EQ(m_Stdout, QString("Value is out of range!!!\n").repeated(2));

    // Other lcms modes leave the image alone.
    for (quint8 mode : {0, 1, 5}) {
        block()->qa.lcms_mode = mode;
        EXPECT_EQ(convert(), (QList<QRgb>{0x285078, 0x800000, 0xC86432, 0})) << int(mode);
        EXPECT_FALSE(m_Log.contains("ICC Brightness"));
    }
}

TEST_F(ImageProcessColourTest, ProfilesTheV3InputAndWhatHappensWithoutThem)
{
    // No profiles at all: the brightness step's result.
    EXPECT_EQ(convert(), m_Brightened);
    EXPECT_TRUE(m_Log.contains("file not exsisted !! input 0, output 0"));
    EXPECT_TRUE(m_Log.contains("Skip Copy using Conv Buffer!"));

    InstallIccProfiles(m_Root);
    const QList<QRgb> converted = convert();
    EXPECT_NE(converted, m_Brightened);
    EXPECT_TRUE(m_Log.contains("New Color Profile applied..."));

    // The input profile is v3, whatever other input profiles lie there.
    const QString v3 = m_Root.file("/home/root/icc/default/tavo_inputv3.icc");
    ASSERT_TRUE(QFile::remove(v3));
    EXPECT_EQ(convert(), m_Brightened);
    EXPECT_TRUE(m_Log.contains("file not exsisted !! input 0, output 1"));

    // One that Little CMS cannot read counts as missing.
    QFile bad(v3);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(QByteArray(600, 'x'));
    bad.close();
    EXPECT_EQ(convert(), m_Brightened);
    EXPECT_TRUE(m_Log.contains("Skip Copy using Conv Buffer!"));
}
