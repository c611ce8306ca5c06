// The network block of the classic main screen's tab 5: the wired adapter,
// DHCP and its three addresses, saved with the printer settings.
//
// The addresses shown come from the printer's interface record when it names
// the adapter on show, else from the adapter's stanza in
// "/etc/network/interfaces" and its live addresses (g_ConfigNetwork). An
// interface value the record should not hold (above 2) shows the "none" view.
// The DNS field is hidden and saved nowhere.
#include <QCoreApplication>
#include <QRegularExpressionValidator>
#include <QThread>

#include <algorithm>
#include <cstring>

#include "adaptor_record.h"
#include "cconfignetwork.h"
#include "cpaneltime.h"
#include "message_box.h"
#include "numkeydialog.h"
#include "ui_widget.h"
#include "ukt_adaptor_stanza.h"
#include "widget.h"

namespace {

const char kAdaptorNone[] = "none";
const char kAdaptorEth[] = "eth0";
const char kNoAddress[] = "0.0.0.0";
const char kValueInvalid[] = "Value is Invalied!";

// cmbAdaptor's entries.
constexpr int ENTRY_NONE = 0;
constexpr int ENTRY_ETH = 1;

// Save: the wait before the interface records are asked for again, and after.
constexpr qint64 SAVE_SETTLE_MS = 2000;
constexpr qint64 SAVE_AFTER_REQUEST_MS = 1000;

// A field's UTF-8 text into the record, cut to the field.
void SetFieldText(char (&field)[IFACE_ADDRESS_FIELD], const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::memset(field, 0, IFACE_ADDRESS_FIELD);
    std::memcpy(field, bytes.constData(), std::min(static_cast<size_t>(bytes.size()), IFACE_ADDRESS_FIELD));
}

}  // namespace

// ---- refresh ------------------------------------------------------------------------------

void Widget::RefreshNetworkBlock()
{
    m_strAdaptorName = QString::fromLatin1(kAdaptorNone);
    ui->edtDns->hide();
    ui->lblDns->hide();
    if (m_pIpValidator == nullptr)
        m_pIpValidator = NewIpAddressValidator(this);
    for (QLineEdit* field : {ui->edtIP, ui->edtSubnet, ui->edtGateway, ui->edtDns})
        field->setValidator(m_pIpValidator);

    // Emptying and filling the choice runs its handler at each change of the
    // current entry, as a change by the operator would.
    ui->cmbAdaptor->clear();
    ui->cmbAdaptor->addItem(QString::fromLatin1(kAdaptorNone));
    ui->cmbAdaptor->addItem(QString::fromLatin1(kAdaptorEth));

    g_PtrCtrl->ReadMirror([this](const CTavoMirror& mirror) {
        m_IFSettings = mirror.m_IFSettings;
        m_WiFiSettings = mirror.m_WiFiSettings;
    });
    select_item(m_IFSettings.IfaceSelected);
    update_network_adaptor_info();
    update_network_adaptor_info_detail();
}

void Widget::select_item(int iSel)
{
    qInfo("[RIR][INFO]%s: iSel = %d", "select_item", iSel);
    // The Wi-Fi value 1 and eth0's 2 show eth0; values the record should not
    // hold show "none" rather than no entry at all.
    const int entry = iSel == 1 || iSel == IFACE_ETHERNET ? ENTRY_ETH : ENTRY_NONE;
    ui->cmbAdaptor->setCurrentIndex(entry);
}

void Widget::update_network_adaptor_info()
{
    m_EthInterfaces = WiredInterfaces();
    m_bEthFound = !m_EthInterfaces.isEmpty();
}

