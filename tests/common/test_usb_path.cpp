// The USB stick search through "/etc/mtab", shared by the print server's and
// the panel's log save.
#include "usb_path.h"

#include "tavo_test_support.h"

#include <QDir>

namespace {

const auto *const s_env = ::testing::AddGlobalTestEnvironment(new CQtAppEnvironment);

struct UsbCase {
    const char *name;
    QByteArray mtab;
    QStringList dirs;       // folders that exist under the root
    int result;
    QString path;
};

TEST(GetUsbPath, FindsTheMountedStickUnderRunMedia)
{
    const UsbCase cases[] = {
        {"stick", "/dev/root / ext4 rw 0 0\n/dev/sda1 /run/media/sda1 vfat rw 0 0\n",
         {"/run/media/sda1"}, 1, "/run/media/sda1"},
        {"second disk", "/dev/sdb1 /run/media/sdb1 vfat rw 0 0\n", {"/run/media/sdb1"}, 1,
         "/run/media/sdb1"},
        {"mounted elsewhere", "/dev/sda1 /mnt/usb vfat rw 0 0\n", {"/mnt/usb"}, -1, ""},
        {"mount point missing", "/dev/sda1 /run/media/sda1 vfat rw 0 0\n", {}, -1, ""},
        {"case matters", "/dev/sda1 /run/media/SDA1 vfat rw 0 0\n", {"/run/media/SDA1"}, -1, ""},
        {"empty line ends the search",
         "/dev/root / ext4 rw 0 0\n\n/dev/sda1 /run/media/sda1 vfat rw 0 0\n",
         {"/run/media/sda1"}, -1, ""},
        {"fields split at single blanks", "/dev/sda1  /run/media/sda1 vfat rw 0 0\n",
         {"/run/media/sda1"}, -1, ""},
        {"no trailing newline", "/dev/sda1 /run/media/sda1 vfat rw 0 0", {"/run/media/sda1"}, 1,
         "/run/media/sda1"},
    };
    for (const UsbCase &c : cases) {
        SCOPED_TRACE(c.name);
        CTempRoot root;
        root.write("/etc/mtab", c.mtab);
        for (const QString &d : c.dirs)
            root.mkdir(d);
        QString path = QStringLiteral("unchanged");
        EXPECT_EQ(GetUsbPath(path), c.result);
        EXPECT_EQ(path, c.result == 1 ? c.path : QStringLiteral("unchanged"));
    }

    CTempRoot noMtab;
    QString path;
    EXPECT_EQ(GetUsbPath(path), -1);
}

// A mount table line with a relative mount point names no stick, even when
// the working folder happens to hold a folder of that name.
TEST(GetUsbPath, ARelativeMountPointIsNoStick)
{
    CTempRoot root;
    root.mkdir("/work/x/run/media/sda1");
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(root.file("/work")));
    root.write("/etc/mtab", "/dev/sda1 x/run/media/sda1 vfat rw 0 0\n");
    QString path = QStringLiteral("unchanged");
    EXPECT_EQ(GetUsbPath(path), -1);
    EXPECT_EQ(path, QStringLiteral("unchanged"));
    EXPECT_FALSE(IsOnUsbStick(QStringLiteral("x/run/media/sda1")));
    QDir::setCurrent(before);
}

}  // namespace
