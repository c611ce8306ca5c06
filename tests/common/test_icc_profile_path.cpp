// Which output profile a page gets, by edition, media kind, quality,
// ICCMODE/ICCCUSTOM and the older colour mode flag.
#include "icc_profile_path.h"
#include "settings_app.h"
#include "tavo_test_support.h"

#include <gtest/gtest.h>

namespace {

// g_AppConfig is a global shared by every test. It is copied in SetUp and copied back in TearDown,
// so the vendor, ICC mode and custom name a test sets do not reach the next test.
class IccProfilePathTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Saved = g_AppConfig;
        g_AppConfig.m_iVendor = 0;
        g_AppConfig.m_iIccMode = 0;
        g_AppConfig.m_strIccCustom = QStringLiteral("custom.icc");
    }
    void TearDown() override { g_AppConfig = m_Saved; }

    settings_app m_Saved;
    CLogCapture m_Log;
};

// One case: media kind, quality value, and the profile file expected in the default folder.
struct PathCase {
    int kind;
    int quality;
    const char *file;
};

// The standard table maps kind 1 to plain, 2 to matt, 3 to glossy and 4 to transparent; any other
// kind, such as 0 or 9, falls back to plain. Quality 2 is normal, 3 and 4 are high, and every
// other value is draft.
TEST_F(IccProfilePathTest, StandardTableByKindAndQualityNibble)
{
    const PathCase cases[] = {
        {1, 2, "tavo_plain_normal.icm"},       {1, 3, "tavo_plain_high.icm"},
        {1, 4, "tavo_plain_high.icm"},         {1, 0, "tavo_plain_draft.icm"},
        {1, 1, "tavo_plain_draft.icm"},        {1, 5, "tavo_plain_draft.icm"},
        {1, 15, "tavo_plain_draft.icm"},       {2, 2, "tavo_matt_normal.icm"},
        {2, 4, "tavo_matt_high.icm"},          {2, 9, "tavo_matt_draft.icm"},
        {3, 2, "tavo_glossy_normal.icm"},      {3, 3, "tavo_glossy_high.icm"},
        {4, 2, "tavo_transparent_normal.icm"}, {4, 7, "tavo_transparent_draft.icm"},
        {0, 2, "tavo_plain_normal.icm"},       {9, 4, "tavo_plain_high.icm"},
        // only the low nibble is the quality: 0x22 is normal, 0x24 high
        {3, 0x22, "tavo_glossy_normal.icm"},   {3, 0x24, "tavo_glossy_high.icm"},
    };
    for (const PathCase &c : cases) {
        EXPECT_EQ(GetICCProfileFilePath(c.kind, c.quality, 0),
                  QStringLiteral("/home/root/icc/default/") + c.file)
            << "kind " << c.kind << " quality " << c.quality;
    }
    // Each choice is logged with the full path it picked.
    EXPECT_TRUE(m_Log.contains("Select ICC File /home/root/icc/default/"));
}

