// The BRISALTO menu printing on the standard main screen against printcored
// over mechsim: an item reached by clicks from "Bespoke Menu" prints as one
// cut piece inked over its 1181 x 600 picture at the print resolution.
#include <gtest/gtest.h>

#include <QImage>
#include <QPushButton>
#include <QRect>

#include "ctavoprinter.h"
#include "dialog_brisfunc.h"
#include "dialog_demo_menu.h"
#include "fake_print_server.h"
#include "modal_driver.h"
#include "panel_e2e_fixture.h"
#include "panel_editions.h"
#include "settings_app.h"

namespace {

constexpr int MECHSIM_SPEED = 8;
// The panel's pictures are taken at 300 dpi; a piece is drawn at 600.
constexpr double IMAGE_DPI = 300.0;
constexpr double PIECE_DPI = 600.0;

class BrisMenuEndToEnd : public CPanelEndToEnd
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartPanel(EDITION_STANDARD, MECHSIM_SPEED, [](qa_block&) {}));
        // Set on the global configuration only after StartPanel has returned and before the
        // printer is awaited, so every click below runs with the BRISALTO menu function chosen.
        g_AppConfig.m_iVendorFunction = VENDORFUNC_BRISALTO_MENU;
        ASSERT_TRUE(WaitPrinterReady()) << Logs();
        CutEveryPageAsItIs();
    }
};

TEST_F(BrisMenuEndToEnd, AnItemReachedByClicksPrintsAsOnePieceOfItsSize)
{
    const int before = Pieces();
    // Counted before any click, so PieceFiles().at(files) later names the first piece file this
    // print adds.
    const int files = PieceFiles().size();
    ASSERT_GE(before, 0);
    bool clicked = false;
    // Each OnModal handler is set up before the click that opens its dialog: this one before
    // btPharmacy opens the demo menu, the inner one before btnPriceTag opens the brisfunc dialog.
    OnModal<dialog_demo_menu>(
        [&](dialog_demo_menu* menu) {
            OnModal<dialog_brisfunc>(
                [&](dialog_brisfunc* bris) {
                    bris->findChild<QPushButton*>(QStringLiteral("btnItem3"))->click();
                    // Proves the inner handler ran; checked once the outer click returns.
                    clicked = true;
                    bris->findChild<QPushButton*>(QStringLiteral("btnExit"))->click();
                },
                WAIT_MS);
            menu->findChild<QPushButton*>(QStringLiteral("btnPriceTag"))->click();
            menu->findChild<QPushButton*>(QStringLiteral("btnClose"))->click();
        },
        WAIT_MS);
    m_pScreen->findChild<QPushButton*>(QStringLiteral("btPharmacy"))->click();
    ASSERT_TRUE(clicked);

    // Both the piece counter and the file list must grow, since the picture is read from the new
    // file.
    ASSERT_TRUE(WaitUntil([&] { return Pieces() > before && PieceFiles().size() > files; }, 4 * WAIT_MS))
        << Logs();
    ASSERT_TRUE(WaitPrinterReady());
    EXPECT_EQ(Pieces(), before + 1) << "one page, one piece";
    const QImage piece(PieceFiles().at(files));
    ASSERT_FALSE(piece.isNull());
    const QRect box = InkedBox(piece);
    ASSERT_FALSE(box.isNull()) << "no ink";
    // 1181 dots at 300 dpi drawn at 600 dpi give 2362 dots wide, and 600 give 1200 tall; the 2%
    // tolerance allows about 47 and 24 dots.
    const double width = 1181 * PIECE_DPI / IMAGE_DPI;
    const double height = 600 * PIECE_DPI / IMAGE_DPI;
    EXPECT_NEAR(box.width(), width, 0.02 * width) << box.width() << " x " << box.height();
    EXPECT_NEAR(box.height(), height, 0.02 * height) << box.width() << " x " << box.height();
    RecordProperty("inked", QStringLiteral("%1x%2").arg(box.width()).arg(box.height()).toStdString());
}

}  // namespace
