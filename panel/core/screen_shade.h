// screen_shade.h - a screen that does not look live while a smaller window
// works over it.
//
// A box or chooser smaller than the screen leaves the screen's own buttons in
// sight, looking as if they could be pressed. A CScreenShade lays a dark veil
// over the screen for as long as it lives; windows opened over the screen
// stay above the veil.
#ifndef TAVOLIN_SCREEN_SHADE_H
#define TAVOLIN_SCREEN_SHADE_H

#include <QPointer>
#include <QWidget>

class CScreenShade
{
public:
    explicit CScreenShade(QWidget* screen);
    ~CScreenShade();
    CScreenShade(const CScreenShade&) = delete;
    CScreenShade& operator=(const CScreenShade&) = delete;

private:
    QPointer<QWidget> m_pVeil;
};

#endif  // TAVOLIN_SCREEN_SHADE_H
