// usbhost - a USB host computer on the cable of mechsim's USB gadget
// stand-in, for people and scripts.
//
// Usage: TAVOLIN_ROOT=<root> usbhost [--socket <path>] <request>
//   usbhost frame <command> [<body word>...]   one frame; its reply in hex
//   usbhost status                             the short status reply, decoded
//   usbhost page <image> [--copies N] [--quality Q] [--cut-mode M]
//                                              start of document, the page as a
//                                              host driver hands it to the
//                                              gadget, a wait until the print
//                                              server took it, end of document
//   usbhost file <path> <name>                 command 210: the file as
//                                              "/root/home/<name>"
//   usbhost update <path> <version>            command 210: the file as the
//                                              firmware archive
// Exit status: 0 done, 1 refused or no reply, 2 usage or no gadget.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <QFile>
#include <QImage>

#include "protocol.h"
#include "usb_host_client.h"
#include "usb_host_protocol.h"

namespace {

// USB_HOST_SOCKET is a string literal pasted in at compile time. The same text goes to stdout with
// exit 0 for --help, and to stderr with exit 2 for a usage error.
const char kUsage[] =
    "usage: TAVOLIN_ROOT=<root> usbhost [--socket <path>] <request>\n"
    "A USB host computer on the cable of mechsim's USB gadget: mechsim must run under the\n"
    "same root (TAVOLIN_ROOT), where it serves the cable's other end at <root>" USB_HOST_SOCKET ".\n"
    "Requests:\n"
    "  frame <command> [<body word>...]   one frame; its reply in hex\n"
    "  status                             the short status reply, decoded\n"
    "  page <image> [--copies N] [--quality Q] [--cut-mode M]\n"
    "                                     the page as a host driver hands it to the gadget,\n"
    "                                     between start and end of document\n"
    "  file <path> <name>                 command 210: the file as \"/root/home/<name>\"\n"
    "  update <path> <version>            command 210: the file as the firmware archive\n"
    "Options:\n"
    "  --socket <path>                    the cable's end at another path\n"
    "  --help                             this text\n"
    "Exit status: 0 done, 1 refused or no reply, 2 usage or no gadget.\n";

int usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

void printHex(const std::vector<uint8_t> &bytes)
{
    // Prints sixteen bytes per line, separated by spaces, with a newline after the last byte; an
    // empty reply prints nothing.
    for (size_t i = 0; i < bytes.size(); ++i)
        std::printf("%02x%s", bytes[i], (i % 16 == 15 || i + 1 == bytes.size()) ? "\n" : " ");
}

bool readFile(const char *path, std::vector<uint8_t> *bytes)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray all = file.readAll();
    bytes->assign(all.begin(), all.end());
    return true;
}

// The page's RGB888 rows, each padded to 4 bytes, as the protocol carries them.
std::vector<uint8_t> pagePixels(const QImage &image, _ImagePrintHeader_ *h)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    const size_t row = size_t(ImageRowBytes(uint32_t(rgb.width())));
    // The vector starts zeroed, so each row's padding bytes are 0. Only width * 3 bytes are copied
    // per row, because QImage scan lines carry their own alignment padding.
    std::vector<uint8_t> pixels(row * size_t(rgb.height()), 0);
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(&pixels[size_t(y) * row], rgb.constScanLine(y), size_t(rgb.width()) * 3);
    // Only the size fields are written here; the copies, quality and cut settings already in h
    // stay as the caller set them.
    h->HeaderSize = IMAGE_HEADER_SIZE;
    h->Width = uint32_t(rgb.width());
    h->Height = uint32_t(rgb.height());
    h->Size = uint32_t(pixels.size());
    h->BytePerPixel = IMAGE_BYTES_PER_PIXEL;
    return pixels;
}

