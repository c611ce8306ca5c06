/*
 * Runs the visitor-badge camera demo. The V4L2 camera fills memory-mapped MJPEG buffers. A
 * checkrcvframe worker on its own thread waits on the descriptor and, through a blocking queued
 * signal, has the GUI thread dequeue, decode and show each frame in the photo label. A scanned
 * code, collected key by key in event() until Return, fills the visitor labels. Printing needs a
 * picture in that label: it stops the camera, grabs the badge from the screen, prints it, and arms
 * a single-shot timer that starts the camera again. The Stop button's enabled state serves as the
 * running flag.
 */
#include "videodialog.h"

#include <linux/videodev2.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <fcntl.h>

#include <QCoreApplication>
#include <QDebug>
#include <QKeyEvent>
#include <QPainter>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "checkrcvframe.h"
#include "cpaneltime.h"
#include "ctavoprinter.h"
#include "idcarddialog.h"
#include "panel_editions.h"
#include "screen_grab.h"
#include "settings_app.h"
#include "ui_videodialog.h"
#include "video_device.h"

namespace {

// The driver may grant fewer buffers than requested; fewer than MIN_BUFFERS makes the start fail.
constexpr unsigned REQUESTED_BUFFERS = 6;
constexpr unsigned MIN_BUFFERS = 2;
// The delay from a badge print to the camera's restart, passed through CPanelTime::Ms.
constexpr qint64 RESTART_MS = 10000;

// The badge: the template painted at (25, 24), grabbed whole and printed at
// 1027 x 650.
constexpr QPoint TEMPLATE_AT(25, 24);
// 790 x 500 scaled to 1027 x 650 is a factor of 1.3 both ways, so keeping the aspect ratio fills
// the whole print size.
constexpr QSize BADGE_GRAB_SIZE(790, 500);
constexpr QSize BADGE_PRINT_SIZE(1027, 650);
// A frame is shown as the middle of the picture squeezed to 428 x 320.
constexpr QSize PREVIEW_SCALE(428, 320);
// The crop is centred: (428 - 240) / 2 = 94, so a 240 x 320 strip is cut from the middle of the
// squeezed frame.
constexpr QRect PREVIEW_CROP(94, 0, 240, 320);

// Said in the photo frame when there is no picture to put on a badge.
const char kNoCamera[] = "No camera found";
const char kNoCameraKo[] = "카메라를 찾을 수 없습니다";
const char kNoPhoto[] = "No picture from the camera yet";
const char kNoPhotoKo[] = "카메라 사진이 아직 없습니다";

// Any edition other than the two named ones gets the default template.
QString TemplateFor(int vendor)
{
    if (vendor == EDITION_PELLIX)
        return QStringLiteral(":/idcard_qal.bmp");
    if (vendor == EDITION_ORVENDA)
        return QStringLiteral(":/idcard_orvn.bmp");
    return QStringLiteral(":/idcard.bmp");
}

}  // namespace

videodialog::videodialog(QWidget* parent)
    : QDialog(parent), ui(new Ui::videodialog), m_pRestartTimer(new QTimer(this))
{
    Q_INIT_RESOURCE(panel_demo);   // the templates live in the panel's static library
    ui->setupUi(this);
    // IsRunning reads this button's enabled state, so the dialog starts in the "not running"
    // state.
    ui->btStop->setEnabled(false);
    // A badge needs the visitor's picture: printing waits for the camera.
    ui->btCapture->setEnabled(false);
    ui->label->setWordWrap(true);
    // The PELLIX edition gets Korean captions in a CJK font.
    if (g_AppConfig.m_iVendor == EDITION_PELLIX) {
        const QFont font(QStringLiteral("Noto Sans CJK KR"), 15);
        ui->btStart->setFont(font);
        ui->btStop->setFont(font);
        ui->btCapture->setFont(font);
        ui->pushButton->setFont(font);
        ui->btStart->setText(QString::fromUtf8("카메라 시작"));
        ui->btStop->setText(QString::fromUtf8("카메라 종료"));
        ui->btCapture->setText(QString::fromUtf8("인쇄"));
        ui->pushButton->setText(QString::fromUtf8("닫기"));
    }
    m_Template = QPixmap(TemplateFor(g_AppConfig.m_iVendor));

    m_pRestartTimer->setObjectName(QStringLiteral("restartTimer"));
    // Single-shot, so each print causes one restart attempt.
    m_pRestartTimer->setSingleShot(true);
    connect(m_pRestartTimer, &QTimer::timeout, this, &videodialog::RestartCamera);

    // Queued connections make these slots run from the event loop after the emitting method has
    // returned.
    connect(this, &videodialog::signal_putImage, this, &videodialog::slot_putImage, Qt::QueuedConnection);
    connect(this, &videodialog::signal_printerprocess, this, &videodialog::slot_printerprocess,
            Qt::QueuedConnection);
    connect(this, &videodialog::signal_btIdCard_clicked, this, &videodialog::slot_btIdCard_clicked,
            Qt::QueuedConnection);
}

