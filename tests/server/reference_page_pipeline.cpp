/*
 * Rebuilds a page's print buffer in plain single-threaded steps. RunReferencePipeline converts the
 * image to RGB888 and may run one lcms transform over it. It then swaps the bytes to red-last
 * order, copies the rows into a white extended image laid out as overlapping swaths, and shifts
 * the swath rows. Error diffusion then turns each pixel into three dot codes, the overlap rows of
 * neighbouring swaths share their dots through split_data or a variant, and Writer sets each
 * code's nozzle bits in the claimed buffer. RunReferenceHalftone runs the diffusion step alone,
 * with the same gamma tables and a generator seeded per call.
 */
#include "reference_page_pipeline.h"

#include "colour_convert.h"
#include "nozzle_map.h"
#include "page_pipeline_qa.h"
#include "pass_split.h"
#include "settings_app.h"
#include "tavo_path.h"

#include <QFileInfo>

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace {

// ---- colour conversion: one transform over the whole page ----

void ConvertColours(QImage *image, const ReferencePage &page)
{
    // Runs only for lcms modes 3 and 4, and not when the app config's ICC mode is 2; in every
    // other case the image is left as given.
    const int mode = page.qa.lcms_mode;
    if (mode < 3 || mode > 4 || g_AppConfig.m_iIccMode == 2)
        return;
    const IccProfilePair files = SelectIccProfiles(page.opt, page.qa, page.dpi);
    // If either profile file is missing, the image simply stays unconverted.
    if (!QFileInfo(tavo::path(files.input)).isFile() || !QFileInfo(tavo::path(files.output)).isFile())
        return;
    // When qa byte 55 is set, lcms's built-in sRGB profile is the input and the transform uses
    // intent 0 with flag 0x0002 alone; otherwise the input file is used with intent 2 and both
    // flags.
    const bool older = page.qa.qa[55] != 0;
    cmsHPROFILE out = cmsOpenProfileFromFile(tavo::nativePath(files.output).constData(), "r");
    cmsHPROFILE in = older ? cmsCreate_sRGBProfile()
                           : cmsOpenProfileFromFile(tavo::nativePath(files.input).constData(), "r");
    cmsHTRANSFORM t = nullptr;
    if (in && out)
        // resampled into one table (cmsFLAGS_FORCE_CLUT), not straightened
        // along the grey axis first
        t = older ? cmsCreateTransform(in, TYPE_RGB_8, out, TYPE_RGB_8, 0, 0x0002)
                  : cmsCreateTransform(in, TYPE_RGB_8, out, TYPE_RGB_8, 2, 0x2000 | 0x0002);
    // Both profiles are closed once the transform exists, and also when it could not be made, so
    // neither path leaks a handle.
    if (in)
        cmsCloseProfile(in);
    if (out)
        cmsCloseProfile(out);
    if (t == nullptr)
        return;
    // lcms writes to a separate buffer with bytesPerLine as both strides; the whole buffer, row
    // padding included, is then copied back over the image.
    std::vector<quint8> buf(size_t(image->height()) * image->bytesPerLine());
    cmsDoTransformLineStride(t, image->constBits(), buf.data(), image->width(), image->height(),
                             image->bytesPerLine(), image->bytesPerLine(), 0, 0);
    cmsDeleteTransform(t);
    std::memcpy(image->bits(), buf.data(), buf.size());
}

// ---- swath layout ----

struct Layout {
    // S is rows per swath, T the rows each swath advances (S less the overlap P), n the swath
    // count, F the rows of the last swath and rows the extended image's height.
    int S = 0, T = 0, n = 0, F = 0, rows = 0;
    bool merged = false;
};

Layout MakeLayout(int H, int dpi, int P)
{
    Layout l;
    l.S = dpi == 1 ? 342 : 171;
    l.T = l.S - P;
    // Example at 300 dpi with P = 10 and H = 1000: S = 171, T = 161, n = 7, F = 1000 - 966 = 34,
    // and since 10 < 34 rows = 6 * 171 + 34 = 1060.
    l.n = H / l.T + (H % l.T ? 1 : 0);
    l.F = H - l.T * (l.n - 1);
    // A last swath no taller than the overlap is folded into the one before. Example: H = 810
    // gives n = 6 and F = 5; P = 10 >= 5 makes F = 166, n = 5, rows = 5 * 171 + 166 = 1021.
    if (l.n >= 2 && P >= l.F) {
        l.F += l.T;
        l.n -= 1;
        l.merged = true;
        l.rows = l.n * l.S + l.F;     // one swath more than the copies fill
    } else {
        l.rows = (l.n - 1) * l.S + l.F;
    }
    return l;
}

// An offset inside plus or minus 15 gives |offset| + 1 steps; anything else gives 16. Example:
// offset -3 gives 4 steps, so a 171-row swath steps every 42 rows.
int Steps(int offset) { return (offset >= -15 && offset <= 15) ? std::abs(offset) + 1 : 16; }

// Every swath but the last has its rows moved sideways by a shift that grows by one pixel every SL
// rows (even swaths) or SR rows (odd swaths). Pixels brought in from outside the row become white.
void Shift(quint8 *img, int W, int B, const Layout &l, const qa_block &qa)
{
    // QA bytes 75, 76 and 77 drive the shift; mode 0 leaves the image untouched.
    const int mode = qa.qa[75];
    if (mode == 0)
        return;
    const int K = qa.qa[76], M = qa.qa[77];
    // Offsets are stored biased by 100, with 0 meaning none: K = 103 gives o = 3. Mode 1 uses o on
    // both sides; otherwise M gives r.
    const int o = K == 0 ? 0 : K - 100;
    const int r = mode == 1 ? o : (M == 0 ? 0 : M - 100);
    const int SL = l.S / Steps(o), SR = l.S / Steps(r);
    // cl and cr keep counting across swaths, while sl and sr restart at zero for each swath.
    int cl = 0, cr = 0;
    for (int k = 0; k <= l.n - 2; ++k) {
        int sl = 0, sr = 0;
        for (int y = 0; y < l.S; ++y) {
            if (cl == SL) { cl = 1; ++sl; } else { ++cl; }
            if (cr == SR) { cr = 1; ++sr; } else { ++cr; }
            const int shift = k % 2 == 0 ? sl : sr;
            const int side = k % 2 == 0 ? o : r;
            if (shift == 0)
                continue;
            quint8 *row = img + (size_t(k) * l.S + y) * B;
            std::vector<quint8> old(row, row + 3 * W);
            for (int x = 0; x < W; ++x) {
                // A non-negative side reads from x + shift and so moves content left; a negative
                // side reads from x - shift.
                const int from = side >= 0 ? x + shift : x - shift;
                for (int c = 0; c < 3; ++c)
                    row[3 * x + c] = (from >= 0 && from < W) ? old[3 * from + c] : 255;
            }
        }
    }
}

// ---- halftoning ----

struct Step {
    // threshold is the lowest value that picks the step, level the value written back into the
    // image, errorLevel what the error is measured against, and code the dot code stored.
    int threshold, level, errorLevel, code;
};
typedef std::vector<Step> Table;

const Table kFloatHigh = {{235, 255, 255, 0},  {216, 234, 234, 1},  {196, 212, 212, 2},
                          {176, 191, 191, 6},  {157, 170, 170, 10}, {137, 148, 148, 26},
                          {117, 127, 127, 42}, {97, 106, 106, 106}, {78, 84, 84, 170},
                          {58, 63, 63, 171},   {38, 42, 42, 175},   {19, 20, 20, 191},
                          {0, 0, 0, 255}};

// Per-pixel high quality, one threshold/level column per image byte.
const int kIntHighT[3][13] = {{234, 194, 156, 124, 101, 82, 61, 47, 34, 21, 11, 3, 0},
                              {230, 185, 146, 107, 78, 60, 43, 30, 22, 16, 9, 3, 0},
                              {235, 188, 168, 142, 117, 97, 72, 55, 40, 25, 15, 5, 0}};
const int kIntHighL[3][13] = {{255, 213, 175, 142, 107, 95, 70, 52, 42, 27, 16, 7, 0},
                              {255, 205, 165, 128, 87, 70, 51, 36, 25, 19, 13, 5, 0},
                              {255, 215, 175, 160, 125, 110, 85, 60, 50, 30, 20, 10, 0}};
const int kHighCodes[13] = {0, 1, 2, 6, 10, 26, 42, 106, 170, 171, 175, 191, 255};

Table IntHigh(int c)
{
    Table t;
    for (int i = 0; i < 13; ++i)
        t.push_back({kIntHighT[c][i], kIntHighL[c][i], kIntHighL[c][i], kHighCodes[i]});
    return t;
}

Table Normal300(int c)
{
    return {{218, 255, 255, 0}, {182, 212, 212, 1}, {145, c == 0 ? 168 : 170, 170, 2},
            {109, 127, 127, 6}, {72, 84, 84, 10},   {36, 42, 42, 11}, {0, 0, 0, 15}};
}

const Table kNormal600 = {{191, 255, 255, 0}, {127, 170, 170, 1}, {63, 85, 85, 2}, {0, 0, 0, 3}};
const Table kDraft600 = {{128, 255, 255, 0}, {0, 0, 0, 2}};

// Tables run from high thresholds to low. Example: kNormal600 at value 130 picks {127, 170, 170,
// 1}, leaving an error of -40. Values below every threshold fall to the last entry.
const Step &Pick(const Table &t, float v)
{
    for (const Step &s : t)
        if (v >= float(s.threshold))
            return s;
    return t.back();
}

// The 300 dpi draft has three levels whose thresholds move with jitter j. Example: low 84 and j =
// -5 turn 80 into level 127, code 2.
Step Draft300(float v, int low, int j)
{
    if (v >= float(170 + j))
        return {0, 255, 255, 0};
    if (v >= float(low + j))
        return {0, 127, 127, 2};
    return {0, 0, 0, 10};
}

// Pushes the largest byte up and the smallest down by 5% of their spread, capped to stay within
// 0..255, and puts the middle byte at the same relative place in the widened range. Example: (200,
// 100, 50) gives k = 7 and m = 43 + 50 * 164 / 150 = 97.67, so the result is (207, 97, 43).
void Balance(quint8 *p)
{
    const int b0 = p[0], b1 = p[1], b2 = p[2];
    int L, M, Sm;
    if (b1 < b2) {
        if (b0 > b2) { L = 0; Sm = 1; M = 2; }
        else if (b0 < b1) { L = 2; Sm = 0; M = 1; }
        else { L = 2; Sm = 1; M = 0; }
    } else {
        if (b0 > b1) { L = 0; Sm = 2; M = 1; }
        else if (b0 >= b2) { L = 1; Sm = 2; M = 0; }
        else { L = 1; Sm = 0; M = 2; }
    }
    const int large = p[L], middle = p[M], small = p[Sm];
    // Grey pixels, whose bytes are all equal, are left unchanged.
    if (!(small < large))
        return;
    const int d = large - small;
    int k = int(float(d) * 0.05f);
    k = std::min(k, 255 - large);
    k = std::min(k, small);
    const float m = float(small - k) + float(middle - small) * float(d + 2 * k) / float(d);
    p[L] = quint8(large + k);
    p[Sm] = quint8(small - k);
    p[M] = quint8(int(m));
}

// At 600 dpi below high quality every value but white is lightened to
// v / 2 + 127: a dot takes of each ink what its quality puts on a 300-dpi
// pixel's four dots.
void Map(const quint8 *p, const quint8 g[3][256], int dpi, int high, int v[3])
{
    // A pixel with byte 1 or 2 at 255 passes through unmapped; byte 0 at 255 sends bytes 1 and 2
    // through curve 1; all other pixels go through curve 2. Example of the 600 dpi lightening: 100
    // becomes 177.
    if (p[2] == 255 || p[1] == 255) {
        for (int c = 0; c < 3; ++c)
            v[c] = p[c];
    } else if (p[0] == 255) {
        v[2] = g[1][p[2]];
        v[1] = g[1][p[1]];
        v[0] = g[1][255];
    } else {
        for (int c = 0; c < 3; ++c)
            v[c] = g[2][p[c]];
    }
    if (dpi == 1 && !high)
        for (int c = 0; c < 3; ++c)
            v[c] = v[c] == 255 ? 255 : v[c] / 2 + 127;
}

// Table 0 is the identity; tables 1 and 2 raise i / 255 to 1 / 1.1 and 1 / 1.2 and round by adding
// 0.5 before truncating. Example: g[2][128] = 144.
void Gamma(quint8 g[3][256])
{
    const float gamma = 1.0f;
    for (int i = 0; i < 256; ++i) {
        g[0][i] = quint8(i);
        const float e1 = 0.5f + 255.0f * std::pow(float(i) / 255.0f, 1.0f / (gamma - 1.0f + 1.1f));
        const float e2 = 0.5f + 255.0f * std::pow(float(i) / 255.0f, 1.0f / (gamma - 1.0f + 1.2f));
        g[1][i] = e1 > 255.0f ? 255 : e1 < 0.0f ? 0 : quint8(e1);
        g[2][i] = e2 > 255.0f ? 255 : e2 < 0.0f ? 0 : quint8(e2);
    }
}

// img is overwritten with quantized levels; codes holds three bytes per pixel in reverse byte
// order (2 - c); dpi 1 selects the 600 dpi tables.
struct Halftone {
    quint8 *img;
    quint8 *codes;
    int W, rows, B, dpi, nozzle, high, range;
    const quint8 (*gamma)[256];
    std::minstd_rand *rand;

    // The quantizer of image byte c; null for the 300 dpi draft.
    const Table *table(int c, bool floatPass, Table *own) const
    {
        // 600 dpi chooses by nozzle mode alone. 300 dpi high quality uses the float table or the
        // per-byte integer tables; 300 dpi normal with nozzle 0 uses per-byte tables.
        if (dpi == 1)
            return nozzle == 0 ? &kNormal600 : &kDraft600;
        if (high) {
            if (floatPass)
                return &kFloatHigh;
            *own = IntHigh(c);
            return own;
        }
        if (nozzle == 0) {
            *own = Normal300(c);
            return own;
        }
        return nullptr;
    }
    // Example: range 10 gives jitter from -5 to 4. One draw is made per pixel only when the draft
    // quantizer is used, and all three bytes share it.
    int jitter() const { return range == 0 ? 0 : int((*rand)() % quint32(range)) - range / 2; }

    // Rows alternate direction. Each pixel is balanced and mapped, each byte quantized, and the
    // float error passed on: next[c] of it to the next pixel, and share[c] to the row below at x
    // and one, two and three back against the scan direction.
    void floatPass()
    {
        Table own[3];
        const Table *q[3];
        for (int c = 0; c < 3; ++c)
            q[c] = table(c, true, &own[c]);
        const float next[3] = {0.5f, 0.4463f, 0.5f};
        const float share[3][4] = {{0.25f, 0.125f, 0.0625f, 0.0625f},
                                   {0.1519f, 0.2641f, 0.0598f, 0.0779f},
                                   {0.25f, 0.125f, 0.0625f, 0.0625f}};
        // The two error rows swap by row parity; below is cleared first because it still holds
        // what was spread into the previous row.
        std::vector<float> errs[2] = {std::vector<float>(3 * W, 0.0f), std::vector<float>(3 * W, 0.0f)};
        for (int i = 0; i < rows; ++i) {
            std::vector<float> &cur = errs[i & 1], &below = errs[(i + 1) & 1];
            std::fill(below.begin(), below.end(), 0.0f);
            const int dir = i % 2 == 0 ? 1 : -1;
            float carry[3] = {0, 0, 0};
            for (int n = 0; n < W; ++n) {
                const int x = dir == 1 ? n : W - 1 - n;
                quint8 *p = img + size_t(i) * B + 3 * x;
                Balance(p);
                int v[3];
                Map(p, gamma, dpi, high, v);
                const int j = q[0] ? 0 : jitter();
                float e[3];
                for (int c = 0; c < 3; ++c) {
                    const float value = float(v[c]) + carry[c] + cur[3 * x + c];
                    const Step s = q[c] ? Pick(*q[c], value) : Draft300(value, 84, j);
                    p[c] = quint8(s.level);
                    codes[(size_t(i) * W + x) * 3 + 2 - c] = quint8(s.code);
                    e[c] = value - float(s.errorLevel);
                }
                // A pixel that quantized exactly passes nothing on, not an
                // older carry.
                carry[0] = carry[1] = carry[2] = 0.0f;
                if (e[0] == 0.0f && e[1] == 0.0f && e[2] == 0.0f)
                    continue;
                // The last row spreads nothing downward, and the last pixel of a row passes
                // nothing to the next row's first pixel.
                if (i != rows - 1)
                    for (int c = 0; c < 3; ++c)
                        for (int b = 0; b < 4; ++b) {
                            const int col = x - dir * b;
                            if (col >= 0 && col < W)
                                below[3 * col + c] += e[c] * share[c][b];
                        }
                if (n != W - 1)
                    for (int c = 0; c < 3; ++c)
                        carry[c] = e[c] * next[c];
            }
        }
    }

    // Each pixel on its own mapped value, its error carried on in
    // sixteenths: 8 to the next pixel, 4 below, 2, 1 and the rest below one,
    // two and three back.
    void pixelPass()
    {
        Table own[3];
        const Table *q[3];
        for (int c = 0; c < 3; ++c)
            q[c] = table(c, false, &own[c]);
        // Errors are kept in sixteenths as integers. Unlike floatPass, this pass does no Balance.
        std::vector<int> errs[2] = {std::vector<int>(3 * W, 0), std::vector<int>(3 * W, 0)};
        for (int i = 0; i < rows; ++i) {
            std::vector<int> &cur = errs[i & 1], &below = errs[(i + 1) & 1];
            std::fill(below.begin(), below.end(), 0);
            const int dir = i % 2 == 0 ? 1 : -1;
            int carry[3] = {0, 0, 0};
            for (int n = 0; n < W; ++n) {
                const int x = i % 2 == 0 ? n : W - 1 - n;
                quint8 *p = img + size_t(i) * B + 3 * x;
                int v[3];
                Map(p, gamma, dpi, high, v);
                const int j = q[0] ? 0 : jitter();
                for (int c = 0; c < 3; ++c) {
                    const int value16 = 16 * v[c] + carry[c] + cur[size_t(3 * x + c)];
                    // floor rounds negative sums down: a value16 of -5 gives -1, not 0.
                    const int value = int(std::floor(value16 / 16.0));
                    const Step s = q[c] ? Pick(*q[c], float(value)) : Draft300(float(value), 85, j);
                    p[c] = quint8(s.level);
                    codes[(size_t(i) * W + x) * 3 + 2 - c] = quint8(s.code);
                    const int e = value16 - 16 * s.errorLevel;
                    // Integer halves and quarters truncate, so the fourth share takes the
                    // remainder and nothing is lost. Example: e = 100 gives 50 carried and 25, 12,
                    // 6 and 7 below.
                    const int shares[4] = {e / 4, e / 8, e / 16, e - e / 2 - e / 4 - e / 8 - e / 16};
                    carry[c] = n == W - 1 ? 0 : e / 2;
                    // The carry is set before this check, so the last row still carries error
                    // along itself.
                    if (i == rows - 1)
                        continue;
                    for (int b = 0; b < 4; ++b) {
                        const int col = x - dir * b;
                        if (col >= 0 && col < W)
                            below[size_t(3 * col + c)] += shares[b];
                    }
                }
            }
        }
    }
};

// ---- nozzle bits ----

struct Nozzle {
    // Byte offsets and bit masks for one nozzle: off1 and mask1 come from groups 0 to 8, off2 and
    // mask2 from groups 9 to 17.
    int off1 = 0, mask1 = 0, off2 = 0, mask2 = 0;
};

std::vector<Nozzle> NozzleTable()
{
    std::vector<Nozzle> t(1026);
    const quint8 maskA[4] = {0x80, 0x40, 0x08, 0x04};
    const quint8 maskB[4] = {0x20, 0x10, 0x02, 0x01};
    for (int i = 0; i < 18; ++i)
        for (int k = 0; k < 15; ++k)
            for (int m = 0; m < 4; ++m) {
                const int idx = i + 18 * m + 72 * k;
                const int numbers[2] = {NozzleMap_A[idx], NozzleMap_B[idx]};
                const int masks[2] = {maskA[m], maskB[m]};
                for (int h = 0; h < 2; ++h) {
                    if (numbers[h] <= 0)
                        continue;
                    // Nozzle numbers 2m + 1 and 2m + 2 share entry m, and numbers of zero or below
                    // are skipped.
                    Nozzle &e = t[(numbers[h] - 1) / 2];
                    if (i <= 8) {
                        e.off1 = 15 * i + k;
                        e.mask1 = masks[h];
                    } else {
                        e.off2 = 15 * i + k;
                        e.mask2 = masks[h];
                    }
                }
            }
    return t;
}

struct Writer {
    quint8 *buf;
    int dpi, nozzle, high, direction, penKind;
    std::vector<Nozzle> table = NozzleTable();

    // One field of one plane at nozzle row r of the record at base.
    void field(quint8 *swath, quint8 *base, const quint8 *end, int r, int plane, int f, bool reverse,
               bool pairing600, int R, bool wide)
    {
        // A zero code sets no bit. Bit 0 of f places the first bit, at record offset e; bit 1
        // places the second, at f2.
        if (f == 0)
            return;
        // Each plane's records lie a apart, and reverse passes mirror the plane order.
        const int a = wide ? (penKind == 4 ? 28 : 32) : (penKind == 4 ? 14 : 16);
        const int g = reverse ? a * (2 - plane) : a * plane;
        const bool odd = r & 1;
        int e, f2;
        if (!reverse && !odd) { e = g + (pairing600 ? 11 : 5); f2 = g + (pairing600 ? 1 : 0); }
        else if (!reverse) { e = g; f2 = g + (pairing600 ? 10 : 5); }
        else if (!odd) { e = g; f2 = g + (pairing600 ? 10 : 5); }
        else { e = g + (pairing600 ? 11 : 5); f2 = g + (pairing600 ? 1 : 0); }
        const Nozzle &n = table[342 * plane + r];
        // Bits beyond the swath's last record are dropped.
        if ((f & 1) && n.mask1 && base + n.off1 + e * R < end && base + n.off1 + e * R >= swath)
            base[n.off1 + e * R] |= quint8(n.mask1);
        if ((f & 2) && n.mask2 && base + n.off2 + f2 * R < end && base + n.off2 + f2 * R >= swath)
            base[n.off2 + f2 * R] |= quint8(n.mask2);
    }

    // row splits into swath s and nozzle row r. R is the number of bytes per column record.
    // Direction 0 makes odd swaths reverse, 1 keeps all forward, and any other value reverses all.
    // Example at 300 dpi normal with nozzle 0: row 200 is s = 1, r = 29, and x maps to 1312 - 35 -
    // x.
    void pixel(int row, int x, quint8 c1, quint8 c0, quint8 c2)
    {
        const int S = dpi ? 342 : 171;
        const int s = row / S, r = row % S;
        const int columns = dpi || high ? 2624 : 1312;
        const int R = (high && !dpi) || (nozzle & 3) == 0 ? 270 : 135;
        const bool reverse = direction == 0 ? (s & 1) : direction != 1;
        const bool high300 = high && !dpi;
        int X = high300 ? 2 * x : x;
        if (reverse) {
            const int K = dpi ? 75 : high ? 68 : (nozzle & 3) == 0 ? 35 : 37;
            X = columns - K - X;
        }
        if (X < 0 || X >= columns)
            return;
        // Each swath takes columns * R bytes; bits that would land outside the swath are dropped
        // in field.
        quint8 *swath = buf + size_t(s) * columns * R;
        const quint8 *end = swath + size_t(columns) * R;
        quint8 *base = swath + size_t(X) * R;
        const int planes[3] = {1, 0, 2};
        const quint8 codes[3] = {c1, c0, c2};
        if (dpi) {
            for (int i = 0; i < 3; ++i)
                field(swath, base, end, r, planes[i], codes[i] & 3, reverse, true, R, true);
            return;
        }
        // At 300 dpi each code holds two sub-rows, 2r and 2r + 1, in its low two-bit pairs; high
        // quality also puts bits 4 to 7 into the neighbouring column.
        for (int f = 0; f < 2; ++f)
            for (int i = 0; i < 3; ++i)
                field(swath, base, end, 2 * r + f, planes[i], (codes[i] >> (2 * f)) & 3, reverse, high300, R,
                      high300);
        if (!high300)
            return;
        quint8 *next = reverse ? base - R : base + R;
        if (next < swath)
            return;
        for (int f = 0; f < 2; ++f)
            for (int i = 0; i < 3; ++i)
                field(swath, next, end, 2 * r + f, planes[i], (codes[i] >> (4 + 2 * f)) & 3, reverse, true, R,
                      true);
    }
};

// Adds up the four two-bit fields of a code. Example: code 10 has fields 2 and 2, giving 4; 0xFF
// gives 12.
int Units(quint8 c)
{
    int u = 0;
    for (int f = 0; f < 4; ++f)
        u += ((c >> (2 * f)) & 1) + 2 * ((c >> (2 * f + 1)) & 1);
    return u;
}

}  // namespace

