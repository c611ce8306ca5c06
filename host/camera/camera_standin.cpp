/*
 * Emulates a V4L2 MJPEG capture driver in memory, with one Device per canonical path of a JPEG
 * file. tavo_camera_open hands out an eventfd as the descriptor and records its Device in s_ByFd.
 * The ioctl, mmap, munmap and close calls look the Device up there, and they and each device's
 * frame thread share the single s_Mutex. REQBUFS backs the buffers with one memfd, mmap maps a
 * slice of it, STREAMON starts FrameLoop, which moves buffers from the Queued FIFO to the Done
 * FIFO, and DQBUF takes them from Done. Devices, with their faults and counters, outlive close and
 * are removed only by tavo_camera_forget.
 */
#include "camera_standin.h"

#include <linux/videodev2.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/sysmacros.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace {

constexpr unsigned WIDTH = 640;
constexpr unsigned HEIGHT = 480;
// Each frame's JPEG must fit in these 614,400 bytes, and every memfd slice and mapping has exactly
// this size.
constexpr unsigned BUFFER_LENGTH = WIDTH * HEIGHT * 2;   // what a YUYV frame would take
// 66,666 µs between frames.
constexpr auto FRAME_INTERVAL = std::chrono::microseconds(1000000 / 15);

size_t PageSize() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }

// Dequeued: the caller holds the buffer; Queued: it waits for a frame; Done: it is filled and
// waits for DQBUF.
enum class Where { Dequeued, Queued, Done };

// Faults and State survive close. The three vectors have one entry per granted buffer. Queued and
// Done hold indices in the order they are to be filled and dequeued.
struct Device {
    std::string Path;
    CCameraFaults Faults;
    CCameraState State;

    QImage Picture;                // the file's picture at 640 x 480
    int Fd = -1;                   // the eventfd the caller holds
    int Memfd = -1;
    std::vector<Where> Buffers;
    std::vector<unsigned> BytesUsed;
    std::vector<unsigned> Sequence;
    std::deque<unsigned> Queued, Done;
    // Not reset by STREAMOFF or close, so frame numbers keep rising across sessions.
    unsigned FrameNumber = 0;

    std::thread Frames;
    // Set under s_Mutex to end FrameLoop; StopStreaming clears it again after the join.
    bool StopFrames = false;
    std::condition_variable Wake;
};

struct Mapping {
    Device* Dev;
    size_t Length;                 // the buffer; one guard page follows
};

// Guards every map and every Device field, for callers' threads and frame threads alike.
std::mutex s_Mutex;
std::map<std::string, std::unique_ptr<Device>> s_Devices;   // by canonical path
std::map<int, Device*> s_ByFd;
// Keyed by the address handed to the caller, which munmap must give back unchanged.
std::map<void*, Mapping> s_Mappings;

// Different spellings of one file reach one Device; a path that cannot be resolved, such as a
// missing file, is used as given.
std::string Canonical(const char* path)
{
    char resolved[PATH_MAX];
    if (realpath(path, resolved) != nullptr)
        return resolved;
    return path;
}

// Creates on first use, so set_faults and state work before any open.
Device& DeviceAt(const std::string& path)
{
    std::unique_ptr<Device>& d = s_Devices[path];
    if (!d) {
        d = std::make_unique<Device>();
        d->Path = path;
    }
    return *d;
}

int Fail(int err)
{
    errno = err;
    return -1;
}

