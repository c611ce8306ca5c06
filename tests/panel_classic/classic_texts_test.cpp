// appUkt's status texts: the same tables as appTavolin's but for the Korean
// overheating text and the ballot line's states 12 and 15.
#include <gtest/gtest.h>

#include "protocol_printer.h"
#include "settings_app.h"

namespace {

// The vendor is set before each call because the text depends on it: vendor 5 gives the Korean
// texts shown, and vendors 0 and 2 give English. States 13, 8 and -1 give "Unknwon" with the state
// number appended.
TEST(ClassicTexts, PrinterStateLine)
{
    struct Case {
        int vendor;
        int state;
        const char* text;
    };
    const Case cases[] = {
        {5, 15, "인쇄 대기 (과열 방지)"},
        {0, 15, "WAIT PRINTING (OVERHEATING)"},
        {2, 15, "WAIT PRINTING (OVERHEATING)"},
        {0, 13, "Unknwon13"},
        {5, 13, "Unknwon13"},
        {0, 8, "Unknwon8"},
        {0, 1, "NORMAL"},
        {5, 1, "정상"},
        {5, 12, "헤드 청소 중"},
        {0, 4, "ERROR"},
        {0, -1, "Unknwon-1"},
    };
    for (const Case& c : cases) {
        g_AppConfig.m_iVendor = c.vendor;
        EXPECT_EQ(get_printerstatus_str(c.state), QString::fromUtf8(c.text)) << c.vendor << "/" << c.state;
    }
    g_AppConfig.m_iVendor = 0;
}

// The same table is checked under vendors 0 and 5, so the ballot line does not depend on the
// vendor. For state 12, ink 3 gives the cartridge text and inks 1 and 2 give the cleaning text
// with a leading space. For state 1, ink 2 comes before any paper text.
TEST(ClassicTexts, BallotLineIsKoreanInEveryEdition)
{
    struct Case {
        int state;
        int ink;
        int paper;
        const char* text;
    };
    const Case cases[] = {
        {15, 1, 1, "Unknwon15"},
        {12, 2, 1, " 헤드 청소 중"},
        {12, 1, 1, " 헤드 청소 중"},
        {12, 3, 1, "카트리지 설치 실패"},
        {1, 2, 0, "잉크 교체 필요"},
        {1, 1, 0, "롤용지 교체 필요"},
        {2, 1, 3, "인 쇄 중"},
        {1, 1, 4, "용지 에러"},
        {1, 1, 5, "용지 거의 없음"},
        {1, 1, 10, "커버 열림"},
        {10, 1, 1, "Unknwon10"},
        {0, 1, 1, "인 쇄 준 비 중"},
    };
    for (int vendor : {0, 5}) {
        g_AppConfig.m_iVendor = vendor;
        for (const Case& c : cases) {
            EXPECT_EQ(get_printerstatus_str_2(c.state, c.ink, c.paper), QString::fromUtf8(c.text))
                << vendor << ": " << c.state << "," << c.ink << "," << c.paper;
        }
    }
    g_AppConfig.m_iVendor = 0;
}

}  // namespace
