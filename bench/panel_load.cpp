// panel_load - many panels polling port 9999 while pages print over 9100.
//
// Starts mechsim and printcored under a temporary root (mechsim paced at
// --speed, continuous paper as the demo loads it), waits until the printer is
// ready, then for --seconds runs:
//  - --panels panels, each once a second: connect to port 9999, ask for the
//    status (command 9), take the 128-byte reply, close; a poll fails when
//    the connection is refused or reset, or no whole reply comes within 1 s;
//  - with --steady-panel, one more panel as the panel program keeps it: one
//    connection, a status request every 100 ms, each answer's time from
//    request to reply (no limit: a late answer is measured, not failed);
//  - one host on port 9100, as --host says:
//      pages     the sample page over and over, as pagesend does;
//      settings  every 5 s, a burst of 200 printer settings requests;
//      paused    every 10 s: pause, 12 sample pages sent at once (whatever
//                the status says), 5 s, go on again.
// It reports the polls, the failed ones, the latency of the answered ones
// (connect to reply: p50, p99, max), the steady panel's answer times (p50,
// p99, max), the pages sent, and printcored's resident memory before the
// load and after it.
//
// The ports are fixed: run it in a network namespace of its own,
//   build/tests/support/netns_run build/bench/panel_load
// Never run by the tests: its figures depend on the machine and its load.
#include "page_sender.h"
#include "protocol.h"
#include "sample_page.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef MECHSIM_PATH
#error "MECHSIM_PATH names the simulator"
#endif
#ifndef PRINTCORED_PATH
#error "PRINTCORED_PATH names the print server"
#endif
#ifndef TAVOLIN_ICC_DIR
#error "TAVOLIN_ICC_DIR names the generated profiles"
#endif

#include "bench_rig.h"

namespace {

using benchrig::fileHolds;
using benchrig::launch;
using benchrig::residentKb;
using benchrig::stop;
using benchrig::waitFor;

using Clock = std::chrono::steady_clock;

const quint16 kPanelPort = 9999;
const quint16 kHostPort = 9100;
const int kReplyWaitMs = 1000;

// One poll as a panel makes it: connect, status request, reply, close.
// The time it took in microseconds, or -1 when it failed.
long long poll9999(uint32_t command, uint8_t *state = nullptr)
{
    const auto start = Clock::now();
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(kPanelPort);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    long long result = -1;
    const auto left = [&] {
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        return int(std::max<long long>(0, kReplyWaitMs - spent));
    };
    do {
        if (::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof(to)) != 0 && errno != EINPROGRESS)
            break;
        pollfd w = {fd, POLLOUT, 0};
        int err = 0;
        socklen_t len = sizeof(err);
        if (::poll(&w, 1, left()) != 1 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0)
            break;
        const _VorelPacketT request = MakePacket(command);
        if (::send(fd, &request, sizeof(request), MSG_NOSIGNAL) != ssize_t(sizeof(request)))
            break;
        _VorelPacketT reply;
        size_t got = 0;
        while (got < sizeof(reply)) {
            pollfd r = {fd, POLLIN, 0};
            if (::poll(&r, 1, left()) != 1)
                break;
            const ssize_t n = ::recv(fd, reinterpret_cast<char *>(&reply) + got, sizeof(reply) - got, 0);
            if (n <= 0)
                break;
            got += size_t(n);
        }
        if (got != sizeof(reply) || !PanelSide::IsValidPacket(&reply) || PacketCommandCode(reply) != command)
            break;
        if (state)
            *state = PacketRecord<_GetStatus2Body_>(reply).PrinterState;
        result = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
    } while (false);
    ::close(fd);
    return result;
}

