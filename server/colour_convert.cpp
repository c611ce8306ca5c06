#include "colour_convert.h"

#include "icc_profile_path.h"
#include "page_pipeline_qa.h"
#include "parallel_rows.h"
#include "settings_app.h"
#include "tavo_path.h"

#include <QDebug>
#include <QFileInfo>

#include <lcms2.h>

#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <utility>


namespace {

const char kFn[] = "ConvertWidthCLUT";
const int kTransformBandRows = 64;

// The transform is resampled into one table over the page's values. Left to
// itself, Little CMS first straightens an 8-bit RGB-to-RGB transform along
// curves it reads off the grey axis, and with our printer's profiles that
// put the shadows up to 3 L* off and out of order (page value 24 printing
// darker than 38): a grey ramp's dark steps ran together.
const cmsUInt32Number kTransformFlags = cmsFLAGS_FORCE_CLUT | cmsFLAGS_NOCACHE;

// Closes what it holds on every way out.
struct LcmsHandles {
    cmsHPROFILE in = nullptr;
    cmsHPROFILE out = nullptr;
    cmsHTRANSFORM transform = nullptr;
    ~LcmsHandles()
    {
        if (transform != nullptr)
            cmsDeleteTransform(transform);
        if (in != nullptr)
            cmsCloseProfile(in);
        if (out != nullptr)
            cmsCloseProfile(out);
    }
};

bool Exists(const QString &logical) { return QFileInfo(tavo::path(logical)).isFile(); }

cmsHPROFILE Open(const QString &logical)
{
    return cmsOpenProfileFromFile(tavo::nativePath(logical).constData(), "r");
}

// What a profile file is: a file replaced or rewritten is another profile.
struct FileStamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime = {0, 0};
    bool operator==(const FileStamp &o) const
    {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec
            && mtime.tv_nsec == o.mtime.tv_nsec;
    }
};

FileStamp Stamp(const QString &logical)
{
    FileStamp f;
    struct stat st;
    if (::stat(tavo::nativePath(logical).constData(), &st) == 0) {
        f.dev = st.st_dev;
        f.ino = st.st_ino;
        f.size = st.st_size;
        f.mtime = st.st_mtim;
    }
    return f;
}

// The transform of the last page's profiles, kept while its files stay the
// same: building it (curves, black point, the optimised table) costs as
// much as a good part of a page. Bands of rows are transformed with it on
// several threads at once, so it is built without its one-pixel cache,
// which those threads would share unsafely; the cache only ever repeats
// the result of the same input, so the bytes are the same as one call over
// the page.
struct TransformCache {
    std::mutex mutex;
    QString input, output;
    bool olderMode = false;
    bool bgr = false;
    FileStamp inStamp, outStamp;
    std::shared_ptr<void> transform;
};
TransformCache g_Transform;

std::shared_ptr<void> PageTransform(const IccProfilePair &profiles, bool olderMode, bool bgr, bool *inOpened,
                                    bool *outOpened)
{
    const FileStamp inStamp = olderMode ? FileStamp() : Stamp(profiles.input);
    const FileStamp outStamp = Stamp(profiles.output);
    std::lock_guard<std::mutex> lock(g_Transform.mutex);
    TransformCache &c = g_Transform;
    if (c.transform && c.input == profiles.input && c.output == profiles.output && c.olderMode == olderMode
        && c.bgr == bgr && c.inStamp == inStamp && c.outStamp == outStamp) {
        *inOpened = *outOpened = true;
        return c.transform;
    }
    LcmsHandles h;
    const cmsUInt32Number outType = bgr ? TYPE_BGR_8 : TYPE_RGB_8;
    h.out = Open(profiles.output);
    if (olderMode) {
        h.in = cmsCreate_sRGBProfile();
        if (h.in != nullptr && h.out != nullptr)
            h.transform = cmsCreateTransform(h.in, TYPE_RGB_8, h.out, outType, INTENT_PERCEPTUAL,
                                             kTransformFlags);
    } else {
        h.in = Open(profiles.input);
        if (h.in != nullptr && h.out != nullptr)
            h.transform = cmsCreateTransform(h.in, TYPE_RGB_8, h.out, outType, INTENT_SATURATION,
                                             cmsFLAGS_BLACKPOINTCOMPENSATION | kTransformFlags);
    }
    *inOpened = h.in != nullptr;
    *outOpened = h.out != nullptr;
    if (h.transform == nullptr)
        return nullptr;
    c.transform = std::shared_ptr<void>(h.transform, [](void *t) { cmsDeleteTransform(t); });
    h.transform = nullptr;
    c.input = profiles.input;
    c.output = profiles.output;
    c.olderMode = olderMode;
    c.bgr = bgr;
    c.inStamp = inStamp;
    c.outStamp = outStamp;
    return c.transform;
}

}  // namespace

