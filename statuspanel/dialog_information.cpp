#include "dialog_information.h"

#include "ctrl_printer.h"
#include "ui_dialog_information.h"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPropertyAnimation>

namespace {

const char* const kBarSheets[3] = {
    "* {color: qlineargradient(spread:pad, x1:0 y1:0, x2:0 y2:1, stop:0 rgba(0,0,0,255), stop:1 "
    "rgba(255,255,255,255));background: qlineargradient( x1:0 y1:0, x2:0 y2:1, stop:0 white, stop:1 cyan);}",
    "* {color: qlineargradient(spread:pad, x1:0 y1:0, x2:0 y2:1, stop:0 rgba(0,0,0,255), stop:1 "
    "rgba(255,255,255,255));background: qlineargradient( x1:0 y1:0.5, x2:0 y2:1, stop:0 white, stop:1 magenta);}",
    "* {color: qlineargradient(spread:pad, x1:0 y1:0, x2:0 y2:1, stop:0 rgba(0,0,0,255), stop:1 "
    "rgba(255,255,255,255));background: qlineargradient( x1:0 y1:0, x2:0 y2:1, stop:0 white, stop:1 yellow);}",
};
const int kBarX[3] = {44, 89, 139};
constexpr int kBarY = 90;
constexpr int kBarWidth = 30;
constexpr int kBarHeight = 260;

}  // namespace

Dialog_information::Dialog_information(QWidget* parent) : QDialog(parent), ui(new Ui::Dialog_information)
{
    ui->setupUi(this);
    setGeometry(0, 45, 1024, 555);

    // A missing picture leaves the label empty.
    m_pPicture = new QLabel(this);
    QImage image;
    if (image.load(QStringLiteral(":/resource/ink_status_bg.png"))) {
        const QPixmap pixmap = QPixmap::fromImage(image).scaled(image.size());
        m_pPicture->setPixmap(pixmap);
        m_pPicture->resize(pixmap.size());
    }
    m_pPicture->move(10, 10);

    for (int i = 0; i < 3; ++i) {
        m_pBars[i] = new QLabel(this);
        m_pBars[i]->setGeometry(kBarX[i], kBarY, kBarWidth, kBarHeight);
        m_pBars[i]->setStyleSheet(QString::fromLatin1(kBarSheets[i]));
    }

    // The bars and the statistics are samples of the form, not the
    // printer's: without an answer from one they say that there is none.
    if (thePrinter == nullptr || !thePrinter->hasAnswered()) {
        for (QLabel* bar : m_pBars)
            bar->hide();
        for (QLabel* value : {ui->label_7, ui->label_8, ui->label_9, ui->label_11, ui->label_13})
            value->setText(tr("No answer"));
    }
    // The OK button as high as a finger needs.
    for (QAbstractButton* button : ui->buttonBox->buttons())
        button->setMinimumHeight(40);
}

Dialog_information::~Dialog_information()
{
    delete ui;
}

int Dialog_information::exec()
{
    setWindowOpacity(0.0);
    // A child, so that a dialog destroyed while fading takes its animation along.
    auto* fade = new QPropertyAnimation(this, "windowOpacity", this);
    fade->setDuration(ABOUT_FADE_MS);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setEasingCurve(QEasingCurve::OutBack);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    return QDialog::exec();
}
