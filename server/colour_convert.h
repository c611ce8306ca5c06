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

#include "printer_info.h"
#include "protocol.h"

// The input and output profile files of a page, as logical paths.
struct IccProfilePair {
    QString input;
    QString output;
};

// The profiles a page of this header uses, by edition: the edition's input
// profile and its output table.
IccProfilePair SelectIccProfiles(const _ImagePrintHeader_ &opt, const struct qa_block &qa);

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
bool ConvertWidthCLUT(QImage *image, const _ImagePrintHeader_ &opt, const struct qa_block &qa);
bool ConvertWidthCLUT(const QImage &source, QImage *image, const _ImagePrintHeader_ &opt,
                      const struct qa_block &qa);

#endif  // TAVOLIN_COLOUR_CONVERT_H
