// settings_app.h - the settings store of one program.
//
// One global object, g_AppConfig, holds the whole configuration of the
// program it lives in: the keys of the ini files, a copy of the factory
// record in flash and the firmware version text. printcored and the panel
// programs each hold their own copy and meet only through the files:
//   "/home/root/vendor.ini"       APPCONFIG/VENDOR, APPCONFIG/VENDORFUNCTION
//                                 (read last: they override vorelcfg.ini)
//   "/home/root/vorelcfg.ini"     APPCONFIG/LANGUAGE (and the fall-back edition)
//   "/home/root/vorelsettings.ini" PRINTERSETTINGS/*, VENDERFUNC/*, LAUNCHER/*
//   "/home/root/fw.ini"           FWINFO/VERSION
// A load reads every key, a save writes every key. Nothing locks the files
// between programs, so a program that changes keys on a request must reload
// first and save after: Settings_update() does exactly that.
#ifndef TAVOLIN_SETTINGS_APP_H
#define TAVOLIN_SETTINGS_APP_H

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>

#include <atomic>
#include <mutex>

#include "factory_records.h"

// The floor a save puts under PRINTERSETTINGS/LABELGAPTH (the older store's
// is higher).
#define SETTINGS_LABELGAPTH_FLOOR   800
#define SETTINGS_LABELGAPTH_FLOOR_OLDER 3000
// PRINTERSETTINGS/SLEEPTIME value that switches sleeping off.
#define SETTINGS_SLEEP_NEVER        65400

// The store revision a program carries. appUkt carries the older one: it
// knows fewer keys (and leaves the others in the file as they are), loads
// PAPERMATERIAL with 0, floors LABELGAPTH at 3000, writes the files without
// an explicit sync or pause, and copies 28 bytes of the factory record.
enum SettingsKeyProfile { SETTINGS_PROFILE_CURRENT, SETTINGS_PROFILE_OLDER };

class settings_app
{
public:
    settings_app();

    // Chosen by the program's main() before the first load.
    void SetKeyProfile(SettingsKeyProfile profile) { m_eKeyProfile = profile; }
    SettingsKeyProfile KeyProfile() const { return m_eKeyProfile; }

    void Settings_load();
    void Settings_save();

    // Reloads every key, applies the change, saves every key: the way to
    // change keys on behalf of a request without overwriting what another
    // program wrote since this one last loaded.
    // Loads, saves and updates of one program are serialised: the print
    // server changes settings from the panel's thread and the USB reader.
    template <typename Change>
    void Settings_update(Change change)
    {
        std::lock_guard<std::recursive_mutex> lock(StoreLock());
        Settings_load();
        change(*this);
        Settings_save();
    }

    // The last save could not write every file (a full or read-only disk;
    // only the current store checks, the older one leaves the writing to the
    // settings objects' release). The keys this program had set and could
    // not store stay pending: every later load puts them over what the files
    // hold (the settings library forgets them, for a file that did not exist
    // yet at once), until a save stores them; keys the program did not set
    // are loaded from the files as ever, so another program's later change
    // to them is kept. RetrySave() stores them once the files can be written
    // again. Read from any thread.
    bool LastSaveFailed() const { return m_bSaveFailed.load(); }
    // After a failed save, loads and saves every key again; true when the
    // settings are on storage (at once when nothing had failed).
    bool RetrySave();

    static std::recursive_mutex &StoreLock();

    // The check a load makes of a key's value in the files, for a value
    // about to be set: false when the member's key keeps values in a range
    // and `value` lies outside it (true for keys without one).
    static bool InRange(int settings_app::*member, int value);

    void FactorySettings_load();
    void FWInfo_load();
    void FWInfo_save();

    // The serial text of the factory record, never read past its 27 bytes
    // (erased flash holds 0xFF there and no terminating zero).
    QString SerialText() const;

