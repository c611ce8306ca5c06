// record_file.h - putting a written record file on storage.
//
// Record files (factory positions, ink data, hardware information, the QA
// file) must survive a power cut right after they were written: the Qt
// buffer is flushed, the descriptor fsync'ed, and the whole file system
// synced, in that order.
#ifndef TAVOLIN_RECORD_FILE_H
#define TAVOLIN_RECORD_FILE_H

class QFile;

namespace tavo {

// Flushes, fsyncs and syncs an open file; false when flush or fsync failed
// (the sync runs in any case).
bool commitFile(QFile &file);

}  // namespace tavo

#endif  // TAVOLIN_RECORD_FILE_H
