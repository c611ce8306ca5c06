// cplaceholderscreen.h - the face of a screen whose own form is not built yet.
//
// The main screen opens some screens modally before their forms exist (the
// image print screen, the demo menu, the system menu, the factory test hub
// and the service screens). Each such dialog gets its title and a Close
// button through this one helper, so that the panel never sits in an empty
// modal dialog with no way out. The screen's own work replaces it.
#ifndef TAVOLIN_CPLACEHOLDERSCREEN_H
#define TAVOLIN_CPLACEHOLDERSCREEN_H

#include <QSize>
#include <QString>

class QDialog;

// Sizes of the screens' forms.
constexpr QSize FULL_SCREEN_SIZE(1024, 600);

// Gives `screen` the size of its form, a title bar with `title` (object name
// "lblTitle") and a "Close" button (object name "btnClose") that closes it.
void SetUpPlaceholderScreen(QDialog& screen, const QString& title, QSize size = FULL_SCREEN_SIZE);

#endif  // TAVOLIN_CPLACEHOLDERSCREEN_H