// Seven-segment digits, so that drawing needs no fonts (the frames are drawn
// on the stand-in's own thread).
void DrawNumber(QImage& image, unsigned number)
{
    static const unsigned char SEGMENTS[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    const std::string digits = std::to_string(number);
    const int w = 36, h = 64, t = 8, gap = 12;
    // For 12: 2 * 48 - 12 = 84 pixels wide, so x starts at (640 - 84) / 2 = 278, and y is 480 - 64
    // - 40 = 376.
    const int total = static_cast<int>(digits.size()) * (w + gap) - gap;
    int x = (static_cast<int>(WIDTH) - total) / 2;
    const int y = static_cast<int>(HEIGHT) - h - 40;   // low in the middle, below a face
    QPainter p(&image);
    p.fillRect(x - 16, y - 16, total + 32, h + 32, Qt::white);
    for (char c : digits) {
        const unsigned char s = SEGMENTS[c - '0'];
        const QRect seg[7] = {QRect(x, y, w, t),         QRect(x + w - t, y, t, h / 2),
                              QRect(x + w - t, y + h / 2, t, h / 2), QRect(x, y + h - t, w, t),
                              QRect(x, y + h / 2, t, h / 2), QRect(x, y, t, h / 2),
                              QRect(x, y + (h - t) / 2, w, t)};
        for (int i = 0; i < 7; ++i) {
            // Bit i of the digit's mask lights rectangle seg[i].
            if (s & (1u << i))
                p.fillRect(seg[i], Qt::black);
        }
        x += w + gap;
    }
}

QByteArray EncodeFrame(const QImage& picture, unsigned number)
{
    QImage frame = picture.copy();
    DrawNumber(frame, number);
    // Tries qualities 85, 60 and 35 until the JPEG fits a buffer; empty means it never fit or
    // saving failed.
    for (int quality = 85; quality > 10; quality -= 25) {
        QByteArray jpeg;
        QBuffer out(&jpeg);
        out.open(QIODevice::WriteOnly);
        if (!frame.save(&out, "JPG", quality))
            return QByteArray();
        if (static_cast<unsigned>(jpeg.size()) <= BUFFER_LENGTH)
            return jpeg;
    }
    return QByteArray();
}

void RaiseReadable(Device& d)
{
    const uint64_t one = 1;
    (void)!write(d.Fd, &one, sizeof one);
}

void ClearReadable(Device& d)
{
    // Reading an eventfd resets its counter to 0, so the descriptor stops being readable; on a
    // zero counter the non-blocking read fails harmlessly.
    uint64_t count;
    (void)!read(d.Fd, &count, sizeof count);
}

// The frame thread: fills the oldest queued buffer 15 times a second.
void FrameLoop(Device* d)
{
    std::unique_lock<std::mutex> lock(s_Mutex);
    // Deadlines advance by whole intervals from the start, so a slow encoding shortens the next
    // wait instead of shifting the schedule.
    auto next = std::chrono::steady_clock::now();
    while (!d->StopFrames) {
        next += FRAME_INTERVAL;
        d->Wake.wait_until(lock, next, [d] { return d->StopFrames; });
        if (d->StopFrames)
            break;
        // Such a tick is lost and uses no frame number.
        if (d->Faults.NoFrames || d->Queued.empty())
            continue;
        const unsigned index = d->Queued.front();
        const unsigned number = ++d->FrameNumber;
        const QImage picture = d->Picture;
        const int memfd = d->Memfd;
        // Encoding runs unlocked so ioctls are not held up; the copies above mean no Device field
        // is read meanwhile.
        lock.unlock();
        const QByteArray jpeg = EncodeFrame(picture, number);
        if (!jpeg.isEmpty())
            (void)!pwrite(memfd, jpeg.constData(), static_cast<size_t>(jpeg.size()),
                          static_cast<off_t>(index) * BUFFER_LENGTH);
        lock.lock();
        // STREAMOFF may have taken the buffers back meanwhile
        if (d->StopFrames || d->Queued.empty() || d->Queued.front() != index)
            continue;
        d->Queued.pop_front();
        d->Buffers[index] = Where::Done;
        // An empty encoding still completes the buffer, with bytesused 0.
        d->BytesUsed[index] = static_cast<unsigned>(jpeg.size());
        d->Sequence[index] = number;
        d->Done.push_back(index);
        ++d->State.FramesDelivered;
        RaiseReadable(*d);
    }
}

void StopStreaming(Device& d, std::unique_lock<std::mutex>& lock)
{
    // Moved out before unlocking so a concurrent caller finds nothing to join; the join needs the
    // lock released because FrameLoop relocks after encoding.
    if (d.Frames.joinable()) {
        d.StopFrames = true;
        d.Wake.notify_all();
        std::thread frames = std::move(d.Frames);
        lock.unlock();
        frames.join();
        lock.lock();
    }
    d.StopFrames = false;
    d.State.Streaming = false;
    d.Queued.clear();
    d.Done.clear();
    // Every buffer returns to the caller, whichever queue held it, so it can be queued again.
    for (Where& w : d.Buffers)
        w = Where::Dequeued;
    if (d.Fd >= 0)
        ClearReadable(d);
}

// Existing mappings stay usable, since a mapping holds its own reference to the file.
void FreeBuffers(Device& d)
{
    if (d.Memfd >= 0)
        close(d.Memfd);
    d.Memfd = -1;
    d.Buffers.clear();
    d.BytesUsed.clear();
    d.Sequence.clear();
    d.State.Buffers = 0;
}

// Offset step between buffers: 618,496 with 4 KiB pages, so buffer 2 is at 1,236,992; the extra
// page matches each mapping's guard page.
size_t Stride() { return BUFFER_LENGTH + PageSize(); }

void FillBuffer(const Device& d, unsigned index, v4l2_buffer* buf)
{
    buf->length = BUFFER_LENGTH;
    buf->m.offset = static_cast<uint32_t>(index * Stride());
    // Only a filled buffer reports bytes.
    buf->bytesused = d.Buffers[index] == Where::Done ? d.BytesUsed[index] : 0;
    buf->flags = 0;
    if (d.Buffers[index] == Where::Queued)
        buf->flags |= V4L2_BUF_FLAG_QUEUED;
    if (d.Buffers[index] == Where::Done)
        buf->flags |= V4L2_BUF_FLAG_DONE;
    buf->field = V4L2_FIELD_NONE;
    buf->sequence = d.Sequence[index];
}

bool CaptureMmap(const v4l2_buffer* buf)
{
    return buf->type == V4L2_BUF_TYPE_VIDEO_CAPTURE && buf->memory == V4L2_MEMORY_MMAP;
}

int Ioctl(Device& d, unsigned long request, void* arg, std::unique_lock<std::mutex>& lock)
{
    switch (request) {
    case VIDIOC_S_FMT: {
        auto* fmt = static_cast<v4l2_format*>(arg);
        if (fmt->type != V4L2_BUF_TYPE_VIDEO_CAPTURE)
            return Fail(EINVAL);
        // The format is fixed until REQBUFS with count 0 frees the buffers.
        if (!d.Buffers.empty())
            return Fail(EBUSY);
        d.State.AskedWidth = fmt->fmt.pix.width;
        d.State.AskedHeight = fmt->fmt.pix.height;
        d.State.AskedPixelFormat = fmt->fmt.pix.pixelformat;
        d.State.AskedField = fmt->fmt.pix.field;
        fmt->fmt.pix.width = WIDTH;
        fmt->fmt.pix.height = HEIGHT;
        fmt->fmt.pix.pixelformat = V4L2_PIX_FMT_MJPEG;
        fmt->fmt.pix.field = V4L2_FIELD_NONE;
        fmt->fmt.pix.bytesperline = 0;
        fmt->fmt.pix.sizeimage = BUFFER_LENGTH;
        fmt->fmt.pix.colorspace = V4L2_COLORSPACE_SRGB;
        return 0;
    }
    case VIDIOC_REQBUFS: {
        auto* req = static_cast<v4l2_requestbuffers*>(arg);
        if (req->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || req->memory != V4L2_MEMORY_MMAP)
            return Fail(EINVAL);
        if (d.State.Streaming)
            return Fail(EBUSY);
        // Earlier buffers go first, so REQBUFS replaces rather than adds, and count 0 only frees.
        FreeBuffers(d);
        const unsigned count = std::min(req->count, d.Faults.MaxBuffers);
        req->count = count;
        if (count == 0)
            return 0;
        d.Memfd = memfd_create("camera-standin", MFD_CLOEXEC);
        // Sized for all buffers at once: 4 buffers take 2,457,600 bytes.
        if (d.Memfd < 0 || ftruncate(d.Memfd, static_cast<off_t>(count) * BUFFER_LENGTH) != 0) {
            FreeBuffers(d);
            return Fail(ENOMEM);
        }
        d.Buffers.assign(count, Where::Dequeued);
        d.BytesUsed.assign(count, 0);
        d.Sequence.assign(count, 0);
        d.State.Buffers = count;
        return 0;
    }
    case VIDIOC_QUERYBUF: {
        auto* buf = static_cast<v4l2_buffer*>(arg);
        if (!CaptureMmap(buf) || buf->index >= d.Buffers.size())
            return Fail(EINVAL);
        FillBuffer(d, buf->index, buf);
        return 0;
    }
    case VIDIOC_QBUF: {
        auto* buf = static_cast<v4l2_buffer*>(arg);
        // Only a buffer the caller holds may be queued; queuing it twice answers EINVAL.
        if (!CaptureMmap(buf) || buf->index >= d.Buffers.size() || d.Buffers[buf->index] != Where::Dequeued)
            return Fail(EINVAL);
        d.Buffers[buf->index] = Where::Queued;
        d.Queued.push_back(buf->index);
        FillBuffer(d, buf->index, buf);
        return 0;
    }
    case VIDIOC_DQBUF: {
        auto* buf = static_cast<v4l2_buffer*>(arg);
        if (!CaptureMmap(buf) || !d.State.Streaming)
            return Fail(EINVAL);
        if (d.Done.empty()) {
            ++d.State.DequeueAgain;
            return Fail(EAGAIN);
        }
        const unsigned index = d.Done.front();
        d.Done.pop_front();
        // The descriptor stays readable exactly while Done is not empty.
        if (d.Done.empty())
            ClearReadable(d);
        ++d.State.FramesDequeued;
        if (d.Faults.BadIndexFrames > 0) {
            // the report is wrong; the buffer stays with the driver
            --d.Faults.BadIndexFrames;
            // Requeued at the back so no buffer is lost, while the report names count + 3.
            d.Buffers[index] = Where::Queued;
            d.Queued.push_back(index);
            FillBuffer(d, index, buf);
            buf->index = static_cast<uint32_t>(d.Buffers.size() + 3);
            return 0;
        }
        d.Buffers[index] = Where::Dequeued;
        FillBuffer(d, index, buf);
        buf->index = index;
        // FillBuffer gave 0 for the now Dequeued buffer, so the filled length is set here.
        buf->bytesused = d.BytesUsed[index];
        if (d.Faults.OverlongFrames > 0) {
            --d.Faults.OverlongFrames;
            // With 4 KiB pages, 622,592 bytes: beyond both the buffer and its guard page.
            buf->bytesused = BUFFER_LENGTH + 2 * static_cast<unsigned>(PageSize());
        }
        return 0;
    }
    case VIDIOC_STREAMON: {
        const auto* type = static_cast<const int*>(arg);
        if (*type != V4L2_BUF_TYPE_VIDEO_CAPTURE || d.Buffers.empty())
            return Fail(EINVAL);
        // A repeated STREAMON starts no second thread.
        if (!d.State.Streaming) {
            d.State.Streaming = true;
            ++d.State.StreamOns;
            d.StopFrames = false;
            // The thread waits on s_Mutex until this ioctl returns.
            d.Frames = std::thread(FrameLoop, &d);
        }
        return 0;
    }
    case VIDIOC_STREAMOFF: {
        const auto* type = static_cast<const int*>(arg);
        if (*type != V4L2_BUF_TYPE_VIDEO_CAPTURE)
            return Fail(EINVAL);
        StopStreaming(d, lock);
        return 0;
    }
    default:
        return Fail(ENOTTY);
    }
}

}  // namespace

