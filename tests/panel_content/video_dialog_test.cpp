// The camera ID-card demo on a display, with the camera stand-in as
// "/dev/video0" under the test's root: starting and stopping the camera,
// codes, prints and the restart, closing while running, every way a start
// can fail (and that it leaves nothing behind), a silent camera and bad
// frame reports.
#include <gtest/gtest.h>

#include <linux/videodev2.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QImage>
#include <QPushButton>
#include <QTemporaryFile>
#include <QTimer>

#include <cstdio>
#include <functional>

#include "camera_standin.h"
#include "demo_screens_fixture.h"
#include "tavo_path.h"
#include "videodialog.h"

namespace {

const QColor PICTURE(0x20, 0x80, 0xC0);

// Standard error into a file for as long as the object lives.
class StderrCapture
{
public:
    StderrCapture()
    {
        // stderr is flushed before fd 2 is redirected, so text buffered earlier goes to the old
        // target and not into the capture.
        m_File.open();
        std::fflush(stderr);
        m_Saved = dup(2);
        dup2(m_File.handle(), 2);
    }
    // Flushed before fd 2 is restored, so text still buffered lands in the capture file, then the
    // saved descriptor is closed.
    ~StderrCapture()
    {
        std::fflush(stderr);
        dup2(m_Saved, 2);
        close(m_Saved);
    }
    QByteArray Text()
    {
        // Each call rereads the whole file, so it returns everything written since construction,
        // not only new text.
        std::fflush(stderr);
        QFile f(m_File.fileName());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    // Counts non-overlapping occurrences in the whole capture so far.
    int Count(const QByteArray& text) { return Text().count(text); }

private:
    QTemporaryFile m_File;
    int m_Saved = -1;
};

class VideoDialog : public DemoScreens
{
protected:
    void SetUp() override
    {
        DemoScreens::SetUp();
        // a 2-second frame wait of 200 ms, the 10-second restart of one second
        CPanelTime::SetDivisor(10);
        m_Device = tavo::path(QStringLiteral("/dev/video0"));
        QDir().mkpath(QFileInfo(m_Device).absolutePath());
        MakeCamera();
        // Must succeed before any test opens the device.
        ASSERT_TRUE(tavo_camera_forget(Path()));
    }
    void TearDown() override
    {
        // The dialog goes first, so a running camera is released before the faults are cleared and
        // the base fixture is torn down.
        m_Dialog.reset();
        tavo_camera_set_faults(Path(), CCameraFaults());
        DemoScreens::TearDown();
    }

    void MakeCamera()
    {
        // Removed first so a FIFO or a link to `/dev/null` left by a failure case is replaced
        // instead of written through.
        QFile::remove(m_Device);
        QImage picture(640, 480, QImage::Format_RGB32);
        picture.fill(PICTURE);
        ASSERT_TRUE(picture.save(m_Device, "JPG"));
    }
    QByteArray PathBytes() const { return QFile::encodeName(m_Device); }
    // The bytes live in a member so the returned pointer outlives the call; the next call
    // overwrites them, so no pointer is kept across calls.
    const char* Path()
    {
        m_PathBytes = PathBytes();
        return m_PathBytes.constData();
    }
    CCameraState Camera() { return tavo_camera_state(Path()); }
    // Starts from default faults, so only the fields the caller sets differ.
    void Faults(const std::function<void(CCameraFaults&)>& set)
    {
        CCameraFaults f;
        set(f);
        tavo_camera_set_faults(Path(), f);
    }

