// korean_captions.h - Korean on the standard panel's screens.
//
// The main screen, the system menu and the printer settings dialog are
// written in English in their forms; with Korean chosen (APPCONFIG/LANGUAGE
// 1) each screen puts Korean captions over the form's (the main screen's and
// the menu's live in their own files, which the older build swaps). The
// words come from the Korean rows of the text tables where the tables have
// them. Every other language keeps the forms' English.
#ifndef TAVOLIN_KOREAN_CAPTIONS_H
#define TAVOLIN_KOREAN_CAPTIONS_H

#include <QString>

namespace Ui {
class setting_printer;
}  // namespace Ui

// True when the standard panel speaks Korean: the language is 1.
bool KoreanScreens();

// The Korean entry of gui_str_table (GuiStrId) and of caption_str_table
// (CaptionId), whatever the current language.
QString KoreanGuiStr(int id);
QString KoreanCaption(int id);

// The printer settings dialog's fixed captions and combo items in Korean.
void ShowKoreanSettingsCaptions(Ui::setting_printer* ui);

#endif  // TAVOLIN_KOREAN_CAPTIONS_H
