// appUkt's factory test hub against printcored over mechsim: with the printer
// set to cut after every page, the plain quality print of our four test
// pictures comes out as four pieces, and the printer's settings stay as they
// were (this build's quality print changes none).
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSettings>

#include "ctavoprinter.h"
#include "fake_print_server.h"
#include "modal_driver.h"
#include "panel_e2e_fixture.h"
#include "printer_test.h"
#include "tavo_path.h"

namespace {

constexpr int MECHSIM_SPEED = 8;
constexpr int QUALITY_PAGES = 4;

class ClassicQualityPrintEndToEnd : public CPanelEndToEnd
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(QProcess::execute(QStringLiteral(TESTPICTURES_PATH), {tavo::root()}), 0);
        // Cut after every page on continuous paper, pictures as they are.
        QSettings ini(tavo::path(QStringLiteral("/home/root/vorelsettings.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("PRINTERSETTINGS/CUTTINGOPT"), 1);
        ini.setValue(QStringLiteral("PRINTERSETTINGS/PAPERTYPE"), 0);
        ini.setValue(QStringLiteral("PRINTERSETTINGS/AUTOROTATE"), 0);
        ini.sync();
        ASSERT_TRUE(StartPanel(0, MECHSIM_SPEED));
    }
};

TEST_F(ClassicQualityPrintEndToEnd, FourPicturesComeOutAsFourPieces)
{
    ASSERT_NE(g_PtrCtrl, nullptr);
    g_PtrCtrl->GetPrinterSettings();
    ASSERT_TRUE(WaitUntil([] { return g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings).CutOption == 1; }, WAIT_MS))
        << Logs();

    printer_test hub(m_pScreen);
    hub.show();
    const int pieces = Pieces();
    ASSERT_GE(pieces, 0);
    bool printed = false;
    QString shown;
    OnModal<QMessageBox>(
        [&](QMessageBox* box) {
            shown = box->text();
            printed = WaitUntil([&] { return Pieces() >= pieces + QUALITY_PAGES; }, 4 * WAIT_MS);
            box->accept();
        },
        WAIT_MS);
    hub.findChild<QPushButton*>(QStringLiteral("btn_QualityPrint"))->click();
    EXPECT_EQ(shown, QStringLiteral("4장 인쇄가 되면 테스트 종료 입니다!"));
    ASSERT_TRUE(printed) << "pieces " << Pieces() - pieces << "\n" << Logs();
    WaitUntil([] { return false; }, 500);
    EXPECT_EQ(Pieces(), pieces + QUALITY_PAGES) << "one piece per page";
    QSettings ini(tavo::path(QStringLiteral("/home/root/vorelsettings.ini")), QSettings::IniFormat);
    EXPECT_EQ(ini.value(QStringLiteral("PRINTERSETTINGS/CUTTINGOPT")).toInt(), 1);
    EXPECT_EQ(ini.value(QStringLiteral("PRINTERSETTINGS/AUTOROTATE")).toInt(), 0);
}

}  // namespace
