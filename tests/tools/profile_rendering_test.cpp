// Our installed profiles, as the print server converts a page with them:
// what each one promises for our colour chart (the device values the
// server's transform sends, through the profile's own device-to-Lab table).
// Black goes out as all three inks; the steps of the grey ramp and of the
// colour ramps stay steps, each darker than the last; at high quality
// the colours inside the gamut are kept and the full colours reach the
// printer's chroma at their hue, and colours outside keep their hue. The
// printed figures are the colour chart's (scripts/measure-colour.sh);
// these hold the rendering to them.
#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "colour_chart.h"

#ifndef TAVOLIN_ICC_DIR
#error "TAVOLIN_ICC_DIR names the folder the build wrote the profiles to"
#endif

namespace {

using namespace printcheck;

struct Promise {
    std::vector<Lab> lab;       // of each patch of the chart
    std::vector<std::array<quint8, 3>> sent;
};

Promise Promised(const CPrinterProfile &p, const QVector<ColourPatch> &patches)
{
    Promise out;
    for (const ColourPatch &c : patches) {
        std::array<quint8, 3> d;
        p.Sent(c.colour, d.data());
        out.sent.push_back(d);
        out.lab.push_back(p.Promised(d.data()));
    }
    return out;
}

QString Icc(const char *name)
{
    return QStringLiteral(TAVOLIN_ICC_DIR "/") + QLatin1String(name);
}

struct Profile {
    const char *file;
    bool older;
};

// The profile opened as the print server converts with it, and what it
// promises for the chart.
::testing::AssertionResult Open(const Profile &p, const QVector<ColourPatch> &patches, CPrinterProfile *profile,
                                Promise *promise)
{
    if (!profile->Open(Icc(p.file), Icc("tavo_inputv4.icc"), p.older))
        return ::testing::AssertionFailure() << "cannot open " << p.file;
    *promise = Promised(*profile, patches);
    return ::testing::AssertionSuccess();
}
const Profile kProfiles[] = {
    {"tavo_plain_draft.icm", false},         {"tavo_plain_normal.icm", false},
    {"tavo_plain_high.icm", false},          {"tavolin.icm", true},
    {"tavo_plain_draft_600dpi.icm", false},  {"tavo_plain_normal_600dpi.icm", false},
    {"tavo_plain_high_600dpi.icm", false},
};

TEST(ProfileRendering, BlackIsAllInks)
{
    for (const Profile &p : kProfiles) {
        SCOPED_TRACE(p.file);
        CPrinterProfile profile;
        ASSERT_TRUE(profile.Open(Icc(p.file), Icc("tavo_inputv4.icc"), p.older));
        std::array<quint8, 3> sent;
        profile.Sent(qRgb(0, 0, 0), sent.data());
        EXPECT_EQ(sent, (std::array<quint8, 3>{0, 0, 0}));
    }
}

// The printer's colour jumps between 254 and 255 in a channel (the
// halftone maps the others through another gamma table when one is at no
// ink): only the page's white goes out with a channel at 255; every other
// colour, pale tints and the full colours too, stays at most 254. The
// page colours within two units of white in every channel are left out:
// the conversion's one resampled table interpolates them from white's
// node, and a few round to 255.
TEST(ProfileRendering, OnlyWhiteGoesOutAtNoInk)
{
    std::vector<int> levels;
    for (int v = 0; v < 250; v += 10)
        levels.push_back(v);
    for (int v = 250; v <= 255; ++v)
        levels.push_back(v);
    for (const Profile &p : kProfiles) {
        SCOPED_TRACE(p.file);
        CPrinterProfile profile;
        ASSERT_TRUE(profile.Open(Icc(p.file), Icc("tavo_inputv4.icc"), p.older));
        std::array<quint8, 3> sent;
        profile.Sent(qRgb(255, 255, 255), sent.data());
        EXPECT_EQ(sent, (std::array<quint8, 3>{255, 255, 255}));
        int atNoInk = 0;
        QRgb first = 0;
        for (int r : levels)
            for (int g : levels)
                for (int b : levels) {
                    if (std::min({r, g, b}) >= 253)
                        continue;
                    profile.Sent(qRgb(r, g, b), sent.data());
                    if (*std::max_element(sent.begin(), sent.end()) == 255 && atNoInk++ == 0)
                        first = qRgb(r, g, b);
                }
        EXPECT_EQ(atNoInk, 0) << "first page colour sent with a channel at no ink: " << qRed(first) << ","
                              << qGreen(first) << "," << qBlue(first);
    }
}

// Every step of the ramps towards the full colours stays a step, and prints
// darker than the one before, at every quality and on the 600-dpi page; so
// do the grey ramp's.
// - At normal quality the full colours reach half the page's chroma and
//   less: pressed onto the printer's edge as they stood, the last steps
//   towards magenta and yellow printed under a unit apart.
// - At draft the page reaches three and four times the printer's chroma,
//   and the ramp towards red, pressed onto the printer's edge by a share of
//   the move that grew along it, turned 1.8 L* lighter again over a third
//   of its steps. The last steps of a ramp reach the printer's most
//   colourful colour along its edge, where the lightness stays within a few
//   tenths: at normal quality the page's last two steps towards red keep
//   their hues (36 and 41 degrees) on an edge whose most colourful red lies
//   at 36, and the full red prints 0.35 L* lighter and a little paler than
//   the step before.
// - At draft the printer's black is L* 55 and the shadows' roll-off lays
//   the grey ramp's middle steps over L* 60 to 80, where CIEDE2000 weighs a
//   lightness step a quarter to nearly a third less than at L* 50: with
//   the roll-off's slope alone they were promised a hair under a unit
//   apart (0.99 to 1.03).
TEST(ProfileRendering, EveryStepOfTheRampsPrintsApartAndDarker)
{
    const double kStep = 1.0, kCuspL = 0.4;
    const QVector<ColourPatch> patches = ColourChartPatches(300);
    for (const Profile &p : kProfiles) {
        SCOPED_TRACE(p.file);
        CPrinterProfile profile;
        Promise promise;
        ASSERT_TRUE(Open(p, patches, &profile, &promise));
        std::map<int, std::vector<int>> ramps;  // -1 grey
        for (int i = 0; i < patches.size(); ++i) {
            if (patches[i].kind == kGreyRamp || patches[i].kind == kColourRamp)
                ramps[patches[i].kind == kGreyRamp ? -1 : patches[i].ramp].push_back(i);
        }
        ASSERT_EQ(ramps.size(), 7u);
        ASSERT_EQ(ramps[-1].size(), 21u);
        for (const auto &r : ramps)
            for (size_t k = 1; k < r.second.size(); ++k) {
                const Lab &here = promise.lab[size_t(r.second[k])], &before = promise.lab[size_t(r.second[k - 1])];
                SCOPED_TRACE(patches[r.second[k]].name.toStdString());
                EXPECT_GE(DeltaE00(here, before), kStep);
                EXPECT_LT(here.L, before.L + kCuspL);
            }
    }
}

TEST(ProfileRendering, AtHighQualityColoursInsideTheGamutAreKeptAndFullColoursReachTheEdge)
{
    const QVector<ColourPatch> patches = ColourChartPatches(300);
    for (const Profile &p : {kProfiles[2], kProfiles[3], kProfiles[6]}) {
        SCOPED_TRACE(p.file);
        CPrinterProfile profile;
        Promise promise;
        ASSERT_TRUE(Open(p, patches, &profile, &promise));
        std::vector<double> inside;
        for (int i = 0; i < kColourChartPatches; ++i) {
            const Lab target = SrgbToLab(patches[i].colour);
            const Lab &got = promise.lab[size_t(i)];
            if (profile.InGamut(target)) {
                inside.push_back(DeltaE00(got, target));
            } else if (target.chroma() >= 5.0) {
                EXPECT_LE(HueDifference(got.hue(), target.hue()), 10.0) << patches[i].name.toStdString();
            }
            if (patches[i].kind == kColourRamp && patches[i].step == kColourRampSteps - 1) {
                EXPECT_GE(got.chroma(), 0.9 * profile.GamutChroma(got.hue())) << patches[i].name.toStdString();
            }
        }
        ASSERT_GE(inside.size(), 20u);
        std::sort(inside.begin(), inside.end());
        double mean = 0;
        for (double d : inside)
            mean += d / double(inside.size());
        EXPECT_LE(mean, 1.0);
        EXPECT_LE(inside[size_t(0.95 * double(inside.size() - 1))], 3.0);
    }
}

}  // namespace
