// picture_captions.h - the words on the picture buttons.
//
// A picture button's picture holds a symbol or nothing, never a word, so
// that the button reads in the panel's language: its word is a label laid
// over the picture, white and bold, centred (below the symbol when the
// picture has one), which takes no presses and leaves the button's own
// caption empty. The word is the caption table's (cuilanguage.h) in the
// current language; setting it again changes it.
#ifndef TAVOLIN_PICTURE_CAPTIONS_H
#define TAVOLIN_PICTURE_CAPTIONS_H

#include <initializer_list>

#include "cuilanguage.h"

class QLabel;
class QPushButton;
class QWidget;

enum PictureLayout {
    PICTURE_WORD_ONLY,          // the word fills the button
    PICTURE_WORD_BELOW_SYMBOL,  // the word in the band below the symbol
};

// The label on `button` (made at the first call) showing `caption`.
QLabel* SetPictureCaption(QPushButton* button, CaptionId caption, PictureLayout layout);

// A button of a screen by its object name, with its word.
struct PictureWord {
    const char* button;
    CaptionId caption;
    PictureLayout layout;
};

// SetPictureCaption for each named button of `screen` (a name the screen
// does not have is passed over).
void SetPictureCaptions(QWidget* screen, std::initializer_list<PictureWord> words);

// The words of the picture buttons the Ukt and the classic main screens name
// alike: the operator buttons beside the tabs and the image tab's.
void SetMainScreenPictureCaptions(QWidget* screen);

#endif  // TAVOLIN_PICTURE_CAPTIONS_H
