// icc_rendering.h - the saturation rendering table of a measured output
// profile, the one the page pipeline converts with.
//
// colprof characterises the printer (its device-to-Lab table) and inverts
// it colorimetrically; the pipeline converts with the saturation intent and
// black point compensation, and a colorimetric inverse clips everything the
// printer cannot reach: the darkest greys of a ramp all become the printer's
// black, and colours outside the gamut go to the nearest colour it has,
// which is not always of their hue. The table made here instead:
// - undoes what black point compensation did to the lightness (Little CMS
//   scales XYZ so that the source's black lands on the printer's black) and
//   maps the source's lightness linearly onto the printer's range, from its
//   black to its white, so every step of a ramp stays a step;
// - keeps each colour's CIELAB hue and compresses its chroma smoothly into
//   what the printer reaches at that lightness and hue (found on the surface
//   of the device cube through the profile's own device-to-Lab table), so
//   neutrals stay neutral and colours keep their hue;
// - finds the device values of the result through the profile's
//   colorimetric inverse, which is exact inside the gamut.
#ifndef TAVOLIN_ICC_RENDERING_H
#define TAVOLIN_ICC_RENDERING_H

#include <string>

// Replaces the saturation table (BToA2) of the RGB output profile at path;
// the header date is fixed, so the same profile always gives the same bytes.
bool WriteSaturationRendering(const std::string &path);

#endif  // TAVOLIN_ICC_RENDERING_H
