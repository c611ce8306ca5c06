// tavo_test_support.h - a temporary root and a log capture for tests.
#ifndef TAVOLIN_TAVO_TEST_SUPPORT_H
#define TAVOLIN_TAVO_TEST_SUPPORT_H

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

// A fresh TAVOLIN_ROOT for the life of the object; the previous value comes back after.
class CTempRoot
{
public:
    CTempRoot()
    {
        m_bHadRoot = qEnvironmentVariableIsSet("TAVOLIN_ROOT");
        m_OldRoot = qgetenv("TAVOLIN_ROOT");
        qputenv("TAVOLIN_ROOT", QFile::encodeName(m_Dir.path()));
    }
    ~CTempRoot()
    {
        if (m_bHadRoot)
            qputenv("TAVOLIN_ROOT", m_OldRoot);
        else
            qunsetenv("TAVOLIN_ROOT");
    }

    QString dir() const { return m_Dir.path(); }
    QString file(const QString &logical) const { return m_Dir.path() + logical; }
    bool exists(const QString &logical) const { return QFileInfo::exists(file(logical)); }

    void mkdir(const QString &logical) const { QDir().mkpath(file(logical)); }

    void write(const QString &logical, const QByteArray &bytes) const
    {
        QDir().mkpath(QFileInfo(file(logical)).absolutePath());
        QFile f(file(logical));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(logical);
        f.write(bytes);
    }

    QByteArray read(const QString &logical) const
    {
        QFile f(file(logical));
        if (!f.open(QIODevice::ReadOnly))
            return QByteArray();
        return f.readAll();
    }

    // An executable shell script under the root.
    void script(const QString &logical, const QByteArray &body) const
    {
        write(logical, "#!/bin/sh\n" + body + "\n");
        QFile::setPermissions(file(logical), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

private:
    QTemporaryDir m_Dir;
    bool m_bHadRoot = false;
    QByteArray m_OldRoot;
};

// Collects Qt log messages while it lives (and keeps them off the output).
class CLogCapture
{
public:
    CLogCapture() { s_pActive = this; m_Previous = qInstallMessageHandler(&CLogCapture::handler); }
    ~CLogCapture() { qInstallMessageHandler(m_Previous); s_pActive = nullptr; }

    QStringList lines() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Lines;
    }
    // Looks under the lock: a copy shared with the list would be released
    // outside it, through reference counts the thread sanitizer cannot see.
    bool contains(const QString &text) const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (const QString &line : m_Lines) {
            if (line.contains(text))
                return true;
        }
        return false;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Lines.clear();
    }

private:
    static void handler(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        if (CLogCapture *self = s_pActive.load()) {
            // A copy of its own: the logging thread releases its text
            // inside Qt, through a reference count the thread checker
            // cannot see, and a shared text would be freed unordered with
            // the list's own release of it.
            std::lock_guard<std::mutex> lock(self->m_Mutex);
            self->m_Lines << QString(message.constData(), message.size());
        }
    }

    static inline std::atomic<CLogCapture *> s_pActive{nullptr};
    QtMessageHandler m_Previous = nullptr;
    // A pthread mutex, which the thread sanitizer sees (QMutex it does not):
    // tests read the lines from another thread while messages come in.
    mutable std::mutex m_Mutex;
    QStringList m_Lines;
};

// A QCoreApplication for the whole test program (QProcess and friends want one).
class CQtAppEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "tavolin-test";
        static char *argv[] = {name, nullptr};
        // The zone the C library takes without TZ, named: without it each
        // local time Qt makes (QSettings does, for its files' times) has
        // the library free and copy the zone's name again, under a lock of
        // its own the thread checker cannot see, and two threads that look
        // at a file's time were reported as a race.
        if (!qEnvironmentVariableIsSet("TZ"))
            qputenv("TZ", ":/etc/localtime");
        if (!QCoreApplication::instance())
            m_pApp = new QCoreApplication(argc, argv);
    }
    void TearDown() override
    {
        delete m_pApp;
        m_pApp = nullptr;
    }

private:
    QCoreApplication *m_pApp = nullptr;
};

#endif  // TAVOLIN_TAVO_TEST_SUPPORT_H
