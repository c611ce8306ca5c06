// Our input profiles: sRGB, the colour space of the pages hosts and the
// panel send, in the ICC versions the editions ask for.
#include "icc_profiles.h"

#include <lcms2.h>

#include <cstdio>
#include <vector>

namespace {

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

