// cuilanguage.h - the multi-language text tables of the panel and their getters.
//
// Each table holds one row per UI language (APPCONFIG/LANGUAGE: 0 English,
// 1 Korean, 2 Spanish, 3 German, 4 French, 5 Chinese, 6 Japanese) of a fixed
// width; the text for language L and id K is element L x width + K of the flat
// array. The tables are filled before main runs and never change. Entries
// without a text are empty strings.
//
// The getters read the language at every call. A language index outside 0..6
// reads the English row.
#ifndef TAVOLIN_CUILANGUAGE_H
#define TAVOLIN_CUILANGUAGE_H

#include <QString>

enum UiLanguage {
    UI_LANG_ENGLISH = 0,
    UI_LANG_KOREAN = 1,
    UI_LANG_SPANISH = 2,
    UI_LANG_GERMAN = 3,
    UI_LANG_FRENCH = 4,
    UI_LANG_CHINESE = 5,
    UI_LANG_JAPANESE = 6,
};

constexpr int UI_LANGUAGE_COUNT = 7;

// Row widths.
constexpr int GUI_STR_COUNT = 69;       // caption ids 0..68
constexpr int PRINTER_STS_COUNT = 16;   // printer state byte 0..15
constexpr int PAPER_STS_COUNT = 11;     // paper state byte 0..10
constexpr int ERRCODE_NAME_COUNT = 11;  // error-name slots
constexpr int HELPTAB_COUNT = 6;        // help tabs 0..5

// The error bit each name slot stands for, in the order the names are
// appended: bits 0 to 5, 7, 8, then 10 before 9, then the print server's
// bit 14 (the mechanism not answering, STATUS_ERR_NOT_ANSWERING). Bits 6,
// 11 to 13 and 15 to 31 have no name.
constexpr int ERROR_NAME_BITS[ERRCODE_NAME_COUNT] = {0, 1, 2, 3, 4, 5, 7, 8, 10, 9, 14};

// Caption ids of gui_str_table.
enum GuiStrId {
    GUI_STR_NO_INK = 0,
    GUI_STR_LOW_INK = 1,
    GUI_STR_PRINTED = 2,
    GUI_STR_TOTAL_PRINTED = 3,
    GUI_STR_SHOW_PREVIEW = 4,
    GUI_STR_INPUT_UNIT = 5,
    GUI_STR_H_OFFSET = 6,
    GUI_STR_V_OFFSET = 7,
    GUI_STR_V_OFFSET_PAGE1 = 8,
    GUI_STR_QUALITY = 9,                // 10..13 the four qualities
    GUI_STR_SENSOR = 14,                // 15..17 continuous, gap, black mark
    GUI_STR_MEDIA_TYPE = 18,            // 19..26 the eight media
    GUI_STR_SCALING = 27,               // 28 none, 29 auto fit
    GUI_STR_PAPER_WIDTH = 30,
    GUI_STR_WIDTH_UNIT = 31,            // "inch" in English, "mm" in every other language
    GUI_STR_CUSTOM = 32,
    GUI_STR_CUTTER = 33,                // 34 every label, 35 none, 36 end of job
    GUI_STR_AUTO_ROTATION = 37,         // 38 enabled, 39 disabled
    GUI_STR_CALIBRATION_OK = 40,
    GUI_STR_CALIBRATION_DO = 41,
    GUI_STR_CALIBRATION_FAILED = 42,
    GUI_STR_UNIDIRECTIONAL = 43,
    GUI_STR_ALIGN_PRINT_START = 44,     // 45..49 the other alignment items
    GUI_STR_SERIAL_NUMBER = 50,
    GUI_STR_FW_VERSION = 51,
    GUI_STR_POWER_SAVING = 52,
    GUI_STR_LANGUAGE = 53,
    GUI_STR_MSG_FIRST = 54,             // 54..64 messages
    GUI_STR_PRINTING = 65,
    GUI_STR_CALIBRATION_REQUIRED = 66,
    GUI_STR_PRINTER = 67,
    GUI_STR_MEDIA = 68,
};

