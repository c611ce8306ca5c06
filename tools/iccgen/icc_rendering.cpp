// icc_rendering.cpp - the rendering tables (see icc_rendering.h).
#include "icc_rendering.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <vector>

namespace {

const double kPi = 3.14159265358979323846;
const int kGrid = 33;           // Lab grid of the tables
const int kFace = 257;          // values per edge of a face of a device cube
const int kHues = 360;

// A hue bin of any whole degree, negative or past 359 too.
size_t HueBin(int h)
{
    return size_t((h % kHues + kHues) % kHues);
}

const int kPerL = 4;
const int kLights = 100 * kPerL + 1;    // L* 0..100 a quarter apart
const int kChromas = 161;       // C* 0..160 a unit apart

// The shadows: below the printer's black no ink reaches, so the lightness
// from the page's black up is rolled off into the lightness above the
// printer's black. The slope of the roll-off never falls below kShadowSlope
// (kDarkestSlope below kDarkestL), nor below what keeps the steps of a grey
// ramp of twenty 5 % steps kGreyStepDE CIEDE2000 units apart where they
// print: a step of the page's grey at L* L prints s * step(L) apart in L*,
// which CIEDE2000 weighs down by S_L of the printed lightness, so the
// slope needs kGreyStepDE * S_L / step(L) (the page's steps are 4.4 to 6
// L* over most of the range, the darkest 3.5; S_L grows away from L* 50).
// Once the printer's black is made up for, the slope rises to 1 over kRiseL.
// kGreyStepDE is over 1 by what a step loses to the whole device values the
// greys go out as (at draft a unit is 0.15 L*) and to the print's spread
// about its profile, so that every step prints at least a unit apart.
const double kDarkestSlope = 0.5;       // below L* 4
const double kShadowSlope = 0.3;        // above
const double kDarkestL = 4.0;
const double kRiseL = 8.0;
const double kGreyStepDE = 1.15;
const double kGreyStep = 0.05;          // of the page's sRGB grey

// Out of the gamut: the share of the way to the printer's edge that is
// kept as it is, and the slope of the compression at the edge against its
// mean (where the page's gamut ends); in between the slope falls smoothly.
const double kKnee = 0.7;
const double kEdgeSlope = 0.6;
// The table's output takes a value within kFaceSnap of no ink to no ink,
// any other one inside the cube (see OutputCurves).
const double kFaceSnap = 0.1 / 255.0;
// How close (CIELAB) the device values found must bring a colour for it to
// count as one the printer makes.
const double kReach = 0.5;
// The inside of the device cube, short of no ink in every channel: the
// printer's colour jumps between 254 and 255 (the halftone's other gamma
// tables at no ink), and device values found on both sides of the jump at
// neighbouring nodes of the table would be blended by its interpolation
// into colours of neither side. Inside, the response is continuous; the
// faces add little the rendering needs (the full colours lose a few
// percent of chroma without them).
const double kInside = 254.0 / 255.0;

double LOfY(double Y)
{
    return Y > 0.008856 ? 116.0 * std::cbrt(Y) - 16.0 : 903.3 * Y;
}

double HueOf(double a, double b)
{
    double h = std::atan2(b, a) * 180.0 / kPi;
    return h < 0 ? h + 360.0 : h;
}

// The lightness map: the page's L* to the L* printed.
struct Lightness {
    double black = 0;           // the printer's
    double end = 0;             // from here on L* is kept
    std::vector<double> out;    // at L* 0, 0.01, ... 100

    double operator()(double L) const
    {
        const double x = std::min(100.0, std::max(0.0, L)) * 100.0;
        const size_t i = std::min(out.size() - 2, size_t(x));
        const double f = x - double(i);
        return out[i] * (1 - f) + out[i + 1] * f;
    }
};

// The L* of the page's sRGB grey v (0..1).
double GreyL(double v)
{
    const double lin = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    return LOfY(lin);
}

// CIEDE2000's weight of a lightness difference at L*.
double WeightSL(double L)
{
    const double d = (L - 50.0) * (L - 50.0);
    return 1.0 + 0.015 * d / std::sqrt(20.0 + d);
}

// The L* apart of a grey step of the page centred on L* 0, 0.01, ... 100
// (from the ends of the ramp only half a step each way is there, so there
// the one step from the end counts).
std::vector<double> GreySteps()
{
    std::vector<double> steps(10001);
    double v = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
        const double L = double(i) / 100.0;
        double hi = 1.0;
        while (hi - v > 1e-9) {     // v: the grey of L*, found upward
            const double mid = (v + hi) / 2;
            (GreyL(mid) < L ? v : hi) = mid;
        }
        const double a = std::max(0.0, std::min(1.0 - kGreyStep, v - kGreyStep / 2));
        steps[i] = GreyL(a + kGreyStep) - GreyL(a);
    }
    return steps;
}

