// The older ballot window's menu buttons: the system menu is a settings icon
// in the top right corner with the ballot menu beside it, and neither opens
// while the printer prints.
#include "dialog_qal_vote.h"

#include <QIcon>

#include "ui_dialog_qal_vote.h"

namespace {

constexpr int ICON_SIDE = 70;

}  // namespace

void Dialog_qal_vote::SetUpMenuButtons()
{
    Q_INIT_RESOURCE(panel_classic);
    ui->btnFWUpdate->setText(QString());
    ui->btnFWUpdate->setIcon(QIcon(QStringLiteral(":/img/settings_icon.png")));
    ui->btnFWUpdate->setIconSize(QSize(ICON_SIDE, ICON_SIDE));
    ui->btnFWUpdate->setGeometry(919, 10, 91, 80);
    ui->btnMenu->setGeometry(670, 10, 231, 81);
}

void Dialog_qal_vote::ApplyPrintingButtonRule(bool printing)
{
    ui->btnMenu->setEnabled(!printing);
    ui->btnFWUpdate->setEnabled(!printing);
}
