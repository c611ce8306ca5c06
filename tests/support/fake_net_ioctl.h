// fake_net_ioctl.h - interface requests as the network reader's ioctl seam
// (CConfigNetwork::s_Ioctl) sees them on a machine whose only interface is
// "eth0", with fixed live addresses and MAC; every other interface is
// missing (ENODEV), every other request refused (EINVAL).
#pragma once

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>

// The live addresses of "eth0".
inline constexpr char kLiveIp[] = "10.0.0.5";
inline constexpr char kLiveMask[] = "255.0.0.0";

inline int FakeEth0Ioctl(int, unsigned long request, ifreq* req)
{
    if (std::strcmp(req->ifr_name, "eth0") != 0) {
        errno = ENODEV;
        return -1;
    }
    auto put = [req](const char* text) {
        auto* in = reinterpret_cast<sockaddr_in*>(&req->ifr_addr);
        in->sin_family = AF_INET;
        inet_pton(AF_INET, text, &in->sin_addr);
        return 0;
    };
    switch (request) {
    case SIOCGIFADDR:
        return put(kLiveIp);
    case SIOCGIFNETMASK:
        return put(kLiveMask);
    case SIOCGIFHWADDR: {
        const unsigned char mac[6] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
        std::memcpy(req->ifr_hwaddr.sa_data, mac, sizeof mac);
        return 0;
    }
    default:
        errno = EINVAL;
        return -1;
    }
}
