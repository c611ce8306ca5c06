// The serial dialog of the older panel build: no driver IC check box, and no
// reload request after a save (the print server reads the record at its next
// start). The record's driver IC type, which appTavolin's dialog sets and the
// print server uses, is not this build's to change: a save keeps the one in
// flash.
#include "save_sn_dialog.h"

#include <QCheckBox>

#include "ctrl_mtd.h"
#include "factory_records.h"
#include "ui_save_sn_dialog.h"

namespace {

constexpr int DRIVER_IC_BYTE = 28;

}  // namespace

void save_sn_dialog::AdaptFormToBuild()
{
    delete ui->chkDriverICType;
    ui->chkDriverICType = nullptr;
}

bool save_sn_dialog::KeepStoredBytes(ctrl_mtd& flash, QByteArray& record)
{
    _factory_flash_head_ stored;
    if (flash.MtdRead(FACTORY_FLASH_OFFSET, sizeof stored, reinterpret_cast<char*>(&stored)) !=
        static_cast<int>(sizeof stored)) {
        qWarning("[APP][ERROR]%s: the factory record can not be read", "KeepStoredBytes");
        return false;
    }
    // Erased flash (no record yet) reads 0xFF: that is no type, and 0 is
    // written in its place.
    const uint8_t driverIc = stored.driver_ic <= 1 ? stored.driver_ic : 0;
    record[DRIVER_IC_BYTE] = static_cast<char>(driverIc);
    return true;
}

bool save_sn_dialog::SaveButtonReloads()
{
    return false;
}
