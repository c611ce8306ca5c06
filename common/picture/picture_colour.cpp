/*
 * Converts pictures into sRGB through lcms2, using the ICC profile the file carries.
 * PictureProfile finds that profile, from Qt's colour space or by reading a PNG's iCCP chunk with
 * zlib. PictureToSrgb then converts the pixels in place, or only the colour table of an indexed
 * picture. CMYK and YCCK JPEGs with a CMYK profile skip Qt's reader: libjpeg reads them straight
 * from the QIODevice. Each libjpeg step is guarded by setjmp, and the decoded rows are transformed
 * to sRGB, scaled and turned upright. Both functions that read the device return it to the
 * position they found it at.
 */
#include "picture_colour.h"

#include <QColorSpace>
#include <QImageReader>
#include <QIODevice>
#include <QTransform>
#include <QVector>
#include <QtEndian>

#include <lcms2.h>
#include <zlib.h>

#include <csetjmp>
#include <memory>

#include <jpeglib.h>

namespace {

constexpr cmsUInt32Number kIntent = INTENT_RELATIVE_COLORIMETRIC;
// cmsFLAGS_COPY_ALPHA carries the extra channel of the four-byte layouts through the transform, so
// alpha survives the in-place conversion.
constexpr cmsUInt32Number kFlags = cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_COPY_ALPHA;

// No profile a picture carries is this large; a larger iCCP chunk is not
// inflated.
constexpr qint64 kProfileBytesMax = 4 << 20;

// lcms2 handles are plain void pointers, so these deleters let unique_ptr own them;
// std::unique_ptr never calls a deleter on null.
struct ProfileCloser {
    void operator()(void* p) const { cmsCloseProfile(p); }
};
struct TransformDeleter {
    void operator()(void* t) const { cmsDeleteTransform(t); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;
using Transform = std::unique_ptr<void, TransformDeleter>;

// sRGB's tone curve, for the grey pictures that stay grey.
Profile GreySrgb()
{
    // Parametric curve type 4 is Y = (aX + b)^g for X >= d and Y = cX below it; these are sRGB's g
    // = 2.4, a, b, c and threshold d.
    const cmsFloat64Number srgb[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, srgb);
    // The curve is freed right after, so the profile must not depend on this copy of it.
    Profile p(cmsCreateGrayProfile(cmsD50_xyY(), curve));
    cmsFreeToneCurve(curve);
    return p;
}

// A transform from `source` to sRGB between pixels of `format` (grey to
// grey, anything else to RGB of the same layout), or null.
Transform ToSrgb(cmsHPROFILE source, cmsUInt32Number inFormat, cmsUInt32Number outFormat)
{
    // The target profile lives only until the transform is built; lcms2 transforms do not need
    // their profiles afterwards.
    const Profile target(T_COLORSPACE(outFormat) == PT_GRAY ? GreySrgb() : Profile(cmsCreate_sRGBProfile()));
    if (!target)
        return Transform();
    return Transform(cmsCreateTransform(source, inFormat, target.get(), outFormat, kIntent, kFlags));
}

// The lcms2 layout of a QImage format that is converted in place.
cmsUInt32Number PixelLayout(QImage::Format format)
{
    switch (format) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
        // RGB32 and ARGB32 pixels are 32-bit words 0xAARRGGBB, which lie in memory as B, G, R, A
        // on a little-endian machine.
        return Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? TYPE_BGRA_8 : TYPE_ARGB_8;
    case QImage::Format_RGB888: return TYPE_RGB_8;
    case QImage::Format_BGR888: return TYPE_BGR_8;
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888: return TYPE_RGBA_8;
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64: return TYPE_RGBA_16;
    case QImage::Format_Grayscale8: return TYPE_GRAY_8;
    case QImage::Format_Grayscale16: return TYPE_GRAY_16;
    // 0 marks a format that cannot be converted in place; InPlaceFormat then picks a 32-bit one.
    default: return 0;
    }
}

// The format `picture` is turned into so that a profile of `space` converts
// it in place: premultiplied colour is not colour, grey stays grey only
// under a grey profile.
QImage::Format InPlaceFormat(const QImage& picture, cmsColorSpaceSignature space)
{
    const QImage::Format format = picture.format();
    const bool grey = format == QImage::Format_Grayscale8 || format == QImage::Format_Grayscale16;
    if (grey)
        return space == cmsSigGrayData ? format : QImage::Format_RGB32;
    switch (format) {
    case QImage::Format_ARGB32_Premultiplied: return QImage::Format_ARGB32;
    case QImage::Format_RGBA8888_Premultiplied: return QImage::Format_RGBA8888;
    case QImage::Format_RGBA64_Premultiplied: return QImage::Format_RGBA64;
    default: break;
    }
    if (PixelLayout(format) != 0)
        return format;
    // For example, a 1-bit Format_Mono picture has layout 0 and becomes RGB32, or ARGB32 when it
    // has alpha.
    return picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
}

int Fail(QString* why, const QString& text)
{
    if (why != nullptr)
        *why = text;
    // Returns -1 so that callers can return the result directly as PictureToSrgb's failure code.
    return -1;
}

// An indexed picture's colours are its table: only the table is converted.
int TableToSrgb(QImage& picture, cmsHPROFILE source, QString* why)
{
    QVector<QRgb> table = picture.colorTable();
    // A grey profile converts each entry as one grey sample; any other profile converts the
    // entries as BGRA/ARGB words, the same layout as RGB32.
    const bool grey = cmsGetColorSpace(source) == cmsSigGrayData;
    const cmsUInt32Number layout = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? TYPE_BGRA_8 : TYPE_ARGB_8;
    const Transform t = grey ? ToSrgb(source, TYPE_GRAY_8, TYPE_GRAY_8) : ToSrgb(source, layout, layout);
    if (!t)
        return Fail(why, QStringLiteral("the profile does not describe the picture's colours"));
    if (grey) {
        for (QRgb& entry : table) {
            // Grey table entries have equal channels, so green stands for all three. The converted
            // value is written back to red, green and blue, and alpha is kept.
            cmsUInt8Number v = cmsUInt8Number(qGreen(entry));
            cmsDoTransform(t.get(), &v, &v, 1);
            entry = qRgba(v, v, v, qAlpha(entry));
        }
    } else {
        // QRgb entries are contiguous 32-bit words, so the whole table is converted in one call.
        cmsDoTransform(t.get(), table.data(), table.data(), cmsUInt32Number(table.size()));
    }
    picture.setColorTable(table);
    return 1;
}

// A PNG's iCCP chunk, inflated: read before the first IDAT from the start of
// `device`, whose position is kept.
QByteArray PngProfile(QIODevice* device)
{
    // A sequential device cannot seek back to the signature, so no profile is looked for.
    if (device == nullptr || device->isSequential())
        return QByteArray();
    const qint64 start = device->pos();
    QByteArray icc;
    if (device->seek(0) && device->read(8) == QByteArray("\x89PNG\r\n\x1a\n", 8)) {
        for (;;) {
            const QByteArray head = device->read(8);
            if (head.size() != 8)
                break;
            // A chunk starts with a 4-byte big-endian data length and a 4-byte type, and its data
            // is followed by a 4-byte CRC; hence the +4 when a chunk is stepped over.
            const quint32 length = qFromBigEndian<quint32>(head.constData());
            const QByteArray type = head.mid(4);
            // iCCP precedes the image data, so the search ends at the first IDAT. A length above 4
            // MiB is refused before anything is read.
            if (type == "IDAT" || type == "IEND" || length > quint32(kProfileBytesMax))
                break;
            if (type != "iCCP") {
                if (!device->seek(device->pos() + qint64(length) + 4))
                    break;
                continue;
            }
            const QByteArray body = device->read(length);
            // name, NUL, compression method 0, zlib stream
            const int nul = body.indexOf('\0');
            // The profile name is at least one byte, so the NUL lies at index 1 or later. At least
            // the compression method byte must follow it, and only method 0 (zlib) is accepted.
            if (nul < 1 || nul + 2 > body.size() || body[nul + 1] != 0)
                break;
            z_stream z{};
            if (inflateInit(&z) != Z_OK)
                break;
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.constData() + nul + 2));
            z.avail_in = uInt(body.size() - nul - 2);
            QByteArray out(int(kProfileBytesMax), '\0');
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = uInt(out.size());
            // The output buffer is fixed at 4 MiB. Z_STREAM_END comes only when the whole stream
            // fits; otherwise no profile is returned.
            if (inflate(&z, Z_FINISH) == Z_STREAM_END)
                icc = out.left(int(z.total_out));
            inflateEnd(&z);
            break;
        }
    }
    // The position is restored on every path, found or not, so the image reader's device is left
    // as it was.
    device->seek(start);
    return icc;
}

