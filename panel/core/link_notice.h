// link_notice.h - what the panel shows while it has no print server, and
// while the printer prints a page again that was cut short and cut off as
// waste.
//
// The main screen owns the connection; any screen may be up when it drops
// (the image screen, a menu, a settings dialog). The notice is a strip of its
// own over whatever window is on top: it raises itself whenever another
// window is shown or activated, and lets every touch through to the window
// below it, so the screen under it stays usable. A panel that another panel
// took the printer from has nothing usable below: its strip then holds the
// one button that takes the printer back, and takes the touches on itself.
#ifndef TAVOLIN_LINK_NOTICE_H
#define TAVOLIN_LINK_NOTICE_H

#include <QLabel>
#include <QString>

class QPushButton;

// The main screen's connection to the print server.
enum PrintServerLink {
    LINK_CONNECTING,   // the first attempt is under way
    LINK_UP,
    LINK_LOST,         // refused or dropped; tried again every few seconds
    LINK_TAKEN_OVER,   // the server gave the port to another panel: stay off it
};

// The text of a link without a print server in the UI language (Korean in
// the ballot edition, whose status texts are Korean); empty for a link that
// is connecting or up.
QString LinkStateText(PrintServerLink state);
// The strip's text while the printer prints again a page that was cut
// short (an open cover stops the page under the pen) and cut off as waste,
// in the same language.
QString WasteReprintText();
// The caption of the button that takes the printer back from another panel.
QString TakeBackText();

class CLinkNotice : public QLabel
{
    Q_OBJECT

public:
    CLinkNotice();

    // Shows `text` over every window, or hides the strip when it is empty.
    // With `takeBack` the strip holds the take-back button.
    void ShowText(const QString& text, bool takeBack = false);
    // Whether the strip holds the take-back button now.
    bool TakeBackOffered() const { return m_bTakeBackOffered; }

signals:
    // The operator pressed the take-back button.
    void takeBack();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OfferTakeBack(bool offer);

    QPushButton* m_pTakeBack = nullptr;
    bool m_bTakeBackOffered = false;
};

#endif  // TAVOLIN_LINK_NOTICE_H
