/*
 * Builds test pictures and colour profiles, and measures colours in decoded results. PNG streams
 * come from Qt's writer with chunks spliced in after the header, or are assembled by hand; each
 * chunk is framed by AppendChunk with Crc32. JPEGs come from Qt or from a libjpeg wrapper that can
 * embed an ICC profile. Profiles are built with lcms2 as matrix or sampled-table profiles, and
 * SaveProfile serialises and closes them. PressLab predicts a patch's Lab from a press profile,
 * PatchLab measures the Lab of a decoded image's patches, and DeltaE00 compares the two.
 */
#include "picture_fixtures.h"

#include <QBuffer>
#include <QtEndian>

#include <lcms2.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace {

// Bitwise CRC-32, the checksum PNG chunks carry. It starts from all ones and inverts at the end;
// 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is
// XORed in without a branch.
quint32 Crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// PNG chunk framing: a big-endian length that counts the data only, the 4-byte type, the data,
// then a CRC over type plus data but not the length. Only the first 4 chars of type are read.
void AppendChunk(QByteArray *png, const char *type, const QByteArray &data)
{
    char word[4];
    qToBigEndian<quint32>(quint32(data.size()), word);
    png->append(word, 4);
    const QByteArray body = QByteArray(type, 4) + data;
    png->append(body);
    qToBigEndian<quint32>(Crc32(body), word);
    png->append(word, 4);
}

}  // namespace

QImage TransparentLogo()
{
    QImage logo(16, 8, QImage::Format_ARGB32);
    for (int y = 0; y < logo.height(); ++y) {
        for (int x = 0; x < logo.width(); ++x) {
            // The default, transparent black, is what the left 4 columns keep.
            QRgb p = qRgba(0, 0, 0, 0);
            if (x >= 4 && x < 8)
                p = qRgba(255, 255, 255, 0);
            else if (x >= 8 && x < 12)
                p = qRgba(255, 0, 0, 255);
            else if (x >= 12)
                p = qRgba(0, 0, 0, 128);
            logo.setPixel(x, y, p);
        }
    }
    return logo;
}

QRgb LogoOnPaperAt(int x)
{
    // Columns 0..7 are fully transparent, so the paper shows. Black at alpha 128 over white gives
    // 255 - 128 = 127 in each channel.
    if (x < 8)
        return qRgb(255, 255, 255);
    if (x < 12)
        return qRgb(255, 0, 0);
    return qRgb(127, 127, 127);   // half the black, half the paper
}

QImage MarkedLandscape()
{
    // The mark covers stored pixels 0..7 in x and y.
    QImage image(40, 24, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    return image;
}

QByteArray JpegWithOrientation(const QImage& stored, int orientation)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // Empty when Qt's JPEG writer fails; no EXIF block is added then.
    if (!stored.save(&buffer, "JPEG", 100))
        return QByteArray();
    return WithOrientation(jpeg, orientation);
}

