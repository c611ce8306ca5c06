// The ballot edition's main window (edition 5) against printcored over
// mechsim: the simulated printer shows as ready with its ink in the gauges,
// and the menu's feed, cut and align makes the mechanism cut once.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <string>

#include "dialog_qal_menu.h"
#include "dialog_qal_vote.h"
#include "fake_print_server.h"
#include "panel_e2e_fixture.h"
#include "printer_info.h"

namespace {

constexpr int VENDOR_QAL_VOTE = 5;
constexpr int MECHSIM_SPEED = 8;

class BallotEndToEnd : public CPanelEndToEnd
{
protected:
    // The driver's own tuning, as a printer leaves the factory.
    void SetUp() override { ASSERT_TRUE(StartPanel(VENDOR_QAL_VOTE, MECHSIM_SPEED, [](qa_block&) {})); }

    QString Text(const char* name) const { return m_pScreen->findChild<QLabel*>(QString::fromLatin1(name))->text(); }
    void PressInMenu(const char* button)
    {
        dialog_qal_menu menu(m_pScreen);
        QTest::mouseClick(menu.findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
    }
    // In this edition the print server leaves a printer that has started up
    // not ready until the operator has it checked: "발급기 검사".
    bool WaitReady()
    {
        if (!WaitUntil([&] { return g_qal_me->m_StatusBody.PaperState != 0; }, WAIT_MS))
            return false;
        PressInMenu("btnPrinterCheck");
        return WaitUntil([&] { return Text("lblStatus_Big") == QString::fromUtf8("인 쇄 대 기 중"); }, WAIT_MS);
    }
    int Cuts()
    {
        const std::string reply = Control("get paper-cuts");
        return reply.rfind("ok ", 0) == 0 ? std::stoi(reply.substr(3)) : -1;
    }
};

TEST_F(BallotEndToEnd, ShowsThePrinterReadyWithTheSimulatedInk)
{
    ASSERT_NE(g_qal_me, nullptr) << "the edition's own screen";
    ASSERT_EQ(g_qal_me, m_pScreen);
    ASSERT_TRUE(WaitReady()) << Text("lblStatus_Big").toStdString() << "\n" << Logs();
    EXPECT_EQ(Text("lbl_InkStatus"), QString::fromUtf8("잉크      : 정상"));
    EXPECT_EQ(Text("lbl_PrinterStatus"), QString::fromUtf8("발급기     : 정상"));
    const QRegularExpression level(QStringLiteral("^<font color:black> (\\d+)% </font>$"));
    const char* gauges[] = {"lblC", "lblM", "lblY"};
    for (int i = 0; i < 3; ++i) {
        const QRegularExpressionMatch match = level.match(Text(gauges[i]));
        ASSERT_TRUE(match.hasMatch()) << gauges[i] << " " << Text(gauges[i]).toStdString();
        const int shown = match.captured(1).toInt();
        const int reported = static_cast<int>(g_qal_me->m_StatusBody.InkPercent[i]);
        EXPECT_GE(shown, 1);
        EXPECT_TRUE(shown == reported || shown == reported - 1 || (reported > 100 && shown == 100))
            << gauges[i] << " shows " << shown << " of " << reported;
    }
    EXPECT_TRUE(Text("lblUpdateDate").startsWith("FW Build Date : ")) << Text("lblUpdateDate").toStdString();
}

TEST_F(BallotEndToEnd, FeedCutAndAlignCutsOnce)
{
    ASSERT_TRUE(WaitReady()) << Logs();
    const int before = Cuts();
    ASSERT_GE(before, 0);
    PressInMenu("btnPaperCutandAlignment");
    ASSERT_TRUE(WaitUntil([&] { return Cuts() > before; }, WAIT_MS)) << Logs();
    // the action ends with the printer ready again; no second cut meanwhile
    ASSERT_TRUE(WaitUntil([&] { return g_qal_me->m_StatusBody.PrinterState == 1 && Cuts() > before; }, WAIT_MS));
    WaitUntil([] { return false; }, 500);
    EXPECT_EQ(Cuts(), before + 1) << Control("get events");
}

}  // namespace
