// video_device.h - the calls the camera demo makes on its video device.
//
// On the target they are libv4l2's (open, ioctl, close) and the C library's
// (stat, mmap, munmap). Under a test root whose device file is a JPEG picture
// they go to the camera stand-in of this machine instead. The descriptor is a
// real one either way: the demo's frame wait select()s on it directly.
#ifndef TAVOLIN_VIDEO_DEVICE_H
#define TAVOLIN_VIDEO_DEVICE_H

#include <sys/stat.h>
#include <sys/types.h>

#include <QString>

class CVideoDevice
{
public:
    virtual ~CVideoDevice() = default;

    virtual int Stat(struct stat* st) = 0;
    virtual int Open(int flags) = 0;
    virtual int Ioctl(int fd, unsigned long request, void* arg) = 0;
    virtual int Close(int fd) = 0;
    virtual void* Mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset) = 0;
    virtual int Munmap(void* addr, size_t length) = 0;

    // The device for a logical path ("/dev/video0"): the stand-in when the
    // panel runs under a root and the path there is a regular file holding a
    // JPEG picture, the real device otherwise.
    static CVideoDevice* For(const QString& logicalPath);
};

#endif  // TAVOLIN_VIDEO_DEVICE_H
