#include "settings_app.h"

#include "protocol_records.h"
#include "tavo_path.h"

#include <QDebug>
#include <QSettings>
#include <QThread>
#include <QVariant>

#include <algorithm>
#include <cstring>
#include <iterator>

settings_app g_AppConfig;

namespace {

// One key of "/home/root/vorelsettings.ini": its name, the member holding
// it (an int or a text) and the value a load takes when the key is missing.
// The older store (SETTINGS_PROFILE_OLDER) reads and writes the same keys
// but a few: those it does not know it leaves in the file as they are, and one
// key loads with another default. A key with a range takes its default, with
// a log line, when the file holds a value outside it.
struct SettingsKey {
    const char *key;
    int settings_app::*intMember;
    QString settings_app::*textMember;
    int intDefault;
    const char *textDefault;
    bool inOlderStore;
    int olderIntDefault;
    bool (*inRange)(int value);
};

constexpr SettingsKey intKey(const char *key, int settings_app::*member, int def)
{
    return SettingsKey{key, member, nullptr, def, nullptr, true, def, nullptr};
}

constexpr SettingsKey textKey(const char *key, QString settings_app::*member, const char *def)
{
    return SettingsKey{key, nullptr, member, 0, def, true, 0, nullptr};
}

// A key whose values go into the printer settings record (one byte each on
// the wire) or to the driver: only what those take is loaded.
constexpr SettingsKey ranged(SettingsKey k, bool (*inRange)(int value))
{
    k.inRange = inRange;
    return k;
}

// A quality of 1 to 4 with the uni-direction and fixed-quality flags.
bool qualityInRange(int v)
{
    const int flags = PS_QUALITY_UNIDIRECTION | PS_QUALITY_FIXED;
    const int quality = v & PS_QUALITY_MASK;
    return (v & ~(flags | PS_QUALITY_MASK)) == 0 && quality >= PS_QUALITY_DRAFT
           && quality <= PS_QUALITY_HIGH;
}

// The driver's cut modes: 0 and 1 cut after pages, 2 at the end of a job, 4 never.
bool cutOptionInRange(int v)
{
    return v == 0 || v == PS_CUT_EVERY_PAGE || v == PS_CUT_END_OF_JOB || v == PS_CUT_NONE;
}

bool zeroOrOne(int v) { return v == 0 || v == 1; }
bool paperTypeInRange(int v) { return v >= PS_MEDIA_CONTINUOUS && v <= PS_MEDIA_BLACK_MARK; }
bool byteInRange(int v) { return v >= 0 && v <= 0xFF; }
bool wordInRange(int v) { return v >= 0 && v <= 0xFFFF; }
// 0 both ways; 2 (1 from older files) one way.
bool directionInRange(int v) { return v >= 0 && v <= 2; }
// A width the printer can print: a wider one (or a negative one, which a
// page is fitted to as a huge width) would make every page fitted to it
// larger than the largest page. Files may hold widths narrower than any
// media, 0 among them, which an older panel stored: those print (a fit to
// too narrow a width takes the printable one).
bool paperWidthInRange(int v) { return v >= 0 && v <= int(PRINT_OPT_WIDTH_MAX); }

// A key the older store neither reads nor writes.
constexpr SettingsKey notInOlder(SettingsKey k)
{
    k.inOlderStore = false;
    return k;
}

// A key the older store loads with another default.
constexpr SettingsKey olderDefault(SettingsKey k, int def)
{
    k.olderIntDefault = def;
    return k;
}

// In load order. LABELOFFSET is saved but never loaded (see Settings_load).
const SettingsKey kSettingsKeys[] = {
    intKey("PRINTERSETTINGS/LABELLEN", &settings_app::m_iLabelLen, 0),
    // The driver's settings record holds the gap in 16 bits.
    ranged(intKey("PRINTERSETTINGS/LABELGAPLEN", &settings_app::m_iLabelGapLen, 0), wordInRange),
    intKey("PRINTERSETTINGS/LABELGAPLEVEL", &settings_app::m_iLabelGapLevel, 1),
    intKey("PRINTERSETTINGS/LABELGAPTH", &settings_app::m_iLabelGapTh, 3000),
    intKey("PRINTERSETTINGS/LOGOENABLED", &settings_app::m_iLogoEnabled, 0),
    ranged(intKey("PRINTERSETTINGS/SLEEPTIME", &settings_app::m_SleepTime, SETTINGS_SLEEP_NEVER), wordInRange),
    intKey("PRINTERSETTINGS/LEFTFSPOS", &settings_app::m_iLeftFsPos, 0),
    intKey("PRINTERSETTINGS/RIGHTFSPOS", &settings_app::m_iRightFsPos, 0),
    intKey("PRINTERSETTINGS/STARTPRINTINGPOS", &settings_app::m_iStartPrintingPos, 130),
    intKey("PRINTERSETTINGS/RIGHTCUTMARGIN", &settings_app::m_iRightCutMargin, 0),
    intKey("PRINTERSETTINGS/LOADPOS", &settings_app::m_LoadPos_offset, 820),
    intKey("PRINTERSETTINGS/CUTPOS", &settings_app::m_iCutPos, 1220),
    notInOlder(intKey("PRINTERSETTINGS/FEEDAMOUNT", &settings_app::m_iFeedAmount, 530)),
    textKey("VENDERFUNC/HOSTIP", &settings_app::m_strHostIp, "0.0.0.0"),
    textKey("VENDERFUNC/HOSTSUBNET", &settings_app::m_strHostSubnet, "0.0.0.0"),
    textKey("VENDERFUNC/HOSTGATEWAY", &settings_app::m_strHostGateway, "0.0.0.0"),
    intKey("PRINTERSETTINGS/FONTRELOAD", &settings_app::m_iFontReload, 1),
    intKey("PRINTERSETTINGS/IMGTOPM", &settings_app::m_iImgTopM, 0),
    intKey("PRINTERSETTINGS/IMGLEFTM", &settings_app::m_iImgLeftM, 0),
    notInOlder(intKey("PRINTERSETTINGS/IMGRIGHTM", &settings_app::m_iImgRightM, 0)),
    intKey("PRINTERSETTINGS/IMGBOTTOMM", &settings_app::m_iImgBottomM, 0),
    notInOlder(intKey("PRINTERSETTINGS/IMGTOPOFFSET", &settings_app::m_iImgTopOffset, 0)),
    notInOlder(intKey("PRINTERSETTINGS/IMGTOPOFFSETFIRST", &settings_app::m_iImgTopOffsetFirst, 0)),
    notInOlder(intKey("PRINTERSETTINGS/IMGLEFTOFFSET", &settings_app::m_iImgLeftOffset, 0)),
    ranged(intKey("PRINTERSETTINGS/AUTOROTATE", &settings_app::m_iAutoRotation, 0), zeroOrOne),
    intKey("PRINTERSETTINGS/NETWORKADAPTOR", &settings_app::m_iNetworkAdaptor, 1),
    intKey("PRINTERSETTINGS/WIFIUSBCONNECTED", &settings_app::m_iWifiUsbConnected, 0),
    intKey("PRINTERSETTINGS/NETDHCP", &settings_app::m_iNetDhcp, 1),
    textKey("PRINTERSETTINGS/CLIENTIP", &settings_app::m_strClientIp, "0.0.0.0"),
    textKey("PRINTERSETTINGS/CLIENTSUBNET", &settings_app::m_strClientSubnet, "0.0.0.0"),
    textKey("PRINTERSETTINGS/CLIENTGATEWAY", &settings_app::m_strClientGateway, "0.0.0.0"),
    textKey("PRINTERSETTINGS/WIFISSID", &settings_app::m_strWifiSsid, ""),
    textKey("PRINTERSETTINGS/WIFIPASSWD", &settings_app::m_strWifiPasswd, ""),
    intKey("PRINTERSETTINGS/WIFIENABLED", &settings_app::m_iWifiEnabled, 1),
    intKey("PRINTERSETTINGS/WIFISECURITY", &settings_app::m_iWifiSecurity, 1),
    intKey("PRINTERSETTINGS/WIFIOPTION1", &settings_app::m_iWifiOption1, 0),
    textKey("PRINTERSETTINGS/ICCCUSTOM", &settings_app::m_strIccCustom, ""),
    intKey("PRINTERSETTINGS/ICCMODE", &settings_app::m_iIccMode, 0),
    ranged(intKey("PRINTERSETTINGS/INPUTDPI", &settings_app::m_iInputDpi, 0), zeroOrOne),
    ranged(intKey("PRINTERSETTINGS/PAPERTYPE", &settings_app::m_iPaperType, 0), paperTypeInRange),
    ranged(olderDefault(intKey("PRINTERSETTINGS/PAPERMATERIAL", &settings_app::m_iPaperMaterial, 4), 0),
           byteInRange),
    ranged(intKey("PRINTERSETTINGS/CUTTINGOPT", &settings_app::m_iCuttingOpt, 0), cutOptionInRange),
    ranged(intKey("PRINTERSETTINGS/PRINTQUALITY", &settings_app::m_iPrintQuality, 1), qualityInRange),
    ranged(intKey("PRINTERSETTINGS/AUTOWIDTHSCALE", &settings_app::m_iAutoWidthScale, 0), zeroOrOne),
    intKey("PRINTERSETTINGS/LOCALLUTEN", &settings_app::m_iLocalLutEn, 0),
    ranged(intKey("PRINTERSETTINGS/QUALITYMODE", &settings_app::m_iQualityMode, 0), zeroOrOne),
    ranged(intKey("PRINTERSETTINGS/DIRECTIONMODE", &settings_app::m_iDirectionMode, 0), directionInRange),
    ranged(notInOlder(intKey("PRINTERSETTINGS/USERPAPERWIDTH", &settings_app::m_iUserPaperWidth,
                             int(PRINT_OPT_WIDTH_MAX))),
           paperWidthInRange),
    // The panel shows a choice it does not know as none, and sends it back
    // with preset 4's width: it loads as it stands.
    notInOlder(intKey("PRINTERSETTINGS/PAPERWIDTHTYPE", &settings_app::m_iPaperWidthType, 4)),
    notInOlder(textKey("PRINTERSETTINGS/PAPERWIDTHNAME", &settings_app::m_strPaperWidthName, "")),
    intKey("LAUNCHER/RUNMODE", &settings_app::m_iRunMode, 0),
    intKey("LAUNCHER/WAITTIMESEC", &settings_app::m_iWaitTimeSec, 3),
};

const char kVendorKey[] = "APPCONFIG/VENDOR";
const char kVendorFunctionKey[] = "APPCONFIG/VENDORFUNCTION";
const char kLanguageKey[] = "APPCONFIG/LANGUAGE";
const char kLabelOffsetKey[] = "PRINTERSETTINGS/LABELOFFSET";

}  // namespace

