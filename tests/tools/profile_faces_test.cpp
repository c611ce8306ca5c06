// Our measured profiles at the faces of the device cube. The halftone maps
// a pixel with a channel at no ink (255) through other gamma tables than
// one with every channel inked, so the printer's colour jumps between 254
// and 255 in a channel: the profiles' device-to-Lab tables must show that
// jump where the printer has it.
#include <gtest/gtest.h>

#include <lcms2.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "icc_face_table.h"

#ifndef TAVOLIN_MEASURED_DIR
#error "TAVOLIN_MEASURED_DIR names the folder of the committed measured profiles"
#endif

namespace {

const char *const kMeasured[] = {"draft.icc", "normal.icc", "high.icc", "draft600.icc", "normal600.icc",
                                 "high600.icc"};

std::string Measured(const char *name)
{
    return std::string(TAVOLIN_MEASURED_DIR "/") + name;
}

// The device-to-Lab transform of the profile at path, unoptimised so that
// it is the profile's own table that answers.
cmsHTRANSFORM Open(const std::string &path, cmsUInt32Number intent)
{
    cmsHPROFILE profile = cmsOpenProfileFromFile(path.c_str(), "r");
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM t = nullptr;
    if (profile && lab)
        t = cmsCreateTransform(profile, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, intent, cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
    if (lab)
        cmsCloseProfile(lab);
    if (profile)
        cmsCloseProfile(profile);
    return t;
}

cmsCIELab Predicted(cmsHTRANSFORM t, int r, int g, int b)
{
    const double dev[3] = {r / 255.0, g / 255.0, b / 255.0};
    cmsCIELab lab;
    cmsDoTransform(t, dev, &lab, 1);
    return lab;
}

// 254 against 255 in each channel, the other two inked: the printed
// charts show about 2.5 L* there in the first channel (254,128,128 L* 79.7,
// 255,128,128 L* 77.2). A smooth table spreads the step over its last grid
// step and predicts both nearly alike (under 0.35 dE00). The step in the
// last channel, yellow's, is the smallest the profiles have.
TEST(ProfileFaces, EveryProfilePredictsTheStepToNoInk)
{
    const int bases[][3] = {{128, 128, 128}, {64, 192, 160}};
    const double least[3] = {1.0, 1.0, 0.5};  // dE00, by channel
    for (const char *name : kMeasured) {
        cmsHTRANSFORM t = Open(Measured(name), INTENT_RELATIVE_COLORIMETRIC);
        ASSERT_NE(t, nullptr) << name;
        for (const auto &base : bases)
            for (int k = 0; k < 3; ++k) {
                int at254[3] = {base[0], base[1], base[2]}, at255[3] = {base[0], base[1], base[2]};
                at254[k] = 254;
                at255[k] = 255;
                const cmsCIELab a = Predicted(t, at254[0], at254[1], at254[2]);
                const cmsCIELab b = Predicted(t, at255[0], at255[1], at255[2]);
                EXPECT_GE(cmsCIE2000DeltaE(&a, &b, 1, 1, 1), least[k])
                    << name << " channel " << k << " of " << base[0] << "," << base[1] << "," << base[2];
            }
        cmsDeleteTransform(t);
    }
}

// A synthetic device-to-Lab profile: L* and a* linear in the device values,
// shifted by step (a linear table interpolates exactly).
bool WriteLinearProfile(const std::string &path, double step)
{
    cmsHPROFILE p = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(p, 2.4);
    cmsSetDeviceClass(p, cmsSigOutputClass);
    cmsSetColorSpace(p, cmsSigRgbData);
    cmsSetPCS(p, cmsSigLabData);
    cmsWriteTag(p, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsPipeline *table = cmsPipelineAlloc(nullptr, 3, 3);
    cmsStage *clut = cmsStageAllocCLut16bit(nullptr, 9, 3, 3, nullptr);
    auto sample = [](const cmsUInt16Number in[], cmsUInt16Number out[], void *cargo) -> int {
        const double s = *static_cast<double *>(cargo);
        const double r = in[0] / 65535.0, g = in[1] / 65535.0, b = in[2] / 65535.0;
        const cmsCIELab lab = {20.0 + 20.0 * (r + g + b) + s, 30.0 * (r - g) + s, 30.0 * (g - b)};
        cmsFloat2LabEncodedV2(out, &lab);
        return TRUE;
    };
    bool ok = cmsStageSampleCLut16bit(clut, sample, &step, 0) && cmsPipelineInsertStage(table, cmsAT_END, clut);
    for (cmsTagSignature tag : {cmsSigAToB0Tag, cmsSigAToB1Tag, cmsSigAToB2Tag})
        ok = ok && cmsWriteTag(p, tag, table);
    ok = ok && cmsSaveProfileToFile(p, path.c_str());
    cmsPipelineFree(table);
    cmsCloseProfile(p);
    return ok;
}

// The merged table takes the fit of every patch on the faces and deep
// inside, the fit without the faces' patches just short of no ink, so the
// step between 254 and 255 is the inside fit's and not spread out.
TEST(FaceTable, TakesEachFitWhereItHolds)
{
    std::string dir = (std::filesystem::temp_directory_path() / "face_table_XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    struct Remove {
        std::string dir;
        ~Remove() { std::filesystem::remove_all(dir); }
    } const remove{dir};
    const std::string full = dir + "/full.icc", inside = dir + "/inside.icc", out = dir + "/out.icc";
    const double kStep = 4.0;  // the inside fit's L* and a* above the full fit's
    ASSERT_TRUE(WriteLinearProfile(full, 0.0));
    ASSERT_TRUE(WriteLinearProfile(inside, kStep));
    EXPECT_FALSE(WriteFaceTable(full, dir + "/none.icc", out));
    ASSERT_TRUE(WriteFaceTable(full, inside, out));

    cmsHTRANSFORM fullT = Open(full, INTENT_ABSOLUTE_COLORIMETRIC);
    cmsHTRANSFORM outT = Open(out, INTENT_ABSOLUTE_COLORIMETRIC);
    ASSERT_NE(fullT, nullptr);
    ASSERT_NE(outT, nullptr);
    struct Case {
        int dev[3];
        double share;  // of the inside fit; -1: strictly between
    } const cases[] = {
        {{255, 128, 128}, 0.0}, {{40, 255, 200}, 0.0}, {{255, 255, 255}, 0.0}, {{0, 0, 0}, 0.0},
        {{230, 200, 100}, 0.0}, {{254, 128, 128}, 1.0}, {{100, 254, 254}, 1.0}, {{60, 120, 244}, -1.0},
    };
    for (const Case &c : cases) {
        const cmsCIELab f = Predicted(fullT, c.dev[0], c.dev[1], c.dev[2]);
        const cmsCIELab o = Predicted(outT, c.dev[0], c.dev[1], c.dev[2]);
        const double share = (o.L - f.L) / kStep;
        const std::string at = std::to_string(c.dev[0]) + "," + std::to_string(c.dev[1]) + "," + std::to_string(c.dev[2]);
        if (c.share < 0) {
            EXPECT_GT(share, 0.05) << at;
            EXPECT_LT(share, 0.95) << at;
        } else {
            EXPECT_NEAR(share, c.share, 0.02) << at;
        }
        EXPECT_NEAR(o.a - f.a, share * kStep, 0.1) << at;
        EXPECT_NEAR(o.b, f.b, 0.1) << at;
    }
    cmsDeleteTransform(fullT);
    cmsDeleteTransform(outT);
}

}  // namespace
