/*
 * Turns the state bytes and error bits of the printer's status reply into short English or Korean
 * texts by table lookup. Every table index goes through Lookup, which gives null outside the table
 * or on a gap; the callers then fall back to "Unknwon". KoreanStatus is read on each call, so a
 * change of vendor or language shows in the next text. get_printerstatus_line combines the state
 * text, the error-bit names and the lost-copies count. get_printerstatus_str_2 uses the ballot
 * table, which is Korean only, and lets ink and paper conditions override the state.
 */
#include "protocol_printer.h"

#include "cuilanguage.h"
#include "panel_editions.h"
#include "panel_program.h"
#include "protocol_records.h"
#include "settings_app.h"

namespace {

// The fallback text for any value a table has no entry for.
const char* const kUnknown = "Unknwon";

// Printer state 0..15; null where a state has no text.
const char* const kPrinterStateEn[16] = {
    "NOT READY", "NORMAL", "PRINTING", "ERROR", "ERROR", "REMOVE PAPER", "CHECKING PAPER", "COVER OPEN",
    nullptr, "PRINTER CHECKING", nullptr, "UPDATING FW", "HEAD CLEANING", nullptr, nullptr,
    "WAIT PRINTING (OVERHEATING)",
};
const char* const kPrinterStateKo[16] = {
    "준비 중", "정상", "인쇄 중", "오 류", "오 류", "용지 없음", "용지 검사 중", "커버 열림",
    nullptr, "프린터 검사 중", nullptr, "펌웨어 업데이트 중", "헤드 청소 중", nullptr, nullptr,
    nullptr,   // 15: the program's own (PanelProgram)
};

const char* const kInkStateEn[5] = {"NO INK", "NORMAL", "EMPTY", "Failed to Install", "Reject"};
const char* const kInkStateKo[5] = {"카트리지 없음", "정상", "잉크 교체 필요", "카트리지 설치 실패", "허가되지 않은 잉크"};

const char* const kPaperStateEn[11] = {
    "NO PAPER", "NORMAL", "NORMAL", "ERROR", "ERROR", "NEAR EMPTY", "Cartridge Unit Error",
    "Service Unit Error", "Paper Jam", "Paper Sensor Error", "COVER OPENED",
};
const char* const kPaperStateKo[11] = {
    "용지 없음", "용지 정상", "용지 정상", "용지 에러", "용지 에러", "용지 거의 없음", "카트리지 유닛 오류",
    "서비스 유닛 오류", "용지 걸림", "용지 센서 오류", "커버 열림",
};

// Error names by name slot (ERROR_NAME_BITS).
const char* const kErrorNameEn[ERRCODE_NAME_COUNT] = {
    "COVER", "MOTOR", "SERVICE", "PAPER SENSOR", "PAPER JAM", "PAPER LOAD", "PAPER EMPTY", "NO CARTRIDGE",
    "INK EMPTY", "REJECT INK", "mechanism not answering",
};
const char* const kErrorNameKo[ERRCODE_NAME_COUNT] = {
    "커버", "모터", "서비스", "용지센서", "용지걸림", "용지로딩", "용지없음", "카트리지없음", "잉크없음", "잉크인식",
    "기구부응답없음",
};

// Queued copies the printer will not print, until the operator clears them.
const char* const kCopiesLostEn = "%1 COPIES LOST";
const char* const kCopiesLostKo = "%1매 인쇄 누락";

// The ballot screen's state line.
const char* const kBallotState[16] = {
    "인 쇄 준 비 중", "인 쇄 대 기 중", "인 쇄 중", "에러 발생", "에러 발생", "롤용지 교체 필요", "용지 검사 중",
    "커버 열림", nullptr, "프린터 검사 중", nullptr, "펌웨어 업데이트 중", nullptr, nullptr, nullptr,
    nullptr,   // 12 and 15: the program's own (PanelProgram)
};

constexpr int STATE_ERROR = 4;
constexpr int STATE_HEAD_CLEANING = 12;
constexpr int STATE_WAIT_PRINTING = 15;

bool KoreanStatus()
{
    // Korean when the edition is the ballot one or when Korean is the chosen UI language.
    return g_AppConfig.m_iVendor == EDITION_QAL_VOTE || CUILanguage::Language() == UI_LANG_KOREAN;
}

template <int N>
const char* Lookup(const char* const (&table)[N], int value)
{
    // N is deduced from the array, so the bound always follows the table's length: 16 on a table
    // of 16 gives null, and so does -1.
    return value >= 0 && value < N ? table[value] : nullptr;
}

}  // namespace