// The picture as the reader's autoTransform would turn it.
QImage Upright(QImage image, QImageIOHandler::Transformations turn)
{
    if (turn == QImageIOHandler::TransformationNone)
        return image;
    // Qt's 180 and 270 transformations are combinations of the mirror, flip and rotate-90 flags.
    // Mirroring first and then turning by 90 degrees produces all eight orientations.
    image = image.mirrored(turn & QImageIOHandler::TransformationMirror, turn & QImageIOHandler::TransformationFlip);
    if (turn & QImageIOHandler::TransformationRotate90)
        image = image.transformed(QTransform().rotate(90));
    return image;
}

// libjpeg reading a QIODevice in blocks; errors jump back to the call.
struct JpegReader {
    jpeg_decompress_struct Info;
    jpeg_error_mgr Errors;
    jpeg_source_mgr Source;
    std::jmp_buf Jump;
    // Filled by JpegFail before it jumps, so that the caller can report libjpeg's error after the
    // jump.
    char Message[JMSG_LENGTH_MAX];
    QIODevice* Device;
    // Input buffer handed to libjpeg by JpegFill; 16 KiB are read from the device per refill.
    JOCTET Block[16384];
};

void JpegFail(j_common_ptr info)
{
    // The reader is reached through client_data, which ReadProfiledCmykJpeg points at it.
    JpegReader* r = reinterpret_cast<JpegReader*>(info->client_data);
    (*info->err->format_message)(info, r->Message);
    std::longjmp(r->Jump, 1);
}