QByteArray WithOrientation(const QByteArray& jpeg, int orientation)
{
    // "Exif\0\0", a big-endian TIFF header, one IFD of one SHORT entry
    // (tag 0x0112, count 1, value in the entry) and no next IFD.
    const char exif[] = {'E', 'x', 'i', 'f', 0, 0,
                         'M', 'M', 0, 42, 0, 0, 0, 8,
                         0, 1,
                         0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, char(orientation), 0, 0,
                         0, 0, 0, 0};
    // The exif table is 32 bytes, so length is 34, written big-endian as 0x00 0x22. A JPEG segment
    // length counts its own two bytes but not the marker.
    QByteArray app1("\xFF\xE1", 2);
    const int length = int(sizeof exif) + 2;
    app1.append(char(length >> 8)).append(char(length & 0xFF)).append(exif, int(sizeof exif));
    // The first two bytes are the start-of-image marker, so APP1 becomes the first segment.
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

QList<PictureCorner> RedCorners(const QImage& image)
{
    // Each corner is sampled 3 pixels in from both edges; for a 24 x 40 picture r is 20 and b is
    // 36. The loose thresholds let JPEG error pass, and the list keeps the order of at[].
    const int r = image.width() - 4, b = image.height() - 4;
    const struct {
        PictureCorner corner;
        int x, y;
    } at[] = {{TOP_LEFT, 3, 3}, {TOP_RIGHT, r, 3}, {BOTTOM_LEFT, 3, b}, {BOTTOM_RIGHT, r, b}};
    QList<PictureCorner> red;
    for (const auto& a : at) {
        const QRgb p = image.pixel(a.x, a.y);
        if (qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60)
            red << a.corner;
    }
    return red;
}

QByteArray PngWithProfile(const QImage& image, const QByteArray& profile)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return QByteArray();
    // The signature (8 bytes) and the header chunk (length, type, 13 bytes,
    // CRC) come first; qCompress puts the length before the zlib stream.
    const int afterHeader = 8 + 4 + 4 + 13 + 4;
    QByteArray iccp("ICC Profile");
    // iCCP data is a profile name, its NUL, compression method 0, then a zlib stream; qCompress
    // prefixes a 4-byte size, which mid(4) drops.
    iccp.append('\0').append('\0').append(qCompress(profile).mid(4));
    QByteArray chunk;
    AppendChunk(&chunk, "iCCP", iccp);
    return png.left(afterHeader) + chunk + png.mid(afterHeader);
}

QByteArray GreyPngStart(quint32 width, quint32 height, int dataBytes)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    // Bytes 10..12 (compression, filter, interlace) stay zero.
    QByteArray ihdr(13, '\0');
    qToBigEndian<quint32>(width, ihdr.data());
    qToBigEndian<quint32>(height, ihdr.data() + 4);
    ihdr[8] = 8;    // bit depth
    ihdr[9] = 0;    // grey
    AppendChunk(&png, "IHDR", ihdr);
    // A zlib header followed only by stored deflate blocks. No block is marked final and no
    // checksum or IEND follows, so the stream never ends cleanly. Zero bytes decode as rows with
    // filter type 0 and black pixels.
    QByteArray zlib("\x78\x01", 2);
    // Blocks hold at most 65535 bytes: dataBytes 100000 gives blocks of 65535 and 34465. With
    // dataBytes 0 or less, IDAT holds only the zlib header.
    for (int left = dataBytes; left > 0;) {
        const quint16 len = quint16(qMin(left, 65535));
        // Stored block head: a type byte of 0, then LEN and its one's complement NLEN, both
        // little-endian.
        char head[5] = {0, char(len & 0xFF), char(len >> 8), char(~len & 0xFF), char((~len >> 8) & 0xFF)};
        zlib.append(head, 5);
        zlib.append(QByteArray(len, '\0'));
        left -= len;
    }
    AppendChunk(&png, "IDAT", zlib);
    return png;
}

namespace {

// Takes ownership: the profile is closed on every path. It is called first with a null buffer to
// learn the size, then again to fill it; the result is empty on a null profile or a failed save.
QByteArray SaveProfile(cmsHPROFILE profile)
{
    cmsUInt32Number bytes = 0;
    QByteArray icc;
    if (profile != nullptr && cmsSaveProfileToMem(profile, nullptr, &bytes)) {
        icc.resize(int(bytes));
        if (!cmsSaveProfileToMem(profile, icc.data(), &bytes))
            icc.clear();
    }
    if (profile != nullptr)
        cmsCloseProfile(profile);
    return icc;
}

void Describe(cmsHPROFILE profile, const char* text)
{
    cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(mlu, "en", "US", text);
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, mlu);
    cmsWriteTag(profile, cmsSigCopyrightTag, mlu);
    cmsMLUfree(mlu);
}

cmsHPROFILE MatrixProfile(const cmsCIExyY& white, const cmsCIExyYTRIPLE& primaries, double gamma, double version)
{
    // One curve serves all three channels; cmsCreateRGBProfile keeps copies, so it is freed right
    // after.
    cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE p = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    cmsSetProfileVersion(p, version);
    return p;
}

