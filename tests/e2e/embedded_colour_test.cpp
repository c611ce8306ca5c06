// A photo whose pixels are in a wide-gamut space (ProPhoto's primaries,
// gamma 1.8) and carry that profile, in a PNG's iCCP chunk and in a JPEG's
// APP2 segment, sent from a host to port 9100: each prints the colours of
// its sRGB twin (the same colours in sRGB, no profile), measured on the
// pieces. Each file's line of figures is printed ("corpus: ...").
#include "picture_fixtures.h"
#include "printed_picture.h"

#include <QBuffer>

#include <cmath>

#include <lcms2.h>

namespace {

using printcheck::Lab;

// The photo: four areas of 60 pixels square, colours a camera sees often.
constexpr int kArea = 60;
const struct {
    const char *name;
    QRgb srgb;
} kAreas[4] = {
    {"skin", qRgb(214, 160, 128)},
    {"sky", qRgb(96, 148, 208)},
    {"foliage", qRgb(84, 138, 58)},
    {"warm grey", qRgb(142, 130, 118)},
};

QImage Photo(const QRgb colours[4])
{
    QImage image(2 * kArea, 2 * kArea, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, colours[(y / kArea) * 2 + x / kArea]);
    return image;
}

// A ProPhoto-like profile: its primaries, the D50 white, gamma 1.8.
QByteArray WideGamutProfile()
{
    const cmsCIExyY white = {0.3457, 0.3585, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.7347, 0.2653, 1.0}, {0.1596, 0.8404, 1.0}, {0.0366, 0.0001, 1.0}};
    cmsToneCurve *gamma = cmsBuildGamma(nullptr, 1.8);
    cmsToneCurve *curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(gamma);
    QByteArray bytes;
    cmsUInt32Number size = 0;
    if (profile && cmsSaveProfileToMem(profile, nullptr, &size) && size > 0) {
        bytes.resize(int(size));
        if (!cmsSaveProfileToMem(profile, bytes.data(), &size))
            bytes.clear();
    }
    if (profile)
        cmsCloseProfile(profile);
    return bytes;
}

// The sRGB colours in the profile's space.
bool InProfile(const QByteArray &icc, const QRgb srgb[4], QRgb out[4])
{
    cmsHPROFILE from = cmsCreate_sRGBProfile();
    cmsHPROFILE to = cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size()));
    cmsHTRANSFORM t = from && to ? cmsCreateTransform(from, TYPE_RGB_8, to, TYPE_RGB_8,
                                                       INTENT_RELATIVE_COLORIMETRIC, 0)
                                 : nullptr;
    if (t) {
        for (int i = 0; i < 4; ++i) {
            const cmsUInt8Number in[3] = {cmsUInt8Number(qRed(srgb[i])), cmsUInt8Number(qGreen(srgb[i])),
                                          cmsUInt8Number(qBlue(srgb[i]))};
            cmsUInt8Number o[3];
            cmsDoTransform(t, in, o, 1);
            out[i] = qRgb(o[0], o[1], o[2]);
        }
        cmsDeleteTransform(t);
    }
    if (to)
        cmsCloseProfile(to);
    if (from)
        cmsCloseProfile(from);
    return t != nullptr;
}

QByteArray Png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Each area's mean colour on the piece, 1 mm (12 pixels) in from its edges,
// and the whole photo's (the mean of the four areas' reflectances).
struct PhotoColours {
    Lab area[4];
    Lab whole;
    bool found = false;
};

PhotoColours Measure(const QImage &piece)
{
    PhotoColours out;
    if (piece.isNull())
        return out;
    const QRect box = printed::InkedBox(piece);
    const QSize size(2 * kArea, 2 * kArea);
    out.found = std::abs(double(box.width()) / size.width() - 2.0) < 0.1
                && std::abs(double(box.height()) / size.height() - 2.0) < 0.1;
    // the four areas are the same size: the whole photo's reflectance is
    // the mean of theirs
    double whole[3] = {0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        const QRect area((i % 2) * kArea + 12, (i / 2) * kArea + 12, kArea - 24, kArea - 24);
        double linear[3];
        printed::MeanLinear(piece, printed::PieceArea(box, size, area), linear);
        out.area[i] = printcheck::LinearToLab(linear);
        for (int k = 0; k < 3; ++k)
            whole[k] += linear[k] / 4.0;
    }
    out.whole = printcheck::LinearToLab(whole);
    return out;
}

TEST(EmbeddedColour, AWideGamutPhotoPrintsTheColoursOfItsSrgbTwin)
{
    const QByteArray profile = WideGamutProfile();
    ASSERT_FALSE(profile.isEmpty());
    QRgb srgb[4], wide[4];
    for (int i = 0; i < 4; ++i)
        srgb[i] = kAreas[i].srgb;
    ASSERT_TRUE(InProfile(profile, srgb, wide));
    const QImage twin = Photo(srgb), photo = Photo(wide);

    CPrinterRig rig(printed::RigOptions());
    ASSERT_TRUE(rig.start()) << rig.why();
    size_t next = rig.pieces().size();

    const printed::Sent twinSent = printed::Send(rig, "photo-srgb.png", Png(twin), &next);
    ASSERT_EQ(twinSent.status, 0) << rig.why();
    const PhotoColours reference = Measure(printed::Piece(twinSent));
    ASSERT_TRUE(reference.found) << "the sRGB photo is not found on its piece " << twinSent.piece;
    printed::PrintCase("host", "PNG photo, sRGB (no profile)", "photo-srgb.png", twinSent,
                       "mean " + printed::LabText(reference.whole));

    const struct {
        const char *kind;
        const char *file;
        QByteArray bytes;
    } files[] = {
        {"PNG photo, wide-gamut iCCP", "photo-prophoto.png", PngWithProfile(photo, profile)},
        {"JPEG photo, wide-gamut APP2", "photo-prophoto.jpg", JpegWithProfile(photo, profile)},
    };
    for (const auto &f : files) {
        SCOPED_TRACE(f.file);
        ASSERT_FALSE(f.bytes.isEmpty());
        const printed::Sent sent = printed::Send(rig, f.file, f.bytes, &next);
        EXPECT_EQ(sent.status, 0) << rig.why();
        const PhotoColours colours = Measure(printed::Piece(sent));
        EXPECT_TRUE(colours.found) << "the photo is not found on its piece " << sent.piece;
        std::string figure = "mean " + printed::LabText(colours.whole);
        char text[64];
        const double whole = printcheck::DeltaE00(colours.whole, reference.whole);
        std::snprintf(text, sizeof text, ", dE00 %.2f; areas", whole);
        figure += text;
        EXPECT_LT(whole, 3.0) << "the photo's mean colour is not its twin's";
        for (int i = 0; i < 4; ++i) {
            const double de = printcheck::DeltaE00(colours.area[i], reference.area[i]);
            std::snprintf(text, sizeof text, " %s %.2f", kAreas[i].name, de);
            figure += text;
            EXPECT_LT(de, 3.0) << kAreas[i].name << ": " << printed::LabText(colours.area[i]) << " against "
                               << printed::LabText(reference.area[i]);
        }
        printed::PrintCase("host", f.kind, f.file, sent, figure);
    }
}

}  // namespace