bool tavo_camera_is_standin(const char* path)
{
    struct stat st;
    if (lstat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    std::ifstream in(path, std::ios::binary);
    unsigned char head[3] = {0, 0, 0};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    // A file shorter than three bytes fails the read and is rejected.
    return in && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
}

int tavo_camera_stat(const char* path, struct stat* st)
{
    if (stat(path, st) != 0)
        return -1;
    // Owner, times and inode stay those of the real file.
    st->st_mode = S_IFCHR | 0660;
    st->st_rdev = makedev(81, 0);
    st->st_size = 0;
    return 0;
}

int tavo_camera_open(const char* path, int flags)
{
    if (!tavo_camera_is_standin(path))
        return Fail(ENODEV);
    if ((flags & O_ACCMODE) != O_RDWR)
        return Fail(EINVAL);
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Decoded outside s_Mutex, so a slow decode holds up no other device.
    QImage picture = QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
    if (picture.isNull())
        return Fail(EIO);
    picture = picture.convertToFormat(QImage::Format_RGB32).scaled(WIDTH, HEIGHT, Qt::IgnoreAspectRatio,
                                                                   Qt::SmoothTransformation);

    std::lock_guard<std::mutex> lock(s_Mutex);
    Device& d = DeviceAt(Canonical(path));
    // One descriptor per device; Faults and counters from earlier opens remain.
    if (d.Fd >= 0)
        return Fail(EBUSY);
    const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0)
        return -1;
    d.Fd = fd;
    d.Picture = picture;
    d.State.Open = true;
    ++d.State.Opens;
    s_ByFd[fd] = &d;
    return fd;
}

