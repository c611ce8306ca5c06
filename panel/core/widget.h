// widget.h - the standard main screen: the main window of every edition but
// the Ukt (2) and ballot (5) editions.
//
// It owns the link to the print server (CMainScreenBase), polls the printer
// status once a second into its status copy, and asks for the firmware version
// until it arrives. Its form, status lines and controls build on this.
#ifndef TAVOLIN_WIDGET_H
#define TAVOLIN_WIDGET_H

#include <QWidget>

#include "cmainscreenbase.h"

class Widget : public QWidget, public CMainScreenBase
{
    Q_OBJECT

public:
    // `listener` is installed as this screen's event filter; it is not the
    // parent (the screen has none).
    explicit Widget(QWidget* listener);
    ~Widget() override;

    // First requests once the connection is up.
    void init_printer_settings();
    // Takes a status body into the status copy.
    void update_printer_status(const _GetStatus2Body_* body);

    int m_bFwVersionShown = 0;   // 1 once a firmware-version reply has come

public slots:
    void slot_printer_event(int iEvt);
    void timer_update_printer_status();
    void timercb_InitSettings();

protected:
    void OnPrintServerConnected() override;
};

extern Widget* g_me;

// The printer link's write callback: the frame goes to g_me's socket.
void SendDataToPrinterCB(const char* data, int len);

#endif  // TAVOLIN_WIDGET_H
