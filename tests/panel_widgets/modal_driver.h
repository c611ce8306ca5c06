// modal_driver.h - drives the modal dialogs a panel test opens.
//
// OnModal<T>(act) runs `act` on the first modal dialog of class T that
// becomes active, from inside its exec(). A dialog of another class that
// stays up longer than the grace time is closed and reported, so that no test
// blocks forever on a dialog it did not expect.
#ifndef TAVOLIN_MODAL_DRIVER_H
#define TAVOLIN_MODAL_DRIVER_H

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// Classes of the modal dialogs that were closed because nobody drove them.
inline QStringList& UnexpectedModals()
{
    static QStringList names;
    return names;
}

// Runs `act` on the first active modal widget that `match` accepts. The
// watcher it gives back may be stopped (StopWatching) once the caller knows
// no such dialog comes, so that it acts on nothing later.
inline QPointer<QTimer> OnModalIf(std::function<bool(QWidget*)> match, std::function<void(QWidget*)> act,
                                  int graceMs = 3000)
{
    auto* timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, match, act, graceMs] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && match(modal)) {
            timer->stop();
            timer->deleteLater();
            act(modal);
            return;
        }
        if (clock->elapsed() > graceMs) {
            timer->stop();
            timer->deleteLater();
            if (modal != nullptr) {
                UnexpectedModals() << QString::fromLatin1(modal->metaObject()->className());
                modal->close();
            }
        }
    });
    timer->start();
    return QPointer<QTimer>(timer);
}

// Stops a watcher that has not acted yet; one that has is gone already.
inline void StopWatching(const QPointer<QTimer>& watcher)
{
    if (watcher) {
        watcher->stop();
        watcher->deleteLater();
    }
}

template <typename T>
QPointer<QTimer> OnModal(std::function<void(T*)> act, int graceMs = 3000)
{
    return OnModalIf([](QWidget* w) { return qobject_cast<T*>(w) != nullptr; },
                     [act](QWidget* w) { act(qobject_cast<T*>(w)); }, graceMs);
}

// Answers the box a screen shows when it brought a typed number into its
// field's range (panel/core/range_notice.h) and keeps its text in `said`.
inline void OnRangeNotice(QString* said, int graceMs = 3000)
{
    OnModal<QMessageBox>(
        [said](QMessageBox* box) {
            *said = box->informativeText();
            box->accept();
        },
        graceMs);
}

#endif  // TAVOLIN_MODAL_DRIVER_H
