// icc_rendering.cpp - the saturation rendering table (see icc_rendering.h).
#include "icc_rendering.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

const int kGrid = 33;           // Lab grid of the table
const int kSurface = 65;        // device values per edge of the cube's faces
const int kHues = 360;
const int kLights = 101;
const double kKnee = 0.75;      // chroma below this share of the gamut's is kept
// The edge is taken this far inside the sampled surface: the colorimetric
// inverse clips what lies beyond, and not always within its hue.
const double kInside = 0.9;

const double kPi = 3.14159265358979323846;

double LOfY(double Y)
{
    return Y > 0.008856 ? 116.0 * std::cbrt(Y) - 16.0 : 903.3 * Y;
}

struct Gamut {
    double black = 0;               // L* of the printer's black
    std::vector<double> chroma;     // largest chroma by lightness and hue

    // The lightness at which hue h is most colourful.
    double cuspLightness(double h) const
    {
        const int k = (int(std::lround(h)) % kHues + kHues) % kHues;
        int best = 50;
        for (int l = 0; l < kLights; ++l)
            if (chroma[size_t(l) * kHues + size_t(k)] > chroma[size_t(best) * kHues + size_t(k)])
                best = l;
        return best;
    }

    double at(double L, double h) const
    {
        const int l = std::min(kLights - 1, std::max(0, int(std::lround(L))));
        const int k = (int(std::lround(h)) % kHues + kHues) % kHues;
        return chroma[size_t(l) * kHues + size_t(k)];
    }
};

// The device cube's surface through the profile's device-to-Lab table.
Gamut FindGamut(cmsHPROFILE profile)
{
    Gamut g;
    g.chroma.assign(size_t(kLights) * kHues, 0.0);
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM toLab = cmsCreateTransform(profile, TYPE_RGB_DBL, lab, TYPE_Lab_DBL,
                                             INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
    cmsCloseProfile(lab);
    if (toLab == nullptr)
        return g;
    auto add = [&](double r, double gr, double b) {
        const double dev[3] = {r, gr, b};     // floating point device values run 0..1
        cmsCIELab l;
        cmsDoTransform(toLab, dev, &l, 1);
        const double c = std::hypot(l.a, l.b);
        double h = std::atan2(l.b, l.a) * 180.0 / kPi;
        if (h < 0)
            h += 360.0;
        const int li = std::min(kLights - 1, std::max(0, int(std::lround(l.L))));
        const int hi = int(std::lround(h)) % kHues;
        double &m = g.chroma[size_t(li) * kHues + size_t(hi)];
        m = std::max(m, c);
    };
    for (int i = 0; i < kSurface; ++i)
        for (int j = 0; j < kSurface; ++j) {
            const double u = double(i) / (kSurface - 1), v = double(j) / (kSurface - 1);
            for (double f : {0.0, 1.0}) {
                add(f, u, v);
                add(u, f, v);
                add(u, v, f);
            }
        }
    const double black[3] = {0, 0, 0};
    cmsCIELab k;
    cmsDoTransform(toLab, black, &k, 1);
    g.black = k.L;
    cmsDeleteTransform(toLab);
    // The surface is sampled, not swept: a bin takes the largest chroma of
    // its neighbours within two hues and two of lightness, then the whole
    // shape is made to shrink towards the ends of the lightness range.
    std::vector<double> filled(g.chroma.size(), 0.0);
    for (int l = 0; l < kLights; ++l)
        for (int h = 0; h < kHues; ++h) {
            double m = 0;
            for (int dl = -2; dl <= 2; ++dl)
                for (int dh = -2; dh <= 2; ++dh) {
                    const int ll = l + dl, hh = (h + dh + kHues) % kHues;
                    if (ll >= 0 && ll < kLights)
                        m = std::max(m, g.chroma[size_t(ll) * kHues + size_t(hh)]);
                }
            filled[size_t(l) * kHues + size_t(h)] = m;
        }
    g.chroma.swap(filled);
    return g;
}

struct Sampler {
    Gamut gamut;
    cmsCIEXYZ compensated = {0, 0, 0};  // where black point compensation puts the source's black
    cmsHTRANSFORM toDevice = nullptr;
};

// ICC v2 16-bit Lab (the encoding of a v2 profile's tables).
void DecodeLabV2(const cmsUInt16Number in[], cmsCIELab *lab)
{
    lab->L = std::min(100.0, in[0] * 100.0 / 65280.0);
    lab->a = in[1] / 256.0 - 128.0;
    lab->b = in[2] / 256.0 - 128.0;
}

int Sample(const cmsUInt16Number in[], cmsUInt16Number out[], void *cargo)
{
    const Sampler *s = static_cast<const Sampler *>(cargo);
    cmsCIELab lab;
    DecodeLabV2(in, &lab);
    const double k = s->gamut.black;
    // What black point compensation did, undone: Little CMS scales each of
    // X, Y and Z so that the source's black (0) lands on the printer's,
    // v' = v (1 - B / W) + B; the source's own colour, hue and all.
    cmsCIEXYZ xyz;
    cmsLab2XYZ(cmsD50_XYZ(), &xyz, &lab);
    const cmsCIEXYZ *w = cmsD50_XYZ();
    const cmsCIEXYZ &bp = s->compensated;
    xyz.X = std::max(0.0, (xyz.X - bp.X) / (1.0 - bp.X / w->X));
    xyz.Y = std::max(0.0, (xyz.Y - bp.Y) / (1.0 - bp.Y / w->Y));
    xyz.Z = std::max(0.0, (xyz.Z - bp.Z) / (1.0 - bp.Z / w->Z));
    cmsCIELab source;
    cmsXYZ2Lab(cmsD50_XYZ(), &source, &xyz);
    lab.a = source.a;
    lab.b = source.b;
    const double lSource = std::min(100.0, std::max(0.0, source.L));
    // then the lightness linearly from the printer's black to its white
    const double L = k + (100.0 - k) * lSource / 100.0;
    // The hue kept: the colour moves on the line towards the grey of the
    // lightness where this hue is most colourful (the gamut's cusp), and
    // the part of that line beyond kKnee of the way to the gamut's edge is
    // compressed smoothly into the rest; greys stay where they are.
    const double c = std::hypot(lab.a, lab.b);
    double h = std::atan2(lab.b, lab.a) * 180.0 / kPi;
    if (h < 0)
        h += 360.0;
    const double anchor = s->gamut.cuspLightness(h);
    const double dl = L - anchor, dist = std::hypot(dl, c);
    double scale = 1.0;
    if (c > 1e-9 && dist > 1e-9) {
        // the gamut's edge on the line: the furthest share of it inside
        double edge = 0.0;
        for (int i = 1; i <= 400; ++i) {
            const double t = i / 100.0;
            const double lt = anchor + t * dl, ct = t * c;
            // beyond the lightness range only greys (within half a unit
            // of chroma) are inside: a grey's lightness is already mapped
            const bool beyond = lt < k || lt > 100.0;
            if (beyond ? ct > 0.5 : ct > kInside * s->gamut.at(lt, h))
                break;
            edge = t;
        }
        if (edge < 1.0 / kKnee) {
            const double inside = kKnee * edge, room = (1.0 - kKnee) * edge;
            const double over = 1.0 - inside;
            scale = room > 0 ? inside + room * (1.0 - std::exp(-over / room)) : edge;
        }
    }
    const cmsCIELab target = {anchor + scale * dl, c > 0 ? lab.a * scale : 0.0, c > 0 ? lab.b * scale : 0.0};
    double dev[3];
    cmsDoTransform(s->toDevice, &target, dev, 1);
    for (int i = 0; i < 3; ++i)
        out[i] = cmsUInt16Number(std::lround(std::min(1.0, std::max(0.0, dev[i])) * 65535.0));
    return TRUE;
}

}  // namespace