// With vendor 2 the edition table gives kinds 4 to 10 their media profile at quality 3 or 4. At
// other qualities kinds 4 and 10 fall back to the glossy profiles and kinds 8 and 9 to the matt
// ones. Kinds 1, 3 and 11 use the plain profiles.
TEST_F(IccProfilePathTest, UktTableByKindAndQualityNibble)
{
    g_AppConfig.m_iVendor = 2;
    const PathCase cases[] = {
        {0, 2, "tavo_plain_normal.icm"},  {0, 4, "tavo_plain_high.icm"},
        {0, 1, "tavo_plain_draft.icm"},   {4, 3, "Gloss_Paper_160_Best_VKR200_v1.icc"},
        {4, 2, "tavo_glossy_normal.icm"}, {4, 6, "tavo_glossy_draft.icm"},
        {5, 4, "Gloss_Synthetic_PET_245_Best_VKR200_v1.icc"},
        {6, 4, "Gloss_Synthetic_PP_285_Best_VKR200_v1.icc"},
        {7, 4, "Gloss_Synthetic_PP_172_Best_VKR200_v1.icc"},
        {8, 4, "Matte_Paper_242_Best_VKR200_v1.icc"},      {8, 2, "tavo_matt_normal.icm"},
        {9, 3, "Matte_Synthetic_PP_258_Best_VKR200_v1.icc"}, {9, 0, "tavo_matt_draft.icm"},
        {10, 4, "Satin_Synthetic_PP_198_Best_VKR200_v1.icc"}, {10, 2, "tavo_glossy_normal.icm"},
        {1, 4, "tavo_plain_high.icm"},    {3, 2, "tavo_plain_normal.icm"},
        {11, 5, "tavo_plain_draft.icm"},  {4, 0x24, "Gloss_Paper_160_Best_VKR200_v1.icc"},
    };
    for (const PathCase &c : cases) {
        EXPECT_EQ(GetICCProfileFilePathUKT(c.kind, c.quality, 0),
                  QStringLiteral("/home/root/icc/default/") + c.file)
            << "kind " << c.kind << " quality " << c.quality;
    }
    // The log line quotes the kind and quality. The 0x24 case shows the quality logged as 4, its
    // low nibble.
    EXPECT_TRUE(m_Log.contains("(Kind 4, Quality 4)"));
}

// With ICCMODE 1 the custom name is used, from the default folder in the standard table but from
// the download folder in the edition table under vendor 2. ICCMODE 2 keeps the media choice.
TEST_F(IccProfilePathTest, CustomProfileFolderDependsOnTheTable)
{
    g_AppConfig.m_iIccMode = 1;
    EXPECT_EQ(GetICCProfileFilePath(2, 4, 0), QStringLiteral("/home/root/icc/default/custom.icc"));
    g_AppConfig.m_iVendor = 2;
    EXPECT_EQ(GetICCProfileFilePathUKT(8, 4, 0), QStringLiteral("/home/root/icc/download/custom.icc"));
    // ICCMODE 2 (no conversion) and 0 keep the media table.
    g_AppConfig.m_iIccMode = 2;
    EXPECT_EQ(GetICCProfileFilePathUKT(8, 4, 0),
              QStringLiteral("/home/root/icc/default/Matte_Paper_242_Best_VKR200_v1.icc"));
}

// The third argument set to 1 picks tavolin.icm over a custom profile. This holds in the standard
// table and in the edition table for vendors other than 2.
TEST_F(IccProfilePathTest, OlderColourModeTakesTavolinIcmExceptInEditionTwo)
{
    // The flag wins over a custom profile in the standard table...
    g_AppConfig.m_iIccMode = 1;
    EXPECT_EQ(GetICCProfileFilePath(3, 2, 1), QStringLiteral("/home/root/icc/default/tavolin.icm"));
    // ...and over the download folder when the edition table runs for another edition,
    EXPECT_EQ(GetICCProfileFilePathUKT(8, 4, 1), QStringLiteral("/home/root/icc/default/tavolin.icm"));
    // but edition 2 keeps its own profile.
    g_AppConfig.m_iVendor = 2;
    // Under vendor 2 the flag is ignored: ICCMODE 1 still picks the downloaded custom profile, and
    // ICCMODE 0 picks the media profile.
    EXPECT_EQ(GetICCProfileFilePathUKT(8, 4, 1), QStringLiteral("/home/root/icc/download/custom.icc"));
    g_AppConfig.m_iIccMode = 0;
    EXPECT_EQ(GetICCProfileFilePathUKT(8, 4, 1),
              QStringLiteral("/home/root/icc/default/Matte_Paper_242_Best_VKR200_v1.icc"));
    // Only the value 1 switches the mode on.
    g_AppConfig.m_iVendor = 0;
    // A flag value of 2 counts as off, so kind 3 at quality 2 gets the glossy normal profile.
    EXPECT_EQ(GetICCProfileFilePath(3, 2, 2), QStringLiteral("/home/root/icc/default/tavo_glossy_normal.icm"));
}

}  // namespace
