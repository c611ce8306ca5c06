// The settings store: defaults, file rules, the edition override, the gap
// threshold floor, the firmware version migration and the network mode file.
#include "settings_app.h"

#include "tavo_test_support.h"

#include <QSettings>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Logical paths of the four ini files. m_Root.file maps each one to its place under the temporary
// root.
const char kVendor[] = "/home/root/vendor.ini";
const char kConfig[] = "/home/root/vorelcfg.ini";
const char kSettings[] = "/home/root/vorelsettings.ini";
const char kFw[] = "/home/root/fw.ini";

class SettingsStore : public ::testing::Test
{
protected:
    // "<missing>" stands for a key that is absent, so the tests can tell an absent key from one
    // saved as an empty string.
    QString value(const char *file, const char *key) const
    {
        QSettings s(m_Root.file(file), QSettings::IniFormat);
        return s.value(key, "<missing>").toString();
    }
    // sync writes the value to disk before the settings_app under test opens the same file.
    void put(const char *file, const char *key, const QVariant &v) const
    {
        QSettings s(m_Root.file(file), QSettings::IniFormat);
        s.setValue(key, v);
        s.sync();
    }
    // Tells whether a file holds a group at all, so the tests can check that no key landed in the
    // wrong file.
    bool hasGroup(const char *file, const char *group) const
    {
        QSettings s(m_Root.file(file), QSettings::IniFormat);
        return s.childGroups().contains(group);
    }

    // A fresh root and log capture for every test, so files and log lines never carry over from
    // one test to the next.
    CTempRoot m_Root;
    CLogCapture m_Log;
};

