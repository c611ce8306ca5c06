// The settings saver of the print server: changes are in force at once and
// stored by the saver's thread, a burst of them with one or two saves, and
// a reload before they are stored neither loses them nor overwrites what
// another program stored meanwhile.
#include "job_parser_fixture.h"
#include "poll_until.h"
#include "settings_app.h"
#include "settings_saver.h"

#include <QDir>
#include <QSettings>

#include <functional>

namespace {

class SettingsSaver : public JobParserTest
{
protected:
    void SetUp() override
    {
        JobParserTest::SetUp();
        settingsave::Start();
    }
    void TearDown() override
    {
        settingsave::Stop();
        JobParserTest::TearDown();
    }

    int saves() const { return m_Log.lines().filter(QStringLiteral("Save Status =")).size(); }

    // The settings as a program that loads them now finds them.
    static settings_app stored()
    {
        settings_app s;
        s.Settings_load();
        return s;
    }

    void setSleepTime(quint16 seconds)
    {
        _Printer_Settings_ ps;
        std::memset(&ps, 0, sizeof(ps));
        ps.Quality = PS_QUALITY_HIGH;
        ps.CutOption = PS_CUT_EVERY_PAGE;
        ps.SleepModeTime = seconds;
        feed(frame(CMD_SET_PRINTER_SETTINGS, recordBytes(ps)));
    }

    _Printer_Settings_ readBack()
    {
        m_Writes.clear();
        feed(frame(CMD_GET_PRINTER_SETTINGS));
        EXPECT_EQ(m_Writes.size(), 1);
        return PacketRecord<_Printer_Settings_>(*reinterpret_cast<const _VorelPacketT *>(m_Writes.value(0).constData()));
    }
};

// Positions as the six words of a position request and as a factory record.
struct Positions {
    qint32 left, right, start, load, cut, feed;

