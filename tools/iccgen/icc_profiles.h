// icc_profiles.h - builds our printer's ICC profiles with Little CMS.
#ifndef TAVOLIN_ICC_PROFILES_H
#define TAVOLIN_ICC_PROFILES_H

#include <string>

#include "icc_names.h"

// Each writes one profile file; false when Little CMS or the file fails.
// The header date is fixed, so the same spec always gives the same bytes.
bool WriteInputProfile(const IccInputSpec &spec, const std::string &path);
bool WriteOutputProfile(const IccOutputSpec &spec, const std::string &path);

#endif  // TAVOLIN_ICC_PROFILES_H
