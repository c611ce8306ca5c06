// Pictures of the kinds customers bring, made here, sent from a host to port
// 9100 one after another on one printer and measured on their pieces: what
// a logo leaves transparent is bare paper whatever is stored under it, a
// phone photo stands as its EXIF orientation says, and a JPEG cut short is
// refused while the next file prints. Each file's line of figures is
// printed ("corpus: ...").
#include "picture_fixtures.h"
#include "printed_picture.h"

#include <QBuffer>
#include <QPainter>

#include <functional>

namespace {

using printcheck::Lab;

// A picture made larger, each pixel a square of factor pixels, the colour
// stored under a transparent pixel kept.
QImage Enlarged(const QImage &image, int factor)
{
    QImage out(image.width() * factor, image.height() * factor, image.format());
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            out.setPixel(x, y, image.pixel(x / factor, y / factor));
    return out;
}

// The logo at 12 times its size (192 x 96) under an opaque black title bar
// of 24 rows, by which it is found on the piece. Its columns in fours of
// the small logo: transparent over stored black, transparent over stored
// white, opaque red, black at half alpha.
constexpr int kLogoScale = 12, kTitleRows = 24;
QImage TitledLogo()
{
    const QImage logo = Enlarged(TransparentLogo(), kLogoScale);
    QImage out(logo.width(), logo.height() + kTitleRows, QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            out.setPixel(x, y, y < kTitleRows ? qRgba(0, 0, 0, 255) : logo.pixel(x, y - kTitleRows));
    return out;
}

QByteArray Png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The marked landscape at 6 times its size (240 x 144) in a black frame of
// 3 pixels, so that the piece shows the whole picture's extent.
QImage FramedLandscape()
{
    QImage image = Enlarged(MarkedLandscape(), 6);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    const int w = image.width(), h = image.height(), f = 3;
    painter.drawRect(0, 0, w, f);
    painter.drawRect(0, h - f, w, f);
    painter.drawRect(0, 0, f, h);
    painter.drawRect(w - f, 0, f, h);
    return image;
}

struct Case {
    const char *kind;
    std::string file;
    QByteArray bytes;
    bool prints;
    // checks the piece, returns its figure
    std::function<std::string(const QImage &)> measure;
};

// The logo's areas on the piece, 1 mm (12 pixels) in from each area's edges.
std::string MeasureLogo(const QImage &piece)
{
    const QSize size = TitledLogo().size();
    const QRect box = printed::InkedBox(piece);
    EXPECT_NEAR(double(box.width()) / size.width(), 2.0, 0.1) << "the logo is not found on the piece";
    EXPECT_NEAR(double(box.height()) / size.height(), 2.0, 0.1) << "the logo is not found on the piece";
    auto column = [&](int group) {
        const int x = group * 4 * kLogoScale;
        return printed::MeanLab(piece, printed::PieceArea(box, size, QRect(x + 12, kTitleRows + 12, 4 * kLogoScale - 24,
                                                                           size.height() - kTitleRows - 24)));
    };
    const Lab overBlack = column(0), overWhite = column(1), red = column(2), halfBlack = column(3);
    const Lab grey = printcheck::SrgbToLab(LogoOnPaperAt(12));
    EXPECT_GE(overBlack.L, 95.0) << "transparent over stored black is not bare paper";
    EXPECT_GE(overWhite.L, 95.0) << "transparent over stored white is not bare paper";
    EXPECT_GT(red.a, 30.0) << "the opaque red is not red: " << printed::LabText(red);
    EXPECT_NEAR(halfBlack.L, grey.L, 8.0) << "black at half alpha is not the grey of half the paper";
    return "L* over black " + printed::LabText(overBlack) + ", over white " + printed::LabText(overWhite)
           + ", half alpha " + printed::LabText(halfBlack) + " (grey " + printed::LabText(grey) + "), red "
           + printed::LabText(red);
}

// The photo's extent and which of its corners are red, 10 to 38 of its
// pixels in from both edges (the mark is 48 pixels square inside a frame of 3).
std::string MeasureOrientation(const QImage &piece)
{
    const QRect box = printed::InkedBox(piece);
    const double aspect = double(box.height()) / box.width();
    const int shortSide = qMin(box.width(), box.height());
    const int in = shortSide * 10 / 144, side = shortSide * 28 / 144;
    const struct {
        PictureCorner corner;
        const char *name;
        QRect area;
    } corners[] = {
        {TOP_LEFT, "top left", QRect(box.left() + in, box.top() + in, side, side)},
        {TOP_RIGHT, "top right", QRect(box.right() - in - side, box.top() + in, side, side)},
        {BOTTOM_LEFT, "bottom left", QRect(box.left() + in, box.bottom() - in - side, side, side)},
        {BOTTOM_RIGHT, "bottom right", QRect(box.right() - in - side, box.bottom() - in - side, side, side)},
    };
    QList<PictureCorner> red;
    std::string names;
    for (const auto &c : corners) {
        const Lab lab = printed::MeanLab(piece, c.area);
        if (lab.a > 30.0 && lab.L < 80.0) {
            red << c.corner;
            names += std::string(names.empty() ? "" : ", ") + c.name;
        }
    }
    EXPECT_NEAR(aspect, 240.0 / 144.0, 0.1) << "the photo does not stand upright (portrait)";
    EXPECT_EQ(red, QList<PictureCorner>{TOP_RIGHT}) << "the mark is not in the top right corner";
    char text[128];
    std::snprintf(text, sizeof text, "aspect %.2f (%d x %d dots), mark: %s", aspect, box.width(), box.height(),
                  names.empty() ? "none" : names.c_str());
    return text;
}

TEST(PictureCorpus, PicturesFromAHostPrintAsTheyLookOnAScreenOrAreRefused)
{
    CPrinterRig rig(printed::RigOptions());
    ASSERT_TRUE(rig.start()) << rig.why();

    const QByteArray upright = JpegWithOrientation(FramedLandscape(), 1);
    ASSERT_FALSE(upright.isEmpty());
    const std::vector<Case> cases = {
        {"PNG logo, alpha over stored black", "logo.png", Png(TitledLogo()), true, MeasureLogo},
        // the next file prints after it
        {"JPEG cut short (60 %)", "cut-short.jpg", upright.left(upright.size() * 6 / 10), false, nullptr},
        {"JPEG, EXIF orientation 6", "phone-photo.jpg", JpegWithOrientation(FramedLandscape(), 6), true,
         MeasureOrientation},
    };

    size_t next = rig.pieces().size();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_FALSE(c.bytes.isEmpty());
        const printed::Sent sent = printed::Send(rig, c.file, c.bytes, &next);
        std::string figure;
        if (c.prints) {
            EXPECT_EQ(sent.status, 0) << rig.why();
            const QImage piece = printed::Piece(sent);
            EXPECT_FALSE(piece.isNull()) << "no piece: " << rig.why();
            if (!piece.isNull())
                figure = c.measure(piece);
        } else {
            EXPECT_EQ(sent.status, 1) << "printed, not refused";
            EXPECT_NE(sent.err.find("cut short"), std::string::npos) << sent.err;
            // pagesend's own line, not the platform's notes
            const size_t at = sent.err.find("pagesend:");
            figure = at == std::string::npos ? std::string() : sent.err.substr(at, sent.err.find('\n', at) - at);
        }
        printed::PrintCase("host", c.kind, c.file, sent, figure);
    }

    // a refused file left no piece behind
    ASSERT_TRUE(pollUntil([&] { return rig.block()->status.print_selected == 0; }, 60000, 10));
    EXPECT_EQ(rig.pieces().size(), next);
}

}  // namespace