TEST_F(SettingsStore, FreshRootLoadsTheDefaultsAndSaveWritesThemIntoThreeFiles)
{
    // On an empty root, Settings_load falls back to its defaults, and these differ from the
    // constructor's values (for example 65400 against 30 for the sleep time).
    settings_app s;
    s.Settings_load();
    EXPECT_EQ(s.m_SleepTime, 65400);
    EXPECT_EQ(s.m_iLabelGapTh, 3000);
    EXPECT_EQ(s.m_LoadPos_offset, 820);
    EXPECT_EQ(s.m_strHostIp, QString("0.0.0.0"));
    // Save writes every key, including ones never changed, so that all three files are created in
    // full.
    s.Settings_save();

    struct Default { const char *file; const char *key; const char *value; };
    const Default defaults[] = {
        {kVendor, "APPCONFIG/VENDOR", "0"},
        {kVendor, "APPCONFIG/VENDORFUNCTION", "0"},
        {kConfig, "APPCONFIG/LANGUAGE", "0"},
        {kSettings, "PRINTERSETTINGS/LABELOFFSET", "0"},
        {kSettings, "PRINTERSETTINGS/LABELGAPLEVEL", "1"},
        {kSettings, "PRINTERSETTINGS/LABELLEN", "0"},
        {kSettings, "PRINTERSETTINGS/LABELGAPLEN", "0"},
        {kSettings, "PRINTERSETTINGS/LABELGAPTH", "3000"},
        {kSettings, "PRINTERSETTINGS/LOGOENABLED", "0"},
        {kSettings, "PRINTERSETTINGS/SLEEPTIME", "65400"},
        {kSettings, "PRINTERSETTINGS/LEFTFSPOS", "0"},
        {kSettings, "PRINTERSETTINGS/RIGHTFSPOS", "0"},
        {kSettings, "PRINTERSETTINGS/STARTPRINTINGPOS", "130"},
        {kSettings, "PRINTERSETTINGS/RIGHTCUTMARGIN", "0"},
        {kSettings, "PRINTERSETTINGS/LOADPOS", "820"},
        {kSettings, "PRINTERSETTINGS/CUTPOS", "1220"},
        {kSettings, "PRINTERSETTINGS/FEEDAMOUNT", "530"},
        {kSettings, "PRINTERSETTINGS/INPUTDPI", "0"},
        {kSettings, "PRINTERSETTINGS/PAPERTYPE", "0"},
        {kSettings, "PRINTERSETTINGS/PAPERMATERIAL", "4"},
        {kSettings, "PRINTERSETTINGS/CUTTINGOPT", "0"},
        {kSettings, "PRINTERSETTINGS/PRINTQUALITY", "1"},
        {kSettings, "PRINTERSETTINGS/AUTOWIDTHSCALE", "0"},
        {kSettings, "PRINTERSETTINGS/QUALITYMODE", "0"},
        {kSettings, "PRINTERSETTINGS/DIRECTIONMODE", "0"},
        {kSettings, "PRINTERSETTINGS/USERPAPERWIDTH", "1252"},
        {kSettings, "PRINTERSETTINGS/PAPERWIDTHTYPE", "4"},
        {kSettings, "PRINTERSETTINGS/PAPERWIDTHNAME", ""},
        {kSettings, "PRINTERSETTINGS/LOCALLUTEN", "0"},
        {kSettings, "VENDERFUNC/HOSTIP", "0.0.0.0"},
        {kSettings, "VENDERFUNC/HOSTSUBNET", "0.0.0.0"},
        {kSettings, "VENDERFUNC/HOSTGATEWAY", "0.0.0.0"},
        {kSettings, "PRINTERSETTINGS/IMGTOPM", "0"},
        {kSettings, "PRINTERSETTINGS/IMGLEFTM", "0"},
        {kSettings, "PRINTERSETTINGS/IMGBOTTOMM", "0"},
        {kSettings, "PRINTERSETTINGS/IMGRIGHTM", "0"},
        {kSettings, "PRINTERSETTINGS/IMGTOPOFFSETFIRST", "0"},
        {kSettings, "PRINTERSETTINGS/IMGTOPOFFSET", "0"},
        {kSettings, "PRINTERSETTINGS/IMGLEFTOFFSET", "0"},
        {kSettings, "PRINTERSETTINGS/AUTOROTATE", "0"},
        {kSettings, "PRINTERSETTINGS/FONTRELOAD", "1"},
        {kSettings, "PRINTERSETTINGS/NETWORKADAPTOR", "1"},
        {kSettings, "PRINTERSETTINGS/NETDHCP", "1"},
        {kSettings, "PRINTERSETTINGS/CLIENTIP", "0.0.0.0"},
        {kSettings, "PRINTERSETTINGS/CLIENTSUBNET", "0.0.0.0"},
        {kSettings, "PRINTERSETTINGS/CLIENTGATEWAY", "0.0.0.0"},
        {kSettings, "PRINTERSETTINGS/WIFIUSBCONNECTED", "0"},
        {kSettings, "PRINTERSETTINGS/WIFIENABLED", "1"},
        {kSettings, "PRINTERSETTINGS/WIFISECURITY", "1"},
        {kSettings, "PRINTERSETTINGS/WIFIOPTION1", "0"},
        {kSettings, "PRINTERSETTINGS/WIFISSID", ""},
        {kSettings, "PRINTERSETTINGS/WIFIPASSWD", ""},
        {kSettings, "PRINTERSETTINGS/ICCMODE", "0"},
        {kSettings, "PRINTERSETTINGS/ICCCUSTOM", ""},
        {kSettings, "LAUNCHER/RUNMODE", "0"},
        {kSettings, "LAUNCHER/WAITTIMESEC", "3"},
    };
    // Each value is compared as the text that QSettings reads back from the file.
    for (const Default &d : defaults)
        EXPECT_EQ(value(d.file, d.key).toStdString(), d.value) << d.file << " " << d.key;

    // Each key lives in its own file only; fw.ini is not the save's.
    EXPECT_FALSE(hasGroup(kVendor, "PRINTERSETTINGS"));
    // Each group goes to one file only: APPCONFIG to vendor.ini and vorelcfg.ini, PRINTERSETTINGS
    // and the rest to vorelsettings.ini.
    EXPECT_FALSE(hasGroup(kConfig, "PRINTERSETTINGS"));
    EXPECT_FALSE(hasGroup(kSettings, "APPCONFIG"));
    // vorelcfg.ini receives the language only; the vendor keys are saved to vendor.ini alone.
    EXPECT_EQ(value(kConfig, "APPCONFIG/VENDOR"), QString("<missing>"));
    // Saving settings never creates fw.ini.
    EXPECT_FALSE(m_Root.exists(kFw));
}