// Warnings are dropped, and the decode goes on.
void JpegQuiet(j_common_ptr, int) {}

void JpegStart(j_decompress_ptr) {}

boolean JpegFill(j_decompress_ptr info)
{
    JpegReader* r = reinterpret_cast<JpegReader*>(info->client_data);
    const qint64 n = r->Device->read(reinterpret_cast<char*>(r->Block), sizeof r->Block);
    if (n <= 0) {
        // The file ends early: libjpeg fills the rest as it does for any
        // cut-short JPEG (the senders look at the file's end themselves).
        r->Block[0] = 0xFF;
        // A two-byte end-of-image marker is supplied in place of the missing data, so that libjpeg
        // finishes the image.
        r->Block[1] = JPEG_EOI;
        r->Source.bytes_in_buffer = 2;
    } else {
        r->Source.bytes_in_buffer = size_t(n);
    }
    r->Source.next_input_byte = r->Block;
    return TRUE;
}

void JpegSkip(j_decompress_ptr info, long count)
{
    while (count > 0) {
        // The skip crosses past the buffered bytes: those are used up and the buffer is refilled
        // until the count is met.
        if (long(info->src->bytes_in_buffer) >= count) {
            info->src->next_input_byte += count;
            info->src->bytes_in_buffer -= size_t(count);
            return;
        }
        count -= long(info->src->bytes_in_buffer);
        info->src->bytes_in_buffer = 0;
        JpegFill(info);
    }
}

void JpegEnd(j_decompress_ptr) {}

// Each libjpeg step in a function of its own, with nothing to unwind when
// libjpeg jumps out of it.
bool JpegHeader(JpegReader& r)
{
    // setjmp returns nonzero when JpegFail jumps back. Each step sets Jump afresh, so an error
    // returns to the step that raised it.
    if (setjmp(r.Jump))
        return false;
    // APP2 markers must be saved before the header is read; jpeg_read_icc_profile assembles the
    // profile from them.
    jpeg_save_markers(&r.Info, JPEG_APP0 + 2, 0xFFFF);
    return jpeg_read_header(&r.Info, TRUE) == JPEG_HEADER_OK;
}