const cmsCIExyY kD50 = {0.3457, 0.3585, 1.0};
const cmsCIExyYTRIPLE kProPhoto = {{0.7347, 0.2653, 1.0}, {0.1596, 0.8404, 1.0}, {0.0366, 0.0001, 1.0}};

// cargo is a transform whose 16-bit input and output formats match the table it fills. A nonzero
// return tells lcms2 to go on sampling.
cmsInt32Number SampleTransform(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo)
{
    cmsDoTransform(cargo, in, out, 1);
    return 1;
}

// A table of `in` to 3 channels sampled from `sampler`.
cmsPipeline* SampledTable(int in, int gridPoints, cmsSAMPLER16 sampler, void* cargo)
{
    // One CLUT stage with gridPoints nodes per input dimension: 33^3 = 35937 nodes for the RGB
    // table, 11^4 = 14641 for the press. The caller frees the pipeline.
    cmsPipeline* lut = cmsPipelineAlloc(nullptr, cmsUInt32Number(in), 3);
    cmsStage* clut = cmsStageAllocCLut16bit(nullptr, cmsUInt32Number(gridPoints), cmsUInt32Number(in), 3, nullptr);
    cmsStageSampleCLut16bit(clut, sampler, cargo, 0);
    cmsPipelineInsertStage(lut, cmsAT_END, clut);
    return lut;
}

