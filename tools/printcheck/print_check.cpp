// print_check.cpp - measuring a piece against its page (see print_check.h).
#include "print_check.h"

#include <QFile>
#include <QTextStream>

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

namespace printcheck {

namespace {

const double kPi = 3.14159265358979323846;

// sRGB (D65) to XYZ, then Bradford to D50, the ICC connection space.
const double kRgbToXyzD50[3][3] = {
    {0.4360747, 0.3850649, 0.1430804},
    {0.2225045, 0.7168786, 0.0606169},
    {0.0139322, 0.0971045, 0.7141733},
};
// the white of the matrix above: paper white reads L* 100, a* 0, b* 0
const double kD50[3] = {0.4360747 + 0.3850649 + 0.1430804, 1.0, 0.0139322 + 0.0971045 + 0.7141733};

// This is the CIE L*a*b* companding function: a cube root above epsilon = 216/24389 and the linear
// segment below it, which keeps L* finite and smooth near black.
double LabF(double t)
{
    const double e = 216.0 / 24389.0, k = 24389.0 / 27.0;
    return t > e ? std::cbrt(t) : (k * t + 16.0) / 116.0;
}

// Darkness of a pixel: what the ink takes away in the band it absorbs most.
struct Linear {
    // Holds the linear reflectance of each 8-bit sRGB value, computed once so that Darkness and
    // MeasureAreaRows look it up per pixel instead of calling pow.
    float table[256];
    Linear()
    {
        for (int i = 0; i < 256; ++i)
            table[i] = float(SrgbToLinear(i));
    }
};
const Linear &Lin()
{
    // Built on first use. C++ runs the initialisation of a function-local static once, even across
    // threads.
    static const Linear l;
    return l;
}

// Darkness is 1 minus the smallest linear channel. White gives 0; pure red (255,0,0) gives 1
// through its green and blue; grey 128 gives about 0.78, since its linear value is 0.216.
inline float Darkness(QRgb c)
{
    const Linear &l = Lin();
    return 1.0f - std::min(l.table[qRed(c)], std::min(l.table[qGreen(c)], l.table[qBlue(c)]));
}

// A darkness map, row-major.
struct Map {
    int w = 0, h = 0;
    std::vector<float> v;
    // An out-of-range read gives 0, that is white, so Profile can read windows that run off the
    // piece.
    float at(int x, int y) const { return x < 0 || y < 0 || x >= w || y >= h ? 0.0f : v[size_t(y) * w + x]; }
};

// Each image pixel becomes a scale x scale block of equal darkness. A 300-dpi page at scale 2 then
// lines up dot for dot with the 600-dpi piece map.
Map DarknessOf(const QImage &image, int scale)
{
    Map m;
    m.w = image.width() * scale;
    m.h = image.height() * scale;
    m.v.assign(size_t(m.w) * m.h, 0.0f);
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const float d = Darkness(line[x]);
            for (int j = 0; j < scale; ++j)
                for (int i = 0; i < scale; ++i)
                    m.v[size_t(y * scale + j) * m.w + size_t(x * scale + i)] = d;
        }
    }
    return m;
}

// Averages over f x f boxes. Columns and rows past the last whole box are dropped: a 37-wide map
// shrunk by 16 is 2 wide and ignores its last 5 columns.
Map Shrink(const Map &m, int f)
{
    Map s;
    s.w = m.w / f;
    s.h = m.h / f;
    s.v.assign(size_t(s.w) * s.h, 0.0f);
    for (int y = 0; y < s.h * f; ++y)
        for (int x = 0; x < s.w * f; ++x)
            s.v[size_t(y / f) * s.w + x / f] += m.v[size_t(y) * m.w + x];
    for (float &v : s.v)
        v /= float(f * f);
    return s;
}

// Sum of squared differences of the page placed at (dx, dy) on the piece,
// over the page's area (the piece is white beyond its edges).
double Cost(const Map &piece, const Map &page, int dx, int dy)
{
    // Page rows above or below the piece count their full darkness squared, as if against white
    // paper. Columns off the piece do the same through the 0 read in the inner loop.
    double sum = 0;
    for (int y = 0; y < page.h; ++y) {
        const float *p = &page.v[size_t(y) * page.w];
        const int py = y + dy;
        if (py < 0 || py >= piece.h) {
            for (int x = 0; x < page.w; ++x)
                sum += double(p[x]) * p[x];
            continue;
        }
        const float *q = &piece.v[size_t(py) * piece.w];
        for (int x = 0; x < page.w; ++x) {
            const int px = x + dx;
            const float d = (px < 0 || px >= piece.w ? 0.0f : q[px]) - p[x];
            sum += double(d) * d;
        }
    }
    return sum;
}

// Searches the inclusive ranges exhaustively. The strict < keeps the first minimum in dy-then-dx
// order. The outputs are written only on an improvement, so the caller's initial values stand for
// an empty range.
void Search(const Map &piece, const Map &page, int x0, int x1, int y0, int y1, int *bx, int *by)
{
    double best = std::numeric_limits<double>::max();
    for (int dy = y0; dy <= y1; ++dy)
        for (int dx = x0; dx <= x1; ++dx) {
            const double c = Cost(piece, page, dx, dy);
            if (c < best) {
                best = c;
                *bx = dx;
                *by = dy;
            }
        }
}

