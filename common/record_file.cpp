#include "record_file.h"

#include "tavo_path.h"

#include <QByteArray>
#include <QDebug>
#include <QFile>
#include <QString>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavo {

namespace {

// Makes the name of each new file unique among the threads of a process.
std::atomic<unsigned> s_uNewFileCount{0};

bool failed(const QString &logical, const char *step, const QString &reason)
{
    qDebug("[RIR][ERROR]%s: %s: %s failed: %s", "replaceFile", qPrintable(logical), step,
           qPrintable(reason));
    return false;
}

bool failed(const QString &logical, const char *step, int error)
{
    return failed(logical, step, QString::fromLocal8Bit(std::strerror(error)));
}

bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

QByteArray folderOf(const QByteArray &native)
{
    const int slash = native.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : native.left(slash);
}

// The rename is only kept once the folder's own entry is on storage.
int syncFolder(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int result = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return result;
}

}  // namespace

bool replaceFile(const QString &logical, const QByteArray &contents)
{
    const QByteArray target = nativePath(logical);
    const QByteArray fresh = target + ".tmp" + QByteArray::number(qint64(::getpid())) + '-'
                             + QByteArray::number(s_uNewFileCount++);

    // Created as any new file is (0666 less the umask); a file that is
    // replaced passes its permissions on. A link at the name is replaced
    // itself: neither its target's bytes nor its target's permissions are
    // touched.
    const int fd = ::open(fresh.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return failed(logical, "create", errno);
    struct stat old;
    const char *step = nullptr;
    if (::lstat(target.constData(), &old) == 0 && S_ISREG(old.st_mode) && ::fchmod(fd, old.st_mode & 07777) != 0)
        step = "chmod";
    else if (!writeAll(fd, contents.constData(), size_t(contents.size())))
        step = "write";
    else if (::fsync(fd) != 0)
        step = "fsync";
    if (step) {
        const int error = errno;
        ::close(fd);
        ::unlink(fresh.constData());
        return failed(logical, step, error);
    }
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(fresh.constData());
        return failed(logical, "close", error);
    }
    if (::rename(fresh.constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(fresh.constData());
        return failed(logical, "rename", error);
    }
    // The file and the folder entry are on storage; nothing else needs to be.
    const int error = syncFolder(folderOf(target));
    return error == 0 || failed(logical, "folder fsync", error);
}

bool replaceFileHead(const QString &logical, const QByteArray &head)
{
    QByteArray contents;
    QFile file(path(logical));
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            return failed(logical, "open", file.errorString());
        contents = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return failed(logical, "read", file.errorString());
        file.close();
    }
    if (contents.size() < head.size())
        contents.resize(head.size());
    contents.replace(0, head.size(), head);
    return replaceFile(logical, contents);
}

}  // namespace tavo
