// mechsim - the printer's mechanism on a development machine.
//
// Loads the mechanism driver over the simulated board (probe on the node the
// board describes) and serves its device at the root's "/dev/enc-pwm" as a
// Unix socket that the print server's device client speaks to, passing the
// driver's DMA region so that both share the block and the print buffers.
// The board's scenario inputs and outputs are served at the root's
// "/run/mechsim.ctl" (the protocol: control_commands.cpp). The USB printer
// gadget stand-in serves the root's "/dev/tavo-usb" and its host end (the
// protocol: usb_host_protocol.h) over the same region. Runs until SIGTERM
// or SIGINT, then closes the connections and removes the driver.
//
// Usage: TAVOLIN_ROOT=<root> mechsim [--speed <factor>] [--media <media>]
//   --speed   simulated time runs at most <factor> times as fast as real time
//             (default 1); it stands still while the driver computes
//   --media   the paper loaded at start, as the control "media" takes it:
//             "continuous", "labels <length> <gap>" or "black-mark <pitch>
//             <mark>" in feed units, then optional "width <mm>" and the like
//             (default: labels 1000 120, 100 mm wide); --help describes them.
//   --pieces  the folder cut pieces are written to (default: the root's
//             "/var/mechsim/pieces"); each piece's PNG and log, once written,
//             is announced on standard output as "mechsim: piece <file>.png".
//   HOSTK_ECHO_PRINTK=1 copies the driver's kernel log to standard error.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "board.h"
#include "control_server.h"
#include "device_server.h"
#include "hostk.h"
#include "paper.h"
#include "printer_info.h"
#include "tavo_path.h"
#include "usb_gadget.h"
#include "usb_host_protocol.h"

// What the driver exports to the gadget driver (its header is kernel C).
extern "C" {
extern struct printer_info *printer_info;
int print_work(struct usb_page_header *header);
}

namespace {

const char kUsage[] =
    "usage: TAVOLIN_ROOT=<root> mechsim [--speed <factor>] [--media <media>] [--pieces <folder>]\n"
    "The printer's mechanism on this machine: serves the driver's device at <root>/dev/enc-pwm,\n"
    "the scenario control at <root>/run/mechsim.ctl and the USB cable at <root>/run/tavo-usb.host,\n"
    "until SIGTERM or SIGINT. TAVOLIN_ROOT must name a folder (never /).\n"
    "  --speed <factor>   simulated time runs at most <factor> times as fast as real time\n"
    "                     (default 1); it stands still while the driver computes\n"
    "  --media <media>    the paper loaded at start (default: labels 1000 120 width 100 left 300)\n"
    "  --pieces <folder>  where cut pieces are written (default <root>/var/mechsim/pieces); each\n"
    "                     is announced on standard output as \"mechsim: piece <file>.png\"\n"
    "  --help             this text\n"
    "Media, one quoted argument, lengths in feed units (0.027406 mm; 36.5 to the mm):\n"
    "  continuous                   continuous paper\n"
    "  labels <length> <gap>        die-cut labels of <length> with <gap> between them\n"
    "  black-mark <pitch> <mark>    stock with a black mark <mark> wide every <pitch>\n"
    "followed by any of these pairs:\n"
    "  width <mm>                   the paper's width in mm (0 to 1000; default 100)\n"
    "  left <counts>                the carriage position of the paper's left edge, in carriage\n"
    "                               encoder counts (600 to the inch; default 300): a drop fired\n"
    "                               there lands on the paper's first column, so a larger value\n"
    "                               moves the print to the left on the paper\n"
    "  roll <units>                 paper left on the roll (default 1000000)\n"
    "  front <units>                where the paper's front edge stands on the path at start,\n"
    "                               counted from the gap sensor towards the cutter (default\n"
    "                               1267: the print line; the cutter is at 3158)\n"
    "e.g. --media \"continuous width 110 left 920\" (the paper the tests and the demo use).\n"
    "HOSTK_ECHO_PRINTK=1 copies the driver's kernel log to standard error.\n";

int usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

// The folders above a file.
bool makeDirs(const std::string &file)
{
    const std::string path = file.substr(0, file.rfind('/'));
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/')
            continue;
        const std::string dir = path.substr(0, at);
        if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

void announcePiece(const char *stem)
{
    std::printf("mechsim: piece %s.png\n", stem);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char **argv)
{
    double speed = 0;
    const char *media = nullptr;
    const char *pieces = nullptr;
    struct paper_stock stock;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--speed") == 0 && i + 1 < argc) {
            speed = std::atof(argv[++i]);
            if (speed <= 0)
                return usage();
        } else if (std::strcmp(argv[i], "--media") == 0 && i + 1 < argc) {
            media = argv[++i];
            if (paper_stock_parse(media, &stock) != 0) {
                std::fprintf(stderr, "mechsim: media not understood: %s\n", media);
                return usage();
            }
        } else if (std::strcmp(argv[i], "--pieces") == 0 && i + 1 < argc) {
            pieces = argv[++i];
            if (!*pieces)
                return usage();
        } else {
            return usage();
        }
    }
    // Only ever under a root: the machine's own /dev is not ours to touch.
    const QString root = tavo::root();
    if (root.isEmpty() || root == QLatin1String("/")) {
        std::fprintf(stderr, "mechsim: set TAVOLIN_ROOT to the folder to serve the device in\n");
        return usage();
    }
    const std::string socketPath = tavo::nativePath(QStringLiteral("/dev/enc-pwm")).toStdString();
    const std::string controlPath =
        tavo::nativePath(QStringLiteral("/run/mechsim.ctl")).toStdString();

