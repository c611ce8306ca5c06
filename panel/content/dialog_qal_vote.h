// dialog_qal_vote.h - the main window of the Qal ballot edition (vendor code 5).
//
// Holds the link to the print server like every main screen and polls the
// printer status once a second. This edition has no idle listener, so the
// printer is never sent to sleep from the panel.
#ifndef TAVOLIN_DIALOG_QAL_VOTE_H
#define TAVOLIN_DIALOG_QAL_VOTE_H

#include <QDialog>

#include "cmainscreenbase.h"

class Dialog_qal_vote : public QDialog, public CMainScreenBase
{
    Q_OBJECT

public:
    explicit Dialog_qal_vote(QWidget* parent = nullptr);
    ~Dialog_qal_vote() override;
};

extern Dialog_qal_vote* g_qal_me;

// The printer link's write callback: the frame goes to the main screen's
// socket (g_qal_me's).
void SendDataToPrinterCBQal(const char* data, int len);

#endif  // TAVOLIN_DIALOG_QAL_VOTE_H
