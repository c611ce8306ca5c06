/*
 * Routes the panel's MTD calls either to the system or, for a descriptor opened on a regular file,
 * to a flash emulation kept in a process-wide map. tavo_mtd_open registers each regular file with
 * the geometry read from its side file. The other entry points look the descriptor up through
 * WithStandIn and fall back to the plain system call when it is absent, so tavo_mtd_close must run
 * to drop the entry. Every emulated call appends one line to the partition's log, which
 * tavo_mtd_standin_log reads back and tavo_mtd_standin_create clears.
 */
#include "mtd_standin.h"

#include <sys/ioctl.h>
#include <mtd/mtd-user.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct StandIn {
    std::string Path;
    bool HasGeometry = false;
    CMtdStandInGeometry Geometry;
};

// Descriptors of open stand-ins. A descriptor that is not here is a real
// device (or nothing) and goes to the system.
std::mutex s_Mutex;
std::map<int, StandIn> s_Open;

std::string GeometryFile(const std::string& path) { return path + ".geometry"; }
std::string LogFile(const std::string& path) { return path + ".log"; }

void AppendLog(const std::string& path, const std::string& line)
{
    std::ofstream log(LogFile(path), std::ios::app);
    log << line << '\n';
}

std::string Hex(unsigned long long v)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", v);
    return text;
}

std::string Outcome(int err) { return err == 0 ? "ok" : std::string("refused ") + std::strerror(err); }

// Reads whitespace-separated key=value words; words without '=' and unknown keys are skipped, and
// absent keys keep the struct's defaults. Base 0 takes both hex and decimal: 'size=0x1000000'
// gives 16777216 and 'type=3' gives 3. False only when the file cannot be opened, so an empty file
// still counts as a geometry.
bool ReadGeometry(const std::string& path, CMtdStandInGeometry* geometry)
{
    std::ifstream in(GeometryFile(path));
    if (!in)
        return false;
    std::string word;
    while (in >> word) {
        const size_t eq = word.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = word.substr(0, eq);
        const unsigned long value = std::strtoul(word.c_str() + eq + 1, nullptr, 0);
        if (key == "type")
            geometry->Type = unsigned(value);
        else if (key == "flags")
            geometry->Flags = unsigned(value);
        else if (key == "size")
            geometry->Size = unsigned(value);
        else if (key == "erasesize")
            geometry->EraseSize = unsigned(value);
        else if (key == "writesize")
            geometry->WriteSize = unsigned(value);
        else if (key == "lock")
            geometry->Lockable = value != 0;
    }
    return true;
}

// The range checks the kernel's MTD layer makes for erase and unlock.
int CheckBlockRange(const CMtdStandInGeometry& g, const erase_info_user& range)
{
    // With erasesize 0x10000 and size 0x1000000, start 0xcf0000 and length 0x10000 pass: both are
    // multiples and the end, 0xd00000, lies inside. Start 0xcf8000 fails. A zero erase size
    // refuses every range instead of dividing by zero.
    if (g.EraseSize == 0 || range.start % g.EraseSize != 0 || range.length % g.EraseSize != 0)
        return EINVAL;
    if (uint64_t(range.start) + range.length > g.Size)
        return EINVAL;
    return 0;
}

