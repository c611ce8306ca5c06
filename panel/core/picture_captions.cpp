/*
 * Lays a word label over each picture button. SetPictureCaption finds or makes a child label named
 * after the button, places it inside the button's margin or in the band below the symbol, sets the
 * current caption and fits it. SetPictureCaptions applies this to buttons looked up by object
 * name, and SetMainScreenPictureCaptions lists the main screens' buttons.
 */
#include "picture_captions.h"

#include <QLabel>
#include <QPushButton>
#include <QVariant>

#include "caption_fit.h"

namespace {

// The band below a symbol begins this far down the picture (82 px high
// pictures draw their symbols in the rows above it).
constexpr int SYMBOL_BAND_TOP = 52;
// Inset on every side, so the word keeps clear of the button's edge.
constexpr int WORD_MARGIN = 4;
constexpr int WORD_POINTS = 11;

const char kCaptionSuffix[] = "_caption";

}  // namespace

QLabel* SetPictureCaption(QPushButton* button, CaptionId caption, PictureLayout layout)
{
    // The label is looked up by a fixed name, so a repeat call reuses it and changes only its text
    // and geometry.
    const QString name = button->objectName() + QLatin1String(kCaptionSuffix);
    auto* label = button->findChild<QLabel*>(name, Qt::FindDirectChildrenOnly);
    if (label == nullptr) {
        label = new QLabel(button);
        label->setObjectName(name);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        label->setTextFormat(Qt::PlainText);
        label->setStyleSheet(QStringLiteral("QLabel { color: white; background: transparent; }"));
        QFont font = label->font();
        font.setPointSize(WORD_POINTS);
        font.setBold(true);
        label->setFont(font);
        label->setProperty("formFont", font);
    }
    // For an 82 px high button the room spans y 4 to 77, or y 52 to 77 below a symbol.
    QRect room = button->rect().adjusted(WORD_MARGIN, WORD_MARGIN, -WORD_MARGIN, -WORD_MARGIN);
    if (layout == PICTURE_WORD_BELOW_SYMBOL)
        room.setTop(SYMBOL_BAND_TOP);
    label->setGeometry(room);
    label->setText(CUILanguage::get_caption_str(caption));
    label->show();
    // Fitting comes last, once both the text and the geometry are set.
    FitCaption(label);
    return label;
}

void SetPictureCaptions(QWidget* screen, std::initializer_list<PictureWord> words)
{
    for (const PictureWord& w : words) {
        if (auto* button = screen->findChild<QPushButton*>(QLatin1String(w.button)))
            SetPictureCaption(button, w.caption, w.layout);
    }
}

void SetMainScreenPictureCaptions(QWidget* screen)
{
    // The nine operator buttons put their word below the symbol; the ink button and the three
    // image-tab buttons use the whole face.
    SetPictureCaptions(screen, {
                                   {"btnStopPrinting", CAPTION_CANCEL, PICTURE_WORD_BELOW_SYMBOL},
                                   {"btnPause", CAPTION_PAUSE, PICTURE_WORD_BELOW_SYMBOL},
                                   {"btnFeed", CAPTION_FEED, PICTURE_WORD_BELOW_SYMBOL},
                                   {"btnCutPaper", CAPTION_CUT, PICTURE_WORD_BELOW_SYMBOL},
                                   {"btFeed_Cut", CAPTION_FEED_CUT, PICTURE_WORD_BELOW_SYMBOL},
                                   {"btnPaperAlign", CAPTION_ALIGN_PAPER, PICTURE_WORD_BELOW_SYMBOL},
                                   {"btnEjectPaper", CAPTION_EJECT, PICTURE_WORD_BELOW_SYMBOL},
                                   {"btnCheckPrinter", CAPTION_CHECK, PICTURE_WORD_BELOW_SYMBOL},
                                   {"btnHeadCleaning", CAPTION_CLEAN, PICTURE_WORD_BELOW_SYMBOL},
                                   {"btnInstallInk", CAPTION_INSTALL_INK, PICTURE_WORD_ONLY},
                                   {"BtnLoadImage", CAPTION_LOAD_IMAGE, PICTURE_WORD_ONLY},
                                   {"BtnDeleteImg", CAPTION_CLEAR_IMAGE, PICTURE_WORD_ONLY},
                                   {"BtnPrint", CAPTION_PRINT, PICTURE_WORD_ONLY},
                               });
}
