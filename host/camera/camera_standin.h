// camera_standin.h - an in-process V4L2 camera for machines without one.
//
// A regular file that holds a JPEG picture stands in for a video capture
// device: opening it gives a real descriptor (an eventfd) that the caller can
// select() on, and the calls below behave on it as a USB camera's driver does
// in memory-mapped streaming mode with the MJPEG format:
//
//  - VIDIOC_S_FMT takes the video capture type only and sets 640 x 480 MJPG,
//    whatever was asked (as drivers do: the answer says what was set);
//  - VIDIOC_REQBUFS takes video capture and MMAP memory, grants up to
//    `MaxBuffers` buffers of 614,400 bytes in one shared memory object;
//  - VIDIOC_QUERYBUF tells each buffer's length and the offset to map it at;
//    tavo_camera_mmap maps it shared, followed by a page that cannot be read
//    or written, so a read past the buffer faults;
//  - VIDIOC_QBUF / VIDIOC_DQBUF check the type, the memory and the index;
//    once streaming, 15 times a second the oldest queued buffer is filled
//    with the picture, scaled to 640 x 480, its frame number drawn at the
//    bottom of its middle, JPEG-compressed; the descriptor is readable while a filled
//    buffer waits; DQBUF answers EAGAIN when none does (the descriptor is
//    always non-blocking here);
//  - VIDIOC_STREAMON / VIDIOC_STREAMOFF start and stop the frames; STREAMOFF
//    takes every buffer back from both queues.
//
// One descriptor at a time: a second open answers EBUSY until the first is
// closed. Closing stops the frames and frees the buffers; mappings stay
// valid until they are unmapped.
//
// Tests script faults per device file (tavo_camera_set_faults) and read what
// the device holds (tavo_camera_state).
#ifndef TAVOLIN_CAMERA_STANDIN_H
#define TAVOLIN_CAMERA_STANDIN_H

#include <sys/stat.h>
#include <sys/types.h>

#include <map>
#include <string>

// True when `path` is a regular file whose first bytes are a JPEG's.
bool tavo_camera_is_standin(const char* path);

// stat(2) of a stand-in: a character device (major 81, as video devices
// are), readable and writable by its owner and group.
int tavo_camera_stat(const char* path, struct stat* st);
int tavo_camera_open(const char* path, int flags);
int tavo_camera_ioctl(int fd, unsigned long request, void* arg);
int tavo_camera_close(int fd);
void* tavo_camera_mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset);
int tavo_camera_munmap(void* addr, size_t length);

// ---- for tests ----------------------------------------------------------

struct CCameraFaults {
    // A request (VIDIOC_...) answered with this errno, every time.
    std::map<unsigned long, int> Errno;
    // The errno of every mmap of a buffer (0: maps).
    int MmapErrno = 0;
    // REQBUFS grants at most this many buffers.
    unsigned MaxBuffers = 32;
    // Streaming delivers nothing.
    bool NoFrames = false;
    // The next this-many dequeued frames report an index past the granted
    // buffers (the buffer itself goes back to the driver's queue).
    int BadIndexFrames = 0;
    // The next this-many dequeued frames report bytesused past the buffer.
    int OverlongFrames = 0;
};

struct CCameraState {
    int Opens = 0;                 // successful opens so far
    bool Open = false;
    bool Streaming = false;
    unsigned Buffers = 0;          // granted by the last REQBUFS
    unsigned Mapped = 0;           // mappings not yet unmapped
    unsigned FramesDelivered = 0;  // filled and waiting or dequeued
    unsigned FramesDequeued = 0;
    unsigned DequeueAgain = 0;     // DQBUF answered EAGAIN
    unsigned StreamOns = 0;
    // The format the last S_FMT asked for.
    unsigned AskedWidth = 0, AskedHeight = 0, AskedPixelFormat = 0, AskedField = 0;
};

void tavo_camera_set_faults(const char* path, const CCameraFaults& faults);
CCameraState tavo_camera_state(const char* path);
// Starts the device at `path` afresh (no faults, counters at 0); false while
// it is open.
bool tavo_camera_forget(const char* path);

#endif  // TAVOLIN_CAMERA_STANDIN_H
