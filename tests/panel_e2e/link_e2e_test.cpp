// A main screen's link to printcored over mechsim when the print server goes
// away and comes back, and when another panel takes the panel port over with
// TavolinApp's link connected beside. Built once with appTavolin's main
// screen and once with appUkt's classic screen (the fixture library decides).
//
// How the programs share port 9999: a connection is the panel once it has
// sent a whole panel frame, and the panel before it is told so and closed.
// TavolinApp speaks a framing of its own, which is never a panel frame: its
// connection stays open beside the panel, unanswered, and neither takes the
// panel's place nor loses its own to a panel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTcpSocket>
#include <QTimer>

#include "cmainscreenbase.h"
#include "cpaneltime.h"
#include "ctrl_printer.h"
#include "fake_print_server.h"   // WaitUntil
#include "log_lines.h"
#include "panel_e2e_fixture.h"
#include "protocol_commands.h"
#include "protocol_frame.h"

namespace {

constexpr int EDITION_STANDARD = 0;
constexpr int MECHSIM_SPEED = 8;

class PanelLinkEndToEnd : public CPanelEndToEnd
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartPanel(EDITION_STANDARD, MECHSIM_SPEED));
        m_pBase = dynamic_cast<CMainScreenBase*>(m_pScreen);
        ASSERT_NE(m_pBase, nullptr);
    }

    QString PrinterLine() const
    {
        return m_pScreen->findChild<QLabel*>(QStringLiteral("lbl_PrinterStatus"))->text();
    }
    bool WaitLink(PrintServerLink state)
    {
        return WaitUntil([&] { return m_pBase->LinkState() == state; }, WAIT_MS);
    }
    // `count` more status replies reach the screen.
    bool WaitStatusReplies(int count)
    {
        int replies = 0;
        const QMetaObject::Connection counting = QObject::connect(g_PtrCtrl, &CTavoPrinter::sig_CallEvent, [&](int event) {
            if (event == CMD_GETSTATUS1)
                ++replies;
        });
        const bool came = WaitUntil([&] { return replies >= count; }, WAIT_MS);
        QObject::disconnect(counting);
        return came;
    }

    CMainScreenBase* m_pBase = nullptr;
};

// A panel connection of the test's own: one status request, one reply.
bool AskStatus(QTcpSocket& panel)
{
    const _PacketT request = MakePacket(CMD_GETSTATUS1);
    if (panel.write(reinterpret_cast<const char*>(&request), PACKET_SIZE) != PACKET_SIZE)
        return false;
    if (!WaitUntil([&] { return panel.bytesAvailable() >= PACKET_SIZE; }, 30000))
        return false;
    _PacketT reply;
    return panel.read(reinterpret_cast<char*>(&reply), PACKET_SIZE) == PACKET_SIZE
        && PacketCommandCode(reply) == CMD_GETSTATUS1;
}

TEST_F(PanelLinkEndToEnd, APrintServerThatGoesAwayIsShownAndTheScreenConnectsWhenItIsBack)
{
    ASSERT_TRUE(WaitPrinterReady()) << Logs();
    ASSERT_TRUE(WaitUntil([&] { return m_pBase->PrinterState() == PRINTER_STATE_READY; }, WAIT_MS));
    const QString lost = LinkStateText(LINK_LOST);
    ASSERT_NE(PrinterLine(), lost);

    CLogLines log;
    StopPrintServer();
    ASSERT_TRUE(WaitLink(LINK_LOST));
    EXPECT_EQ(m_pBase->LinkNoticeText(), lost);
    EXPECT_EQ(PrinterLine(), lost);
    EXPECT_EQ(m_pBase->PrinterState(), 0) << "the last state is no longer the printer's";
    // The screen's status poll meanwhile: one line for the outage, not one
    // a second.
    ASSERT_TRUE(WaitUntil([&] { return log.Count("[APP][ERROR]SendDataToPrinter:  Client is not open") >= 1; },
                          WAIT_MS));

    ASSERT_TRUE(StartPrintServer());
    ASSERT_TRUE(WaitLink(LINK_UP)) << Logs();
    ASSERT_TRUE(WaitUntil([&] { return m_pBase->PrinterState() == PRINTER_STATE_READY; }, WAIT_MS)) << Logs();
    EXPECT_TRUE(m_pBase->LinkNoticeText().isEmpty());
    EXPECT_NE(PrinterLine(), lost);
    EXPECT_EQ(m_pBase->m_bConnected, 1);
    EXPECT_EQ(log.Count("[APP][ERROR]SendDataToPrinter:  Client is not open"), 1);
}

