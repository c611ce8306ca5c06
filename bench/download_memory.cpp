// download_memory - what one host's downloads and one large page leave
// printcored holding.
//
// Starts mechsim and printcored under a temporary root, waits until the
// printer is ready, then as one host on port 9100:
//  1. sends --downloads image downloads (command 20) of --mib MiB each into
//     slots 0, 1, ... and reads printcored's resident memory and the bytes
//     of the slot files under the root's "/tmp" once the last is taken
//     (the downloads printcored turned away are counted by the reason it
//     logged: its per-client cap on what the slots hold, an invalid slot,
//     no memory);
//  2. closes its connection and reads both again;
//  3. sends one page of --page-mib MiB of pixels (command 1, then printed)
//     and reads the resident memory once the printer is idle again.
// Each figure is printed as it is read. --printcored runs another build's
// server (the figures before a change).
//
// The ports are fixed: run it in a network namespace of its own,
//   build/tests/support/netns_run build/bench/download_memory
// Never run by the tests: its figures depend on the machine.
#include "protocol.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef MECHSIM_PATH
#error "MECHSIM_PATH names the simulator"
#endif
#ifndef PRINTCORED_PATH
#error "PRINTCORED_PATH names the print server"
#endif

#include "bench_rig.h"

namespace {

using benchrig::fileHolds;
using benchrig::launch;
using benchrig::residentKb;
using benchrig::stop;
using benchrig::waitFor;

using Clock = std::chrono::steady_clock;

const quint16 kHostPort = 9100;

int countIn(const QString &file, const char *text)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll().count(text) : 0;
}

// What the print server logged after its first `from` bytes.
QByteArray logSince(const QString &file, qint64 from)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(from))
        return QByteArray();
    return f.readAll();
}

qint64 fileSize(const QString &file) { return QFileInfo(file).size(); }

// The downloads printcored turned away, counted by the reason it logged.
std::string refusals(const QByteArray &log)
{
    const QList<QByteArray> lines = log.split('\n');
    int cap = 0, invalid = 0, noBuffer = 0;
    unsigned long long capBytes = 0;
    for (const QByteArray &line : lines) {
        if (line.contains("refused: the slots hold")) {
            ++cap;
            // "... the slots hold H of C bytes"
            const int of = line.lastIndexOf(" of ");
            if (of >= 0)
                capBytes = line.mid(of + 4).split(' ').value(0).toULongLong();
        } else if (line.contains("Invalid download slot")) {
            ++invalid;
        } else if (line.contains("no buffer for") && line.contains("image dropped")) {
            ++noBuffer;
        }
    }
    const int all = cap + invalid + noBuffer;
    if (all == 0)
        return "none refused";
    std::string text = std::to_string(all) + " refused (";
    std::string sep;
    if (cap) {
        char what[96];
        std::snprintf(what, sizeof what, "%d by the per-client cap of %.0f MiB the slots may hold", cap,
                      capBytes / 1048576.0);
        text += what;
        sep = ", ";
    }
    if (invalid) {
        text += sep + std::to_string(invalid) + " as an invalid slot or size";
        sep = ", ";
    }
    if (noBuffer)
        text += sep + std::to_string(noBuffer) + " for want of memory";
    return text + ")";
}

qint64 slotFileBytes(const QString &root)
{
    qint64 bytes = 0;
    for (const QString &name : QDir(root + "/tmp").entryList({QStringLiteral("downloadimg*.bmp")}, QDir::Files))
        bytes += QFileInfo(root + "/tmp/" + name).size();
    return bytes;
}

