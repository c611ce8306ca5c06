// Single-instance segments left by a killed program: an abandoned one goes,
// however many lie under the key; a live one stays and keeps its key file.
#include "instance_segment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSharedMemory>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sched.h>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace {

// System V keys come from a file's inode, so a segment some other program
// left on this machine can lie under the key a test makes. Where the system
// allows it, the tests get an IPC namespace of their own, holding only
// their segments.
class PrivateSegments : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (unshare(CLONE_NEWIPC) != 0)
            std::fprintf(stderr, "no IPC namespace of our own (%s): keys may meet others' segments\n",
                         std::strerror(errno));
    }
};
::testing::Environment *const g_PrivateSegments =
    ::testing::AddGlobalTestEnvironment(new PrivateSegments);

const int kSize = 512;

class InstanceSegment : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Tmp.isValid());
        m_OldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(m_Tmp.path()));
    }
    void TearDown() override
    {
        for (int id : m_Made)
            shmctl(id, IPC_RMID, nullptr);
        qputenv("TMPDIR", m_OldTmp);
    }

    // The system key Qt derives from the key file, as a killed owner left it.
    key_t keyOf(const QString &keyFile) const
    {
        return ftok(QFile::encodeName(keyFile).constData(), 'Q');
    }
    // A segment under the file's key that nobody is attached to.
    void abandon(const QString &keyFile)
    {
        QFile file(keyFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        const int id = shmget(keyOf(keyFile), kSize, IPC_CREAT | IPC_EXCL | 0600);
        ASSERT_GE(id, 0) << "a segment under the key already";
        m_Made.push_back(id);
    }
    bool segmentUnder(const QString &keyFile) const
    {
        return shmget(keyOf(keyFile), 0, 0) >= 0;
    }

    QTemporaryDir m_Tmp;
    QByteArray m_OldTmp;
    std::vector<int> m_Made;
};

TEST_F(InstanceSegment, AnAbandonedSegmentGoesAndTheKeyFileStays)
{
    QSharedMemory segment(QStringLiteral("test-instance"));
    abandon(segment.nativeKey());
    ASSERT_FALSE(segment.create(kSize));
    EXPECT_EQ(segment.error(), QSharedMemory::AlreadyExists);

    EXPECT_TRUE(ClearAbandonedSegments(segment));
    EXPECT_TRUE(QFile::exists(segment.nativeKey()));
    EXPECT_FALSE(segmentUnder(segment.nativeKey()));
    EXPECT_TRUE(segment.create(kSize)) << qPrintable(segment.errorString());
}

TEST_F(InstanceSegment, NoKeyFileAndNoSegmentLeaveTheWayFree)
{
    QSharedMemory segment(QStringLiteral("test-instance"));
    ASSERT_FALSE(QFile::exists(segment.nativeKey()));
    EXPECT_TRUE(ClearAbandonedSegments(segment));
    EXPECT_TRUE(QFile::exists(segment.nativeKey()));
    EXPECT_TRUE(segment.create(kSize)) << qPrintable(segment.errorString());
}

TEST_F(InstanceSegment, ARunningOwnerKeepsItsSegmentAndItsKeyFile)
{
    QSharedMemory owner(QStringLiteral("test-instance"));
    ASSERT_TRUE(owner.create(kSize));

    QSharedMemory second(QStringLiteral("test-instance"));
    EXPECT_FALSE(ClearAbandonedSegments(second));
    EXPECT_TRUE(QFile::exists(second.nativeKey()));
    EXPECT_TRUE(segmentUnder(second.nativeKey()));
    EXPECT_FALSE(second.create(kSize));
    EXPECT_EQ(second.error(), QSharedMemory::AlreadyExists);
    EXPECT_TRUE(owner.isAttached());
}

}  // namespace