TEST_F(SettingsStore, ConstructorValuesHoldUntilTheFirstLoad)
{
    // Without a load, the constructor's values stay in effect, and several of them differ from the
    // load defaults: sleep 30 instead of 65400, gap threshold 0 instead of 3000, material 0
    // instead of 4. Code that reads before the first load sees these values.
    const settings_app s;
    EXPECT_EQ(s.m_SleepTime, 30);
    EXPECT_EQ(s.m_iCuttingOpt, 1);
    EXPECT_EQ(s.m_iLabelGapTh, 0);
    EXPECT_EQ(s.m_iPaperMaterial, 0);
    EXPECT_EQ(s.m_strPaperWidthName, QString("4.0"));
    EXPECT_EQ(s.m_iMaxImageWidth, 1252);
    EXPECT_EQ(s.SerialText(), QString());
    // The member holds the logical path and not the one mapped under the root.
    EXPECT_EQ(s.m_strSettingsFile, QString(kSettings));
}

TEST_F(SettingsStore, EditionOfVendorIniWinsAndSaveWritesItThereOnly)
{
    // With no vendor.ini present, the vendor keys are read from vorelcfg.ini.
    put(kConfig, "APPCONFIG/VENDOR", 2);
    put(kConfig, "APPCONFIG/VENDORFUNCTION", 3);
    settings_app s;
    s.Settings_load();
    EXPECT_EQ(s.m_iVendor, 2);
    EXPECT_EQ(s.m_iVendorFunction, 3);

    // The override applies key by key: VENDOR now comes from vendor.ini, while VENDORFUNCTION,
    // which vendor.ini lacks, still comes from vorelcfg.ini.
    put(kVendor, "APPCONFIG/VENDOR", 5);
    s.Settings_load();
    EXPECT_EQ(s.m_iVendor, 5);
    EXPECT_EQ(s.m_iVendorFunction, 3);  // vendor.ini has none: vorelcfg.ini's stays

    s.m_iVendor = 4;
    s.m_iVendorFunction = 1;
    // Saving writes both vendor keys to vendor.ini alone; vorelcfg.ini keeps the 2 and 3 it held.
    s.Settings_save();
    EXPECT_EQ(value(kVendor, "APPCONFIG/VENDOR"), QString("4"));
    EXPECT_EQ(value(kVendor, "APPCONFIG/VENDORFUNCTION"), QString("1"));
    EXPECT_EQ(value(kConfig, "APPCONFIG/VENDOR"), QString("2"));
    EXPECT_EQ(value(kConfig, "APPCONFIG/VENDORFUNCTION"), QString("3"));
}

TEST_F(SettingsStore, SaveRaisesTheGapThresholdToItsFloor)
{
    // The floor is 800. Anything below it, negative values included, is saved as 800, and so is
    // the member itself; 800 and above are saved unchanged.
    const struct { int stored; int saved; } cases[] = {
        {-5, 800}, {500, 800}, {799, 800}, {800, 800}, {3000, 3000},
    };
    for (const auto &c : cases) {
        settings_app s;
        s.m_iLabelGapTh = c.stored;
        s.Settings_save();
        EXPECT_EQ(s.m_iLabelGapTh, c.saved) << c.stored;
        // A separate object loads the file, which shows that the raised value reached the disk and
        // not only the member.
        settings_app reread;
        reread.Settings_load();
        EXPECT_EQ(reread.m_iLabelGapTh, c.saved) << c.stored;
    }
}