// Works coarse to fine: 1/16 scale over the whole piece, then 1/4 scale, then full resolution,
// each in a small window round the previous answer. For example, a coarse x of 10 gives a mid
// window of 34..46 (40 +/- 6), and a mid xm of 40 gives a full-resolution window of 155..165.
bool Locate(const Map &piece, const Map &page, int *dx, int *dy)
{
    if (page.w == 0 || page.h == 0 || piece.w == 0 || piece.h == 0)
        return false;
    const int coarse = 16, mid = 4;
    const Map pc = Shrink(piece, coarse), gc = Shrink(page, coarse);
    int x = 0, y = 0;
    // The coarse range lets the page overhang each side of the piece by a quarter of its size.
    // std::max keeps the upper bound at least the lower bound when the page is larger than the
    // piece.
    Search(pc, gc, -gc.w / 4, std::max(pc.w - gc.w + gc.w / 4, -gc.w / 4),
           -gc.h / 4, std::max(pc.h - gc.h + gc.h / 4, -gc.h / 4), &x, &y);
    const Map pm = Shrink(piece, mid), gm = Shrink(page, mid);
    int xm = 0, ym = 0;
    // The mid window reaches one coarse cell plus 2 mid cells each way from the coarse answer.
    const int r = coarse / mid + 2;
    Search(pm, gm, x * coarse / mid - r, x * coarse / mid + r, y * coarse / mid - r, y * coarse / mid + r, &xm, &ym);
    Search(piece, page, xm * mid - mid - 1, xm * mid + mid + 1, ym * mid - mid - 1, ym * mid + mid + 1, dx, dy);
    return true;
}

// Column profile of the piece's darkness over rows [y0, y1) and columns
// [c - reach, c + reach], less the background at the window's ends.
std::vector<double> Profile(const Map &piece, bool vertical, int at, int reach, const std::vector<int> &rows)
{
    // When vertical, samples run across the columns at + i, for each listed row. Otherwise they
    // run across the rows at + i, and rows then holds columns. Samples are averaged over the list.
    // The mean of the two samples at each end is taken as background and subtracted, clamping at
    // 0, so only ink above its surround remains. With reach 14 the window is 29 samples.
    std::vector<double> p(size_t(2 * reach + 1), 0.0);
    for (int y : rows)
        for (int i = -reach; i <= reach; ++i)
            p[size_t(i + reach)] += vertical ? piece.at(at + i, y) : piece.at(y, at + i);
    if (!rows.empty())
        for (double &v : p)
            v /= double(rows.size());
    const double edge = (p[0] + p[1] + p[p.size() - 1] + p[p.size() - 2]) / 4.0;
    for (double &v : p)
        v = std::max(0.0, v - edge);
    return p;
}

// Returns the ink-weighted mean position. Sample i covers dot first + i, whose centre is first + i
// + 0.5. It fails, leaving *c untouched, when the profile holds no ink above background.
bool Centroid(const std::vector<double> &p, int first, double *c)
{
    double s = 0, m = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        s += p[i];
        m += p[i] * (first + double(i) + 0.5);
    }
    if (s <= 1e-6)
        return false;
    *c = m / s;
    return true;
}

// The profile shape shifted by d (linear between samples), 0 outside.
double Shifted(const std::vector<double> &shape, double at)
{
    // Interpolates linearly between neighbouring samples. Callers pass i - shift, so the result is
    // the shape moved by +shift dots, with 0 beyond its ends.
    const int i = int(std::floor(at));
    const double f = at - i;
    auto get = [&](int k) { return k < 0 || k >= int(shape.size()) ? 0.0 : shape[size_t(k)]; };
    return get(i) * (1 - f) + get(i + 1) * f;
}

// Fits p as a x shape + b x shape shifted by d; returns d with the reverse
// share b / (a + b), or false when the fit finds no second copy.
bool FitTwoCopies(const std::vector<double> &shape, const std::vector<double> &p, double *d, double *share)
{
    // Tries shifts from -12 to +12 dots in quarter-dot steps (97 trials) and, for each, solves the
    // 2 x 2 least-squares normal equations for a and b. The shift with the smallest residual wins.
    // A later shift must beat the best by 1e-12, so a tie keeps the earlier shift.
    double best = std::numeric_limits<double>::max(), bestA = 0, bestB = 0, bestD = 0;
    const int n = int(p.size());
    for (int k = -48; k <= 48; ++k) {
        const double shift = k / 4.0;
        double saa = 0, sab = 0, sbb = 0, spa = 0, spb = 0;
        for (int i = 0; i < n; ++i) {
            const double fa = shape[size_t(i)], fb = Shifted(shape, i - shift);
            saa += fa * fa;
            sab += fa * fb;
            sbb += fb * fb;
            spa += p[size_t(i)] * fa;
            spb += p[size_t(i)] * fb;
        }
        // At shift 0 the two copies coincide, det is 0 and only the unshifted copy is fitted. So
        // shift 0 never yields a second copy.
        const double det = saa * sbb - sab * sab;
        double a, b;
        if (det > 1e-12 * saa * sbb) {
            a = (spa * sbb - spb * sab) / det;
            b = (spb * saa - spa * sab) / det;
        } else {
            a = spa / saa;
            b = 0;
        }
        // A negative weight is not a real copy. The better of the two single-copy fits, with its
        // weight clamped to 0 or more, replaces the pair.
        if (a < 0 || b < 0) {
            // one copy only: the better of the two
            const double oa = spa / saa, ob = spb / sbb;
            double ra = 0, rb = 0;
            for (int i = 0; i < n; ++i) {
                ra += std::pow(p[size_t(i)] - oa * shape[size_t(i)], 2);
                rb += std::pow(p[size_t(i)] - ob * Shifted(shape, i - shift), 2);
            }
            if (ra <= rb) { a = std::max(0.0, oa); b = 0; } else { a = 0; b = std::max(0.0, ob); }
        }
        double res = 0;
        for (int i = 0; i < n; ++i)
            res += std::pow(p[size_t(i)] - a * shape[size_t(i)] - b * Shifted(shape, i - shift), 2);
        if (res < best - 1e-12) {
            best = res;
            bestA = a;
            bestB = b;
            bestD = shift;
        }
    }
    // There is no second copy when the best fit's shifted weight is 0 or both weights vanish.
    // Otherwise the share is b's part of the total: a = 3, b = 1 gives 0.25.
    if (bestA + bestB <= 1e-9 || bestB <= 0)
        return false;
    *d = bestD;
    *share = bestB / (bestA + bestB);
    return true;
}

