// panel_e2e_fixture.h - a main screen of the panel, in the test's process,
// against the real print server over the simulated mechanism.
//
// mechsim and printcored run as programs under the root the panel test
// program already uses (TAVOLIN_ROOT of panel_test_main), with the edition a
// test names written to the root's "/home/root/vendor.ini" first, so the
// panel, the print server and the driver read the same settings. The screen
// is the one program start makes for that edition (CreateMainScreen), made
// once printcored listens on the panel port, and connected before a test
// body runs. Scenario inputs and outputs of the mechanism go through mechsim's
// control socket; a cut piece is seen in its "paper-pieces" count.
//
// printcored listens on ports 9999 and 9100: a test that uses this fixture
// holds the CTest resource locks "port9999" and "port9100". Its
// single-instance segment lives under the test root's TMPDIR
// (printcored_segment.h).
#ifndef TAVOLIN_PANEL_E2E_FIXTURE_H
#define TAVOLIN_PANEL_E2E_FIXTURE_H

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "mechsim_control_client.h"
#include "printcored_segment.h"
#include "program_runner.h"

// The main screen that program start makes for edition `vendor`, with its
// idle listeners, and their release: appTavolin's (panel_e2e_screen.cpp, in
// panel_e2e_fixture) or appUkt's classic screen, whatever the edition
// (panel_e2e_screen_classic.cpp, in panel_e2e_fixture_classic).
QWidget* CreateE2eMainScreen(int vendor);
void DeleteE2eListeners();

class CPanelEndToEnd : public ::testing::Test
{
protected:
    // Long enough for a loaded machine under a sanitizer; every wait ends at
    // the event itself.
    static constexpr int WAIT_MS = 30000;

    CPanelEndToEnd();
    ~CPanelEndToEnd() override;

    // Writes the edition into the settings (and `qaFile`, when given, as the
    // root's QA file), starts mechsim (at `speed` times real time at most)
    // and printcored, and opens the edition's main screen once printcored
    // takes connections; true when the screen is connected.
    bool StartPanel(int vendor, int speed = 1, const QByteArray& qaFile = QByteArray());
    // The same with the QA file made from the driver's own defaults, as the
    // started driver holds them in its block, changed by edit.
    bool StartPanel(int vendor, int speed, const std::function<void(struct qa_block&)>& edit);
    void TearDown() override;

    // One control request; the reply line ("ok ...", "error ...").
    std::string Control(const std::string& request);
    // Pieces mechsim has cut so far, -1 when it cannot be asked.
    int Pieces();
    // Waits until more than `before` pieces have been cut.
    bool WaitForPiece(int before, int timeoutMs = WAIT_MS);
    // The pieces' pictures (600 dpi PNGs) mechsim has announced, in order.
    QStringList PieceFiles() const;

    // printcored alone goes away (killed, as a crash would end it) and is
    // started again over the same mechsim; the start is true once it listens
    // on the panel port.
    void StopPrintServer();
    bool StartPrintServer();

    // The two programs' standard error, for failure messages.
    std::string Logs() const;

    // Whether the printer link's mirror holds the printer ready, within
    // `timeoutMs`.
    bool WaitPrinterReady(int timeoutMs = WAIT_MS);
    // Every page cut into a piece of its own and printed as it is (no layout,
    // no turning), in the link's mirror and in the print server.
    static void CutEveryPageAsItIs();
    // The bounding box of a piece's inked (not white) pixels; empty when it
    // has none.
    static QRect InkedBox(const QImage& piece);
    // The share of piece number `piece`'s dots that carry ink (its ink file
    // beside its picture), -1 when there is no such piece.
    static double InkShare(int piece);

    QWidget* m_pScreen = nullptr;

private:
    bool WriteDriversQa();

    bool WaitForPanelPort(int timeoutMs);
    void StopPrograms();

    QByteArray m_OldRoot;
    QTemporaryDir m_Root;
    std::string m_strRoot;
    std::unique_ptr<CPrintcoredSegment> m_pSegment;
    std::unique_ptr<ProgramRunner> m_pMechsim;
    std::unique_ptr<ProgramRunner> m_pPrintcored;
    int m_iPrintcoredStarts = 0;
    std::unique_ptr<CMechsimControl> m_pControl;
    std::function<void(struct qa_block&)> m_EditQa;
};

#endif  // TAVOLIN_PANEL_E2E_FIXTURE_H
