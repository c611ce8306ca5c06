// The Ukt screen's words in the panel's language: the picture buttons' words
// (the pictures hold only symbols) and the tabs' captions beside their
// symbols. They follow the language at construction, at every change of tab
// (which reloads the settings) and when the operator picks a language.
#include <QTabBar>

#include "dialog_main_ukt.h"
#include "picture_captions.h"
#include "ui_dialog_main_ukt.h"

namespace {

// The tabs' symbols and words share the tab's 85 px: small symbols, a small
// bold font (the bar's own, so that what measures a caption measures it in
// the font it is drawn in), little padding.
const QSize kTabSymbolSize(16, 16);
constexpr int TAB_WORD_PIXELS = 10;
const char kFormTabFont[] = "font-size:11px";
const char kTabWordsStyle[] =
    "QTabBar::tab { color: rgb(120, 120, 120); padding: 0px 1px; }"
    "QTabBar::tab:selected { color: white; background-color: rgb(31, 111, 139); border-radius: 6px; }";

}  // namespace

void dialog_main_ukt::StyleTabs()
{
    ui->tabWidget->setIconSize(kTabSymbolSize);
    QString sheet = ui->tabWidget->styleSheet();
    sheet.remove(QLatin1String(kFormTabFont));
    ui->tabWidget->setStyleSheet(sheet + QLatin1String(kTabWordsStyle));
    QFont font = ui->tabWidget->tabBar()->font();
    font.setPixelSize(TAB_WORD_PIXELS);
    font.setBold(true);
    ui->tabWidget->tabBar()->setFont(font);
}

void dialog_main_ukt::ShowCaptions()
{
    SetMainScreenPictureCaptions(this);
    SetPictureCaptions(this, {
                                 {"btnResetCount", CAPTION_RESET_COUNT, PICTURE_WORD_ONLY},
                                 {"btnResetTotalCount", CAPTION_RESET_TOTAL, PICTURE_WORD_ONLY},
                                 {"btnSave", CAPTION_SAVE, PICTURE_WORD_ONLY},
                                 {"btnDefault", CAPTION_DEFAULT, PICTURE_WORD_ONLY},
                                 {"btnLabelAutoCali", CAPTION_AUTO_CALIBRATION, PICTURE_WORD_ONLY},
                                 {"btnDefaultSettings", CAPTION_DEFAULT, PICTURE_WORD_ONLY},
                                 {"btnPrintAlign", CAPTION_PRINT_PATTERN, PICTURE_WORD_ONLY},
                                 {"btnDefaultAlign", CAPTION_DEFAULT, PICTURE_WORD_ONLY},
                                 {"btnSaveAlign", CAPTION_SAVE, PICTURE_WORD_ONLY},
                                 {"btnFWUpgrade", CAPTION_FIRMWARE, PICTURE_WORD_ONLY},
                                 {"btnTimeSettings", CAPTION_DATE_TIME, PICTURE_WORD_ONLY},
                                 {"btnSave_2", CAPTION_SAVE, PICTURE_WORD_ONLY},
                                 {"btnDefaultSystem", CAPTION_DEFAULT, PICTURE_WORD_ONLY},
                             });
    // The pause button's word says what a press does next.
    ShowPauseCaption();
    for (int tab = 0; tab < ui->tabWidget->count(); ++tab)
        ui->tabWidget->setTabText(tab, CUILanguage::get_caption_str(CAPTION_TAB_COUNTERS + tab));
    if (m_bFwVersionShown != 0)
        ShowFirmwareLine();
}