int fileRequest(CUsbHostClient &host, const char *path, const char *nameOrVersion, bool update)
{
    std::vector<uint8_t> bytes;
    if (!readFile(path, &bytes)) {
        std::fprintf(stderr, "usbhost: cannot read %s\n", path);
        return 2;
    }
    _FileRecord_ rec;
    // Zeroing first leaves every unused field 0, and strncpy with size - 1 keeps the last byte
    // NUL, cutting longer names short. An update fills only FileVersion and keeps FileDest 0; a
    // plain file sets FileName and FileDest 1.
    std::memset(&rec, 0, sizeof(rec));
    rec.FileSize = uint32_t(bytes.size());
    if (update) {
        std::strncpy(rec.FileVersion, nameOrVersion, sizeof(rec.FileVersion) - 1);
    } else {
        std::strncpy(rec.FileName, nameOrVersion, sizeof(rec.FileName) - 1);
        rec.FileDest = 1;
    }
    // putFile is false both for a refusal and for a send or receive failure, and all three are
    // reported as refused.
    if (!host.putFile(bytes, &rec, sizeof(rec))) {
        std::fprintf(stderr, "usbhost: the file was refused\n");
        return 1;
    }
    std::printf("file of %zu bytes sent\n", bytes.size());
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    // --help or -h anywhere, even where an option's value belongs, prints the help and exits 0
    // before anything connects.
    for (const std::string &arg : args)
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
    // --socket is recognised only as the first two arguments. It is removed so that the request
    // name becomes args[0].
    const bool ownSocket = args.size() >= 2 && args[0] == "--socket";
    std::string socketPath = CUsbHostClient::defaultPath();
    if (ownSocket) {
        socketPath = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty())
        return usage();

    CUsbHostClient host(socketPath);
    if (!host.connect()) {
        // errno is saved before getenv and the messages can change it.
        const int error = errno;
        const char *root = std::getenv("TAVOLIN_ROOT");
        // When the default path was used and the root variable is unset or empty, only that hint
        // is printed, whatever errno says. The other two branches tell a missing listener apart
        // from other errors.
        if (!ownSocket && (root == nullptr || *root == '\0'))
            std::fprintf(stderr,
                         "usbhost: TAVOLIN_ROOT is not set: give it the root mechsim runs under "
                         "(TAVOLIN_ROOT=<root> usbhost ...)\n");
        else if (error == ENOENT || error == ECONNREFUSED)
            std::fprintf(stderr, "usbhost: mechsim is not running%s%s: no USB cable at %s (%s)\n",
                         ownSocket ? "" : " under ", ownSocket ? "" : root, socketPath.c_str(),
                         std::strerror(error));
        else
            std::fprintf(stderr, "usbhost: %s: %s\n", socketPath.c_str(), std::strerror(error));
        return 2;
    }

    const std::string &what = args[0];
    if (what == "frame" && args.size() >= 2) {
        std::vector<uint32_t> body;
        for (size_t i = 2; i < args.size(); ++i)
            body.push_back(uint32_t(std::strtoul(args[i].c_str(), nullptr, 0)));
        std::vector<uint8_t> reply;
        const uint32_t command = uint32_t(std::strtoul(args[1].c_str(), nullptr, 0));
        // Each body word adds four bytes, in host byte order, to the packet body.
        if (!host.request(command, body.data(), body.size() * 4, true, &reply)) {
            std::fprintf(stderr, "usbhost: no reply: %s\n", std::strerror(errno));
            return 1;
        }
        printHex(reply);
        return 0;
    }
    if (what == "status" && args.size() == 1) {
        std::vector<uint8_t> reply;
        if (!host.request(CMD_GETSTATUS, nullptr, 0, true, &reply)) {
            std::fprintf(stderr, "usbhost: no reply: %s\n", std::strerror(errno));
            return 1;
        }
        _VorelPacketT packet;
        // The reply holds the packet's raw bytes; PacketRecord reads the status record out of the
        // copied packet.
        std::memcpy(&packet, reply.data(), sizeof(packet));
        const _Prn_Status s = PacketRecord<_Prn_Status>(packet);
        std::printf("status %u busy %u accept %s\n", s.PrinterStatus, s.BusyBuffers,
                    s.AcceptFlags ? "yes" : "no");
        return 0;
    }
    if (what == "page" && args.size() >= 2) {
        QImage image(QString::fromLocal8Bit(args[1].c_str()));
        if (image.isNull()) {
            std::fprintf(stderr, "usbhost: cannot read the image %s\n", args[1].c_str());
            return 2;
        }
        _ImagePrintHeader_ h;
        std::memset(&h, 0, sizeof(h));
        // The defaults are one copy, quality 1 and cut pages on; CutMode stays 0 from the memset.
        h.CopyCount = 1;
        h.PrintQuality = 1;
        h.CutPages = 1;
        // Options come as name-value pairs after the image path. An unknown name is a usage error,
        // and a last name with no value is skipped by the loop bound.
        for (size_t i = 2; i + 1 < args.size(); i += 2) {
            const uint32_t value = uint32_t(std::strtoul(args[i + 1].c_str(), nullptr, 0));
            if (args[i] == "--copies")
                h.CopyCount = value;
            else if (args[i] == "--quality")
                h.PrintQuality = value;
            else if (args[i] == "--cut-mode")
                h.CutMode = value;
            else
                return usage();
        }
        // pagePixels fills h's size fields before printPage sends h as the 60-byte header.
        const std::vector<uint8_t> pixels = pagePixels(image, &h);
        const int index = host.printPage(&h, pixels);
        if (index < 0) {
            std::fprintf(stderr, "usbhost: the page was not taken: %s\n", std::strerror(errno));
            return 1;
        }
        // The index is the gadget buffer that held the page.
        std::printf("page %ux%u taken from buffer %d\n", h.Width, h.Height, index);
        return 0;
    }
    if (what == "file" && args.size() == 3)
        return fileRequest(host, args[1].c_str(), args[2].c_str(), false);
    if (what == "update" && args.size() == 3)
        return fileRequest(host, args[1].c_str(), args[2].c_str(), true);
    // Any other request, or a known one with the wrong argument count, is a usage error, reached
    // only after the socket has connected.
    return usage();
}