    // Members in the order of the store; the key is in the comment.
    int m_iVendor = 0;                  // APPCONFIG/VENDOR: edition code
    int m_iVendorFunction = 0;          // APPCONFIG/VENDORFUNCTION
    _factory_flash_head_ m_FactoryFlash;  // bytes 0..28 of the factory flash record
    QString m_strFWVersion;             // FWINFO/VERSION of fw.ini
    int m_iLabelOffset = 0;             // PRINTERSETTINGS/LABELOFFSET (saved, never loaded)
    int m_iLabelGapLevel = 1;           // PRINTERSETTINGS/LABELGAPLEVEL
    int m_iLabelLen = 0;                // PRINTERSETTINGS/LABELLEN
    int m_iLabelGapLen = 0;             // PRINTERSETTINGS/LABELGAPLEN
    int m_iLabelGapTh = 0;              // PRINTERSETTINGS/LABELGAPTH
    int m_iLogoEnabled = 0;             // PRINTERSETTINGS/LOGOENABLED
    int m_SleepTime = 30;               // PRINTERSETTINGS/SLEEPTIME
    int m_iLeftFsPos = 0;               // PRINTERSETTINGS/LEFTFSPOS
    int m_iRightFsPos = 0;              // PRINTERSETTINGS/RIGHTFSPOS
    int m_iStartPrintingPos = 0;        // PRINTERSETTINGS/STARTPRINTINGPOS
    int m_iRightCutMargin = 0;          // PRINTERSETTINGS/RIGHTCUTMARGIN
    int m_LoadPos_offset = 0;           // PRINTERSETTINGS/LOADPOS
    int m_iCutPos = 0;                  // PRINTERSETTINGS/CUTPOS
    int m_iFeedAmount = 0;              // PRINTERSETTINGS/FEEDAMOUNT
    int m_iInputDpi = 0;                // PRINTERSETTINGS/INPUTDPI
    int m_iPaperType = 0;               // PRINTERSETTINGS/PAPERTYPE: 0 continuous, 1 gap, 2 black mark
    int m_iPaperMaterial = 0;           // PRINTERSETTINGS/PAPERMATERIAL
    int m_iCuttingOpt = 1;              // PRINTERSETTINGS/CUTTINGOPT
    int m_iPrintQuality = 1;            // PRINTERSETTINGS/PRINTQUALITY
    int m_iAutoWidthScale = 0;          // PRINTERSETTINGS/AUTOWIDTHSCALE
    int m_iQualityMode = 0;             // PRINTERSETTINGS/QUALITYMODE
    int m_iDirectionMode = 0;           // PRINTERSETTINGS/DIRECTIONMODE
    int m_iMaxImageWidth = 1252;        // no key: printable width in dots at 300 dpi
    int m_iUserPaperWidth = 1252;       // PRINTERSETTINGS/USERPAPERWIDTH
    int m_iPaperWidthType = 4;          // PRINTERSETTINGS/PAPERWIDTHTYPE
    QString m_strPaperWidthName;        // PRINTERSETTINGS/PAPERWIDTHNAME
    int m_iLocalLutEn = 0;              // PRINTERSETTINGS/LOCALLUTEN
    QString m_strHostIp;                // VENDERFUNC/HOSTIP
    QString m_strHostSubnet;            // VENDERFUNC/HOSTSUBNET
    QString m_strHostGateway;           // VENDERFUNC/HOSTGATEWAY
    int m_iImgTopM = 0;                 // PRINTERSETTINGS/IMGTOPM (1/10 mm)
    int m_iImgLeftM = 0;                // PRINTERSETTINGS/IMGLEFTM
    int m_iImgBottomM = 0;              // PRINTERSETTINGS/IMGBOTTOMM
    int m_iImgRightM = 0;               // PRINTERSETTINGS/IMGRIGHTM
    int m_iImgTopOffsetFirst = 0;       // PRINTERSETTINGS/IMGTOPOFFSETFIRST
    int m_iImgTopOffset = 0;            // PRINTERSETTINGS/IMGTOPOFFSET
    int m_iImgLeftOffset = 0;           // PRINTERSETTINGS/IMGLEFTOFFSET
    int m_iAutoRotation = 0;            // PRINTERSETTINGS/AUTOROTATE
    int m_iFontReload = 0;              // PRINTERSETTINGS/FONTRELOAD
    int m_iNetworkAdaptor = 0;          // PRINTERSETTINGS/NETWORKADAPTOR
    int m_iNetDhcp = 0;                 // PRINTERSETTINGS/NETDHCP
    QString m_strClientIp;              // PRINTERSETTINGS/CLIENTIP
    QString m_strClientSubnet;          // PRINTERSETTINGS/CLIENTSUBNET
    QString m_strClientGateway;         // PRINTERSETTINGS/CLIENTGATEWAY
    int m_iWifiUsbConnected = 0;        // PRINTERSETTINGS/WIFIUSBCONNECTED
    int m_iWifiEnabled = 0;             // PRINTERSETTINGS/WIFIENABLED
    int m_iWifiSecurity = 0;            // PRINTERSETTINGS/WIFISECURITY
    int m_iWifiOption1 = 0;             // PRINTERSETTINGS/WIFIOPTION1
    QString m_strWifiSsid;              // PRINTERSETTINGS/WIFISSID
    QString m_strWifiPasswd;            // PRINTERSETTINGS/WIFIPASSWD
    int m_iIccMode = 0;                 // PRINTERSETTINGS/ICCMODE
    QString m_strIccCustom;             // PRINTERSETTINGS/ICCCUSTOM
    int m_iRunMode = 0;                 // LAUNCHER/RUNMODE
    int m_iWaitTimeSec = 0;             // LAUNCHER/WAITTIMESEC
    int m_iLanguage = 0;                // APPCONFIG/LANGUAGE: UI language 0..6