    videodialog& Open()
    {
        // Any earlier dialog is destroyed here; the new one has no parent.
        m_Dialog = std::make_unique<videodialog>(nullptr);
        EXPECT_TRUE(Show(*m_Dialog));
        return *m_Dialog;
    }
    QPushButton* Button(const char* name) { return ButtonOf(m_Dialog.get(), name); }
    // Start, Stop, Print enabled: "100" while stopped after a stop.
    QString Buttons()
    {
        QString s;
        for (const char* b : {"btStart", "btStop", "btCapture"})
            s += Button(b)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    }
    // Keys go to the dialog, whose `event()` collects them as the scanner's code.
    void Type(const QString& text) { QTest::keyClicks(m_Dialog.get(), text); }
    void Return() { QTest::keyClick(m_Dialog.get(), Qt::Key_Return); }
    void Scan(const QString& code)
    {
        Type(code);
        Return();
    }
    bool Running() { return Buttons() == QLatin1String("011"); }
    // The camera started by the first Return, and its first picture in the
    // photo frame: a badge can be printed.
    void StartWithAPicture()
    {
        Return();
        ASSERT_TRUE(Running());
        ASSERT_TRUE(WaitUntil([&] { return !Preview().isNull(); }, 10000));
    }
    // The count is taken relative to the frames dequeued now, so frames from before the call do
    // not satisfy the wait.
    bool WaitForFrames(unsigned count)
    {
        const unsigned from = Camera().FramesDequeued;
        return WaitUntil([&] { return Camera().FramesDequeued >= from + count; }, 10000);
    }
    // A null image while the label holds no pixmap.
    QImage Preview()
    {
        return m_Dialog->findChild<QLabel*>(QStringLiteral("label"))->pixmap(Qt::ReturnByValue).toImage();
    }
    // The camera holds nothing: not open, not streaming, nothing mapped.
    void ExpectReleased()
    {
        const CCameraState s = Camera();
        EXPECT_FALSE(s.Open);
        EXPECT_FALSE(s.Streaming);
        EXPECT_EQ(s.Mapped, 0u);
        EXPECT_EQ(s.Buffers, 0u);
    }
    // Null when the dialog has no QTimer of that object name.
    QTimer* RestartTimer() { return m_Dialog->findChild<QTimer*>(QStringLiteral("restartTimer")); }
    static void CheckBadge(const CFakeFrame& print)
    {
        EXPECT_EQ(print.Word(1), 1027u);
        EXPECT_EQ(print.Word(2), 650u);
        EXPECT_EQ(print.Word(3), 2004600u);
        EXPECT_EQ(print.Trailing.size(), 2004600);
    }