// The slope floor at the page's L* L where it prints at L* printed.
double SlopeFloor(double L, double printed, const std::vector<double> &steps)
{
    const double base = L < kDarkestL ? kDarkestSlope : kShadowSlope;
    const size_t i = size_t(std::lround(std::min(100.0, std::max(0.0, L)) * 100.0));
    return std::max(base, kGreyStepDE * WeightSL(printed) / steps[i]);
}

Lightness MakeLightness(double black)
{
    Lightness m;
    m.black = std::max(0.0, black);
    static const std::vector<double> steps = GreySteps();
    // The slope keeps its floor up to L1, then rises to 1 over the rise;
    // L1 is where what it leaves out adds up to the printer's black. The
    // floor depends on the lightness printed, so the map is walked up from
    // the page's black.
    double rise = kRiseL;
    auto lost = [&](double L1) {
        double sum = 0, f = m.black;
        for (double L = 0; L < L1; L += 0.01) {
            const double s = SlopeFloor(L, f, steps);
            sum += (1.0 - s) * 0.01;
            f += s * 0.01;
        }
        return sum + (1.0 - SlopeFloor(L1, f, steps)) * rise / 2;
    };
    double L1 = 0;
    const double s0 = SlopeFloor(0, m.black, steps);
    if (lost(0) > m.black) {
        rise = m.black / ((1.0 - s0) / 2);
    } else {
        double lo = 0, hi = 100;
        for (int i = 0; i < 40; ++i) {
            const double mid = (lo + hi) / 2;
            (lost(mid) < m.black ? lo : hi) = mid;
        }
        L1 = lo;
    }
    m.end = L1 + rise;
    m.out.resize(10001);
    double f = m.black, s1 = s0;
    bool rising = false;
    for (int i = 0; i <= 10000; ++i) {
        const double L = i / 100.0;
        m.out[size_t(i)] = std::min(100.0, f);
        double s = 1.0;
        if (L < L1) {
            s = SlopeFloor(L, f, steps);
        } else if (L < m.end && rise > 0) {
            if (!rising && L1 > 0)
                s1 = SlopeFloor(L1, f, steps);
            rising = true;
            s = s1 + (1.0 - s1) * (L - L1) / rise;
        }
        f += s * 0.01;
    }
    return m;
}

// A gamut's largest chroma by lightness and hue, from its device cube's
// faces, its most colourful colour (cusp) by hue, and its lightest colour
// by chroma and hue (from white to the cusp, its upper edge).
struct Gamut {
    std::vector<double> chroma;     // [L * kHues + h]
    std::vector<double> top;        // [C * kHues + h], -1 for none
    std::vector<double> cuspL, cuspC;
    double lowest = 0;              // the darkest lightness it reaches

    double bin(int l, int h) const { return chroma[size_t(l) * kHues + HueBin(h)]; }

    // Between bins, lightness and hue both.
    double at(double L, double h) const
    {
        if (L < lowest || L > 100.0)
            return 0.0;
        const double x = std::min(99.999, L) * kPerL;
        const int l = int(x);
        const double fl = x - l;
        const double y = h - std::floor(h / kHues) * kHues;
        const int k = int(y);
        const double fh = y - k;
        const double lower = bin(l, k) * (1 - fh) + bin(l, k + 1) * fh;
        const double upper = bin(l + 1, k) * (1 - fh) + bin(l + 1, k + 1) * fh;
        return lower * (1 - fl) + upper * fl;
    }

    // The lightest L* with at least chroma c at hue h (a whole degree).
    double topAt(double c, int h) const
    {
        const double x = std::min(double(kChromas - 1) - 1e-3, std::max(0.0, c));
        const size_t i = size_t(x);
        const double f = x - double(i);
        const size_t k = HueBin(h);
        const double a = top[i * kHues + k], b = top[(i + 1) * kHues + k];
        return b < 0 ? (f < 1e-9 ? a : -1.0) : a * (1 - f) + b * f;
    }
};

// Where a colour lands: its lightness and its chroma.
struct Moved {
    double L, C;
};

