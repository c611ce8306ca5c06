// icc_names.h - every profile our printer looks for, with the ink density
// each one prints at.
//
// An output profile's channels are device values 0..255 where 255 is no ink
// and 0 the most ink; the curve exponent (gamma) sets how much ink the
// mid-tones get: above 1 more ink, below 1 less. White and black stay fixed
// at no ink and full ink whatever the exponent.
#ifndef TAVOLIN_ICC_NAMES_H
#define TAVOLIN_ICC_NAMES_H

struct IccOutputSpec {
    const char *file;
    const char *description;
    double gamma;
};

struct IccInputSpec {
    const char *file;
    const char *description;
    double version;
};

// Ink density by media and quality: glossy and film hold less ink than
// plain and matte paper; draft saves ink, high quality lays down more.
static const IccOutputSpec kOutputProfiles[] = {
    {"tavo_plain_normal.icm", "Tavolin plain paper, normal", 1.00},
    {"tavo_plain_high.icm", "Tavolin plain paper, high", 1.10},
    {"tavo_plain_draft.icm", "Tavolin plain paper, draft", 0.85},
    {"tavo_matt_normal.icm", "Tavolin matte paper, normal", 1.05},
    {"tavo_matt_high.icm", "Tavolin matte paper, high", 1.15},
    {"tavo_matt_draft.icm", "Tavolin matte paper, draft", 0.90},
    {"tavo_glossy_normal.icm", "Tavolin glossy media, normal", 0.95},
    {"tavo_glossy_high.icm", "Tavolin glossy media, high", 1.05},
    {"tavo_glossy_draft.icm", "Tavolin glossy media, draft", 0.80},
    {"tavo_transparent_normal.icm", "Tavolin transparent film, normal", 0.90},
    {"tavo_transparent_high.icm", "Tavolin transparent film, high", 1.00},
    {"tavo_transparent_draft.icm", "Tavolin transparent film, draft", 0.75},
    {"Gloss_Paper_160_Best_VKR200_v1.icc", "Tavolin gloss paper 160, best", 1.10},
    {"Gloss_Synthetic_PET_245_Best_VKR200_v1.icc", "Tavolin gloss PET 245, best", 1.00},
    {"Gloss_Synthetic_PP_285_Best_VKR200_v1.icc", "Tavolin gloss PP 285, best", 1.02},
    {"Gloss_Synthetic_PP_172_Best_VKR200_v1.icc", "Tavolin gloss PP 172, best", 1.04},
    {"Matte_Paper_242_Best_VKR200_v1.icc", "Tavolin matte paper 242, best", 1.15},
    {"Matte_Synthetic_PP_258_Best_VKR200_v1.icc", "Tavolin matte PP 258, best", 1.08},
    {"Satin_Synthetic_PP_198_Best_VKR200_v1.icc", "Tavolin satin PP 198, best", 1.06},
    {"tavolin.icm", "Tavolin older colour mode", 1.00},
};

// RGB input profiles: sRGB primaries and curve, in the versions the
// editions ask for.
static const IccInputSpec kInputProfiles[] = {
    {"tavo_inputv4.icc", "Tavolin RGB input v4", 4.3},
    {"tavo_inputv2.icc", "Tavolin RGB input v2", 2.1},
    {"tavo_inputv3.icc", "Tavolin RGB input v3", 2.4},
};

#endif  // TAVOLIN_ICC_NAMES_H
