// The Ukt alignment and offsets tabs against printcored over mechsim, with
// our generated pattern pictures in the root and every label cut: the
// pattern print comes out of the mechanism as two inked pieces, its lines
// printed both ways in register with the default values, and a saved
// offset moves the registration by as many dots; the new cut position of
// the alignment Save reaches the print server's mechanism values, and the
// offsets Save makes it re-read its settings.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "align_pattern.h"
#include "cuilanguage.h"
#include "ctavoprinter.h"
#include "dialog_main_ukt.h"
#include "fake_print_server.h"
#include "panel_e2e_fixture.h"
#include "print_check.h"
#include "protocol_records.h"
#include "tavo_path.h"

namespace {

constexpr int VENDOR_UKT = 2;
constexpr int MECHSIM_SPEED = 8;

class UktAlignmentEndToEnd : public CPanelEndToEnd
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(WriteAlignPatterns(tavo::path(QStringLiteral("/home/root"))));
        ASSERT_TRUE(StartPanel(VENDOR_UKT, MECHSIM_SPEED, [](qa_block&) {}));
        ASSERT_NE(g_ukt_me, nullptr);
    }
    template <typename T>
    T* Child(const char* name) const
    {
        return m_pScreen->findChild<T*>(QString::fromLatin1(name));
    }
    // Ready, with every label cut (as the media tab sets it) in the print
    // server and in the link's mirror.
    bool WaitReady()
    {
        const QString ready = QStringLiteral("PRINTER ") + CUILanguage::get_printer_sts_str(1);
        if (!WaitUntil([&] { return Child<QLabel>("lbl_PrinterStatus")->text() == ready; }, WAIT_MS))
            return false;
        _Printer_Settings_ settings = g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings);
        settings.CutOption = PS_CUT_EVERY_PAGE;
        g_PtrCtrl->SetPrinterSettings(&settings);
        g_PtrCtrl->GetPrinterSettings();
        return WaitUntil(
            [&] {
                return Child<QLabel>("lbl_PrinterStatus")->text() == ready &&
                       g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings).CutOption == PS_CUT_EVERY_PAGE;
            },
            WAIT_MS);
    }
    // The pattern printed from the tab: the number of its first page's piece.
    int PrintPattern()
    {
        const int before = Pieces();
        if (before < 0 || !WaitUntil([&] { return Child<QPushButton>("btnPrintAlign")->isEnabled(); }, WAIT_MS))
            return -1;
        Child<QPushButton>("btnPrintAlign")->click();
        if (!WaitUntil([&] { return Pieces() >= before + 2; }, 4 * WAIT_MS))
            return -1;
        // the tab's own wait for the next print, not waited out
        g_ukt_me->WaitPrintTimer();
        return before + 1;
    }
    // How far the reverse passes put the first page's lines right of the
    // forward passes, in dots.
    printcheck::Report Registration(int piece) const
    {
        const QString stem = tavo::path(QStringLiteral("/var/mechsim/pieces/piece-%1").arg(piece, 4, 10, QChar('0')));
        printcheck::Options options;
        options.pageDpi = ALIGN_PATTERN_DPI;
        options.logFile = stem + QStringLiteral(".log");
        return printcheck::Measure(QImage(stem + QStringLiteral(".png")),
                                   MakeAlignPattern(ALIGN_PATTERN_FIRST, QSize(ALIGN_PATTERN_WIDTH, ALIGN_PATTERN_HEIGHT)),
                                   options);
    }
};

