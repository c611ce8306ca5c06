// route_dump.h - the kernel's IPv4 routing table, read through one netlink
// route dump. The network reader takes the gateway of the last route of its
// interface from it, the Wi-Fi status dialog the first default route; both
// read and split the dump with the functions here.
#ifndef TAVOLIN_ROUTE_DUMP_H
#define TAVOLIN_ROUTE_DUMP_H

#include <net/if.h>
#include <netinet/in.h>

#include <functional>

struct nlmsghdr;

// All replies of one dump are collected in a buffer of this size; what does
// not fit is cut short (the walk stops at the first message that is cut).
constexpr int ROUTE_BUFFER_SIZE = 8192;

// One IPv4 route of the dump; addresses in network byte order, 0 when the
// route carries none.
struct route_info {
    in_addr dstAddr;
    in_addr srcAddr;
    in_addr gateWay;
    char ifName[IF_NAMESIZE];
};

// Sends the 28-byte dump request on the netlink socket `sockFd`, built in
// the cleared `buffer` (ROUTE_BUFFER_SIZE bytes). False when the send failed.
bool SendRouteRequest(int sockFd, char* buffer, int pId);

// Receives the replies of a dump into `bufPtr` (ROUTE_BUFFER_SIZE bytes),
// each datagram into the space that is left. Ends after a datagram without the
// multi-part flag or at the done message, which is not kept. Returns the
// bytes kept, or -1 for a receive error, a datagram shorter than a header, a
// first message longer than what arrived, or an error message.
int readNlSock(int sockFd, char* bufPtr, unsigned int seqNum, int pId);

// Fills the cleared `rtInfo` from one route message: 1 when it is an IPv4
// route of the main table, -1 (and nothing filled) for any other.
int parseRoutes(nlmsghdr* nlHdr, route_info* rtInfo);

// Walks the `len` collected bytes message by message (while a whole header
// and the message fit) and hands every IPv4 main-table route to `visit`,
// which returns false to stop the walk.
void WalkRoutes(char* buffer, int len, const std::function<bool(const route_info&)>& visit);

// The dotted text of an address.
void AddressText(in_addr address, char* text, int size);

#endif  // TAVOLIN_ROUTE_DUMP_H
