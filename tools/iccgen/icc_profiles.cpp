// Our output profiles are RGB-space "output" profiles with CLUT tables,
// because the page pipeline transforms 8-bit RGB into 8-bit RGB and Little
// CMS makes no such transform into a CMY-space profile. The three device
// channels carry the inks as the pipeline routes them to the pen, as an
// unconverted page's red, green and blue do:
//
//   device channel 0 -> cyan plane, channel 1 -> magenta, channel 2 -> yellow
//
// and a device value is "how little ink": 255 no drop, 0 the most drops.
// Colours are mapped through sRGB: the sRGB value of a colour's blue
// component says how little yellow it needs, red how little cyan, green how
// little magenta; a per-profile exponent bends the mid-tones for the media
// and quality. The profiles are ICC version 2.1 so that black point
// compensation finds black at L* 0 instead of the v4 perceptual black.
#include "icc_profiles.h"

#include <lcms2.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

const int kBToAGrid = 33;   // PCS -> device: the table the pipeline uses
const int kAToBGrid = 17;   // device -> PCS: for proofing and black point search

// Bradford-adapted sRGB matrices for the D50 profile connection space.
const double kXyzToRgb[3][3] = {
    {3.1338561, -1.6168667, -0.4906146},
    {-0.9787684, 1.9161415, 0.0334540},
    {0.0719453, -0.2289914, 1.4052427},
};
const double kRgbToXyz[3][3] = {
    {0.4360747, 0.3850649, 0.1430804},
    {0.2225045, 0.7168786, 0.0606169},
    {0.0139322, 0.0971045, 0.7141733},
};

double Clamp01(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }

double SrgbEncode(double lin)
{
    lin = Clamp01(lin);
    return lin <= 0.0031308 ? 12.92 * lin : 1.055 * std::pow(lin, 1.0 / 2.4) - 0.055;
}