    // Before the driver is loaded: a mechsim already serving this root keeps it.
    CControlServer control(controlPath);
    if (!makeDirs(controlPath) || !control.listen()) {
        std::fprintf(stderr, "mechsim: cannot serve %s: %s\n", controlPath.c_str(),
                     errno == EADDRINUSE ? "another mechsim serves it" : std::strerror(errno));
        return 1;
    }

    // Every thread the simulation starts inherits the blocked signals; they
    // arrive through the signalfd only.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    const int stopFd = ::signalfd(-1, &stopSignals, SFD_CLOEXEC);

    if (speed > 0)
        hostk_clock_set_speed(speed);
    int err = board_create();
    if (err) {
        std::fprintf(stderr, "mechsim: board: %s\n", std::strerror(-err));
        return 1;
    }
    if (media)
        paper_load(&stock);
    if (pieces && paper_set_piece_dir(pieces) != 0) {
        std::fprintf(stderr, "mechsim: the pieces' folder name is too long: %s\n", pieces);
        board_destroy();
        return usage();
    }
    paper_set_piece_listener(announcePiece);
    err = hostk_module_init();
    struct hostk_pdev *node = err ? nullptr : board_node_new(nullptr);
    if (node)
        err = hostk_platform_device_register(node);
    if (err || !node || !hostk_platform_device_is_bound(node)) {
        std::fprintf(stderr, "mechsim: the driver did not probe (%d)\n", err);
        hostk_platform_device_unregister(node);
        hostk_module_exit();
        board_destroy();
        return 1;
    }

    // the pieces' logs note the driver's error bits
    paper_set_error_source([] { return printer_info->status.error_code_bits; });

    const std::string usbPath = tavo::nativePath(QStringLiteral("/dev/tavo-usb")).toStdString();
    const std::string usbHostPath =
        tavo::nativePath(QStringLiteral(USB_HOST_SOCKET)).toStdString();

    int status = 0;
    {
        DeviceServer server(socketPath);
        CUsbGadget usb(usbPath, usbHostPath, printer_info, PI_REGION_SIZE,
                       [](struct usb_page_header *header) { print_work(header); });
        if (!makeDirs(socketPath) || !server.listen() || !control.start() || !makeDirs(usbHostPath)
            || !usb.start()) {
            std::fprintf(stderr, "mechsim: cannot serve %s: %s\n", socketPath.c_str(),
                         std::strerror(errno));
            status = 1;
        } else {
            std::printf("mechsim: control at %s\n", controlPath.c_str());
            std::printf("mechsim: serving %s\n", socketPath.c_str());
            std::printf("mechsim: USB gadget at %s, host end %s\n", usbPath.c_str(), usbHostPath.c_str());
            std::fflush(stdout);
            server.run(stopFd);
        }
        // no scenario input, no USB page while the driver goes
        usb.stop();
        control.stop();
        server.stop();
    }

    paper_set_error_source(nullptr);
    paper_set_piece_listener(nullptr);
    // The driver's removal waits for its loop to end the action it is in (a
    // paper search, the start-up homing), which may last many simulated
    // seconds. Nobody watches in real time any more, so simulated time no
    // longer keeps to it: the action ends as fast as it computes, instead of
    // holding the stop for its simulated length, longer at a low --speed.
    hostk_clock_set_speed(HOSTK_CLOCK_UNCAPPED);
    hostk_platform_device_unregister(node);
    hostk_module_exit();
    board_destroy();
    if (stopFd >= 0)
        ::close(stopFd);
    std::fprintf(stderr, "mechsim: stopped\n");
    return status;
}
