// colour_convert.h - the ICC colour conversion of a page image.
//
// A page image is converted in place, 8-bit RGB in and out, from the input
// profile (or the built-in sRGB profile in the older colour mode) to the
// output profile of its media and quality. Whatever stops the conversion
// (its QA mode, ICCMODE 2, a profile file that is missing or that Little
// CMS cannot use, a transform it cannot build) leaves the image as it was.
#ifndef TAVOLIN_COLOUR_CONVERT_H
#define TAVOLIN_COLOUR_CONVERT_H

#include <QImage>
#include <QString>

#include <memory>

#include "printer_info.h"
#include "protocol.h"

// The input and output profile files of a page, as logical paths.
struct IccProfilePair {
    QString input;
    QString output;
};

// The profiles a page of this header uses, by edition: the edition's input
// profile and its output table. A page at 600 dpi (dpiMode 1) takes our
// media profile's twin measured on 600-dpi dots, its name with "_600dpi"
// before the extension, when the folder holds it; the user's profile
// (ICCMODE 1) and the older colour mode's "tavolin.icm" serve both.
IccProfilePair SelectIccProfiles(const _ImagePrintHeader_ &opt, const struct qa_block &qa, int dpiMode);
// The 600-dpi twin's name of a profile file.
QString ProfileFor600Dpi(const QString &file);

// A page's colour transform, ready to run over rows: what the conversion
// step decided for the page, with nothing converted yet. Inactive when the
// page is not converted.
class CPageColour
{
public:
    bool IsActive() const { return m_Transform != nullptr; }
    // Transforms count rows of width pixels from in (RGB888) to out (RGB888,
    // or BGR888 when the transform was made so), rows inBpl and outBpl bytes
    // apart, and zeroes the out rows' padding. Rows may be transformed in any
    // order, on several threads at once. A row equal to the row before it in
    // the same call, and a run of pixels equal to the pixel before them, take
    // the result already worked out: the transform gives equal pixels equal
    // results.
    void TransformRows(const quint8 *in, int inBpl, quint8 *out, int outBpl, int width, int count) const;

    std::shared_ptr<void> m_Transform;
};

// The whole conversion step of a page, with its logs, up to the transform:
// the QA mode, ICCMODE, the profile choice, the files and the transform
// (its output in the pen's byte order when bgr is set).
CPageColour PreparePageColour(const _ImagePrintHeader_ &opt, const struct qa_block &qa, int dpiMode, bool bgr);
// The transform between profiles, with its logs (see TransformImage).
CPageColour PrepareColourTransform(const IccProfilePair &profiles, bool olderMode, bool bgr);

// Copies a row of the page (RGB888, bytes bytes, padding included) into out
// in the pen's byte order: red and blue of each of width pixels exchanged.
void CopyRowRedLast(quint8 *out, const quint8 *in, int width, size_t bytes);

// Transforms every row of image (RGB888) in place. olderMode: from the
// built-in sRGB profile, perceptual intent; else from the input file,
// saturation intent with black point compensation. True when converted.
// An output profile's device channels are the page's red, green and blue,
// which drive cyan, magenta and yellow.
bool TransformImage(QImage *image, const IccProfilePair &profiles, bool olderMode);
// The same from source (RGB888) into image (same size, RGB888, or BGR888
// for the pen's byte order: the device channels written last to first);
// image is left as it was when the transform does not run.
bool TransformImage(const QImage &source, QImage *image, const IccProfilePair &profiles, bool olderMode);

// The whole conversion step of a page: the QA mode, ICCMODE, the profile
// choice and the transform. True when the image was converted.
bool ConvertWidthCLUT(QImage *image, const _ImagePrintHeader_ &opt, const struct qa_block &qa, int dpiMode);
bool ConvertWidthCLUT(const QImage &source, QImage *image, const _ImagePrintHeader_ &opt,
                      const struct qa_block &qa, int dpiMode);

#endif  // TAVOLIN_COLOUR_CONVERT_H