// lab(r, g, b, out) for device values 0..1; each sample through map (of
// its L*, C*, hue) first.
Gamut SampleGamut(const std::function<void(const double *, cmsCIELab *)> &lab,
                  const std::function<Moved(double, double, double)> &map)
{
    Gamut g;
    g.chroma.assign(size_t(kLights) * kHues, 0.0);
    g.top.assign(size_t(kChromas) * kHues, -1.0);
    g.lowest = 100.0;
    auto add = [&](double r, double gr, double b) {
        const double dev[3] = {r, gr, b};
        cmsCIELab l;
        lab(dev, &l);
        const Moved to = map(l.L, std::hypot(l.a, l.b), HueOf(l.a, l.b));
        const double L = to.L, C = to.C;
        g.lowest = std::min(g.lowest, L);
        const int li = std::min(kLights - 1, std::max(0, int(std::lround(L * kPerL))));
        const int hi = int(std::lround(HueOf(l.a, l.b))) % kHues;
        double &m = g.chroma[size_t(li) * kHues + size_t(hi)];
        m = std::max(m, C);
        const int ci = std::min(kChromas - 1, int(C));
        double &t = g.top[size_t(ci) * kHues + size_t(hi)];
        t = std::max(t, L);
    };
    for (int i = 0; i < kFace; ++i)
        for (int j = 0; j < kFace; ++j) {
            const double u = double(i) / (kFace - 1), v = double(j) / (kFace - 1);
            for (double f : {0.0, 1.0}) {
                add(f, u, v);
                add(u, f, v);
                add(u, v, f);
            }
        }
    // A bin takes the largest chroma of its neighbours within a hue and a
    // bin of lightness: the faces are sampled, not swept.
    std::vector<double> filled(g.chroma.size(), 0.0);
    for (int l = 0; l < kLights; ++l)
        for (int h = 0; h < kHues; ++h) {
            double m = 0;
            for (int dl = -1; dl <= 1; ++dl)
                for (int dh = -1; dh <= 1; ++dh)
                    if (l + dl >= 0 && l + dl < kLights)
                        m = std::max(m, g.bin(l + dl, h + dh));
            filled[size_t(l) * kHues + size_t(h)] = m;
        }
    g.chroma.swap(filled);
    // Likewise by hue; then a chroma reached at some lightness is reached
    // by every smaller chroma there.
    std::vector<double> lightest(g.top.size(), -1.0);
    for (int c = kChromas - 1; c >= 0; --c)
        for (int h = 0; h < kHues; ++h) {
            double m = c + 1 < kChromas ? lightest[size_t(c + 1) * kHues + size_t(h)] : -1.0;
            for (int dh = -1; dh <= 1; ++dh)
                m = std::max(m, g.top[size_t(c) * kHues + HueBin(h + dh)]);
            lightest[size_t(c) * kHues + size_t(h)] = m;
        }
    g.top.swap(lightest);
    g.cuspL.assign(kHues, 50.0);
    g.cuspC.assign(kHues, 0.0);
    for (int h = 0; h < kHues; ++h)
        for (int l = 0; l < kLights; ++l)
            if (g.bin(l, h) > g.cuspC[size_t(h)]) {
                g.cuspC[size_t(h)] = g.bin(l, h);
                g.cuspL[size_t(h)] = double(l) / kPerL;
            }
    return g;
}

// Where a chroma t goes when the page's gamut ends at ts and the printer's
// at td (ts > td): kept below the knee, then compressed with a slope that
// falls smoothly from 1 to kEdgeSlope times its mean.
double Compress(double t, double td, double ts)
{
    const double knee = kKnee * td;
    if (ts <= td || t <= knee)
        return t;
    if (t >= ts)
        return td;
    const double r = (ts - knee) / (td - knee);   // the slope a join at the knee asks for
    const double m = kEdgeSlope;
    // g(x) = m x + (r - m)(1 - e^-bx)/b: g(0) = 0, g'(0) = r, g(1) = 1.
    const double q = (1.0 - m) / (r - m);
    double lo = 1e-9, hi = 1e4;
    for (int i = 0; i < 80; ++i) {
        const double b = (lo + hi) / 2;
        ((1.0 - std::exp(-b)) / b > q ? lo : hi) = b;
    }
    const double b = (lo + hi) / 2;
    const double x = (t - knee) / (ts - knee);
    const double g = m * x + (r - m) * (1.0 - std::exp(-b * x)) / b;
    return knee + (td - knee) * g;
}

// The lightness of the page's colours outside the printer's gamut moves
// towards the printer's, so that at each hue the page's edge from white
// to its most colourful colour (its cusp) lands on the printer's edge from
// white to its cusp by equal shares of their length in CIEDE2000 units:
// the steps of a ramp towards a full colour, equal on the page, stay
// nearly equal in print. A colour moves by the move of the page's edge
// colour of its chroma. How much of that move it makes follows how far it
// lies beyond the printer's gamut at its own lightness: none inside, all
// from kBeyond times the printer's chroma there. Without it the colours,
// pressed in at their own lightness or along lines to one grey, bunch up
// where the page runs far beyond the printer (the last steps of a ramp
// towards a full colour at draft a third of a unit apart).
// The share of the length is bent a little towards the cusp (a little
// less of it at mid-way, the slope kSkew steeper at the cusp): a ramp
// towards a full colour drifts in hue, its last colours lie on the edges
// of hues whose cusps hold less chroma than its own, and they came out
// closer together than the rest.
const double kBeyond = 2.0;
const double kSkew = 0.3;
const int kMoves = 81;          // the move by chroma, at each hue,
const double kMoveStep = 2.0;   // C* 0..160

