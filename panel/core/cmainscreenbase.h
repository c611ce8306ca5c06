// cmainscreenbase.h - what every main screen of the panel owns and does with
// the print server.
//
// The main screen that runs (the standard Widget, the Ukt screen, the ballot
// screen, the classic screen of the older build) creates the printer link,
// owns the TCP connection to the print server at 127.0.0.1:9999, the lock
// around writes to it and a copy of the last status reply it has shown. This
// class holds that once for all of them, with what a screen does on the link:
// the one write trampoline the link's callback ends in, the 1000 ms status
// poll, the first requests after connecting, the 2000 ms firmware-version
// retry and the update of the status copy. A screen derives from its Qt base
// class first and from this one second; it keeps its own names for these (the
// Parts' per-screen names) as one-line entries.
//
// Everything here runs in the GUI thread. A connection that is refused or that
// the print server closes is tried again every few seconds, and a strip over
// every screen says so meanwhile (link_notice.h); a server that says another
// panel took the port over is left to that panel until the operator takes
// the printer back with the strip's button. The panel does not take it back
// by itself: the print server serves the newest panel that speaks, and two
// panels that each took the port back would take it from each other for as
// long as both run.
#ifndef TAVOLIN_CMAINSCREENBASE_H
#define TAVOLIN_CMAINSCREENBASE_H

#include <QMutex>
#include <QString>
#include <QTcpSocket>

#include "ctavoprinter.h"
#include "link_notice.h"

#include <memory>

constexpr quint16 PRINT_SERVER_PORT = 9999;
extern const char* const kPrintServerHost;   // "127.0.0.1"

// Printer state byte of a ready printer.
constexpr int PRINTER_STATE_READY = 1;
// Periods of the status poll and of the firmware-version retry.
constexpr int STATUS_POLL_MS = 1000;
constexpr int FW_VERSION_RETRY_MS = 2000;
// Wait before a lost connection is tried again.
constexpr int RECONNECT_MS = 3000;

class QDialog;
class QWidget;

// Style of one ink bar: the colour rises from the bottom to the level, white
// above `top` (0 full .. 1 empty, two decimals); `colour` names the ink.
QString InkBarStyle(const QString& top, const char* colour);

// The hidden corner of the standard and ballot main screens: presses with
// x <= 99 and y > 450 in the screen's own coordinates count; the tenth opens
// the access-code dialog.
constexpr int CORNER_MAX_X = 99;
constexpr int CORNER_MIN_Y = 451;
constexpr int CORNER_PRESSES = 10;

class CMainScreenBase
{
public:
    virtual ~CMainScreenBase();

    // Writes one frame or raw data block: under the write lock, flushed and
    // waited for up to 3000 ms. Dropped with a log line while the socket is
    // not open.
    void SendDataToPrinter(const char* data, int len);

    // The write trampoline: the frame goes to the main screen that created
    // the printer link (dropped while there is none). Each screen's write
    // callback of the link ends here.
    static void SendToMainScreen(const char* data, int len);
    static CMainScreenBase* MainScreen();

    // Printer state byte of the status copy; 0 (not ready) until the first
    // status reply has been shown, and again while there is no print server.
    int PrinterState() const { return m_StatusBody.PrinterState; }

    PrintServerLink LinkState() const { return m_LinkState; }
    // The strip over every screen: its text, empty while the link is up
    // (unless the printer prints again a page that an open cover cut short).
    QString LinkNoticeText() const;

    // The first requests once connected: firmware version, interface
    // settings, printer settings, media information; then the firmware
    // version again every 2000 ms until a screen has shown one.
    void RequestFirstSettings();
    // One firmware-version retry step (logs the end once it has been shown).
    void RetryFwVersion();
    // One status poll: the status request, the interface settings too while
    // they are being applied; then again in 1000 ms.
    void PollPrinterStatus();
    // The access-code dialog (no parent), then the service screen its code
    // grants, parented to `screen` and run modally: the sensor test, the QA
    // parameter editor or the developer menu.
    static void RunAccessCodeEntry(QWidget* screen);
    // Runs a screen opened from a main screen: frameless dialog, modal.
    static void RunServiceScreen(QDialog& screen);