// These are bit flags, so OR-ing the directions of the passes over a row gives kBoth when both
// directions printed it.
enum Cover { kNone = 0, kForward = 1, kReverse = 2, kBoth = 3 };

// A pass covers kPassRows paper rows, starting at its paperRow.
int Covered(const std::vector<Pass> &passes, int row)
{
    int c = kNone;
    for (const Pass &p : passes)
        if (row >= p.paperRow && row < p.paperRow + kPassRows)
            c |= p.reverse ? kReverse : kForward;
    return c;
}

// Finds dark lines one pixel wide. A pixel counts when its darkness exceeds 0.5 and both
// neighbours across the line are below 0.05, so a bar 2 pixels wide is never found. Runs along the
// line of at least minRun pixels become PageLines whose x is the across coordinate, which is the
// row for horizontal lines. The output is ordered by across, then along; Measure relies on this to
// group a column's segments.
QVector<PageLine> FindLines(const QImage &page, int pageDpi, double minMm, bool vertical)
{
    QVector<PageLine> lines;
    const QImage rgb = page.convertToFormat(QImage::Format_RGB32);
    const int along = vertical ? page.height() : page.width();
    const int across = vertical ? page.width() : page.height();
    // 1 mm at 300 dpi gives lround(11.81) = 12 pixels; the minimum is never below 2.
    const int minRun = std::max(2, int(std::lround(minMm * pageDpi / 25.4)));
    auto dark = [&](int a, int b) {
        const int x = vertical ? a : b, y = vertical ? b : a;
        if (x < 0 || y < 0 || x >= rgb.width() || y >= rgb.height())
            return 0.0f;
        return Darkness(reinterpret_cast<const QRgb *>(rgb.constScanLine(y))[x]);
    };
    for (int a = 0; a < across; ++a) {
        int start = -1;
        // Letting b reach along lets the step past the end close a run that reaches the image's
        // edge.
        for (int b = 0; b <= along; ++b) {
            const bool on = b < along && dark(a, b) > 0.5f && dark(a - 1, b) < 0.05f && dark(a + 1, b) < 0.05f;
            if (on && start < 0)
                start = b;
            if (!on && start >= 0) {
                if (b - start >= minRun)
                    lines.append({a, start, b - 1});
                start = -1;
            }
        }
    }
    return lines;
}

}  // namespace

double Lab::chroma() const { return std::hypot(a, b); }

// Returns degrees in [0, 360).
double Lab::hue() const
{
    double h = std::atan2(b, a) * 180.0 / kPi;
    return h < 0 ? h + 360.0 : h;
}

// This is the sRGB decoding curve: linear at or below 0.04045, the 2.4 power above.
double SrgbToLinear(int value)
{
    const double v = value / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// XYZ is taken relative to the white of the same matrix, so linear (1, 1, 1) gives L* 100, a* 0,
// b* 0.
Lab LinearToLab(const double rgb[3])
{
    double xyz[3];
    for (int i = 0; i < 3; ++i)
        xyz[i] = kRgbToXyzD50[i][0] * rgb[0] + kRgbToXyzD50[i][1] * rgb[1] + kRgbToXyzD50[i][2] * rgb[2];
    const double fx = LabF(xyz[0] / kD50[0]), fy = LabF(xyz[1] / kD50[1]), fz = LabF(xyz[2] / kD50[2]);
    Lab lab;
    lab.L = 116.0 * fy - 16.0;
    lab.a = 500.0 * (fx - fy);
    lab.b = 200.0 * (fy - fz);
    return lab;
}

Lab SrgbToLab(QRgb colour)
{
    const double rgb[3] = {SrgbToLinear(qRed(colour)), SrgbToLinear(qGreen(colour)), SrgbToLinear(qBlue(colour))};
    return LinearToLab(rgb);
}

// Uses littleCMS's CIEDE2000 with unit weighting factors for lightness, chroma and hue.
double DeltaE00(const Lab &a, const Lab &b)
{
    const cmsCIELab x = {a.L, a.a, a.b}, y = {b.L, b.a, b.b};
    return cmsCIE2000DeltaE(&x, &y, 1.0, 1.0, 1.0);
}

namespace {

// Takes its argument by value because nth_element reorders it. For an even count, nth_element
// leaves the lower half before h, so its maximum is the lower middle value: {4, 1, 3, 2} gives (2
// + 3) / 2 = 2.5. An empty input gives 0.
double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    const size_t h = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + long(h), v.end());
    const double upper = v[h];
    if (v.size() % 2)
        return upper;
    return (*std::max_element(v.begin(), v.begin() + long(h)) + upper) / 2;
}

