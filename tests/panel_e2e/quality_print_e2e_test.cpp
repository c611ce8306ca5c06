// The factory test hub's quality print on the standard main screen against
// printcored over mechsim: our four test pictures come out as four cut
// pieces, and printcored's cut option, paper type and auto rotation end as
// they were before.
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

constexpr int VENDOR_STANDARD = 0;
constexpr int MECHSIM_SPEED = 8;
constexpr int QUALITY_PAGES = 4;

struct PrinterKeys {
    int CuttingOpt;
    int PaperType;
    int AutoRotate;
    bool operator==(const PrinterKeys& o) const
    {
        return CuttingOpt == o.CuttingOpt && PaperType == o.PaperType && AutoRotate == o.AutoRotate;
    }
};

PrinterKeys ReadKeys()
{
    QSettings ini(tavo::path(QStringLiteral("/home/root/vorelsettings.ini")), QSettings::IniFormat);
    return {ini.value(QStringLiteral("PRINTERSETTINGS/CUTTINGOPT")).toInt(),
            ini.value(QStringLiteral("PRINTERSETTINGS/PAPERTYPE")).toInt(),
            ini.value(QStringLiteral("PRINTERSETTINGS/AUTOROTATE")).toInt()};
}

class QualityPrintEndToEnd : public CPanelEndToEnd
{
protected:
    void SetUp() override
    {
        // Our pictures, as the demo installs them.
        ASSERT_EQ(QProcess::execute(QStringLiteral(TESTPICTURES_PATH), {tavo::root()}), 0);
        // Cut at the end of a job, turned pictures: both differ from what the print uses.
        QSettings ini(tavo::path(QStringLiteral("/home/root/vorelsettings.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("PRINTERSETTINGS/CUTTINGOPT"), 2);
        ini.setValue(QStringLiteral("PRINTERSETTINGS/PAPERTYPE"), 0);
        ini.setValue(QStringLiteral("PRINTERSETTINGS/AUTOROTATE"), 1);
        ini.sync();
        ASSERT_TRUE(StartPanel(VENDOR_STANDARD, MECHSIM_SPEED));
    }
};

TEST_F(QualityPrintEndToEnd, FourPiecesAndThePrinterSettingsAsBefore)
{
    ASSERT_NE(g_PtrCtrl, nullptr);
    g_PtrCtrl->GetPrinterSettings();
    ASSERT_TRUE(WaitUntil([] { return g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings).CutOption == 2; }, WAIT_MS))
        << Logs();
    const PrinterKeys before = ReadKeys();
    ASSERT_EQ(before, (PrinterKeys{2, 0, 1}));

    printer_test hub(m_pScreen);
    hub.show();
    const int pieces = Pieces();
    ASSERT_GE(pieces, 0);
    bool printed = false;
    PrinterKeys during{};
    // The operator closes the message once the four sheets are out.
    OnModal<QMessageBox>(
        [&](QMessageBox* box) {
            printed = WaitUntil([&] { return Pieces() >= pieces + QUALITY_PAGES; }, 4 * WAIT_MS);
            during = ReadKeys();
            box->accept();
        },
        WAIT_MS);
    hub.findChild<QPushButton*>(QStringLiteral("btn_QualityPrint"))->click();
    ASSERT_TRUE(printed) << "pieces " << Pieces() - pieces << "\n" << Logs();
    EXPECT_EQ(during.CuttingOpt, 1);
    EXPECT_EQ(during.AutoRotate, 0);
    EXPECT_TRUE(WaitUntil([&] { return ReadKeys() == before; }, WAIT_MS))
        << ReadKeys().CuttingOpt << " " << ReadKeys().PaperType << " " << ReadKeys().AutoRotate;
    WaitUntil([] { return false; }, 500);
    EXPECT_EQ(Pieces(), pieces + QUALITY_PAGES) << "one piece per page";
}

}  // namespace