TEST_F(SettingsStore, LabelOffsetIsNeverLoaded)
{
    // The stored 77 is ignored, and loading does not keep 12 either: the member is reset to 0.
    put(kSettings, "PRINTERSETTINGS/LABELOFFSET", 77);
    settings_app s;
    s.m_iLabelOffset = 12;
    s.Settings_load();
    EXPECT_EQ(s.m_iLabelOffset, 0);
}

TEST_F(SettingsStore, EveryKeyReadsBackWhatWasSaved)
{
    settings_app a;
    a.Settings_load();
    // Every member gets a distinct value, with odd values negated: 107 becomes -107, then 114,
    // then -121, and so on, so any two members swapped on the way through the file would show.
    int n = 100;
    for (int *member : {&a.m_iVendor, &a.m_iVendorFunction, &a.m_iLabelGapLevel, &a.m_iLabelLen,
                        &a.m_iLabelGapLen, &a.m_iLabelGapTh, &a.m_iLogoEnabled, &a.m_SleepTime,
                        &a.m_iLeftFsPos, &a.m_iRightFsPos, &a.m_iStartPrintingPos,
                        &a.m_iRightCutMargin, &a.m_LoadPos_offset, &a.m_iCutPos, &a.m_iFeedAmount,
                        &a.m_iInputDpi, &a.m_iPaperType, &a.m_iPaperMaterial, &a.m_iCuttingOpt,
                        &a.m_iPrintQuality, &a.m_iAutoWidthScale, &a.m_iQualityMode,
                        &a.m_iDirectionMode, &a.m_iUserPaperWidth, &a.m_iPaperWidthType,
                        &a.m_iLocalLutEn, &a.m_iImgTopM, &a.m_iImgLeftM, &a.m_iImgBottomM,
                        &a.m_iImgRightM, &a.m_iImgTopOffsetFirst, &a.m_iImgTopOffset,
                        &a.m_iImgLeftOffset, &a.m_iAutoRotation, &a.m_iFontReload,
                        &a.m_iNetworkAdaptor, &a.m_iNetDhcp, &a.m_iWifiUsbConnected,
                        &a.m_iWifiEnabled, &a.m_iWifiSecurity, &a.m_iWifiOption1, &a.m_iIccMode,
                        &a.m_iRunMode, &a.m_iWaitTimeSec, &a.m_iLanguage})
    {
        n += 7;
        *member = n % 2 ? -n : n;
    }
    // Set above the floor of 800 so that the save keeps it as it is.
    a.m_iLabelGapTh = 4321;
    // Keys with a range read back only values inside it.
    a.m_SleepTime = 600;
    a.m_iInputDpi = 1;
    a.m_iPaperType = 2;
    a.m_iPaperMaterial = 1;
    a.m_iCuttingOpt = 4;
    a.m_iPrintQuality = 0x23;
    a.m_iAutoWidthScale = 1;
    a.m_iQualityMode = 1;
    a.m_iDirectionMode = 2;
    a.m_iAutoRotation = 1;
    a.m_iLabelGapLen = 321;
    // Within the 0 to 1252 range that load accepts for the user paper width.
    a.m_iUserPaperWidth = 999;
    // The strings hold commas, quotes, semicolons, '=' and '#', which the ini format must escape,
    // so the round trip also tests the escaping.
    a.m_strPaperWidthName = "4.0 inch, roll";
    a.m_strHostIp = "10.0.0.2";
    a.m_strHostSubnet = "255.255.0.0";
    a.m_strHostGateway = "10.0.0.1";
    a.m_strClientIp = "192.168.1.20";
    a.m_strClientSubnet = "255.255.255.0";
    a.m_strClientGateway = "192.168.1.1";
    a.m_strWifiSsid = "shop, 2nd floor";
    a.m_strWifiPasswd = "p=a;s\"s #1";
    a.m_strIccCustom = "/home/root/icc/download/custom.icc";
    a.Settings_save();

    settings_app b;
    b.Settings_load();
    const settings_app &ca = a;
    const settings_app &cb = b;
    EXPECT_EQ(cb.m_iVendor, ca.m_iVendor);
    EXPECT_EQ(cb.m_iVendorFunction, ca.m_iVendorFunction);
    EXPECT_EQ(cb.m_iLanguage, ca.m_iLanguage);
    // 4321 is above the floor, so the value read back is exactly what was set.
    EXPECT_EQ(cb.m_iLabelGapTh, 4321);
    EXPECT_EQ(cb.m_SleepTime, ca.m_SleepTime);
    EXPECT_EQ(cb.m_LoadPos_offset, ca.m_LoadPos_offset);
    EXPECT_EQ(cb.m_iImgTopOffsetFirst, ca.m_iImgTopOffsetFirst);
    EXPECT_EQ(cb.m_iWaitTimeSec, ca.m_iWaitTimeSec);
    EXPECT_EQ(cb.m_iWifiUsbConnected, ca.m_iWifiUsbConnected);
    EXPECT_EQ(cb.m_strPaperWidthName, ca.m_strPaperWidthName);
    EXPECT_EQ(cb.m_strWifiSsid, ca.m_strWifiSsid);
    EXPECT_EQ(cb.m_strWifiPasswd, ca.m_strWifiPasswd);
    EXPECT_EQ(cb.m_strIccCustom, ca.m_strIccCustom);
    EXPECT_EQ(cb.m_strHostGateway, ca.m_strHostGateway);
    EXPECT_EQ(cb.m_strClientSubnet, ca.m_strClientSubnet);

    // The whole integer image, member by member in memory order.
    const auto ints = [](const settings_app &s) {
        return std::vector<int>{s.m_iLabelGapLevel, s.m_iLabelLen, s.m_iLabelGapLen,
                                s.m_iLogoEnabled, s.m_iLeftFsPos, s.m_iRightFsPos,
                                s.m_iStartPrintingPos, s.m_iRightCutMargin, s.m_iCutPos,
                                s.m_iFeedAmount, s.m_iInputDpi, s.m_iPaperType,
                                s.m_iPaperMaterial, s.m_iCuttingOpt, s.m_iPrintQuality,
                                s.m_iAutoWidthScale, s.m_iQualityMode, s.m_iDirectionMode,
                                s.m_iUserPaperWidth, s.m_iPaperWidthType, s.m_iLocalLutEn,
                                s.m_iImgTopM, s.m_iImgLeftM, s.m_iImgBottomM, s.m_iImgRightM,
                                s.m_iImgTopOffset, s.m_iImgLeftOffset, s.m_iAutoRotation,
                                s.m_iFontReload, s.m_iNetworkAdaptor, s.m_iNetDhcp,
                                s.m_iWifiEnabled, s.m_iWifiSecurity, s.m_iWifiOption1,
                                s.m_iIccMode, s.m_iRunMode};
    };
    EXPECT_EQ(ints(cb), ints(ca));
}

