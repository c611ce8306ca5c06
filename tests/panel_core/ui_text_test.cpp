// The panel's text tables and status texts, by family, with the language and
// the edition that choose them.
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <vector>

#include "cmytranslator.h"
#include "cuilanguage.h"
#include "log_lines.h"
#include "protocol_printer.h"
#include "settings_app.h"

namespace {

// Sets the language and edition for one test and puts them back afterwards.
class UiText : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The global language and edition are saved here and put back in TearDown, since every
        // test below writes them.
        m_iLanguage = g_AppConfig.m_iLanguage;
        m_iVendor = g_AppConfig.m_iVendor;
    }
    void TearDown() override
    {
        g_AppConfig.m_iLanguage = m_iLanguage;
        g_AppConfig.m_iVendor = m_iVendor;
    }
    int m_iLanguage = 0;
    int m_iVendor = 0;
};

struct TextCase {
    int selector;    // language or edition
    // long long so that 4294967295 fits and, cast to unsigned int, reaches the tables as the
    // largest state.
    long long value;
    const char* expected;
};

TEST_F(UiText, PrinterStateTextsByLanguage)
{
    const std::vector<TextCase> cases = {
        {0, 0, "Not Ready"},
        {0, 12, "Cleanng Printhead"},
        {0, 8, ""},
        {1, 15, "인쇄 중 대기(과열 방지)"},
        {2, 5, "Retirar las etiquetas de la impresora"},
        {3, 6, "Etiketten Prüfen"},
        {4, 4, "Erreur"},
        {5, 1, "准备就绪"},
        {6, 1, "準備完了"},
        {6, 8, ""},
        {0, 16, "Unknown Printer Status 16"},
        {6, 4294967295LL, "Unknown Printer Status 4294967295"},
        {9, 7, "Cover Open"},   // a language past the tables reads English
        {-1, 2, "Printing"},
    };
    // Each case sets the language before its lookup, so the cases do not depend on their order.
    for (const TextCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "language " << c.selector << " state " << c.value);
        g_AppConfig.m_iLanguage = c.selector;
        // State 8 reads as an empty string in English and in Japanese, while 16 and 4294967295 are
        // past the table and read as "Unknown Printer Status" followed by the decimal state.
        EXPECT_EQ(CUILanguage::get_printer_sts_str(static_cast<unsigned int>(c.value)), QString::fromUtf8(c.expected));
    }
}

TEST_F(UiText, PaperStateTextsByLanguage)
{
    const std::vector<TextCase> cases = {
        {3, 10, "Deckel offen"},
        {0, 11, "Unknown Paper Status 11"},
        {0, 2, "Ready"},
        {1, 5, "용지 거의 없음"},
        {2, 7, "Error del módulo de servicio de la unidad"},
        {4, 8, "Bourrage papier "},
        {5, 9, "标签传感器错误"},
        {6, 0, "ラベルがありません"},
        {6, 10, "カバーが開いています"},
    };
    // Paper state 11 is past the table: English reads it as "Unknown Paper Status 11".
    for (const TextCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "language " << c.selector << " state " << c.value);
        g_AppConfig.m_iLanguage = c.selector;
        EXPECT_EQ(CUILanguage::get_paper_sts_str(static_cast<unsigned int>(c.value)), QString::fromUtf8(c.expected));
    }
}