bool JpegIccProfile(JpegReader& r, JOCTET** icc, unsigned* length)
{
    if (setjmp(r.Jump))
        return false;
    // On success libjpeg allocates the profile with malloc; the caller frees it with std::free.
    return jpeg_read_icc_profile(&r.Info, icc, length);
}

bool JpegStartCmyk(JpegReader& r, unsigned denom)
{
    if (setjmp(r.Jump))
        return false;
    // libjpeg turns YCCK samples into CMYK, giving four bytes per pixel.
    r.Info.out_color_space = JCS_CMYK;
    r.Info.scale_num = 1;
    r.Info.scale_denom = denom;
    return jpeg_start_decompress(&r.Info);
}

bool JpegRow(JpegReader& r, JSAMPROW row)
{
    if (setjmp(r.Jump))
        return false;
    return jpeg_read_scanlines(&r.Info, &row, 1) == 1;
}

}  // namespace

int PictureToSrgb(QImage& picture, const QByteArray& icc, QString* why)
{
    if (picture.isNull() || icc.isEmpty())
        return 0;
    const Profile source(cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size())));
    if (!source)
        return Fail(why, QStringLiteral("its colour profile cannot be read"));
    const cmsColorSpaceSignature space = cmsGetColorSpace(source.get());
    if (space != cmsSigRgbData && space != cmsSigGrayData)
        return Fail(why, QStringLiteral("its colour profile is not for RGB or grey pixels"));
    // An indexed picture keeps its format; only its colour table is converted.
    if (picture.format() == QImage::Format_Indexed8)
        return TableToSrgb(picture, source.get(), why);

    const QImage::Format format = InPlaceFormat(picture, space);
    const cmsUInt32Number layout = PixelLayout(format);
    const bool greyPixels = T_COLORSPACE(layout) == PT_GRAY;
    // Grey layouts arise only under a grey profile, because InPlaceFormat widens grey pixels
    // otherwise. So the one mismatch is a grey profile on a colour picture.
    if (greyPixels != (space == cmsSigGrayData))
        return Fail(why, QStringLiteral("its colour profile is for grey pixels, the picture has colour"));
    // The transform is built before the pixels are converted, so a profile lcms2 rejects leaves
    // the picture untouched.
    const Transform t = ToSrgb(source.get(), layout, layout);
    if (!t)
        return Fail(why, QStringLiteral("its colour profile cannot be used for a conversion"));
    if (format != picture.format())
        picture.convertTo(format);
    if (picture.isNull())
        return Fail(why, QStringLiteral("no memory to convert its colours"));
    for (int y = 0; y < picture.height(); ++y) {
        uchar* row = picture.scanLine(y);
        cmsDoTransform(t.get(), row, row, cmsUInt32Number(picture.width()));
    }
    // setColorSpace only tags the image and converts nothing; the pixels are already sRGB.
    picture.setColorSpace(QColorSpace(QColorSpace::SRgb));
    return 1;
}

QByteArray PictureProfile(QImageReader& reader, const QImage& picture)
{
    const QColorSpace space = picture.colorSpace();
    // Qt's own sRGB needs no conversion, so it yields no profile.
    if (space.isValid())
        return space == QColorSpace(QColorSpace::SRgb) ? QByteArray() : space.iccProfile();
    // Qt keeps the bytes of a JPEG's profile it cannot parse, not a PNG's.
    const QByteArray kept = space.iccProfile();
    if (!kept.isEmpty())
        return kept;
    // (The reader no longer names its format once it has read.)
    return PngProfile(reader.device());
}

