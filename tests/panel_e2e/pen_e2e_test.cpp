// The pen taken out of an idle printer and put back, against printcored
// over mechsim, with the standard main screen: the screen's status poll
// shows the pen gone without a printer check, as it shows paper and cover,
// and Install Ink with the pen back in clears the fault.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "cmainscreenbase.h"
#include "fake_print_server.h"   // WaitUntil
#include "panel_e2e_fixture.h"
#include "printer_info.h"
#include "protocol_printer.h"

namespace {

constexpr int EDITION_STANDARD = 0;
constexpr int MECHSIM_SPEED = 8;
constexpr uint8_t INK_NO_PEN = 0;
constexpr uint8_t INK_NORMAL = 1;

class PenEndToEnd : public CPanelEndToEnd
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartPanel(EDITION_STANDARD, MECHSIM_SPEED));
        m_pBase = dynamic_cast<CMainScreenBase*>(m_pScreen);
        ASSERT_NE(m_pBase, nullptr);
        ASSERT_TRUE(WaitPrinterReady()) << Logs();
        ASSERT_TRUE(WaitInk(INK_NORMAL)) << Logs();
    }
    bool WaitInk(uint8_t ink)
    {
        return WaitUntil([&] { return m_pBase->m_StatusBody.InkState == ink; }, WAIT_MS);
    }
    QString InkLine() const { return m_pScreen->findChild<QLabel*>(QStringLiteral("lbl_InkStatus"))->text(); }

    CMainScreenBase* m_pBase = nullptr;
};

TEST_F(PenEndToEnd, APenTakenOutIsSeenIdleAndInstallInkWithItBackClearsTheFault)
{
    ASSERT_EQ(Control("set pen absent").rfind("ok", 0), 0u);
    ASSERT_TRUE(WaitInk(INK_NO_PEN)) << Logs();
    EXPECT_TRUE(m_pBase->m_StatusBody.ErrorBits & ERR_NO_PEN);
    EXPECT_TRUE(InkLine().endsWith(get_inkstatus_str(INK_NO_PEN))) << InkLine().toStdString();

    ASSERT_EQ(Control("set pen present").rfind("ok", 0), 0u);
    m_pScreen->findChild<QPushButton*>(QStringLiteral("btnInstallInk"))->click();
    ASSERT_TRUE(WaitInk(INK_NORMAL)) << Logs();
    ASSERT_TRUE(WaitUntil([&] { return (m_pBase->m_StatusBody.ErrorBits & (ERR_NO_PEN | ERR_PEN_REJECTED)) == 0
                                       && m_pBase->PrinterState() == PRINTER_STATE_READY; }, WAIT_MS))
        << Logs();
    EXPECT_TRUE(InkLine().endsWith(get_inkstatus_str(INK_NORMAL))) << InkLine().toStdString();
}

// A rejected pen is seen the same way.
TEST_F(PenEndToEnd, ARejectedPenIsSeenIdle)
{
    ASSERT_EQ(Control("set pen rejected").rfind("ok", 0), 0u);
    ASSERT_TRUE(WaitUntil([&] { return (m_pBase->m_StatusBody.ErrorBits & ERR_PEN_REJECTED) != 0; }, WAIT_MS))
        << Logs();
    ASSERT_EQ(Control("set pen present").rfind("ok", 0), 0u);
    ASSERT_TRUE(WaitInk(INK_NORMAL)) << Logs();
}

}  // namespace