TEST_F(UiText, ErrorBitNamesInTheirFixedOrder)
{
    const std::vector<TextCase> cases = {
        {0, 0x501, "(501)|COVER|NO CARTRIDGE|INK EMPTY"},
        {0, 0, "(0)"},
        {0, 0x640, "(640)|INK EMPTY|REJECT INK"},   // bit 6 names nothing, 10 before 9
        {0, 0xFFFFFFFF,
         "(ffffffff)|COVER|MOTOR|SERVICE|PAPER SENSOR|PAPER JAM|PAPER LOAD|PAPER EMPTY|NO CARTRIDGE|INK EMPTY|REJECT INK"
         "|mechanism not answering"},
        {1, 0x3, "(3)|커버 열림|모터 오류"},
        // the print server's bit of a mechanism that does not answer; its
        // neighbours 0x800 and 0x1000 name nothing
        {0, 0x5800, "(5800)|mechanism not answering"},
        {1, 0x4000, "(4000)|기구부 응답 없음"},
        {3, 0x4001, "(4001)|Deckel offen|Mechanik antwortet nicht"},
        {3, 0x90, "(90)|Etikettenstau-Fehler|Etikettenrolle leer, neue Etikettenrolle einsetzen"},
        {6, 0x81, "(81)|カバーが開いています|ラベルロールが空です。新しいラベルロールを取り付けてください"},
    };
    // Names follow a fixed order after the value in parentheses, in lowercase hex without a
    // prefix: COVER bit 0, MOTOR 1, SERVICE 2, PAPER SENSOR 3, PAPER JAM 4, PAPER LOAD 5, PAPER
    // EMPTY 7, NO CARTRIDGE 8, INK EMPTY 10, REJECT INK 9, then bit 14; 0x90 gives bits 4 and 7.
    for (const TextCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "language " << c.selector << " bits " << c.value);
        g_AppConfig.m_iLanguage = c.selector;
        EXPECT_EQ(CUILanguage::get_error_code_str(static_cast<unsigned int>(c.value)), QString::fromUtf8(c.expected));
    }
}

TEST_F(UiText, HelpTabCaptions)
{
    g_AppConfig.m_iLanguage = 0;
    const QString english0 = QStringLiteral("<html><head/><body><p>Support<br>Videos,<br>Software <br>&amp; Manuals</p></body></html>");
    EXPECT_EQ(CUILanguage::get_helptab_str(0), english0);
    EXPECT_EQ(CUILanguage::get_helptab_str(5),
              QStringLiteral("<html><head/><body><p>Resolving<br/>Problems</p></body></html>"));

    CLogLines log;
    // Tab 6 is past the captions, so the lookup reads tab 0 in English and logs one error naming
    // the code.
    EXPECT_EQ(CUILanguage::get_helptab_str(6), english0);
    EXPECT_EQ(log.Count("[RIR][ERROR]get_helptab_str: Unknown ui code = 6"), 1);

    g_AppConfig.m_iLanguage = 1;
    EXPECT_EQ(CUILanguage::get_helptab_str(0),
              QString::fromUtf8("<html><head/><body><p>기술 지원 <br>비디오, 소프트웨어 <br>&amp; 메뉴얼</p></body></html>"));
    g_AppConfig.m_iLanguage = 3;
    EXPECT_EQ(CUILanguage::get_helptab_str(0),
              QString::fromUtf8("<html><head/><body><p>Support <br>Videos, <br>Software <br>und Handbücher</p></body></html>"));
    for (int tab = 0; tab < HELPTAB_COUNT; ++tab) {
        // Every language's caption is its own, Japanese's included.
        g_AppConfig.m_iLanguage = 0;
        const QString english = CUILanguage::get_helptab_str(tab);
        for (int language = 1; language < UI_LANGUAGE_COUNT; ++language) {
            g_AppConfig.m_iLanguage = language;
            // Tab 3 is the one caption a translation may share with English.
            if (tab != 3)   // "Windows Driver Installation" keeps the name Windows
                EXPECT_NE(CUILanguage::get_helptab_str(tab), english) << "language " << language << " tab " << tab;
        }
        for (int language = 1; language < UI_LANGUAGE_COUNT; ++language) {
            g_AppConfig.m_iLanguage = language;
            const QString caption = CUILanguage::get_helptab_str(tab);
            EXPECT_TRUE(caption.startsWith("<html><head/><body><p>") && caption.endsWith("</p></body></html>"))
                << "language " << language << " tab " << tab;
            // A caption must also differ from another tab's caption in the same language, tab 1's
            // for tab 0 and tab 0's for every other.
            EXPECT_NE(caption, CUILanguage::get_helptab_str(tab == 0 ? 1 : 0));
        }
    }
}

