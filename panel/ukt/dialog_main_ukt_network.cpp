// The Ukt screen's network block on the system tab: the wired adapter, DHCP
// and its three addresses, and a save button that sends them to the print
// server. The constructor hides the whole block and nothing shows it again;
// its refresh still runs at every activation of the system tab, from the
// link's copy of the interface records. The block's work is
// CWiredNetworkBlock's; the screen keeps its entries and the address pad,
// whose refusal is this screen's own box.
#include "cconfignetwork.h"
#include "cuilanguage.h"
#include "dialog_main_ukt.h"
#include "message_box.h"
#include "numkeydialog.h"
#include "ui_dialog_main_ukt.h"

namespace {

constexpr unsigned int TEXT_VALUE_INVALID = 62;

}  // namespace

// ---- the block (wired_network_block.cpp) ----------------------------------------------

void dialog_main_ukt::BindNetworkBlock()
{
    m_NetworkBlock.Bind({this, ui->cmbAdaptor, ui->btnDhcp, ui->edtIP, ui->edtSubnet, ui->edtGateway, ui->edtDns,
                         ui->lblDns});
}

void dialog_main_ukt::RefreshNetworkBlock()
{
    m_NetworkBlock.Refresh();
}

void dialog_main_ukt::select_item(int iSel)
{
    m_NetworkBlock.select_item(iSel);
}

void dialog_main_ukt::update_network_adaptor_info()
{
    m_NetworkBlock.update_network_adaptor_info();
}

void dialog_main_ukt::update_network_adaptor_info_detail()
{
    m_NetworkBlock.update_network_adaptor_info_detail();
}

void dialog_main_ukt::ctrls_enabled(bool enable)
{
    m_NetworkBlock.ctrls_enabled(enable);
}

// ---- operator -----------------------------------------------------------------------

void dialog_main_ukt::on_cmbAdaptor_currentIndexChanged(const QString& text)
{
    m_NetworkBlock.AdaptorChanged(text);
}

void dialog_main_ukt::on_btnDhcp_toggled(bool checked)
{
    m_NetworkBlock.DhcpToggled(checked);
}

void dialog_main_ukt::EditAddress(QLineEdit* field, bool informative)
{
    const QString kept = field->text();
    numkeyDialog pad(this);
    pad.setLineEdit(field);
    pad.exec();
    const QByteArray entered = field->text().toLatin1();
    if (!IsAvailableIP(entered.constData())) {
        StyledBox how;
        how.informative = informative;
        how.parent = this;
        RunStyledMessage(LargeBoxText(CUILanguage::get_gui_str(TEXT_VALUE_INVALID)), how);
        field->setText(kept);
    }
    field->activateWindow();
}

void dialog_main_ukt::run_keyboard_lineEdit5()
{
    EditAddress(ui->edtIP, true);
}

void dialog_main_ukt::run_keyboard_lineEdit6()
{
    EditAddress(ui->edtSubnet, false);
}

void dialog_main_ukt::run_keyboard_lineEdit7()
{
    EditAddress(ui->edtGateway, false);
}

void dialog_main_ukt::run_keyboard_lineEdit8()
{
    EditOnPad(ui->edtDns);
}

void dialog_main_ukt::on_btnSave_2_clicked()
{
    m_NetworkBlock.Save();
}