// The edge of a gamut from white to its cusp at hue h: the lightness, and
// the length from white, every 0.1 C*.
struct Edge {
    std::vector<double> L, C, length;
};

Edge UpperEdge(const Gamut &g, int h)
{
    Edge e;
    const double hue = h * kPi / 180.0;
    cmsCIELab before = {100.0, 0.0, 0.0};
    double length = 0;
    for (double c = 0; c <= g.cuspC[size_t(h)] + 1e-9; c += 0.1) {
        const double L = std::min(100.0, std::max(g.cuspL[size_t(h)], g.topAt(c, h)));
        const cmsCIELab here = {L, c * std::cos(hue), c * std::sin(hue)};
        length += cmsCIE2000DeltaE(&before, &here, 1, 1, 1);
        before = here;
        e.L.push_back(L);
        e.C.push_back(c);
        e.length.push_back(length);
    }
    return e;
}

struct Towards {
    const Gamut *printer = nullptr;
    Gamut page;                     // the page's, after the lightness map
    double black = 0;               // the printer's
    std::vector<double> cuspL;      // by hue: the page's cusp's lightness
    // by hue, then by chroma a kMoveStep apart: the page's edge colour of
    // that chroma lands this much lighter, with this chroma
    std::vector<double> move, to;

    double Of(const std::vector<double> &v, size_t h, double c) const
    {
        const double x = std::min(double(kMoves - 1) - 1e-6, c / kMoveStep);
        const size_t i = size_t(x);
        const double f = x - double(i);
        return v[h * kMoves + i] * (1 - f) + v[h * kMoves + i + 1] * f;
    }

    Moved operator()(double L, double c, double h) const
    {
        const double edge = printer->at(L, h);
        if (c <= edge)
            return {L, c};
        const double y = h - std::floor(h / kHues) * kHues;
        const size_t k = size_t(y) % kHues, k1 = (k + 1) % kHues;
        const double f = y - std::floor(y);
        double u = edge > 0 ? std::min(1.0, (c / edge - 1.0) / (kBeyond - 1.0)) : 1.0;
        // A colour on the page's own edge makes all of the move, however
        // far the page reaches beyond the printer there: the ramps towards
        // the full colours run along that edge, and at draft, where the
        // page reaches three and four times the printer's chroma, a share
        // of the move that grew along them turned their lightness back (a
        // ramp towards red went lighter again over a third of its steps).
        const double pageEdge = page.at(L, h);
        if (pageEdge > edge)
            u = std::max(u, std::min(1.0, (c - edge) / (pageEdge - edge)));
        u = u * u * (3.0 - 2.0 * u);
        // The move is the upper edge's: below the page's cusp it fades out
        // towards the printer's black, where the shadows' roll-off rules
        // and what is outside is pressed in at its own lightness.
        const double cusp = cuspL[k] * (1 - f) + cuspL[k1] * f;
        const double w = cusp > black ? std::min(1.0, std::max(0.0, (L - black) / (cusp - black))) : 1.0;
        u *= w * w * (3.0 - 2.0 * w);
        const double by = Of(move, k, c) * (1 - f) + Of(move, k1, c) * f;
        const double C = c + (std::min(c, Of(to, k, c) * (1 - f) + Of(to, k1, c) * f) - c) * u;
        // Near white the printer's edge is thin and steep: a colour lands
        // no lighter than the lightest the printer makes its chroma at, so
        // that pale colours keep their chroma and hue there; a chroma the
        // printer does not reach at a lightness of its edge is its cusp's.
        double t0 = printer->topAt(C, int(k)), t1 = printer->topAt(C, int(k1));
        t0 = t0 < 0 ? printer->cuspL[k] : t0;
        t1 = t1 < 0 ? printer->cuspL[k1] : t1;
        return {std::min(L + by * u, t0 * (1 - f) + t1 * f), C};
    }
};

