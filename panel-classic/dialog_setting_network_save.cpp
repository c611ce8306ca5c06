// SAVE of the network settings screen as appUkt has it: with "none" selected
// nothing is sent and the screen stays open.
#include "dialog_setting_network.h"

#include <QDebug>

void Dialog_setting_network::on_btnSave_clicked()
{
    if (m_strAdaptor.contains(QLatin1String("none"))) {
        qDebug("[APP][INFO]%s:  Adaptor selected none", __func__);
        return;
    }
    SaveSettings();
}
