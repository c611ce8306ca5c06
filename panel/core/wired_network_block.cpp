#include "wired_network_block.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QThread>

#include <algorithm>
#include <cstring>

#include "adaptor_record.h"
#include "cconfignetwork.h"
#include "cpaneltime.h"
#include "ctavoprinter.h"
#include "numkeydialog.h"
#include "ukt_adaptor_stanza.h"
#include "vorellineedit.h"

namespace {

const char kAdaptorNone[] = "none";
const char kAdaptorEth[] = "eth0";
const char kAdaptorWifi[] = "wlan0";
const char kNoAddress[] = "0.0.0.0";

// cmbAdaptor's entries; "wlan0" only while the printer's record names Wi-Fi.
constexpr int ENTRY_NONE = 0;
constexpr int ENTRY_ETH = 1;
constexpr int ENTRY_WIFI = 2;

// Save: the wait before the interface records are asked for again, and after.
constexpr qint64 SAVE_SETTLE_MS = 2000;
constexpr qint64 SAVE_AFTER_REQUEST_MS = 1000;

// The field's bytes into the record, cut to the field (a 16-byte text keeps
// no terminating zero).
void SetFieldBytes(char (&field)[IFACE_ADDRESS_FIELD], const QByteArray& bytes)
{
    std::memset(field, 0, IFACE_ADDRESS_FIELD);
    std::memcpy(field, bytes.constData(), std::min(static_cast<size_t>(bytes.size()), IFACE_ADDRESS_FIELD));
}

}  // namespace

QList<QLineEdit*> CWiredNetworkBlock::Fields() const
{
    return {m_W.ip, m_W.subnet, m_W.gateway, m_W.dns};
}

void CWiredNetworkBlock::Bind(const WiredNetworkWidgets& widgets, const WiredNetworkEntry& entry)
{
    m_W = widgets;
    m_Entry = entry;
    QObject* owner = m_W.owner;
    QComboBox* adaptor = m_W.adaptor;
    QObject::connect(adaptor, QOverload<int>::of(&QComboBox::currentIndexChanged), owner,
                     [this, adaptor](int index) { AdaptorChanged(adaptor->itemText(index)); });
    QObject::connect(m_W.dhcp, &QPushButton::toggled, owner, [this](bool checked) { DhcpToggled(checked); });
    QObject::connect(m_W.save, &QPushButton::clicked, owner, [this] { Save(); });
    for (QLineEdit* field : Fields()) {
        auto* touched = qobject_cast<vorelLineEdit*>(field);
        if (touched == nullptr)
            continue;
        const bool check = field != m_W.dns;
        QObject::connect(touched, &vorelLineEdit::clicked, owner, [this, field, check] { EditAddress(field, check); });
    }
}

// ---- refresh ------------------------------------------------------------------------

void CWiredNetworkBlock::Refresh()
{
    m_strAdaptorName = QString::fromLatin1(kAdaptorNone);
    m_W.dns->hide();
    m_W.dnsLabel->hide();
    if (m_pIpValidator == nullptr)
        m_pIpValidator = NewIpAddressValidator(m_W.owner);
    for (QLineEdit* field : Fields())
        field->setValidator(m_pIpValidator);

    if (g_PtrCtrl != nullptr) {
        g_PtrCtrl->ReadMirror([this](const CTavoMirror& mirror) {
            m_IFSettings = mirror.m_IFSettings;
            m_WiFiSettings = mirror.m_WiFiSettings;
        });
    }
    // Emptying and filling the choice runs its handler at each change of the
    // current entry, as a change by the operator would. A printer on Wi-Fi
    // is shown on "wlan0" with its own addresses, not as an unset "eth0".
    m_W.adaptor->clear();
    m_W.adaptor->addItem(QString::fromLatin1(kAdaptorNone));
    m_W.adaptor->addItem(QString::fromLatin1(kAdaptorEth));
    if (m_IFSettings.IfaceSelected == IFACE_WIFI)
        m_W.adaptor->addItem(QString::fromLatin1(kAdaptorWifi));
    select_item(m_IFSettings.IfaceSelected);
    update_network_adaptor_info();
    update_network_adaptor_info_detail();
}

void CWiredNetworkBlock::select_item(int iSel)
{
    qInfo("[RIR][INFO]%s: iSel = %d", "select_item", iSel);
    // Wi-Fi shows "wlan0" when the choice has it, eth0's 2 shows eth0;
    // values the record should not hold show "none" rather than no entry.
    int entry = ENTRY_NONE;
    if (iSel == IFACE_ETHERNET)
        entry = ENTRY_ETH;
    else if (iSel == IFACE_WIFI)
        entry = m_W.adaptor->count() > ENTRY_WIFI ? ENTRY_WIFI : ENTRY_ETH;
    m_W.adaptor->setCurrentIndex(entry);
}

void CWiredNetworkBlock::update_network_adaptor_info()
{
    m_EthInterfaces = WiredInterfaces();
    m_bEthFound = !m_EthInterfaces.isEmpty();
}

