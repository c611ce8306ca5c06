#include "fw_archive.h"

#include "job_parser_globals.h"
#include "shared_printer_info.h"
#include "tavo_path.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fwarchive {

namespace {

// Guards the two flags and every change of the archive with its version.
std::mutex s_Mutex;
bool s_bCopying = false;
bool s_bUpdating = false;
// An update was asked for (its archive and version are in place) and has
// not begun. The request byte of the shared block is not enough: the driver
// clears that byte when it ends a service request of its own that was
// written there just before.
bool s_bAsked = false;
std::mutex s_HandOver;  // a finished copy's result, posted to the event loop

QString archive()
{
    return QStringLiteral(FW_UPDATE_ARCHIVE);
}

// The new archive is written under this name and renamed into place.
QByteArray partPath()
{
    return tavo::nativePath(archive() + QStringLiteral(".part"));
}

// The update script gets the archive once the tick sees the request.
void prepareUpdate(const QString &version)
{
    _Printer *p = g_SharedPrinterInfo->m_pPrinter;
    SetPrinterState(p->status, PRT_FWUPDATE);
    g_fwversionToUpdate = version;
    s_bAsked = true;
    p->status.service_request = PRT_FWUPDATE;
}

bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// The source's bytes into a new ".part" file beside the archive, on storage.
bool copyToPart(int source)
{
    const QByteArray part = partPath();
    ::unlink(part.constData());
    const int fd = ::open(part.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = true;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(source, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        if (!writeAll(fd, buffer, size_t(n))) {
            ok = false;
            break;
        }
    }
    if (ok && ::fsync(fd) != 0)
        ok = false;
    if (::close(fd) != 0)
        ok = false;
    if (!ok)
        ::unlink(part.constData());
    return ok;
}

// On the event loop: the copied archive into place and the update prepared.
void finishCopy(bool copied, const QString &logicalSource, const QString &version)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    s_bCopying = false;
    const QByteArray part = partPath();
    if (!copied) {
        qDebug("[RIR][ERROR]%s: FW file copy failed %s -> %s", "FwArchiveCopy", qPrintable(logicalSource),
               FW_UPDATE_ARCHIVE);
        return;
    }
    if (::rename(part.constData(), tavo::nativePath(archive()).constData()) != 0) {
        qDebug("[RIR][ERROR]%s: FW file copy failed %s -> %s: %s", "FwArchiveCopy", qPrintable(logicalSource),
               FW_UPDATE_ARCHIVE, std::strerror(errno));
        ::unlink(part.constData());
        return;
    }
    ::sync();
    qDebug("[RIR][INFO]%s: FW file %s copied to %s", "FwArchiveCopy", qPrintable(logicalSource), FW_UPDATE_ARCHIVE);
    prepareUpdate(version);
}

}  // namespace

CopyStart StartCopy(const QString &logicalSource, const QString &version)
{
    std::unique_lock<std::mutex> lock(s_Mutex);
    if (s_bCopying || s_bUpdating)
        return COPY_BUSY;
    // Neither a link nor a FIFO with no writer can hold the open.
    const int source = ::open(tavo::nativePath(logicalSource).constData(),
                              O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (source < 0)
        return COPY_OPEN_FAILED;
    struct stat st;
    if (::fstat(source, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(source);
        return COPY_NOT_A_FILE;
    }
    ::fcntl(source, F_SETFL, ::fcntl(source, F_GETFL) & ~O_NONBLOCK);
    s_bCopying = true;
    lock.unlock();

    std::thread([source, logicalSource, version] {
        const bool copied = copyToPart(source);
        ::close(source);
        QCoreApplication *app = QCoreApplication::instance();
        if (!app) {
            finishCopy(copied, logicalSource, version);
            return;
        }
        // The call is built here and run by the event loop: the mutex orders
        // the one after the other for the thread checker, which does not see
        // Qt's own queue.
        std::lock_guard<std::mutex> posted(s_HandOver);
        QMetaObject::invokeMethod(
            app,
            [copied, logicalSource, version] {
                { std::lock_guard<std::mutex> handedOver(s_HandOver); }
                finishCopy(copied, logicalSource, version);
            },
            Qt::QueuedConnection);
    }).detach();
    return COPY_STARTED;
}

bool WriteArchive(const char *caller, const std::function<bool()> &write, const QString &version)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    if (s_bCopying || s_bUpdating) {
        qDebug("[RIR][ERROR]%s: an update runs or its archive is being copied: %s is not replaced", caller,
               FW_UPDATE_ARCHIVE);
        return false;
    }
    if (!write())
        return false;
    prepareUpdate(version);
    return true;
}

bool BeginUpdate()
{
    std::unique_lock<std::mutex> lock(s_Mutex, std::try_to_lock);
    if (!lock.owns_lock() || s_bCopying)
        return false;
    s_bUpdating = true;
    s_bAsked = false;
    return true;
}

bool UpdateAsked()
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    return s_bAsked;
}

void DropAsked()
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    s_bAsked = false;
}

void UpdateEnded()
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    s_bUpdating = false;
}

bool UpdateRunning()
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    return s_bUpdating;
}

bool CopyRunning()
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    return s_bCopying;
}

void RemovePartialArchives(QStringList *removed)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    if (s_bCopying || s_bUpdating)
        return;
    // The copy writes "<archive>.part"; a new file of the file command is
    // "<archive>.tmp<pid>-<count>" until it is renamed (record_file.h).
    const QFileInfo target(tavo::path(archive()));
    const QString name = target.fileName();
    const QStringList partial = target.dir().entryList(
        {name + QStringLiteral(".part"), name + QStringLiteral(".tmp*")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &file : partial) {
        const QString path = target.dir().filePath(file);
        const qint64 size = QFileInfo(path).size();
        if (QFile::remove(path))
            *removed << QStringLiteral("%1 (%2 bytes)").arg(tavo::logical(path)).arg(size);
    }
}

}  // namespace fwarchive
