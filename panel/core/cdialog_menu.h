// cdialog_menu.h - the panel's system menu, opened by the main screen's MENU
// button (and by the ballot screen).
//
// Buttons open the settings dialogs (printer, print position, carriage speed,
// system time, head alignment, Wi-Fi, network), start a firmware upgrade from
// a USB stick, stop printing, have the print server save its logs to a stick
// and reboot. The edition (APPCONFIG/VENDOR) decides which buttons show and
// their captions: the ballot edition (5) gets Korean captions and more
// buttons, some of them disabled.
//
// The two panel programs share this class but not all of it: the form
// (cdialog_menu.ui) and cdialog_menu_setup.cpp (construction by edition and
// the four buttons whose actions differ: Eject Paper, Stop Printing, Alignment,
// Upgrade(USB)) are what the older build replaces; cdialog_menu.cpp holds the
// rest, common to both.
//
// Everything runs in the GUI thread. Reboot blocks it for 60 s (CPanelTime)
// after starting "reboot": the system goes down meanwhile.
#ifndef TAVOLIN_CDIALOG_MENU_H
#define TAVOLIN_CDIALOG_MENU_H

#include <QDialog>
#include <QString>

namespace Ui {
class CDialog_Menu;
}

// How long the menu waits for the system to go down after "reboot".
constexpr int REBOOT_WAIT_MS = 60000;

class CDialog_Menu : public QDialog
{
    Q_OBJECT

public:
    explicit CDialog_Menu(QWidget* parent = nullptr);
    ~CDialog_Menu() override;

    // 1 and "<mount point>/update/<name as on the stick>" when a stick under
    // "/run/media/sd" carries "usb_fs_copy_cmd.sh" (any case) in its folder
    // "update"; -1 otherwise, `path` unchanged. Reads "/etc/mtab" line by
    // line; a line with fewer than two fields ends the search.
    static int FindUpgradeScripFile(QString& path);

private slots:
    void on_btnClose_clicked();
    void on_btnHeadAlign_clicked();
    void on_btnPrintingPosition_clicked();
    void on_btnSystemTimeSettings_clicked();
    void on_btnTimeSettings_clicked();
    void on_btnSpecial_clicked();
    void on_btnSystemTimeSettings_3_clicked();
    void on_btnNetworkSetting_clicked();
    void on_btnFWUpgrade_2_clicked();
    void on_btnFWUpgrade_clicked();
    void on_btnEnableDevMenu_clicked();
    void on_btnSaveLog_clicked();
    void on_btnReboot_clicked();
    void on_btnPowerOff_clicked();

private:
    // The captions and visibility of the edition (construction).
    void ApplyEdition();
    // The dialogs the menu opens with itself as parent: frameless and modal.
    void RunChildScreen(QDialog& screen);

    Ui::CDialog_Menu* ui;
};

#endif  // TAVOLIN_CDIALOG_MENU_H
