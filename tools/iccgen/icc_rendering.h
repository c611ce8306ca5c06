// icc_rendering.h - the rendering tables of a measured output profile, the
// ones the page pipeline converts with.
//
// colprof characterises the printer (its device-to-Lab table) and inverts
// it colorimetrically. The pipeline converts a page with the saturation
// table and black point compensation, the older colour mode with the
// perceptual table (Little CMS compensates the black point there too, for
// a version 4 source). Both tables are written here with one rendering:
// - the table sees the page's own colour: black point compensation scales
//   XYZ so that the page's black lands on the black Little CMS finds
//   through the table itself, which for these tables is the page's black
//   (they roll the shadows off themselves), so it changes nothing; were it
//   to find another, the table undoes the scaling and is made again until
//   the two agree;
// - inside the printer's gamut a colour is reproduced as it is (relative
//   colorimetric: paper white for the page's white);
// - lightness below the printer's black, which no ink reaches, is rolled
//   off into the shadows above it with a slope that keeps every step of a
//   grey ramp a visible step, and the page's black is the printer's black
//   (all three inks), the neutral axis bending to its hue there;
// - colours outside the gamut keep their CIELAB hue; how far beyond the
//   printer's gamut a colour lies at its own lightness decides how much it
//   moves: the page's edge from white to its most colourful colour of a
//   hue (its cusp) lands on the printer's edge from white to its cusp by
//   equal shares of their lengths in CIEDE2000 units, so the steps of a
//   ramp towards a full colour stay apart however much smaller the
//   printer's gamut is, and a full colour prints as colourful as the
//   printer can make it at its hue; what is still outside is pressed in
//   at that lightness, the part below a knee kept, the rest compressed
//   smoothly;
// - the device values of the result come from the profile's colorimetric
//   inverse, which is exact inside the gamut.
#ifndef TAVOLIN_ICC_RENDERING_H
#define TAVOLIN_ICC_RENDERING_H

#include <string>

// Replaces the perceptual and saturation tables (BToA0, BToA2) of the RGB
// output profile at path; the header date is fixed, so the same profile
// always gives the same bytes.
bool WriteRenderingTables(const std::string &path, const std::string &edgePath = std::string());

#endif  // TAVOLIN_ICC_RENDERING_H
