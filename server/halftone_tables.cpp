/*
 * Defines the threshold tables behind each quantizer declared in the header, and wraps each table
 * with its step count. In every table the thresholds fall step by step to a final threshold of 0,
 * so any non-negative value stops on some step.
 */
#include "halftone_tables.h"

// Counts the elements with sizeof, so the argument must be an actual array: a pointer would give a
// wrong count.
#define STEPS(a) {a, int(sizeof(a) / sizeof(a[0]))}

namespace {

// Example: the value 120 passes thresholds 235 down to 137 and first reaches 117, which gives
// level 127, error level 127 and code 42.
const QuantStep kFloatHigh300[] = {
    {235, 255, 255, 0},  {216, 234, 234, 1},  {196, 212, 212, 2},  {176, 191, 191, 6},
    {157, 170, 170, 10}, {137, 148, 148, 26}, {117, 127, 127, 42}, {97, 106, 106, 106},
    {78, 84, 84, 170},   {58, 63, 63, 171},   {38, 42, 42, 175},   {19, 20, 20, 191},
    {0, 0, 0, 255},
};

// Per-pixel high quality: thresholds from ink_drop_level, levels by channel.
const QuantStep kIntHigh300Byte2[] = {
    {235, 255, 255, 0},  {188, 215, 215, 1},  {168, 175, 175, 2},  {142, 160, 160, 6},
    {117, 125, 125, 10}, {97, 110, 110, 26},  {72, 85, 85, 42},    {55, 60, 60, 106},
    {40, 50, 50, 170},   {25, 30, 30, 171},   {15, 20, 20, 175},   {5, 10, 10, 191},
    {0, 0, 0, 255},
};
const QuantStep kIntHigh300Byte1[] = {
    {230, 255, 255, 0},  {185, 205, 205, 1},  {146, 165, 165, 2},  {107, 128, 128, 6},
    {78, 87, 87, 10},    {60, 70, 70, 26},    {43, 51, 51, 42},    {30, 36, 36, 106},
    {22, 25, 25, 170},   {16, 19, 19, 171},   {9, 13, 13, 175},    {3, 5, 5, 191},
    {0, 0, 0, 255},
};
const QuantStep kIntHigh300Byte0[] = {
    {234, 255, 255, 0},  {194, 213, 213, 1},  {156, 175, 175, 2},  {124, 142, 142, 6},
    {101, 107, 107, 10}, {82, 95, 95, 26},    {61, 70, 70, 42},    {47, 52, 52, 106},
    {34, 42, 42, 170},   {21, 27, 27, 171},   {11, 16, 16, 175},   {3, 7, 7, 191},
    {0, 0, 0, 255},
};

const QuantStep kNormal300[] = {
    {218, 255, 255, 0}, {182, 212, 212, 1}, {145, 170, 170, 2}, {109, 127, 127, 6},
    {72, 84, 84, 10},   {36, 42, 42, 11},   {0, 0, 0, 15},
};
// The third step stores 168 but keeps error level 170, so the floating-point pass measures this
// byte's error from 170.
const QuantStep kNormal300Byte0[] = {
    {218, 255, 255, 0}, {182, 212, 212, 1}, {145, 168, 170, 2}, {109, 127, 127, 6},
    {72, 84, 84, 10},   {36, 42, 42, 11},   {0, 0, 0, 15},
};

const QuantStep kNormal600[] = {
    {191, 255, 255, 0}, {127, 170, 170, 1}, {63, 85, 85, 2}, {0, 0, 0, 3},
};
const QuantStep kDraft600[] = {
    {128, 255, 255, 0}, {0, 0, 0, 2},
};

}  // namespace

const Quantizer kQuantFloatHigh300 = STEPS(kFloatHigh300);
// The array is ordered by image byte index. Byte0's table is at index 0 even though Byte2's table
// is defined first.
const Quantizer kQuantIntHigh300[3] = {STEPS(kIntHigh300Byte0), STEPS(kIntHigh300Byte1),
                                       STEPS(kIntHigh300Byte2)};
// Bytes 1 and 2 share one table.
const Quantizer kQuantNormal300[3] = {STEPS(kNormal300Byte0), STEPS(kNormal300), STEPS(kNormal300)};
const Quantizer kQuantNormal600 = STEPS(kNormal600);
const Quantizer kQuantDraft600 = STEPS(kDraft600);