// The Lab of the mean reflectance of rows [a, b).
Lab RowsLab(const std::vector<std::array<double, 3>> &rows, int a, int b)
{
    // Averages reflectance first and converts to Lab once, rather than averaging Lab values. Needs
    // b > a.
    double sum[3] = {0, 0, 0};
    for (int i = a; i < b; ++i)
        for (int k = 0; k < 3; ++k)
            sum[k] += rows[size_t(i)][size_t(k)];
    for (double &v : sum)
        v /= double(b - a);
    return LinearToLab(sum);
}

}  // namespace

// Cuts the rows into bands of kBandMm and takes the per-component median Lab of the bands. It
// reports the band furthest from that median in dE00, with its start in mm from the first measured
// row. It then measures hairlines at the starts of passes against the patch's usual lightness.
RowBanding BandRows(const std::vector<std::array<double, 3>> &rows, int firstRow, const std::vector<Pass> &passes)
{
    RowBanding r;
    const int n = int(rows.size());
    std::vector<Lab> bands;
    for (int k = 0;; ++k) {
        // Band bounds are rounded from k times the band length in dots, so rounding does not
        // accumulate over many bands. A trailing partial band is dropped.
        const int a = int(std::lround(k * kBandMm * kDotsPerMm)), b = int(std::lround((k + 1) * kBandMm * kDotsPerMm));
        if (b > n)
            break;
        bands.push_back(RowsLab(rows, a, b));
    }
    r.bands = int(bands.size());
    // Fewer rows than one band gives 0 bands and no figures.
    if (bands.empty())
        return r;
    std::vector<double> L, A, B;
    for (const Lab &l : bands) {
        L.push_back(l.L);
        A.push_back(l.a);
        B.push_back(l.b);
    }
    // The median is taken per component, so it need not be the Lab of any one band.
    r.median.L = Median(L);
    r.median.a = Median(A);
    r.median.b = Median(B);
    for (size_t k = 0; k < bands.size(); ++k) {
        const double d = DeltaE00(bands[k], r.median);
        if (d > r.worst) {
            r.worst = d;
            r.worstMm = double(k) * kBandMm;
        }
    }
    // Hairlines: pairs of rows next to each pass's first nozzle row, clear
    // of the patch's ends, against pairs anywhere in the patch. A pair
    // evens out the two rows of a 300-dpi pixel. Where the line lies
    // against the logged row depends on how the pass landed, so the pair
    // whose mean over the joins is furthest from the usual is the figure.
    std::vector<double> groups;
    // The groups are consecutive and do not overlap, covering the whole patch. Their median L* is
    // the usual lightness a join is measured against.
    for (int a = 0; a + kHairlineRows <= n; a += kHairlineRows)
        groups.push_back(RowsLab(rows, a, a + kHairlineRows).L);
    const double usual = Median(groups);
    std::vector<int> starts;
    for (const Pass &p : passes) {
        // Pass rows are paper rows; subtracting firstRow maps them to indices in rows. A join
        // counts only if every offset within +/- kHairlineReach keeps its group inside the patch.
        const int a = p.paperRow - firstRow;
        if (a - kHairlineReach >= 0 && a + kHairlineReach + kHairlineRows <= n)
            starts.push_back(a);
    }
    r.joins = int(starts.size());
    // For each offset, takes the mean L* departure over all joins and keeps the one of largest
    // magnitude with its sign, so darker lines come out negative. The joins test in the condition
    // skips the loop when there are none, which avoids a division by zero.
    for (int d = -kHairlineReach; r.joins && d <= kHairlineReach; ++d) {
        double sum = 0;
        for (int a : starts)
            sum += RowsLab(rows, a + d, a + d + kHairlineRows).L - usual;
        if (std::fabs(sum / r.joins) > std::fabs(r.hairline))
            r.hairline = sum / r.joins;
    }
    return r;
}

// Takes the shorter way round the hue circle: 350 and 10 differ by 340, reported as 20.
double HueDifference(double h1, double h2)
{
    const double d = std::fabs(h1 - h2);
    return d > 180.0 ? 360.0 - d : d;
}

