// The factory records: the flash record's copy in the settings store, and
// the file of factory default positions.
#include "settings_app.h"

#include "record_file.h"
#include "tavo_path.h"

#include <QDebug>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Reads up to count bytes at offset; MTD partitions are character devices,
// so the file is read with plain calls rather than through QFile.
int readAt(const QString &logical, off_t offset, char *buffer, int count)
{
    const int fd = ::open(tavo::nativePath(logical).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    int total = -1;
    if (::lseek(fd, offset, SEEK_SET) == offset) {
        total = 0;
        while (total < count) {
            const ssize_t n = ::read(fd, buffer + total, size_t(count - total));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            total += int(n);
        }
    }
    ::close(fd);
    return total;
}

const char kRule[] = "==================================================";

}  // namespace

void settings_app::FactorySettings_load()
{
    _factory_flash_info_ record;
    std::memset(&record, 0, sizeof(record));
    const int count = readAt(QStringLiteral(FACTORY_FLASH_DEVICE), FACTORY_FLASH_OFFSET,
                             reinterpret_cast<char *>(&record), int(sizeof(record)));
    qDebug("[APP][INFO]%s:  read length = %d", __FUNCTION__, count);

    if (KeyProfile() == SETTINGS_PROFILE_OLDER) {
        // The older copy is the serial text and the black-mark flag (bytes
        // 0..27); it has no driver IC byte. A failed or short read leaves it
        // zero rather than half a record.
        std::memset(&m_FactoryFlash, 0, sizeof(m_FactoryFlash));
        if (count >= FACTORY_FLASH_OLDER_HEAD_LEN)
            std::memcpy(&m_FactoryFlash, &record.head, FACTORY_FLASH_OLDER_HEAD_LEN);
        return;
    }

    // A partition that cannot be read leaves the members as they were.
    if (count >= FACTORY_FLASH_HEAD_LEN)
        m_FactoryFlash = record.head;

    qDebug("[RIR][INFO]%s: %s", __FUNCTION__, kRule);
    qDebug("[RIR][INFO]%s: Flash Memory Information", __FUNCTION__);
    qDebug("[RIR][INFO]%s: Serial :  %s", __FUNCTION__, qPrintable(SerialText()));
    qDebug("[RIR][INFO]%s: BM ADC Enabled : %d", __FUNCTION__, m_FactoryFlash.bm_adc);
    qDebug("[RIR][INFO]%s: Driver IC Type : %d", __FUNCTION__, m_FactoryFlash.driver_ic);
    qDebug("[RIR][INFO]%s: %s", __FUNCTION__, kRule);
}

int ReadFactoryInfo(_factory_setting_file_ *record)
{
    QFile file(tavo::path(QStringLiteral(FACTORY_SETTING_FILE)));
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug("[RIR][ERROR]%s: Failed to create file:%s", __FUNCTION__, FACTORY_SETTING_FILE);
        return -1;
    }
    const qint64 n = file.read(reinterpret_cast<char *>(record), FACTORY_SETTING_SIZE);
    file.close();
    if (n != FACTORY_SETTING_SIZE) {
        qDebug("[RIR][ERROR]%s: Failed to read, Check Configuartion File!", __FUNCTION__);
        return -2;
    }

    qDebug("[RIR][INFO]%s: %s", __FUNCTION__, kRule);
    qDebug("[RIR][INFO]%s: Factory Default Configuration", __FUNCTION__);
    qDebug("[RIR][INFO]%s: Version : %d", __FUNCTION__, record->iVersion);
    qDebug("[RIR][INFO]%s: Size  : %d, Current st Size : %d", __FUNCTION__, record->iSize,
           FACTORY_SETTING_SIZE);

    if (record->iSize != FACTORY_SETTING_SIZE || record->iVersion != FACTORY_SETTING_VERSION) {
        qDebug("[RIR][ERROR]%s: Failed to read, version is different File Ver(%d) != CurrentVer(%d)",
               __FUNCTION__, record->iVersion, FACTORY_SETTING_VERSION);
        return -3;
    }
    return 0;
}

int SaveFactoryInfo(const _factory_setting_file_ *record)
{
    const QString logical = QStringLiteral(FACTORY_SETTING_FILE);
    QFile file(tavo::path(logical));
    if (!file.open(QIODevice::ReadWrite)) {  // created when missing, never truncated
        qDebug("[RIR][ERROR]%s: Failed to create file:%s", __FUNCTION__, FACTORY_SETTING_FILE);
        return -1;
    }
    file.close();
    // The positions go over the file's first 36 bytes; a longer file keeps the rest.
    const QByteArray bytes(reinterpret_cast<const char *>(record), FACTORY_SETTING_SIZE);
    if (!tavo::replaceFileHead(logical, bytes)) {
        qDebug("[RIR][ERROR]%s: Failed to write %s", __FUNCTION__, FACTORY_SETTING_FILE);
        return -2;
    }
    qDebug("[RIR][INFO]%s: Save FactoryInfo... OK", __FUNCTION__);
    return 0;
}
