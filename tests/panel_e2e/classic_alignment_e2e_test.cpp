// appUkt's alignment dialog against printcored over mechsim: Pattern Print
// comes out as two inked pieces (the pages compiled into appUkt), and an
// entry reaches the print server's mechanism values while the feed step it
// does not carry stays as it was.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "ctavoprinter.h"
#include "dialog_headalignment.h"
#include "fake_print_server.h"
#include "keyboard.h"
#include "modal_driver.h"
#include "panel_e2e_fixture.h"
#include "printer_info.h"
#include "protocol_printer.h"
#include "vorellineedit.h"

namespace {

constexpr int MECHSIM_SPEED = 8;

class ClassicAlignmentEndToEnd : public CPanelEndToEnd
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartPanel(0, MECHSIM_SPEED, [](qa_block&) {}));
        // The status label reads "PRINTER : " followed by the text for status 1 once the printer
        // is ready.
        const QString ready = QStringLiteral("PRINTER : ") + get_printerstatus_str(1);
        ASSERT_TRUE(WaitUntil([&] { return Text("lbl_PrinterStatus") == ready; }, WAIT_MS)) << Logs();
        // Every page cut.
        _Printer_Settings_ settings{};
        // The mirror's settings are edited in place and copied out, so the settings sent next
        // differ from the mirrored ones only in the cut option.
        g_PtrCtrl->EditMirror([&settings](CTavoMirror& m) {
            m.m_PrinterSettings.CutOption = PS_CUT_EVERY_PAGE;
            settings = m.m_PrinterSettings;
        });
        g_PtrCtrl->SetPrinterSettings(&settings);
    }
    // Text of the main screen's label with the given object name.
    QString Text(const char* name) const { return m_pScreen->findChild<QLabel*>(QString::fromLatin1(name))->text(); }
};

TEST_F(ClassicAlignmentEndToEnd, PatternPrintComesOutAsTwoInkedPieces)
{
    dialog_headalignment dialog(nullptr);
    dialog.show();
    const int before = Pieces();
    ASSERT_GE(before, 0);
    dialog.findChild<QPushButton*>("btnPatternPrint")->click();
    // At least two new pieces end the wait; once the status is ready again, exactly two must have
    // appeared, so a third piece fails the check below.
    ASSERT_TRUE(WaitUntil([&] { return Pieces() >= before + 2; }, 4 * WAIT_MS)) << Pieces() << "\n" << Logs();
    const QString ready = QStringLiteral("PRINTER : ") + get_printerstatus_str(1);
    ASSERT_TRUE(WaitUntil([&] { return Text("lbl_PrinterStatus") == ready; }, WAIT_MS));
    EXPECT_EQ(Pieces(), before + 2) << "one piece per page";
    // Pieces are numbered from the counter, so the two new ones are before + 1 and before + 2;
    // each must carry ink over more than 1% of its picture.
    for (int piece = before + 1; piece <= before + 2; ++piece) {
        const double share = InkShare(piece);
        RecordProperty(("ink_share_piece_" + std::to_string(piece)).c_str(), std::to_string(share));
        EXPECT_GT(share, 0.01) << "piece " << piece;
    }
}

TEST_F(ClassicAlignmentEndToEnd, AnEntryKeepsThePrintServersFeedStep)
{
    dialog_headalignment dialog(nullptr);
    dialog.show();
    // Set up before the click on edtCutPos that opens the keyboard; the handler types 1333 and
    // presses enter.
    OnModal<Keyboard>([](Keyboard* keyboard) {
        keyboard->KeyboardSetText(QStringLiteral("1333"));
        keyboard->findChild<QPushButton*>(QStringLiteral("enterButton"))->click();
    });
    QTest::mouseClick(dialog.findChild<vorelLineEdit*>("edtCutPos"), Qt::LeftButton);
    // "=> 1333" in the logs shows that the entry reached the print server; the feed step line is
    // then awaited separately.
    ASSERT_TRUE(WaitUntil([&] { return Logs().find("=> 1333") != std::string::npos; }, WAIT_MS)) << Logs();
    ASSERT_TRUE(WaitUntil([&] { return Logs().find("QA->fhuMoveStep") != std::string::npos; }, WAIT_MS)) << Logs();
    const QString logs = QString::fromStdString(Logs());
    // Captures the two numbers of the first "QA->fhuMoveStep A => B" line; A equal to B means the
    // entry left the feed step unchanged, and B must not be zero.
    const QRegularExpressionMatch step = QRegularExpression(QStringLiteral("QA->fhuMoveStep (\\d+) => (\\d+)")).match(logs);
    ASSERT_TRUE(step.hasMatch()) << Logs();
    EXPECT_EQ(step.captured(1), step.captured(2)) << "the feed step changed";
    EXPECT_NE(step.captured(2), "0");
}

}  // namespace
