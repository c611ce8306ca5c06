// fw_archive.h - the firmware update's archive, "/tmp/update.tar.gz", and
// who may put one there.
//
// Command 6 copies an archive from a stick (or the download folder) into
// place, command 210 writes one from the USB page buffer; either prepares
// the update (the printer state and the service request 11, the version to
// record), and the maintenance tick then runs the update script over the
// archive. While the script runs, or while a copy for command 6 is under
// way, no request may replace the archive or the version the update will
// record: it is refused with a log line, and the running update keeps both.
//
// The source of command 6 is opened without following a link at its end
// and without waiting for a writer (O_NOFOLLOW | O_NONBLOCK); only a
// regular file is taken, so a FIFO or a device node on a stick is refused at
// once. Its bytes are copied on a thread of their own into a new file beside
// the archive; the event loop renames that into place and prepares the
// update, so a failed copy leaves the archive as it was.
#ifndef TAVOLIN_FW_ARCHIVE_H
#define TAVOLIN_FW_ARCHIVE_H

#include <QString>
#include <QStringList>

#include <functional>

#define FW_UPDATE_ARCHIVE           "/tmp/update.tar.gz"

namespace fwarchive {

enum CopyStart {
    COPY_STARTED,       // the copy runs; the update is prepared once it is in place
    COPY_BUSY,          // an update runs or another copy is under way
    COPY_OPEN_FAILED,   // the source cannot be opened (a link at its end included)
    COPY_NOT_A_FILE,    // the source is no regular file
};

// Command 6: starts copying the file at the logical path into the archive.
CopyStart StartCopy(const QString &logicalSource, const QString &version);

// Command 210: runs `write`, which puts a new archive in place and returns
// true when it did, and prepares the update with `version`; false, with
// nothing written, while an update runs or a copy is under way, or when
// `write` failed. Logged under `caller`.
bool WriteArchive(const char *caller, const std::function<bool()> &write, const QString &version);

// The maintenance tick: true when the update may start now (no archive is
// being written); from then on until UpdateEnded() the archive and the
// version are the running update's.
bool BeginUpdate();
void UpdateEnded();
// An update was asked for by this run and has not begun: the tick goes on
// with it even when the request byte of the shared block lost its code.
bool UpdateAsked();
// The asked-for update is not to run (one already runs).
void DropAsked();
bool UpdateRunning();
// A copy for command 6 is under way (its result not yet handed over).
bool CopyRunning();

// At start-up, before any request: the archives a killed run was writing
// (the copy's ".part", the file command's new file not renamed into place
// yet) are removed; a whole archive stays for the update it was put there
// for. The names removed, each with its size, are added to `removed`.
void RemovePartialArchives(QStringList *removed);

}  // namespace fwarchive

#endif  // TAVOLIN_FW_ARCHIVE_H