// The pattern's lines come out in register with the default values, and
// the "(2) LEFT Offset" field (RIGHTFSPOS, the reverse passes' fire
// position) moves the reverse passes right by its value in dots.
TEST_F(UktAlignmentEndToEnd, AnOffsetSavedMovesThePatternsRegistrationByItsDots)
{
    ASSERT_TRUE(WaitReady()) << Logs();
    Child<QTabWidget>("tabWidget")->setCurrentIndex(UKT_TAB_ALIGNMENT);
    ASSERT_EQ(Child<QLineEdit>("lblRight")->text(), QStringLiteral("0"));
    const int first = PrintPattern();
    ASSERT_GT(first, 0) << Logs();
    const printcheck::Report atDefaults = Registration(first);
    ASSERT_TRUE(atDefaults.registrationSeen) << atDefaults.why.toStdString();
    EXPECT_NEAR(atDefaults.registrationDots, 0, 1);

    const int offset = 6;
    Child<QLineEdit>("lblRight")->setText(QString::number(offset));
    Child<QPushButton>("btnSaveAlign")->click();
    ASSERT_TRUE(WaitUntil([&] { return Logs().find("fire1_pos = ") != std::string::npos; }, WAIT_MS)) << Logs();
    g_ukt_me->WaitPrintTimer();
    const int second = PrintPattern();
    ASSERT_GT(second, 0) << Logs();
    const printcheck::Report moved = Registration(second);
    ASSERT_TRUE(moved.registrationSeen) << moved.why.toStdString();
    RecordProperty("registration_dots_default", std::to_string(atDefaults.registrationDots));
    RecordProperty("registration_dots_offset", std::to_string(moved.registrationDots));
    EXPECT_NEAR(moved.registrationDots - atDefaults.registrationDots, offset, 1);
    // the forward passes stay where they were
    EXPECT_NEAR(moved.leftMm, atDefaults.leftMm, 1 / printcheck::kDotsPerMm);
}

TEST_F(UktAlignmentEndToEnd, ThePatternComesOutAsTwoInkedPieces)
{
    ASSERT_TRUE(WaitReady()) << Child<QLabel>("lbl_PrinterStatus")->text().toStdString() << " cut "
                             << int(g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings).CutOption) << "\n" << Logs();
    Child<QTabWidget>("tabWidget")->setCurrentIndex(UKT_TAB_ALIGNMENT);
    const int before = Pieces();
    ASSERT_GE(before, 0);
    Child<QPushButton>("btnPrintAlign")->click();
    ASSERT_TRUE(WaitUntil([&] { return Pieces() >= before + 2; }, 4 * WAIT_MS)) << Pieces() << "\n" << Logs();
    WaitUntil([] { return false; }, 500);
    EXPECT_EQ(Pieces(), before + 2) << "one piece per page";
    for (int piece = before + 1; piece <= before + 2; ++piece) {
        const double share = InkShare(piece);
        RecordProperty(("ink_share_piece_" + std::to_string(piece)).c_str(), std::to_string(share));
        EXPECT_GT(share, 0.02) << "piece " << piece;
    }
    EXPECT_TRUE(Child<QPushButton>("btnPrintAlign")->isEnabled() ||
                WaitUntil([&] { return Child<QPushButton>("btnPrintAlign")->isEnabled(); }, WAIT_MS));
}

TEST_F(UktAlignmentEndToEnd, SavedCutPositionAndOffsetsReachThePrintServer)
{
    ASSERT_TRUE(WaitReady()) << Logs();
    auto* tabs = Child<QTabWidget>("tabWidget");
    tabs->setCurrentIndex(UKT_TAB_ALIGNMENT);
    Child<QLineEdit>("edtCutPos")->setText(QStringLiteral("1333"));
    Child<QPushButton>("btnSaveAlign")->click();
    EXPECT_TRUE(WaitUntil([&] { return Logs().find("cut_pos") != std::string::npos &&
                                       Logs().find("=> 1333") != std::string::npos; },
                          WAIT_MS))
        << Logs();

    tabs->setCurrentIndex(UKT_TAB_OFFSETS);
    Child<QLineEdit>("edtTopOffsetFirstPage")->setText(QStringLiteral("50"));
    Child<QPushButton>("btnSave")->click();
    EXPECT_TRUE(WaitUntil([&] { return Logs().find("UpdateIniSettings: UpdateIniSettings... ") != std::string::npos; },
                          WAIT_MS))
        << Logs();
}

}  // namespace
