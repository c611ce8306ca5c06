// icc_profile_path.h - which output ICC profile a page is converted with.
//
// The print server's colour conversion chooses the output profile here,
// from the page's media kind, the low nibble of its print quality, the
// older-colour-mode flag (QA qa[55]) and the settings
// PRINTERSETTINGS/ICCMODE (1: the user's profile ICCCUSTOM) and
// APPCONFIG/VENDOR of g_AppConfig. Paths are the target's logical paths.
#ifndef TAVOLIN_ICC_PROFILE_PATH_H
#define TAVOLIN_ICC_PROFILE_PATH_H

#include <QString>

#define ICC_DEFAULT_DIR     "/home/root/icc/default/"
#define ICC_DOWNLOAD_DIR    "/home/root/icc/download/"
#define ICC_OLD_PROFILE     "tavolin.icm"
#define ICC_INPUT_PROFILE   ICC_DEFAULT_DIR "tavo_inputv4.icc"
#define ICC_INPUT_PROFILE_V2 ICC_DEFAULT_DIR "tavo_inputv2.icc"

// The edition whose input profile is the v2 one.
#define ICC_VENDOR_INPUT_V2 5

// Standard editions: the media profile by kind 1..4 (others as 1) and
// quality (2 normal, 3 and 4 high, others draft); ICCMODE 1 takes
// ICCCUSTOM from the same folder; a set flag takes "tavolin.icm".
QString GetICCProfileFilePath(int kind, int quality, char flag);
// The media a standard edition prints a kind as (its profile's): "Plain",
// "Matt", "Glossy", "Transparent"; kinds outside 1..4 print as "Plain".
QString StandardMediaName(int kind);

// Edition 2: its own media table (kinds 0, 4..10); ICCMODE 1 takes
// ICCCUSTOM from the download folder; a set flag takes "tavolin.icm"
// from the default folder, except in edition 2 itself.
QString GetICCProfileFilePathUKT(int kind, int quality, char flag);

#endif  // TAVOLIN_ICC_PROFILE_PATH_H