class CHost
{
public:
    CHost()
    {
        m_iFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(kHostPort);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_iFd >= 0 && ::connect(m_iFd, reinterpret_cast<sockaddr *>(&to), sizeof(to)) != 0)
            close();
    }
    ~CHost() { close(); }
    bool ok() const { return m_iFd >= 0; }
    void close()
    {
        if (m_iFd >= 0)
            ::close(m_iFd);
        m_iFd = -1;
    }
    bool send(const void *data, size_t size)
    {
        const char *at = static_cast<const char *>(data);
        while (m_iFd >= 0 && size > 0) {
            const ssize_t n = ::send(m_iFd, at, size, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            at += n;
            size -= size_t(n);
        }
        return m_iFd >= 0;
    }
    // Sends the frame and the pixels, 1 MiB at a time.
    bool sendWithPixels(const _VorelPacketT &frame, quint32 size, char fill)
    {
        if (!send(&frame, sizeof(frame)))
            return false;
        const std::vector<char> chunk(1u << 20, fill);
        for (quint32 sent = 0; sent < size;) {
            const quint32 n = std::min<quint32>(size - sent, quint32(chunk.size()));
            if (!send(chunk.data(), n))
                return false;
            sent += n;
        }
        return true;
    }

private:
    int m_iFd = -1;
};

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("What one host's downloads and a large page leave printcored holding."));
    parser.addHelpOption();
    const QCommandLineOption downloadsOpt(QStringLiteral("downloads"), QStringLiteral("Downloads (default 8)."),
                                          QStringLiteral("n"), QStringLiteral("8"));
    const QCommandLineOption mibOpt(QStringLiteral("mib"), QStringLiteral("MiB per download (default 64)."),
                                    QStringLiteral("n"), QStringLiteral("64"));
    const QCommandLineOption pageOpt(QStringLiteral("page-mib"),
                                     QStringLiteral("MiB of the page's pixels (default 40; 0: no page)."),
                                     QStringLiteral("n"), QStringLiteral("40"));
    const QCommandLineOption serverOpt(QStringLiteral("printcored"),
                                       QStringLiteral("The print server (default: this build's)."),
                                       QStringLiteral("path"), QStringLiteral(PRINTCORED_PATH));
    parser.addOptions({downloadsOpt, mibOpt, pageOpt, serverOpt});
    parser.process(app);
    const int downloads = std::max(0, parser.value(downloadsOpt).toInt());
    const quint32 mib = quint32(std::max(1, parser.value(mibOpt).toInt()));
    const quint32 pageMib = quint32(std::max(0, parser.value(pageOpt).toInt()));

    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString root = dir.path();
    for (const char *sub : {"/opt/prj", "/tmp"})
        QDir().mkpath(root + sub);
    const pid_t sim = launch(MECHSIM_PATH, {"--media", "continuous width 110 left 920"}, root,
                             QStringLiteral("mechsim"));
    if (!waitFor([&] { return fileHolds(root + "/mechsim.out", "mechsim: serving "); }, 60)) {
        std::fprintf(stderr, "download_memory: mechsim did not start (see %s)\n", qPrintable(root));
        stop(sim);
        return 1;
    }
    const pid_t server = launch(parser.value(serverOpt).toStdString(), {}, root, QStringLiteral("printcored"));
    const QString serverLog = root + "/printcored.err";
    if (!waitFor([&] { return fileHolds(serverLog, "INIT SEQUENCE START"); }, 120)) {
        std::fprintf(stderr, "download_memory: printcored did not start\n");
        stop(server);
        stop(sim);
        return 1;
    }
    // Start-up's warming of the first page's buffers runs on.
    std::this_thread::sleep_for(std::chrono::seconds(5));
    std::printf("download_memory: printcored resident %.1f MB at start\n", residentKb(server) / 1024.0);

    // Rows of 4096 pixels, 12288 bytes each.
    const quint32 width = 4096;
    const quint32 rowBytes = width * 3;
    {
        CHost host;
        if (!host.ok()) {
            std::fprintf(stderr, "download_memory: no connection to port 9100\n");
            stop(server);
            stop(sim);
            return 1;
        }
        const int before = countIn(serverLog, "IMAGE DOWNLOAD SUCCESS") + countIn(serverLog, "refused data consumed");
        const qint64 logFrom = fileSize(serverLog);
        for (int i = 0; i < downloads; ++i) {
            const quint32 height = (mib << 20) / rowBytes;
            _VorelPacketT frame = MakePacket(CMD_DOWNLOAD_IMAGE);
            const quint32 body[4] = {width, height, height * rowBytes, quint32(i % DOWNLOAD_SLOT_COUNT)};
            SetPacketBody(&frame, body, sizeof(body));
            host.sendWithPixels(frame, height * rowBytes, char(0x40 + i));
        }
        waitFor([&] {
            return countIn(serverLog, "IMAGE DOWNLOAD SUCCESS") + countIn(serverLog, "refused data consumed")
                   >= before + downloads;
        }, 600);
        const QByteArray log = logSince(serverLog, logFrom);
        std::printf("download_memory: after %d downloads of %u MiB: resident %.1f MB, slot files %.1f MB, "
                    "%d taken, %s\n",
                    downloads, mib, residentKb(server) / 1024.0, slotFileBytes(root) / 1048576.0,
                    int(log.count("IMAGE DOWNLOAD SUCCESS")), refusals(log).c_str());
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    std::printf("download_memory: the host gone: resident %.1f MB, slot files %.1f MB\n", residentKb(server) / 1024.0,
                slotFileBytes(root) / 1048576.0);

    if (pageMib > 0) {
        CHost host;
        const quint32 width300 = 1252;
        const quint32 pageRow = (width300 * 3 + 3) & ~3u;
        const quint32 height = (pageMib << 20) / pageRow;
        _ImagePrintHeader_ h{};
        h.HeaderSize = IMAGE_HEADER_SIZE;
        h.Width = width300;
        h.Height = height;
        h.Size = height * pageRow;
        h.CopyCount = 1;
        h.BytePerPixel = 3;
        h.PrintQuality = 1;
        h.CutMode = 4;
        h.CutPages = 1;
        _VorelPacketT frame = MakePacket(CMD_PRINT_IMAGE);
        SetPacketRecord(&frame, h);
        const int converted = countIn(serverLog, "End OLD Image Converted!");
        host.sendWithPixels(frame, h.Size, char(0xF0));
        waitFor([&] { return countIn(serverLog, "End OLD Image Converted!") > converted; }, 1800);
        std::this_thread::sleep_for(std::chrono::seconds(2));
        std::printf("download_memory: after a page of %u MiB, idle: resident %.1f MB\n", pageMib,
                    residentKb(server) / 1024.0);
    }
    stop(server);
    stop(sim);
    return 0;
}