// A device profile of class `cls` whose A2B0 table is `channels` wide and is
// sampled from `sampler` (device values in, Lab as lcms2 encodes it out);
// with a B2A0 table from `back` (Lab in, device values out) when given.
cmsHPROFILE TableProfile(cmsProfileClassSignature cls, cmsColorSpaceSignature space, int channels,
                         int gridPoints, cmsSAMPLER16 sampler, void* cargo, void* back = nullptr)
{
    // The caller owns the result. The table is sampled while the tag is written, so the cargo and
    // back transforms must live until this returns. PressCmykProfile replaces the D50 media white
    // written here.
    cmsHPROFILE p = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(p, 2.1);
    cmsSetDeviceClass(p, cls);
    cmsSetColorSpace(p, space);
    cmsSetPCS(p, cmsSigLabData);
    cmsPipeline* lut = SampledTable(channels, gridPoints, sampler, cargo);
    cmsWriteTag(p, cmsSigAToB0Tag, lut);
    cmsPipelineFree(lut);
    if (back != nullptr) {
        lut = SampledTable(3, gridPoints, SampleTransform, back);
        cmsWriteTag(p, cmsSigBToA0Tag, lut);
        cmsPipelineFree(lut);
    }
    cmsWriteTag(p, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    return p;
}

double SrgbEncode(double linear)
{
    // Clamped to 0..1 before encoding; e.g. 0.94 encodes to about 0.973.
    linear = std::min(1.0, std::max(0.0, linear));
    return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

double SrgbDecode(double v)
{
    // Not clamped; e.g. 0.5 decodes to about 0.214.
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// Carries the transform to SamplePress through lcms2's cargo pointer.
struct Press {
    cmsHTRANSFORM ToLab;   // sRGB (float) to Lab (float, D50)
};

// The press: each ink passes a share of linear red, green and blue light,
// its dot grows (coverage 1 - (1 - a)^1.4), and the paper is a little warm.

cmsInt32Number SamplePress(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo)
{
    static const double kInk[4][3] = {{0.10, 0.55, 0.88},    // cyan: takes some green too
                                      {0.82, 0.07, 0.42},    // magenta: takes some blue and red
                                      {0.96, 0.86, 0.05},    // yellow
                                      {0.03, 0.03, 0.035}};  // black
    const Press* press = static_cast<const Press*>(cargo);
    double light[3] = {1, 1, 1};
    for (int ink = 0; ink < 4; ++ink) {
        // in[] runs 0..65535; half ink gives coverage 1 - 0.5^1.4, about 0.621, and full ink gives
        // 1.
        const double coverage = 1 - std::pow(1 - in[ink] / 65535.0, 1.4);
        for (int c = 0; c < 3; ++c)
            light[c] *= 1 - coverage * (1 - kInk[ink][c]);
    }
    const float rgb[3] = {float(SrgbEncode(0.94 * light[0])), float(SrgbEncode(0.93 * light[1])),
                          float(SrgbEncode(0.90 * light[2]))};
    cmsCIELab lab;
    float labf[3];
    cmsDoTransform(press->ToLab, rgb, labf, 1);
    lab.L = labf[0];
    lab.a = labf[1];
    lab.b = labf[2];
    // Encoded as lcms2's 16-bit Lab, the PCS that TableProfile declares.
    cmsFloat2LabEncoded(out, &lab);
    return 1;
}

QByteArray Jpeg(int width, int height, int components, J_COLOR_SPACE space, const QByteArray& pixels,
                const QByteArray& icc)
{
    // pixels holds packed rows of width * components bytes. With jpeg_std_error's default handler,
    // a libjpeg error ends the process instead of returning here.
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates buffer with malloc; it is copied into the QByteArray before std::free.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    info.in_color_space = space;
    jpeg_set_defaults(&info);
    if (space == JCS_CMYK)
        jpeg_set_colorspace(&info, JCS_YCCK);   // as Adobe's writers store photos; Adobe's marker follows
    // Sampling factor 1 on every component means no chroma subsampling.
    for (int c = 0; c < info.num_components; ++c)
        info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    // The ICC markers must be written after jpeg_start_compress and before the first scanline.
    if (!icc.isEmpty())
        jpeg_write_icc_profile(&info, reinterpret_cast<const JOCTET*>(icc.constData()), unsigned(icc.size()));
    const int row = width * components;
    while (info.next_scanline < info.image_height) {
        JSAMPROW line = reinterpret_cast<JSAMPROW>(const_cast<char*>(pixels.constData() + row * int(info.next_scanline)));
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    const QByteArray jpeg(reinterpret_cast<const char*>(buffer), int(size));
    std::free(buffer);
    return jpeg;
}

}  // namespace

QImage SrgbPatches()
{
    // Six colours, so the image is 96 x 16.
    static const QRgb kColours[] = {qRgb(224, 172, 140), qRgb(238, 150, 176), qRgb(110, 160, 215),
                                    qRgb(90, 150, 70), qRgb(128, 128, 128), qRgb(120, 80, 55)};
    const int count = int(sizeof kColours / sizeof kColours[0]);
    QImage image(count * kPatchSide, kPatchSide, QImage::Format_RGB32);
    for (int i = 0; i < count; ++i)
        for (int y = 0; y < kPatchSide; ++y)
            for (int x = 0; x < kPatchSide; ++x)
                image.setPixel(i * kPatchSide + x, y, kColours[i]);
    return image;
}

QByteArray RgbProfile(FixtureProfile kind)
{
    switch (kind) {
    case PROPHOTO_V2: {
        cmsHPROFILE p = MatrixProfile(kD50, kProPhoto, 1.8, 2.1);
        Describe(p, "ProPhoto-like v2");
        return SaveProfile(p);
    }
    case PROPHOTO_V4: {
        cmsHPROFILE p = MatrixProfile(kD50, kProPhoto, 1.8, 4.3);
        Describe(p, "ProPhoto-like v4");
        return SaveProfile(p);
    }
    case ADOBE_RGB: {
        const cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
        const cmsCIExyYTRIPLE adobe = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
        // 563 / 256 = 2.19921875.
        cmsHPROFILE p = MatrixProfile(d65, adobe, 563.0 / 256.0, 2.1);
        Describe(p, "Adobe-RGB-like");
        return SaveProfile(p);
    }
    case PROPHOTO_TABLE: {
        // The table is sampled through a Lab v4 profile: t maps ProPhoto to Lab for A2B0, and back
        // maps Lab to ProPhoto for B2A0. Both transforms and their profiles are freed only after
        // TableProfile has sampled them.
        cmsHPROFILE matrix = MatrixProfile(kD50, kProPhoto, 1.8, 2.1);
        cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
        cmsHTRANSFORM t = cmsCreateTransform(matrix, TYPE_RGB_16, lab, TYPE_Lab_16, INTENT_RELATIVE_COLORIMETRIC, 0);
        cmsHTRANSFORM back = cmsCreateTransform(lab, TYPE_Lab_16, matrix, TYPE_RGB_16, INTENT_RELATIVE_COLORIMETRIC, 0);
        cmsHPROFILE p = TableProfile(cmsSigDisplayClass, cmsSigRgbData, 3, 33, SampleTransform, t, back);
        Describe(p, "ProPhoto-like table");
        cmsDeleteTransform(back);
        cmsDeleteTransform(t);
        cmsCloseProfile(lab);
        cmsCloseProfile(matrix);
        return SaveProfile(p);
    }
    }
    // Reached for a kind outside the enum: an empty profile.
    return QByteArray();
}

QImage InProfile(const QImage& srgb, const QByteArray& icc)
{
    // RGBX64 stores four 16-bit channels, matching TYPE_RGBA_16; cmsFLAGS_COPY_ALPHA carries the
    // fourth channel through, so each scanline converts in place.
    QImage in = srgb.convertToFormat(QImage::Format_RGBX64);
    cmsHPROFILE from = cmsCreate_sRGBProfile();
    cmsHPROFILE to = cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size()));
    cmsHTRANSFORM t = cmsCreateTransform(from, TYPE_RGBA_16, to, TYPE_RGBA_16, INTENT_RELATIVE_COLORIMETRIC,
                                         cmsFLAGS_COPY_ALPHA);
    for (int y = 0; y < in.height(); ++y)
        cmsDoTransform(t, in.scanLine(y), in.scanLine(y), cmsUInt32Number(in.width()));
    cmsDeleteTransform(t);
    cmsCloseProfile(to);
    cmsCloseProfile(from);
    return in;
}

QImage InLinearLight(const QImage& srgb)
{
    QImage in = srgb.convertToFormat(QImage::Format_RGBX64);
    for (int y = 0; y < in.height(); ++y) {
        quint16* p = reinterpret_cast<quint16*>(in.scanLine(y));
        // In RGBX64 every fourth value (x % 4 == 3) is the padding channel and is left alone. e.g.
        // sRGB 128 becomes about 0.216 of full scale.
        for (int x = 0; x < in.width() * 4; ++x)
            if (x % 4 != 3)
                p[x] = quint16(std::lround(SrgbDecode(p[x] / 65535.0) * 65535.0));
    }
    return in;
}

QByteArray PngWithChunks(const QImage& image, const QList<PngChunk>& chunks)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return QByteArray();
    QByteArray extra;
    for (const PngChunk& c : chunks)
        AppendChunk(&extra, c.Type.constData(), c.Data);
    // 33 is the same offset as afterHeader in PngWithProfile; the chunks keep the list's order.
    return png.left(33) + extra + png.mid(33);   // after the signature and IHDR
}

