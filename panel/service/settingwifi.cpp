#include "settingwifi.h"

#include "cplaceholderscreen.h"

SettingWifi::SettingWifi(QWidget* parent) : QDialog(parent)
{
    SetUpPlaceholderScreen(*this, QStringLiteral("Wi-Fi"), QSize(600, 600));
}
