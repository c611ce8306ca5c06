// The older ballot menu's sixth button: the ink replacement, which uncaps the
// pen for an exchange and caps it again on the next press.
#include "dialog_qal_menu.h"

#include <QPushButton>

#include "ctavoprinter.h"
#include "ui_dialog_qal_menu.h"

namespace {

constexpr int CARTRIDGE_UNCAP = 0;
constexpr int CARTRIDGE_CAP = 1;

}  // namespace

void dialog_qal_menu::SetUpExtraButtons()
{
    m_bInkReplacement = false;
    ui->btnInkReplacement->setText(tr("잉크 교체"));
    connect(ui->btnInkReplacement, &QPushButton::clicked, this, &dialog_qal_menu::on_btnInkReplacement_clicked);
}

void dialog_qal_menu::on_btnInkReplacement_clicked()
{
    // No reply is waited for: the ballot screen's status poll shows the pen.
    m_bInkReplacement = !m_bInkReplacement;
    if (m_bInkReplacement) {
        ui->btnInkReplacement->setText(tr("잉크 설치"));
        g_PtrCtrl->CartridgeChange(CARTRIDGE_UNCAP);
    } else {
        ui->btnInkReplacement->setText(tr("잉크 교체"));
        g_PtrCtrl->CartridgeChange(CARTRIDGE_CAP);
    }
}