QByteArray IccpChunk(const QByteArray& icc)
{
    // 9 bytes: the name "fixture", its NUL, and compression method 0.
    return QByteArray("fixture\0\0", 9) + qCompress(icc).mid(4);   // zlib stream without Qt's size
}

QByteArray GammaChunk(double gamma)
{
    QByteArray data(4, '\0');
    // gAMA stores gamma times 100000 as a big-endian unsigned integer: 1.0 gives 100000, 0.45455
    // gives 45455.
    qToBigEndian<quint32>(quint32(std::lround(gamma * 100000)), data.data());
    return data;
}

QByteArray JpegWithProfile(const QImage& image, const QByteArray& icc)
{
    // QImage pads RGB888 rows to 4 bytes, so rows are copied one by one to get the packed layout
    // Jpeg reads.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    QByteArray pixels;
    for (int y = 0; y < rgb.height(); ++y)
        pixels.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 3);
    return Jpeg(rgb.width(), rgb.height(), 3, JCS_RGB, pixels, icc);
}

QByteArray PressCmykProfile()
{
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    Press press{cmsCreateTransform(srgb, TYPE_RGB_FLT, lab, TYPE_Lab_FLT, INTENT_RELATIVE_COLORIMETRIC, 0)};
    // press.ToLab must outlive this call, because the table is sampled inside it.
    cmsHPROFILE p = TableProfile(cmsSigOutputClass, cmsSigCmykData, 4, 11, SamplePress, &press);
    // The paper's white is the press's white.
    const float white[3] = {float(SrgbEncode(0.94)), float(SrgbEncode(0.93)), float(SrgbEncode(0.90))};
    float labf[3];
    cmsDoTransform(press.ToLab, white, labf, 1);
    const cmsCIELab paperLab = {labf[0], labf[1], labf[2]};
    cmsCIEXYZ paper;
    cmsLab2XYZ(cmsD50_XYZ(), &paper, &paperLab);
    cmsWriteTag(p, cmsSigMediaWhitePointTag, &paper);
    Describe(p, "fixture press");
    cmsDeleteTransform(press.ToLab);
    cmsCloseProfile(lab);
    cmsCloseProfile(srgb);
    return SaveProfile(p);
}

