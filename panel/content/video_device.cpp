#include "video_device.h"

#include <sys/mman.h>

#include <libv4l2.h>

#include <map>
#include <memory>

#include "camera_standin.h"
#include "tavo_path.h"

namespace {

// The target's device: open, ioctl and close go through libv4l2, and stat, mmap and munmap go to
// the C library. v4l2_open is given mode 0.
class CV4l2Device : public CVideoDevice
{
public:
    explicit CV4l2Device(QByteArray path) : m_Path(std::move(path)) {}
    int Stat(struct stat* st) override { return stat(m_Path.constData(), st); }
    int Open(int flags) override { return v4l2_open(m_Path.constData(), flags, 0); }
    int Ioctl(int fd, unsigned long request, void* arg) override { return v4l2_ioctl(fd, request, arg); }
    int Close(int fd) override { return v4l2_close(fd); }
    void* Mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset) override
    {
        return mmap(addr, length, prot, flags, fd, offset);
    }
    int Munmap(void* addr, size_t length) override { return munmap(addr, length); }

private:
    QByteArray m_Path;
};

// The test machine's device: every call goes to the matching tavo_camera_* function with the same
// arguments.
class CStandInDevice : public CVideoDevice
{
public:
    explicit CStandInDevice(QByteArray path) : m_Path(std::move(path)) {}
    int Stat(struct stat* st) override { return tavo_camera_stat(m_Path.constData(), st); }
    int Open(int flags) override { return tavo_camera_open(m_Path.constData(), flags); }
    int Ioctl(int fd, unsigned long request, void* arg) override { return tavo_camera_ioctl(fd, request, arg); }
    int Close(int fd) override { return tavo_camera_close(fd); }
    void* Mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset) override
    {
        return tavo_camera_mmap(addr, length, prot, flags, fd, offset);
    }
    int Munmap(void* addr, size_t length) override { return tavo_camera_munmap(addr, length); }

private:
    QByteArray m_Path;
};

}  // namespace

CVideoDevice* CVideoDevice::For(const QString& logicalPath)
{
    // One object per device file, kept for the program's life.
    static std::map<QByteArray, std::unique_ptr<CVideoDevice>> devices[2];
    // The logical path is mapped to the native one before any test, and the native path is also
    // the cache key.
    const QByteArray path = tavo::nativePath(logicalPath);
    const bool standIn = !tavo::root().isEmpty() && tavo_camera_is_standin(path.constData());
    std::unique_ptr<CVideoDevice>& device = devices[standIn ? 1 : 0][path];
    // The object is created only on first use; later calls for the same path and kind return the
    // same pointer.
    if (!device) {
        if (standIn)
            device = std::make_unique<CStandInDevice>(path);
        else
            device = std::make_unique<CV4l2Device>(path);
    }
    return device.get();
}
