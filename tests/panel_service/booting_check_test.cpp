// The booting check: the three modules by the whole first field of
// "/proc/modules", the print server by a ps stand-in under the root, the
// kernel's build date from a uname stand-in.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include <functional>

#include "bootingcheck.h"
#include "tavo_path.h"

namespace {

class BootingCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QFile::remove(tavo::path(QStringLiteral("/proc/modules")));
        QFile::remove(tavo::path(QStringLiteral("/bin/ps")));
        m_Uname = BootingCheck::s_Uname;
        BootingCheck::s_Uname = [](QString* v) {
            *v = QStringLiteral("#1 SMP PREEMPT Mon Jun 1 09:00:00 UTC 2020");
            return true;
        };
    }
    void TearDown() override { BootingCheck::s_Uname = m_Uname; }

    // Writes under the tavo root, creating the parent directory. `executable` adds the owner's
    // execute bit so the file can run as ps.
    static void WriteFile(const QString& logical, const QByteArray& bytes, bool executable = false)
    {
        const QString file = tavo::path(logical);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        if (executable)
            f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    static QString Label(BootingCheck& screen, const char* name)
    {
        return screen.findChild<QLabel*>(QString::fromLatin1(name))->text();
    }
    static QStringList Modules(BootingCheck& screen)
    {
        // Label order: mechdrive, printer_dev, hp_inkjet.
        return {Label(screen, "EncModLabel"), Label(screen, "PrinetrModLabel"), Label(screen, "HpModLabel")};
    }

    std::function<bool(QString*)> m_Uname;
};

TEST_F(BootingCheckTest, AModuleCountsOnlyWhenTheFirstFieldIsItsWholeName)
{
    struct Case {
        const char* modules;   // nullptr: no file
        QStringList shown;
    };
    // With no file, the labels keep their form text. An empty file marks all three Fail. A longer
    // name, a different case, a leading character or a name in a later field does not count. A
    // blank line, or a last line with no newline, does not stop a match.
    const Case cases[] = {
        {nullptr, {"TextLabel", "TextLabel", "TextLabel"}},
        {"", {"mechdrive : Fail", "printer_dev : Fail", "hp_inkjet : Fail"}},
        {"mechdrive_x 16384 0 - Live 0xbf000000\n", {"mechdrive : Fail", "printer_dev : Fail", "hp_inkjet : Fail"}},
        {"printer_dev 20480 0 - Live 0xbf010000\n\nmechdrive 65536 1 - Live 0xbf020000\n"
         "hp_inkjet 32768 1 mechdrive, Live 0xbf030000\n",
         {"mechdrive : OK", "printer_dev : OK", "hp_inkjet : OK"}},
        {"xhp_inkjet 1 0 - Live 0x0\nMechdrive 1 0 - Live 0x0\nad8801 1 0 - Live 0x0 printer_dev\n",
         {"mechdrive : Fail", "printer_dev : Fail", "hp_inkjet : Fail"}},
        {"hp_inkjet 1 0 - Live 0x0", {"mechdrive : Fail", "printer_dev : Fail", "hp_inkjet : OK"}},
    };
    for (const Case& c : cases) {
        QFile::remove(tavo::path(QStringLiteral("/proc/modules")));
        if (c.modules != nullptr)
            WriteFile(QStringLiteral("/proc/modules"), QByteArray(c.modules));
        BootingCheck screen(nullptr);
        EXPECT_EQ(Modules(screen), c.shown) << (c.modules != nullptr ? c.modules : "(no file)");
    }
}

TEST_F(BootingCheckTest, TheServerIsOkWhenPsListsAPrintcoredLine)
{
    {
        // No ps under the root: the call is only recorded, with no output.
        BootingCheck screen(nullptr);
        EXPECT_EQ(Label(screen, "TcpServerProcLabel"), QStringLiteral("Server : Fail"));
    }
    // This ps lists no printcored line, so the server label stays Fail.
    WriteFile(QStringLiteral("/bin/ps"), "#!/bin/sh\necho '  PID TTY          TIME CMD'\necho '    1 ?  00:00:01 init'\n",
              true);
    {
        BootingCheck screen(nullptr);
        EXPECT_EQ(Label(screen, "TcpServerProcLabel"), QStringLiteral("Server : Fail"));
    }
    WriteFile(QStringLiteral("/bin/ps"),
              "#!/bin/sh\n[ \"$1\" = -e ] || exit 1\necho '    1 ?  00:00:01 init'\necho '  412 ?  00:03:10 printcored'\n",
              true);
    {
        BootingCheck screen(nullptr);
        EXPECT_EQ(Label(screen, "TcpServerProcLabel"), QStringLiteral("Server : OK"));
    }
}

TEST_F(BootingCheckTest, TheVersionIsTheBuildDateAfterPreemptOrEmpty)
{
    struct Case {
        bool ok;
        const char* version;
        const char* shown;
    };
    // The shown text is the rest after the standalone PREEMPT marker, plus a tab. Nothing after
    // it, or no marker at all, shows nothing, and PREEMPT_DYNAMIC is not taken as the marker. A
    // failing hook shows nothing even when its text has a date.
    const Case cases[] = {
        {true, "#1 SMP PREEMPT Tue Mar 3 10:00:00 KST 2020", "Version : Tue Mar 3 10:00:00 KST 2020\t"},
        {true, "#1 SMP PREEMPT ", ""},
        {true, "#1 SMP PREEMPT", ""},
        {true, "#1 SMP Tue Mar 3 10:00:00 KST 2020", ""},
        {true, "#2 SMP PREEMPT_DYNAMIC PREEMPT x", "Version : x\t"},
        {false, "#1 SMP PREEMPT Tue Mar 3", ""},
    };
    for (const Case& c : cases) {
        // `c` is copied into the hook, so the hook does not depend on the loop's reference.
        BootingCheck::s_Uname = [c](QString* v) {
            *v = QString::fromLatin1(c.version);
            return c.ok;
        };
        BootingCheck screen(nullptr);
        EXPECT_EQ(Label(screen, "VersionLabel"), QString::fromLatin1(c.shown)) << c.version;
    }
}

TEST_F(BootingCheckTest, TheFormIsAFullScreenDialogWithItsCloseButton)
{
    BootingCheck screen(nullptr);
    EXPECT_EQ(screen.size(), QSize(1024, 600));
    EXPECT_EQ(screen.windowTitle(), QStringLiteral("Dialog"));
    auto* close = screen.findChild<QPushButton*>(QStringLiteral("pushButton"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), QStringLiteral("CLOSE"));
    // The dialog is shown first so the check that Close hides it means something.
    screen.show();
    close->click();
    EXPECT_FALSE(screen.isVisible());
}

}  // namespace