// Keeps only lines that match the pattern with all four fields; anything else in the log is
// skipped. A direction of exactly "reverse" marks a reverse pass, and any other word a forward
// one. A log that cannot be opened gives no passes.
std::vector<Pass> ReadPassLog(const QString &logFile)
{
    std::vector<Pass> passes;
    QFile file(logFile);
    if (!file.open(QIODevice::ReadOnly))
        return passes;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        unsigned n = 0;
        char dir[16] = {0};
        long long row = 0;
        int column = 0;
        // %15s stops at 15 characters, leaving room in dir for the terminating zero.
        if (std::sscanf(line.constData(), "pass %u %15s paper row %lld first column %d", &n, dir, &row, &column) == 4)
            passes.push_back({std::string(dir) == "reverse", int(row), column});
    }
    return passes;
}

// Scans row by row. Each unclaimed non-white pixel starts a rectangle that runs right while the
// colour repeats exactly, then down while the whole run repeats. Rectangles at least minSide on
// both sides are kept and claimed. Smaller ones are not claimed, so their pixels are tried again
// as corners. Pure white is the background and never a patch.
QVector<PagePatch> FindPatches(const QImage &page, int pageDpi, double minMm)
{
    QVector<PagePatch> patches;
    const QImage rgb = page.convertToFormat(QImage::Format_RGB32);
    const int w = rgb.width(), h = rgb.height();
    const int minSide = std::max(2, int(std::lround(minMm * pageDpi / 25.4)));
    std::vector<char> seen(size_t(w) * h, 0);
    // Alpha is masked off so only RGB is compared.
    auto px = [&](int x, int y) { return reinterpret_cast<const QRgb *>(rgb.constScanLine(y))[x] & 0xFFFFFFu; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (seen[size_t(y) * w + x])
                continue;
            const QRgb c = px(x, y);
            if (c == 0xFFFFFFu)
                continue;
            // The run of this colour along the row, then the rows below that
            // repeat it exactly: the largest rectangle from this corner.
            int x1 = x;
            while (x1 + 1 < w && px(x1 + 1, y) == c)
                ++x1;
            int y1 = y;
            auto rowMatches = [&](int r) {
                for (int i = x; i <= x1; ++i)
                    if (px(i, r) != c)
                        return false;
                return true;
            };
            while (y1 + 1 < h && rowMatches(y1 + 1))
                ++y1;
            if (x1 - x + 1 >= minSide && y1 - y + 1 >= minSide) {
                for (int r = y; r <= y1; ++r)
                    std::fill(seen.begin() + long(r) * w + x, seen.begin() + long(r) * w + x1 + 1, 1);
                // The colour is stored opaque again, and the name gives the page's 8-bit RGB.
                patches.append({QRect(QPoint(x, y), QPoint(x1, y1)), QRgb(c | 0xFF000000u),
                                QStringLiteral("patch %1,%2,%3").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c))});
            }
        }
    return patches;
}

QVector<PageLine> FindVerticalLines(const QImage &page, int pageDpi, double minMm)
{
    return FindLines(page, pageDpi, minMm, true);
}

QVector<PageLine> FindHorizontalLines(const QImage &page, int pageDpi, double minMm)
{
    return FindLines(page, pageDpi, minMm, false);
}