    QString m_Device;
    QByteArray m_PathBytes;
    std::unique_ptr<videodialog> m_Dialog;
};

TEST_F(VideoDialog, FirstReturnStartsACodePrintsTheFrozenBadgeAndTheCameraComesBack)
{
    StderrCapture err;
    Open();
    EXPECT_EQ(Buttons(), QStringLiteral("100"));
    // The first Return only starts the camera; the code typed before it is dropped.
    Scan(QStringLiteral("vorel test image 4"));   // only starts: the code is dropped
    EXPECT_EQ(Buttons(), QStringLiteral("011"));
    EXPECT_TRUE(Text(*m_Dialog, "labelName").isEmpty());
    CCameraState s = Camera();
    EXPECT_TRUE(s.Open && s.Streaming);
    // Six buffers are mapped, and the format asked for is 640 × 480 MJPEG, interlaced.
    EXPECT_EQ(s.Mapped, 6u);
    EXPECT_EQ(s.AskedWidth, 640u);
    EXPECT_EQ(s.AskedHeight, 480u);
    EXPECT_EQ(s.AskedPixelFormat, static_cast<unsigned>(V4L2_PIX_FMT_MJPEG));
    EXPECT_EQ(s.AskedField, static_cast<unsigned>(V4L2_FIELD_INTERLACED));

    // Frames replace the preview: 240 x 320, the number in the middle changes.
    ASSERT_TRUE(WaitForFrames(1));
    const QImage first = Preview();
    ASSERT_EQ(first.size(), QSize(240, 320));
    EXPECT_NEAR(QColor(first.pixel(5, 5)).blue(), PICTURE.blue(), 10);
    // A changing preview shows that frames keep arriving after the first.
    ASSERT_TRUE(WaitUntil([&] { return Preview() != first; }, 10000));
    EXPECT_TRUE(m_Server->FramesOf(CMD_PRINT_IMAGE).isEmpty());

    Scan(QStringLiteral("vorel test image 4"));
    const QList<CFakeFrame> prints = WaitFor(CMD_PRINT_IMAGE, 1);
    ASSERT_EQ(prints.size(), 1);
    CheckBadge(prints[0]);
    // The record's texts are shown with their `\r\n` line ends.
    EXPECT_EQ(Text(*m_Dialog, "labelName"), QStringLiteral("Oliver Bennett\r\n"));
    EXPECT_EQ(Text(*m_Dialog, "labelIdno"), QStringLiteral("V-2026-0004\r\n"));
    EXPECT_FALSE(Text(*m_Dialog, "labelDate").isEmpty());
    EXPECT_FALSE(Text(*m_Dialog, "labelExpires").isEmpty());
    // The print stops the camera, which leaves Start enabled and Stop and Print disabled.
    EXPECT_EQ(Buttons(), QStringLiteral("100"));
    ExpectReleased();
    // the print shows the last frame in the photo frame: the preview's
    // corner (dialog 60, 169) at badge (35, 145), printed 1.3 times larger
    const QImage badge = PixelsOf(prints[0], 1);
    ASSERT_FALSE(badge.isNull());
    // 35 × 1027 / 790 = 45 and 145 × 650 / 500 = 188 in integer arithmetic, a pixel inside the
    // printed photo.
    const QColor photo = badge.pixelColor(35 * 1027 / 790, 145 * 650 / 500);
    EXPECT_NEAR(photo.blue(), PICTURE.blue(), 12);
    EXPECT_NEAR(photo.red(), PICTURE.red(), 12);
    const QImage frozen = Preview();
    // After the stop the preview stays on the printed frame.
    WaitUntil([] { return false; }, 300);
    EXPECT_EQ(Preview(), frozen);
    EXPECT_EQ(DemoCommands(), (QList<uint32_t>{CMD_PRINT_IMAGE}));

    // 10 seconds (shortened) after the print the camera runs again.
    ASSERT_NE(RestartTimer(), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return Running(); }, 10000));
    // The restart opens the device once more, not twice.
    EXPECT_EQ(Camera().Opens, s.Opens + 1);
    EXPECT_TRUE(Camera().Streaming);
    EXPECT_EQ(err.Count("Cannot open"), 0);
}

TEST_F(VideoDialog, UnknownCodesAndTwoCodesInOneBurst)
{
    Open();
    ASSERT_NO_FATAL_FAILURE(StartWithAPicture());
    // Codes are matched case-sensitively: the upper-case code falls back to the default record.
    Scan(QStringLiteral("VOREL TEST IMAGE 4"));
    ASSERT_EQ(WaitFor(CMD_PRINT_IMAGE, 1).size(), 1);
    EXPECT_EQ(Text(*m_Dialog, "labelName"), QStringLiteral("Guest Visitor\r\n"));

    ASSERT_TRUE(WaitUntil([&] { return Running(); }, 10000));   // restarted
    m_Server->ClearFrames();
    // Both codes are in before the first stop has run.
    Scan(QStringLiteral("vorel test image 4"));
    Scan(QStringLiteral("vorel test image 9"));
    const QList<CFakeFrame> prints = WaitFor(CMD_PRINT_IMAGE, 2);
    ASSERT_EQ(prints.size(), 2);
    // The later code's record is the one left on screen.
    EXPECT_EQ(Text(*m_Dialog, "labelName"), QStringLiteral("Yuna Park\r\n"));
    CheckBadge(prints[0]);
    // Both prints carry identical pixels.
    EXPECT_EQ(PixelsOf(prints[0], 1), PixelsOf(prints[1], 1));
    ExpectReleased();
    EXPECT_EQ(Buttons(), QStringLiteral("100"));
}

