/*
 * Joins the network named at construction as a station. The check box shows or masks the password,
 * and a tap on the password field opens the on-screen keyboard. Connect runs the network script
 * with the interface, mode, DHCP, name and password, and waits up to 3 s for it. It then shows the
 * loading dialog for the network change, writes adaptor, SSID, password and DHCP into the app
 * settings, and closes. The script process is a child of the dialog, kept in m_pScript.
 */
#include "wificonnectdialog.h"
#include "ui_wificonnectdialog.h"

#include <QDebug>
#include <QProcess>
#include <QStringList>

#include <utility>

#include "caption_fit.h"
#include "cpaneltime.h"
#include "dialog_loading.h"
#include "keyboard.h"
#include "process_runner.h"
#include "settings_app.h"
#include "touch_area.h"

namespace {

const char kNetSetScript[] = "/usr/bin/vorel_net_set.sh";
constexpr int SCRIPT_WAIT_MS = 3000;
// The adaptor value written to the settings on Connect.
constexpr int NETWORK_ADAPTOR_WIFI = 1;

}  // namespace

WifiConnectDialog::WifiConnectDialog(QString first, QString name, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::WifiConnectDialog)
    , m_strFirst(std::move(first))
    , m_strName(std::move(name))
{
    ui->setupUi(this);
    setModal(true);
    ui->WifiName->setText(m_strName);
    // Run once here so that the field's echo mode matches the check box's state in the form before
    // any toggle.
    ApplyEchoMode();
    connect(ui->linePassword, &vorelLineEdit::clicked, this, &WifiConnectDialog::run_keyboard_lineEdit);
    // Small controls keep their places with touch areas beside them, and
    // captions that would be cut are fitted.
    WidenHitAreas(this);
    FitCaptions(this);
}

WifiConnectDialog::~WifiConnectDialog()
{
    delete ui;
}

QStringList WifiConnectDialog::ScriptArguments(const QString& name, const QString& password)
{
    // Example: name "My Net" and password "a b" give five arguments: wlan0, sta, dhcp, "My Net",
    // "a b". Each user value stays a single list entry, blanks included.
    return {QStringLiteral("wlan0"), QStringLiteral("sta"), QStringLiteral("dhcp"), name, password};
}

void WifiConnectDialog::ApplyEchoMode()
{
    ui->linePassword->setEchoMode(ui->checkBox->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
}

void WifiConnectDialog::on_checkBox_toggled(bool)
{
    ApplyEchoMode();
}

void WifiConnectDialog::on_btCancel_clicked()
{
    close();
}

void WifiConnectDialog::run_keyboard_lineEdit()
{
    Keyboard keyboard(this);
    keyboard.setLineEdit(ui->linePassword);
    keyboard.setGeometry(72, 150, 880, 402);
    keyboard.exec();
    // The keyboard dialog has taken the focus; this hands activation back to this dialog's window.
    ui->linePassword->activateWindow();
}

void WifiConnectDialog::on_btConnect_clicked()
{
    // A missing or empty mode file counts as hotspot, a first line of one
    // part as station.
    const bool hotspot = GetWiFiAPMode();
    // The mode only changes the log line and whether Connect is disabled while the script runs.
    if (hotspot)
        qDebug("[APP][INFO]%s: CHANGE STATION DHCP", "on_btConnect_clicked");
    else
        qDebug("[APP][INFO]%s: CHANGE STATION DHCP2", "on_btConnect_clicked");

    const QString password = ui->linePassword->text();
    // A second press deletes the earlier process, which Qt's QProcess destructor kills if it still
    // runs, before starting a new one.
    delete m_pScript;
    m_pScript = new QProcess(this);
    tavo::startProcess(*m_pScript, QString::fromLatin1(kNetSetScript), ScriptArguments(m_strName, password));
    if (!hotspot)
        ui->btConnect->setEnabled(false);
    // The wait's result is not checked, so a script slower than 3 s goes on running while the
    // loading dialog shows.
    m_pScript->waitForFinished(CPanelTime::Ms(SCRIPT_WAIT_MS));

    // Modal and without a parent, so nothing below goes on until the loading job's dialog ends.
    dialog_loading loading(nullptr);
    loading.setJobID(LOADINGJOB_NETWORK_SETTING_CHANGED);
    loading.exec();

    // Reloaded before the change, so that keys the print server wrote since
    // the panel started are kept.
    g_AppConfig.Settings_update([&](settings_app& s) {
        s.m_iNetworkAdaptor = NETWORK_ADAPTOR_WIFI;
        s.m_strWifiSsid = m_strName;
        s.m_strWifiPasswd = password;
        s.m_iNetDhcp = 1;
    });
    close();
}

void WifiConnectDialog::on_linePassword_returnPressed()
{
    on_btConnect_clicked();
    close();
}