    // Logical paths of the four settings files.
    QString m_strVendorFile;
    QString m_strConfigFile;
    QString m_strSettingsFile;
    QString m_strFwFile;

private:
    bool OlderStore() const;
    int LabelGapThFloor() const;

    int PendingOr(const char *key, int fileValue) const;
    void NotePending(const char *key, const QVariant &value, const QVariant &fileValue);

    // A flag other threads read while a save writes it; copies of the store
    // (tests reset g_AppConfig by assignment) take its value along.
    struct SharedFlag {
        std::atomic<bool> value{false};
        SharedFlag() = default;
        SharedFlag(const SharedFlag &other) : value(other.value.load()) {}
        SharedFlag &operator=(const SharedFlag &other)
        {
            value = other.value.load();
            return *this;
        }
        bool load() const { return value.load(); }
        bool exchange(bool v) { return value.exchange(v); }
        operator bool() const { return value.load(); }
    };

    SettingsKeyProfile m_eKeyProfile = SETTINGS_PROFILE_CURRENT;
    SharedFlag m_bSaveFailed;
    // The vorelsettings.ini keys as the last load (or save) left them, in
    // the order of the key table; the older store's save keeps the file's
    // value of a key the program has not changed since.
    QVector<QVariant> m_LoadedKeys;
    // The edition and language keys as the last load (or stored save) left
    // them: vendor, vendor function, language.
    int m_LoadedAppConfig[3] = {0, 0, 0};
    // Values set by this program that no save has stored yet, by key.
    QHash<QByteArray, QVariant> m_Pending;
};

extern settings_app g_AppConfig;

// The first non-empty line of "/home/root/vorel_fw_info.txt", or "Unknown".
QString LoadFWVersionFromtxt();

// True when Wi-Fi is to run as an access point ("/etc/network/vorel_network.conf").
bool GetWiFiAPMode();

#endif  // TAVOLIN_SETTINGS_APP_H
