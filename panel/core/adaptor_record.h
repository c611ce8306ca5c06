// adaptor_record.h - what the wired-adapter blocks of the Ukt screen and of
// the older build's classic screen read alike: the adapter an interface
// record names, its address texts, the dotted-address validator of the
// address fields, and the panel's own "eth0" interfaces.
#ifndef TAVOLIN_ADAPTOR_RECORD_H
#define TAVOLIN_ADAPTOR_RECORD_H

#include <QList>
#include <QNetworkInterface>
#include <QString>

#include <cstddef>
#include <cstdint>

#include "protocol_records.h"

class QObject;
class QRegularExpressionValidator;

constexpr size_t IFACE_ADDRESS_FIELD = sizeof(_Interface_Settings_::IpAddress);
static_assert(sizeof(_Interface_Settings_::SubnetMask) == IFACE_ADDRESS_FIELD &&
                  sizeof(_Interface_Settings_::Gateway) == IFACE_ADDRESS_FIELD,
              "the three address fields share one size");

// "none", "wlan0" or "eth0" for the record's interface value 0, 1 or 2; a
// null string for any other value.
QString AdaptorOfIface(uint8_t iface);

// An address field of the record. The print server may fill all 16 bytes
// without a terminating zero: the text ends there, not in the next field.
QString IfaceAddressText(const char (&field)[IFACE_ADDRESS_FIELD]);

// "^O.O.O.O$" with O one group 0..255; the separators are the pattern's
// any-character dot, as the network settings screen has them.
QRegularExpressionValidator* NewIpAddressValidator(QObject* parent);

// The system's interfaces named "eth0".
QList<QNetworkInterface> WiredInterfaces();

#endif  // TAVOLIN_ADAPTOR_RECORD_H