Towards MakeTowards(const Gamut &page, const Gamut &printer, double black)
{
    std::vector<double> move(size_t(kHues) * kMoves, 0.0), to(size_t(kHues) * kMoves, 0.0);
    for (int h = 0; h < kHues; ++h) {
        for (int m = 0; m < kMoves; ++m)
            to[size_t(h) * kMoves + size_t(m)] = m * kMoveStep;
        if (page.cuspC[size_t(h)] <= printer.cuspC[size_t(h)])
            continue;
        const Edge s = UpperEdge(page, h), d = UpperEdge(printer, h);
        size_t i = 0, j = 0;
        for (int m = 0; m < kMoves; ++m) {
            const double c = std::min(page.cuspC[size_t(h)], m * kMoveStep);
            while (i + 1 < s.C.size() && s.C[i] < c)
                ++i;
            double along = s.length[i] / std::max(1e-9, s.length.back());
            along -= kSkew * along * along * (1.0 - along);
            while (j + 1 < d.length.size() && d.length[j] < along * d.length.back())
                ++j;
            move[size_t(h) * kMoves + size_t(m)] = d.L[j] - s.L[i];
            to[size_t(h) * kMoves + size_t(m)] = d.C[j];
        }
    }
    // smoothed over neighbouring hues: the gamuts are sampled by whole units
    Towards t;
    t.printer = &printer;
    t.page = page;
    t.black = black;
    t.cuspL.assign(kHues, 0.0);
    t.move.assign(move.size(), 0.0);
    t.to.assign(to.size(), 0.0);
    const int reach = 2;
    for (int h = 0; h < kHues; ++h)
        for (int d = -reach; d <= reach; ++d) {
            const size_t n = HueBin(h + d);
            t.cuspL[size_t(h)] += page.cuspL[n] / (2 * reach + 1);
            for (int m = 0; m < kMoves; ++m) {
                t.move[size_t(h) * kMoves + size_t(m)] += move[n * kMoves + size_t(m)] / (2 * reach + 1);
                t.to[size_t(h) * kMoves + size_t(m)] += to[n * kMoves + size_t(m)] / (2 * reach + 1);
            }
        }
    return t;
}

struct Rendering {
    Lightness lightness;
    Towards towards;
    Gamut page, printer;            // the page's after both lightness maps
    cmsCIELab black = {0, 0, 0};    // the printer's, all three inks
    cmsHTRANSFORM toDevice = nullptr;
    cmsHTRANSFORM toLab = nullptr;

    // The device values that print target: the profile's colorimetric
    // inverse, then refined against its device-to-Lab table (Gauss-Newton
    // steps, kept inside the cube, kInside), which the inverse only
    // approximates; the printer's black comes out as all three inks
    // exactly.
    // Returns how far (CIELAB) the colour of the values found is from
    // target: more than a little when target lies outside the gamut.
    double Device(const cmsCIELab &target, double dev[3]) const
    {
        cmsDoTransform(toDevice, &target, dev, 1);
        for (int k = 0; k < 3; ++k)
            dev[k] = std::min(kInside, std::max(0.0, dev[k]));
        auto error = [&](const double *d, double e[3]) {
            cmsCIELab l;
            cmsDoTransform(toLab, d, &l, 1);
            e[0] = l.L - target.L;
            e[1] = l.a - target.a;
            e[2] = l.b - target.b;
        };
        const int n = 3;
        double e[3];
        error(dev, e);
        for (int step = 0; step < 8; ++step) {
            const double size = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
            if (size < 0.01)
                break;
            // the Jacobian by differences, inward from the cube's faces
            double J[3][3];
            for (int k = 0; k < n; ++k) {
                double d[3] = {dev[0], dev[1], dev[2]};
                const double h = dev[k] > 0.5 ? -1e-3 : 1e-3;
                d[k] += h;
                double ek[3];
                error(d, ek);
                for (int r = 0; r < 3; ++r)
                    J[r][k] = (ek[r] - e[r]) / h;
            }
            // normal equations (J'J) x = J'e, by elimination
            double A[3][4];
            for (int i = 0; i < n; ++i) {
                for (int j = 0; j < n; ++j)
                    A[i][j] = J[0][i] * J[0][j] + J[1][i] * J[1][j] + J[2][i] * J[2][j];
                A[i][n] = J[0][i] * e[0] + J[1][i] * e[1] + J[2][i] * e[2];
            }
            bool singular = false;
            for (int i = 0; i < n; ++i) {
                int pivot = i;
                for (int r = i + 1; r < n; ++r)
                    if (std::fabs(A[r][i]) > std::fabs(A[pivot][i]))
                        pivot = r;
                if (std::fabs(A[pivot][i]) < 1e-12) {
                    singular = true;
                    break;
                }
                for (int c = 0; c <= n; ++c)
                    std::swap(A[i][c], A[pivot][c]);
                for (int r = 0; r < n; ++r) {
                    if (r == i)
                        continue;
                    const double f = A[r][i] / A[i][i];
                    for (int c = i; c <= n; ++c)
                        A[r][c] -= f * A[i][c];
                }
            }
            if (singular)
                break;
            double next[3] = {dev[0], dev[1], dev[2]};
            for (int k = 0; k < n; ++k)
                next[k] = std::min(kInside, std::max(0.0, dev[k] - A[k][n] / A[k][k]));
            double en[3];
            error(next, en);
            // outside the gamut the nearest values on the cube stay
            if (std::sqrt(en[0] * en[0] + en[1] * en[1] + en[2] * en[2]) >= size)
                break;
            std::copy(next, next + 3, dev);
            std::copy(en, en + 3, e);
        }
        return std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    }