QImage ReadProfiledCmykJpeg(QImageReader& reader, const QSize& target, bool* handled, QString* why)
{
    *handled = false;
    const QByteArray format = reader.format().toLower();
    QIODevice* device = reader.device();
    if ((format != "jpeg" && format != "jpg") || device == nullptr || device->isSequential())
        return QImage();
    // Restored before returning, so that Qt's reader can read the file from where it stood when
    // this reader does not handle it.
    const qint64 start = device->pos();
    if (!device->seek(0))
        return QImage();

    // The reader is on the heap: it holds a 16 KiB block, and its address must stay fixed for
    // client_data.
    std::unique_ptr<JpegReader> r(new JpegReader);
    r->Device = device;
    r->Info.err = jpeg_std_error(&r->Errors);
    // libjpeg's default error_exit ends the process; JpegFail jumps back to the running step
    // instead.
    r->Errors.error_exit = JpegFail;
    r->Errors.emit_message = JpegQuiet;
    r->Message[0] = '\0';
    jpeg_create_decompress(&r->Info);
    r->Info.client_data = r.get();
    r->Source.init_source = JpegStart;
    r->Source.fill_input_buffer = JpegFill;
    r->Source.skip_input_data = JpegSkip;
    r->Source.resync_to_restart = jpeg_resync_to_restart;
    r->Source.term_source = JpegEnd;
    // An empty buffer makes libjpeg call JpegFill for its first bytes.
    r->Source.bytes_in_buffer = 0;
    r->Source.next_input_byte = nullptr;
    r->Info.src = &r->Source;

    QImage image;
    JOCTET* iccBytes = nullptr;
    unsigned iccLength = 0;
    Profile source;
    Transform transform;
    // This is short-circuited: the profile is read only for CMYK or YCCK data. Any failure leaves
    // handled false, so the caller falls back to Qt's reader.
    const bool cmyk = JpegHeader(*r) &&
                      (r->Info.jpeg_color_space == JCS_CMYK || r->Info.jpeg_color_space == JCS_YCCK) &&
                      JpegIccProfile(*r, &iccBytes, &iccLength);
    if (cmyk) {
        source.reset(cmsOpenProfileFromMem(iccBytes, iccLength));
        if (source && cmsGetColorSpace(source.get()) == cmsSigCmykData) {
            // Adobe's writers store CMYK inverted, and say so by their marker.
            const cmsUInt32Number in = r->Info.saw_Adobe_marker ? TYPE_CMYK_8_REV : TYPE_CMYK_8;
            // Output words match RGB32, so transformed rows go straight into the image's scan
            // lines.
            const cmsUInt32Number out = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? TYPE_BGRA_8 : TYPE_ARGB_8;
            transform = ToSrgb(source.get(), in, out);
        }
    }
    std::free(iccBytes);

    if (transform) {
        *handled = true;
        // Decoded at 1/8, 1/4 or 1/2 where that is still no smaller than the
        // target, as the other JPEGs are, and scaled the rest of the way.
        unsigned denom = 1;
        // Example: a 4000 x 3000 file for a 900 x 600 target. At 1/8 it is 500 x 375, smaller than
        // the target; at 1/4 it is 1000 x 750, so denom is 4. This matches DecodedSize in the page
        // reader's estimate.
        for (unsigned d : {8u, 4u, 2u}) {
            if ((r->Info.image_width + d - 1) / d >= unsigned(target.width()) &&
                (r->Info.image_height + d - 1) / d >= unsigned(target.height())) {
                denom = d;
                break;
            }
        }
        // Four output components are needed for the row buffer of width * 4 bytes to hold a
        // decoded row.
        if (JpegStartCmyk(*r, denom) && r->Info.output_components == 4) {
            image = QImage(int(r->Info.output_width), int(r->Info.output_height), QImage::Format_RGB32);
            QByteArray row(int(r->Info.output_width) * 4, '\0');
            if (!image.isNull()) {
                image.fill(0xFFFFFFFFu);
                for (int y = 0; y < image.height(); ++y) {
                    if (!JpegRow(*r, reinterpret_cast<JSAMPROW>(row.data()))) {
                        // One failed row discards the whole picture.
                        image = QImage();
                        break;
                    }
                    cmsDoTransform(transform.get(), row.constData(), image.scanLine(y), r->Info.output_width);
                }
            }
        }
        if (image.isNull() && why != nullptr)
            *why = r->Message[0] != '\0' ? QString::fromLocal8Bit(r->Message)
                                         : QStringLiteral("the CMYK picture cannot be decoded");
    }
    // The decompressor is destroyed whether or not decoding succeeded, and only then is the device
    // position restored.
    jpeg_destroy_decompress(&r->Info);
    device->seek(start);
    if (image.isNull())
        return image;
    if (image.size() != target)
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    image.setColorSpace(QColorSpace(QColorSpace::SRgb));
    // The picture is turned after scaling because target is the stored size, before any turn.
    return reader.autoTransform() ? Upright(std::move(image), reader.transformation()) : image;
}