double SrgbDecode(double v)
{
    v = Clamp01(v);
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

cmsUInt16Number To16(double v)
{
    v = std::floor(v * 65535.0 + 0.5);
    return static_cast<cmsUInt16Number>(v < 0 ? 0 : (v > 65535 ? 65535 : v));
}

// ICC v2 16-bit Lab: L 0..100 over 0..0xFF00, a and b +128 times 256.
void DecodeLabV2(const cmsUInt16Number in[], cmsCIELab *lab)
{
    lab->L = in[0] * 100.0 / 65280.0;
    if (lab->L > 100.0)
        lab->L = 100.0;
    lab->a = in[1] / 256.0 - 128.0;
    lab->b = in[2] / 256.0 - 128.0;
}

void EncodeLabV2(const cmsCIELab &lab, cmsUInt16Number out[])
{
    auto enc = [](double v) {
        v = std::floor(v + 0.5);
        return static_cast<cmsUInt16Number>(v < 0 ? 0 : (v > 65535 ? 65535 : v));
    };
    out[0] = enc(lab.L * 65280.0 / 100.0);
    out[1] = enc((lab.a + 128.0) * 256.0);
    out[2] = enc((lab.b + 128.0) * 256.0);
}

struct Curve {
    double gamma;
};

// PCS Lab -> device channels (cyan, magenta, yellow as "how little ink").
int SampleBToA(const cmsUInt16Number in[], cmsUInt16Number out[], void *cargo)
{
    const Curve *curve = static_cast<const Curve *>(cargo);
    cmsCIELab lab;
    cmsCIEXYZ xyz;
    DecodeLabV2(in, &lab);
    cmsLab2XYZ(cmsD50_XYZ(), &xyz, &lab);
    const double v[3] = {xyz.X, xyz.Y, xyz.Z};
    double rgb[3];
    for (int i = 0; i < 3; ++i)
        rgb[i] = SrgbEncode(kXyzToRgb[i][0] * v[0] + kXyzToRgb[i][1] * v[1] + kXyzToRgb[i][2] * v[2]);
    out[0] = To16(std::pow(rgb[0], curve->gamma));
    out[1] = To16(std::pow(rgb[1], curve->gamma));
    out[2] = To16(std::pow(rgb[2], curve->gamma));
    return TRUE;
}

// Device channels -> PCS Lab, the inverse of SampleBToA.
int SampleAToB(const cmsUInt16Number in[], cmsUInt16Number out[], void *cargo)
{
    const Curve *curve = static_cast<const Curve *>(cargo);
    const double inv = 1.0 / curve->gamma;
    const double lin[3] = {
        SrgbDecode(std::pow(in[0] / 65535.0, inv)),   // red from the cyan channel
        SrgbDecode(std::pow(in[1] / 65535.0, inv)),   // green from magenta
        SrgbDecode(std::pow(in[2] / 65535.0, inv)),   // blue from yellow
    };
    cmsCIEXYZ xyz;
    xyz.X = kRgbToXyz[0][0] * lin[0] + kRgbToXyz[0][1] * lin[1] + kRgbToXyz[0][2] * lin[2];
    xyz.Y = kRgbToXyz[1][0] * lin[0] + kRgbToXyz[1][1] * lin[1] + kRgbToXyz[1][2] * lin[2];
    xyz.Z = kRgbToXyz[2][0] * lin[0] + kRgbToXyz[2][1] * lin[1] + kRgbToXyz[2][2] * lin[2];
    cmsCIELab lab;
    cmsXYZ2Lab(cmsD50_XYZ(), &lab, &xyz);
    EncodeLabV2(lab, out);
    return TRUE;
}

cmsPipeline *ClutPipeline(int grid, cmsSAMPLER16 sampler, Curve *curve)
{
    cmsPipeline *lut = cmsPipelineAlloc(nullptr, 3, 3);
    if (lut == nullptr)
        return nullptr;
    cmsStage *clut = cmsStageAllocCLut16bit(nullptr, grid, 3, 3, nullptr);
    if (clut == nullptr || !cmsStageSampleCLut16bit(clut, sampler, curve, 0)) {
        if (clut != nullptr)
            cmsStageFree(clut);
        cmsPipelineFree(lut);
        return nullptr;
    }
    // The pipeline owns the stage from here on, inserted or not.
    if (!cmsPipelineInsertStage(lut, cmsAT_END, clut)) {
        cmsPipelineFree(lut);
        return nullptr;
    }
    return lut;
}

bool SetText(cmsHPROFILE h, cmsTagSignature sig, const char *text)
{
    cmsMLU *mlu = cmsMLUalloc(nullptr, 1);
    if (mlu == nullptr)
        return false;
    bool ok = cmsMLUsetASCII(mlu, "en", "US", text) && cmsWriteTag(h, sig, mlu);
    cmsMLUfree(mlu);
    return ok;
}

// Saves with the creation date fixed, so that a rebuild gives the same bytes.
bool SaveFixed(cmsHPROFILE h, const std::string &path)
{
    cmsUInt32Number size = 0;
    if (!cmsSaveProfileToMem(h, nullptr, &size) || size < 128)
        return false;
    std::vector<unsigned char> bytes(size);
    if (!cmsSaveProfileToMem(h, bytes.data(), &size))
        return false;
    // dateTimeNumber at header byte 24: year, month, day, hour, minute,
    // second as big-endian 16-bit numbers.
    const unsigned short date[6] = {2024, 1, 1, 0, 0, 0};
    for (int i = 0; i < 6; ++i) {
        bytes[24 + 2 * i] = static_cast<unsigned char>(date[i] >> 8);
        bytes[25 + 2 * i] = static_cast<unsigned char>(date[i] & 0xFF);
    }
    FILE *f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

bool SetCommonTags(cmsHPROFILE h, const char *description)
{
    return SetText(h, cmsSigProfileDescriptionTag, description)
        && SetText(h, cmsSigCopyrightTag, "No copyright, use freely")
        && cmsWriteTag(h, cmsSigMediaWhitePointTag, cmsD50_XYZ());
}

}  // namespace

bool WriteInputProfile(const IccInputSpec &spec, const std::string &path)
{
    cmsHPROFILE h = cmsCreate_sRGBProfile();
    if (h == nullptr)
        return false;
    cmsSetProfileVersion(h, spec.version);
    cmsSetDeviceClass(h, cmsSigInputClass);
    cmsSetHeaderRenderingIntent(h, INTENT_PERCEPTUAL);
    bool ok = SetCommonTags(h, spec.description) && SaveFixed(h, path);
    cmsCloseProfile(h);
    return ok;
}

bool WriteOutputProfile(const IccOutputSpec &spec, const std::string &path)
{
    cmsHPROFILE h = cmsCreateProfilePlaceholder(nullptr);
    if (h == nullptr)
        return false;
    cmsSetProfileVersion(h, 2.1);
    cmsSetDeviceClass(h, cmsSigOutputClass);
    cmsSetColorSpace(h, cmsSigRgbData);
    cmsSetPCS(h, cmsSigLabData);
    cmsSetHeaderRenderingIntent(h, INTENT_PERCEPTUAL);

    Curve curve{spec.gamma};
    cmsPipeline *btoa = ClutPipeline(kBToAGrid, SampleBToA, &curve);
    cmsPipeline *atob = ClutPipeline(kAToBGrid, SampleAToB, &curve);
    bool ok = btoa != nullptr && atob != nullptr && SetCommonTags(h, spec.description)
        && cmsWriteTag(h, cmsSigBToA0Tag, btoa) && cmsLinkTag(h, cmsSigBToA1Tag, cmsSigBToA0Tag)
        && cmsLinkTag(h, cmsSigBToA2Tag, cmsSigBToA0Tag)
        && cmsWriteTag(h, cmsSigAToB0Tag, atob) && cmsLinkTag(h, cmsSigAToB1Tag, cmsSigAToB0Tag)
        && cmsLinkTag(h, cmsSigAToB2Tag, cmsSigAToB0Tag)
        && SaveFixed(h, path);
    if (btoa != nullptr)
        cmsPipelineFree(btoa);
    if (atob != nullptr)
        cmsPipelineFree(atob);
    cmsCloseProfile(h);
    return ok;
}
