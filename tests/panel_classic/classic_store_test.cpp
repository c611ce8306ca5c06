// appUkt's older settings store: the keys it does not know stay in the file,
// the higher gap-threshold floor, the defaults of its own, a save that keeps
// what the print server stored since the load, and the 28-byte factory copy.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <gtest/gtest.h>

#include <cstring>

#include "factory_records.h"
#include "log_lines.h"
#include "settings_app.h"
#include "tavo_path.h"

namespace {

QString SettingsFile()
{
    return tavo::path(QStringLiteral("/home/root/vorelsettings.ini"));
}

// What another program (printcored) writes into the settings file.
void StoreKey(const QString& key, const QVariant& value)
{
    QDir().mkpath(QFileInfo(SettingsFile()).path());
    QSettings file(SettingsFile(), QSettings::NativeFormat);
    file.setValue(key, value);
}

QVariant StoredKey(const QString& key)
{
    QSettings file(SettingsFile(), QSettings::NativeFormat);
    return file.value(key);
}

class OlderStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QFile::remove(SettingsFile());
        m_Store.SetKeyProfile(SETTINGS_PROFILE_OLDER);
    }
    settings_app m_Store;
};

TEST_F(OlderStore, TheGapThresholdFloorIs3000InTheFileAndInMemory)
{
    struct Case {
        int stored;
        int saved;
    };
    for (const Case& c : {Case{800, 3000}, Case{2999, 3000}, Case{3000, 3000}, Case{5000, 5000}}) {
        SCOPED_TRACE(c.stored);
        StoreKey("PRINTERSETTINGS/LABELGAPTH", c.stored);
        m_Store.Settings_load();
        EXPECT_EQ(m_Store.m_iLabelGapTh, c.stored) << "a load takes the value as it stands";
        m_Store.Settings_save();
        EXPECT_EQ(m_Store.m_iLabelGapTh, c.saved);
        EXPECT_EQ(StoredKey("PRINTERSETTINGS/LABELGAPTH").toInt(), c.saved);
    }
}

TEST_F(OlderStore, KeysItDoesNotKnowStayAsThePrintServerStoredThem)
{
    const QList<QPair<QString, QVariant>> foreign = {
        {"PRINTERSETTINGS/FEEDAMOUNT", 777},      {"PRINTERSETTINGS/IMGRIGHTM", 12},
        {"PRINTERSETTINGS/IMGTOPOFFSETFIRST", 34}, {"PRINTERSETTINGS/IMGTOPOFFSET", 56},
        {"PRINTERSETTINGS/IMGLEFTOFFSET", 78},     {"PRINTERSETTINGS/USERPAPERWIDTH", 900},
        {"PRINTERSETTINGS/PAPERWIDTHTYPE", 2},     {"PRINTERSETTINGS/PAPERWIDTHNAME", "2.0"},
    };
    for (const auto& key : foreign)
        StoreKey(key.first, key.second);
    m_Store.Settings_load();
    // Whatever the members hold, the older store neither reads nor writes them.
    EXPECT_EQ(m_Store.m_iFeedAmount, 0);
    m_Store.m_iFeedAmount = 1;
    m_Store.m_iImgRightM = 1;
    m_Store.m_iImgTopOffsetFirst = 1;
    m_Store.m_iImgTopOffset = 1;
    m_Store.m_iImgLeftOffset = 1;
    m_Store.m_iUserPaperWidth = 1;
    m_Store.m_iPaperWidthType = 1;
    m_Store.m_strPaperWidthName = "1";
    m_Store.Settings_save();
    for (const auto& key : foreign)
        EXPECT_EQ(StoredKey(key.first).toString(), key.second.toString()) << key.first.toStdString();

    QFile::remove(SettingsFile());
    m_Store.Settings_save();
    EXPECT_FALSE(QSettings(SettingsFile(), QSettings::NativeFormat).contains("PRINTERSETTINGS/FEEDAMOUNT"))
        << "a save does not create them either";
}

TEST_F(OlderStore, LoadDefaultsOfItsOwnAndTheLabelOffsetAlwaysZero)
{
    StoreKey("PRINTERSETTINGS/LABELOFFSET", 55);
    m_Store.m_iPaperMaterial = 9;
    m_Store.Settings_load();
    EXPECT_EQ(m_Store.m_iPaperMaterial, 0) << "PAPERMATERIAL absent";
    EXPECT_EQ(m_Store.m_iLabelOffset, 0);
    EXPECT_EQ(m_Store.m_iLabelGapTh, 3000);
    EXPECT_EQ(m_Store.m_SleepTime, 65400);
    EXPECT_EQ(m_Store.m_iFontReload, 1);
    EXPECT_EQ(m_Store.m_iWaitTimeSec, 3);
    EXPECT_EQ(m_Store.m_strClientIp, "0.0.0.0");

    // The current store keeps its own default.
    settings_app current;
    current.Settings_load();
    EXPECT_EQ(current.m_iPaperMaterial, 4);
}

