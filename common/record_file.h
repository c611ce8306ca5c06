// record_file.h - putting a written record file on storage.
//
// Record files (factory positions, ink data, hardware information, the QA
// file) must survive a power cut at any moment. They are never rewritten in
// place: the new contents go to a new file in the same folder, which is
// written, fsync'ed and closed, then renamed over the old one; the folder
// is fsync'ed so that the rename itself is kept. No sync() of every file
// system follows: the record is on storage once both are, and the writers
// (the hardware counters while printing) must not wait for all the rest.
// A cut leaves either the old file or the new one, never a mix or an empty
// file.
// Every step's result is checked; a failure is logged with the step and the
// error, the new file is removed and the old one stays as it was.
//
// Limitations: a cut between creating the new file and renaming it leaves
// that file (named after the record file, ".tmp", the process id and a
// count) in the folder; nothing reads it.
#ifndef TAVOLIN_RECORD_FILE_H
#define TAVOLIN_RECORD_FILE_H

class QByteArray;
class QString;

namespace tavo {

// Replaces the file at a logical path by exactly `contents`.
bool replaceFile(const QString &logical, const QByteArray &contents);

// Replaces the file at a logical path by its present contents with `head`
// written over their start: a longer file keeps the rest, as a write from
// offset 0 leaves it. A missing file is taken as empty; one that exists but
// cannot be read is left alone (false).
bool replaceFileHead(const QString &logical, const QByteArray &head);

}  // namespace tavo

#endif  // TAVOLIN_RECORD_FILE_H
