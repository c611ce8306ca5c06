// The ICC colour conversion of a page image with our own profiles: when it
// converts, when it leaves the image alone, and where the inks go.
#include "colour_convert.h"
#include "halftone.h"
#include "icc_profile_path.h"
#include "icc_root.h"
#include "page_prepare.h"
#include "page_pipeline_qa.h"
#include "settings_app.h"

#include <gtest/gtest.h>

#include <QImage>

#include <lcms2.h>

#include <cstdlib>
#include <cstring>
#include <random>

namespace {

QImage Solid(int w, int h, QRgb colour)
{
    QImage img(w, h, QImage::Format_RGB888);
    img.fill(colour);
    return img;
}

// A row of the named colours, one pixel each.
QImage Swatches(const QList<QRgb> &colours)
{
    QImage img(colours.size(), 1, QImage::Format_RGB888);
    for (int i = 0; i < colours.size(); ++i)
        img.setPixel(i, 0, colours[i]);
    return img;
}

class ColourConvertTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Saved = g_AppConfig;
        g_AppConfig = settings_app();
        InstallIccProfiles(m_Root);
        std::memset(&m_Qa, 0, sizeof(m_Qa));
        m_Qa.lcms_mode = 3;
        std::memset(&m_Opt, 0, sizeof(m_Opt));
        m_Opt.PaperKinds = 1;
        m_Opt.PrintQuality = 2;
    }
    void TearDown() override { g_AppConfig = m_Saved; }

    bool Convert(QImage *img) { return ConvertWidthCLUT(img, m_Opt, m_Qa, 0); }

    settings_app m_Saved;
    CTempRoot m_Root;
    CLogCapture m_Log;
    struct qa_block m_Qa;
    _ImagePrintHeader_ m_Opt;
};

const QList<QRgb> kColours = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(40, 90, 200)};

TEST_F(ColourConvertTest, OnlyProfileModesThreeAndFourConvert)
{
    const QImage original = Swatches(kColours);
    for (int mode : {0, 1, 2, 3, 4, 5, 9}) {
        m_Qa.lcms_mode = quint8(mode);
        QImage img = original.copy();
        const bool converted = Convert(&img);
        EXPECT_EQ(converted, mode == 3 || mode == 4) << "lcms_mode " << mode;
        EXPECT_EQ(img == original, !converted) << "lcms_mode " << mode;
    }
    EXPECT_TRUE(m_Log.contains("QA lcms mode is 5"));
    EXPECT_TRUE(m_Log.contains("g_load_clut is 0"));
}

TEST_F(ColourConvertTest, IccModeTwoLeavesTheImage)
{
    g_AppConfig.m_iIccMode = ICC_MODE_OFF;
    QImage img = Swatches(kColours);
    const QImage original = img.copy();
    EXPECT_FALSE(Convert(&img));
    EXPECT_EQ(img, original);
}

TEST_F(ColourConvertTest, MissingOrUnusableProfilesLeaveTheImage)
{
    const QImage original = Swatches(kColours);
    struct Case {
        const char *file;
        QByteArray bytes;   // empty: remove the file
    } cases[] = {
        {"/home/root/icc/default/tavo_plain_normal.icm", QByteArray()},
        {"/home/root/icc/default/tavo_inputv4.icc", QByteArray()},
        {"/home/root/icc/default/tavo_plain_normal.icm", QByteArray("not a profile")},
        {"/home/root/icc/default/tavo_inputv4.icc", QByteArray(600, '\0')},
    };
    for (const Case &c : cases) {
        InstallIccProfiles(m_Root);
        QFile::remove(m_Root.file(c.file));
        if (!c.bytes.isEmpty())
            m_Root.write(c.file, c.bytes);
        m_Log.clear();
        QImage img = original.copy();
        EXPECT_FALSE(Convert(&img)) << c.file;
        EXPECT_EQ(img, original) << c.file;
        EXPECT_TRUE(m_Log.contains("Skip Copy using Conv Buffer!")) << c.file;
    }
}

TEST_F(ColourConvertTest, AProfileReplacedUnderItsNameTakesEffectOnTheNextPage)
{
    // The transform is kept from page to page while its files stay the
    // same; a file copied over the output profile is another profile.
    const QImage original = Swatches(kColours);
    QImage normal = original.copy();
    ASSERT_TRUE(Convert(&normal));
    QImage again = original.copy();
    ASSERT_TRUE(Convert(&again));
    EXPECT_EQ(again, normal);

    const QString target = m_Root.file("/home/root/icc/default/tavo_plain_normal.icm");
    ASSERT_TRUE(QFile::remove(target));
    ASSERT_TRUE(QFile::copy(m_Root.file("/home/root/icc/default/tavo_glossy_draft.icm"), target));
    QImage replaced = original.copy();
    ASSERT_TRUE(Convert(&replaced));
    m_Opt.PaperKinds = 3;
    m_Opt.PrintQuality = 1;
    QImage glossyDraft = original.copy();
    ASSERT_TRUE(Convert(&glossyDraft));
    EXPECT_NE(replaced, normal);
    EXPECT_EQ(replaced, glossyDraft);
}