videodialog::~videodialog()
{
    // The camera is stopped and the workers are waited for before `ui` is deleted, because a frame
    // request still under way runs onReceiveFrame, which touches the label.
    StopIfRunning();
    WaitForWorker();
    delete ui;
}

// ---- the device --------------------------------------------------------------

int videodialog::xioctl(int fd, unsigned long request, void* arg)
{
    int r;
    // EINTR is always retried, and EAGAIN is retried for every request except VIDIOC_DQBUF.
    do {
        r = m_pDevice->Ioctl(fd, request, arg);
    } while (r == -1 && (errno == EINTR || (errno == EAGAIN && request != VIDIOC_DQBUF)));
    // A dequeue that finds no frame waiting is no error: the device is
    // non-blocking, and retrying here would hold the GUI thread until the
    // camera delivers, for ever if it has stopped.
    if (r == -1 && !(errno == EAGAIN && request == VIDIOC_DQBUF)) {
        // errno is saved because fprintf may change it, and restored so the caller still sees the
        // ioctl's error.
        const int err = errno;
        std::fprintf(stderr, "error %d, %s\n", err, std::strerror(err));
        errno = err;
    }
    return r;
}

int videodialog::open_device()
{
    const QByteArray name = m_strDevName.toLocal8Bit();
    m_pDevice = CVideoDevice::For(m_strDevName);
    struct stat st;
    if (m_pDevice->Stat(&st) == -1) {
        const int err = errno;
        std::fprintf(stderr, "Cannot identify '%s': %d, %s\n", name.constData(), err, std::strerror(err));
        return -1;
    }
    // Only a character device is accepted; any other kind of file counts as no camera.
    if (!S_ISCHR(st.st_mode)) {
        std::fprintf(stderr, "%s is no devicen", name.constData());
        return -1;
    }
    // O_NONBLOCK makes VIDIOC_DQBUF fail with EAGAIN when no frame waits, which xioctl and
    // onReceiveFrame treat as "nothing to do".
    m_iFd = m_pDevice->Open(O_RDWR | O_NONBLOCK);
    if (m_iFd == -1) {
        const int err = errno;
        std::fprintf(stderr, "Cannot open '%s': %d, %s\n", name.constData(), err, std::strerror(err));
        return -1;
    }
    // Like the other device helpers, this returns 1 on success and -1 on failure.
    return 1;
}

int videodialog::init_device()
{
    v4l2_format fmt;
    std::memset(&fmt, 0, sizeof fmt);
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // The driver may adjust the format, and the adjusted values are not read back;
    // slotProcessImage decodes and scales whatever JPEG arrives.
    fmt.fmt.pix.width = 640;
    fmt.fmt.pix.height = 480;
    fmt.fmt.pix.pixelformat = V4L2_PIX_FMT_MJPEG;
    fmt.fmt.pix.field = V4L2_FIELD_INTERLACED;
    if (xioctl(m_iFd, VIDIOC_S_FMT, &fmt) == -1) {
        const int err = errno;
        std::fprintf(stderr, "VIDIOC_S_FMT error %d, %s\n", err, std::strerror(err));
        return -1;
    }
    return init_mmap();
}