TEST_F(UiText, CaptionTableRowsAreCompleteAndKeepTheShippedTexts)
{
    // The expected text of one caption id in each language, in table order; nullptr leaves a
    // language unchecked.
    struct Telling {
        int id;
        const char* texts[UI_LANGUAGE_COUNT];
    };
    const std::vector<Telling> telling = {
        // Korean reads in Korean; its paper width, as every language's but
        // English, is in millimetres.
        {0, {"NO INK", "잉크 없음", "SIN TINTA", "NO INK", "PAS\nD'ENCRE", "没有墨水", "インクが\nありません"}},
        {1, {"LOW INK", "잉크 부족", "TINTA\nBAJA", "LOW INK", "ENCRE\nFAIBLE", "低墨水", "インクが少な\nくなりました"}},
        {15, {"Continous", "연속 용지", nullptr, nullptr, nullptr, nullptr, nullptr}},
        {31, {"inch", "mm", "mm", "mm", "mm", "mm", "mm"}},
        {40, {"Calibration Successful", "보정 성공", "Calibración exitosa", "TOF-Kal. OK",
              "Calibrage TOF réussi", "TOF校准成功", "キャリブレーションに成功しました。"}},
        {65, {"Printing", "인쇄 중", "Imprimiendo", "Drucken", "ENCRE BAS", "打印中", "印刷中"}},
        {67, {"PRINTER", "프린터", "Imprimiendo", "Drucker", "Imprimant", "打印机", "プリンター"}},
        // German names the stock as its other texts do, beside "Drucker".
        {68, {"MEDIA", "미디어", "Material", "Etiketten", "Médias", "介质", "ラベル用紙  "}},
    };
    for (const Telling& t : telling) {
        for (int language = 0; language < UI_LANGUAGE_COUNT; ++language) {
            if (t.texts[language] == nullptr)
                continue;
            // The table is laid out language by language, so entry id of language L sits at L ×
            // GUI_STR_COUNT + id.
            EXPECT_EQ(gui_str_table[language * GUI_STR_COUNT + t.id], QString::fromUtf8(t.texts[language]))
                << "language " << language << " id " << t.id;
        }
    }

    // No entry of any language may be empty.
    for (int id = 0; id < GUI_STR_COUNT; ++id) {
        for (int language = 0; language < UI_LANGUAGE_COUNT; ++language)
            EXPECT_FALSE(gui_str_table[language * GUI_STR_COUNT + id].isEmpty())
                << "language " << language << " id " << id;
    }
    // The translated rows are translations, not copies of the English row.
    for (int language = UI_LANG_KOREAN; language < UI_LANGUAGE_COUNT; ++language) {
        // Row 0 is English; a translated row may share at most 7 entries with it.
        int same = 0;
        for (int id = 0; id < GUI_STR_COUNT; ++id)
            same += gui_str_table[language * GUI_STR_COUNT + id] == gui_str_table[id] ? 1 : 0;
        EXPECT_LT(same, 8) << "language " << language;
    }

    g_AppConfig.m_iLanguage = 4;
    // The same text row 67 holds for language 4; an id of GUI_STR_COUNT is past the table and
    // gives an empty string.
    EXPECT_EQ(CUILanguage::get_gui_str(GUI_STR_PRINTER), QStringLiteral("Imprimant"));
    EXPECT_EQ(CUILanguage::get_gui_str(GUI_STR_COUNT), QString());
    // Language 12 is past the tables and falls back to the English row.
    g_AppConfig.m_iLanguage = 12;
    EXPECT_EQ(CUILanguage::get_gui_str(GUI_STR_MEDIA), QStringLiteral("MEDIA"));
}

