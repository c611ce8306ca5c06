// reference_page_pipeline.h - the page pipeline from the colour conversion to
// the last swath as plain single-threaded code, kept only as the yardstick
// the print server's pipeline is compared with byte for byte.
//
// It is written from the pipeline's rules, not from the server's code, and
// stays slow and obvious on purpose: one transform call for the whole page,
// the diffusion pixel by pixel with its three colours together, then the
// sharing of every overlap and the writing of every row in page order (the
// server interleaves these with the diffusion; the result must not show it).
// It shares with the server only the profile choice, the sharing functions
// of one pixel (split_data and its variants) and the nozzle maps.
#ifndef TAVOLIN_REFERENCE_PAGE_PIPELINE_H
#define TAVOLIN_REFERENCE_PAGE_PIPELINE_H

#include <QImage>
#include <QtGlobal>

#include <vector>

#include "printer_info.h"
#include "protocol.h"

struct ReferencePage {
    QImage image;                   // the page image as page settings left it
    _ImagePrintHeader_ opt;         // its header (paper kind, quality)
    bool convert = false;           // local page or LOCALLUTEN: the colour step runs
    int dpi = 0, nozzleMode = 0, high = 0, direction = 0, overlap = 0;
    qint64 claimedBytes = 0;        // the page's print buffer claim
    int swathBytes = 0;
    struct qa_block qa;             // the QA block as the page found it
    quint8 penKind = 0, channelOrder = 0;
    quint32 jitterSeed = 0;         // std::minstd_rand seed of the draft jitter
    quint32 splitSeed = 0;          // seed of the sharing's draws
};

struct ReferenceResult {
    std::vector<quint8> printBuffer;    // claimedBytes
    quint32 drops[3] = {0, 0, 0};       // buf_info drop counts: plane 1, 0, 2
    int swathCount = 0;                 // swaths written (the published count)
    int lastRemain = 0;                 // rows of the last swath
    std::vector<quint8> converted;      // the extended image after halftoning and sharing
    int extendedRows = 0;
    int bytesPerLine = 0;
};

ReferenceResult RunReferencePipeline(const ReferencePage &page);

// The halftoning step alone, in place: rows of width pixels, bytesPerLine
// apart, as the extended image holds them before it (balance and mapping
// included), the codes width x 3 bytes per row; the draft jitter of range
// jitterRange drawn from std::minstd_rand(jitterSeed).
void RunReferenceHalftone(quint8 *image, quint8 *codes, int width, int rows, int bytesPerLine, int dpi,
                          int nozzleMode, int high, int jitterRange, bool floatPass, quint32 jitterSeed);

#endif  // TAVOLIN_REFERENCE_PAGE_PIPELINE_H
