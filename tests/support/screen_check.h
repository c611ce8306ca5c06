// screen_check.h - what an operator meets on a 1024 x 600 touch screen,
// checked on the widgets themselves.
//
// ScreenFaults() looks at every visible widget of the given windows (by
// default every visible top-level window) and reports:
//   - a caption that does not fit its widget: the text's width and height at
//     the widget's font against the room the widget's style leaves for it
//     (labels, buttons, check and radio boxes, group titles, tab captions,
//     every item of a combo box, the text of a line edit);
//   - a picture larger than the label that shows it;
//   - a widget cut by its parent or by the screen's edge;
//   - a control an operator presses whose hit area is below 40 x 40 px
//     (buttons, the click area of a check or radio box, combo boxes, fields,
//     sliders, tabs, rows of a list, widgets with a clicked() signal), and a
//     combo box whose drop-down rows are lower than that;
//   - two controls side by side whose hit areas overlap, so that a press
//     meant for one may reach the other.
// Each fault is one line naming the window, the widget's object path and
// what is wrong. The exceptions a screen's fixed geometry forces are listed
// in screen_check.cpp with their reason.
//
// ScreenTexts() and UntranslatedTexts() check a screen shown in another
// language than English against the same screen in English: every text an
// operator reads there must be in that language.
#ifndef TAVOLIN_SCREEN_CHECK_H
#define TAVOLIN_SCREEN_CHECK_H

#include <QList>
#include <QMap>
#include <QStringList>

class QWidget;

// The smallest hit area of a control, in pixels, each way.
constexpr int kMinimumHitSize = 40;

// The faults of `windows`, or of every visible top-level window when empty.
QStringList ScreenFaults(const QList<QWidget*>& windows = QList<QWidget*>());

// For the screenshot programs: the windows' faults printed to standard error
// under the name of the shot; true when there are none, or when the
// environment's SHOT_FAULTS_LOG names a file that collects them (a look at
// every screen that goes on past the first fault).
bool ReportScreenFaults(const QString& shot, const QList<QWidget*>& windows = QList<QWidget*>());

// The texts an operator reads on `windows` (or on every visible top-level
// window): captions of labels, buttons, check and radio boxes, group titles,
// tab captions, the items of combo boxes and the texts of fields, each under
// its widget's path (with "#<n>" for an item or a tab).
QMap<QString, QString> ScreenTexts(const QList<QWidget*>& windows = QList<QWidget*>());

// The texts of `shown`, the screens in language `language` (the panel's
// language index, not 0), that an operator reads in English: the text at a
// place is the one the same place held in English (`english`), or, in Korean,
// Chinese and Japanese, it holds a word in Latin letters. Words that every
// language writes alike (units, abbreviations, names) and the texts listed in
// screen_check.cpp with their reason do not count. One line each.
QStringList UntranslatedTexts(const QMap<QString, QString>& english, const QMap<QString, QString>& shown, int language);

#endif  // TAVOLIN_SCREEN_CHECK_H
