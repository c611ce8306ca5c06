// ui_caption_tables.cpp - the screens' captions and messages besides the
// caption table of ui_text_tables.cpp: one row per language in the order of
// UiLanguage, CAPTION_STR_COUNT wide (cuilanguage.h).
#include "cuilanguage.h"

const QString caption_str_table[UI_LANGUAGE_COUNT * CAPTION_STR_COUNT] = {
    // English
    "\"%1\" is outside %2 to %3: %4 is used.",  // VALUE_CLAMPED
    // Korean
    "\"%1\"은(는) %2~%3 범위를 벗어납니다: %4(으)로 설정합니다.",  // VALUE_CLAMPED
    // Spanish
    "\"%1\" está fuera del rango de %2 a %3: se usa %4.",  // VALUE_CLAMPED
    // German
    "\"%1\" liegt außerhalb von %2 bis %3: %4 wird verwendet.",  // VALUE_CLAMPED
    // French
    "\"%1\" est hors de la plage %2 à %3 : %4 est utilisé.",  // VALUE_CLAMPED
    // Chinese
    "\"%1\" 超出 %2 至 %3 的范围：使用 %4。",  // VALUE_CLAMPED
    // Japanese
    "\"%1\" は %2～%3 の範囲外です：%4 を使用します。",  // VALUE_CLAMPED
};