TEST_F(UiText, TheScreensCaptionTableHasEveryTextInEveryLanguage)
{
    for (int language = 0; language < UI_LANGUAGE_COUNT; ++language) {
        g_AppConfig.m_iLanguage = language;
        for (int id = 0; id < CAPTION_STR_COUNT; ++id)
            EXPECT_FALSE(CUILanguage::get_caption_str(id).isEmpty()) << "language " << language << " id " << id;
        // The notice of a value brought into range names all four values.
        const QString notice = CUILanguage::get_caption_str(CAPTION_VALUE_CLAMPED);
        // All four placeholders must remain, or arg() calls that fill the notice would leave
        // values out.
        for (const char* arg : {"%1", "%2", "%3", "%4"})
            EXPECT_TRUE(notice.contains(QLatin1String(arg))) << "language " << language << " " << arg;
        if (language != UI_LANG_ENGLISH) {
            g_AppConfig.m_iLanguage = UI_LANG_ENGLISH;
            const QString english = CUILanguage::get_caption_str(CAPTION_VALUE_CLAMPED);
            g_AppConfig.m_iLanguage = language;
            EXPECT_NE(notice, english) << "language " << language;
        }
    }
    // CAPTION_STR_COUNT is one past the last id and reads as an empty string.
    EXPECT_EQ(CUILanguage::get_caption_str(CAPTION_STR_COUNT), QString());
}

struct StatusCase {
    int vendor;
    // The status-line functions take an int, so negative values such as -1 and -2 can be tried.
    QString (*text)(int);
    int value;
    const char* expected;
};

TEST_F(UiText, StatusLineTextsAreEnglishOrKoreanByEdition)
{
    // Edition 5 reads in Korean and editions 0 and 2 in English; printer states past the table
    // read "Unknwon" with the number, ink and paper states past theirs read "Unknwon" alone, and
    // error codes use bare hex with -1 shown as ffffffff.
    const std::vector<StatusCase> cases = {
        {0, get_printerstatus_str, 1, "NORMAL"},
        {0, get_printerstatus_str, 15, "WAIT PRINTING (OVERHEATING)"},
        {0, get_printerstatus_str, 8, "Unknwon8"},
        {0, get_printerstatus_str, 16, "Unknwon16"},
        {0, get_printerstatus_str, -1, "Unknwon-1"},
        {5, get_printerstatus_str, 3, "오 류"},
        {5, get_printerstatus_str, 13, "Unknwon13"},
        {2, get_printerstatus_str, 11, "UPDATING FW"},
        {0, get_inkstatus_str, 3, "Failed to Install"},
        {5, get_inkstatus_str, 4, "허가되지 않은 잉크"},
        {0, get_inkstatus_str, 5, "Unknwon"},
        {5, get_inkstatus_str, -2, "Unknwon"},
        {0, get_paperstatus_str, 10, "COVER OPENED"},
        {0, get_paperstatus_str, 2, "NORMAL"},
        {5, get_paperstatus_str, 1, "용지 정상"},
        {5, get_paperstatus_str, 9, "용지 센서 오류"},
        {0, get_paperstatus_str, 11, "Unknwon"},
        {0, get_errorcodes_str, 0, "0"},
        {0, get_errorcodes_str, 0x101, "101|COVER|NO CARTRIDGE"},
        {5, get_errorcodes_str, 0x640, "640|잉크없음|잉크인식"},
        {5, get_errorcodes_str, 0xBF, "bf|커버|모터|서비스|용지센서|용지걸림|용지로딩|용지없음"},
        {0, get_errorcodes_str, -1,
         "ffffffff|COVER|MOTOR|SERVICE|PAPER SENSOR|PAPER JAM|PAPER LOAD|PAPER EMPTY|NO CARTRIDGE|INK EMPTY|REJECT INK"
         "|mechanism not answering"},
        {0, get_errorcodes_str, 0x4800, "4800|mechanism not answering"},
        {5, get_errorcodes_str, 0x4000, "4000|기구부응답없음"},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "vendor " << c.vendor << " value " << c.value);
        g_AppConfig.m_iVendor = c.vendor;
        // Korean chosen speaks Korean (below); no other language changes them.
        for (int language : {0, 2, 6, -1, 7}) {
            g_AppConfig.m_iLanguage = language;
            EXPECT_EQ(c.text(c.value), QString::fromUtf8(c.expected));
        }
        if (c.vendor == 5) {
            g_AppConfig.m_iLanguage = 1;
            EXPECT_EQ(c.text(c.value), QString::fromUtf8(c.expected));
        }
    }
}

