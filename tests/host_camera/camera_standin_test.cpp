// The camera stand-in answers as a V4L2 MJPEG capture driver does: requests
// are checked, buffers are mapped shared at QUERYBUF's offsets with an
// inaccessible page after each, frames arrive numbered while streaming, the
// descriptor is readable exactly while a frame waits, and scripted faults
// show up where a program would meet them.
#include <gtest/gtest.h>

#include <linux/videodev2.h>
#include <sys/mman.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <QImage>
#include <QTemporaryDir>

#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include "camera_standin.h"

namespace {

class CameraStandIn : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Dir.isValid());
        m_Path = (m_Dir.path() + QStringLiteral("/video0")).toStdString();
        QImage picture(320, 240, QImage::Format_RGB32);
        picture.fill(QColor(0x20, 0x80, 0xC0));
        ASSERT_TRUE(picture.save(QString::fromStdString(m_Path), "JPG"));
    }
    void TearDown() override
    {
        // Each recorded mapping is unmapped here; a test that unmaps one itself erases it from
        // m_Mapped first so it is not unmapped twice.
        for (const Mapped& m : m_Mapped)
            tavo_camera_munmap(m.Start, m.Length);
        // A test that closes the descriptor itself sets m_Fd back to -1, which keeps this close
        // from running a second time.
        if (m_Fd >= 0)
            tavo_camera_close(m_Fd);
    }

    // One region returned by tavo_camera_mmap, kept so TearDown can unmap it and so frames can be
    // read through it by buffer index.
    struct Mapped {
        void* Start;
        size_t Length;
    };

    const char* Path() const { return m_Path.c_str(); }
    CCameraState State() const { return tavo_camera_state(Path()); }

    // A capture, mmap-type buffer description with only the index filled in, as QUERYBUF, QBUF and
    // DQBUF expect; the default index 0 suits DQBUF, which fills in the real index.
    static v4l2_buffer Buffer(unsigned index = 0)
    {
        v4l2_buffer buf{};
        buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buf.memory = V4L2_MEMORY_MMAP;
        buf.index = index;
        return buf;
    }
    int Ioctl(unsigned long request, void* arg) { return tavo_camera_ioctl(m_Fd, request, arg); }

    // Open, format, `count` buffers requested, each mapped and queued.
    unsigned Prepare(unsigned count = 6)
    {
        m_Fd = tavo_camera_open(Path(), O_RDWR | O_NONBLOCK);
        EXPECT_GE(m_Fd, 0);
        v4l2_format fmt{};
        fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        fmt.fmt.pix.width = 640;
        fmt.fmt.pix.height = 480;
        fmt.fmt.pix.pixelformat = V4L2_PIX_FMT_MJPEG;
        EXPECT_EQ(Ioctl(VIDIOC_S_FMT, &fmt), 0);
        v4l2_requestbuffers req{};
        req.count = count;
        req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        req.memory = V4L2_MEMORY_MMAP;
        EXPECT_EQ(Ioctl(VIDIOC_REQBUFS, &req), 0);
        for (unsigned i = 0; i < req.count; ++i) {
            v4l2_buffer buf = Buffer(i);
            EXPECT_EQ(Ioctl(VIDIOC_QUERYBUF, &buf), 0);
            void* start = tavo_camera_mmap(nullptr, buf.length, PROT_READ | PROT_WRITE, MAP_SHARED, m_Fd, buf.m.offset);
            EXPECT_NE(start, MAP_FAILED);
            m_Mapped.push_back({start, buf.length});
            EXPECT_EQ(Ioctl(VIDIOC_QBUF, &buf), 0);
        }
        // Callers compare this with what they asked for, so a lowered count shows up as a failed
        // assertion.
        return req.count;
    }
    bool Readable(int timeoutMs)
    {
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(m_Fd, &fds);
        // Milliseconds are split into seconds and microseconds, e.g. 1500 becomes {1, 500000}; 0
        // gives an immediate check without waiting.
        timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        // True only when select reports exactly this descriptor readable before the timeout.
        return select(m_Fd + 1, &fds, nullptr, nullptr, &tv) == 1;
    }
    void StreamOn()
    {
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        ASSERT_EQ(Ioctl(VIDIOC_STREAMON, &type), 0);
    }
    // The next frame, waited for as a capture program waits.
    v4l2_buffer NextFrame()
    {
        v4l2_buffer buf = Buffer();
        // Up to 100 waits of one second each; a readable descriptor whose DQBUF still fails just
        // moves on to the next try.
        for (int tries = 0; tries < 100; ++tries) {
            if (!Readable(1000))
                continue;
            if (Ioctl(VIDIOC_DQBUF, &buf) == 0)
                return buf;
        }
        // On failure buf is returned as the last DQBUF attempt left it, so callers' index
        // assertions stop the test.
        ADD_FAILURE() << "no frame";
        return buf;
    }

    QTemporaryDir m_Dir;
    std::string m_Path;
    int m_Fd = -1;
    std::vector<Mapped> m_Mapped;
};