TEST_F(VideoDialog, AReturnWithinTheRestartTimeStartsTheCameraAndTheTimerThenDoesNothing)
{
    // With a divisor of 1 the restart timer runs a real 10 seconds, leaving time to press Return
    // first.
    CPanelTime::SetDivisor(1);   // a real 10 seconds to act in
    StderrCapture err;
    Open();
    ASSERT_NO_FATAL_FAILURE(StartWithAPicture());
    Scan(QStringLiteral("vorel test image 2"));
    ASSERT_EQ(WaitFor(CMD_PRINT_IMAGE, 1).size(), 1);
    QTimer* timer = RestartTimer();
    ASSERT_TRUE(WaitUntil([&] { return timer->isActive(); }));
    EXPECT_EQ(timer->interval(), 10000);
    const int opens = Camera().Opens;
    // A Return during the restart wait opens the camera itself, without waiting for the timer.
    Return();
    EXPECT_TRUE(Running());
    EXPECT_EQ(Camera().Opens, opens + 1);
    // Restarting with 1 ms makes the rest of the wait expire at once; the checks after it show
    // that the timeout then opens nothing more.
    timer->start(1);   // the rest of the 10 seconds passes
    ASSERT_TRUE(WaitUntil([&] { return !timer->isActive(); }));
    WaitUntil([] { return false; }, 50);
    EXPECT_TRUE(Running());
    EXPECT_EQ(Camera().Opens, opens + 1);
    EXPECT_TRUE(Camera().Streaming);
    EXPECT_EQ(err.Count("Cannot open"), 0);
}