TEST_F(ColourConvertTest, ProfilesByEditionAndOlderMode)
{
    // Edition 5 reads the v2 input profile, the others the v4 one.
    QFile::remove(m_Root.file("/home/root/icc/default/tavo_inputv4.icc"));
    QImage img = Swatches(kColours);
    EXPECT_FALSE(Convert(&img));
    g_AppConfig.m_iVendor = ICC_VENDOR_INPUT_V2;
    EXPECT_TRUE(Convert(&img));

    // The older colour mode converts from sRGB into "tavolin.icm", even
    // when the media profile is missing.
    InstallIccProfiles(m_Root);
    g_AppConfig.m_iVendor = 0;
    QFile::remove(m_Root.file("/home/root/icc/default/tavo_plain_normal.icm"));
    m_Qa.qa[QA_OLD_COLOUR_MODE] = 1;
    m_Log.clear();
    img = Swatches(kColours);
    EXPECT_TRUE(Convert(&img));
    EXPECT_TRUE(m_Log.contains("Old Color Profile applied..."));
    EXPECT_TRUE(m_Log.contains("Select ICC File /home/root/icc/default/tavolin.icm"));
}

// A 600-dpi page takes our media profile's twin measured on 600-dpi dots
// when the folder holds it; the user's profile and the older colour mode's
// serve both resolutions.
TEST_F(ColourConvertTest, At600DpiOurMediaProfilesTwinIsTaken)
{
    EXPECT_EQ(ProfileFor600Dpi(QStringLiteral("/a.b/tavo_plain_high.icm")),
              QStringLiteral("/a.b/tavo_plain_high_600dpi.icm"));
    EXPECT_EQ(ProfileFor600Dpi(QStringLiteral("/a.b/custom")), QStringLiteral("/a.b/custom_600dpi"));
    const QString dir = QStringLiteral(ICC_DEFAULT_DIR);
    const struct {
        const char *name;
        int dpi, iccMode, older;
        bool twins;         // the 600-dpi twins are installed
        const char *chosen;
    } cases[] = {
        {"600 dpi", 1, 0, 0, true, "tavo_plain_normal_600dpi.icm"},
        {"300 dpi", 0, 0, 0, true, "tavo_plain_normal.icm"},
        {"no twin installed", 1, 0, 0, false, "tavo_plain_normal.icm"},
        {"the user's profile", 1, ICC_MODE_CUSTOM, 0, true, "mine.icc"},
        {"older colour mode", 1, 0, 1, true, "tavolin.icm"},
    };
    for (const auto &c : cases) {
        InstallIccProfiles(m_Root);
        for (const char *name : {"tavo_plain_normal", "mine", "tavolin"}) {
            const QString ext = QString::fromLatin1(name) == QLatin1String("mine") ? ".icc" : ".icm";
            const QString file = m_Root.file(dir + name + ext);
            const QString twin = m_Root.file(ProfileFor600Dpi(dir + name + ext));
            QFile::remove(twin);
            if (!QFile::exists(file)) {
                ASSERT_TRUE(QFile::copy(m_Root.file(dir + "tavo_plain_high.icm"), file));
            }
            if (c.twins) {
                ASSERT_TRUE(QFile::copy(file, twin));
            }
        }
        g_AppConfig.m_iIccMode = c.iccMode;
        g_AppConfig.m_strIccCustom = QStringLiteral("mine.icc");
        m_Qa.qa[QA_OLD_COLOUR_MODE] = quint8(c.older);
        EXPECT_EQ(SelectIccProfiles(m_Opt, m_Qa, c.dpi).output, dir + c.chosen) << c.name;
        QImage img = Swatches(kColours);
        EXPECT_TRUE(ConvertWidthCLUT(&img, m_Opt, m_Qa, c.dpi)) << c.name;
    }
}

