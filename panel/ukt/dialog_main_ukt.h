// dialog_main_ukt.h - the main screen of the Orvenda edition (vendor code 2).
//
// Holds the link to the print server like every main screen and starts the
// idle timer of its UktListener with the configured power-saving time.
#ifndef TAVOLIN_DIALOG_MAIN_UKT_H
#define TAVOLIN_DIALOG_MAIN_UKT_H

#include <QWidget>

#include "cmainscreenbase.h"

class dialog_main_ukt : public QWidget, public CMainScreenBase
{
    Q_OBJECT

public:
    // `listener` (the UktListener) becomes this screen's event filter; it is
    // not the parent.
    explicit dialog_main_ukt(QWidget* listener);
    ~dialog_main_ukt() override;
};

extern dialog_main_ukt* g_ukt_me;

// The printer link's write callback: the frame goes to the main screen's
// socket (g_ukt_me's).
void SendDataToPrinterCB_UKT(const char* data, int len);

#endif  // TAVOLIN_DIALOG_MAIN_UKT_H
