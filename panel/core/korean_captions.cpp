/*
 * Supplies Korean text for the panel. It provides a test of the current language, two lookups that
 * read the Korean row of the text tables, and a routine that writes Korean captions and combo
 * items over the printer settings form. The lookups do not depend on the current language, so they
 * return Korean whichever language is set.
 */
#include "korean_captions.h"

#include <QComboBox>

#include "cuilanguage.h"
#include "ui_setting_printer.h"

bool KoreanScreens()
{
    return CUILanguage::Language() == UI_LANG_KOREAN;
}

QString KoreanGuiStr(int id)
{
    // The table holds GUI_STR_COUNT entries per language, row after row, so the Korean row starts
    // at UI_LANG_KOREAN * GUI_STR_COUNT. An id outside 0..count-1 yields an empty string rather
    // than reading into another row.
    return id >= 0 && id < GUI_STR_COUNT ? gui_str_table[UI_LANG_KOREAN * GUI_STR_COUNT + id] : QString();
}

QString KoreanCaption(int id)
{
    return id >= 0 && id < CAPTION_STR_COUNT ? caption_str_table[UI_LANG_KOREAN * CAPTION_STR_COUNT + id]
                                             : QString();
}

void ShowKoreanSettingsCaptions(Ui::setting_printer* ui)
{
    ui->label->setText(QStringLiteral("프린터 설정"));
    QTabWidget* tabs = ui->tabWidget;
    tabs->setTabText(tabs->indexOf(ui->tab_print), QStringLiteral("일반"));
    tabs->setTabText(tabs->indexOf(ui->tab_paper), QStringLiteral("내부 인쇄"));
    tabs->setTabText(tabs->indexOf(ui->tab), QStringLiteral("라벨"));
    tabs->setTabText(tabs->indexOf(ui->tab_2), QStringLiteral("기타"));
    tabs->setTabText(tabs->indexOf(ui->tab_status), QStringLiteral("정보"));

    ui->strPrintQuality->setText(QStringLiteral("인쇄 ") + KoreanGuiStr(GUI_STR_QUALITY));
    // These are the suffixes for the first four quality items. The loop also stops at the combo's
    // count, so a form with fewer items is never indexed past its end.
    const char* const resolutions[] = {" (1200 x 600)", " (1200 x 600)", " (600 x 600)", " (300 x 300)"};
    for (int item = 0; item < 4 && item < ui->comboQuality->count(); ++item)
        ui->comboQuality->setItemText(item, KoreanGuiStr(GUI_STR_QUALITY + 1 + item) + QLatin1String(resolutions[item]));
    ui->checkUniDirection->setText(KoreanGuiStr(GUI_STR_UNIDIRECTIONAL));
    ui->strPrintDPI->setText(QStringLiteral("입력 해상도 :"));

    ui->strMediaWidth_2->setText(KoreanGuiStr(GUI_STR_PAPER_WIDTH) + QStringLiteral(" :"));
    ui->strMedia->setText(QStringLiteral("용지"));
    // The media items take the three entries that follow GUI_STR_SENSOR, in the same way.
    for (int item = 0; item < 3 && item < ui->comboMedia->count(); ++item)
        ui->comboMedia->setItemText(item, KoreanGuiStr(GUI_STR_SENSOR + 1 + item));
    ui->strMediaType->setText(KoreanGuiStr(GUI_STR_MEDIA_TYPE));
    ui->comboMediaType->setItemText(0, QStringLiteral("무광"));
    ui->comboMediaType->setItemText(1, QStringLiteral("유광"));
    // The cut choices: none, after every page, at the end of the job.
    ui->strCutting->setText(KoreanGuiStr(GUI_STR_CUTTER));
    // The table's cutter entries come in a different order from the combo's items, hence the
    // offsets 2, 1 and 3.
    ui->comboCutOpt->setItemText(0, KoreanGuiStr(GUI_STR_CUTTER + 2));
    ui->comboCutOpt->setItemText(1, KoreanGuiStr(GUI_STR_CUTTER + 1));
    ui->comboCutOpt->setItemText(2, KoreanGuiStr(GUI_STR_CUTTER + 3));
    ui->strLayout->setText(KoreanGuiStr(GUI_STR_SCALING));
    ui->comboLayout->setItemText(0, KoreanGuiStr(GUI_STR_SCALING + 1));
    ui->comboLayout->setItemText(1, KoreanGuiStr(GUI_STR_SCALING + 2));
    ui->label_2->setText(QStringLiteral("이 설정은 내부 인쇄에만 적용됩니다."));

    ui->groupBox->setTitle(QStringLiteral("용지 설정"));
    ui->btnLabelAutoCali->setText(QStringLiteral("용지 보정"));

    ui->checkBox->setText(QStringLiteral("로그 사용"));
    ui->strPowerSaving->setText(KoreanGuiStr(GUI_STR_POWER_SAVING));
    // Only the last power-saving item is renamed, whatever number of items the combo holds.
    ui->comboPowerSaving->setItemText(ui->comboPowerSaving->count() - 1, KoreanCaption(CAPTION_SLEEP_OFF));
    ui->strPowerSaving_2->setText(QStringLiteral("초"));

    ui->strPrinterSn->setText(QStringLiteral("프린터 ") + KoreanGuiStr(GUI_STR_SERIAL_NUMBER));
    ui->pushButton->setText(KoreanCaption(CAPTION_CLOSE));
}