// A page converts as the profiles say: every grey and a sample of colours
// print, as the printer's profile predicts them, within 1.5 CIEDE2000 of
// what Little CMS makes of them without cutting any corner (the whole chain
// evaluated for each pixel). Its usual shortcut for 8-bit RGB, a table laid
// out along curves read off the grey axis, put our printer's shadows up to
// 3 L* off and out of order. The yardstick is the colour, not the device
// value: where a device value hardly moves the print (the highlights next to
// paper white, the darkest blues) the exact chain swings several steps
// between neighbouring page values, and any table over the page's values
// lands some steps off there while the print differs by under 1 ΔE00.
TEST_F(ColourConvertTest, APageConvertsAsItsProfilesSay)
{
    std::mt19937 rng(7);
    QList<QRgb> colours;
    for (int v = 0; v < 256; ++v)
        colours.append(qRgb(v, v, v));
    for (int i = 0; i < 512; ++i)
        colours.append(qRgb(int(rng() & 0xFF), int(rng() & 0xFF), int(rng() & 0xFF)));
    for (int quality : {1, 2, 4}) {
        for (bool older : {false, true}) {
            SCOPED_TRACE(quality);
            SCOPED_TRACE(older);
            m_Opt.PrintQuality = quint32(quality);
            m_Qa.qa[QA_OLD_COLOUR_MODE] = older ? 1 : 0;
            QImage img = Swatches(colours);
            ASSERT_TRUE(Convert(&img));
            const IccProfilePair pair = SelectIccProfiles(m_Opt, m_Qa, 0);
            cmsHPROFILE in = older ? cmsCreate_sRGBProfile() : cmsOpenProfileFromFile(qPrintable(m_Root.file(pair.input)), "r");
            cmsHPROFILE out = cmsOpenProfileFromFile(qPrintable(m_Root.file(pair.output)), "r");
            cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
            ASSERT_TRUE(in && out && lab);
            cmsHTRANSFORM exact = cmsCreateTransform(in, TYPE_RGB_8, out, TYPE_RGB_8,
                                                     older ? INTENT_PERCEPTUAL : INTENT_SATURATION,
                                                     (older ? 0 : cmsFLAGS_BLACKPOINTCOMPENSATION) | cmsFLAGS_NOOPTIMIZE);
            cmsHTRANSFORM printed = cmsCreateTransform(out, TYPE_RGB_8, lab, TYPE_Lab_DBL,
                                                       INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
            cmsCloseProfile(in);
            cmsCloseProfile(out);
            cmsCloseProfile(lab);
            ASSERT_TRUE(exact && printed);
            double worst = 0;
            QRgb worstAt = 0;
            for (int i = 0; i < colours.size(); ++i) {
                const quint8 px[3] = {quint8(qRed(colours[i])), quint8(qGreen(colours[i])), quint8(qBlue(colours[i]))};
                quint8 want[3];
                cmsDoTransform(exact, px, want, 1);
                const QRgb got = img.pixel(i, 0);
                const quint8 gotPx[3] = {quint8(qRed(got)), quint8(qGreen(got)), quint8(qBlue(got))};
                cmsCIELab wantLab, gotLab;
                cmsDoTransform(printed, want, &wantLab, 1);
                cmsDoTransform(printed, gotPx, &gotLab, 1);
                const double d = cmsCIE2000DeltaE(&wantLab, &gotLab, 1, 1, 1);
                if (d > worst) {
                    worst = d;
                    worstAt = colours[i];
                }
            }
            cmsDeleteTransform(exact);
            cmsDeleteTransform(printed);
            EXPECT_LE(worst, 1.5) << "page colour " << qRed(worstAt) << "," << qGreen(worstAt) << ","
                                  << qBlue(worstAt);
        }
    }
}

TEST_F(ColourConvertTest, PaddedRowsConvertRowByRow)
{
    // 3 pixels = 9 bytes, padded to 12: padding must not shift later rows.
    QImage img(3, 4, QImage::Format_RGB888);
    img.fill(qRgb(255, 255, 255));
    img.setPixel(2, 3, qRgb(255, 0, 0));
    ASSERT_EQ(img.bytesPerLine(), 12);
    ASSERT_TRUE(Convert(&img));
    EXPECT_EQ(img.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(1, 3), qRgb(255, 255, 255));
    const QRgb red = img.pixel(2, 3);
    EXPECT_GT(qRed(red), 200);      // device red -> cyan: next to none
    EXPECT_LT(qGreen(red), 100);    // green -> magenta: much
    EXPECT_LT(qBlue(red), 120);     // blue -> yellow: much
}

// Drop units of a code: bit 0 of each two-bit field counts 1, bit 1 counts 2.
int DropUnits(quint8 code)
{
    return (code & 3) + ((code >> 2) & 3) + ((code >> 4) & 3) + ((code >> 6) & 3);
}

// Drop units per ink of a converted, halftoned image at 600 dpi normal, in
// the pen's byte order (red last) and its channel order 0: code byte 0 cyan,
// 1 magenta, 2 yellow.
struct Inks {
    long cyan = 0, magenta = 0, yellow = 0;
};

Inks HalftoneInks(QImage img)
{
    for (int y = 0; y < img.height(); ++y) {
        quint8 *px = img.scanLine(y);
        for (int x = 0; x < img.width(); ++x, px += 3)
            std::swap(px[0], px[2]);
    }
    GammaTables gamma;
    MakeGammaTables(1.0f, gamma);
    std::vector<quint8> codes(size_t(img.width()) * img.height() * 3);
    HalftoneImage h;
    h.rgb = img.bits();
    h.width = img.width();
    h.rows = img.height();
    h.bytesPerLine = img.bytesPerLine();
    h.codes = codes.data();
    HalftoneMode mode;
    mode.dpiMode = 1;
    ErrDiffusionFloat(h, mode, gamma, [](int) {}, [] { return 0u; });
    Inks inks;
    for (size_t i = 0; i < codes.size(); i += 3) {
        inks.cyan += DropUnits(codes[i]);
        inks.magenta += DropUnits(codes[i + 1]);
        inks.yellow += DropUnits(codes[i + 2]);
    }
    return inks;
}

TEST_F(ColourConvertTest, OurProfilesPutTheInksWhereTheColoursNeedThem)
{
    auto converted = [this](QRgb colour) {
        QImage img = Solid(32, 32, colour);
        EXPECT_TRUE(Convert(&img));
        return HalftoneInks(img);
    };
    const Inks white = converted(qRgb(255, 255, 255));
    EXPECT_EQ(white.cyan + white.magenta + white.yellow, 0);

    // Black is the printer's black, as much ink as an unconverted black
    // within a tenth; greys balance the inks and take more as they darken.
    const Inks black = converted(qRgb(0, 0, 0));
    const Inks unconvertedBlack = HalftoneInks(Solid(32, 32, qRgb(0, 0, 0)));
    EXPECT_NEAR(black.cyan, unconvertedBlack.cyan, 0.1 * unconvertedBlack.cyan);
    EXPECT_NEAR(black.magenta, unconvertedBlack.magenta, 0.1 * unconvertedBlack.magenta);
    EXPECT_NEAR(black.yellow, unconvertedBlack.yellow, 0.1 * unconvertedBlack.yellow);
    EXPECT_GT(black.cyan, 0);

    double previous = 3.0 * (black.cyan + black.magenta + black.yellow);
    for (int grey = 16; grey < 255; grey += 24) {
        const Inks g = converted(qRgb(grey, grey, grey));
        const double mean = (g.cyan + g.magenta + g.yellow) / 3.0;
        ASSERT_GT(mean, 0) << "grey " << grey;
        for (long ink : {g.cyan, g.magenta, g.yellow})
            EXPECT_LE(std::abs(ink - mean), 0.25 * mean + 3) << "grey " << grey;
        EXPECT_LT(3 * mean, previous) << "grey " << grey;
        previous = 3 * mean;
    }

    // Red is magenta and yellow, green cyan and yellow, blue cyan and magenta.
    const Inks red = converted(qRgb(255, 0, 0));
    EXPECT_GT(red.magenta, 4 * red.cyan);
    EXPECT_GT(red.yellow, 4 * red.cyan);
    const Inks green = converted(qRgb(0, 255, 0));
    EXPECT_GT(green.cyan, 4 * green.magenta);
    EXPECT_GT(green.yellow, 4 * green.magenta);
    const Inks blue = converted(qRgb(0, 0, 255));
    EXPECT_GT(blue.cyan, 4 * blue.yellow);
    EXPECT_GT(blue.magenta, 4 * blue.yellow);
}

// Every media name of a quality takes that quality's measured profile, and
// the qualities' profiles are their own: each asks for its own device values
// for a mid grey.
TEST_F(ColourConvertTest, EachQualityHasItsMeasuredProfileForEveryMedia)
{
    // The device values the grey goes out as (two qualities may well ask
    // for the same amount of ink in all, from other device values).
    auto sentOf = [this](int kind, int quality) {
        m_Opt.PaperKinds = quint32(kind);
        m_Opt.PrintQuality = quint32(quality);
        QImage img = Solid(32, 32, qRgb(128, 128, 128));
        EXPECT_TRUE(Convert(&img));
        return img.pixel(16, 16) & 0xffffffu;
    };
    for (int quality : {1, 2, 4})
        for (int kind : {2, 3, 4})
            EXPECT_EQ(sentOf(kind, quality), sentOf(1, quality)) << "kind " << kind << " quality " << quality;
    EXPECT_NE(sentOf(1, 1), sentOf(1, 2));
    EXPECT_NE(sentOf(1, 1), sentOf(1, 4));
    EXPECT_NE(sentOf(1, 2), sentOf(1, 4));
}

}  // namespace
