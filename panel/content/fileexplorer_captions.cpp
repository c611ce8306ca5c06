// The file dialogs' captions: picture buttons in the edition with vendor
// code 2, their words (the pictures hold none) in the current language, and
// plain text buttons in every other; the preview switch and the storage root
// in the current language.
#include <QCheckBox>
#include <QPushButton>

#include "cuilanguage.h"
#include "dialogdirsel.h"
#include "fileexplorer.h"
#include "picture_captions.h"
#include "settings_app.h"
#include "ui_dialogdirsel.h"
#include "ui_fileexplorer.h"

namespace {

constexpr int VENDOR_PICTURE_BUTTONS = 2;

void TextButton(QPushButton* button, const char* text)
{
    button->setText(QString::fromLatin1(text));
    button->setStyleSheet(QString());
}

}  // namespace

void fileexplorer::SetEditionCaptions()
{
    if (g_AppConfig.m_iVendor != VENDOR_PICTURE_BUTTONS) {
        TextButton(ui->pushButton, "Open");
        TextButton(ui->pushButton_2, "Close");
        TextButton(ui->pushButton_3, "CopyTo");
        TextButton(ui->pushButton_4, "Delete");
    } else {
        SetPictureCaption(ui->pushButton, CAPTION_OPEN, PICTURE_WORD_ONLY);
        SetPictureCaption(ui->pushButton_2, CAPTION_CLOSE, PICTURE_WORD_ONLY);
        SetPictureCaption(ui->pushButton_3, CAPTION_COPY, PICTURE_WORD_ONLY);
        SetPictureCaption(ui->pushButton_4, CAPTION_DELETE, PICTURE_WORD_ONLY);
    }
    ui->chkPreview->setText(CUILanguage::get_gui_str(GUI_STR_SHOW_PREVIEW));
    ui->chkPreview->setChecked(false);
}

QString fileexplorer::PrinterCaption()
{
    return CUILanguage::get_gui_str(GUI_STR_PRINTER);
}

void DialogDirSel::SetEditionCaptions()
{
    if (g_AppConfig.m_iVendor != VENDOR_PICTURE_BUTTONS) {
        TextButton(ui->btSelect, "OK");
        TextButton(ui->btCancel, "Cancel");
    } else {
        SetPictureCaption(ui->btSelect, CAPTION_SELECT, PICTURE_WORD_ONLY);
        SetPictureCaption(ui->btCancel, CAPTION_CLOSE, PICTURE_WORD_ONLY);
    }
}

QString DialogDirSel::PrinterCaption()
{
    return CUILanguage::get_gui_str(GUI_STR_PRINTER);
}