TEST_F(OlderStore, APlainSaveKeepsWhatThePrintServerStoredSinceTheLoad)
{
    StoreKey("PRINTERSETTINGS/PRINTQUALITY", 1);
    StoreKey("PRINTERSETTINGS/LABELLEN", 0);
    m_Store.Settings_load();

    // printcored takes a settings request and a calibration meanwhile.
    StoreKey("PRINTERSETTINGS/PRINTQUALITY", 4);
    StoreKey("PRINTERSETTINGS/LABELLEN", 1234);
    StoreKey("PRINTERSETTINGS/LABELGAPTH", 900);

    // The panel saves a change of its own (the font flag at start).
    m_Store.m_iFontReload = 0;
    m_Store.Settings_save();
    EXPECT_EQ(StoredKey("PRINTERSETTINGS/PRINTQUALITY").toInt(), 4);
    EXPECT_EQ(StoredKey("PRINTERSETTINGS/LABELLEN").toInt(), 1234);
    EXPECT_EQ(StoredKey("PRINTERSETTINGS/FONTRELOAD").toInt(), 0);
    EXPECT_EQ(StoredKey("PRINTERSETTINGS/LABELGAPTH").toInt(), 3000) << "the floor still applies";
    EXPECT_EQ(m_Store.m_iPrintQuality, 4);
    EXPECT_EQ(m_Store.m_iLabelLen, 1234);

    // A key the panel changed itself is written, whatever the file holds.
    StoreKey("PRINTERSETTINGS/IMGTOPM", 7);
    m_Store.m_iImgTopM = 20;
    m_Store.Settings_save();
    EXPECT_EQ(StoredKey("PRINTERSETTINGS/IMGTOPM").toInt(), 20);

    // A change made through Settings_update starts from the file.
    StoreKey("PRINTERSETTINGS/PRINTQUALITY", 2);
    m_Store.Settings_update([](settings_app& s) { s.m_iImgLeftM = 15; });
    EXPECT_EQ(StoredKey("PRINTERSETTINGS/PRINTQUALITY").toInt(), 2);
    EXPECT_EQ(StoredKey("PRINTERSETTINGS/IMGLEFTM").toInt(), 15);
}

TEST_F(OlderStore, ItLogsOnlyTheLoadLine)
{
    CLogLines log;
    m_Store.Settings_load();
    m_Store.Settings_save();
    EXPECT_EQ(log.Lines(), QStringList({"Application : Load Configuration"}));
}

// ---- the factory record copy -----------------------------------------------------

void WriteFlash(const QByteArray& bytes)
{
    const QString path = tavo::path(QStringLiteral(FACTORY_FLASH_DEVICE));
    QDir().mkpath(QFileInfo(path).path());
    QFile flash(path);
    ASSERT_TRUE(flash.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_TRUE(flash.seek(FACTORY_FLASH_OFFSET));
    flash.write(bytes);
}

TEST_F(OlderStore, TheFactoryCopyIsTheSerialAndTheBlackMarkFlagOnly)
{
    QByteArray record(FACTORY_FLASH_SIZE, '\0');
    const QByteArray serial("sn:TV-0042\n");
    record.replace(0, serial.size(), serial);
    record[27] = 1;   // black mark through the ADC
    record[28] = 7;   // the driver IC byte the older copy does not have
    WriteFlash(record);

    CLogLines log;
    m_Store.FactorySettings_load();
    EXPECT_EQ(log.Lines(), QStringList({QString("[APP][INFO]FactorySettings_load:  read length = %1").arg(FACTORY_FLASH_SIZE)}));
    EXPECT_EQ(m_Store.SerialText(), "sn:TV-0042\n");
    EXPECT_EQ(m_Store.m_FactoryFlash.bm_adc, 1);
    EXPECT_EQ(m_Store.m_FactoryFlash.driver_ic, 0);

    struct Case {
        const char* what;
        int bytes;   // -1: no device
    };
    for (const Case& c : {Case{"short read", 20}, Case{"no device", -1}}) {
        SCOPED_TRACE(c.what);
        if (c.bytes < 0)
            QFile::remove(tavo::path(QStringLiteral(FACTORY_FLASH_DEVICE)));
        else
            WriteFlash(record.left(c.bytes));
        CLogLines failed;
        m_Store.FactorySettings_load();
        EXPECT_EQ(failed.Lines(), QStringList({QString("[APP][INFO]FactorySettings_load:  read length = %1")
                                                   .arg(c.bytes < 0 ? -1 : c.bytes)}));
        _factory_flash_head_ zero;
        std::memset(&zero, 0, sizeof zero);
        EXPECT_EQ(std::memcmp(&m_Store.m_FactoryFlash, &zero, sizeof zero), 0) << "not half a record";
    }
}

}  // namespace
