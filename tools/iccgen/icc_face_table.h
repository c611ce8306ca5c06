// icc_face_table.h - a measured profile's device-to-Lab table that follows
// the printer's step to no ink.
//
// The halftone maps a pixel with a channel at no ink (255) through other
// gamma tables than one with every channel inked, so the printer's colour
// jumps between 254 and 255 in any channel (254,128,128 prints L* 79.7,
// 255,128,128 L* 77.2). colprof's table is smooth and averages that jump
// over its last grid step. The table written here puts 254 on the last grid
// node but one and 255 on the last, behind per-channel curves:
// - a node with a channel at 255 takes the colour of colprof's fit of every
//   patch (the faces of the device cube are measured there);
// - a node near the faces takes that of a fit of the patches with no
//   channel at 255, which the faces do not pull;
// - deeper inside the two are blended, the fit of every patch kept where
//   every channel is at most kBlendFrom, so that the inside keeps all the
//   patches that fall there.
#ifndef TAVOLIN_ICC_FACE_TABLE_H
#define TAVOLIN_ICC_FACE_TABLE_H

#include <string>

// Writes out: full with its device-to-Lab tables (A2B0, A2B1, A2B2)
// replaced by that table made from full and inside (the fit without the
// faces' patches). False when a profile cannot be read or written.
bool WriteFaceTable(const std::string &full, const std::string &inside, const std::string &out);

#endif  // TAVOLIN_ICC_FACE_TABLE_H