QString ProfileFor600Dpi(const QString &file)
{
    const int slash = file.lastIndexOf(QLatin1Char('/'));
    const int dot = file.lastIndexOf(QLatin1Char('.'));
    const int at = dot > slash ? dot : file.size();
    return file.left(at) + QStringLiteral("_600dpi") + file.mid(at);
}

IccProfilePair SelectIccProfiles(const _ImagePrintHeader_ &opt, const struct qa_block &qa, int dpiMode)
{
    IccProfilePair pair;
    const char flag = static_cast<char>(qa.qa[QA_OLD_COLOUR_MODE]);
    if (g_AppConfig.m_iVendor == 2) {
        pair.input = QStringLiteral(ICC_INPUT_PROFILE);
        qDebug("[RIR][INFO]%s: ICC Input : %s", kFn, qPrintable(pair.input));
        pair.output = GetICCProfileFilePathUKT(static_cast<int>(opt.PaperKinds),
                                               static_cast<int>(opt.PrintQuality), flag);
    } else {
        pair.input = g_AppConfig.m_iVendor == ICC_VENDOR_INPUT_V2 ? QStringLiteral(ICC_INPUT_PROFILE_V2)
                                                                 : QStringLiteral(ICC_INPUT_PROFILE);
        pair.output = GetICCProfileFilePath(static_cast<int>(opt.PaperKinds),
                                            static_cast<int>(opt.PrintQuality), flag);
        qDebug("[RIR][INFO]%s: ICC Input Profile = %s", kFn, qPrintable(pair.input));
    }
    // The same device values make other colours on 600-dpi dots: the ink
    // of a dot spreads differently from that of a 300-dpi pixel's four.
    const bool ours = g_AppConfig.m_iIccMode != ICC_MODE_CUSTOM
        && !pair.output.endsWith(QStringLiteral("/" ICC_OLD_PROFILE));
    if (dpiMode == PAGE_DPI_600 && ours) {
        const QString twin = ProfileFor600Dpi(pair.output);
        if (Exists(twin)) {
            pair.output = twin;
            qDebug("[RIR][INFO]%s: 600 dpi ICC File %s", kFn, qPrintable(twin));
        }
    }
    return pair;
}

namespace {

// Runs of equal pixels shorter than this are transformed with the pixels
// around them: one call less does not pay for the copies.
const int kMinPixelRun = 8;

// All three bytes compared at once: on a photo the first bytes of
// neighbours often agree and the rest do not, which a chain of tests
// guesses wrong.
inline bool SamePixel(const quint8 *a, const quint8 *b)
{
    return ((a[0] ^ b[0]) | (a[1] ^ b[1]) | (a[2] ^ b[2])) == 0;
}

}  // namespace

void CPageColour::TransformRows(const quint8 *in, int inBpl, quint8 *out, int outBpl, int width,
                                int count) const
{
    const cmsHTRANSFORM t = m_Transform.get();
    const size_t used = size_t(width) * 3;
    for (int y = 0; y < count; ++y) {
        const quint8 *src = in + size_t(y) * inBpl;
        quint8 *dst = out + size_t(y) * outBpl;
        if (y > 0 && std::memcmp(src, src - inBpl, used) == 0) {
            std::memcpy(dst, dst - outBpl, used);
        } else {
            // Stretches of pixels go to Little CMS in one call; a long run
            // of one pixel is transformed once and copied.
            int from = 0;
            int x = 1;
            while (x < width) {
                if (!SamePixel(src + 3 * x, src + 3 * (x - 1))) {
                    ++x;
                    continue;
                }
                int end = x + 1;
                while (end < width && SamePixel(src + 3 * end, src + 3 * x))
                    ++end;
                if (end - x < kMinPixelRun) {
                    x = end;
                    continue;
                }
                cmsDoTransform(t, src + 3 * from, dst + 3 * from, cmsUInt32Number(x - from));
                for (int k = x; k < end; ++k)
                    std::memcpy(dst + 3 * k, dst + 3 * (x - 1), 3);
                from = end;
                x = end + 1;
            }
            if (from < width)
                cmsDoTransform(t, src + 3 * from, dst + 3 * from, cmsUInt32Number(width - from));
        }
        // The rows' padding bytes are zero, as in a buffer made for the result.
        if (size_t(outBpl) > used)
            std::memset(dst + used, 0, size_t(outBpl) - used);
    }
}