TEST_F(VideoDialog, KeypadEnterAndShiftEndNoCode)
{
    Open();
    // Keypad Enter alone neither starts the camera nor ends a code.
    QTest::keyClick(m_Dialog.get(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(Buttons(), QStringLiteral("100"));   // not started
    ASSERT_NO_FATAL_FAILURE(StartWithAPicture());
    Type(QStringLiteral("vorel test"));
    // Shift between the two halves adds nothing, so the code still matches its record.
    QTest::keyClick(m_Dialog.get(), Qt::Key_Shift);
    Type(QStringLiteral(" image 4"));
    Return();
    ASSERT_EQ(WaitFor(CMD_PRINT_IMAGE, 1).size(), 1);
    EXPECT_EQ(Text(*m_Dialog, "labelName"), QStringLiteral("Oliver Bennett\r\n"));

    ASSERT_TRUE(WaitUntil([&] { return Running(); }, 10000));   // restarted
    m_Server->ClearFrames();
    Type(QStringLiteral("vorel test image 4"));
    // Keypad Enter puts a `\r` into the code, so the Return after it ends a code that matches no
    // record.
    QTest::keyClick(m_Dialog.get(), Qt::Key_Enter, Qt::KeypadModifier);   // its "\r" joins the code
    EXPECT_TRUE(Running());
    Return();
    ASSERT_EQ(WaitFor(CMD_PRINT_IMAGE, 1).size(), 1);
    EXPECT_EQ(Text(*m_Dialog, "labelName"), QStringLiteral("Guest Visitor\r\n"));
}

// A badge needs the visitor's picture. Without a camera, or before its first
// frame, Print is refused in the photo frame instead of printing a blank
// badge; once the camera delivers, the badge prints.
TEST_F(VideoDialog, WithoutAPictureNoBadgeIsPrintedAndThePhotoFrameSaysWhy)
{
    Open();
    EXPECT_EQ(Buttons(), QStringLiteral("100")) << "nothing to print before the camera runs";

    // With the device file gone and no faults set, the start can only fail to find it.
    QFile::remove(m_Device);
    tavo_camera_set_faults(Path(), CCameraFaults());
    {
        // The capture keeps the start's error text out of the test output.
        StderrCapture err;
        Return();   // the first Return starts the camera
    }
    EXPECT_EQ(Buttons(), QStringLiteral("100"));
    EXPECT_TRUE(Text(*m_Dialog, "label").contains("No camera found")) << Text(*m_Dialog, "label").toStdString();
    // Called directly, as Print and a scanned code would call it, while the Print button is still
    // disabled.
    m_Dialog->slot_printerprocess();   // what Print and a scanned code do
    // Lets any queued work run before the checks.
    QCoreApplication::processEvents();
    EXPECT_TRUE(Text(*m_Dialog, "label").contains("No camera found"));
    EXPECT_TRUE(DemoCommands().isEmpty()) << "no blank badge";

    // With the device back, the same dialog starts, delivers a frame and prints.
    MakeCamera();
    Return();
    ASSERT_TRUE(Running());
    ASSERT_TRUE(WaitForFrames(1));
    ASSERT_TRUE(WaitUntil([&] { return !Preview().isNull(); }));
    Button("btCapture")->click();
    const QList<CFakeFrame> prints = WaitFor(CMD_PRINT_IMAGE, 1);
    ASSERT_EQ(prints.size(), 1);
    CheckBadge(prints[0]);
}

TEST_F(VideoDialog, ClosingReleasesARunningCamera)
{
    // Cancel while stopped just closes.
    Open();
    // Cancel while stopped never opens the camera.
    Button("pushButton")->click();
    EXPECT_FALSE(m_Dialog->isVisible());
    EXPECT_EQ(Camera().Opens, 0);

    // Escape, Cancel and close() while running stop first.
    const std::function<void(videodialog&)> closers[] = {
        [](videodialog& d) { QTest::keyClick(&d, Qt::Key_Escape); },
        [this](videodialog&) { Button("pushButton")->click(); },
        [](videodialog& d) { d.close(); },
    };
    for (const auto& close : closers) {
        Open();
        Return();
        ASSERT_TRUE(Running());
        ASSERT_TRUE(WaitForFrames(1));
        close(*m_Dialog);
        EXPECT_FALSE(m_Dialog->isVisible());
        ExpectReleased();
        EXPECT_EQ(Buttons(), QStringLiteral("100"));
        // Destroying the dialog between closers starts each one from a new dialog.
        m_Dialog.reset();   // the worker is gone with it
    }
    // Destroyed while running, without a close.
    Open();
    Return();
    ASSERT_TRUE(Running());
    // Destruction alone, with no close first, must release the camera.
    m_Dialog.reset();
    ExpectReleased();
}

// One start failure: the name for the trace, how the device file or the faults are changed, and
// the text expected on stderr.
struct StartFailure {
    const char* Name;
    std::function<void(const QString& device, CCameraFaults&)> Set;
    QByteArray Message;
};

TEST_F(VideoDialog, AFailedStartSaysWhyAndLeavesNothingBehind)
{
    const StartFailure cases[] = {
        {"no device", [](const QString& d, CCameraFaults&) { QFile::remove(d); },
         "Cannot identify '/dev/video0': 2, No such file or directory\n"},
        {"a FIFO",
         [](const QString& d, CCameraFaults&) {
             QFile::remove(d);
             mkfifo(QFile::encodeName(d).constData(), 0600);
         },
         "/dev/video0 is no devicen"},
        {"not a camera",
         [](const QString& d, CCameraFaults&) {
             QFile::remove(d);
             // A link to `/dev/null` gives a character device that answers no camera ioctl.
             QFile::link(QStringLiteral("/dev/null"), d);
         },
         "Cannot open '/dev/video0': 25, Inappropriate ioctl for device\n"},
        {"format refused", [](const QString&, CCameraFaults& f) { f.Errno[VIDIOC_S_FMT] = EINVAL; },
         "VIDIOC_S_FMT error 22, Invalid argument\n"},
        {"no memory mapping", [](const QString&, CCameraFaults& f) { f.Errno[VIDIOC_REQBUFS] = EINVAL; },
         "/dev/video0 does not support memory mappingn"},
        {"buffers refused", [](const QString&, CCameraFaults& f) { f.Errno[VIDIOC_REQBUFS] = EIO; },
         "VIDIOC_REQBUFS error 5, Input/output error\n"},
        {"one buffer", [](const QString&, CCameraFaults& f) { f.MaxBuffers = 1; },
         "Insufficient buffer memory on /dev/video0\n"},
        {"query refused", [](const QString&, CCameraFaults& f) { f.Errno[VIDIOC_QUERYBUF] = EIO; },
         "VIDIOC_QUERYBUF error 5, Input/output error\n"},
        {"mapping refused", [](const QString&, CCameraFaults& f) { f.MmapErrno = ENOMEM; },
         "mmap error 12, Cannot allocate memory\n"},
        {"queue refused", [](const QString&, CCameraFaults& f) { f.Errno[VIDIOC_QBUF] = EIO; },
         "VIDIOC_QBUF error 5, Input/output error\n"},
    };
    // One dialog serves every case, so each failure must leave it as able to start as before.
    Open();
    for (const StartFailure& c : cases) {
        SCOPED_TRACE(c.Name);
        CCameraFaults faults;
        // Set may change the device file, fill in faults, or both; the faults are installed right
        // after.
        c.Set(m_Device, faults);
        tavo_camera_set_faults(Path(), faults);
        {
            StderrCapture err;
            Button("btStart")->click();
            EXPECT_TRUE(err.Text().contains(c.Message)) << err.Text().constData();
        }
        // Only Start and Stop are checked: Print depends on whether a picture was taken earlier.
        EXPECT_EQ(Buttons().left(2), QStringLiteral("10"));   // stopped as before
        EXPECT_TRUE(Text(*m_Dialog, "label").contains("No camera found")) << "said on the screen too";
        ExpectReleased();

        // The next start works.
        tavo_camera_set_faults(Path(), CCameraFaults());
        if (!tavo_camera_is_standin(Path()))
            MakeCamera();
        {
            StderrCapture err;
            Button("btStart")->click();
            EXPECT_TRUE(Running()) << err.Text().constData();
        }
        // A working start and stop after each failure show that the failure left nothing open or
        // mapped.
        Button("btStop")->click();
        ExpectReleased();
    }
}

TEST_F(VideoDialog, AFailedStreamOnIsOnlyReported)
{
    Faults([](CCameraFaults& f) { f.Errno[VIDIOC_STREAMON] = EIO; });
    Open();
    {
        StderrCapture err;
        Return();
        EXPECT_TRUE(err.Text().contains("VIDIOC_STREAMON error 5, Input/output error\n"));
    }
    // A failed stream-on is only logged: the buttons still show running and the buffers stay
    // mapped.
    EXPECT_TRUE(Running());
    EXPECT_FALSE(Camera().Streaming);
    EXPECT_EQ(Camera().Mapped, 6u);
    WaitUntil([] { return false; }, 300);
    EXPECT_EQ(Camera().FramesDelivered, 0u);
    Button("btStop")->click();
    ExpectReleased();
    tavo_camera_set_faults(Path(), CCameraFaults());
    // With the fault cleared, a new start streams and delivers frames.
    Return();
    EXPECT_TRUE(Running());
    EXPECT_TRUE(WaitForFrames(1));
}

TEST_F(VideoDialog, ASilentCameraLeavesTheScreenAnswering)
{
    Faults([](CCameraFaults& f) { f.NoFrames = true; });
    StderrCapture err;
    Open();
    int ticks = 0;
    qint64 longestGap = 0;
    QElapsedTimer sinceTick;
    QTimer ticker;
    // A 10 ms ticker measures how long the event loop is blocked; the longest gap is printed, not
    // asserted.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // The first tick only starts the clock, so no gap is measured before it.
        if (ticks++ > 0)
            longestGap = std::max(longestGap, sinceTick.elapsed());
        sinceTick.start();
    });
    ticker.start(10);
    Return();
    ASSERT_TRUE(Running());
    // Each wait times out, the frame request finds nothing, and the screen
    // goes on: the request is not retried.
    ASSERT_TRUE(WaitUntil([&] { return err.Count("select timeout\\n") >= 3; }, 10000));
    const int ticksThen = ticks;
    ASSERT_TRUE(WaitUntil([&] { return ticks > ticksThen + 5; }));
    // At least two frame requests, and no more than one per logged timeout plus one that may still
    // be pending.
    const unsigned requests = Camera().DequeueAgain;
    EXPECT_GE(requests, 2u);
    EXPECT_LE(requests, static_cast<unsigned>(err.Count("select timeout\\n")) + 1);
    // errno 11 (EAGAIN on Linux) is never reported as an error.
    EXPECT_EQ(err.Count("error 11"), 0);
    EXPECT_EQ(Camera().FramesDequeued, 0u);
    Button("btStop")->click();
    ExpectReleased();
    std::printf("longest gap between 10 ms ticks with a silent camera: %lld ms\n",
                static_cast<long long>(longestGap));
}

