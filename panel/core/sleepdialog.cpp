#include "sleepdialog.h"
#include "ui_sleepdialog.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "cidlelistener.h"
#include "panel_program.h"

SleepDialog::SleepDialog(QWidget* parent) : QDialog(parent), ui(new Ui::SleepDialog)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_TranslucentBackground, true);

    CIdleListener* listener = PanelProgram().SleepWakeListener();
    if (listener != nullptr)
        connect(this, &SleepDialog::wakeup, listener, &CIdleListener::wakeup);

    // The panel exactly as it looked when the printer went to sleep.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        m_Picture = screen->grabWindow(0, 0, 0, area.width(), area.height());
    }
}

SleepDialog::~SleepDialog()
{
    delete ui;
}

void SleepDialog::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        painter.drawPixmap(0, 0, m_Picture);
    }
    QDialog::paintEvent(event);
}

void SleepDialog::mouseReleaseEvent(QMouseEvent* event)
{
    Q_UNUSED(event);
    close();
    // The listener lets go of this dialog here; it is deleted later, after
    // this handler and the modal loop have returned.
    emit wakeup();
}
