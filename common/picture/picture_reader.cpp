#include "picture_reader.h"

#include <QImageReader>
#include <QPixelFormat>

#include <algorithm>
#include <cmath>

#include "picture_colour.h"
#include "protocol.h"

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

uint64_t WireBytes(const QSize& size)
{
    return ImageRowBytes(uint32_t(size.width())) * uint64_t(size.height());
}

// Bytes a decoded pixel takes: Qt decodes to 32 bits a pixel or more (64 for
// 16-bit samples); an indexed picture is counted as if it were turned into
// 32 bits, as most of them are before they print.
uint64_t DecodedPixelBytes(QImage::Format format)
{
    if (format == QImage::Format_Invalid)
        return 4;
    const uint64_t bits = QImage::toPixelFormat(format).bitsPerPixel();
    return std::max<uint64_t>(4, (bits + 7) / 8);
}

// The size a format decodes at when asked for `target` from `source`: JPEG
// scales by 1/2, 1/4 or 1/8 while it decodes (never below the target), SVG
// draws at the target; every other format decodes whole.
QSize DecodedSize(const QByteArray& format, const QSize& source, const QSize& target)
{
    if (target == source)
        return source;
    if (format == "svg" || format == "svgz")
        return target;
    if (format == "jpeg" || format == "jpg") {
        for (int denom : {8, 4, 2}) {
            const QSize scaled((source.width() + denom - 1) / denom, (source.height() + denom - 1) / denom);
            if (scaled.width() >= target.width() && scaled.height() >= target.height())
                return scaled;
        }
    }
    return source;
}

// The picture in sRGB, as the wire carries it, from the colour its file
// says it is in; a profile that cannot be used leaves it as sRGB.
QImage InSrgb(QImageReader& reader, QImage image)
{
    QString why;
    if (PictureToSrgb(image, PictureProfile(reader, image), &why) < 0)
        qWarning("%s: %s; the picture is taken as sRGB", qPrintable(reader.fileName()), qPrintable(why));
    return image;
}

QImage Refuse(QString* why, const QString& text, bool* tooLarge = nullptr)
{
    if (why != nullptr)
        *why = text;
    if (tooLarge != nullptr)
        *tooLarge = true;
    return QImage();
}

}  // namespace

QSize FitPageWidth(const QSize& size, int maxWidth)
{
    if (maxWidth <= 0 || size.width() <= maxWidth)
        return size;
    const double h = std::round(double(size.height()) * maxWidth / size.width());
    return QSize(maxWidth, std::max(1, int(std::min(h, double(INT32_MAX)))));
}

QString PageSizeRefusal(const QSize& size)
{
    if (size.width() <= 0 || size.height() <= 0)
        return QStringLiteral("The picture has no pixels.");
    const uint64_t bytes = WireBytes(size);
    if (bytes <= IMAGE_MAX_BYTES)
        return QString();
    return QStringLiteral("The picture is too large to print: %1 x %2 pixels take %3 MiB, "
                          "the printer takes pages of up to %4 MiB.")
        .arg(size.width())
        .arg(size.height())
        .arg(bytes / kMiB, 0, 'f', 0)
        .arg(IMAGE_MAX_BYTES / kMiB, 0, 'f', 0);
}

QImage ReadPagePicture(QImageReader& reader, int maxWidth, QString* why, bool* tooLarge)
{
    if (tooLarge != nullptr)
        *tooLarge = false;
    const QSize source = reader.size();
    if (!source.isValid()) {
        // The size is known only once the pixels are: decode, then check.
        QImage image = reader.read();
        if (image.isNull())
            return Refuse(why, QStringLiteral("Cannot read the picture: %1").arg(reader.errorString()));
        const QSize fitted = FitPageWidth(image.size(), maxWidth);
        const QString refusal = PageSizeRefusal(fitted);
        if (!refusal.isEmpty())
            return Refuse(why, refusal, tooLarge);
        if (fitted != image.size())
            image = image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return InSrgb(reader, std::move(image));
    }

    // What prints is the picture as it is shown, turned when the reader turns it.
    const bool turned = reader.autoTransform() && (reader.transformation() & QImageIOHandler::TransformationRotate90);
    const QSize shown = turned ? source.transposed() : source;
    const QSize printed = FitPageWidth(shown, maxWidth);
    const QString refusal = PageSizeRefusal(printed);
    if (!refusal.isEmpty())
        return Refuse(why, refusal, tooLarge);

    const QSize target = turned ? printed.transposed() : printed;
    const QSize decoded = DecodedSize(reader.format().toLower(), source, target);
    const uint64_t cost = uint64_t(decoded.width()) * uint64_t(decoded.height()) * DecodedPixelBytes(reader.imageFormat());
    if (cost > PICTURE_DECODE_BYTES_MAX)
        return Refuse(why, QStringLiteral("The picture is too large to read: %1 x %2 pixels; "
                                          "at most %3 million pixels can be read in this format.")
                               .arg(source.width())
                               .arg(source.height())
                               .arg(PICTURE_DECODE_BYTES_MAX / DecodedPixelBytes(reader.imageFormat()) / 1000000),
                      tooLarge);

    // Qt's reader would turn CMYK samples into RGB without their profile.
    bool cmyk = false;
    QString cmykWhy;
    const QImage converted = ReadProfiledCmykJpeg(reader, target, &cmyk, &cmykWhy);
    if (cmyk) {
        if (converted.isNull())
            return Refuse(why, QStringLiteral("Cannot read the picture: %1").arg(cmykWhy));
        return converted;
    }

    if (target != source)
        reader.setScaledSize(target);
    const QImage image = reader.read();
    if (image.isNull())
        return Refuse(why, QStringLiteral("Cannot read the picture: %1").arg(reader.errorString()));
    return InSrgb(reader, image);
}

QImage ReadPagePicture(const QString& file, int maxWidth, QString* why, bool* tooLarge)
{
    QImageReader reader(file);
    reader.setAutoTransform(true);
    return ReadPagePicture(reader, maxWidth, why, tooLarge);
}
