// vorel_wifi: the hotspot flag from the network mode file, and the status
// of "wlan0" through the Wireless Tools library, the latter in a network
// namespace of the test's own (it needs the right to make one).
#include "tavo_test_support.h"
#include "vorel_wifi.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

TEST(VorelWifi, HotspotFlagFollowsTheSecondPartOfTheModeFilesFirstLine)
{
    struct Case {
        const char* file;   // nullptr: no file
        int flag;
    };
    const Case cases[] = {
        {"x 1\n", 1},
        {"x 0\n", 0},
        {"x\n", 0},              // one part: no second part, which is not "1"
        {"\nx 1\n", 1},          // an empty first line
        {"x 1 y\n", 1},
        {"x  1\n", 0},           // two blanks: the second part is empty
        {"x 10\n", 0},
        {"x 1", 1},              // without a line end
        {"", 1},
        {nullptr, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "(no file)");
        CTempRoot root;
        if (c.file)
            root.write(QString::fromLatin1(VOREL_NETWORK_MODE_FILE), QByteArray(c.file));
        EXPECT_EQ(vorel_wifi().m_iHotspot, c.flag);
    }
}

// Runs a program to its end; its exit status, or -1.
int run(const char* const argv[])
{
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// What the child process found, sent back through a pipe.
struct NamespaceResult {
    int unshareErrno = 0;    // non-zero: no namespace, nothing else was tried
    int withoutWlan0 = 0;
    int vethStatus = 0;      // exit status of "ip link add"
    int withVethWlan0 = 0;
};

TEST(VorelWifi, StatusIsNoDeviceWithoutWlan0AndNotSupportedForAWiredWlan0)
{
    // The child moves into a new network namespace before it looks at or
    // adds any interface, so the machine's own network is never touched.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        NamespaceResult r;
        if (unshare(CLONE_NEWNET) != 0) {
            r.unshareErrno = errno;
        } else {
            vorel_wifi wifi;
            r.withoutWlan0 = wifi.vorel_wifi_get_status();
            const char* const add[] = {"ip", "link", "add", "wlan0", "type", "veth", "peer", "name", "wlan0peer",
                                       nullptr};
            r.vethStatus = run(add);
            if (r.vethStatus == 0)
                r.withVethWlan0 = wifi.vorel_wifi_get_status();
        }
        const ssize_t written = write(fds[1], &r, sizeof r);
        _exit(written == static_cast<ssize_t>(sizeof r) ? 0 : 1);
    }
    close(fds[1]);
    NamespaceResult r;
    const ssize_t got = read(fds[0], &r, sizeof r);
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof r));

    if (r.unshareErrno != 0)
        GTEST_SKIP() << "no network namespace of our own (unshare: " << std::strerror(r.unshareErrno)
                     << "); this test needs root (CAP_SYS_ADMIN)";
    EXPECT_EQ(r.withoutWlan0, -ENODEV);
    EXPECT_EQ(r.withoutWlan0, -19);
    if (r.vethStatus != 0)
        GTEST_SKIP() << "\"ip link add wlan0 type veth\" failed in the namespace (status " << r.vethStatus
                     << "): iproute2 and veth are needed for the wired wlan0";
    EXPECT_EQ(r.withVethWlan0, -EOPNOTSUPP);
    EXPECT_EQ(r.withVethWlan0, -95);
}

}  // namespace
