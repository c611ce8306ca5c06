// icc_profiles.h - our printer's input profiles, written with Little CMS.
#ifndef TAVOLIN_ICC_PROFILES_H
#define TAVOLIN_ICC_PROFILES_H

#include <string>

#include "icc_names.h"

// Writes one input profile (sRGB in the version the spec names); false when
// Little CMS or the file fails. The header date is fixed, so the same spec
// always gives the same bytes.
bool WriteInputProfile(const IccInputSpec &spec, const std::string &path);

#endif  // TAVOLIN_ICC_PROFILES_H