    // A colour of lightness L and chroma a, b scaled by t, the neutral
    // axis bent to the printer's black's hue near it.
    cmsCIELab At(double L, double a, double b, double t) const
    {
        cmsCIELab out = {L, a * t, b * t};
        if (lightness.end > lightness.black) {
            double w = 1.0 - (out.L - lightness.black) / (lightness.end - lightness.black);
            w = std::min(1.0, std::max(0.0, w));
            out.a += w * w * black.a;
            out.b += w * w * black.b;
        }
        return out;
    }

    // The device values that print a page colour.
    void Render(const cmsCIELab &in, double dev[3]) const
    {
        const double c = std::hypot(in.a, in.b);
        double L = lightness(in.L);
        if (c <= 0.01) {   // the grid's node on the neutral axis lies a thousandth off it
            Device(At(L, 0.0, 0.0, 0.0), dev);
            return;
        }
        const double h = HueOf(in.a, in.b);
        const Moved m = towards(L, c, h);
        L = std::min(100.0, std::max(lightness.black, m.L));
        const double td = printer.at(L, h);
        const double ts = std::max(m.C, page.at(L, h));
        const double t = Compress(m.C, td, ts) / c;
        if (Device(At(L, in.a, in.b, t), dev) <= kReach)
            return;
        // Where the gamut is thin (near white, near black) its sampled
        // surface reaches a little beyond it, and the values found for a
        // colour out there are of another hue: the most chroma of it the
        // printer reaches instead.
        double lo = 0, hi = t;
        for (int i = 0; i < 12; ++i) {
            const double mid = (lo + hi) / 2;
            (Device(At(L, in.a, in.b, mid), dev) <= kReach ? lo : hi) = mid;
        }
        Device(At(L, in.a, in.b, lo), dev);
    }
};

// One table: what black point compensation put at the table's input is
// undone with `compensated` (its black), then the rendering. The grid
// takes its lightness through a curve first: one node lies exactly where
// compensation puts the page's black (so that it prints as the printer's
// black, not as a mix of the nodes around it), one more below, and the
// others a like step of the page's own lightness apart above it, so the
// roll-off of the shadows falls on nodes.
struct Sampler {
    const Rendering *rendering = nullptr;
    cmsCIEXYZ compensated = {0, 0, 0};

    double blackY() const { return compensated.Y / cmsD50_XYZ()->Y; }
    // A neutral's lightness at the table's input, of the page's lightness.
    double Compensated(double L) const
    {
        cmsCIEXYZ xyz;
        const cmsCIELab lab = {L, 0, 0};
        cmsLab2XYZ(cmsD50_XYZ(), &xyz, &lab);
        const double Yb = blackY();
        return LOfY(xyz.Y * (1.0 - Yb) + Yb);
    }
    // The nodes below the one of the page's black: none when compensation
    // leaves black where it is.
    int below() const { return Compensated(0.0) > 0.01 ? 1 : 0; }
    // Grid position 0..1 of the table's input lightness, and back.
    double Position(double L) const
    {
        const double black = Compensated(0.0);
        if (L <= black)
            return below() ? L / black / (kGrid - 1) : 0.0;
        double lo = 0, hi = 100;
        for (int i = 0; i < 50; ++i) {
            const double mid = (lo + hi) / 2;
            (Compensated(mid) < L ? lo : hi) = mid;
        }
        return (below() + (kGrid - 1 - below()) * lo / 100.0) / (kGrid - 1);
    }
    double Lightness(double u) const
    {
        const double node = u * (kGrid - 1);
        if (node <= below())
            return node * Compensated(0.0);
        return Compensated((node - below()) * 100.0 / (kGrid - 1 - below()));
    }
};

// ICC v2 16-bit Lab (the encoding of a v2 profile's tables): L* 100 is
// 0xFF00.
const double kL100 = 65280.0 / 65535.0;

// a* and b* take the grid through a curve too, its nodes closest together
// at the neutral axis (5.6 units apart there against 8 evenly, 8 at 60):
// near white the printer's gamut is thin and its colours change hue within
// a few units, and a pale colour interpolated between nodes of hues far
// apart came out of another hue.
const double kNeutral = 1.5;

double Opponent(double u)
{
    return 128.0 * std::sinh(kNeutral * (2.0 * u - 1.0)) / std::sinh(kNeutral);
}

double OpponentPosition(double a)
{
    return (std::asinh(a * std::sinh(kNeutral) / 128.0) / kNeutral + 1.0) / 2.0;
}