TEST_F(UiText, StatusLineTextsAreKoreanWithKoreanChosenInEveryEdition)
{
    const std::vector<StatusCase> cases = {
        {0, get_printerstatus_str, 1, "정상"},
        {0, get_printerstatus_str, 3, "오 류"},
        {0, get_printerstatus_str, 13, "Unknwon13"},
        {2, get_printerstatus_str, 11, "펌웨어 업데이트 중"},
        {0, get_inkstatus_str, 4, "허가되지 않은 잉크"},
        {0, get_inkstatus_str, 5, "Unknwon"},
        {0, get_paperstatus_str, 9, "용지 센서 오류"},
        {6, get_paperstatus_str, 1, "용지 정상"},
        {0, get_errorcodes_str, 0x640, "640|잉크없음|잉크인식"},
        {0, get_errorcodes_str, 0x4000, "4000|기구부응답없음"},
    };
    // With language 1 each edition, 0, 2 and 6 included, must give the Korean texts.
    g_AppConfig.m_iLanguage = 1;
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "vendor " << c.vendor << " value " << c.value);
        g_AppConfig.m_iVendor = c.vendor;
        EXPECT_EQ(c.text(c.value), QString::fromUtf8(c.expected));
    }
    g_AppConfig.m_iVendor = 0;
    // The line joins state 4's text, the error codes of 0x2001 in parentheses (bit 13 names
    // nothing, so only the cover name follows) and the count 3.
    EXPECT_EQ(get_printerstatus_line(4, 0x2001, 3), QString::fromUtf8("오 류(2001|커버) 3매 인쇄 누락"));
}

TEST_F(UiText, BallotStatusLineGivesPrecedenceToInkAndPaper)
{
    struct Case {
        int state, ink, paper;
        const char* expected;
    };
    // Each row is state, ink, paper: state 12 keeps its own text with ink 2 and paper 1, but paper
    // 0 puts the paper text first; paper 10 gives the same text for states 7 and 8, and state 8
    // reads "Unknwon8" only while ink and paper are 1.
    const std::vector<Case> cases = {
        {12, 2, 1, "헤드 청소 중"},
        {1, 2, 1, "잉크 교체 필요"},
        {2, 1, 5, "용지 거의 없음"},
        {1, 1, 1, "인 쇄 대 기 중"},
        {15, 1, 2, "인쇄 멈춤 (과열 방지)"},
        {8, 1, 1, "Unknwon8"},
        {20, 1, 1, "Unknwon20"},
        {1, 3, 0, "카트리지 설치 실패"},
        {12, 2, 0, "롤용지 교체 필요"},
        {3, 1, 4, "용지 에러"},
        {7, 1, 10, "커버 열림"},
        {8, 0, 10, "커버 열림"},
    };
    for (int vendor : {0, 5}) {
        g_AppConfig.m_iVendor = vendor;   // always Korean
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.state << "," << c.ink << "," << c.paper);
            EXPECT_EQ(get_printerstatus_str_2(c.state, c.ink, c.paper), QString::fromUtf8(c.expected));
        }
    }
}

TEST_F(UiText, TranslatorLoadsOnlyOnAChangeOfLanguage)
{
    // Made with the running application as parent; the orphan below shows what a missing parent
    // does.
    CMyTranslator translator(QCoreApplication::instance());
    CLogLines log;
    translator.setLanguage(0);
    // No log line means no load was tried, since language 0 is already current.
    EXPECT_TRUE(log.Lines().isEmpty()) << "index 0 is the current one";

    translator.setLanguage(1);
    EXPECT_EQ(translator.language(), 1);
    EXPECT_EQ(log.Lines(), QStringList({"[APP][INFO]setLanguage: start 1", "[APP][INFO]setLanguage:  ret = 0 "}));

    log.Clear();
    // Setting the current language again logs nothing, so no load is tried.
    translator.setLanguage(1);
    EXPECT_TRUE(log.Lines().isEmpty());

    CMyTranslator orphan(nullptr);
    // Without a parent the change is dropped: the language stays 0 and nothing is logged.
    orphan.setLanguage(3);
    EXPECT_EQ(orphan.language(), 0);
    EXPECT_TRUE(log.Lines().isEmpty());
}

}  // namespace