settings_app::settings_app()
    : m_strPaperWidthName(QStringLiteral("4.0")),
      m_strVendorFile(QStringLiteral("/home/root/vendor.ini")),
      m_strConfigFile(QStringLiteral("/home/root/vorelcfg.ini")),
      m_strSettingsFile(QStringLiteral("/home/root/vorelsettings.ini")),
      m_strFwFile(QStringLiteral("/home/root/fw.ini"))
{
    std::memset(&m_FactoryFlash, 0, sizeof(m_FactoryFlash));
}

bool settings_app::InRange(int settings_app::*member, int value)
{
    for (const SettingsKey &k : kSettingsKeys) {
        if (k.intMember == member)
            return !k.inRange || k.inRange(value);
    }
    return true;
}

std::recursive_mutex &settings_app::StoreLock()
{
    static std::recursive_mutex lock;
    return lock;
}

namespace {

// A reload writes only what changed: other threads of the program read the
// keys without the store's lock, and a key that did not change must not
// move under them.
template <typename T>
void keep(T &member, const T &value)
{
    if (!(member == value))
        member = value;
}

}  // namespace

bool settings_app::OlderStore() const
{
    return m_eKeyProfile == SETTINGS_PROFILE_OLDER;
}

int settings_app::LabelGapThFloor() const
{
    return OlderStore() ? SETTINGS_LABELGAPTH_FLOOR_OLDER : SETTINGS_LABELGAPTH_FLOOR;
}