int videodialog::init_mmap()
{
    const QByteArray name = m_strDevName.toLocal8Bit();
    v4l2_requestbuffers req;
    std::memset(&req, 0, sizeof req);
    req.count = REQUESTED_BUFFERS;
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    if (xioctl(m_iFd, VIDIOC_REQBUFS, &req) == -1) {
        const int err = errno;
        if (err == EINVAL)
            std::fprintf(stderr, "%s does not support memory mappingn", name.constData());
        else
            std::fprintf(stderr, "VIDIOC_REQBUFS error %d, %s\n", err, std::strerror(err));
        return -1;
    }
    // VIDIOC_REQBUFS rewrites req.count to the number of buffers the driver actually granted.
    if (req.count < MIN_BUFFERS) {
        std::fprintf(stderr, "Insufficient buffer memory on %s\n", name.constData());
        return -1;
    }
    // One Buffer entry per granted buffer; calloc starts every entry zeroed.
    m_pBuffers = static_cast<Buffer*>(std::calloc(req.count, sizeof(Buffer)));
    if (m_pBuffers == nullptr) {
        std::fputs("Out of memory\\n", stderr);
        return -1;
    }
    // m_nBuffers counts the buffers mapped so far. A failure partway leaves it at that number, so
    // uninit_device unmaps exactly those buffers.
    for (m_nBuffers = 0; m_nBuffers < req.count; ++m_nBuffers) {
        v4l2_buffer buf;
        std::memset(&buf, 0, sizeof buf);
        buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buf.memory = V4L2_MEMORY_MMAP;
        buf.index = m_nBuffers;
        if (xioctl(m_iFd, VIDIOC_QUERYBUF, &buf) == -1) {
            const int err = errno;
            std::fprintf(stderr, "VIDIOC_QUERYBUF error %d, %s\n", err, std::strerror(err));
            return -1;
        }
        // The offset comes from VIDIOC_QUERYBUF, and MAP_SHARED lets the dialog see what the
        // driver writes.
        void* start = m_pDevice->Mmap(nullptr, buf.length, PROT_READ | PROT_WRITE, MAP_SHARED, m_iFd, buf.m.offset);
        if (start == MAP_FAILED) {
            const int err = errno;
            std::fprintf(stderr, "mmap error %d, %s\n", err, std::strerror(err));
            return -1;
        }
        m_pBuffers[m_nBuffers].start = start;
        m_pBuffers[m_nBuffers].length = buf.length;
    }
    return 1;
}