// The keys that go into the printer settings record or to the driver: a
// value outside its range (written by hand, by an older program or by a
// host's settings request) is replaced by the key's default at load, with a
// line naming the key; the values at the edges of the range stay.
TEST_F(SettingsStore, AValueOutOfItsRangeLoadsAsTheDefault)
{
    // A pointer to member lets one table cover many int fields; loaded is the value expected after
    // load, which is the default when value is out of range.
    struct Case {
        const char *key;
        int settings_app::*member;
        int value;
        int loaded;
    };
    // The edges are checked on both sides: for example SLEEPTIME 65535 loads as it is while 65536
    // falls back to 65400, and USERPAPERWIDTH 1253 falls back to 1252 while 0 stays.
    const Case cases[] = {
        {"PRINTERSETTINGS/PRINTQUALITY", &settings_app::m_iPrintQuality, 255, 1},
        {"PRINTERSETTINGS/PRINTQUALITY", &settings_app::m_iPrintQuality, 5, 1},
        {"PRINTERSETTINGS/PRINTQUALITY", &settings_app::m_iPrintQuality, 0x40 | 2, 1},
        {"PRINTERSETTINGS/PRINTQUALITY", &settings_app::m_iPrintQuality, 0x34, 0x34},
        {"PRINTERSETTINGS/CUTTINGOPT", &settings_app::m_iCuttingOpt, -7, 0},
        {"PRINTERSETTINGS/CUTTINGOPT", &settings_app::m_iCuttingOpt, 3, 0},
        {"PRINTERSETTINGS/CUTTINGOPT", &settings_app::m_iCuttingOpt, 4, 4},
        {"PRINTERSETTINGS/AUTOWIDTHSCALE", &settings_app::m_iAutoWidthScale, 1000, 0},
        {"PRINTERSETTINGS/INPUTDPI", &settings_app::m_iInputDpi, 5, 0},
        {"PRINTERSETTINGS/INPUTDPI", &settings_app::m_iInputDpi, 1, 1},
        {"PRINTERSETTINGS/PAPERTYPE", &settings_app::m_iPaperType, 3, 0},
        {"PRINTERSETTINGS/PAPERMATERIAL", &settings_app::m_iPaperMaterial, 256, 4},
        {"PRINTERSETTINGS/SLEEPTIME", &settings_app::m_SleepTime, 65536, 65400},
        {"PRINTERSETTINGS/SLEEPTIME", &settings_app::m_SleepTime, 65535, 65535},
        {"PRINTERSETTINGS/SLEEPTIME", &settings_app::m_SleepTime, -1, 65400},
        {"PRINTERSETTINGS/DIRECTIONMODE", &settings_app::m_iDirectionMode, 3, 0},
        {"PRINTERSETTINGS/DIRECTIONMODE", &settings_app::m_iDirectionMode, 1, 1},
        {"PRINTERSETTINGS/QUALITYMODE", &settings_app::m_iQualityMode, 2, 0},
        {"PRINTERSETTINGS/AUTOROTATE", &settings_app::m_iAutoRotation, -1, 0},
        // The driver's record holds the gap in 16 bits.
        {"PRINTERSETTINGS/LABELGAPLEN", &settings_app::m_iLabelGapLen, 70000, 0},
        {"PRINTERSETTINGS/LABELGAPLEN", &settings_app::m_iLabelGapLen, -1, 0},
        {"PRINTERSETTINGS/LABELGAPLEN", &settings_app::m_iLabelGapLen, 65535, 65535},
        // A width beyond the printable one would drop every page fitted to it;
        // narrower widths than any media (an older panel stored 0) still print.
        {"PRINTERSETTINGS/USERPAPERWIDTH", &settings_app::m_iUserPaperWidth, 2147483647, 1252},
        {"PRINTERSETTINGS/USERPAPERWIDTH", &settings_app::m_iUserPaperWidth, 1253, 1252},
        {"PRINTERSETTINGS/USERPAPERWIDTH", &settings_app::m_iUserPaperWidth, 0, 0},
        {"PRINTERSETTINGS/USERPAPERWIDTH", &settings_app::m_iUserPaperWidth, -1, 1252},
        {"PRINTERSETTINGS/USERPAPERWIDTH", &settings_app::m_iUserPaperWidth, 599, 599},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + std::to_string(c.value));
        // Written before a fresh object loads, so each case reads the file from disk.
        put(kSettings, c.key, c.value);
        // Clears the log so that only this case's warning can match.
        m_Log.clear();
        settings_app s;
        s.Settings_load();
        EXPECT_EQ(s.*c.member, c.loaded);
        // The expected warning names the key, the stored value and the value used instead; it must
        // appear exactly when the loaded value differs from the stored one.
        const QString line = QStringLiteral("[RIR][WARN]Settings_load: %1 = %2 is out of range: %3 is used")
                                 .arg(QLatin1String(c.key)).arg(c.value).arg(c.loaded);
        EXPECT_EQ(m_Log.contains(line), c.loaded != c.value) << qPrintable(m_Log.lines().join('\n'));
        // A value about to be set is checked against the same range.
        EXPECT_EQ(settings_app::InRange(c.member, c.value), c.loaded == c.value);
        // Puts an in-range value back, so a key left out of range does not add warnings to later
        // cases.
        put(kSettings, c.key, c.loaded);
    }
    // The load position has no range, so even a negative value counts as in range.
    EXPECT_TRUE(settings_app::InRange(&settings_app::m_LoadPos_offset, -5));
}

