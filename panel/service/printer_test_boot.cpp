// The boot loader upgrade of the factory test hub: a "*boot.bin" file from
// the first USB stick that holds one, written over the whole boot partition.
#include "printer_test.h"

#include <QFile>

#include <unistd.h>

#include "ctrl_mtd.h"
#include "message_box.h"
#include "tavo_path.h"
#include "usb_path.h"

namespace {

constexpr int BOOT_PARTITION = 0;
// Erased flash: what the partition holds past the end of the image.
constexpr char ERASED = '\xFF';

const char kNoFileOrStick[] = "<font size = 15> No Such File or Memory Stick </font>";
const char kNoFile[] = "<font size = 15> No Such File </font>";
const char kSaveFailed[] = "<font size = 15> Save Failed </font>";
const char kSaveDone[] = "<font size = 15> Save Done </font>";

// Erases and writes the whole boot partition with `image`, padded with
// erased bytes or cut to the partition's size; false when the partition
// cannot be opened or sized, or the erase or the write fails.
bool WriteBootPartition(QByteArray image)
{
    ctrl_mtd flash;
    if (flash.MtdOpen(BOOT_PARTITION) < 0) {
        qWarning("[APP][ERROR]%s: can not open the boot partition", "WriteBootPartition");
        return false;
    }
    const unsigned size = flash.Geometry().size;
    if (size == 0) {
        qWarning("[APP][ERROR]%s: the boot partition has no size", "WriteBootPartition");
        flash.MtdClose();
        return false;
    }
    if (static_cast<unsigned>(image.size()) > size)
        image.truncate(static_cast<int>(size));
    else
        image.append(QByteArray(static_cast<int>(size) - image.size(), ERASED));

    bool done = flash.MtdErase(0, size) == 1;
    if (!done)
        qWarning("[APP][ERROR]%s: erase of %u bytes failed", "WriteBootPartition", size);
    else if (flash.MtdWrite(0, size, image.constData()) != static_cast<int>(size)) {
        qWarning("[APP][ERROR]%s: write of %u bytes failed", "WriteBootPartition", size);
        done = false;
    }
    flash.MtdClose();
    ::sync();
    return done;
}

}  // namespace

int printer_test::FindBootloaderFile(QString& path)
{
    const UsbMountWalk walk = WalkUsbMounts([&path](const QString& mount) {
        qInfo("parts : %s", qPrintable(mount));
        for (const QString& name : UsbFolderFiles(mount, QStringLiteral("*.bin"))) {
            qInfo("%s", qPrintable(name));
            if (name.toLower().contains(QLatin1String("boot.bin"))) {
                path = QStringLiteral("%1/%2").arg(mount, name);
                return true;
            }
        }
        return false;
    });
    if (walk.bStopped)
        return 1;
    return walk.iSticks > 0 ? 0 : -1;
}

void printer_test::on_btBootUpgrade_clicked()
{
    QString file;
    const int found = FindBootloaderFile(file);
    auto show = [](const char* text) {
        StyledBox how;
        how.style = kSmallMessageBoxStyle;
        RunStyledMessage(QString::fromLatin1(text), how);
    };
    if (found != 1) {
        show(kNoFileOrStick);
        return;
    }
    QFile source(tavo::path(file));
    if (!source.open(QIODevice::ReadOnly)) {
        show(kNoFile);
        return;
    }
    const QByteArray image = source.readAll();
    source.close();
    show(WriteBootPartition(image) ? kSaveDone : kSaveFailed);
}