int videodialog::start_capturing()
{
    // Every buffer is queued before VIDIOC_STREAMON so the driver has somewhere to put the first
    // frames.
    for (unsigned int i = 0; i < m_nBuffers; ++i) {
        v4l2_buffer buf;
        std::memset(&buf, 0, sizeof buf);
        buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buf.memory = V4L2_MEMORY_MMAP;
        buf.index = i;
        if (xioctl(m_iFd, VIDIOC_QBUF, &buf) == -1) {
            const int err = errno;
            std::fprintf(stderr, "VIDIOC_QBUF error %d, %s\n", err, std::strerror(err));
            return -1;
        }
    }
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (xioctl(m_iFd, VIDIOC_STREAMON, &type) == -1) {
        // reported only: the camera counts as running, no frame comes
        const int err = errno;
        std::fprintf(stderr, "VIDIOC_STREAMON error %d, %s\n", err, std::strerror(err));
    }

    // The thread and the worker delete themselves once the worker finishes. m_Threads holds
    // QPointers, so a thread already gone reads as null.
    auto* thread = new QThread;
    auto* worker = new checkrcvframe(m_iFd);
    worker->moveToThread(thread);
    // The worker stays blocked until the GUI thread has handled the frame. This is why
    // WaitForWorker must deliver this dialog's posted calls while it waits.
    connect(worker, &checkrcvframe::onReceiveFrame, this, &videodialog::onReceiveFrame,
            Qt::BlockingQueuedConnection);
    connect(thread, &QThread::started, worker, &checkrcvframe::process);
    connect(worker, &checkrcvframe::finished, thread, &QThread::quit);
    connect(worker, &checkrcvframe::finished, this, &videodialog::deleteframeclass);
    connect(worker, &checkrcvframe::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // Emitting onExitThread asks every connected worker to end after its current wait.
    connect(this, &videodialog::onExitThread, worker, &checkrcvframe::onExitThread);
    m_pThread = thread;
    m_pRxFrame = worker;
    m_Threads.append(QPointer<QThread>(thread));
    thread->start();
    return 1;
}

int videodialog::stop_capturing()
{
    // The worker is disconnected first, so it sends no further frame requests to this dialog.
    if (m_pRxFrame)
        disconnect(m_pRxFrame.data(), &checkrcvframe::onReceiveFrame, this, &videodialog::onReceiveFrame);
    emit onExitThread();
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // A failed VIDIOC_STREAMOFF still leaves the worker told to exit, and on_btStop_clicked goes
    // on to unmap and close regardless.
    if (xioctl(m_iFd, VIDIOC_STREAMOFF, &type) == -1)
        return -1;
    return 1;
}

int videodialog::uninit_device()
{
    int result = 1;
    for (unsigned int i = 0; i < m_nBuffers; ++i) {
        if (m_pDevice->Munmap(m_pBuffers[i].start, m_pBuffers[i].length) == -1) {
            result = -1;
            break;
        }
    }
    // The pointer and count are reset, so a second call unmaps nothing and calls free with a null
    // pointer.
    std::free(m_pBuffers);
    m_pBuffers = nullptr;
    m_nBuffers = 0;
    return result;
}

int videodialog::close_device()
{
    const int result = m_pDevice->Close(m_iFd);
    // -1 marks the device closed; onReceiveFrame and UndoStart test for it.
    m_iFd = -1;
    return result == -1 ? -1 : 1;
}

// Releases only what a failed start got as far as acquiring: the buffers if they were allocated,
// and the descriptor if it was opened.
void videodialog::UndoStart()
{
    if (m_pBuffers != nullptr)
        uninit_device();
    if (m_iFd != -1)
        close_device();
}

// ---- start and stop ----------------------------------------------------------

void videodialog::on_btStart_clicked()
{
    if (open_device() != 1) {
        // open_device leaves no buffers and no open descriptor behind, so there is nothing to undo
        // here.
        ShowCameraProblem(kNoCamera, kNoCameraKo);
        return;
    }
    if (init_device() != 1 || start_capturing() != 1) {
        // Release what the failed start holds; a descriptor left open would
        // keep the camera busy for every later start.
        UndoStart();
        ShowCameraProblem(kNoCamera, kNoCameraKo);
        return;
    }
    // Enabling Stop is what marks the camera as running for IsRunning.
    ui->btCapture->setEnabled(true);
    ui->btStop->setEnabled(true);
    ui->btStart->setEnabled(false);
}

void videodialog::on_btStop_clicked()
{
    // Streaming stops before the buffers are unmapped, and the descriptor is closed last.
    stop_capturing();
    uninit_device();
    close_device();
    ui->btCapture->setEnabled(false);
    ui->btStop->setEnabled(false);
    ui->btStart->setEnabled(true);
}

bool videodialog::IsRunning() const
{
    return ui->btStop->isEnabled();
}

void videodialog::StopIfRunning()
{
    if (IsRunning())
        on_btStop_clicked();
}

void videodialog::RestartCamera()
{
    // The timer's restart does nothing if the camera was already started by hand in the meantime.
    if (!IsRunning())
        on_btStart_clicked();
}

void videodialog::deleteframeclass()
{
    // a worker of an earlier start may end after a new one has begun
    if (sender() == m_pRxFrame.data())
        m_pRxFrame = nullptr;
    // Logged for every finishing worker, including the earlier workers that the check above leaves
    // alone.
    qDebug("RxFrame set NULL");
}

void videodialog::WaitForWorker()
{
    // The workers end after their current wait. One may be blocked handing a
    // frame to this dialog: its request is delivered (and finds the camera
    // stopped) while waiting.
    for (const QPointer<QThread>& thread : m_Threads) {
        if (!thread)
            continue;
        // Each thread is waited for in 5 ms rounds. Between rounds, meta-calls posted to this
        // dialog are delivered, which releases a worker blocked in its blocking queued emit; a
        // plain wait would never return.
        thread->quit();
        while (!thread->wait(5))
            QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }
    // Cleared only after every listed thread has ended.
    m_Threads.clear();
}

// accept(), reject() and close() all end up here.
void videodialog::done(int result)
{
    // however the dialog closes, the camera is released first
    StopIfRunning();
    QDialog::done(result);
}

// ---- frames ------------------------------------------------------------------

void videodialog::onReceiveFrame(int i)
{
    Q_UNUSED(i);
    // After a stop the descriptor is -1 and m_nBuffers is 0, so a late request does nothing.
    if (m_iFd == -1 || m_nBuffers == 0)
        return;   // a request that was under way when the camera stopped
    v4l2_buffer buf;
    std::memset(&buf, 0, sizeof buf);
    buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buf.memory = V4L2_MEMORY_MMAP;
    if (xioctl(m_iFd, VIDIOC_DQBUF, &buf) == -1)
        return;   // no frame waits (or the error is reported): nothing to queue again
    // The index comes from the driver and is checked before it is used to index m_pBuffers.
    if (buf.index >= m_nBuffers) {
        qWarning("[APP][ERROR]%s: the camera reported buffer %u of %u; frame skipped", "onReceiveFrame", buf.index,
                 m_nBuffers);
        return;
    }
    if (buf.bytesused > m_pBuffers[buf.index].length) {
        qWarning("[APP][ERROR]%s: the camera reported %u bytes in a buffer of %zu; frame skipped", "onReceiveFrame",
                 buf.bytesused, m_pBuffers[buf.index].length);
    } else {
        slotProcessImage(buf.index, buf.bytesused);
    }
    // The buffer is queued again even when the frame was skipped; otherwise the driver would run
    // out of buffers after every one had been skipped once.
    xioctl(m_iFd, VIDIOC_QBUF, &buf);
}

void videodialog::slotProcessImage(unsigned int index, unsigned int bytesused)
{
    if (index >= m_nBuffers)
        return;
    // The byte count is clamped to the buffer length, which guards direct callers as well.
    const size_t length = std::min<size_t>(bytesused, m_pBuffers[index].length);
    QPixmap frame;
    if (!frame.loadFromData(static_cast<const uchar*>(m_pBuffers[index].start), static_cast<uint>(length))) {
        // An undecodable frame clears the picture, so HasPhoto is false until a good frame
        // arrives.
        ui->label->setPixmap(QPixmap());
        return;
    }
    ui->label->setPixmap(
        frame.scaled(PREVIEW_SCALE, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).copy(PREVIEW_CROP));
}

// ---- codes and printing ------------------------------------------------------

bool videodialog::event(QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Only Qt::Key_Return ends a code; the keypad's Enter is Qt::Key_Enter and is added as
        // text like any other key.
        if (key->key() == Qt::Key_Return) {
            m_strLastCode = m_strKeyBuffer;
            m_strKeyBuffer.clear();
            // While the camera is stopped, Return starts it and the code is only remembered, not
            // loaded.
            if (ui->btStart->isEnabled())
                on_btStart_clicked();
            else
                key_returnPressed(m_strLastCode);
            return true;
        }
        // Keys without text, such as Shift, add nothing to the buffer.
        m_strKeyBuffer += key->text();
    }
    return QDialog::event(event);
}