void Widget::update_network_adaptor_info_detail()
{
    const char* const fn = "update_network_adaptor_info_detail";
    const QString adaptor = m_strAdaptorName;
    // The choice is being emptied: an empty name would match every stanza.
    if (adaptor.isEmpty())
        return;
    if (adaptor == QLatin1String(kAdaptorNone)) {
        ui->btnDhcp->setEnabled(false);
        ctrls_enabled(false);
        for (QLineEdit* field : {ui->edtIP, ui->edtSubnet, ui->edtGateway, ui->edtDns})
            field->setText(QString::fromLatin1(kNoAddress));
        return;
    }

    const QString recorded = AdaptorOfIface(m_IFSettings.IfaceSelected);
    if (!recorded.isNull() && ui->cmbAdaptor->currentText() == recorded) {
        ui->btnDhcp->setChecked(m_IFSettings.Dhcp == 1);
        ui->btnDhcp->setEnabled(true);
        ctrls_enabled(m_IFSettings.Dhcp != 1);
        ui->edtIP->setText(IfaceAddressText(m_IFSettings.IpAddress));
        ui->edtSubnet->setText(IfaceAddressText(m_IFSettings.SubnetMask));
        ui->edtGateway->setText(IfaceAddressText(m_IFSettings.Gateway));
        return;
    }

    const QByteArray name = adaptor.toLatin1();
    g_ConfigNetwork.set_ifname(name.constData());
    const UktStanza stanza = FindAdaptorStanza(adaptor, fn);
    switch (stanza.kind) {
    case UKT_STANZA_STATIC:
    case UKT_STANZA_DHCP: {
        const bool dhcp = stanza.kind == UKT_STANZA_DHCP;
        ui->btnDhcp->setChecked(dhcp);
        ui->btnDhcp->setEnabled(true);
        ctrls_enabled(!dhcp);
        g_ConfigNetwork.load_network_config();
        ui->edtIP->setText(QString::fromLatin1(g_ConfigNetwork.ip));
        ui->edtSubnet->setText(QString::fromLatin1(g_ConfigNetwork.subnet));
        ui->edtGateway->setText(QString::fromLatin1(g_ConfigNetwork.gateway));
        return;
    }
    case UKT_STANZA_UNKNOWN:
        qWarning("[APP][ERROR]%s: Unknown Settings : %s ", fn, qPrintable(stanza.line));
        ui->btnDhcp->setChecked(true);
        ui->btnDhcp->setEnabled(false);
        ctrls_enabled(false);
        return;
    case UKT_STANZA_NO_FILE:
    case UKT_STANZA_MISSING:
        break;
    }
    qWarning("[APP][ERROR]%s: - Can not find Adaptor Information %s ", fn, name.constData());
    if (adaptor == QLatin1String(kAdaptorEth)) {
        ui->btnDhcp->setEnabled(true);
        ctrls_enabled(true);
    }
}

void Widget::ctrls_enabled(bool enable)
{
    for (QLineEdit* field : {ui->edtIP, ui->edtSubnet, ui->edtGateway, ui->edtDns})
        field->setEnabled(enable);
}

// ---- operator -----------------------------------------------------------------------------

void Widget::on_cmbAdaptor_currentIndexChanged(const QString& text)
{
    m_strAdaptorName = text;
    qInfo("[APP][INFO]%s:  %s ", "on_cmbAdaptor_currentIndexChanged", qPrintable(text));
    update_network_adaptor_info_detail();
}

void Widget::on_btnDhcp_toggled(bool checked)
{
    qInfo("[APP][INFO]%s: toogle button clicked %d", "on_btnDhcp_toggled", checked ? 1 : 0);
    ctrls_enabled(!checked);
}

void Widget::EditAddress(QLineEdit* field)
{
    const QString kept = field->text();
    {
        numkeyDialog pad(this);
        pad.setLineEdit(field);
        pad.exec();
    }
    const QByteArray entered = field->text().toLatin1();
    if (!IsAvailableIP(entered.constData())) {
        RunPlainMessage(QCoreApplication::translate("Widget", kValueInvalid));
        field->setText(kept);
    }
}

void Widget::run_keyboard_lineEdit5()
{
    EditAddress(ui->edtIP);
}

void Widget::run_keyboard_lineEdit6()
{
    EditAddress(ui->edtSubnet);
}

void Widget::run_keyboard_lineEdit7()
{
    EditAddress(ui->edtGateway);
}

void Widget::run_keyboard_lineEdit8()
{
    numkeyDialog pad(this);
    pad.setLineEdit(ui->edtDns);
    pad.exec();
}

void Widget::on_btnSave_2_clicked()
{
    const char* const fn = "on_btnSave_2_clicked";
    const _Printer_Settings_ settings = g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings);
    g_PtrCtrl->SetPrinterSettings(&settings);
    if (m_strAdaptorName.contains(QLatin1String(kAdaptorNone))) {
        qInfo("[APP][INFO]%s:  Adaptor selected none", fn);
        return;
    }

    m_IFSettings.IfaceSelected = ui->cmbAdaptor->currentIndex() == ENTRY_ETH ? IFACE_ETHERNET : IFACE_NONE;
    m_IFSettings.Dhcp = ui->btnDhcp->isChecked() ? 1 : 0;
    SetFieldText(m_IFSettings.IpAddress, ui->edtIP->text());
    SetFieldText(m_IFSettings.SubnetMask, ui->edtSubnet->text());
    SetFieldText(m_IFSettings.Gateway, ui->edtGateway->text());
    g_PtrCtrl->SetIFSettings(&m_IFSettings, &m_WiFiSettings);

    // The print server applies the settings meanwhile; the screen waits,
    // blocked, then asks for the records it now holds.
    QThread::msleep(static_cast<unsigned long>(CPanelTime::Ms(SAVE_SETTLE_MS)));
    g_PtrCtrl->GetIFSettings();
    QThread::msleep(static_cast<unsigned long>(CPanelTime::Ms(SAVE_AFTER_REQUEST_MS)));
}