int tavo_camera_ioctl(int fd, unsigned long request, void* arg)
{
    std::unique_lock<std::mutex> lock(s_Mutex);
    auto it = s_ByFd.find(fd);
    if (it == s_ByFd.end())
        return Fail(EBADF);
    Device& d = *it->second;
    auto fault = d.Faults.Errno.find(request);
    // A scripted errno wins over every check, even for an unknown request; 0 scripts nothing.
    if (fault != d.Faults.Errno.end() && fault->second != 0)
        return Fail(fault->second);
    return Ioctl(d, request, arg, lock);
}

int tavo_camera_close(int fd)
{
    std::unique_lock<std::mutex> lock(s_Mutex);
    auto it = s_ByFd.find(fd);
    if (it == s_ByFd.end())
        return Fail(EBADF);
    Device& d = *it->second;
    // Joins the frame thread before the buffers it writes into are freed.
    StopStreaming(d, lock);
    FreeBuffers(d);
    s_ByFd.erase(fd);
    close(d.Fd);
    d.Fd = -1;
    d.State.Open = false;
    return 0;
}

void* tavo_camera_mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    auto it = s_ByFd.find(fd);
    if (it == s_ByFd.end()) {
        errno = EBADF;
        return MAP_FAILED;
    }
    Device& d = *it->second;
    if (d.Faults.MmapErrno != 0) {
        errno = d.Faults.MmapErrno;
        return MAP_FAILED;
    }
    const size_t stride = Stride();
    // The offset must be an exact multiple of the stride; anything between is EINVAL.
    const size_t index = static_cast<size_t>(offset) / stride;
    if (offset < 0 || static_cast<size_t>(offset) % stride != 0 || index >= d.Buffers.size() ||
        length != BUFFER_LENGTH || (flags & MAP_SHARED) == 0) {
        errno = EINVAL;
        return MAP_FAILED;
    }
    // The buffer and an inaccessible page after it, reserved together.
    void* area = mmap(addr, length + PageSize(), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED)
        return MAP_FAILED;
    // Overlays the reservation's first length bytes with the memfd slice; the page after stays
    // PROT_NONE, so an access past the buffer faults.
    void* buffer = mmap(area, length, prot, MAP_SHARED | MAP_FIXED, d.Memfd,
                        static_cast<off_t>(index * BUFFER_LENGTH));
    if (buffer == MAP_FAILED) {
        // munmap may change errno, so mmap's error is restored after it.
        const int err = errno;
        munmap(area, length + PageSize());
        errno = err;
        return MAP_FAILED;
    }
    s_Mappings[buffer] = Mapping{&d, length};
    ++d.State.Mapped;
    return buffer;
}