QList<QVector<int>> CmykPatchInks()
{
    return {{0, 120, 30, 0}, {20, 90, 110, 0}, {150, 50, 0, 0}, {140, 30, 200, 10}, {60, 160, 200, 90}};
}

QByteArray CmykPatchesJpeg(const QByteArray& icc)
{
    const QList<QVector<int>> inks = CmykPatchInks();
    const int width = inks.size() * kPatchSide;
    QByteArray pixels;
    for (int y = 0; y < kPatchSide; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
                pixels.append(char(255 - inks[x / kPatchSide][c]));   // inverted, as Adobe stores it
    return Jpeg(width, kPatchSide, 4, JCS_CMYK, pixels, icc);
}

QList<QVector<double>> PressLab(const QByteArray& icc, const QList<QVector<int>>& inks)
{
    cmsHPROFILE press = cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size()));
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    // TYPE_CMYK_8 takes ink amounts as given, not inverted, in 0..255.
    cmsHTRANSFORM t = cmsCreateTransform(press, TYPE_CMYK_8, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    QList<QVector<double>> out;
    for (const QVector<int>& ink : inks) {
        const cmsUInt8Number in[4] = {cmsUInt8Number(ink[0]), cmsUInt8Number(ink[1]), cmsUInt8Number(ink[2]),
                                      cmsUInt8Number(ink[3])};
        cmsCIELab l;
        cmsDoTransform(t, in, &l, 1);
        out << QVector<double>{l.L, l.a, l.b};
    }
    cmsDeleteTransform(t);
    cmsCloseProfile(lab);
    cmsCloseProfile(press);
    return out;
}

QList<QVector<double>> PatchLab(const QImage& image, int side)
{
    // Only the middle half of each patch is averaged: side 16 gives from 4, to 12, and 64 pixels.
    // The encoded sRGB values are averaged, scaled to the 0..1 range TYPE_RGB_DBL expects.
    const int from = side / 4, to = side - side / 4, count = (to - from) * (to - from);
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM t = cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    QList<QVector<double>> out;
    // width / side patches; leftover columns are ignored.
    for (int i = 0; i < image.width() / side; ++i) {
        double rgb[3] = {0, 0, 0};
        for (int y = from; y < to; ++y)
            for (int x = from; x < to; ++x) {
                const QRgb p = image.pixel(i * side + x, y);
                rgb[0] += qRed(p) / (count * 255.0);
                rgb[1] += qGreen(p) / (count * 255.0);
                rgb[2] += qBlue(p) / (count * 255.0);
            }
        cmsCIELab l;
        cmsDoTransform(t, rgb, &l, 1);
        out << QVector<double>{l.L, l.a, l.b};
    }
    cmsDeleteTransform(t);
    cmsCloseProfile(lab);
    cmsCloseProfile(srgb);
    return out;
}

double DeltaE00(const QVector<double>& a, const QVector<double>& b)
{
    // Both vectors must hold at least three values: L*, a*, b*.
    const cmsCIELab la = {a[0], a[1], a[2]}, lb = {b[0], b[1], b[2]};
    // The weights for lightness, chroma and hue are all 1.
    return cmsCIE2000DeltaE(&la, &lb, 1, 1, 1);
}