int Sample(const cmsUInt16Number in[], cmsUInt16Number out[], void *cargo)
{
    const Sampler *s = static_cast<const Sampler *>(cargo);
    cmsCIELab lab;
    lab.L = std::min(100.0, s->Lightness(in[0] / 65535.0));
    lab.a = Opponent(in[1] / 65535.0);
    lab.b = Opponent(in[2] / 65535.0);
    // Little CMS scaled each of X, Y and Z so that the source's black (0)
    // landed on the printer's: v' = v (1 - B / W) + B. Undone.
    cmsCIEXYZ xyz;
    cmsLab2XYZ(cmsD50_XYZ(), &xyz, &lab);
    const cmsCIEXYZ *w = cmsD50_XYZ();
    const cmsCIEXYZ &bp = s->compensated;
    xyz.X = std::max(0.0, (xyz.X - bp.X) / (1.0 - bp.X / w->X));
    xyz.Y = std::max(0.0, (xyz.Y - bp.Y) / (1.0 - bp.Y / w->Y));
    xyz.Z = std::max(0.0, (xyz.Z - bp.Z) / (1.0 - bp.Z / w->Z));
    cmsCIELab source;
    cmsXYZ2Lab(cmsD50_XYZ(), &source, &xyz);
    double dev[3];
    s->rendering->Render(source, dev);

    for (int i = 0; i < 3; ++i)
        out[i] = cmsUInt16Number(std::lround(std::min(1.0, std::max(0.0, dev[i])) * 65535.0));
    return TRUE;
}

// The table's input curves: the lightness curve of the sampler, the a* and
// b* curve; a 16-bit table's input tables all have as many entries.
cmsStage *InputCurves(const Sampler &s)
{
    const int n = 4096;
    std::vector<cmsUInt16Number> values(n), opponent(n);
    for (int i = 0; i < n; ++i) {
        const double L = std::min(100.0, i / double(n - 1) / kL100 * 100.0);
        values[size_t(i)] = cmsUInt16Number(std::lround(std::min(1.0, s.Position(L)) * 65535.0));
        const double a = i * 65535.0 / (n - 1) / 256.0 - 128.0;
        opponent[size_t(i)] = cmsUInt16Number(std::lround(std::min(1.0, OpponentPosition(a)) * 65535.0));
    }
    cmsToneCurve *curves[3] = {cmsBuildTabulatedToneCurve16(nullptr, n, values.data()),
                               cmsBuildTabulatedToneCurve16(nullptr, n, opponent.data()),
                               cmsBuildTabulatedToneCurve16(nullptr, n, opponent.data())};
    cmsStage *stage = curves[0] && curves[1] && curves[2] ? cmsStageAllocToneCurves(nullptr, 3, curves) : nullptr;
    for (cmsToneCurve *c : curves)
        if (c)
            cmsFreeToneCurve(c);
    return stage;
}

// The table's output curves: a value within kFaceSnap of no ink is no ink
// (white and what lies next to it on the grid), any other stays inside
// (kInside): the nodes never ask for no ink but at white, and a value
// between white's node and the next would otherwise round to the other
// side of the printer's jump to no ink.
cmsStage *OutputCurves()
{
    const int n = 4096;
    std::vector<cmsUInt16Number> values(n);
    for (int i = 0; i < n; ++i) {
        const double v = i / double(n - 1);
        values[size_t(i)] = v > 1.0 - kFaceSnap ? 65535 : cmsUInt16Number(std::lround(std::min(v, kInside) * 65535.0));
    }
    cmsToneCurve *curve = cmsBuildTabulatedToneCurve16(nullptr, n, values.data());
    cmsToneCurve *curves[3] = {curve, curve, curve};
    cmsStage *stage = curve ? cmsStageAllocToneCurves(nullptr, 3, curves) : nullptr;
    if (curve)
        cmsFreeToneCurve(curve);
    return stage;
}

// Writes the table of one intent, made again until the black point Little
// CMS finds through it (its destination black point of that intent, which
// black point compensation moves the page's black to) is the one the table
// undid.
bool WriteTable(cmsHPROFILE profile, cmsTagSignature tag, cmsUInt32Number intent, const Rendering &r)
{
    // Starting from no compensation at all: the table rolls the shadows off
    // itself, and Little CMS then finds its black where the page's is.
    Sampler s;
    s.rendering = &r;
    for (int round = 0; round < 8; ++round) {
        cmsPipeline *table = cmsPipelineAlloc(nullptr, 3, 3);
        cmsStage *curves = table ? InputCurves(s) : nullptr;
        cmsStage *clut = table ? cmsStageAllocCLut16bit(nullptr, kGrid, 3, 3, nullptr) : nullptr;
        bool ok = curves && cmsPipelineInsertStage(table, cmsAT_END, curves);
        if (!ok && curves)
            cmsStageFree(curves);
        ok = ok && clut != nullptr && cmsStageSampleCLut16bit(clut, Sample, &s, 0)
             && cmsPipelineInsertStage(table, cmsAT_END, clut);
        if (!ok && clut != nullptr)
            cmsStageFree(clut);
        cmsStage *snap = ok ? OutputCurves() : nullptr;
        ok = ok && snap != nullptr && cmsPipelineInsertStage(table, cmsAT_END, snap);
        if (!ok && snap != nullptr)
            cmsStageFree(snap);
        ok = ok && cmsWriteTag(profile, tag, table);
        if (table)
            cmsPipelineFree(table);
        if (!ok)
            return false;
        cmsCIEXYZ found;
        if (!cmsDetectDestinationBlackPoint(&found, profile, intent, 0))
            return false;
        const bool same = std::fabs(LOfY(found.Y) - LOfY(s.compensated.Y)) < 0.01;
        s.compensated = found;
        if (same)
            break;
    }
    return true;
}

}  // namespace