// Builds darkness maps of the piece and the page at the piece's resolution, and places the page to
// a whole dot with Locate. It then refines the left and top edges from the centroids of thin
// lines. Finally it reads each uniform patch's colour and banding through MeasureAreaRows at the
// refined place.
Report Measure(const QImage &piece, const QImage &page, const Options &options)
{
    Report r;
    if (piece.isNull() || page.isNull() || options.pageDpi <= 0 || 600 % options.pageDpi != 0) {
        r.why = QStringLiteral("no piece, no page or a page dpi that does not divide 600");
        return r;
    }
    // Piece dots per page pixel: 2 at 300 dpi.
    const int s = 600 / options.pageDpi;
    r.scale = s;
    r.pieceWidth = piece.width();
    r.pieceHeight = piece.height();
    r.pageWidth = page.width();
    r.pageHeight = page.height();
    const Map pieceMap = DarknessOf(piece, 1);
    const Map pageMap = DarknessOf(page, s);
    int dx = 0, dy = 0;
    if (!Locate(pieceMap, pageMap, &dx, &dy)) {
        r.why = QStringLiteral("the page was not found on the piece");
        return r;
    }
    r.found = true;
    r.pageX = dx;
    r.pageY = dy;
    const QImage rgb = piece.convertToFormat(QImage::Format_RGB32);
    // One millimetre in dots, trimmed off the ends of lines and spans.
    const int mm = int(std::lround(kDotsPerMm));

    // Registration and the forward placement, from the thin vertical lines.
    const std::vector<Pass> passes = options.logFile.isEmpty() ? std::vector<Pass>() : ReadPassLog(options.logFile);
    // Profiles span 29 dots, centred on where the line's column should fall.
    const int reach = 14;
    double placeSum = 0, placeN = 0, regSum = 0, regW = 0;
    if (passes.empty())
        r.why += QStringLiteral("no pass log: no registration. ");
    // The segments of one column (a crossing line splits it) are one line.
    QVector<PageLine> vertical = FindVerticalLines(page, options.pageDpi);
    // FindLines lists a column's segments one after another, so comparing with the last group's x
    // collects each column's segments. A crossing line splits a column into segments.
    QVector<QVector<PageLine>> columns;
    for (const PageLine &l : vertical) {
        if (columns.isEmpty() || columns.back().front().x != l.x)
            columns.append(QVector<PageLine>());
        columns.back().append(l);
    }
    for (const QVector<PageLine> &segments : columns) {
        LineRegistration lr;
        lr.line = segments.front();
        // The reported line runs from its first segment's top to its last segment's bottom.
        lr.line.bottom = segments.back().bottom;
        // This is the centre of the line's page pixel on the piece: dx 100, x 50 and s 2 give 100
        // + 101 = 201.
        const int column = int(std::lround(dx + (lr.line.x + 0.5) * s));
        std::vector<int> fw, rv;
        std::vector<std::vector<int>> mixed;
        for (const PageLine &line : segments) {
            // Each segment's rows on the piece, a millimetre in from each end.
            const int y0 = dy + line.top * s + mm, y1 = dy + (line.bottom + 1) * s - mm;
            int band = -1;
            for (int y = y0; y < y1; ++y) {
                // Without a log every row counts as forward, so placement is still measured but
                // registration is not.
                const int c = passes.empty() ? int(kForward) : Covered(passes, y);
                if (c == kForward)
                    fw.push_back(y);
                else if (c == kReverse)
                    rv.push_back(y);
                else if (c == kBoth) {
                    // Rows printed by both directions are split into groups, a new group for each
                    // millimetre from the segment's start, and each group is fitted separately.
                    if ((y - y0) / mm != band) {
                        band = (y - y0) / mm;
                        mixed.emplace_back();
                    }
                    mixed.back().push_back(y);
                }
            }
        }
        const int first = column - reach;
        std::vector<double> shape;
        // The forward-only profile is the template the two-copy fit uses.
        if (!fw.empty()) {
            shape = Profile(pieceMap, true, column, reach, fw);
            lr.forwardSeen = Centroid(shape, first, &lr.forward);
        }
        if (!rv.empty()) {
            lr.reverseSeen = Centroid(Profile(pieceMap, true, column, reach, rv), first, &lr.reverse);
            // Rows printed only by reverse passes add their count as weight, and the difference of
            // the two centroids as offset.
            if (lr.reverseSeen && lr.forwardSeen) {
                lr.weight += double(rv.size());
                lr.dots += (lr.reverse - lr.forward) * double(rv.size());
            }
        }
        // Mixed groups add their offset weighted by the reverse share times their row count, so a
        // group of 20 rows with a share of 0.25 weighs 5.
        if (lr.forwardSeen)
            for (const std::vector<int> &rows : mixed) {
                double d = 0, share = 0;
                if (FitTwoCopies(shape, Profile(pieceMap, true, column, reach, rows), &d, &share)) {
                    lr.weight += share * double(rows.size());
                    lr.dots += d * share * double(rows.size());
                }
            }
        // The forward centroid less the line's centre within the page gives where the page's left
        // edge lies: 201.3 - (50 + 0.5) x 2 = 100.3 dots.
        if (lr.forwardSeen) {
            placeSum += lr.forward - (lr.line.x + 0.5) * s;
            placeN += 1;
        }
        // dots becomes the weighted mean reverse-minus-forward offset, and reverse is restated
        // from it.
        if (lr.weight > 0) {
            lr.dots /= lr.weight;
            lr.reverse = lr.forward + lr.dots;
            regSum += lr.dots * lr.weight;
            regW += lr.weight;
        }
        // Lines are reported only when there is a log.
        if (!passes.empty())
            r.lines.append(lr);
    }
    // Registration is taken over all lines, each weighted by its rows.
    if (regW > 0) {
        r.registrationSeen = true;
        r.registrationDots = regSum / regW;
    } else if (!passes.empty()) {
        r.why += QStringLiteral("no thin vertical line printed by both directions. ");
    }
    // The whole-dot offset from Locate stands when no line had a forward centroid.
    if (placeN > 0)
        r.pageX = placeSum / placeN;
    // The top edge from the topmost thin horizontal line.
    const QVector<PageLine> across = FindHorizontalLines(page, options.pageDpi);
    if (!across.isEmpty()) {
        // For a horizontal line x is its row, so the smallest x is the topmost line.
        const PageLine top = *std::min_element(across.begin(), across.end(),
                                               [](const PageLine &a, const PageLine &b) { return a.x < b.x; });
        std::vector<int> cols;
        // Collects the line's columns on the piece, a millimetre in from each end; for this line,
        // top and bottom hold its column span.
        for (int x = dx + top.top * s + mm; x < dx + (top.bottom + 1) * s - mm; ++x)
            cols.push_back(x);
        const int row = int(std::lround(dy + (top.x + 0.5) * s));
        double centre = 0;
        // Takes a profile across rows at the line's expected row. Its centroid less the line's
        // centre within the page gives the page's top edge.
        if (!cols.empty() && Centroid(Profile(pieceMap, false, row, reach, cols), row - reach, &centre))
            r.pageY = centre - (top.x + 0.5) * s;
    }
    r.leftMm = r.pageX / kDotsPerMm;
    r.topMm = r.pageY / kDotsPerMm;
    // Counts the dots from the page's last row to the piece's trailing edge. A piece of 7000 rows,
    // pageY 100 and a 3300-pixel page at scale 2 give 7000 - 6700 = 300 dots, which are then
    // divided by kDotsPerMm.
    r.cutMm = (r.pieceHeight - (r.pageY + r.pageHeight * s)) / kDotsPerMm;

    // Patches.
    for (const PagePatch &patch : FindPatches(page, options.pageDpi)) {
        // A patch that is not on the piece is still appended, marked invalid, so OutOfBounds can
        // name it.
        PatchMeasure m;
        m.patch = patch;
        m.target = SrgbToLab(patch.colour);
        std::vector<std::array<double, 3>> rows;
        int firstRow = 0;
        if (!MeasureAreaRows(rgb, r, patch.rect, &rows, &firstRow)) {
            r.patches.append(m);
            continue;
        }
        // The patch's mean is the mean of the rows' linear means, and its Lab is taken of that
        // mean.
        for (const std::array<double, 3> &row : rows)
            for (int b = 0; b < 3; ++b)
                m.linear[b] += row[size_t(b)];
        for (int b = 0; b < 3; ++b)
            m.linear[b] /= double(rows.size());
        m.lab = LinearToLab(m.linear);
        // firstRow is the piece row of rows[0], which lines the rows up with the log's paper rows.
        m.banding = BandRows(rows, firstRow, passes);
        m.valid = true;
        r.patches.append(m);
    }
    return r;
}

