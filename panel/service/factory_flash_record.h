// factory_flash_record.h - the factory record the serial-number dialog
// writes into flash ("/dev/mtd2" at FACTORY_FLASH_OFFSET).
//
// The record's contents come from this one function, kept in a file of its
// own so that a panel build whose record differs (the older build keeps no
// driver IC type) replaces only this file, not the dialog.
#ifndef TAVOLIN_FACTORY_FLASH_RECORD_H
#define TAVOLIN_FACTORY_FLASH_RECORD_H

#include <QByteArray>
#include <QString>

#include "factory_records.h"

// The FACTORY_FLASH_SIZE bytes of the record for `serial` and the two flags
// of `copy`: "sn:" + the serial in UTF-8 + a line feed, cut to
// FACTORY_SERIAL_LEN bytes (a serial of 23 bytes fills the field exactly;
// a longer one loses its line feed and its end), then the black-mark ADC
// flag and the driver IC type, zeros after. The serial text goes into `copy`
// too, so that the program shows the new serial without a restart.
QByteArray MakeFactoryFlashRecord(const QString& serial, _factory_flash_head_& copy);

#endif  // TAVOLIN_FACTORY_FLASH_RECORD_H
