#include "instance_segment.h"

#include <QFile>
#include <QSharedMemory>

namespace {
// Each round removes one abandoned segment; a key file that keeps landing on
// them is given up on, and create() reports what it finds.
const int kMaxAbandonedSegments = 16;
}  // namespace

bool ClearAbandonedSegments(QSharedMemory &segment)
{
    const QString keyFile = segment.nativeKey();
    for (int round = 0; round < kMaxAbandonedSegments; ++round) {
        // Attaching needs the key file; create() keeps one it finds.
        QFile file(keyFile);
        if (!file.exists() && !file.open(QIODevice::WriteOnly))
            return true;
        file.close();
        if (!segment.attach())
            return true;
        // The last one to detach removes the segment and the key file with
        // it; a file still there means somebody else is attached.
        segment.detach();
        if (QFile::exists(keyFile))
            return false;
    }
    return true;
}
