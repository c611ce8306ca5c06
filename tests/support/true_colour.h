// true_colour.h - what the colour figures of the sample page must be, as
// printcheck measures them on a piece: every grey of the ramp within C* 4 of
// neutral and its L* falling by 2 or more a step, the six colours within 15
// degrees of their page colour's hue, and no 0.5 mm band of rows of any
// patch more than 1 CIEDE2000 from the patch's median.
#ifndef TAVOLIN_TRUE_COLOUR_H
#define TAVOLIN_TRUE_COLOUR_H

#include <gtest/gtest.h>

#include "print_check.h"

inline void ExpectTrueColour(const printcheck::Report &r)
{
    ASSERT_EQ(r.patches.size(), 16);
    double previousL = 101;
    for (int i = 0; i < 16; ++i) {
        const printcheck::PatchMeasure &m = r.patches[i];
        SCOPED_TRACE(m.patch.name.toStdString());
        ASSERT_TRUE(m.valid);
        EXPECT_LE(m.banding.worst, 1.0);
        if (i < 6) {
            EXPECT_LE(printcheck::HueDifference(m.lab.hue(), m.target.hue()), 15.0);
        } else {
            EXPECT_LE(m.lab.chroma(), 4.0);
            EXPECT_LE(m.lab.L, previousL - 2.0);
            previousL = m.lab.L;
        }
    }
}

#endif  // TAVOLIN_TRUE_COLOUR_H
