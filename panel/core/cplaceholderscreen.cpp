#include "cplaceholderscreen.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char kWindowTitle[] = "Dialog";
const char kClose[] = "Close";

// The main screen's colours: dark title bar, light body, white buttons.
const char kPlaceholderStyle[] =
    "QDialog{background-color: rgb(236, 239, 243);}"
    "#placeholderFrame{border: 2px solid rgb(31, 47, 70);}"
    "#lblTitle{background-color: rgb(31, 47, 70); color: white; font: bold 22pt; padding: 0 24px;}"
    "#btnClose{background-color: white; border: 1px solid rgb(176, 184, 196); border-radius: 8px;"
    " color: rgb(31, 47, 70); font: 15pt; min-width: 120px; min-height: 70px;}"
    "#btnClose:pressed{background-color: rgb(198, 222, 246);}";

constexpr int TITLE_HEIGHT = 64;
constexpr int BODY_MARGIN = 20;

}  // namespace

void SetUpPlaceholderScreen(QDialog& screen, const QString& title, QSize size)
{
    screen.setWindowTitle(QString::fromLatin1(kWindowTitle));
    // With a fixed size the layouts cannot resize the dialog, so the stretches below decide where
    // the title and the button sit.
    screen.setFixedSize(size);
    screen.setStyleSheet(QString::fromLatin1(kPlaceholderStyle));

    // A dialog smaller than the panel stands out from the screen behind it
    // by the frame.
    auto* frame = new QFrame(&screen);
    frame->setObjectName(QStringLiteral("placeholderFrame"));
    auto* outer = new QVBoxLayout(&screen);
    // Zero margins let the frame, and its border, reach the dialog's edges.
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);

    auto* heading = new QLabel(title, frame);
    heading->setObjectName(QStringLiteral("lblTitle"));
    heading->setFixedHeight(TITLE_HEIGHT);
    heading->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    auto* close = new QPushButton(QString::fromLatin1(kClose), frame);
    close->setObjectName(QStringLiteral("btnClose"));
    // With auto-default off the button does not become the dialog's default button, so pressing
    // Enter does not trigger it.
    close->setAutoDefault(false);
    QObject::connect(close, &QPushButton::clicked, &screen, &QDialog::close);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(BODY_MARGIN, BODY_MARGIN, BODY_MARGIN, BODY_MARGIN);
    // The stretch before the button pushes it to the right. The margins keep it BODY_MARGIN (20)
    // pixels from the frame on every side.
    buttons->addStretch(1);
    buttons->addWidget(close);

    auto* page = new QVBoxLayout(frame);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(heading);
    // This stretch takes all the height between the title and the button row, which keeps the
    // button at the bottom.
    page->addStretch(1);
    page->addLayout(buttons);
}