QString get_printerstatus_str(int state)
{
    const bool korean = KoreanStatus();
    // Both operands of the conditional have the same array type, so the result keeps its length of
    // 16 for Lookup. The two tables must stay the same length for this to compile.
    const char* text = Lookup(korean ? kPrinterStateKo : kPrinterStateEn, state);
    // Only the Korean text for state 15 is replaced; English has its own entry for it.
    if (korean && state == STATE_WAIT_PRINTING)
        text = PanelProgram().WaitPrintingKo;
    // An unknown state carries its number, for example state 8, which is null in both tables,
    // gives "Unknwon8".
    return text != nullptr ? QString::fromUtf8(text) : QString::fromLatin1(kUnknown) + QString::number(state);
}

QString get_inkstatus_str(int ink)
{
    const char* text = Lookup(KoreanStatus() ? kInkStateKo : kInkStateEn, ink);
    // Unlike the state text, an unknown ink value gives the bare fallback with no number.
    return QString::fromUtf8(text != nullptr ? text : kUnknown);
}

QString get_paperstatus_str(int paper)
{
    const char* text = Lookup(KoreanStatus() ? kPaperStateKo : kPaperStateEn, paper);
    return QString::fromUtf8(text != nullptr ? text : kUnknown);
}

QString get_errorcodes_str(int bits)
{
    const unsigned int word = static_cast<unsigned int>(bits);
    // Both name tables have ERRCODE_NAME_COUNT entries, so the slot index below is valid in
    // either.
    const char* const* names = KoreanStatus() ? kErrorNameKo : kErrorNameEn;
    // The raw word comes first, in lower-case hex without a prefix, for example bits 0x11 give
    // "11" before any names.
    QString text = QString::number(word, 16);
    for (int slot = 0; slot < ERRCODE_NAME_COUNT; ++slot) {
        // Names follow the slot order of the tables, not ascending bit order, and bits no slot
        // names add nothing.
        if (word & (1u << ERROR_NAME_BITS[slot]))
            text += QStringLiteral("|") + QString::fromUtf8(names[slot]);
    }
    return text;
}

QString get_printerstatus_line(int state, unsigned int bits, unsigned int lostCopies)
{
    QString line = get_printerstatus_str(state);
    // Only state 4 gets the error names; state 3 shows the same "ERROR" text without them.
    if (state == STATE_ERROR)
        line += QLatin1Char('(') + get_errorcodes_str(static_cast<int>(bits)) + QLatin1Char(')');
    // The lost-copies count is added whatever the state, including the error state.
    if (bits & STATUS_ERR_COPIES_LOST)
        line += QLatin1Char(' ') + QString::fromUtf8(KoreanStatus() ? kCopiesLostKo : kCopiesLostEn).arg(lostCopies);
    return line;
}

QString get_printerstatus_str_2(int state, int ink, int paper)
{
    // The ballot table is used whatever language KoreanStatus would pick.
    const char* text = Lookup(kBallotState, state);
    if (state == STATE_HEAD_CLEANING)
        text = PanelProgram().BallotHeadCleaning;
    else if (state == STATE_WAIT_PRINTING)
        text = PanelProgram().BallotWaitPrinting;
    QString line = text != nullptr ? QString::fromUtf8(text) : QString::fromLatin1(kUnknown) + QString::number(state);

    // What the operator must do wins over the state, whatever the state.
    if (ink == 3)
        line = QString::fromUtf8("카트리지 설치 실패");
    else if (ink == 2 && state != STATE_HEAD_CLEANING)
        line = QString::fromUtf8("잉크 교체 필요");
    else if (paper == 0)
        line = QString::fromUtf8("롤용지 교체 필요");
    else if (paper == 4)
        line = QString::fromUtf8("용지 에러");
    else if (paper == 5)
        line = QString::fromUtf8("용지 거의 없음");
    else if (paper == 10)
        line = QString::fromUtf8("커버 열림");
    return line;
}

QString get_savelog_result_str(int result)
{
    // A non-zero result is an error and its number goes into the text.
    if (result != 0)
        return QStringLiteral("Failed to Save log into USB Storage. Error Code %1!").arg(result);
    return QStringLiteral("Finished to copy log into USB Storage. remove usb storage!");
}
