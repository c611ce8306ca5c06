// The Ukt screen's help tab: six captions in the current language.
#include "cuilanguage.h"
#include "dialog_main_ukt.h"
#include "ui_dialog_main_ukt.h"

void dialog_main_ukt::RefreshHelpTab()
{
    QLabel* const captions[HELPTAB_COUNT] = {ui->lbl_help_0, ui->lbl_help_1, ui->lbl_help_2,
                                             ui->lbl_help_3, ui->lbl_help_4, ui->lbl_help_5};
    for (unsigned int k = 0; k < HELPTAB_COUNT; ++k)
        captions[k]->setText(CUILanguage::get_helptab_str(k));
}
