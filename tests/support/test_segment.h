// test_segment.h - a program's single-instance segment as the programs of one
// test see it: under the test's own TMPDIR.
//
// Qt derives the segment's system key from the inode of a key file in TMPDIR,
// and inodes are reused: a segment that another program left behind, or still
// holds, may carry the key of this test's file. prepare() makes the file
// first and clears the way before the program starts; release() removes the
// segment a killed program leaves.
#pragma once

#include "instance_segment.h"

#include <QFile>
#include <QSharedMemory>
#include <QString>

#include <utility>

class CTestSegment
{
public:
    CTestSegment(QString tmpDir, QString key, int size)
        : m_strTmp(std::move(tmpDir)), m_strKey(std::move(key)), m_iSize(size)
    {
    }

    // Runs use on the segment as the program sees it.
    template <typename Use>
    bool with(Use use) const
    {
        const QByteArray oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(m_strTmp));
        bool result;
        {
            QSharedMemory segment(m_strKey);
            result = use(segment);
        }
        qputenv("TMPDIR", oldTmp);
        return result;
    }

    // The key file made, and no segment under its key: the program (which
    // keeps a key file it finds) will create its segment. Abandoned segments
    // go; a live one of another program keeps its file, which is put aside
    // so that the next file gets another inode.
    bool prepare() const
    {
        return with([](QSharedMemory &segment) {
            const QString keyFile = segment.nativeKey();
            for (int attempt = 0; attempt < 8; ++attempt) {
                if (ClearAbandonedSegments(segment))
                    return true;
                QFile::rename(keyFile, keyFile + QString::number(attempt));
            }
            return false;
        });
    }

    // Removes the segment a killed program left. True when it could be
    // created afresh (and is gone again when this returns).
    bool release() const
    {
        return with([this](QSharedMemory &segment) {
            return ClearAbandonedSegments(segment) && segment.create(m_iSize);
        });
    }

    // True while a segment of the key exists; looking leaves nothing behind.
    bool exists() const
    {
        return with([this](QSharedMemory &segment) {
            return !segment.create(m_iSize) && segment.error() == QSharedMemory::AlreadyExists;
        });
    }

private:
    QString m_strTmp;
    QString m_strKey;
    int m_iSize;
};