// Runs Measure under another name for callers that only need the placement. where is always
// filled; why only on failure.
bool PlaceChart(const QImage &piece, const QImage &page, int pageDpi, const QString &logFile, Report *where,
                QString *why)
{
    Options o;
    o.pageDpi = pageDpi;
    o.logFile = logFile;
    *where = Measure(piece, page, o);
    if (!where->found)
        *why = QStringLiteral("the chart was not found on the piece");
    return where->found;
}

// Maps a page rectangle onto the piece with the refined, fractional placement, inset by a
// millimetre on each side, and returns one linear RGB mean per piece row. It fails, with rows
// cleared, when the page was not found, the inset area leaves the piece, or it is under 4 dots
// either way. For example, pageX 100.3, left 10 and s 2 give lround(120.3) = 120, plus the
// millimetre.
bool MeasureAreaRows(const QImage &piece, const Report &where, const QRect &pageRect,
                     std::vector<std::array<double, 3>> *rows, int *firstRow)
{
    const int mm = int(std::lround(kDotsPerMm));
    const double s = where.scale;
    const int x0 = int(std::lround(where.pageX + pageRect.left() * s)) + mm;
    const int x1 = int(std::lround(where.pageX + (pageRect.right() + 1) * s)) - mm;
    const int y0 = int(std::lround(where.pageY + pageRect.top() * s)) + mm;
    const int y1 = int(std::lround(where.pageY + (pageRect.bottom() + 1) * s)) - mm;
    rows->clear();
    if (!where.found || x0 < 0 || y0 < 0 || x1 > piece.width() || y1 > piece.height() || x1 - x0 < 4 || y1 - y0 < 4)
        return false;
    // Converts only when the piece is not already RGB32.
    const QImage rgb = piece.format() == QImage::Format_RGB32 ? piece : piece.convertToFormat(QImage::Format_RGB32);
    const Linear &lin = Lin();
    for (int y = y0; y < y1; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        std::array<double, 3> row = {0, 0, 0};
        for (int x = x0; x < x1; ++x) {
            row[0] += lin.table[qRed(line[x])];
            row[1] += lin.table[qGreen(line[x])];
            row[2] += lin.table[qBlue(line[x])];
        }
        for (double &v : row)
            v /= double(x1 - x0);
        rows->push_back(row);
    }
    *firstRow = y0;
    return true;
}

// Returns the mean of the per-row means; linear is left untouched on failure.
bool MeasureArea(const QImage &piece, const Report &where, const QRect &pageRect, double linear[3])
{
    std::vector<std::array<double, 3>> rows;
    int first = 0;
    if (!MeasureAreaRows(piece, where, pageRect, &rows, &first))
        return false;
    for (int b = 0; b < 3; ++b) {
        linear[b] = 0;
        for (const std::array<double, 3> &row : rows)
            linear[b] += row[size_t(b)];
        linear[b] /= double(rows.size());
    }
    return true;
}

