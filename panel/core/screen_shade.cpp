/*
 * Lays a translucent dark child widget over a screen for as long as a CScreenShade lives.
 */
#include "screen_shade.h"

CScreenShade::CScreenShade(QWidget* screen) : m_pVeil(new QWidget(screen))
{
    m_pVeil->setObjectName(QStringLiteral("screenShade"));
    m_pVeil->setAttribute(Qt::WA_StyledBackground);
    m_pVeil->setStyleSheet(QStringLiteral("#screenShade{background-color: rgba(20, 28, 40, 215);}"));
    m_pVeil->setGeometry(screen->rect());
    m_pVeil->raise();
    m_pVeil->show();
}

CScreenShade::~CScreenShade()
{
    // QPointer turns null if the screen has already destroyed its child, and deleting null does
    // nothing.
    delete m_pVeil;
}
