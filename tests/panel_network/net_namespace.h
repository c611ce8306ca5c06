// net_namespace.h - a fixture whose test thread runs in a network namespace
// of its own: a veth pair named eth0 and wlan0, 192.0.2.5/24 on eth0,
// 198.51.100.7/24 and the MAC 00:1a:2b:3c:4d:5e on wlan0, a default route via
// 198.51.100.1 on wlan0. The machine's own network is never touched; the
// thread returns to its namespace afterwards. Creating one needs root;
// elsewhere the tests skip and say so.
#ifndef TAVOLIN_NET_NAMESPACE_H
#define TAVOLIN_NET_NAMESPACE_H

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <cerrno>
#include <cstring>

class NetNamespace : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_iHome = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        ASSERT_GE(m_iHome, 0) << std::strerror(errno);
        if (unshare(CLONE_NEWNET) != 0)
            GTEST_SKIP() << "a network namespace of the test's own needs root (unshare: " << std::strerror(errno)
                         << ")";
        m_bInside = true;
        // Programs started from this thread inherit its namespace.
        const QString ip = QStandardPaths::findExecutable(QStringLiteral("ip"), {"/usr/sbin", "/sbin", "/usr/bin", "/bin"});
        if (ip.isEmpty())
            GTEST_SKIP() << "iproute2's ip is not installed";
        const char* const steps[] = {
            "link add eth0 type veth peer name wlan0",
            "link set wlan0 address 00:1a:2b:3c:4d:5e",
            "addr add 192.0.2.5/24 dev eth0",
            "addr add 198.51.100.7/24 dev wlan0",
            "link set lo up",
            "link set eth0 up",
            "link set wlan0 up",
            "route add default via 198.51.100.1 dev wlan0",
        };
        for (const char* step : steps) {
            QProcess run;
            run.start(ip, QString::fromLatin1(step).split(QLatin1Char(' ')));
            ASSERT_TRUE(run.waitForFinished(30000)) << step;
            ASSERT_EQ(run.exitCode(), 0) << step << ": " << run.readAllStandardError().toStdString();
        }
    }
    void TearDown() override
    {
        if (m_bInside) {
            EXPECT_EQ(setns(m_iHome, CLONE_NEWNET), 0) << std::strerror(errno);
        }
        if (m_iHome >= 0)
            close(m_iHome);
    }

    int m_iHome = -1;
    bool m_bInside = false;
};

#endif  // TAVOLIN_NET_NAMESPACE_H
