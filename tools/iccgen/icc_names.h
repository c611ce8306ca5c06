// icc_names.h - every profile our printer looks for.
//
// The output profiles are made from measurement (scripts/make-profiles.sh):
// one per quality and resolution, since the quality decides the halftone
// and the ink a page gets, and a 600-dpi dot's ink spreads otherwise than
// that of a 300-dpi pixel's four; every media name of a quality takes that
// quality's profile (the simulated printer has one paper), and its 600-dpi
// twin (kTwin600Suffix before the extension) the quality's 600-dpi one.
// Their device channels are the page's red, green and blue, which drive
// cyan, magenta and yellow.
#ifndef TAVOLIN_ICC_NAMES_H
#define TAVOLIN_ICC_NAMES_H

// What a profile's 600-dpi twin has before its extension; the print server
// looks for the same (ProfileFor600Dpi).
static const char kTwin600Suffix[] = "_600dpi";

struct IccOutputSpec {
    const char *file;
    const char *measured;   // the measured profile it is: "draft", "normal" or "high"
};

struct IccInputSpec {
    const char *file;
    const char *description;
    double version;
};

// By the names of the colour-conversion rules: quality 2 normal, 3 and 4
// high, any other draft; the edition-2 media profiles serve quality 3 and 4;
// "tavolin.icm" (the older colour mode, any quality) the default quality of
// a host's page, high.
static const IccOutputSpec kOutputProfiles[] = {
    {"tavo_plain_normal.icm", "normal"},
    {"tavo_plain_high.icm", "high"},
    {"tavo_plain_draft.icm", "draft"},
    {"tavo_matt_normal.icm", "normal"},
    {"tavo_matt_high.icm", "high"},
    {"tavo_matt_draft.icm", "draft"},
    {"tavo_glossy_normal.icm", "normal"},
    {"tavo_glossy_high.icm", "high"},
    {"tavo_glossy_draft.icm", "draft"},
    {"tavo_transparent_normal.icm", "normal"},
    {"tavo_transparent_high.icm", "high"},
    {"tavo_transparent_draft.icm", "draft"},
    {"Gloss_Paper_160_Best_VKR200_v1.icc", "high"},
    {"Gloss_Synthetic_PET_245_Best_VKR200_v1.icc", "high"},
    {"Gloss_Synthetic_PP_285_Best_VKR200_v1.icc", "high"},
    {"Gloss_Synthetic_PP_172_Best_VKR200_v1.icc", "high"},
    {"Matte_Paper_242_Best_VKR200_v1.icc", "high"},
    {"Matte_Synthetic_PP_258_Best_VKR200_v1.icc", "high"},
    {"Satin_Synthetic_PP_198_Best_VKR200_v1.icc", "high"},
    {"tavolin.icm", "high"},
};

// RGB input profiles: sRGB primaries and curve, in the versions the
// editions ask for.
static const IccInputSpec kInputProfiles[] = {
    {"tavo_inputv4.icc", "Tavolin RGB input v4", 4.3},
    {"tavo_inputv2.icc", "Tavolin RGB input v2", 2.1},
    {"tavo_inputv3.icc", "Tavolin RGB input v3", 2.4},
};

#endif  // TAVOLIN_ICC_NAMES_H
