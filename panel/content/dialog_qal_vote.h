// dialog_qal_vote.h - the main window of the Qal ballot edition (vendor code 5).
//
// Holds the link to the print server like every main screen, polls the
// printer status once a second, whether connected or not, and shows printer,
// paper and ink state in Korean: three status lines, one large summary line
// (red when the operator must act), three ink gauges and the firmware line.
// "설   정" opens the system menu, "메   뉴" the ballot menu (not while
// printing). Ten presses in the lower left corner open the access-code
// dialog and the service screen it grants. This edition has no idle listener,
// so the printer is never sent to sleep from the panel.
#ifndef TAVOLIN_DIALOG_QAL_VOTE_H
#define TAVOLIN_DIALOG_QAL_VOTE_H

#include <QDialog>

#include "cmainscreenbase.h"

namespace Ui {
class Dialog_qal_vote;
}

class Dialog_qal_vote : public QDialog, public CMainScreenBase
{
    Q_OBJECT

public:
    explicit Dialog_qal_vote(QWidget* parent = nullptr);
    ~Dialog_qal_vote() override;

    // First requests once the connection is up (RequestFirstSettings).
    void init_printer_settings();
    // Takes a status body into the status copy (TakeStatusReply), then the
    // gauges, the status lines, the summary line and the menu button.
    void update_printer_status(const _GetStatus2Body_* body);

    // Corner presses counted towards the next access-code dialog.
    static int CornerPressCount();

public slots:
    void slot_printer_event(int iEvt);
    // The status poll and the firmware-version retry of the base.
    void timer_update_printer_status();
    void timercb_InitSettings();

private slots:
    void on_btnFWUpdate_clicked();
    void on_btnMenu_clicked();

protected:
    void OnPrintServerConnected() override;
    // The status lines and the large summary line.
    void ShowLinkDown(const QString& text) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void ShowInkGauges(const _GetStatus2Body_& body);
    void ShowSummaryLine(const _GetStatus2Body_& body);
    // The firmware line of the settings store, before the print server's.
    void ShowStoredFirmwareLine();
    // What differs in the older build (one file each): the look and place of
    // the two menu buttons, which of them follow the printing state, and the
    // firmware line of a reply 42.
    void SetUpMenuButtons();
    void ApplyPrintingButtonRule(bool printing);
    void ShowFirmwareReplyLine();

    Ui::Dialog_qal_vote* ui;
};

extern Dialog_qal_vote* g_qal_me;

// The printer link's write callback: the frame goes to the main screen's
// socket (g_qal_me's).
void SendDataToPrinterCBQal(const char* data, int len);

#endif  // TAVOLIN_DIALOG_QAL_VOTE_H