TEST_F(VideoDialog, BadFrameReportsAreLoggedAndSkipped)
{
    Faults([](CCameraFaults& f) {
        // Two bad-index and two overlong reports give the 4 skipped frames; waiting for 7 dequeued
        // leaves room for good frames among them.
        f.BadIndexFrames = 2;
        f.OverlongFrames = 2;
    });
    StderrCapture err;
    Open();
    Return();
    ASSERT_TRUE(Running());
    ASSERT_TRUE(WaitForFrames(7));
    EXPECT_EQ(err.Count("frame skipped"), 4);
    EXPECT_EQ(Preview().size(), QSize(240, 320));   // good frames still show
    // The decoder never reads past a buffer, whatever it is told.
    m_Dialog->slotProcessImage(0, 100u << 20);
    m_Dialog->slotProcessImage(99, 100);
    Button("btStop")->click();
    ExpectReleased();
}

// One vendor edition: its vendor number, the template resource drawn behind the widgets, and the
// Start caption.
struct Edition {
    int Vendor;
    const char* Template;
    const char* Start;
};

TEST_F(VideoDialog, EditionCaptionsAndTemplates)
{
    const Edition editions[] = {
        {0, ":/idcard.bmp", "Start"},
        {2, ":/idcard_orvn.bmp", "Start"},
        {4, ":/idcard_qal.bmp", "카메라 시작"},
    };
    for (const Edition& e : editions) {
        SCOPED_TRACE(e.Vendor);
        // Set before Open because each dialog takes its captions and template when it is built.
        g_AppConfig.m_iVendor = e.Vendor;
        Open();
        EXPECT_EQ(Button("btStart")->text(), QString::fromUtf8(e.Start));
        // Vendor 4 gets Korean captions in a CJK font at 15 points; the other editions keep
        // English ones.
        if (e.Vendor == 4) {
            EXPECT_EQ(Button("btStop")->text(), QString::fromUtf8("카메라 종료"));
            EXPECT_EQ(Button("btCapture")->text(), QString::fromUtf8("인쇄"));
            EXPECT_EQ(Button("pushButton")->text(), QString::fromUtf8("닫기"));
            EXPECT_EQ(Button("pushButton")->font().family(), QStringLiteral("Noto Sans CJK KR"));
            EXPECT_EQ(Button("pushButton")->font().pointSize(), 15);
        } else {
            EXPECT_EQ(Button("pushButton")->text(), QStringLiteral("Cancel"));
        }
        // The template's top band, above every widget, as painted.
        const QImage shown = m_Dialog->grab().toImage().convertToFormat(QImage::Format_RGB32).copy(25, 24, 790, 130);
        const QImage art = QImage(QString::fromLatin1(e.Template)).convertToFormat(QImage::Format_RGB32).copy(0, 0, 790, 130);
        EXPECT_EQ(shown, art);
    }
}

}  // namespace
