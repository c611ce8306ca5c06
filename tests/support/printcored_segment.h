// printcored_segment.h - printcored's single-instance segment as the programs
// of one test see it: under the test's own TMPDIR.
//
// Qt derives the segment's system key from the inode of a key file in TMPDIR,
// and inodes are reused: a segment that another program left behind, or still
// holds, may carry the key of this test's file. prepare() makes the file
// first and clears the way before printcored starts; release() removes the
// segment a killed printcored leaves (the program has no shutdown of its own).
#pragma once

#include "main_window.h"

#include <QFile>
#include <QSharedMemory>
#include <QString>

#include <utility>

class CPrintcoredSegment
{
public:
    explicit CPrintcoredSegment(QString tmpDir) : m_strTmp(std::move(tmpDir)) {}

    // Runs use on the segment as printcored sees it.
    template <typename Use>
    bool with(Use use) const
    {
        const QByteArray oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(m_strTmp));
        bool result;
        {
            QSharedMemory segment(QStringLiteral(PRINTCORED_INSTANCE_KEY));
            result = use(segment);
        }
        qputenv("TMPDIR", oldTmp);
        return result;
    }

    // The key file made, and no segment under its key: printcored (which
    // keeps a key file it finds) will create its segment. A segment already
    // there is another program's: an abandoned one goes with the detach, a
    // live one keeps its file, which is put aside so that the next file gets
    // another inode.
    bool prepare() const
    {
        return with([](QSharedMemory &segment) {
            const QString keyFile = segment.nativeKey();
            for (int attempt = 0; attempt < 8; ++attempt) {
                QFile file(keyFile);
                if (!file.exists() && !file.open(QIODevice::WriteOnly))
                    return false;
                file.close();
                if (!segment.attach())
                    return true;
                segment.detach();
                if (QFile::exists(keyFile))
                    QFile::rename(keyFile, keyFile + QString::number(attempt));
            }
            return false;
        });
    }

    // Removes the segment a killed program left: a process that attaches and
    // detaches last takes it away. True when it can be created afresh.
    bool release() const
    {
        return with([](QSharedMemory &segment) {
            if (segment.attach())
                segment.detach();
            return segment.create(PRINTCORED_INSTANCE_SIZE);
        });
    }

    // True while a segment of the key exists; looking leaves nothing behind.
    bool exists() const
    {
        return with([](QSharedMemory &segment) {
            return !segment.create(PRINTCORED_INSTANCE_SIZE)
                   && segment.error() == QSharedMemory::AlreadyExists;
        });
    }

private:
    QString m_strTmp;
};