// All of bytes on a blocking socket; false once it fails.
bool sendAll(int fd, const void *bytes, size_t size)
{
    const char *at = static_cast<const char *>(bytes);
    while (size > 0) {
        const ssize_t n = ::send(fd, at, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        at += n;
        size -= size_t(n);
    }
    return true;
}

// A connection whose sends give up after a minute: a server that stopped
// reading does not hold the benchmark for ever.
int connectTo(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const timeval minute = {60, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &minute, sizeof(minute));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof(to)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A burst of 200 printer settings requests, the sleep time counting up.
void settingsBurst()
{
    const int fd = connectTo(kHostPort);
    if (fd < 0)
        return;
    std::string burst;
    for (int i = 0; i < 200; ++i) {
        _Printer_Settings_ ps{};
        ps.Quality = PS_QUALITY_HIGH;
        ps.CutOption = PS_CUT_EVERY_PAGE;
        ps.SleepModeTime = quint16(65000 + i);
        _VorelPacketT request = MakePacket(CMD_SET_PRINTER_SETTINGS);
        SetPacketRecord(&request, ps);
        burst.append(reinterpret_cast<const char *>(&request), sizeof(request));
    }
    sendAll(fd, burst.data(), burst.size());
    ::close(fd);
}

// Pause, 12 pages at once, then (after the caller's wait) go on.
int pausedPages(const QImage &page, const std::atomic<bool> &stop)
{
    const int fd = connectTo(kHostPort);
    if (fd < 0)
        return 0;
    _VorelPacketT pause = MakePacket(CMD_PRINT_PAUSE);
    quint32 on = 1;
    SetPacketBody(&pause, &on, sizeof(on));
    sendAll(fd, &pause, sizeof(pause));
    _VorelPacketT request = MakePacket(CMD_PRINT_IMAGE);
    SetPacketRecord(&request, MakePageHeader(page, PageOptions()));
    const QByteArray pixels = PagePixels(page);
    int sent = 0;
    for (int i = 0; i < 12 && !stop; ++i) {
        if (!sendAll(fd, &request, sizeof(request)) || !sendAll(fd, pixels.constData(), size_t(pixels.size())))
            break;
        ++sent;
    }
    for (int i = 0; i < 50 && !stop; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    on = 0;
    SetPacketBody(&pause, &on, sizeof(on));
    sendAll(fd, &pause, sizeof(pause));
    ::close(fd);
    return sent;
}

// SIGTERM, and SIGKILL when that has not ended it within 10 s.

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Panels polling port 9999 while pages print over 9100."));
    parser.addHelpOption();
    const QCommandLineOption panelsOpt(QStringLiteral("panels"), QStringLiteral("Panels (default 50)."),
                                       QStringLiteral("n"), QStringLiteral("50"));
    const QCommandLineOption secondsOpt(QStringLiteral("seconds"), QStringLiteral("Length of the load (default 60)."),
                                        QStringLiteral("s"), QStringLiteral("60"));
    const QCommandLineOption speedOpt(QStringLiteral("speed"), QStringLiteral("mechsim's --speed (default 4)."),
                                      QStringLiteral("f"), QStringLiteral("4"));
    const QCommandLineOption hostOpt(QStringLiteral("host"),
                                     QStringLiteral("The host's load: pages, settings or paused (default pages)."),
                                     QStringLiteral("load"), QStringLiteral("pages"));
    const QCommandLineOption steadyOpt(QStringLiteral("steady-panel"),
                                       QStringLiteral("One more panel on one connection, asking every 100 ms."));
    const QCommandLineOption serverOpt(QStringLiteral("printcored"),
                                       QStringLiteral("The print server to load (default: this build's)."),
                                       QStringLiteral("path"), QStringLiteral(PRINTCORED_PATH));
    parser.addOptions({panelsOpt, secondsOpt, speedOpt, hostOpt, steadyOpt, serverOpt});
    parser.process(app);
    const int panels = std::max(0, parser.value(panelsOpt).toInt());
    const QString load = parser.value(hostOpt);
    if (load != QLatin1String("pages") && load != QLatin1String("settings") && load != QLatin1String("paused")) {
        std::fprintf(stderr, "panel_load: --host takes pages, settings or paused\n");
        return 2;
    }
    const int seconds = std::max(1, parser.value(secondsOpt).toInt());

    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString root = dir.path();
    for (const char *sub : {"/home/root/icc/default", "/opt/prj", "/tmp"})
        QDir().mkpath(root + sub);
    const QDir icc(QStringLiteral(TAVOLIN_ICC_DIR));
    for (const QString &name : icc.entryList(QDir::Files))
        QFile::copy(icc.filePath(name), root + "/home/root/icc/default/" + name);

    const pid_t sim = launch(MECHSIM_PATH,
                             {"--speed", parser.value(speedOpt).toStdString(), "--media",
                              "continuous width 110 left 920"},
                             root, QStringLiteral("mechsim"));
    if (!waitFor([&] { return fileHolds(root + "/mechsim.out", "mechsim: serving "); }, 60)) {
        std::fprintf(stderr, "panel_load: mechsim did not start (see %s)\n", qPrintable(root));
        stop(sim);
        return 1;
    }
    const pid_t server = launch(parser.value(serverOpt).toStdString(), {}, root, QStringLiteral("printcored"));
    uint8_t state = 0;
    if (!waitFor([&] { return poll9999(CMD_GETSTATUS1, &state) >= 0 && state == PRT_READY; }, 120)) {
        std::fprintf(stderr, "panel_load: the printer did not become ready\n");
        stop(server);
        stop(sim);
        return 1;
    }
    const long rssBefore = residentKb(server);

    const auto end = Clock::now() + std::chrono::seconds(seconds);
    std::atomic<int> pages{0}, pageFailures{0};
    std::atomic<bool> over{false};
    std::thread host([&] {
        const QImage page = MakeSamplePage(SamplePageDefaultWidth(300), SamplePageDefaultHeight(300), 300);
        while (Clock::now() < end) {
            if (load == QLatin1String("settings")) {
                settingsBurst();
                std::this_thread::sleep_until(std::min(end, Clock::now() + std::chrono::seconds(5)));
                continue;
            }
            if (load == QLatin1String("paused")) {
                pages += pausedPages(page, over);
                std::this_thread::sleep_until(std::min(end, Clock::now() + std::chrono::seconds(5)));
                continue;
            }
            CPageSender sender(QStringLiteral("127.0.0.1"), kHostPort, 120000);
            if (sender.send(page, PageOptions()) == SEND_OK) {
                ++pages;
            } else if (++pageFailures <= 3) {
                std::fprintf(stderr, "panel_load: a page was not sent: %s\n", qPrintable(sender.error()));
            }
        }
    });

    // The steady panel: one connection, a request every 100 ms, each
    // answer timed however long it takes.
    std::vector<long long> steady;
    long long steadyLost = 0;
    std::thread steadyPanel([&] {
        if (!parser.isSet(steadyOpt))
            return;
        int fd = -1;
        auto next = Clock::now();
        while (Clock::now() < end) {
            std::this_thread::sleep_until(next);
            next += std::chrono::milliseconds(100);
            if (fd < 0 && (fd = connectTo(kPanelPort)) < 0) {
                ++steadyLost;
                continue;
            }
            const auto start = Clock::now();
            const _VorelPacketT request = MakePacket(CMD_GETSTATUS1);
            _VorelPacketT reply;
            size_t got = 0;
            bool ok = sendAll(fd, &request, sizeof(request));
            // a minute at most: a server that never answers is lost
            while (ok && got < sizeof(reply)) {
                pollfd r = {fd, POLLIN, 0};
                const ssize_t n = ::poll(&r, 1, 60000) == 1
                                      ? ::recv(fd, reinterpret_cast<char *>(&reply) + got, sizeof(reply) - got, 0)
                                      : -1;
                ok = n > 0;
                got += ok ? size_t(n) : 0;
            }
            if (!ok) {
                ++steadyLost;
                ::close(fd);
                fd = -1;
                continue;
            }
            steady.push_back(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
            next = std::max(next, Clock::now());
        }
        if (fd >= 0)
            ::close(fd);
    });

    std::mutex lock;
    std::vector<long long> latencies;
    long long failed = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < panels; ++i) {
        threads.emplace_back([&, i] {
            // spread over the second, as panels started at different times are
            auto next = Clock::now() + std::chrono::milliseconds(1000 * i / panels);
            while (next < end) {
                std::this_thread::sleep_until(next);
                const long long us = poll9999(CMD_GETSTATUS1);
                std::lock_guard<std::mutex> guard(lock);
                if (us < 0)
                    ++failed;
                else
                    latencies.push_back(us);
                next += std::chrono::seconds(1);
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    std::this_thread::sleep_until(end);
    over = true;
    host.join();
    steadyPanel.join();
    const long rssAfter = residentKb(server);
    const bool alive = ::waitpid(server, nullptr, WNOHANG) == 0;
    stop(server);
    stop(sim);

    std::sort(latencies.begin(), latencies.end());
    const long long polls = failed + static_cast<long long>(latencies.size());
    const auto at = [&](double q) {
        return latencies.empty() ? 0.0 : latencies[size_t(q * double(latencies.size() - 1))] / 1000.0;
    };
    std::printf("panel_load: %d panels for %d s, host load %s, pages over 9100: %d sent, %d failed\n", panels,
                seconds, qPrintable(load), pages.load(), pageFailures.load());
    if (parser.isSet(steadyOpt)) {
        std::sort(steady.begin(), steady.end());
        const auto steadyAt = [&](double q) {
            return steady.empty() ? 0.0 : steady[size_t(q * double(steady.size() - 1))] / 1000.0;
        };
        std::printf("panel_load: steady panel: %zu answers, %lld lost, answer p50 %.2f ms, p99 %.2f ms, "
                    "max %.2f ms\n",
                    steady.size(), steadyLost, steadyAt(0.5), steadyAt(0.99),
                    steady.empty() ? 0.0 : steady.back() / 1000.0);
    }
    std::printf("panel_load: polls %lld, failed %lld (%.2f %%)\n", polls, failed,
                polls ? 100.0 * double(failed) / double(polls) : 0.0);
    std::printf("panel_load: latency p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", at(0.5), at(0.99),
                latencies.empty() ? 0.0 : latencies.back() / 1000.0);
    std::printf("panel_load: printcored resident %.1f MB before, %.1f MB after%s\n", rssBefore / 1024.0,
                rssAfter / 1024.0, alive ? "" : " (it had ended)");
    return alive ? 0 : 1;
}
