/*
 * Chooses the output ICC profile path for a page from tables of media kinds, each row naming one
 * file per quality column. ColumnOf folds the masked quality into normal, high or draft; Row finds
 * a kind's row and falls back to the plain row; Lookup combines the two. The two public path
 * functions then let the custom-profile setting and the older-colour flag override the table's
 * choice, in that order, so the flag is applied last.
 */
#include "icc_profile_path.h"

#include "page_mode.h"
#include "settings_app.h"

#include <QDebug>

namespace {

enum QualityColumn { kNormal, kHigh, kDraft };

QualityColumn ColumnOf(int quality)
{
    // Low maps to the normal column, medium and high to the high column, and every other value,
    // including zero, to draft.
    switch (quality & PAGE_QUALITY_MASK) {
    case PAGE_QUALITY_LOW:
        return kNormal;
    case PAGE_QUALITY_MEDIUM:
    case PAGE_QUALITY_HIGH:
        return kHigh;
    default:
        return kDraft;
    }
}

struct MediaProfiles {
    int kind;
    const char *name;       // the media, as the panels name it
    const char *file[3];    // normal, high, draft
};

const MediaProfiles kPlain = {1, "Plain", {"tavo_plain_normal.icm", "tavo_plain_high.icm", "tavo_plain_draft.icm"}};

const MediaProfiles kStandard[] = {
    kPlain,
    {2, "Matt", {"tavo_matt_normal.icm", "tavo_matt_high.icm", "tavo_matt_draft.icm"}},
    {3, "Glossy", {"tavo_glossy_normal.icm", "tavo_glossy_high.icm", "tavo_glossy_draft.icm"}},
    {4, "Transparent", {"tavo_transparent_normal.icm", "tavo_transparent_high.icm", "tavo_transparent_draft.icm"}},
};

const MediaProfiles kUkt[] = {
    {0, "Plain", {"tavo_plain_normal.icm", "tavo_plain_high.icm", "tavo_plain_draft.icm"}},
    {4, "Gloss Paper", {"tavo_glossy_normal.icm", "Gloss_Paper_160_Best_VKR200_v1.icc", "tavo_glossy_draft.icm"}},
    {5, "Gloss Synthetic PET",
     {"tavo_glossy_normal.icm", "Gloss_Synthetic_PET_245_Best_VKR200_v1.icc", "tavo_glossy_draft.icm"}},
    {6, "Gloss Synthetic PP",
     {"tavo_glossy_normal.icm", "Gloss_Synthetic_PP_285_Best_VKR200_v1.icc", "tavo_glossy_draft.icm"}},
    {7, "Premium Gloss Synthetic PP",
     {"tavo_glossy_normal.icm", "Gloss_Synthetic_PP_172_Best_VKR200_v1.icc", "tavo_glossy_draft.icm"}},
    {8, "Matte Paper", {"tavo_matt_normal.icm", "Matte_Paper_242_Best_VKR200_v1.icc", "tavo_matt_draft.icm"}},
    {9, "Matte Synthetic", {"tavo_matt_normal.icm", "Matte_Synthetic_PP_258_Best_VKR200_v1.icc", "tavo_matt_draft.icm"}},
    {10, "Satin Synthetic", {"tavo_glossy_normal.icm", "Satin_Synthetic_PP_198_Best_VKR200_v1.icc", "tavo_glossy_draft.icm"}},
};

template <size_t N>
const MediaProfiles &Row(const MediaProfiles (&table)[N], int kind)
{
    for (const MediaProfiles &row : table) {
        if (row.kind == kind)
            return row;
    }
    // Unknown kinds get kPlain in both tables; its files are the same as the second table's kind-0
    // row.
    return kPlain;
}

template <size_t N>
const char *Lookup(const MediaProfiles (&table)[N], int kind, int quality)
{
    return Row(table, kind).file[ColumnOf(quality)];
}

}  // namespace

QString GetICCProfileFilePath(int kind, int quality, char flag)
{
    QString name = QString::fromLatin1(Lookup(kStandard, kind, quality));
    // The custom name replaces the table's file but stays in the default folder.
    if (g_AppConfig.m_iIccMode == 1)
        name = g_AppConfig.m_strIccCustom;
    // Checked last, the flag overrides even a custom profile.
    if (flag == 1)
        name = QStringLiteral(ICC_OLD_PROFILE);
    const QString path = QStringLiteral(ICC_DEFAULT_DIR) + name;
    qDebug("[RIR][INFO]%s: Select ICC File %s", "GetICCProfileFilePath", qPrintable(path));
    return path;
}

QString StandardMediaName(int kind)
{
    return QString::fromLatin1(Row(kStandard, kind).name);
}

QString GetICCProfileFilePathUKT(int kind, int quality, char flag)
{
    QString folder = QStringLiteral(ICC_DEFAULT_DIR);
    // E.g. kind 5 at low quality with mode 0 and no flag takes row 5, column normal, and gives the
    // default folder plus tavo_glossy_normal.icm.
    QString name = QString::fromLatin1(Lookup(kUkt, kind, quality));
    if (g_AppConfig.m_iIccMode == 1) {
        // Here the custom profile is looked for in the download folder rather than the default
        // one.
        folder = QStringLiteral(ICC_DOWNLOAD_DIR);
        name = g_AppConfig.m_strIccCustom;
    }
    // The flag resets both folder and name, but with vendor 2 it is ignored and the table or
    // custom choice stands.
    if (flag == 1 && g_AppConfig.m_iVendor != 2) {
        folder = QStringLiteral(ICC_DEFAULT_DIR);
        name = QStringLiteral(ICC_OLD_PROFILE);
    }
    const QString path = folder + name;
    qDebug("[RIR][INFO]%s: Select ICC File %s (Kind %d, Quality %d)", "GetICCProfileFilePathUKT",
           qPrintable(path), kind, quality & PAGE_QUALITY_MASK);
    return path;
}
