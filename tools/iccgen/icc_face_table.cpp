// icc_face_table.cpp - the device-to-Lab table with the step to no ink (see
// icc_face_table.h).
#include "icc_face_table.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Builds a device-to-Lab table that puts the printer's jump between 254 and 255 on a single grid
// step, and writes it into a copy of a profile. WriteFaceTable opens two fitted profiles as Lab
// transforms. MakeTable then samples a 34-node CLUT through Sample, which asks the full fit and,
// near no ink but off the faces, blends towards the inside fit. An input curve places the nodes so
// that 254 and 255 are neighbouring nodes.
const int kNodes = 34;  // 33 up to 254, and 255
// Where the fit without the faces' patches starts to count and where it
// counts alone (the largest channel, 0..255).
const double kBlendFrom = 235.0;
const double kBlendTo = 252.0;

// Grid position 0..1 of a device value 0..1: 254 on the last node but one.
double Position(double x)
{
    // Values up to 254 spread over nodes 0..32 and the last unit alone spans node 32 to 33: 127
    // gives node 16 (position 16/33), 254 gives 32/33, and 255 gives 1.
    const double v = x * 255.0;
    const double node = v <= 254.0 ? v / 254.0 * (kNodes - 2) : (kNodes - 2) + (v - 254.0);
    return node / (kNodes - 1);
}

double DeviceOfNode(int i)
{
    // Inverse of Position at the nodes: node 16 is 127/255, node 32 is 254/255, and the last node
    // is 1 (no ink).
    return i == kNodes - 1 ? 1.0 : i * 254.0 / (kNodes - 2) / 255.0;
}

struct Fits {
    cmsHTRANSFORM full = nullptr, inside = nullptr;
};

int Sample(const cmsUInt16Number in[], cmsUInt16Number out[], void *cargo)
{
    const Fits *f = static_cast<const Fits *>(cargo);
    double dev[3];
    bool face = false;
    for (int k = 0; k < 3; ++k) {
        // Rounds the grid input back to a node index. A face is any channel on the last node, and
        // a face takes the full fit unblended.
        const int node = int(std::lround(in[k] * (kNodes - 1) / 65535.0));
        dev[k] = DeviceOfNode(node);
        face = face || node == kNodes - 1;
    }
    cmsCIELab all, lab;
    cmsDoTransform(f->full, dev, &all, 1);
    lab = all;
    const double largest = std::max(dev[0], std::max(dev[1], dev[2])) * 255.0;
    if (!face && largest > kBlendFrom) {
        cmsCIELab inner;
        cmsDoTransform(f->inside, dev, &inner, 1);
        // Smoothstep weight of the inside fit, 0 at 235 and 1 from 252 on, so node 32 (254) takes
        // the inside fit alone. Node 30 (238.1) gives w 0.18 before smoothing and about 0.09
        // after.
        double w = std::min(1.0, (largest - kBlendFrom) / (kBlendTo - kBlendFrom));
        w = w * w * (3.0 - 2.0 * w);
        lab.L = all.L + (inner.L - all.L) * w;
        lab.a = all.a + (inner.a - all.a) * w;
        lab.b = all.b + (inner.b - all.b) * w;
    }
    cmsFloat2LabEncodedV2(out, &lab);
    return TRUE;
}

cmsPipeline *MakeTable(const Fits &fits)
{
    const int n = 4096;
    std::vector<cmsUInt16Number> position(n);
    for (int i = 0; i < n; ++i)
        position[size_t(i)] = cmsUInt16Number(std::lround(Position(i / double(n - 1)) * 65535.0));
    cmsToneCurve *curve = cmsBuildTabulatedToneCurve16(nullptr, n, position.data());
    cmsToneCurve *same = cmsBuildGamma(nullptr, 1.0);
    cmsPipeline *table = cmsPipelineAlloc(nullptr, 3, 3);
    bool ok = curve && same && table;
    if (ok) {
        cmsToneCurve *in[3] = {curve, curve, curve}, *outCurves[3] = {same, same, same};
        cmsStage *clut = cmsStageAllocCLut16bit(nullptr, kNodes, 3, 3, nullptr);
        ok = clut && cmsStageSampleCLut16bit(clut, Sample, const_cast<Fits *>(&fits), 0)
             && cmsPipelineInsertStage(table, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, in))
             && cmsPipelineInsertStage(table, cmsAT_END, clut)
             && cmsPipelineInsertStage(table, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, outCurves));
    }
    if (curve)
        cmsFreeToneCurve(curve);
    if (same)
        cmsFreeToneCurve(same);
    // When any step fails, the half-built table is freed and the caller gets null.
    if (!ok && table) {
        cmsPipelineFree(table);
        table = nullptr;
    }
    return table;
}

}  // namespace

bool WriteFaceTable(const std::string &full, const std::string &inside, const std::string &out)
{
    cmsHPROFILE profile = cmsOpenProfileFromFile(full.c_str(), "r");
    cmsHPROFILE inner = cmsOpenProfileFromFile(inside.c_str(), "r");
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    Fits fits;
    if (profile && inner && lab) {
        // Both transforms are unoptimised, so each fit's own table answers the samples.
        fits.full = cmsCreateTransform(profile, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_ABSOLUTE_COLORIMETRIC,
                                       cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
        fits.inside = cmsCreateTransform(inner, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_ABSOLUTE_COLORIMETRIC,
                                         cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
    }
    cmsPipeline *table = fits.full && fits.inside ? MakeTable(fits) : nullptr;
    bool ok = table != nullptr;
    // The merged table replaces all three intents' device-to-Lab tags of the full profile, which
    // is then saved as out. A profile that cannot be opened leaves table null, and the function
    // returns false.
    for (cmsTagSignature tag : {cmsSigAToB0Tag, cmsSigAToB1Tag, cmsSigAToB2Tag})
        ok = ok && cmsWriteTag(profile, tag, table);
    ok = ok && cmsSaveProfileToFile(profile, out.c_str());
    if (table)
        cmsPipelineFree(table);
    if (fits.full)
        cmsDeleteTransform(fits.full);
    if (fits.inside)
        cmsDeleteTransform(fits.inside);
    if (lab)
        cmsCloseProfile(lab);
    if (inner)
        cmsCloseProfile(inner);
    if (profile)
        cmsCloseProfile(profile);
    return ok;
}