// The print server's status replies (the USB channel on a thread of its
// own) ask whether the settings are stored while a save writes it.
TEST_F(SettingsStore, WhetherASaveFailedIsReadWhileASaveRuns)
{
    // A second thread keeps calling LastSaveFailed while the main thread saves three times, so the
    // flag is read during each save.
    settings_app store;
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        while (!stop) {
            // Only reads that report success are counted; a count above zero shows the flag was
            // read while the saves ran and did not report failure.
            if (!store.LastSaveFailed())
                ++reads;
        }
    });
    for (int i = 0; i < 3; ++i)
        store.Settings_save();
    stop = true;
    reader.join();
    EXPECT_FALSE(store.LastSaveFailed());
    EXPECT_GT(reads.load(), 0);
}

TEST_F(SettingsStore, UpdateKeepsWhatAnotherProgramSavedMeanwhile)
{
    // The server loads first, and the panel then loads, changes two keys and saves.
    // Settings_update must read the file again before running the lambda and saving; otherwise the
    // server's stale 30-minute values would overwrite the panel's.
    settings_app server;
    server.Settings_load();

    settings_app panel;     // another program, saving after the server loaded
    panel.Settings_load();
    panel.m_SleepTime = 600;
    panel.m_strWifiSsid = "lab";
    panel.Settings_save();

    // Only the paper type changes in the lambda; the sleep time and SSID come from the reread
    // file.
    server.Settings_update([](settings_app &s) { s.m_iPaperType = 2; });
    EXPECT_EQ(server.m_SleepTime, 600);
    EXPECT_EQ(value(kSettings, "PRINTERSETTINGS/SLEEPTIME"), QString("600"));
    EXPECT_EQ(value(kSettings, "PRINTERSETTINGS/WIFISSID"), QString("lab"));
    EXPECT_EQ(value(kSettings, "PRINTERSETTINGS/PAPERTYPE"), QString("2"));
}

