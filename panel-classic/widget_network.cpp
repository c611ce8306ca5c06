// The network block of the classic main screen's tab 5: the wired adapter,
// DHCP and its three addresses, saved with the printer settings. The block's
// work and the operator's entries are CWiredNetworkBlock's (the fields saved
// as UTF-8); the screen's own part is the refusal of a typed address, a plain
// box.
#include <QCoreApplication>

#include "message_box.h"
#include "ui_widget.h"
#include "widget.h"

namespace {

const char kValueInvalid[] = "Value is Invalied!";

}  // namespace

void Widget::BindNetworkBlock()
{
    WiredNetworkEntry entry;
    entry.refuse = [](QLineEdit*) { RunPlainMessage(QCoreApplication::translate("Widget", kValueInvalid)); };
    m_NetworkBlock.Bind({this, ui->cmbAdaptor, ui->btnDhcp, ui->edtIP, ui->edtSubnet, ui->edtGateway, ui->edtDns,
                         ui->lblDns, ui->btnSave_2},
                        entry);
}
