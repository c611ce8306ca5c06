// halftone.h - the two halftoning passes that turn a laid-out page image
// into one drop code per pixel and colour.
//
// Both walk the rows in order, even rows left to right and odd rows right
// to left, and store for every pixel the quantized level back into the
// image and the drop codes into the code buffer: code byte 0 holds the
// code of image byte 2, byte 1 of image byte 1, byte 2 of image byte 0.
// The floating-point pass balances each pixel's bytes and diffuses its
// error to the next pixel and the next row; the per-pixel pass quantizes
// each pixel's mapped value and carries its error on in whole sixteenths.
//
// Before each row the pass calls the caller's row gate with the row index:
// that is where the caller pauses, paces the pass and publishes the row.
// The draft jitter is drawn in the order the pixels are walked, one draw
// per pixel, before the pass: the random source is read on the caller's
// thread only.
#ifndef TAVOLIN_HALFTONE_H
#define TAVOLIN_HALFTONE_H

#include <QtGlobal>

#include <functional>
#include <vector>

#include "halftone_tables.h"

struct HalftoneImage {
    quint8 *rgb = nullptr;      // RGB888 rows, bytesPerLine apart; rewritten
    int width = 0;
    int rows = 0;
    int bytesPerLine = 0;
    quint8 *codes = nullptr;    // width x 3 bytes per row
    // Rows the two buffers hold: row i lies in slot i mod heldRows (the
    // buffers taken as a ring, row_window.h); 0: every row in its own.
    int heldRows = 0;

    size_t Slot(int i) const { return size_t(heldRows > 0 ? i % heldRows : i); }
    quint8 *RgbRow(int i) const { return rgb + Slot(i) * size_t(bytesPerLine); }
    quint8 *CodeRow(int i) const { return codes + Slot(i) * size_t(width) * 3; }
};

struct HalftoneMode {
    int dpiMode = 0;            // 1: 600 dpi
    int nozzleMode = 0;         // nozzle mode & 3: 0 normal, else draft
    int highQuality = 0;
    int edOffset = 0;           // QA qa[62]: draft threshold jitter range
};

typedef quint8 GammaTables[3][256];
using RowGate = std::function<void(int row)>;
// A random number source for the draft jitter.
using JitterSource = std::function<quint32()>;

struct QuantResult {
    quint8 level;
    quint8 errorLevel;
    quint8 code;
};

// The first step whose threshold v reaches; the last step takes the rest.
QuantResult Quantize(const Quantizer &q, float v);

// The 300 dpi draft quantizer with its thresholds moved by jitter.
QuantResult QuantizeDraft300(float v, int low, int jitter);

// The jitter of one pixel: 0 without a range, else rand mod range - range/2.
int DraftJitter(int range, const JitterSource &rand);

// Stretches a pixel's three bytes apart around their middle by (1.1 - 1)/2
// of their spread, in place.
void BalancePixel(quint8 px[3]);

// Whether the values a 600-dpi page's quantizers see are lightened: a
// 600-dpi dot takes of each ink what its quality gives a 300-dpi pixel's
// four dots, up to one and a half units at normal quality and one at draft,
// which half the value's darkness gives, in every case of the mapping (the
// cases lightened by different amounts, and the unmapped one not at all,
// gave a full colour up to twice its neighbours' ink); at high quality a
// 300-dpi pixel puts up to three units on each of its four dots, as many as
// a 600-dpi dot holds, so nothing is lightened.
inline bool InkScale600(const HalftoneMode &mode) { return mode.dpiMode == 1 && !mode.highQuality; }
// White stays white.
inline int Lighten600(int v) { return v == 255 ? 255 : v / 2 + 127; }

// The values the quantizers see for a pixel (index = image byte).
void MapPixel(const quint8 px[3], const GammaTables &gamma, bool scale600, int out[3]);

// Working storage of the passes, kept from page to page by its owner so
// that a page does not allocate and fault in its memory again.
struct HalftoneScratch {
    std::vector<qint16> jitter;     // the draft jitter of every pixel
};

// ---- The passes in pieces, for a caller that lays the rows out itself ----

// Rows prepared in place for a pass: each pixel's bytes become the values
// its quantizers see, balanced first for the float pass. The values fit a
// byte and white stays white, so a row may be prepared before it is laid
// out, copied or shifted.
void PrepareRows(quint8 *rows, int count, int bytesPerLine, int width, const GammaTables &gamma, bool scale600,
                 bool floatPass);

// The draft jitter of every pixel of img in the order the passes walk
// them, one draw per pixel; out is left empty when no pixel draws.
void DrawPageJitter(const HalftoneImage &img, const HalftoneMode &mode, bool floatPass, const JitterSource &rand,
                    std::vector<qint16> *out);

// The float diffusion over prepared rows, one row at a time, in order
// from row 0: each row needs the whole row before it.
class FloatDiffusion
{
public:
    FloatDiffusion(const HalftoneImage &img, const HalftoneMode &mode, const qint16 *jitter);
    ~FloatDiffusion();
    FloatDiffusion(const FloatDiffusion &) = delete;
    FloatDiffusion &operator=(const FloatDiffusion &) = delete;

    void Row(int i);

private:
    struct State;
    State *m_pState;
};

// The per-pixel pass over prepared rows, one row at a time, in order from
// row 0: each row takes errors from the row before it.
class PixelDiffusion
{
public:
    PixelDiffusion(const HalftoneImage &img, const HalftoneMode &mode, const qint16 *jitter);
    ~PixelDiffusion();
    PixelDiffusion(const PixelDiffusion &) = delete;
    PixelDiffusion &operator=(const PixelDiffusion &) = delete;

    void Row(int i);

private:
    struct State;
    State *m_pState;
};

// ---- The passes over a laid-out image ----

// The floating-point error diffusion ("errDiffusion7"). The balance and the
// mapping run on every core first; the diffusion then walks the rows on the
// calling thread, the three channels in one loop. The gate sees every row
// in order, before that row is written and after the rows before it are.
void ErrDiffusionFloat(const HalftoneImage &img, const HalftoneMode &mode, const GammaTables &gamma,
                       const RowGate &gate, const JitterSource &rand, HalftoneScratch *scratch = nullptr);

// The per-pixel pass: each pixel quantized on its own mapped value (no
// balance step) with the per-pixel tables, its error carried on in whole
// sixteenths as the floating-point pass carries it (half to the next pixel,
// a quarter below, an eighth, a sixteenth and a sixteenth below and one,
// two and three back), rows walked both ways in turn. Without it a uniform
// area prints as one level of the few its quality has (three at draft), so
// a grey ramp collapses to a few tones. The gate sees every row in order,
// before it is written.
void errDiffusion4Int(const HalftoneImage &img, const HalftoneMode &mode, const GammaTables &gamma,
                      const RowGate &gate, const JitterSource &rand, HalftoneScratch *scratch = nullptr);

#endif  // TAVOLIN_HALFTONE_H