bool WriteRenderingTables(const std::string &path, const std::string &edgePath)
{
    cmsHPROFILE profile = cmsOpenProfileFromFile(path.c_str(), "r");
    if (profile == nullptr)
        return false;
    cmsHPROFILE edgeProfile = edgePath.empty() ? nullptr : cmsOpenProfileFromFile(edgePath.c_str(), "r");
    if (!edgePath.empty() && edgeProfile == nullptr) {
        cmsCloseProfile(profile);
        return false;
    }
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM printerLab = cmsCreateTransform(profile, TYPE_RGB_DBL, lab, TYPE_Lab_DBL,
                                                  INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
    cmsHTRANSFORM pageLab = cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC,
                                               cmsFLAGS_NOCACHE);
    Rendering r;
    r.toDevice = cmsCreateTransform(lab, TYPE_Lab_DBL, profile, TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC,
                                    cmsFLAGS_NOCACHE);
    r.toLab = printerLab;
    cmsHTRANSFORM edgeLab = edgeProfile ? cmsCreateTransform(edgeProfile, TYPE_RGB_DBL, lab, TYPE_Lab_DBL,
                                                             INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE)
                                        : nullptr;
    if (edgeProfile)
        cmsCloseProfile(edgeProfile);
    cmsCloseProfile(lab);
    cmsCloseProfile(srgb);
    bool ok = printerLab != nullptr && pageLab != nullptr && r.toDevice != nullptr
              && (edgePath.empty() || edgeLab != nullptr);
    if (ok) {
        const double zero[3] = {0, 0, 0};
        cmsDoTransform(printerLab, zero, &r.black, 1);
        r.lightness = MakeLightness(r.black.L);
        const Lightness &f = r.lightness;
        cmsHTRANSFORM edgeOf = edgeLab ? edgeLab : printerLab;
        auto printerColour = [&](const double *d, cmsCIELab *l) { cmsDoTransform(edgeOf, d, l, 1); };
        auto pageColour = [&](const double *d, cmsCIELab *l) { cmsDoTransform(pageLab, d, l, 1); };
        r.printer = SampleGamut(printerColour, [](double L, double c, double) { return Moved{L, c}; });
        const Gamut page = SampleGamut(pageColour, [&f](double L, double c, double) { return Moved{f(L), c}; });
        r.towards = MakeTowards(page, r.printer, r.black.L);
        const Towards &t = r.towards;
        r.page = SampleGamut(pageColour, [&f, &t](double L, double c, double h) { return t(f(L), c, h); });
        ok = WriteTable(profile, cmsSigBToA0Tag, INTENT_PERCEPTUAL, r)
             && WriteTable(profile, cmsSigBToA2Tag, INTENT_SATURATION, r);
    }
    std::vector<unsigned char> bytes;
    cmsUInt32Number size = 0;
    if (ok && cmsSaveProfileToMem(profile, nullptr, &size) && size >= 128) {
        bytes.resize(size);
        ok = cmsSaveProfileToMem(profile, bytes.data(), &size);
    } else {
        ok = false;
    }
    if (printerLab)
        cmsDeleteTransform(printerLab);
    if (pageLab)
        cmsDeleteTransform(pageLab);
    if (edgeLab)
        cmsDeleteTransform(edgeLab);
    if (r.toDevice)
        cmsDeleteTransform(r.toDevice);
    cmsCloseProfile(profile);
    if (!ok)
        return false;
    // dateTimeNumber at header byte 24: 2024-01-01 00:00:00
    const unsigned short date[6] = {2024, 1, 1, 0, 0, 0};
    for (int i = 0; i < 6; ++i) {
        bytes[size_t(24 + 2 * i)] = static_cast<unsigned char>(date[i] >> 8);
        bytes[size_t(25 + 2 * i)] = static_cast<unsigned char>(date[i] & 0xFF);
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}
