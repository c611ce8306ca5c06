// The network block of the classic main screen's tab 5: the wired adapter,
// DHCP and its three addresses, saved with the printer settings. The block's
// work is CWiredNetworkBlock's (the fields saved as UTF-8); the screen keeps
// its entries and the address pad, whose refusal is a plain box.
#include <QCoreApplication>

#include "cconfignetwork.h"
#include "message_box.h"
#include "numkeydialog.h"
#include "ui_widget.h"
#include "widget.h"

namespace {

const char kValueInvalid[] = "Value is Invalied!";

}  // namespace

// ---- the block (wired_network_block.cpp) ----------------------------------------------

void Widget::BindNetworkBlock()
{
    m_NetworkBlock.Bind({this, ui->cmbAdaptor, ui->btnDhcp, ui->edtIP, ui->edtSubnet, ui->edtGateway, ui->edtDns,
                         ui->lblDns});
}

void Widget::RefreshNetworkBlock()
{
    m_NetworkBlock.Refresh();
}

void Widget::select_item(int iSel)
{
    m_NetworkBlock.select_item(iSel);
}

void Widget::update_network_adaptor_info()
{
    m_NetworkBlock.update_network_adaptor_info();
}

void Widget::update_network_adaptor_info_detail()
{
    m_NetworkBlock.update_network_adaptor_info_detail();
}

void Widget::ctrls_enabled(bool enable)
{
    m_NetworkBlock.ctrls_enabled(enable);
}

// ---- operator -----------------------------------------------------------------------------

void Widget::on_cmbAdaptor_currentIndexChanged(const QString& text)
{
    m_NetworkBlock.AdaptorChanged(text);
}

void Widget::on_btnDhcp_toggled(bool checked)
{
    m_NetworkBlock.DhcpToggled(checked);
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
    m_NetworkBlock.Save();
}
