// The loaders of the settings text files: the ini files of the settings
// store, the firmware version text, the network mode file and the mount
// table's lines (the USB stick's path and the update script on it).
//
// Input: files, each a byte picking the file (modulo 7: vendor.ini,
// vorelcfg.ini, vorelsettings.ini, fw.ini, vorel_fw_info.txt,
// vorel_network.conf, /etc/mtab), a length (u16) and the contents; a file
// given twice takes the later contents, a file not given is absent. The
// root holds a stick at "/run/media/sda1" with an update script and a vorel
// file, so that a mount table can name something that exists.
#include "fuzz_support.h"

#include "cdialog_menu.h"
#include "main_window.h"
#include "settings_app.h"
#include "usb_path.h"
#include "widget.h"

namespace {

const char *const kFiles[] = {
    "/home/root/vendor.ini",
    "/home/root/vorelcfg.ini",
    "/home/root/vorelsettings.ini",
    "/home/root/fw.ini",
    "/home/root/vorel_fw_info.txt",
    "/etc/network/vorel_network.conf",
    "/etc/mtab",
};
const int kFileCount = int(sizeof(kFiles) / sizeof(kFiles[0]));

CFuzzRoot *g_pRoot = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    g_pRoot = FuzzStartWithRoot(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    g_pRoot->reset({"/home/root", "/etc/network", "/run/media/sda1/update"});
    g_pRoot->write("/run/media/sda1/update/Usb_Fs_Copy_Cmd.sh", "#!/bin/sh\n");
    g_pRoot->write("/run/media/sda1/tavo.vorel", "");

    CFuzzInput in(data, size);
    while (!in.empty()) {
        const char *file = kFiles[in.u8() % kFileCount];
        g_pRoot->write(file, in.bytes(in.u16()));
    }

    settings_app s;
    s.Settings_load();
    s.FWInfo_load();
    // What was loaded goes back through the writer, and is read once more.
    s.Settings_save();
    settings_app again;
    again.Settings_load();
    (void)LoadFWVersionFromtxt();
    (void)GetWiFiAPMode();
    QString path;
    (void)GetUsbPath(path);
    // The mount table's four readers: the USB stick's path, the update
    // script as the print server and the menu look for it, the panel's
    // vorel file.
    (void)CDialog_Menu::FindUpgradeScripFile(path);
    (void)MainWindow::FindUpgradeScripFile(path);
    (void)Widget::FindusbDevFile();
    return 0;
}