namespace {

bool InStore(const SettingsKey &k, bool older)
{
    return !older || k.inOlderStore;
}

QVariant MemberValue(const settings_app &store, const SettingsKey &k)
{
    if (k.intMember)
        return store.*k.intMember;
    return store.*k.textMember;
}

}  // namespace

void settings_app::Settings_load()
{
    std::lock_guard<std::recursive_mutex> lock(StoreLock());
    qDebug("Application : Load Configuration");
    const bool older = OlderStore();

    QSettings config(tavo::path(m_strConfigFile), QSettings::NativeFormat);
    const int cfgVendor = config.value(kVendorKey, 0).toInt();
    const int cfgVendorFunction = config.value(kVendorFunctionKey, 0).toInt();
    m_LoadedAppConfig[2] = config.value(kLanguageKey, 0).toInt();
    keep(m_iLanguage, PendingOr(kLanguageKey, m_LoadedAppConfig[2]));

    keep(m_iLabelOffset, 0);

    QSettings settings(tavo::path(m_strSettingsFile), QSettings::NativeFormat);
    m_LoadedKeys.clear();
    for (const SettingsKey &k : kSettingsKeys) {
        if (!InStore(k, older)) {
            m_LoadedKeys.append(QVariant());
            continue;
        }
        QVariant value;
        if (k.intMember) {
            const int def = older ? k.olderIntDefault : k.intDefault;
            int number = settings.value(k.key, def).toInt();
            if (k.inRange && !k.inRange(number)) {
                qDebug("[RIR][WARN]%s: %s = %d is out of range: %d is used", __FUNCTION__, k.key,
                       number, def);
                number = def;
            }
            value = number;
        } else {
            value = settings.value(k.key, QString::fromLatin1(k.textDefault)).toString();
        }
        m_LoadedKeys.append(value);
        const auto pending = m_Pending.constFind(QByteArray(k.key));
        if (pending != m_Pending.constEnd())
            value = *pending;
        if (k.intMember)
            keep(this->*k.intMember, value.toInt());
        else
            keep(this->*k.textMember, value.toString());
    }

    // The edition written into vendor.ini wins; without it vorelcfg.ini's stays.
    QSettings vendor(tavo::path(m_strVendorFile), QSettings::NativeFormat);
    m_LoadedAppConfig[0] = vendor.value(kVendorKey, cfgVendor).toInt();
    m_LoadedAppConfig[1] = vendor.value(kVendorFunctionKey, cfgVendorFunction).toInt();
    keep(m_iVendor, PendingOr(kVendorKey, m_LoadedAppConfig[0]));
    keep(m_iVendorFunction, PendingOr(kVendorFunctionKey, m_LoadedAppConfig[1]));

    if (!older)
        qDebug("[RIR][INFO]%s:  TEST Load Offset %d (Status = %d) ", __FUNCTION__,
               m_LoadPos_offset, int(settings.status()));
}

