// panel_status.h - the status record of the status panel frame's reply 1.
//
// The server sends the record in one of two sizes. The link keeps positions 4
// to 199 of the long form as they came, so the multi-byte values are in the
// panel's own byte order (little-endian), unlike the big-endian frame fields
// around them. The short form carries a subset, which is spread into the same
// image; what it does not carry (drop counts, media width) keeps its value.
#ifndef TAVOLIN_STATUSPANEL_PANEL_STATUS_H
#define TAVOLIN_STATUSPANEL_PANEL_STATUS_H

#include <cstddef>
#include <cstdint>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the status record is little-endian");

constexpr int PANEL_STATUS_LONG_SIZE = 200;   // parameter count of the long form
constexpr int PANEL_STATUS_SHORT_SIZE = 80;   // parameter count of the short form
constexpr int PANEL_STATUS_SKIP = 4;          // leading bytes neither form uses
constexpr int PANEL_STATUS_ENTRIES = 8;

#pragma pack(push, 1)
// One of the eight entries of the long form.
struct _PanelStatusEntry_ {
    uint8_t Byte0;        // 0
    uint8_t Byte1;        // 1
    uint8_t Spare2[2];    // 2
    uint16_t Value16;     // 4
    uint8_t Spare6[2];    // 6
    uint32_t Value32;     // 8
};

// The same entry as the short form packs it.
struct _PanelStatusShortEntry_ {
    uint8_t Byte0;        // 0
    uint8_t Byte1;        // 1
    uint16_t Value16;     // 2
    uint32_t Value32;     // 4
};

// Positions 4 to 199 of the long form: the link's status image. Offsets in
// the comments are positions in the reply's parameters.
struct _PanelStatusImage_ {
    uint8_t PrinterState;          // 4: bit 0 is the printer status
    uint8_t InkState;              // 5: bit 0 is the ink status
    uint8_t PaperState;            // 6: bit 0 is the paper status
    uint8_t Unused7;               // 7
    uint32_t DropCount[4];         // 8
    uint16_t DropCount4;           // 24
    uint8_t Kept26[26];            // 26
    uint8_t Byte52;                // 52
    uint8_t Kept53[15];            // 53
    uint32_t Value68;              // 68
    uint8_t Kept72[24];            // 72
    uint32_t Value96;              // 96
    uint8_t MediaWidth;            // 100
    uint8_t Kept101[3];            // 101
    _PanelStatusEntry_ Entry[PANEL_STATUS_ENTRIES];  // 104
};

// Positions 4 to 79 of the short form.
struct _PanelStatusShort_ {
    uint8_t PrinterState;          // 4
    uint8_t InkState;              // 5
    uint8_t PaperState;            // 6
    uint8_t Byte52;                // 7: the byte of position 52
    uint32_t Value68;              // 8: the value of position 68
    uint32_t Value96;              // 12: the value of position 96
    _PanelStatusShortEntry_ Entry[PANEL_STATUS_ENTRIES];  // 16
};
#pragma pack(pop)

#define PANEL_CHECK_OFFSET(type, field, pos) \
    static_assert(offsetof(type, field) + PANEL_STATUS_SKIP == (pos), #type "." #field " position")

static_assert(sizeof(_PanelStatusEntry_) == 12, "long-form entry size");
static_assert(offsetof(_PanelStatusEntry_, Value16) == 4 && offsetof(_PanelStatusEntry_, Value32) == 8,
              "long-form entry layout");
static_assert(sizeof(_PanelStatusShortEntry_) == 8, "short-form entry size");
static_assert(offsetof(_PanelStatusShortEntry_, Value16) == 2 && offsetof(_PanelStatusShortEntry_, Value32) == 4,
              "short-form entry layout");

static_assert(sizeof(_PanelStatusImage_) == PANEL_STATUS_LONG_SIZE - PANEL_STATUS_SKIP, "status image size");
PANEL_CHECK_OFFSET(_PanelStatusImage_, PrinterState, 4);
PANEL_CHECK_OFFSET(_PanelStatusImage_, InkState, 5);
PANEL_CHECK_OFFSET(_PanelStatusImage_, PaperState, 6);
PANEL_CHECK_OFFSET(_PanelStatusImage_, DropCount, 8);
PANEL_CHECK_OFFSET(_PanelStatusImage_, DropCount4, 24);
PANEL_CHECK_OFFSET(_PanelStatusImage_, Byte52, 52);
PANEL_CHECK_OFFSET(_PanelStatusImage_, Value68, 68);
PANEL_CHECK_OFFSET(_PanelStatusImage_, Value96, 96);
PANEL_CHECK_OFFSET(_PanelStatusImage_, MediaWidth, 100);
PANEL_CHECK_OFFSET(_PanelStatusImage_, Entry, 104);

static_assert(sizeof(_PanelStatusShort_) == PANEL_STATUS_SHORT_SIZE - PANEL_STATUS_SKIP, "short form size");
PANEL_CHECK_OFFSET(_PanelStatusShort_, PrinterState, 4);
PANEL_CHECK_OFFSET(_PanelStatusShort_, Byte52, 7);
PANEL_CHECK_OFFSET(_PanelStatusShort_, Value68, 8);
PANEL_CHECK_OFFSET(_PanelStatusShort_, Value96, 12);
PANEL_CHECK_OFFSET(_PanelStatusShort_, Entry, 16);

#undef PANEL_CHECK_OFFSET

#endif  // TAVOLIN_STATUSPANEL_PANEL_STATUS_H
