// The settings saver of the print server: changes are in force at once and
// stored by the saver's thread, a burst of them with one or two saves, and
// a reload before they are stored neither loses them nor overwrites what
// another program stored meanwhile.
#include "job_parser_fixture.h"
#include "settings_app.h"
#include "settings_saver.h"

#include <QSettings>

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
};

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

}  // namespace