TEST_F(SettingsStore, LoadLogsTheLoadPositionAndTheFileStatus)
{
    // The stored load position must appear in the log line, which shows that the line is written
    // after the value is read.
    put(kSettings, "PRINTERSETTINGS/LOADPOS", 777);
    settings_app s;
    s.Settings_load();
    EXPECT_TRUE(m_Log.contains("Application : Load Configuration"));
    // The text is matched exactly, including the double space after the colon and the trailing
    // space.
    EXPECT_TRUE(m_Log.contains("[RIR][INFO]Settings_load:  TEST Load Offset 777 (Status = 0) "));
}

// ---- firmware version ------------------------------------------------------

class FirmwareVersion : public SettingsStore
{
};

// Runs on the same fixture, so the fw.ini tests get their own temporary root and log capture.
TEST_F(FirmwareVersion, ReadFromFwIni)
{
    put(kFw, "FWINFO/VERSION", "2024-05-01 V12");
    settings_app s;
    s.FWInfo_load();
    EXPECT_EQ(s.m_strFWVersion, QString("2024-05-01 V12"));

    // fw.ini now exists with an FWINFO group but no VERSION key. That gives "UnknownFW", which
    // differs from the "Unknown" that comes when no file is found at all.
    put(kFw, "FWINFO/OTHER", 1);
    QSettings(m_Root.file(kFw), QSettings::IniFormat).remove("FWINFO/VERSION");
    s.FWInfo_load();
    EXPECT_EQ(s.m_strFWVersion, QString("UnknownFW"));
}

