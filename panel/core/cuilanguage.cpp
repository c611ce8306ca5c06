/*
 * Each getter checks its id against the table's row width before indexing, then reads element
 * Language() × width + id of the flat array. Language() reads g_AppConfig.m_iLanguage on every
 * call, so a language change applies to the next lookup without any reload.
 */
#include "cuilanguage.h"

#include <QtGlobal>

#include "settings_app.h"

int CUILanguage::Language()
{
    const int language = g_AppConfig.m_iLanguage;
    return language >= 0 && language < UI_LANGUAGE_COUNT ? language : UI_LANG_ENGLISH;
}

QString CUILanguage::get_printer_sts_str(unsigned int state)
{
    if (state >= static_cast<unsigned int>(PRINTER_STS_COUNT))
        return QStringLiteral("Unknown Printer Status %1").arg(state);
    // For Korean (row 1) and state 3 this reads element 1 × 16 + 3 = 19.
    return printer_sts_str_arr[Language() * PRINTER_STS_COUNT + static_cast<int>(state)];
}

QString CUILanguage::get_paper_sts_str(unsigned int state)
{
    if (state >= static_cast<unsigned int>(PAPER_STS_COUNT))
        return QStringLiteral("Unknown Paper Status %1").arg(state);
    return paper_sts_str_arr[Language() * PAPER_STS_COUNT + static_cast<int>(state)];
}

QString CUILanguage::get_error_code_str(unsigned int bits)
{
    QString text = QStringLiteral("(") + QString::number(bits, 16) + QStringLiteral(")");
    const int row = Language() * ERRCODE_NAME_COUNT;
    for (int slot = 0; slot < ERRCODE_NAME_COUNT; ++slot) {
        // Slots map to bit numbers through ERROR_NAME_BITS, so bits 0x401 give "(401)" followed by
        // the names of slot 0 (bit 0) and slot 8 (bit 10).
        if (bits & (1u << ERROR_NAME_BITS[slot]))
            text += QStringLiteral("|") + printer_errcode_str_arr[row + slot];
    }
    return text;
}

QString CUILanguage::get_helptab_str(unsigned int tab)
{
    if (tab >= static_cast<unsigned int>(HELPTAB_COUNT)) {
        qCritical("[RIR][ERROR]%s: Unknown ui code = %d", "get_helptab_str", static_cast<int>(tab));
        // Falling back to tab 0 keeps the index inside the language's row.
        tab = 0;
    }
    return helptab_str_table[Language() * HELPTAB_COUNT + static_cast<int>(tab)];
}

QString CUILanguage::get_gui_str(unsigned int id)
{
    if (id >= static_cast<unsigned int>(GUI_STR_COUNT))
        return QString();
    return gui_str_table[Language() * GUI_STR_COUNT + static_cast<int>(id)];
}

QString CUILanguage::get_caption_str(unsigned int id)
{
    if (id >= static_cast<unsigned int>(CAPTION_STR_COUNT))
        return QString();
    return caption_str_table[Language() * CAPTION_STR_COUNT + static_cast<int>(id)];
}
