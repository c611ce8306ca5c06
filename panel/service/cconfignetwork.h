// cconfignetwork.h - the live addresses of one network interface as text,
// and the check the screens run on every address a user types.
//
// Callers set the interface name, call load_network_config() and then read
// the text fields. The address, mask and MAC come from the interface ioctls;
// the gateway from the routing table when the addresses come from DHCP
// (PRINTERSETTINGS/NETDHCP 1), else from the interface's static stanza in
// "/etc/network/interfaces". It only reads; nothing here changes the network.
#ifndef TAVOLIN_CCONFIGNETWORK_H
#define TAVOLIN_CCONFIGNETWORK_H

#include "route_dump.h"

// Whether `text` is a dotted IPv4 address as the panel accepts it: 7 to 15
// characters, digits and dots only, at most three digits in a row and exactly
// three dots. Group values and empty groups are not checked (999.1..2 passes).
bool IsAvailableIP(const char* text);

struct ifreq;

class CConfigNetwork
{
public:
    static constexpr int FIELD_SIZE = 128;

    CConfigNetwork();

    // A name longer than the ioctl's 15 characters is refused and leaves the
    // field empty, so that no reader looks at a cut name that may belong to
    // another interface.
    void set_ifname(const char* name);
    void init_vars();

    int get_ip_addr(char* dest);
    int get_subnet_addr(char* dest);
    int get_broadcast_addr(char* dest);
    int get_mac_addr(char* dest);
    int get_gateway_addr(char* unused);
    int get_gateway_from_interfaces(char* dest);
    int load_network_config();

    // Steps of get_gateway_addr after the request went out on `sockFd`: reads
    // the dump and takes the gateway of the named interface's routes.
    int ReadGatewayDump(int sockFd);
    void load_route(const route_info& route);

    // The interface ioctl every address reader goes through (the C library's
    // by default).
    using IfIoctl = int (*)(int fd, unsigned long request, ifreq* req);
    static IfIoctl s_Ioctl;

    char ip[FIELD_SIZE];
    char subnet[FIELD_SIZE];
    char gateway[FIELD_SIZE];
    char spare1[FIELD_SIZE];
    char spare2[FIELD_SIZE];
    char mac[FIELD_SIZE];
    char ifname[FIELD_SIZE];
};

extern CConfigNetwork g_ConfigNetwork;

#endif  // TAVOLIN_CCONFIGNETWORK_H