// Writes one line per figure. Precision is 2 decimals for geometry and banding and 1 for Lab. A
// report whose page was not found prints only the reason.
std::string FormatReport(const Report &r, double expectLeftMm, double expectTopMm, double expectCutMm)
{
    QString out;
    QTextStream t(&out);
    t.setRealNumberNotation(QTextStream::FixedNotation);
    if (!r.found) {
        t << "page not found on the piece: " << r.why << "\n";
        return out.toStdString();
    }
    t.setRealNumberPrecision(2);
    t << "piece " << r.pieceWidth << " x " << r.pieceHeight << " dots, page " << r.pageWidth << " x "
      << r.pageHeight << " pixels at " << r.scale << " dots each\n";
    // An expectation of NaN, meaning not given, adds nothing; otherwise the difference is given in
    // mm and in dots.
    auto against = [&](double measured, double expected) {
        if (std::isnan(expected))
            return QString();
        return QStringLiteral(" (expected %1 mm, off by %2 mm = %3 dots)")
            .arg(expected, 0, 'f', 2)
            .arg(measured - expected, 0, 'f', 2)
            .arg((measured - expected) * kDotsPerMm, 0, 'f', 1);
    };
    t << "placement: left edge " << r.leftMm << " mm from the paper's left edge" << against(r.leftMm, expectLeftMm)
      << "\n";
    t << "placement: top edge " << r.topMm << " mm from the piece's leading edge" << against(r.topMm, expectTopMm)
      << "\n";
    t << "cut: " << r.cutMm << " mm after the page's last row" << against(r.cutMm, expectCutMm) << "\n";
    for (const LineRegistration &l : r.lines) {
        t << "line at page column " << l.line.x << " (rows " << l.line.top << "-" << l.line.bottom << "): ";
        if (!l.forwardSeen)
            t << "no rows printed by forward passes alone\n";
        else if (l.weight <= 0)
            t << "forward at " << l.forward << ", no reverse copy seen\n";
        else
            t << "forward at " << l.forward << ", reverse at " << l.reverse << ": " << l.dots << " dots\n";
    }
    if (r.registrationSeen)
        t << "registration: reverse passes " << r.registrationDots << " dots "
          << (r.registrationDots >= 0 ? "right" : "left") << " of forward passes\n";
    for (const PatchMeasure &m : r.patches) {
        t << m.patch.name << ": ";
        if (!m.valid) {
            t << "not on the piece\n";
            continue;
        }
        t.setRealNumberPrecision(1);
        t << "L* " << m.lab.L << " a* " << m.lab.a << " b* " << m.lab.b << " C* " << m.lab.chroma() << " h "
          << m.lab.hue();
        // A near-neutral target has no meaningful hue, so no hue difference is printed for it.
        if (m.target.chroma() < 1.0)
            t << " (page colour neutral)";
        else
            t << " (page colour h " << m.target.hue() << ", off " << HueDifference(m.lab.hue(), m.target.hue()) << ")";
        t.setRealNumberPrecision(2);
        t << "; banding: worst of " << m.banding.bands << " rows of 0.5 mm " << m.banding.worst
          << " dE00 from the median, " << m.banding.worstMm << " mm in";
        if (m.banding.joins)
            t << "; hairline " << m.banding.hairline << " L* at " << m.banding.joins << " pass starts";
        t << "\n";
    }
    // The reasons Measure appends end in a space, which trimmed() drops.
    if (!r.why.isEmpty())
        t << "not measured: " << r.why.trimmed() << "\n";
    return out.toStdString();
}

// Returns an empty list when the page was not found, leaving the verdict to report "not measured".
// Otherwise it first checks that the page lies whole on the piece, then each given expectation
// against the tolerance, then lists the patches not on the piece.
QStringList OutOfBounds(const Report &r, const Bounds &b)
{
    QStringList out;
    if (!r.found)
        return out;
    auto mm = [](double v) { return QString::number(v, 'f', 2); };
    // A dot of slack: the edges are read to a fraction of a dot.
    const double slackMm = 1 / kDotsPerMm;
    // The distance from the page's right edge to the piece's right edge, in mm.
    const double rightMm = (r.pieceWidth - (r.pageX + r.pageWidth * r.scale)) / kDotsPerMm;
    // Each edge check allows one dot (1 / kDotsPerMm mm) of overhang before it reports.
    if (r.leftMm < -slackMm)
        out << QStringLiteral("the page's left edge lies %1 mm before the paper's: the page is not on the piece whole")
                   .arg(mm(-r.leftMm));
    if (rightMm < -slackMm)
        out << QStringLiteral("the page's right edge lies %1 mm past the piece's: the page is not on the piece whole")
                   .arg(mm(-rightMm));
    if (r.topMm < -slackMm)
        out << QStringLiteral("the page's top edge lies %1 mm before the piece's leading edge: the page is not on "
                              "the piece whole").arg(mm(-r.topMm));
    if (r.cutMm < -slackMm)
        out << QStringLiteral("the cut lies %1 mm inside the page: the page is not on the piece whole")
                   .arg(mm(-r.cutMm));
    auto against = [&](const char *what, double measured, double expected) {
        // NaN expectations are skipped, and a difference exactly equal to the tolerance is within
        // it.
        if (std::isnan(expected) || std::fabs(measured - expected) <= b.toleranceMm)
            return;
        out << QStringLiteral("%1 %2 mm, expected %3 mm: off by %4 mm, more than %5 mm")
                   .arg(QLatin1String(what), mm(measured), mm(expected), mm(measured - expected),
                        mm(b.toleranceMm));
    };
    against("left edge", r.leftMm, b.leftMm);
    against("top edge", r.topMm, b.topMm);
    against("cut", r.cutMm, b.cutMm);
    // Patches without a name are given by their position on the page.
    QStringList missing;
    for (const PatchMeasure &m : r.patches)
        if (!m.valid)
            missing << (m.patch.name.isEmpty() ? QStringLiteral("at %1,%2").arg(m.patch.rect.x()).arg(m.patch.rect.y())
                                               : m.patch.name);
    if (!missing.isEmpty())
        out << QStringLiteral("%1 of %2 patches not on the piece: %3")
                   .arg(missing.size())
                   .arg(r.patches.size())
                   .arg(missing.join(QStringLiteral(", ")));
    return out;
}

}  // namespace printcheck