bool WriteSaturationRendering(const std::string &path)
{
    cmsHPROFILE profile = cmsOpenProfileFromFile(path.c_str(), "r");
    if (profile == nullptr)
        return false;
    Sampler s;
    s.gamut = FindGamut(profile);
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    s.toDevice = cmsCreateTransform(lab, TYPE_Lab_DBL, profile, TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC,
                                    cmsFLAGS_NOCACHE);
    cmsCloseProfile(lab);
    bool ok = s.toDevice != nullptr && !s.gamut.chroma.empty();
    // Black point compensation finds the printer's black through this very
    // table (Little CMS's destination black point of the saturation intent),
    // so the table is made again with what it finds until the two agree.
    const cmsCIELab black = {s.gamut.black, 0.0, 0.0};
    cmsLab2XYZ(cmsD50_XYZ(), &s.compensated, &black);
    for (int round = 0; ok && round < 6; ++round) {
        cmsPipeline *table = cmsPipelineAlloc(nullptr, 3, 3);
        cmsStage *clut = table ? cmsStageAllocCLut16bit(nullptr, kGrid, 3, 3, nullptr) : nullptr;
        ok = clut != nullptr && cmsStageSampleCLut16bit(clut, Sample, &s, 0)
             && cmsPipelineInsertStage(table, cmsAT_END, clut);
        if (!ok && clut != nullptr)
            cmsStageFree(clut);
        ok = ok && cmsWriteTag(profile, cmsSigBToA2Tag, table);
        if (table)
            cmsPipelineFree(table);
        cmsCIEXYZ found;
        if (!ok || !cmsDetectDestinationBlackPoint(&found, profile, INTENT_SATURATION, 0))
            break;
        const bool same = std::fabs(LOfY(found.Y) - LOfY(s.compensated.Y)) < 0.05;
        s.compensated = found;
        if (same)
            break;
    }
    std::vector<unsigned char> bytes;
    cmsUInt32Number size = 0;
    if (ok && cmsSaveProfileToMem(profile, nullptr, &size) && size >= 128) {
        bytes.resize(size);
        ok = cmsSaveProfileToMem(profile, bytes.data(), &size);
    } else {
        ok = false;
    }
    if (s.toDevice)
        cmsDeleteTransform(s.toDevice);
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