int tavo_camera_munmap(void* addr, size_t length)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    auto it = s_Mappings.find(addr);
    // Only the exact address and length from mmap are accepted.
    if (it == s_Mappings.end() || it->second.Length != length)
        return Fail(EINVAL);
    // Unmaps the guard page together with the buffer.
    if (munmap(addr, length + PageSize()) != 0)
        return -1;
    --it->second.Dev->State.Mapped;
    s_Mappings.erase(it);
    return 0;
}

void tavo_camera_set_faults(const char* path, const CCameraFaults& faults)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    // Replaces all faults at once; BadIndexFrames and OverlongFrames count down from the new
    // values.
    DeviceAt(Canonical(path)).Faults = faults;
}

CCameraState tavo_camera_state(const char* path)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    return DeviceAt(Canonical(path)).State;
}

bool tavo_camera_forget(const char* path)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    auto it = s_Devices.find(Canonical(path));
    // An unknown path counts as already forgotten.
    if (it == s_Devices.end())
        return true;
    if (it->second->Fd >= 0)
        return false;
    // A remaining mapping points at this Device, so erasing it would leave munmap a dangling
    // pointer.
    for (const auto& m : s_Mappings) {
        if (m.second.Dev == it->second.get())
            return false;
    }
    s_Devices.erase(it);
    return true;
}
