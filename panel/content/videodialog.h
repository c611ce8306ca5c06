// videodialog.h - the camera ID-card demo.
//
// A badge template with a live portrait preview from "/dev/video0" (V4L2,
// memory-mapped MJPEG streaming through libv4l2). A barcode scanner types a
// visitor code and Return: the dialog fills the badge from the visitor file
// of the code, stops the camera (the last frame stays), grabs the badge from
// the screen, sends it as one image print request and starts the camera
// again 10 seconds later. The first Return while the camera is stopped only
// starts it. A worker (checkrcvframe) waits for frames on a thread of its
// own; dequeuing, decoding and showing them happen in the GUI thread.
#ifndef TAVOLIN_VIDEODIALOG_H
#define TAVOLIN_VIDEODIALOG_H

#include <QDialog>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QString>

class CVideoDevice;
class QThread;
class QTimer;
class checkrcvframe;

namespace Ui {
class videodialog;
}

class videodialog : public QDialog
{
    Q_OBJECT

public:
    explicit videodialog(QWidget* parent = nullptr);
    ~videodialog() override;

    void key_returnPressed(QString code);
    bool Load_Data(QString path);

    // Device steps: 1 on success, -1 on failure (the message is on standard
    // error).
    int open_device();
    int init_device();
    int init_mmap();
    int start_capturing();
    int stop_capturing();
    int uninit_device();
    int close_device();
    int xioctl(int fd, unsigned long request, void* arg);

signals:
    void onExitThread();
    void signal_putImage();
    void signal_printerprocess();
    void signal_btIdCard_clicked();

public slots:
    void onReceiveFrame(int i);
    void slotProcessImage(unsigned int index, unsigned int bytesused);
    void slot_printerprocess();
    void slot_putImage();
    void slot_btIdCard_clicked();
    void deleteframeclass();
    void done(int result) override;

private slots:
    void on_btStart_clicked();
    void on_btStop_clicked();
    void on_btCapture_clicked();
    void on_pushButton_clicked();
    void RestartCamera();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Buffer {
        void* start;
        size_t length;
    };

    bool IsRunning() const;
    void StopIfRunning();
    void WaitForWorker();
    // Undoes what a failed start had set up.
    void UndoStart();
    // What keeps a badge from being made, in the photo frame; the frame shows
    // the camera's picture again with its next frame.
    void ShowCameraProblem(const char* english, const char* korean);
    bool HasPhoto() const;

    Ui::videodialog* ui;
    CVideoDevice* m_pDevice = nullptr;
    int m_iFd = -1;
    const QString m_strDevName = QStringLiteral("/dev/video0");
    Buffer* m_pBuffers = nullptr;
    unsigned int m_nBuffers = 0;
    QPointer<QThread> m_pThread;
    QPointer<checkrcvframe> m_pRxFrame;
    QString m_strKeyBuffer;
    QString m_strLastCode;
    QPixmap m_Template;
    QList<QPointer<QThread>> m_Threads;
    // Starts the camera 10 seconds after a print; owned by the dialog, so it
    // dies with it.
    QTimer* m_pRestartTimer;
};

#endif  // TAVOLIN_VIDEODIALOG_H