void CWiredNetworkBlock::update_network_adaptor_info_detail()
{
    const char* const fn = "update_network_adaptor_info_detail";
    const QString adaptor = m_strAdaptorName;
    // The choice is being emptied: no adapter, nothing to show. An empty name
    // would match every stanza of the file.
    if (adaptor.isEmpty())
        return;
    if (adaptor == QLatin1String(kAdaptorNone)) {
        m_W.dhcp->setEnabled(false);
        ctrls_enabled(false);
        for (QLineEdit* field : Fields())
            field->setText(QString::fromLatin1(kNoAddress));
        return;
    }

    const QString recorded = AdaptorOfIface(m_IFSettings.IfaceSelected);
    if (!recorded.isNull() && m_W.adaptor->currentText() == recorded) {
        // The Wi-Fi addresses are set in the network settings: shown here,
        // not edited.
        const bool wired = adaptor != QLatin1String(kAdaptorWifi);
        m_W.dhcp->setChecked(m_IFSettings.Dhcp == 1);
        m_W.dhcp->setEnabled(wired);
        ctrls_enabled(wired && m_IFSettings.Dhcp != 1);
        m_W.ip->setText(IfaceAddressText(m_IFSettings.IpAddress));
        m_W.subnet->setText(IfaceAddressText(m_IFSettings.SubnetMask));
        m_W.gateway->setText(IfaceAddressText(m_IFSettings.Gateway));
        return;
    }

    // Another adapter: its stanza in the system's file says how it is set up.
    // What another adapter showed before is not this one's.
    for (QLineEdit* field : Fields())
        field->setText(QString::fromLatin1(kNoAddress));
    const QByteArray name = adaptor.toLatin1();
    g_ConfigNetwork.set_ifname(name.constData());
    const UktStanza stanza = FindAdaptorStanza(adaptor, fn);
    switch (stanza.kind) {
    case UKT_STANZA_STATIC:
    case UKT_STANZA_DHCP: {
        const bool dhcp = stanza.kind == UKT_STANZA_DHCP;
        m_W.dhcp->setChecked(dhcp);
        m_W.dhcp->setEnabled(true);
        ctrls_enabled(!dhcp);
        g_ConfigNetwork.load_network_config();
        m_W.ip->setText(QString::fromLatin1(g_ConfigNetwork.ip));
        m_W.subnet->setText(QString::fromLatin1(g_ConfigNetwork.subnet));
        m_W.gateway->setText(QString::fromLatin1(g_ConfigNetwork.gateway));
        return;
    }
    case UKT_STANZA_UNKNOWN:
        qWarning("[APP][ERROR]%s: Unknown Settings : %s ", fn, qPrintable(stanza.line));
        m_W.dhcp->setChecked(true);
        m_W.dhcp->setEnabled(false);
        ctrls_enabled(false);
        return;
    case UKT_STANZA_NO_FILE:
    case UKT_STANZA_MISSING:
        break;
    }
    qWarning("[APP][ERROR]%s: - Can not find Adaptor Information %s ", fn, name.constData());
    if (adaptor == QLatin1String(kAdaptorEth)) {
        m_W.dhcp->setEnabled(true);
        ctrls_enabled(true);
    }
}

void CWiredNetworkBlock::ctrls_enabled(bool enable)
{
    for (QLineEdit* field : Fields())
        field->setEnabled(enable);
}

// ---- operator -----------------------------------------------------------------------

void CWiredNetworkBlock::AdaptorChanged(const QString& text)
{
    m_strAdaptorName = text;
    qInfo("[APP][INFO]%s:  %s ", "on_cmbAdaptor_currentIndexChanged", qPrintable(text));
    update_network_adaptor_info_detail();
}

void CWiredNetworkBlock::DhcpToggled(bool checked)
{
    qInfo("[APP][INFO]%s: toogle button clicked %d", "on_btnDhcp_toggled", checked ? 1 : 0);
    // With DHCP on, the addresses are the server's to give.
    ctrls_enabled(!checked);
}

void CWiredNetworkBlock::EditAddress(QLineEdit* field, bool check)
{
    const QString kept = field->text();
    {
        numkeyDialog pad(m_W.owner);
        pad.setLineEdit(field);
        pad.exec();
    }
    const QByteArray entered = field->text().toLatin1();
    if (check && !IsAvailableIP(entered.constData())) {
        if (m_Entry.refuse)
            m_Entry.refuse(field);
        field->setText(kept);
    }
    if (m_Entry.reactivateField)
        field->activateWindow();
}

void CWiredNetworkBlock::Save()
{
    const char* const fn = "on_btnSave_2_clicked";
    const _Printer_Settings_ settings = g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings);
    g_PtrCtrl->SetPrinterSettings(&settings);
    if (m_strAdaptorName.contains(QLatin1String(kAdaptorNone))) {
        qInfo("[APP][INFO]%s:  Adaptor selected none", fn);
        return;
    }
    // The block edits the wired adapter; saving with Wi-Fi on show keeps the
    // printer's Wi-Fi as the network settings set it.
    if (m_strAdaptorName == QLatin1String(kAdaptorWifi)) {
        qInfo("[APP][INFO]%s:  Adaptor selected wlan0: kept as set", fn);
        return;
    }

    m_IFSettings.IfaceSelected = m_W.adaptor->currentIndex() == ENTRY_ETH ? IFACE_ETHERNET : IFACE_NONE;
    m_IFSettings.Dhcp = m_W.dhcp->isChecked() ? 1 : 0;
    const auto bytes = [this](const QLineEdit* field) {
        return m_Encoding == FIELDS_UTF8 ? field->text().toUtf8() : field->text().toLatin1();
    };
    SetFieldBytes(m_IFSettings.IpAddress, bytes(m_W.ip));
    SetFieldBytes(m_IFSettings.SubnetMask, bytes(m_W.subnet));
    SetFieldBytes(m_IFSettings.Gateway, bytes(m_W.gateway));
    g_PtrCtrl->SetIFSettings(&m_IFSettings, &m_WiFiSettings);

    // The print server applies the settings meanwhile; the screen waits and
    // takes nothing, then asks for the records it now holds. The reply shows
    // at the next activation of the tab.
    QThread::msleep(static_cast<unsigned long>(CPanelTime::Ms(SAVE_SETTLE_MS)));
    g_PtrCtrl->GetIFSettings();
    QThread::msleep(static_cast<unsigned long>(CPanelTime::Ms(SAVE_AFTER_REQUEST_MS)));
}
