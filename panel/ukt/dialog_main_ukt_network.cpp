// The Ukt screen's network block on the system tab: the wired adapter, DHCP
// and its three addresses, and a save button that sends them to the print
// server. The constructor hides the whole block and nothing shows it again;
// its refresh still runs at every activation of the system tab, from the
// link's copy of the interface records. The block's work and the operator's
// entries are CWiredNetworkBlock's; the screen's own part is the refusal of a
// typed address, this screen's box, and the field made active again after
// its pad.
#include "cuilanguage.h"
#include "dialog_main_ukt.h"
#include "message_box.h"
#include "ui_dialog_main_ukt.h"

namespace {

constexpr unsigned int TEXT_VALUE_INVALID = 62;

}  // namespace

void dialog_main_ukt::BindNetworkBlock()
{
    WiredNetworkEntry entry;
    entry.refuse = [this](QLineEdit* field) {
        StyledBox how;
        how.informative = field == ui->edtIP;
        how.parent = this;
        RunStyledMessage(LargeBoxText(CUILanguage::get_gui_str(TEXT_VALUE_INVALID)), how);
    };
    entry.reactivateField = true;
    m_NetworkBlock.Bind({this, ui->cmbAdaptor, ui->btnDhcp, ui->edtIP, ui->edtSubnet, ui->edtGateway, ui->edtDns,
                         ui->lblDns, ui->btnSave_2},
                        entry);
}
