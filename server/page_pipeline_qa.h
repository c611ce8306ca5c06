// page_pipeline_qa.h - the general QA bytes qa[k] that the colour and
// halftone stages read (QA offset 61 + k).
#ifndef TAVOLIN_PAGE_PIPELINE_QA_H
#define TAVOLIN_PAGE_PIPELINE_QA_H

#define QA_SAVE_IMAGES          33  // bit 1: save the extended image as BMP
#define QA_OLD_COLOUR_MODE      55  // 1: sRGB input and "tavolin.icm"
#define QA_ED_OFFSET            62  // draft threshold jitter range, 0 none
#define QA_FLOAT_DIFFUSION      63  // 1: floating-point pass, else per-pixel pass
#define QA_SHIFT_MODE           75  // shift mode of the swath rows, 0 off
#define QA_SHIFT_LEFT           76  // left offset + 100, 0 none
#define QA_SHIFT_RIGHT          77  // right offset + 100, 0 none

// lcms_mode values that convert with the ICC profiles.
#define LCMS_MODE_PROFILE_MIN   3
#define LCMS_MODE_PROFILE_MAX   4

// PRINTERSETTINGS/ICCMODE
#define ICC_MODE_CUSTOM         1   // the user's profile ICCCUSTOM
#define ICC_MODE_OFF            2   // no profile conversion

#endif  // TAVOLIN_PAGE_PIPELINE_QA_H