    QByteArray request(quint32 sub) const
    {
        return frame(CMD_DEV, words({sub, quint32(left), quint32(right), quint32(start), quint32(load),
                                     quint32(cut), quint32(feed)}));
    }
    QByteArray record() const
    {
        return words({FACTORY_SETTING_VERSION, FACTORY_SETTING_SIZE, DevSub_SaveFactoryPositionInfo,
                      quint32(left), quint32(right), quint32(start), quint32(load), quint32(cut),
                      quint32(feed)});
    }
    static Positions of(const settings_app &s)
    {
        return {s.m_iLeftFsPos, s.m_iRightFsPos, s.m_iStartPrintingPos, s.m_LoadPos_offset, s.m_iCutPos,
                s.m_iFeedAmount};
    }
    bool operator==(const Positions &o) const
    {
        return left == o.left && right == o.right && start == o.start && load == o.load && cut == o.cut
               && feed == o.feed;
    }
};

std::ostream &operator<<(std::ostream &os, const Positions &p)
{
    return os << p.left << ' ' << p.right << ' ' << p.start << ' ' << p.load << ' ' << p.cut << ' ' << p.feed;
}

// A burst of changes made while a save cannot start yet (another thread is
// changing the settings) is stored by one save, or two when the first had
// begun before the rest came; each change is in force as soon as it is made.
TEST_F(SettingsSaver, ABurstOfChangesIsInForceAtOnceAndStoredTogether)
{
    const int kBurst = 50;
    {
        std::lock_guard<std::recursive_mutex> store(settings_app::StoreLock());
        for (int i = 1; i <= kBurst; ++i) {
            settingsave::Update([i](settings_app &s) { s.m_iLabelLen = 1000 + i; });
            ASSERT_EQ(g_AppConfig.m_iLabelLen, 1000 + i);
        }
    }
    settingsave::Flush();
    EXPECT_EQ(stored().m_iLabelLen, 1000 + kBurst);
    EXPECT_GE(saves(), 1);
    EXPECT_LE(saves(), 2);
}

// Another program stores a key while a change waits to be stored, and the
// print server reloads: it sees the other program's key and keeps its own
// change, and the files end up with both.
TEST_F(SettingsSaver, AReloadBeforeTheSaveKeepsTheChangeAndWhatAnotherProgramStored)
{
    {
        std::lock_guard<std::recursive_mutex> store(settings_app::StoreLock());
        settingsave::Update([](settings_app &s) { s.m_iCuttingOpt = PS_CUT_NONE; });
        {
            QSettings other(m_Root.file("/home/root/vorelsettings.ini"), QSettings::IniFormat);
            other.setValue(QStringLiteral("PRINTERSETTINGS/LABELLEN"), 777);
        }
        settingsave::Reload();
        EXPECT_EQ(g_AppConfig.m_iCuttingOpt, PS_CUT_NONE);
        EXPECT_EQ(g_AppConfig.m_iLabelLen, 777);
    }
    settingsave::Flush();
    const settings_app s = stored();
    EXPECT_EQ(s.m_iCuttingOpt, PS_CUT_NONE);
    EXPECT_EQ(s.m_iLabelLen, 777);
}

// What waits is stored before the saver stops; after it, changes are stored
// by the thread that makes them.
TEST_F(SettingsSaver, StoppingStoresWhatWaits)
{
    {
        std::lock_guard<std::recursive_mutex> store(settings_app::StoreLock());
        settingsave::Update([](settings_app &s) { s.m_iLabelGapLen = 41; });
    }
    settingsave::Stop();
    EXPECT_EQ(stored().m_iLabelGapLen, 41);
    settingsave::Update([](settings_app &s) { s.m_iLabelGapLen = 42; });
    EXPECT_EQ(stored().m_iLabelGapLen, 42);
}

// A read-back answers what a restart would find: the printer settings
// reply comes once the change before it is stored. While the save cannot
// end, the reply comes after its wait and says that its values are not
// stored yet; once they are, it says nothing of the kind.
TEST_F(SettingsSaver, AReadBackAnswersStoredValuesOrSaysTheyAreNotStoredYet)
{
    setSleepTime(600);
    const _Printer_Settings_ first = readBack();
    EXPECT_EQ(first.SleepModeTime, 600);
    EXPECT_EQ(first.NotStored, 0);
    EXPECT_EQ(stored().m_SleepTime, 600) << "answered before it was stored";

    {
        // The saver cannot save while another thread holds the store.
        std::lock_guard<std::recursive_mutex> store(settings_app::StoreLock());
        setSleepTime(1200);
        const _Printer_Settings_ held = readBack();
        EXPECT_EQ(held.SleepModeTime, 1200);
        EXPECT_EQ(held.NotStored, 1);
        EXPECT_TRUE(m_Log.contains("CMD_GET_PRINTER_SETTINGS: the settings are not stored yet"));
    }
    // The reply waits only so long for the store; once it is done the
    // read-back says nothing of the kind.
    settingsave::Flush();
    const _Printer_Settings_ later = readBack();
    EXPECT_EQ(later.SleepModeTime, 1200);
    EXPECT_EQ(later.NotStored, 0);
    EXPECT_EQ(stored().m_SleepTime, 1200);
}

// A factory position save stores the factory file and the working
// positions together, and leaves no file of its own behind.
TEST_F(SettingsSaver, AFactoryPositionSaveStoresBothFilesTogether)
{
    const Positions saved{3, 4, 150, 830, 1230, 520};
    feed(saved.request(DevSub_SaveFactoryPositionInfo));
    EXPECT_EQ(Positions::of(g_AppConfig), saved);
    settingsave::Flush();
    EXPECT_EQ(m_Root.read(FACTORY_SETTING_FILE), saved.record());
    EXPECT_EQ(Positions::of(stored()), saved);
    EXPECT_FALSE(m_Root.exists(FACTORY_POSITIONS_SAVING));
    EXPECT_TRUE(settingsave::Stored());

    // The read-back of the positions answers them.
    m_Writes.clear();
    feed(frame(CMD_DEV, words({DevSub_GetPositionInfo})));
    ASSERT_EQ(m_Writes.size(), 1);
    EXPECT_EQ(m_Writes[0].mid(16, 28), words({DevSub_GetPositionInfo, 3, 4, 150, 830, 1230, 520}));
}

// A factory record its folder does not take is kept: the settings are
// stored, the status shows it, and the saver's retry stores the record once
// the folder takes it.
TEST_F(SettingsSaver, AFactoryRecordThatCannotBeWrittenIsStoredByTheRetry)
{
    QDir(m_Root.file("/opt/prj")).removeRecursively();
    const Positions saved{7, 8, 160, 850, 1260, 500};
    feed(saved.request(DevSub_SaveFactoryPositionInfo));
    settingsave::Flush();
    // the settings themselves are stored
    EXPECT_TRUE(settingsave::StoreFailed());
    EXPECT_TRUE(settingsave::Stored());
    EXPECT_EQ(Positions::of(stored()), saved);
    EXPECT_FALSE(m_Root.exists(FACTORY_SETTING_FILE));

    m_Root.mkdir("/opt/prj");
    settingsave::Retry();
    EXPECT_TRUE(pollUntil([] { return !settingsave::StoreFailed(); }, 20000));
    EXPECT_TRUE(settingsave::Stored());
    EXPECT_EQ(m_Root.read(FACTORY_SETTING_FILE), saved.record());
    EXPECT_FALSE(m_Root.exists(FACTORY_POSITIONS_SAVING));
}

// What a kill at each point of a factory position save leaves, and what the
// next start makes of it: the factory file and the working positions agree,
// both old or both new, and the save's own file is gone.
TEST_F(SettingsSaver, AStartFinishesAFactoryPositionSaveThatWasCutShort)
{
    const Positions before{0, 0, 130, 820, 1220, 530};
    const Positions after{5, 6, 140, 840, 1250, 510};
    const auto storeSettings = [&](const Positions &p) {
        QSettings ini(m_Root.file("/home/root/vorelsettings.ini"), QSettings::IniFormat);
        ini.setValue("PRINTERSETTINGS/LEFTFSPOS", p.left);
        ini.setValue("PRINTERSETTINGS/RIGHTFSPOS", p.right);
        ini.setValue("PRINTERSETTINGS/STARTPRINTINGPOS", p.start);
        ini.setValue("PRINTERSETTINGS/LOADPOS", p.load);
        ini.setValue("PRINTERSETTINGS/CUTPOS", p.cut);
        ini.setValue("PRINTERSETTINGS/FEEDAMOUNT", p.feed);
    };
    struct Case {
        const char *name;
        QByteArray saving;      // the save's own file; empty: none
        bool settingsNew;
        bool factoryNew;
        Positions expected;
    } const cases[] = {
        {"killed before the save began", QByteArray(), false, false, before},
        {"killed once the record's own file was written", after.record(), false, false, after},
        {"killed once the settings were stored", after.record(), true, false, after},
        {"killed before the record's own file was removed", after.record(), true, true, after},
        {"a file that holds no record", QByteArray("torn"), false, false, before},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        settingsave::Stop();
        storeSettings(c.settingsNew ? after : before);
        m_Root.write(FACTORY_SETTING_FILE, (c.factoryNew ? after : before).record());
        if (c.saving.isEmpty())
            QFile::remove(m_Root.file(FACTORY_POSITIONS_SAVING));
        else
            m_Root.write(FACTORY_POSITIONS_SAVING, c.saving);
        g_AppConfig.Settings_load();
        settingsave::Start();
        settingsave::Flush();
        EXPECT_EQ(Positions::of(g_AppConfig), c.expected);
        EXPECT_EQ(Positions::of(stored()), c.expected);
        EXPECT_EQ(m_Root.read(FACTORY_SETTING_FILE), c.expected.record());
        EXPECT_FALSE(m_Root.exists(FACTORY_POSITIONS_SAVING));
    }
}

}  // namespace