TEST_F(CameraStandIn, OnlyARegularFileHoldingAJpegIsACamera)
{
    // The JPEG written in SetUp counts as a camera, while a text file, a FIFO, a missing path and
    // a real character device do not.
    EXPECT_TRUE(tavo_camera_is_standin(Path()));
    const std::string text = (m_Dir.path() + QStringLiteral("/text")).toStdString();
    FILE* f = fopen(text.c_str(), "w");
    fputs("not a picture", f);
    fclose(f);
    const std::string fifo = (m_Dir.path() + QStringLiteral("/fifo")).toStdString();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& p : {text, fifo, m_Path + ".missing", std::string("/dev/null")})
        EXPECT_FALSE(tavo_camera_is_standin(p.c_str())) << p;

    struct stat st;
    ASSERT_EQ(tavo_camera_stat(Path(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST_F(CameraStandIn, ChecksEachRequestAsADriverDoes)
{
    m_Fd = tavo_camera_open(Path(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(m_Fd, 0);
    // Only one open at a time is allowed; the second open fails with EBUSY until the first is
    // closed.
    EXPECT_EQ(tavo_camera_open(Path(), O_RDWR | O_NONBLOCK), -1);
    EXPECT_EQ(errno, EBUSY);

    v4l2_format fmt{};
    fmt.type = V4L2_BUF_TYPE_VIDEO_OUTPUT;
    EXPECT_EQ(Ioctl(VIDIOC_S_FMT, &fmt), -1);
    EXPECT_EQ(errno, EINVAL);
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    fmt.fmt.pix.width = 1920;
    fmt.fmt.pix.height = 1080;
    fmt.fmt.pix.pixelformat = V4L2_PIX_FMT_YUYV;
    fmt.fmt.pix.field = V4L2_FIELD_INTERLACED;
    ASSERT_EQ(Ioctl(VIDIOC_S_FMT, &fmt), 0);   // adjusted to what the camera has
    EXPECT_EQ(fmt.fmt.pix.width, 640u);
    EXPECT_EQ(fmt.fmt.pix.height, 480u);
    EXPECT_EQ(fmt.fmt.pix.pixelformat, static_cast<unsigned>(V4L2_PIX_FMT_MJPEG));
    // State() keeps what was asked (1920 wide, interlaced), although fmt was rewritten to what the
    // camera gives.
    EXPECT_EQ(State().AskedWidth, 1920u);
    EXPECT_EQ(State().AskedField, static_cast<unsigned>(V4L2_FIELD_INTERLACED));

    v4l2_requestbuffers req{};
    req.count = 6;
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_USERPTR;
    EXPECT_EQ(Ioctl(VIDIOC_REQBUFS, &req), -1);
    EXPECT_EQ(errno, EINVAL);
    req.memory = V4L2_MEMORY_MMAP;
    ASSERT_EQ(Ioctl(VIDIOC_REQBUFS, &req), 0);
    EXPECT_EQ(req.count, 6u);

    v4l2_buffer buf = Buffer(6);
    EXPECT_EQ(Ioctl(VIDIOC_QUERYBUF, &buf), -1);
    EXPECT_EQ(errno, EINVAL);
    buf = Buffer(5);
    ASSERT_EQ(Ioctl(VIDIOC_QUERYBUF, &buf), 0);
    // 614400 is 640 * 480 * 2 bytes.
    EXPECT_EQ(buf.length, 614400u);
    // a buffer is mapped only whole, shared, at its own offset
    EXPECT_EQ(tavo_camera_mmap(nullptr, buf.length, PROT_READ, MAP_PRIVATE, m_Fd, buf.m.offset), MAP_FAILED);
    // An offset one page past the buffer's own offset is refused, as is a half-length mapping, and
    // none of the three attempts counts as mapped.
    EXPECT_EQ(tavo_camera_mmap(nullptr, buf.length, PROT_READ, MAP_SHARED, m_Fd, buf.m.offset + 4096), MAP_FAILED);
    EXPECT_EQ(tavo_camera_mmap(nullptr, buf.length / 2, PROT_READ, MAP_SHARED, m_Fd, buf.m.offset), MAP_FAILED);
    EXPECT_EQ(State().Mapped, 0u);

    EXPECT_EQ(Ioctl(VIDIOC_QBUF, &buf), 0);
    // A buffer already queued cannot be queued again, and index 9 is outside the six requested.
    EXPECT_EQ(Ioctl(VIDIOC_QBUF, &buf), -1);   // already queued
    EXPECT_EQ(errno, EINVAL);
    buf = Buffer(9);
    EXPECT_EQ(Ioctl(VIDIOC_QBUF, &buf), -1);
    buf = Buffer();
    EXPECT_EQ(Ioctl(VIDIOC_DQBUF, &buf), -1);   // not streaming
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(Ioctl(VIDIOC_G_PRIORITY, &buf), -1);
    EXPECT_EQ(errno, ENOTTY);

    ASSERT_EQ(tavo_camera_close(m_Fd), 0);
    m_Fd = -1;
    EXPECT_FALSE(State().Open);
    // Closing drops the buffer set, so a fresh open starts with none requested.
    EXPECT_EQ(State().Buffers, 0u);
    m_Fd = tavo_camera_open(Path(), O_RDWR | O_NONBLOCK);   // free again
    EXPECT_GE(m_Fd, 0);
}

TEST_F(CameraStandIn, StreamsNumberedJpegFramesIntoMappedBuffers)
{
    ASSERT_EQ(Prepare(), 6u);
    EXPECT_EQ(State().Mapped, 6u);
    // Buffers are queued but streaming has not started, so nothing is readable yet.
    EXPECT_FALSE(Readable(0));
    StreamOn();

    QImage previous;
    for (int n = 0; n < 3; ++n) {
        v4l2_buffer buf = NextFrame();
        ASSERT_LT(buf.index, 6u);
        ASSERT_GT(buf.bytesused, 0u);
        ASSERT_LE(buf.bytesused, buf.length);
        const QImage frame = QImage::fromData(static_cast<const uchar*>(m_Mapped[buf.index].Start),
                                              static_cast<int>(buf.bytesused), "JPG");
        ASSERT_EQ(frame.size(), QSize(640, 480));
        // the picture's colour at the edge, the frame number low in the middle
        EXPECT_NEAR(QColor(frame.pixel(20, 20)).blue(), 0xC0, 8);
        int dark = 0;   // the number's strokes on its white plate
        // The area is 140 by 64 pixels, 8960 in all; more than 300 darker than grey 60 means a
        // number was drawn there.
        for (int y = 376; y < 440; ++y)
            for (int x = 250; x < 390; ++x)
                dark += qGray(frame.pixel(x, y)) < 60 ? 1 : 0;
        EXPECT_GT(dark, 300);
        if (!previous.isNull()) {
            EXPECT_NE(frame, previous) << "each frame has its own number";
        }
        previous = frame;
        // The buffer goes back to the driver so streaming never runs out of queued buffers.
        EXPECT_EQ(Ioctl(VIDIOC_QBUF, &buf), 0);
    }

    // Drained: not readable, and the dequeue answers EAGAIN.
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    CCameraFaults faults;
    // With NoFrames set, no new frames arrive, so the loop below ends once the frames already
    // captured are dequeued and requeued.
    faults.NoFrames = true;
    tavo_camera_set_faults(Path(), faults);
    v4l2_buffer buf = Buffer();
    while (Ioctl(VIDIOC_DQBUF, &buf) == 0)
        EXPECT_EQ(Ioctl(VIDIOC_QBUF, &buf), 0);
    // The dequeue that ends the loop fails with EAGAIN because the descriptor was opened
    // O_NONBLOCK and nothing is waiting.
    EXPECT_EQ(errno, EAGAIN);
    EXPECT_FALSE(Readable(0));
    EXPECT_GE(State().DequeueAgain, 1u);

    ASSERT_EQ(Ioctl(VIDIOC_STREAMOFF, &type), 0);
    EXPECT_FALSE(State().Streaming);
    // every buffer is back with the program: all can be queued again
    for (unsigned i = 0; i < 6; ++i) {
        buf = Buffer(i);
        EXPECT_EQ(Ioctl(VIDIOC_QBUF, &buf), 0) << i;
    }
    // Faults are kept per path, so they are cleared before the next test uses the camera.
    tavo_camera_set_faults(Path(), CCameraFaults());
}

TEST_F(CameraStandIn, AReadPastABufferFaults)
{
    ASSERT_EQ(Prepare(2), 2u);
    // The pointer is volatile so the reads below really happen and are not optimised away.
    const volatile unsigned char* start = static_cast<unsigned char*>(m_Mapped[0].Start);
    const size_t length = m_Mapped[0].Length;
    // The last byte of the buffer is readable and holds zero, since no frame was captured yet.
    EXPECT_EQ(start[length - 1], 0);
    // Reading one byte past the end hits the inaccessible page after the buffer; EXPECT_DEATH runs
    // the read in a child process.
    EXPECT_DEATH((void)start[length], "");
    ASSERT_EQ(tavo_camera_munmap(m_Mapped[0].Start, length), 0);
    // The entry is removed so TearDown does not unmap the region again.
    m_Mapped.erase(m_Mapped.begin());
    EXPECT_EQ(State().Mapped, 1u);
}

TEST_F(CameraStandIn, ScriptedFaults)
{
    CCameraFaults faults;
    faults.MaxBuffers = 1;
    // Errno is keyed by request, so only S_FMT fails, with EIO, and REQBUFS still succeeds.
    faults.Errno[VIDIOC_S_FMT] = EIO;
    tavo_camera_set_faults(Path(), faults);
    m_Fd = tavo_camera_open(Path(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(m_Fd, 0);
    v4l2_format fmt{};
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    EXPECT_EQ(Ioctl(VIDIOC_S_FMT, &fmt), -1);
    EXPECT_EQ(errno, EIO);
    v4l2_requestbuffers req{};
    req.count = 6;
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    ASSERT_EQ(Ioctl(VIDIOC_REQBUFS, &req), 0);
    // MaxBuffers caps the grant: six asked, one given.
    EXPECT_EQ(req.count, 1u);
    tavo_camera_close(m_Fd);
    m_Fd = -1;

    faults = CCameraFaults();
    faults.MmapErrno = ENOMEM;
    tavo_camera_set_faults(Path(), faults);
    m_Fd = tavo_camera_open(Path(), O_RDWR | O_NONBLOCK);
    // req still holds the count 1 granted above, so this REQBUFS asks for one buffer.
    ASSERT_EQ(Ioctl(VIDIOC_REQBUFS, &req), 0);
    v4l2_buffer buf = Buffer(0);
    ASSERT_EQ(Ioctl(VIDIOC_QUERYBUF, &buf), 0);
    EXPECT_EQ(tavo_camera_mmap(nullptr, buf.length, PROT_READ, MAP_SHARED, m_Fd, buf.m.offset), MAP_FAILED);
    // MmapErrno makes the mapping fail with ENOMEM even though the request itself is valid.
    EXPECT_EQ(errno, ENOMEM);
    tavo_camera_close(m_Fd);
    m_Fd = -1;

    // A bad index and an overlong frame, one each; the stream goes on.
    faults = CCameraFaults();
    faults.BadIndexFrames = 1;
    faults.OverlongFrames = 1;
    tavo_camera_set_faults(Path(), faults);
    ASSERT_EQ(Prepare(), 6u);
    StreamOn();
    buf = NextFrame();
    // The first frame carries an index outside the six buffers, so it is not queued back.
    EXPECT_GE(buf.index, 6u);
    buf = NextFrame();
    ASSERT_LT(buf.index, 6u);
    // The second frame reports more bytes used than the buffer holds.
    EXPECT_GT(buf.bytesused, buf.length);
    EXPECT_EQ(Ioctl(VIDIOC_QBUF, &buf), 0);
    // Each scripted fault happens once, so the third frame is normal again.
    buf = NextFrame();
    ASSERT_LT(buf.index, 6u);
    EXPECT_LE(buf.bytesused, buf.length);
    tavo_camera_set_faults(Path(), CCameraFaults());
}

}  // namespace
