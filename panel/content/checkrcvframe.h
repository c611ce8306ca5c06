// checkrcvframe.h - the camera demo's frame wait, on a thread of its own.
//
// process() waits until the camera's descriptor is readable (at most the
// time seam's 2 seconds at a time) and then asks the dialog, through a
// blocking queued connection, to take a frame; the dialog does the device
// work in the GUI thread. onExitThread(), delivered in this object's thread,
// ends the loop after the current wait.
#ifndef TAVOLIN_CHECKRCVFRAME_H
#define TAVOLIN_CHECKRCVFRAME_H

#include <QObject>

class checkrcvframe : public QObject
{
    Q_OBJECT

public:
    explicit checkrcvframe(int fd);

signals:
    void onReceiveFrame(int i);
    void finished();

public slots:
    void process();
    void onExitThread();

private:
    bool m_bRunning = false;
    int m_iFd;
};

#endif  // TAVOLIN_CHECKRCVFRAME_H