void videodialog::key_returnPressed(QString code)
{
    // Load_Data's result is not checked, so a code with no visitor file still leads to a print
    // attempt.
    Load_Data(idcarddialog::VisitorFile(code));
    // repaint() paints synchronously, so the labels are on screen before the queued print grabs
    // them.
    repaint();
    emit signal_printerprocess();
}

bool videodialog::Load_Data(QString path)
{
    if (!idcarddialog::ShowVisitorData(this, path, ui->labelName, ui->labelIdno, ui->labelDate, ui->labelExpires))
        return false;
    qDebug() << "name" << ui->labelName->text();
    return true;
}

void videodialog::on_btCapture_clicked()
{
    emit signal_printerprocess();
}

void videodialog::slot_printerprocess()
{
    // A badge without the visitor's picture is not printed: the frame says
    // what is missing, and a running camera goes on for the next try.
    if (!HasPhoto()) {
        qWarning("[APP][ERROR]%s: no picture from the camera, no badge printed", "slot_printerprocess");
        // The message tells apart a running camera that has not yet delivered a frame from a
        // camera that is not running at all.
        if (IsRunning())
            ShowCameraProblem(kNoPhoto, kNoPhotoKo);
        else
            ShowCameraProblem(kNoCamera, kNoCameraKo);
        return;
    }
    // Stopping the camera freezes the label on the last frame, so the grab shows the same picture
    // that HasPhoto found.
    StopIfRunning();
    emit signal_putImage();
}

void videodialog::ShowCameraProblem(const char* english, const char* korean)
{
    const QString text = QString::fromUtf8(g_AppConfig.m_iVendor == EDITION_PELLIX ? korean : english);
    // setText replaces the label's pixmap, so HasPhoto is false while a message is shown. The text
    // is HTML-escaped because the label shows it as rich text.
    ui->label->setText(QStringLiteral("<p align=\"center\"><font color=\"#c80000\" size=\"5\"><b>%1</b></font></p>")
                           .arg(text.toHtmlEscaped()));
}

bool videodialog::HasPhoto() const
{
    // The label holds a pixmap only after a frame has been decoded successfully.
    return !ui->label->pixmap(Qt::ReturnByValue).isNull();
}

void videodialog::slot_putImage()
{
    const QImage badge = GrabScreenRegion(*this, TEMPLATE_AT, BADGE_GRAB_SIZE, BADGE_PRINT_SIZE, true);
    if (!badge.isNull())
        g_PtrCtrl->PrintImageSimple(badge);
    else
        qWarning("[APP][ERROR]%s: the badge could not be grabbed", "slot_putImage");
    // Runs whether or not the print was sent.
    ParkPointer();
    update();
    // The camera comes back after the delay unless it was started by hand first.
    m_pRestartTimer->start(CPanelTime::Ms(RESTART_MS));
}

void videodialog::slot_btIdCard_clicked()
{
    // Only stops the camera.
    StopIfRunning();
}

void videodialog::on_pushButton_clicked()
{
    StopIfRunning();
    close();
}

void videodialog::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // The template is painted before the dialog's own painting, so the child widgets appear on top
    // of it and the grab at TEMPLATE_AT sees both.
    painter.drawPixmap(TEMPLATE_AT, m_Template);
    painter.end();
    QDialog::paintEvent(event);
}
