// The network reader's inputs from outside: the kernel's route dump (as the
// gateway reader and the Wi-Fi status dialog read it), the interfaces file
// and a typed address.
//
// Input: byte 0 modulo 3 picks
//   0 route dump: up to 8 datagrams, each a length (u16, at most 9000) and
//     its bytes, then a done message; both readers read the same datagrams
//     from a datagram socket pair, the gateway reader for the interface "lo"
//   1 interfaces file: the rest is "/etc/network/interfaces", read for "eth0"
//   2 address: the rest, cut at its first zero, goes to IsAvailableIP
#include "fuzz_support.h"

#include "cconfignetwork.h"
#include "wifistatusdialog.h"

#include <linux/netlink.h>
#include <sys/socket.h>

#include <vector>

namespace {

CFuzzRoot *g_pRoot = nullptr;

// The datagrams waiting on the reading end of a fresh pair; -1 when the
// pair could not be made.
int Pair(const std::vector<QByteArray> &datagrams, int fds[2])
{
    if (socketpair(AF_UNIX, SOCK_DGRAM, 0, fds) != 0)
        return -1;
    for (const QByteArray &d : datagrams)
        send(fds[1], d.constData(), size_t(d.size()), MSG_DONTWAIT);
    return fds[0];
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    g_pRoot = FuzzStartWithRoot(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    CFuzzInput in(data, size);
    switch (in.u8() % 3) {
    case 0: {
        std::vector<QByteArray> datagrams;
        while (!in.empty() && datagrams.size() < 8)
            datagrams.push_back(in.bytes(in.u16() % 9001));
        nlmsghdr done{};
        done.nlmsg_len = sizeof done;
        done.nlmsg_type = NLMSG_DONE;
        datagrams.emplace_back(reinterpret_cast<const char *>(&done), int(sizeof done));
        int fds[2];
        CConfigNetwork reader;
        reader.set_ifname("lo");
        if (Pair(datagrams, fds) >= 0) {
            reader.ReadGatewayDump(fds[0]);
            close(fds[0]);
            close(fds[1]);
        }
        if (Pair(datagrams, fds) >= 0) {
            wifistatusdialog::DefaultGatewayFrom(fds[0]);
            close(fds[0]);
            close(fds[1]);
        }
        break;
    }
    case 1: {
        g_pRoot->reset({"/etc/network"});
        g_pRoot->write("/etc/network/interfaces", in.rest());
        CConfigNetwork reader;
        reader.set_ifname("eth0");
        reader.get_gateway_from_interfaces(reader.gateway);
        break;
    }
    default: {
        const QByteArray text = in.rest();
        IsAvailableIP(text.constData());
        break;
    }
    }
    return 0;
}