TEST_F(PanelLinkEndToEnd, TavolinAppBesideThePanelTakesNothingOverAnotherPanelDoesAndTheOperatorTakesItBack)
{
    ASSERT_TRUE(WaitUntil([&] { return m_pBase->PrinterState() == PRINTER_STATE_READY; }, WAIT_MS)) << Logs();

    // TavolinApp connects and sends its information request; the panel
    // goes on being served beside it.
    CLogLines log;
    CCtrlPrinter tavolinApp;
    ASSERT_TRUE(WaitUntil([&] { return tavolinApp.bConnectedServer() == 1; }, WAIT_MS));
    ASSERT_TRUE(WaitUntil([&] { return log.Count("send get printer info()") >= 1; }, WAIT_MS));
    ASSERT_TRUE(WaitStatusReplies(2)) << Logs();
    EXPECT_EQ(m_pBase->LinkState(), LINK_UP);
    EXPECT_TRUE(m_pBase->LinkNoticeText().isEmpty());

    // A second panel speaks: the first is told and stays off the port.
    QTcpSocket newcomer;
    newcomer.connectToHost(QStringLiteral("127.0.0.1"), PRINT_SERVER_PORT);
    ASSERT_TRUE(WaitUntil([&] { return newcomer.state() == QAbstractSocket::ConnectedState; }, WAIT_MS));
    ASSERT_TRUE(AskStatus(newcomer)) << Logs();
    ASSERT_TRUE(WaitLink(LINK_TAKEN_OVER)) << Logs();
    const QString taken = LinkStateText(LINK_TAKEN_OVER);
    EXPECT_EQ(m_pBase->LinkNoticeText(), taken);
    EXPECT_EQ(PrinterLine(), taken);
    EXPECT_EQ(m_pBase->PrinterState(), 0);

    // Past two reconnection periods the newcomer is still the panel: the
    // screen made no attempt to take the port back.
    bool waited = false;
    QTimer::singleShot(CPanelTime::Ms(2 * RECONNECT_MS), [&] { waited = true; });
    ASSERT_TRUE(WaitUntil([&] { return waited; }, WAIT_MS));
    EXPECT_EQ(log.Count("[APP][INFO]Reconnect: connecting to the print server again"), 0);
    EXPECT_EQ(m_pBase->LinkState(), LINK_TAKEN_OVER);
    EXPECT_EQ(newcomer.state(), QAbstractSocket::ConnectedState);
    EXPECT_TRUE(AskStatus(newcomer)) << Logs();
    // TavolinApp's link was left alone all along.
    EXPECT_EQ(tavolinApp.bConnectedServer(), 1);

    // The operator takes the printer back with the strip's button: the
    // screen is the panel again, and the newcomer is told and closed.
    QPushButton* back = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* button = window->findChild<QPushButton*>(QStringLiteral("btnTakeBack")))
            back = button;
    }
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(back->isVisible());
    back->click();
    ASSERT_TRUE(WaitLink(LINK_UP)) << Logs();
    ASSERT_TRUE(WaitUntil([&] { return m_pBase->PrinterState() == PRINTER_STATE_READY; }, WAIT_MS)) << Logs();
    EXPECT_TRUE(m_pBase->LinkNoticeText().isEmpty());
    EXPECT_NE(PrinterLine(), taken);
    ASSERT_TRUE(WaitUntil([&] { return newcomer.bytesAvailable() >= PACKET_SIZE
                                       || newcomer.state() == QAbstractSocket::UnconnectedState; }, WAIT_MS));
    _PacketT notice;
    ASSERT_EQ(newcomer.read(reinterpret_cast<char*>(&notice), PACKET_SIZE), PACKET_SIZE);
    EXPECT_EQ(PacketCommandCode(notice), CMD_PANEL_TAKEN_OVER);
    ASSERT_TRUE(WaitUntil([&] { return newcomer.state() == QAbstractSocket::UnconnectedState; }, WAIT_MS));
    EXPECT_EQ(tavolinApp.bConnectedServer(), 1);
}

}  // namespace