TEST_F(FirmwareVersion, MigratesFromTheOldSettingsKey)
{
    // A version under the old key FWINFO/VENDOR in vorelsettings.ini is taken and copied into
    // fw.ini.
    put(kSettings, "FWINFO/VENDOR", "2019-02-12 V05");
    settings_app s;
    s.FWInfo_load();
    EXPECT_EQ(s.m_strFWVersion, QString("2019-02-12 V05"));
    EXPECT_EQ(value(kFw, "FWINFO/VERSION"), QString("2019-02-12 V05"));
}

TEST_F(FirmwareVersion, MigratesFromTheFirstNonEmptyLineOfTheVersionText)
{
    // The text file is read because the old key holds "Unknown"; its first non-empty line is then
    // taken whole and also written into fw.ini.
    put(kSettings, "FWINFO/VENDOR", "Unknown vendor");  // "Unknown" in it: not a version
    m_Root.write("/home/root/vorel_fw_info.txt", "\n\nTavolin firmwa 2024-03-07 V21\nlater\n");
    settings_app s;
    s.FWInfo_load();
    EXPECT_EQ(s.m_strFWVersion, QString("Tavolin firmwa 2024-03-07 V21"));
    EXPECT_EQ(value(kFw, "FWINFO/VERSION"), QString("Tavolin firmwa 2024-03-07 V21"));
}

TEST_F(FirmwareVersion, NothingKnownLeavesFwIniAbsent)
{
    settings_app s;
    s.FWInfo_load();
    // With no source at all, the version is "Unknown", fw.ini stays absent and the log says so.
    EXPECT_EQ(s.m_strFWVersion, QString("Unknown"));
    EXPECT_FALSE(m_Root.exists(kFw));
    EXPECT_TRUE(m_Log.contains("FW File can not found!"));
}

TEST_F(FirmwareVersion, SaveWritesTheVersionText)
{
    settings_app s;
    s.m_strFWVersion = "2024-06-30 V22";
    // A fresh object then loads the saved text, which shows the save and the load use the same
    // key.
    s.FWInfo_save();
    EXPECT_EQ(value(kFw, "FWINFO/VERSION"), QString("2024-06-30 V22"));
    settings_app t;
    t.FWInfo_load();
    EXPECT_EQ(t.m_strFWVersion, QString("2024-06-30 V22"));
}

TEST_F(FirmwareVersion, VersionTextLineIsTakenAsItStands)
{
    // Lines are taken untrimmed: a line of only blanks counts as non-empty, a trailing carriage
    // return is kept, and a file with no non-empty line gives "Unknown".
    const struct { const char *text; const char *line; } cases[] = {
        {"\n\nV1\n", "V1"},
        {"  \nV2\n", "  "},                 // blanks count: nothing is trimmed
        {"V3 \r\n", "V3 \r"},
        {"last line without newline", "last line without newline"},
        {"\n\n\n", "Unknown"},
        {"", "Unknown"},
    };
    for (const auto &c : cases) {
        m_Root.write("/home/root/vorel_fw_info.txt", c.text);
        EXPECT_EQ(LoadFWVersionFromtxt().toStdString(), c.line) << c.text;
    }
}

// ---- network mode file -----------------------------------------------------

TEST_F(SettingsStore, AccessPointModeFollowsTheSecondTokenOfTheFirstLine)
{
    // With no file present, access point mode is assumed.
    EXPECT_TRUE(GetWiFiAPMode());  // no file
    // Tokens are split on single spaces: "wlan0  1" gives an empty second token and so false, "10"
    // is not "1", and a file whose first line is empty counts as true, like having no file.
    const struct { const char *text; bool ap; } cases[] = {
        {"wlan0 1\n", true},
        {"wlan0 0\n", false},
        {"wlan0  1\n", false},      // the second token is empty
        {"wlan0 1 static\n", true},
        {"wlan0 10\n", false},
        {"wlan0\n", false},
        {"\nwlan0 0\n", true},      // an empty first line
        {"", true},
    };
    for (const auto &c : cases) {
        m_Root.write("/etc/network/vorel_network.conf", c.text);
        EXPECT_EQ(GetWiFiAPMode(), c.ap) << c.text;
    }
}

}  // namespace
