/*
 * Turns a serial into the bytes of a zeroed factory record whose head is the caller's copy, after
 * the serial text has been written into that copy.
 */
#include "factory_flash_record.h"

#include <cstring>

QByteArray MakeFactoryFlashRecord(const QString& serial, _factory_flash_head_& copy)
{
    QByteArray utf8 = serial.toUtf8();
    // The text ends at a zero byte, as a C string would.
    const int zero = utf8.indexOf('\0');
    if (zero >= 0)
        utf8.truncate(zero);
    const QByteArray text = (QByteArrayLiteral("sn:") + utf8 + '\n').left(FACTORY_SERIAL_LEN);

    // Zeroing first leaves the field's tail zero when the text is shorter.
    std::memset(copy.serial, 0, sizeof copy.serial);
    std::memcpy(copy.serial, text.constData(), static_cast<size_t>(text.size()));

    _factory_flash_info_ record;
    std::memset(&record, 0, sizeof record);
    record.head = copy;
    return QByteArray(reinterpret_cast<const char*>(&record), sizeof record);
}