int StandInIoctl(int fd, const StandIn& s, unsigned long request, void* arg)
{
    int err = 0;
    std::string line;
    if (!s.HasGeometry) {
        // A regular file without a geometry: what the kernel says to any file.
        err = ENOTTY;
        line = "ioctl " + Hex(request);
    } else if (request == MEMGETINFO) {
        mtd_info_user info;
        std::memset(&info, 0, sizeof info);
        // Zeroed first, so fields the geometry does not carry, such as the OOB size, read as 0.
        info.type = static_cast<__u8>(s.Geometry.Type);
        info.flags = s.Geometry.Flags;
        info.size = s.Geometry.Size;
        info.erasesize = s.Geometry.EraseSize;
        info.writesize = s.Geometry.WriteSize;
        std::memcpy(arg, &info, sizeof info);
        line = "getinfo";
    } else if (request == MEMUNLOCK || request == MEMERASE) {
        erase_info_user range;
        std::memcpy(&range, arg, sizeof range);
        const bool erase = request == MEMERASE;
        line = std::string(erase ? "erase " : "unlock ") + Hex(range.start) + " " + Hex(range.length);
        // The checks run in this order, so an unlock on a chip without locking is refused before
        // its range is looked at; an accepted unlock changes nothing, as no lock state is kept.
        if (!erase && !s.Geometry.Lockable)
            err = EOPNOTSUPP;
        else if (erase && !(s.Geometry.Flags & MTD_WRITEABLE))
            err = EROFS;
        else
            err = CheckBlockRange(s.Geometry, range);
        if (err == 0 && erase) {
            const std::vector<char> ones(range.length, '\xff');
            if (::pwrite(fd, ones.data(), ones.size(), off_t(range.start)) != ssize_t(ones.size()))
                err = EIO;
        }
    } else {
        err = ENOTTY;
        line = "ioctl " + Hex(request);
    }
    // Each request, refused or not, leaves one line such as 'erase 0xcf0000 0x10000 ok' before
    // errno is set.
    AppendLog(s.Path, line + " " + Outcome(err));
    if (err != 0) {
        errno = err;
        return -1;
    }
    return 0;
}

// How many of `length` bytes at `offset` lie inside the partition, as the
// kernel's MTD character device cuts a transfer at the partition's end.
size_t FitToSize(const CMtdStandInGeometry& g, size_t length, off_t offset)
{
    // With size 0x1000000, 0x800 bytes at 0xcf0000 fit whole, 0x800 at 0xfffc00 give 0x400, and
    // any offset at or past the size, or a negative one, gives 0.
    if (offset < 0 || uint64_t(offset) >= g.Size)
        return 0;
    const uint64_t room = g.Size - uint64_t(offset);
    return length < room ? length : size_t(room);
}

ssize_t StandInWrite(int fd, const StandIn& s, const void* buffer, size_t length, off_t offset)
{
    int err = 0;
    size_t count = 0;
    if (!s.HasGeometry) {
        // An unknown partition: the file's plain write.
        const ssize_t n = ::pwrite(fd, buffer, length, offset);
        AppendLog(s.Path, "write " + Hex(uint64_t(offset)) + " " + Hex(length) + " plain");
        return n;
    }
    // A read-only partition is refused first, then an offset or length that is not a multiple of
    // the write size; only after that is the length cut to the partition, so the returned count
    // can be short.
    if (!(s.Geometry.Flags & MTD_WRITEABLE))
        err = EROFS;
    else if (s.Geometry.WriteSize == 0 || uint64_t(offset) % s.Geometry.WriteSize != 0 ||
             length % s.Geometry.WriteSize != 0)
        err = EINVAL;
    else
        count = FitToSize(s.Geometry, length, offset);
    if (err == 0 && count > 0) {
        // Flash programming clears bits and never sets them.
        std::vector<unsigned char> cells(count, 0xFF);
        // The old contents are read because the new bytes are ANDed into them: old 0xFF with new
        // 0x5A stores 0x5A, old 0x0F with new 0xF0 stores 0x00. A failed read counts as all
        // erased.
        const ssize_t got = ::pread(fd, cells.data(), count, offset);
        for (ssize_t i = got < 0 ? 0 : got; i < ssize_t(count); ++i)
            cells[size_t(i)] = 0xFF;   // past the file's end: erased
        const unsigned char* in = static_cast<const unsigned char*>(buffer);
        for (size_t i = 0; i < count; ++i)
            cells[i] &= in[i];
        if (::pwrite(fd, cells.data(), count, offset) != ssize_t(count))
            err = EIO;
    }
    AppendLog(s.Path, "write " + Hex(uint64_t(offset)) + " " + Hex(length) + " " + Outcome(err));
    if (err != 0) {
        errno = err;
        return -1;
    }
    return ssize_t(count);
}

