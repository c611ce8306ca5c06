#include "dialog_setting_network.h"

#include "cplaceholderscreen.h"

Dialog_setting_network::Dialog_setting_network(QWidget* parent) : QDialog(parent)
{
    SetUpPlaceholderScreen(*this, QStringLiteral("Network Settings"));
}