CPageColour PrepareColourTransform(const IccProfilePair &profiles, bool olderMode, bool bgr)
{
    CPageColour colour;
    const bool inExists = Exists(profiles.input);
    const bool outExists = Exists(profiles.output);
    if (!inExists || !outExists) {
        qDebug("[RIR][ERROR]%s: file not exsisted !! input %d, output %d", kFn, inExists, outExists);
        qDebug("[RIR][ERROR]%s: Skip Copy using Conv Buffer!", kFn);
        return colour;
    }

    bool inOpened = false, outOpened = false;
    colour.m_Transform = PageTransform(profiles, olderMode, bgr, &inOpened, &outOpened);
    if (olderMode) {
        qDebug("[RIR][INFO]%s: Old Color Profile applied...", kFn);
        qDebug("[RIR][INFO]%s: I %x, O %x, T %x", kFn, inOpened, outOpened, colour.m_Transform != nullptr);
    } else {
        qDebug("[RIR][INFO]%s: New Color Profile applied...", kFn);
    }
    // A profile that Little CMS cannot read, or a pair it cannot join, is
    // treated like a missing file: the page prints unconverted.
    if (colour.m_Transform == nullptr) {
        qDebug("[RIR][ERROR]%s: file not exsisted !! input %d, output %d", kFn, olderMode || inOpened,
               outOpened);
        qDebug("[RIR][ERROR]%s: Skip Copy using Conv Buffer!", kFn);
    }
    return colour;
}

CPageColour PreparePageColour(const _ImagePrintHeader_ &opt, const struct qa_block &qa, int dpiMode, bool bgr)
{
    const int mode = qa.lcms_mode;
    if (mode == 0 || mode > LCMS_MODE_PROFILE_MAX) {
        qDebug("[RIR][INFO]%s:  QA lcms mode is %d ", kFn, mode);
        return CPageColour();
    }
    if (mode < LCMS_MODE_PROFILE_MIN) {
        // The lookup-table modes need a table that page settings never load.
        qDebug("[RIR][INFO]%s:  g_load_clut is %d ", kFn, 0);
        return CPageColour();
    }
    qDebug("[RIR][INFO]%s: Start to apply CLUT.....", kFn);
    qDebug("[RIR][INFO]%s: ICCProfileMOde = %d, vendor = %d", kFn, g_AppConfig.m_iIccMode,
           g_AppConfig.m_iVendor);
    if (g_AppConfig.m_iIccMode == ICC_MODE_OFF)
        return CPageColour();
    const IccProfilePair profiles = SelectIccProfiles(opt, qa, dpiMode);
    return PrepareColourTransform(profiles, qa.qa[QA_OLD_COLOUR_MODE] != 0, bgr);
}

namespace {

// The rows of source transformed into image on the usable cores.
bool TransformInto(const CPageColour &colour, const QImage &source, QImage *image)
{
    if (!colour.IsActive())
        return false;
    const int inBpl = source.bytesPerLine();
    const int outBpl = image->bytesPerLine();
    const quint8 *in = source.constBits();
    // bits() detaches a shared image first, so the page's own pixels are
    // never written through a copy.
    quint8 *out = image->bits();
    ParallelRows(source.height(), kTransformBandRows, UsableCores(), [&](int first, int end) {
        colour.TransformRows(in + size_t(first) * inBpl, inBpl, out + size_t(first) * outBpl, outBpl,
                             source.width(), end - first);
    });
    return true;
}

// An RGB888 source and an image of its size to write, RGB888 or BGR888.
bool Transformable(const QImage &source, const QImage *image)
{
    return source.format() == QImage::Format_RGB888 && !source.isNull()
        && (image->format() == QImage::Format_RGB888 || image->format() == QImage::Format_BGR888)
        && image->size() == source.size();
}

}  // namespace

bool TransformImage(QImage *image, const IccProfilePair &profiles, bool olderMode)
{
    const QImage source = image->copy();
    return TransformImage(source, image, profiles, olderMode);
}

bool TransformImage(const QImage &source, QImage *image, const IccProfilePair &profiles, bool olderMode)
{
    if (!Transformable(source, image))
        return false;
    const bool bgr = image->format() == QImage::Format_BGR888;
    return TransformInto(PrepareColourTransform(profiles, olderMode, bgr), source, image);
}

void CopyRowRedLast(quint8 *out, const quint8 *in, int width, size_t bytes)
{
    std::memcpy(out, in, bytes);
    for (int x = 0; x < width; ++x, out += 3)
        std::swap(out[0], out[2]);
}

bool ConvertWidthCLUT(QImage *image, const _ImagePrintHeader_ &opt, const struct qa_block &qa, int dpiMode)
{
    const QImage source = image->copy();
    return ConvertWidthCLUT(source, image, opt, qa, dpiMode);
}

bool ConvertWidthCLUT(const QImage &source, QImage *image, const _ImagePrintHeader_ &opt,
                      const struct qa_block &qa, int dpiMode)
{
    const CPageColour colour = PreparePageColour(opt, qa, dpiMode, image->format() == QImage::Format_BGR888);
    if (!colour.IsActive() || !Transformable(source, image))
        return false;
    return TransformInto(colour, source, image);
}