    // Connects the maintenance buttons found under `form` by object name,
    // each to its one printer-link call without confirmation:
    // btnHeadCleaning, btnCheckPrinter, btnFeed, btnEjectPaper, btnCutPaper,
    // btFeed_Cut, btnPaperAlign, btnStopPrinting. A button the form lacks is
    // skipped. Returns how many were connected.
    static int ConnectMaintenanceButtons(QWidget* form);

    // Whether "tavo.vorel" lies in the working folder, or on a mounted USB
    // stick.
    static bool FindDevFile();
    static bool FindusbDevFile();

    // Takes a status body into the status copy. Paper back after an empty
    // roll or an error (paper state becoming 1 or 2) asks for the media
    // information again: the label sizes may have changed; and so does the
    // end of a measurement of the media (printer state 6), which comes after
    // the paper state's change and finds the new width.
    void TakeStatusReply(const _GetStatus2Body_& body);

    _GetStatus2Body_ m_StatusBody = {};   // the last status reply shown
    QTcpSocket m_Socket;                  // to the print server
    QMutex m_WriteMutex;                  // held around every socket write
    int m_bConnected = 0;                 // 1 between connected() and disconnected()
    int m_bFwVersionShown = 0;            // 1 once a firmware-version reply has been shown

protected:
    CMainScreenBase();

    // Creates the printer link with `screen` (this object's QObject side) as
    // its parent, keeps it in g_PtrCtrl, installs `writer` as its write
    // callback and starts its thread; this screen becomes the one the write
    // trampoline writes to. The screen connects sig_CallEvent to its own slot.
    CTavoPrinter* CreatePrinterLink(QObject* screen, PrinterWriteCB writer);

    // Wires the socket to this screen and connects to the print server.
    void ConnectPrintServer(QObject* screen);

    // Arms the first status poll, 1000 ms from now; it runs for the life of
    // the screen, connected or not.
    void StartStatusPoll();

    // The connection is up (m_bConnected is already 1): a screen that wants
    // the first requests calls RequestFirstSettings() here.
    virtual void OnPrintServerConnected() {}

    // The requests of one status poll: the status request, and the interface
    // settings while they are being applied. A screen that shows more asks
    // for more here.
    virtual void SendStatusPoll();

    // A screen that reports writes made before the connection is up sets
    // this: each is logged as such, then handled as any other write.
    bool m_bReportNotConnected = false;

    // The link has no print server (lost or taken over): the status copy and
    // the link's status mirror are cleared, so that no screen goes on showing
    // the last printer state as if it were current, and the screen's status
    // lines say why. A screen whose status lines are not lbl_PrinterStatus,
    // lbl_InkStatus and lbl_PaperStatus shows it itself.
    virtual void ShowLinkDown(const QString& text);

    // What the socket's connected(), readyRead(), disconnected() and error()
    // signals run in the screen's thread.
    void slot_ConnectServer();
    void slot_readMessage();
    void slot_connectionClosedByServer();
    void slot_error();

private:
    // The connection failed or was closed: the notice, then another attempt
    // after RECONNECT_MS, unless another panel has the port.
    void LinkDropped();
    // The print server gave the port to another panel.
    void LinkTakenOver();
    // The operator takes the printer back from the panel that took it over:
    // the connection is made again, and its first frame makes this panel
    // the one the print server serves (the other is told so in turn).
    void TakePrinterBack();
    void SetLinkState(PrintServerLink state);
    // The strip over every screen shows `text`, or goes when it is empty.
    void ShowNotice(const QString& text);
    // A page cut short and cut off as waste, printed again.
    void TrackWasteReprint(const _GetStatus2Body_& body);
    void Reconnect();

    // The screen's QObject side: context of the timers and socket signals, so
    // that none of them outlives the screen.
    QObject* m_pScreen = nullptr;
    PrintServerLink m_LinkState = LINK_CONNECTING;
    bool m_bReconnectPending = false;
    bool m_bFwRetryArmed = false;         // a firmware-version retry is pending
    // "Client is not open" is logged once for each time the link goes down.
    bool m_bNotOpenLogged = false;
    std::unique_ptr<CLinkNotice> m_pNotice;
    bool m_bWasteCut = false;       // the job's count of waste pages rose
    bool m_bReprinting = false;     // and the printer prints again now
};

#endif  // TAVOLIN_CMAINSCREENBASE_H
