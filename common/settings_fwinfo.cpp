// The firmware version text: "/home/root/fw.ini" FWINFO/VERSION, moved there
// from the places older firmware kept it.
#include "settings_app.h"

#include "tavo_path.h"

#include <QDebug>
#include <QFile>
#include <QSettings>

namespace {

const char kFwVersionKey[] = "FWINFO/VERSION";
const char kOldFwVersionKey[] = "FWINFO/VENDOR";
const char kFwInfoText[] = "/home/root/vorel_fw_info.txt";

}  // namespace

void settings_app::FWInfo_load()
{
    // Opening only tests that fw.ini exists; once it does, its value (or "UnknownFW" without the
    // key) is final and no older place is read.
    QFile fw(tavo::path(m_strFwFile));
    if (fw.open(QIODevice::ReadOnly)) {
        fw.close();
        QSettings fwSettings(tavo::path(m_strFwFile), QSettings::NativeFormat);
        m_strFWVersion = fwSettings.value(kFwVersionKey, QStringLiteral("UnknownFW")).toString();
        return;
    }

    qDebug("[RIR][INFO]%s: FW Version File is Not Existed!!! Old Version FW", __FUNCTION__);
    {
        QSettings settings(tavo::path(m_strSettingsFile), QSettings::NativeFormat);
        m_strFWVersion = settings.value(kOldFwVersionKey, QStringLiteral("Unknown")).toString();
    }
    qDebug("[RIR][INFO]%s:  (1) Old FW Version is %s", __FUNCTION__, qPrintable(m_strFWVersion));

    // Any value containing "Unknown", the default included, falls back to the text file, which
    // itself yields "Unknown" when it has nothing.
    if (!m_strFWVersion.contains(QLatin1String("Unknown")))
        qDebug("[RIR][INFO]%s:  (2) Old FW Version is %s", __FUNCTION__, qPrintable(m_strFWVersion));
    else
        m_strFWVersion = LoadFWVersionFromtxt();

    // Nothing known: leave fw.ini absent so that a later load looks again.
    if (m_strFWVersion == QLatin1String("Unknown"))
        return;

    // Moves the found version into fw.ini and reads it back, so m_strFWVersion holds what the file
    // now holds.
    QSettings fwSettings(tavo::path(m_strFwFile), QSettings::NativeFormat);
    fwSettings.setValue(kFwVersionKey, m_strFWVersion);
    fwSettings.sync();
    m_strFWVersion = fwSettings.value(kFwVersionKey, QStringLiteral("UnknownFW")).toString();
}

// Writes the current value as is, even "Unknown"; since fw.ini then exists, later loads read only
// it.
void settings_app::FWInfo_save()
{
    QSettings fwSettings(tavo::path(m_strFwFile), QSettings::NativeFormat);
    fwSettings.setValue(kFwVersionKey, m_strFWVersion);
    fwSettings.sync();
}

// Returns the first non-empty line without its newline: "\nV2\n" gives "V2"; a missing, empty or
// blank-only file gives "Unknown".
QString LoadFWVersionFromtxt()
{
    QFile text(tavo::path(QLatin1String(kFwInfoText)));
    if (!text.open(QIODevice::ReadOnly)) {
        qDebug("FW File can not found!");
        return QStringLiteral("Unknown");
    }
    while (!text.atEnd()) {
        QByteArray line = text.readLine();
        if (line.endsWith('\n'))
            line.chop(1);
        if (!line.isEmpty())
            return QString::fromUtf8(line);
    }
    return QStringLiteral("Unknown");
}