// Captions and messages of the screens besides gui_str_table's: the words on
// the picture buttons and tabs (the pictures hold no words), units and
// notices. caption_str_table, CAPTION_STR_COUNT wide.
enum CaptionId {
    CAPTION_PAUSE,
    CAPTION_RESUME,
    CAPTION_CANCEL,
    CAPTION_FEED,
    CAPTION_CUT,
    CAPTION_FEED_CUT,
    CAPTION_ALIGN_PAPER,
    CAPTION_EJECT,
    CAPTION_CLEAN,
    CAPTION_CHECK,
    CAPTION_INSTALL_INK,
    CAPTION_RESET_COUNT,
    CAPTION_RESET_TOTAL,
    CAPTION_LOAD_IMAGE,
    CAPTION_CLEAR_IMAGE,
    CAPTION_PRINT,
    CAPTION_DEFAULT,
    CAPTION_SAVE,
    CAPTION_AUTO_CALIBRATION,
    CAPTION_PRINT_PATTERN,
    CAPTION_FIRMWARE,
    CAPTION_DATE_TIME,
    CAPTION_TAB_COUNTERS,
    CAPTION_TAB_IMAGE,
    CAPTION_TAB_OFFSETS,
    CAPTION_TAB_MEDIA,
    CAPTION_TAB_ALIGNMENT,
    CAPTION_TAB_SYSTEM,
    CAPTION_TAB_HELP,
    CAPTION_MINUTES,            // the unit beside the power-saving choice
    CAPTION_SLEEP_OFF,          // the power-saving choice that never sleeps
    CAPTION_FW_LINE,            // "FW Build Date : %1 (%2)": version, edition
    CAPTION_FW_UPDATING,
    CAPTION_PAPER_CHECKING,     // the status strip before the first reply
    CAPTION_PRINTER_CHECKING,
    // The file dialogs' picture buttons.
    CAPTION_OPEN,
    CAPTION_CLOSE,
    CAPTION_COPY,
    CAPTION_DELETE,
    CAPTION_SELECT,
    // "%1 is outside %2 to %3: %4 is used": the typed text, the range and
    // the value the field now holds.
    CAPTION_VALUE_CLAMPED,
    // "%1 COPIES LOST": queued copies the printer will not print (the
    // status reply's lost-copies bit), until the operator clears them.
    CAPTION_COPIES_LOST,
    CAPTION_STR_COUNT
};

extern const QString gui_str_table[UI_LANGUAGE_COUNT * GUI_STR_COUNT];
extern const QString caption_str_table[UI_LANGUAGE_COUNT * CAPTION_STR_COUNT];
extern const QString printer_sts_str_arr[UI_LANGUAGE_COUNT * PRINTER_STS_COUNT];
extern const QString paper_sts_str_arr[UI_LANGUAGE_COUNT * PAPER_STS_COUNT];
extern const QString printer_errcode_str_arr[UI_LANGUAGE_COUNT * ERRCODE_NAME_COUNT];
extern const QString helptab_str_table[UI_LANGUAGE_COUNT * HELPTAB_COUNT];

class CUILanguage
{
public:
    CUILanguage() {}

    // Printer state 0..15 in the current language; any other value gives
    // "Unknown Printer Status <n>".
    static QString get_printer_sts_str(unsigned int state);
    // Paper state 0..10; any other value gives "Unknown Paper Status <n>".
    static QString get_paper_sts_str(unsigned int state);
    // "(" + the bits in lower-case hexadecimal + ")", then "|" + name for each
    // set bit in the order of ERROR_NAME_BITS.
    static QString get_error_code_str(unsigned int bits);
    // Help tab 0..5; a larger tab is logged and read as 0.
    static QString get_helptab_str(unsigned int tab);
    // gui_str_table entry of the current language; an id past the row gives
    // an empty text.
    static QString get_gui_str(unsigned int id);
    // caption_str_table entry of the current language; an id past the row
    // gives an empty text.
    static QString get_caption_str(unsigned int id);

    // The current language row: APPCONFIG/LANGUAGE, English when out of range.
    static int Language();
};

#endif  // TAVOLIN_CUILANGUAGE_H