// The gamma tables and the generator are made afresh on each call, so equal seeds always give
// equal jitter.
void RunReferenceHalftone(quint8 *image, quint8 *codes, int width, int rows, int bytesPerLine, int dpi,
                          int nozzleMode, int high, int jitterRange, bool floatPass, quint32 jitterSeed)
{
    quint8 gamma[3][256];
    Gamma(gamma);
    std::minstd_rand jitterRand(jitterSeed);
    Halftone ht{image, codes, width, rows, bytesPerLine, dpi, nozzleMode & 3, high, jitterRange, gamma, &jitterRand};
    if (floatPass)
        ht.floatPass();
    else
        ht.pixelPass();
}

ReferenceResult RunReferencePipeline(const ReferencePage &page)
{
    ReferenceResult res;
    // Work happens on a private copy, so page.image is never changed.
    QImage image = page.image.convertToFormat(QImage::Format_RGB888).copy();
    if (page.convert)
        ConvertColours(&image, page);
    // The pipeline works on the page in the pen's byte order: red last.
    for (int y = 0; y < image.height(); ++y) {
        quint8 *px = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x, px += 3)
            std::swap(px[0], px[2]);
    }

    const int H = image.height(), W = image.width(), B = image.bytesPerLine();
    const int P = page.overlap;
    const Layout l = MakeLayout(H, page.dpi, P);
    res.extendedRows = l.rows;
    res.bytesPerLine = B;
    // The extended image starts white, so any rows no swath fills print nothing.
    res.converted.assign(size_t(l.rows) * B, 255);
    quint8 *ext = res.converted.data();
    // Swath k takes image rows from k * T, so each overlap appears in two swaths; the last swath
    // takes F rows, clipped to what the image still has.
    for (int k = 0; k < l.n; ++k) {
        const int first = k * l.T;
        int count = k == l.n - 1 ? l.F : l.S;
        count = std::min(count, H - first);
        if (count > 0)
            std::memcpy(ext + size_t(k) * l.S * B, image.constBits() + size_t(first) * B, size_t(count) * B);
    }
    if (l.n >= 2)
        Shift(ext, W, B, l, page.qa);

    quint8 gamma[3][256];
    Gamma(gamma);
    std::vector<quint8> codes(size_t(l.rows) * W * 3, 0);
    std::minstd_rand jitterRand(page.jitterSeed);
    // QA byte 62 sets the jitter range, and QA byte 63 equal to 1 selects the float pass.
    Halftone ht{ext, codes.data(), W, l.rows, B, page.dpi, page.nozzleMode & 3, page.high, page.qa.qa[62],
                gamma, &jitterRand};
    if (page.qa.qa[63] == 1)
        ht.floatPass();
    else
        ht.pixelPass();

    // Overlap sharing, swath by swath.
    SplitSeed(page.splitSeed);
    typedef float (*Share)(int, quint8 *, quint8 *, quint8 *, quint8 *, float, float);
    Share share = split_data;
    if (page.qa.qa[58] == 1 && g_AppConfig.m_iVendor != 5)
        share = page.nozzleMode > 3 ? split_data_v3 : split_data_v2;
    if (l.n >= 2 && P != 0)
        for (int s = 0; s <= l.n - 2; ++s)
            for (int k = 0; k < P; ++k) {
                // early is row T + k of swath s, and late is row k of swath s + 1. Example: P = 10
                // gives ratio 1/11 at k = 0, rising to 10/11. The direction alternates by overlap
                // row, and each byte's carry runs along the row.
                const int early = s * l.S + l.T + k, late = (s + 1) * l.S + k;
                const float ratio = float(k + 1) / float(P + 1);
                float carry[3] = {0, 0, 0};
                for (int i = 0; i < W; ++i) {
                    const int x = k % 2 == 0 ? i : W - 1 - i;
                    for (int b = 0; b < 3; ++b)
                        carry[b] = share(page.nozzleMode, ext + size_t(early) * B + 3 * x + 2 - b,
                                         ext + size_t(late) * B + 3 * x + 2 - b,
                                         &codes[(size_t(early) * W + x) * 3 + b],
                                         &codes[(size_t(late) * W + x) * 3 + b], ratio, carry[b]);
                }
            }

    // Every row into the print buffer, as far as the claim reaches.
    res.printBuffer.assign(size_t(page.claimedBytes), 0);
    Writer wr{res.printBuffer.data(), page.dpi, page.nozzleMode, page.high, page.direction, page.penKind};
    // Only whole swaths of the claim are written: claimedBytes / swathBytes swaths of S rows each.
    // A swathBytes of 0 writes nothing, and columns stop at 2504 at 600 dpi or 1252 at 300 dpi.
    const int claimedRows = page.swathBytes > 0 ? int(page.claimedBytes / page.swathBytes) * l.S : 0;
    const int Wp = std::min(W, page.dpi ? 2504 : 1252);
    for (int row = 0; row < std::min(l.rows, claimedRows); ++row)
        for (int x = 0; x < Wp; ++x) {
            const quint8 *b = &codes[(size_t(row) * W + x) * 3];
            if ((b[0] | b[1] | b[2]) == 0)
                continue;
            quint8 p1 = b[1], p0 = b[0], p2 = b[2];
            // Channel orders 0 and 3 reassign the code bytes to the planes; any other order keeps
            // b[1], b[0], b[2].
            if (page.channelOrder == 0) {
                p1 = b[0]; p0 = b[1]; p2 = b[2];
            } else if (page.channelOrder == 3) {
                p1 = b[0]; p0 = b[2]; p2 = b[1];
            }
            wr.pixel(row, x, p1, p0, p2);
            res.drops[0] += Units(p1);
            res.drops[1] += Units(p0);
            res.drops[2] += Units(p2);
        }
    // These are the count and the last swath's height after any merge of a short last swath.
    res.swathCount = l.n;
    res.lastRemain = l.F;
    return res;
}
