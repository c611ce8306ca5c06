// dialog_qal_menu.h - the operator menu of the ballot edition.
//
// Four maintenance requests to the print server, one per button, and Close.
// It waits for no reply and shows no status: the ballot screen's status poll
// shows what came of a request. Paper removal, head cleaning and the
// feed/cut/align action are refused on the panel while the last status said
// the printer is printing; the printer check is not (it stops the print first).
#ifndef TAVOLIN_DIALOG_QAL_MENU_H
#define TAVOLIN_DIALOG_QAL_MENU_H

#include <QDialog>

namespace Ui {
class dialog_qal_menu;
}

class dialog_qal_menu : public QDialog
{
    Q_OBJECT

public:
    explicit dialog_qal_menu(QWidget* parent = nullptr);
    ~dialog_qal_menu() override;

    // The older build's ink replacement button: uncaps the pen on the first
    // press, caps it on the next. Defined and connected by that build only
    // (its form has the button).
    void on_btnInkReplacement_clicked();

private slots:
    void on_btnPaperRemove_clicked();
    void on_btnHeadClean_clicked();
    void on_btnPaperCutandAlignment_clicked();
    void on_btnPrinterCheck_clicked();
    void on_btnClose_clicked();

private:
    // True (and logged) while the last status reply reported printing.
    static bool PrinterIsPrinting();
    // The build's own buttons beyond the five of the form (none here).
    void SetUpExtraButtons();

    Ui::dialog_qal_menu* ui;
    bool m_bInkReplacement = false;   // the pen is uncapped for an exchange
};

#endif  // TAVOLIN_DIALOG_QAL_MENU_H
