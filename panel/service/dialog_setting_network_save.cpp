// SAVE of the network settings screen, in a file of its own so that appUkt
// can build its own variant (panel-classic/).
#include "dialog_setting_network.h"

#include <QDebug>

void Dialog_setting_network::on_btnSave_clicked()
{
    // "none" is sent as well: interface 0, DHCP, no addresses.
    if (m_strAdaptor.contains(QLatin1String("none")))
        qDebug("[APP][INFO]%s:  Adaptor selected none", __func__);
    SaveSettings();
}
