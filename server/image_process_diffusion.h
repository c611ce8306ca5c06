// image_process_diffusion.h - the second pipeline's Floyd-Steinberg error
// diffusion: its own balance step, value mapping and quantizer tables.
//
// Every row is walked left to right. A pixel's bytes are balanced apart,
// mapped through the gamma tables, and each channel's value (mapped value,
// carry from the pixel before, error from the row above) is quantized: the
// level goes back into the image byte, the drop code into the same byte of
// the drop buffer (byte k for image byte k). The error is spread 7/16 to the
// next pixel, 5/16 below, 3/16 below left and 1/16 below right.
#ifndef TAVOLIN_IMAGE_PROCESS_DIFFUSION_H
#define TAVOLIN_IMAGE_PROCESS_DIFFUSION_H

#include <QtGlobal>

#include "halftone.h"

struct DiffusionMode {
    int dpiMode = 0;            // 1: 600 dpi
    int nozzleMode = 0;         // the page's nozzle mode
    int highQuality = 0;
};

// The quantizer of channel k for a page's mode.
const Quantizer &DiffusionQuantizer(const DiffusionMode &mode, int k);

// Moves the largest byte up and the other two down by (sConv - 1) / 2 of
// the spread, within 0..255.
void BalanceBytes(quint8 px[3], float sConv);

// The values the quantizers see for a balanced pixel (index = image byte).
void MapBytes(const quint8 px[3], const GammaTables &gamma, int dpiMode, int out[3]);

// Diffuses a page of width x height pixels, bytesPerLine apart, in place;
// the codes go into drops (same geometry).
void DiffusePage(quint8 *image, quint8 *drops, int width, int height, int bytesPerLine,
                 const DiffusionMode &mode, const GammaTables &gamma, float sConv);

#endif  // TAVOLIN_IMAGE_PROCESS_DIFFUSION_H
