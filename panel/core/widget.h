// widget.h - the standard main screen: the main window of every edition but
// the Ukt (2) and ballot (5) editions.
//
// It owns the link to the print server (CMainScreenBase), polls the printer
// status once a second and shows it as the INK, PAPER and PRINTER lines, the
// ink bars, the network line and the firmware line; it asks for the firmware
// version until it arrives. Its eleven printer buttons each send one request;
// the other buttons open the image print screen, the demo menu, the system
// menu, the factory test hub and the edition logo. Ten presses in the lower
// left corner open the access-code dialog, after which the service screen the
// code grants is shown.
#ifndef TAVOLIN_WIDGET_H
#define TAVOLIN_WIDGET_H

#include <QWidget>

#include "cmainscreenbase.h"

namespace Ui {
class Widget;
}

class Widget : public QWidget, public CMainScreenBase
{
    Q_OBJECT

public:
    // `listener` is installed as this screen's event filter; it is not the
    // parent (the screen has none).
    explicit Widget(QWidget* listener);
    ~Widget() override;

    // First requests once the connection is up (RequestFirstSettings).
    void init_printer_settings();
    // Takes a status body into the status copy (TakeStatusReply) and the
    // status lines.
    void update_printer_status(const _GetStatus2Body_* body);

    // Corner presses counted towards the next access-code dialog.
    static int CornerPressCount();

public slots:
    void slot_printer_event(int iEvt);
    // The status poll and the firmware-version retry of the base.
    void timer_update_printer_status();
    void timercb_InitSettings();

private slots:
    // The eight common maintenance buttons are the base's
    // (ConnectMaintenanceButtons); these three are this screen's own.
    void on_btnInstallInk_clicked();
    void on_btnChangeInk_clicked();
    void on_btnInsertFrontCard_clicked();

    void on_btPharmacy_clicked();
    void on_btImage_clicked();
    void on_pushButton_clicked();
    void on_btnMenu_clicked();
    void on_btnVyxLogo_clicked();

protected:
    void OnPrintServerConnected() override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void ShowNetworkLine();
    void ShowFirmwareLine();
    void ShowInkLevel(const _GetStatus2Body_& body);
    // Shrinks the printer line's font until its whole text fits the status box.
    void FitPrinterLine();

    Ui::Widget* ui;
};

extern Widget* g_me;

// The printer link's write callback: the frame goes to the main screen's
// socket (g_me's).
void SendDataToPrinterCB(const char* data, int len);

#endif  // TAVOLIN_WIDGET_H
