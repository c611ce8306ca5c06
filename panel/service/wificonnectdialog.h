// wificonnectdialog.h - joins one Wi-Fi network as a station: shows the
// network's name, takes the password on the on-screen keyboard, runs the
// network script for station mode with DHCP, restarts the network behind the
// "Configuring..." dialog and stores the choice in the settings.
//
// No screen opens it; the network settings screen goes through SettingWifi.
// After Connect it always closes, whatever the script did: the script's exit
// status and output are not read.
#ifndef TAVOLIN_WIFICONNECTDIALOG_H
#define TAVOLIN_WIFICONNECTDIALOG_H

#include <QDialog>
#include <QString>
#include <QStringList>

class QProcess;

namespace Ui {
class WifiConnectDialog;
}

class WifiConnectDialog : public QDialog
{
    Q_OBJECT

public:
    // `first` is kept and not used; `name` is the network to join.
    WifiConnectDialog(QString first, QString name, QWidget* parent = nullptr);
    ~WifiConnectDialog() override;

    // The network script's arguments for `name` and `password`, each of the
    // two one argument as it stands (blanks, quotes and all).
    static QStringList ScriptArguments(const QString& name, const QString& password);

private slots:
    void on_checkBox_toggled(bool checked);
    void on_btCancel_clicked();
    void on_btConnect_clicked();
    void on_linePassword_returnPressed();
    void run_keyboard_lineEdit();

private:
    void ApplyEchoMode();

    Ui::WifiConnectDialog* ui;
    QString m_strFirst;
    QString m_strName;
    // The script, which may outlive its 3 s wait and runs on while the
    // network restarts; ends with the dialog at the latest.
    QProcess* m_pScript = nullptr;
};

#endif  // TAVOLIN_WIFICONNECTDIALOG_H
