// The Ukt main screen (edition 2) against printcored over mechsim: the strip
// shows the simulated printer ready with its ink, a cover opened through
// mechsim's control socket shows and clears, Cut makes the mechanism cut a
// piece, and a page sent to the host port raises "Total Printed".
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>

#include <atomic>
#include <functional>
#include <thread>

#include "cuilanguage.h"
#include "dialog_main_ukt.h"
#include "enc_pwm_device.h"
#include "fake_print_server.h"
#include "page_sender.h"
#include "panel_e2e_fixture.h"
#include "printer_info.h"
#include "sample_page.h"

namespace {

constexpr int VENDOR_UKT = 2;
constexpr int MECHSIM_SPEED = 8;

// The driver's own tuning, with the cover watched.
void WatchCover(qa_block& qa)
{
    qa.qa[QA_WATCH_COVER] = 1;
}

class UktEndToEnd : public CPanelEndToEnd
{
protected:
    void SetUp() override { ASSERT_TRUE(StartPanel(VENDOR_UKT, MECHSIM_SPEED, WatchCover)); }

    QString Text(const char* name) const { return m_pScreen->findChild<QLabel*>(QString::fromLatin1(name))->text(); }
    QPushButton* Button(const char* name) const
    {
        return m_pScreen->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    // The driver reads its sensors on every tenth interrupt of the fifth PWM
    // channel. Until the mechanism's control loop raises them, the test does.
    bool WithSensorPassesUntil(const std::function<bool()>& done)
    {
        return WaitUntil(
            [&] {
                Control("set pwm-pending 0x10");
                return done();
            },
            WAIT_MS);
    }
    static QString Ready() { return QStringLiteral("PRINTER ") + CUILanguage::get_printer_sts_str(1); }
    // Waits for the strip to show a ready printer with ink.
    bool WaitReady(int timeoutMs)
    {
        return WaitUntil([&] { return Text("lbl_PrinterStatus") == Ready() && Text("lblInk").contains('%') &&
                                      Text("lblInk") != "0 %"; },
                         timeoutMs);
    }
};

TEST_F(UktEndToEnd, TheStripShowsTheSimulatedPrinterReadyWithItsInk)
{
    ASSERT_NE(g_ukt_me, nullptr) << "the edition's own screen";
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(WaitReady(WAIT_MS)) << Text("lbl_PrinterStatus").toStdString() << " / " << Text("lblInk").toStdString()
                                    << "\n" << Logs();
    RecordProperty("ready_ms", static_cast<int>(clock.elapsed()));
    EXPECT_LE(clock.elapsed(), 2000) << "ready and ink within 2 s of connecting";
    EXPECT_TRUE(Text("lbl_PaperStatus").startsWith("MEDIA "));
    EXPECT_TRUE(Text("lblUpdateDate_2").startsWith("FW Build Date : ")) << Text("lblUpdateDate_2").toStdString();
}

TEST_F(UktEndToEnd, ACoverOpenedOnTheMechanismShowsAndClears)
{
    ASSERT_TRUE(WaitReady(WAIT_MS)) << Logs();
    ASSERT_EQ(Control("set cover 1").rfind("ok", 0), 0u);
    EXPECT_TRUE(WithSensorPassesUntil([&] { return Text("lbl_PrinterStatus") != Ready(); }));
    const QString open = Text("lbl_PrinterStatus");
    EXPECT_TRUE(open.contains("COVER", Qt::CaseInsensitive)) << open.toStdString();
    ASSERT_EQ(Control("set cover 0").rfind("ok", 0), 0u);
    EXPECT_TRUE(WithSensorPassesUntil([&] { return Text("lbl_PrinterStatus") == Ready(); }))
        << Text("lbl_PrinterStatus").toStdString() << "\n" << Logs();
}

TEST_F(UktEndToEnd, CutMakesTheMechanismCutOnePiece)
{
    ASSERT_TRUE(WaitReady(WAIT_MS)) << Logs();
    // The test's own view of the driver's block, through the same device.
    CEncPwmDevice device(QStringLiteral("/dev/enc-pwm"));
    ASSERT_TRUE(device.open());
    auto* block = static_cast<printer_info*>(device.map(0, PI_BLOCK_SIZE));
    ASSERT_NE(block, nullptr);
    // paper reaching past the cutter, as after a print that was not cut
    ASSERT_EQ(Control("set media continuous width 110 left 920 front 3500").rfind("ok", 0), 0u);
    const int before = Pieces();
    ASSERT_GE(before, 0);
    Button("btnCutPaper")->click();
    ASSERT_TRUE(WaitForPiece(before)) << "cut request " << int(block->status.cut_request) << "\n" << Logs();
    WaitUntil([] { return false; }, 500);
    EXPECT_EQ(Pieces(), before + 1) << "one piece";
}

TEST_F(UktEndToEnd, APageOnTheHostPortRaisesTotalPrinted)
{
    ASSERT_TRUE(WaitReady(WAIT_MS)) << Logs();
    ASSERT_TRUE(WaitUntil([&] { return Text("lblTotalPrintJobSts").startsWith("Total Printed "); }, WAIT_MS));
    const int total = Text("lblTotalPrintJobSts").mid(QStringLiteral("Total Printed ").size()).toInt();
    const int before = Pieces();

    std::atomic<int> result{-1};
    std::thread sender([&result] {
        CPageSender page(QStringLiteral("127.0.0.1"), 9100, WAIT_MS);
        result = page.send(MakeSamplePage(SAMPLE_PAGE_WIDTH_300DPI, SAMPLE_PAGE_HEIGHT_300DPI, SAMPLE_PAGE_DPI),
                           PageOptions());
    });
    const bool cut = WaitForPiece(before, 2 * WAIT_MS);
    sender.join();
    ASSERT_TRUE(cut) << "sender result " << result.load() << "\n" << Logs();
    EXPECT_EQ(result.load(), SEND_OK);
    EXPECT_TRUE(WaitUntil([&] { return Text("lblTotalPrintJobSts") == QStringLiteral("Total Printed %1").arg(total + 1); },
                          WAIT_MS))
        << Text("lblTotalPrintJobSts").toStdString();
}

}  // namespace