int settings_app::PendingOr(const char *key, int fileValue) const
{
    const auto pending = m_Pending.constFind(QByteArray(key));
    return pending == m_Pending.constEnd() ? fileValue : pending->toInt();
}

// After a failed save: a key becomes pending when the program's value
// differs from what the files held when they were last read, and a pending
// key takes the program's latest value. It stays pending until a save
// succeeds: once a save has failed, the settings library may hand a later
// load the values it could not write instead of the files' own.
void settings_app::NotePending(const char *key, const QVariant &value, const QVariant &fileValue)
{
    const QByteArray name(key);
    if (!fileValue.isValid() || value != fileValue || m_Pending.contains(name))
        m_Pending.insert(name, value);
}

void settings_app::Settings_save()
{
    std::unique_lock<std::recursive_mutex> lock(StoreLock());
    const bool older = OlderStore();
    QSettings vendor(tavo::path(m_strVendorFile), QSettings::NativeFormat);
    vendor.setValue(kVendorKey, m_iVendor);
    vendor.setValue(kVendorFunctionKey, m_iVendorFunction);

    QSettings config(tavo::path(m_strConfigFile), QSettings::NativeFormat);
    config.setValue(kLanguageKey, m_iLanguage);

    QSettings settings(tavo::path(m_strSettingsFile), QSettings::NativeFormat);

    // The print server stores keys of its own accord (the print quality of a
    // settings request, the label length of a calibration). The older
    // program saves at moments of its own (the font flag at start), so a key
    // it has not changed since its load takes what the file holds now
    // instead of putting back the value it loaded.
    if (older && m_LoadedKeys.size() == int(std::size(kSettingsKeys))) {
        for (int i = 0; i < m_LoadedKeys.size(); ++i) {
            const SettingsKey &k = kSettingsKeys[i];
            if (!InStore(k, older) || MemberValue(*this, k) != m_LoadedKeys[i] || !settings.contains(k.key))
                continue;
            if (k.intMember)
                keep(this->*k.intMember, settings.value(k.key).toInt());
            else
                keep(this->*k.textMember, settings.value(k.key).toString());
            m_LoadedKeys[i] = MemberValue(*this, k);
        }
    }

    // A threshold below the floor would make every gap look like paper.
    if (m_iLabelGapTh < LabelGapThFloor())
        m_iLabelGapTh = LabelGapThFloor();

    settings.setValue(kLabelOffsetKey, m_iLabelOffset);
    const bool snapshot = m_LoadedKeys.size() == int(std::size(kSettingsKeys));
    for (int i = 0; i < int(std::size(kSettingsKeys)); ++i) {
        const SettingsKey &k = kSettingsKeys[i];
        if (!InStore(k, older))
            continue;
        if (k.intMember)
            settings.setValue(k.key, this->*k.intMember);
        else
            settings.setValue(k.key, this->*k.textMember);
        // The current store keeps what the files held until they hold this.
        if (snapshot && older)
            m_LoadedKeys[i] = MemberValue(*this, k);
    }

    // The older store leaves the writing to the settings objects' release.
    if (older)
        return;

    // The values are taken: the writing and the rest after it need the
    // lock no more, so a thread that saves does not hold up the threads
    // that change the settings meanwhile (a caller that holds the lock
    // itself keeps it). Two threads saving at once could store the older
    // values last: the print server saves from one thread only.
    // What this save writes, and what the files held before it, are kept
    // for its outcome: a change made or a load done while the files are
    // written is not what this save stored, and must not count as stored.
    QVector<QVariant> written;
    written.reserve(int(std::size(kSettingsKeys)));
    for (const SettingsKey &k : kSettingsKeys)
        written.append(MemberValue(*this, k));
    const int appConfig[3] = {m_iVendor, m_iVendorFunction, m_iLanguage};
    const QVector<QVariant> loadedKeys = m_LoadedKeys;
    int loadedAppConfig[3];
    std::copy(std::begin(m_LoadedAppConfig), std::end(m_LoadedAppConfig), loadedAppConfig);
    lock.unlock();
    vendor.sync();
    settings.sync();
    config.sync();
    QThread::msleep(100);
    lock.lock();
    const bool failed = vendor.status() != QSettings::NoError || settings.status() != QSettings::NoError
                        || config.status() != QSettings::NoError;
    const bool failedBefore = m_bSaveFailed.exchange(failed);
    if (failed) {
        for (int i = 0; i < int(std::size(kSettingsKeys)); ++i)
            NotePending(kSettingsKeys[i].key, written[i], snapshot ? loadedKeys[i] : QVariant());
        const char *const appConfigKeys[3] = {kVendorKey, kVendorFunctionKey, kLanguageKey};
        for (int i = 0; i < 3; ++i)
            NotePending(appConfigKeys[i], appConfig[i], loadedAppConfig[i]);
    } else {
        m_Pending.clear();
        m_LoadedKeys = written;
        std::copy(std::begin(appConfig), std::end(appConfig), m_LoadedAppConfig);
    }
    if (failed && !failedBefore)
        qDebug("[RIR][ERROR]%s: the settings could not be stored; they are kept and stored once "
               "the files can be written", __FUNCTION__);

    qDebug("[RIR][INFO]%s: Save Status = %d (0 noerr, 1 access err, 2 fmt err", __FUNCTION__,
           int(settings.status()));
    qDebug("[RIR][INFO]%s: m_LoadPos_offset = %d", __FUNCTION__, m_LoadPos_offset);
}

bool settings_app::RetrySave()
{
    std::lock_guard<std::recursive_mutex> lock(StoreLock());
    if (!m_bSaveFailed)
        return true;
    // The load puts the pending keys over the files' values.
    Settings_load();
    Settings_save();
    if (m_bSaveFailed)
        return false;
    qDebug("[RIR][INFO]%s: the settings are stored now", __FUNCTION__);
    return true;
}

QString settings_app::SerialText() const
{
    return QString::fromLatin1(m_FactoryFlash.serial,
                               int(qstrnlen(m_FactoryFlash.serial, FACTORY_SERIAL_LEN)));
}