// Runs `fn` with the stand-in of `fd` (copied under the lock) or returns false.
template <typename Fn>
bool WithStandIn(int fd, Fn fn)
{
    // The copy lets fn do file I/O and logging without holding s_Mutex.
    StandIn copy;
    {
        std::lock_guard<std::mutex> lock(s_Mutex);
        auto it = s_Open.find(fd);
        if (it == s_Open.end())
            return false;
        copy = it->second;
    }
    fn(copy);
    return true;
}

}  // namespace

int tavo_mtd_open(const char* path, int flags)
{
    // Registered only for regular files; a character device, or a failed fstat, leaves the
    // descriptor untracked, so every later call on it goes straight to the system.
    const int fd = ::open(path, flags | O_CLOEXEC);
    if (fd < 0)
        return fd;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        StandIn s;
        s.Path = path;
        s.HasGeometry = ReadGeometry(path, &s.Geometry);
        AppendLog(s.Path, "open");
        std::lock_guard<std::mutex> lock(s_Mutex);
        s_Open[fd] = s;
    }
    return fd;
}

int tavo_mtd_ioctl(int fd, unsigned long request, void* arg)
{
    int result = 0;
    if (WithStandIn(fd, [&](const StandIn& s) { result = StandInIoctl(fd, s, request, arg); }))
        return result;
    return ::ioctl(fd, request, arg);
}

ssize_t tavo_mtd_pread(int fd, void* buffer, size_t length, off_t offset)
{
    ssize_t result = 0;
    if (WithStandIn(fd, [&](const StandIn& s) {
            // Without a geometry the whole length is read as for any file; the log records the
            // requested length, not what was read.
            const size_t count = s.HasGeometry ? FitToSize(s.Geometry, length, offset) : length;
            result = count == 0 ? 0 : ::pread(fd, buffer, count, offset);
            AppendLog(s.Path, "read " + Hex(uint64_t(offset)) + " " + Hex(length));
        }))
        return result;
    return ::pread(fd, buffer, length, offset);
}

ssize_t tavo_mtd_pwrite(int fd, const void* buffer, size_t length, off_t offset)
{
    ssize_t result = 0;
    if (WithStandIn(fd, [&](const StandIn& s) { result = StandInWrite(fd, s, buffer, length, offset); }))
        return result;
    return ::pwrite(fd, buffer, length, offset);
}

void tavo_mtd_sync(int fd)
{
    if (WithStandIn(fd, [&](const StandIn&) { ::fsync(fd); }))
        return;
    ::sync();
}

int tavo_mtd_close(int fd)
{
    std::string path;
    {
        // The entry is removed under the lock, but the log line is written afterwards from the
        // copied path; the descriptor is closed in every case.
        std::lock_guard<std::mutex> lock(s_Mutex);
        auto it = s_Open.find(fd);
        if (it != s_Open.end()) {
            path = it->second.Path;
            s_Open.erase(it);
        }
    }
    if (!path.empty())
        AppendLog(path, "close");
    return ::close(fd);
}

bool tavo_mtd_standin_create(const std::string& path, const CMtdStandInGeometry& geometry)
{
    {
        // Scoped so the data file is flushed and closed before the geometry file is written; it is
        // filled in 64 KiB pieces of 0xFF, and a Size of 0 leaves an empty file.
        std::ofstream data(path, std::ios::binary | std::ios::trunc);
        const std::vector<char> ones(1 << 16, '\xff');
        for (uint64_t left = geometry.Size; left > 0 && data;) {
            const size_t n = left < ones.size() ? size_t(left) : ones.size();
            data.write(ones.data(), std::streamsize(n));
            left -= n;
        }
        if (!data)
            return false;
    }
    std::ofstream geo(GeometryFile(path), std::ios::trunc);
    geo << "type=" << geometry.Type << " flags=" << Hex(geometry.Flags) << " size=" << Hex(geometry.Size)
        << " erasesize=" << Hex(geometry.EraseSize) << " writesize=" << geometry.WriteSize
        << " lock=" << (geometry.Lockable ? 1 : 0) << '\n';
    // The old log is removed so that the new partition's log starts with its first open.
    std::remove(LogFile(path).c_str());
    return bool(geo);
}

std::vector<std::string> tavo_mtd_standin_log(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(LogFile(path));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
