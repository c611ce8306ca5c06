/*
 * Reads the kernel routing table through netlink. SendRouteRequest asks for a dump using the
 * caller's buffer, and readNlSock collects the reply datagrams back to back into a buffer of the
 * same size. WalkRoutes steps through the collected messages, turning each IPv4 main-table route
 * into a route_info with parseRoutes and handing it to the caller's visitor. AddressText formats
 * the addresses taken from it.
 */
#include "route_dump.h"

#include <arpa/inet.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <QDebug>

#include <cerrno>
#include <cstdio>
#include <cstring>

bool SendRouteRequest(int sockFd, char* buffer, int pId)
{
    std::memset(buffer, 0, ROUTE_BUFFER_SIZE);
    auto* request = reinterpret_cast<nlmsghdr*>(buffer);
    // The request is only a header and a zeroed route message. Its family 0 asks for routes of
    // every family, which parseRoutes later narrows to IPv4.
    request->nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg));
    request->nlmsg_type = RTM_GETROUTE;
    request->nlmsg_flags = NLM_F_DUMP | NLM_F_REQUEST;
    request->nlmsg_seq = 0;
    request->nlmsg_pid = static_cast<__u32>(pId);
    return send(sockFd, request, request->nlmsg_len, 0) >= 0;
}

int readNlSock(int sockFd, char* bufPtr, unsigned int seqNum, int pId)
{
    (void)seqNum;
    (void)pId;
    int msgLen = 0;
    for (;;) {
        const ssize_t readLen = recv(sockFd, bufPtr + msgLen, static_cast<size_t>(ROUTE_BUFFER_SIZE - msgLen), 0);
        if (readLen < 0) {
            qDebug("[APP][ERROR]%s: SOCK READ: ", "readNlSock");
            std::printf("Read From Socket Failed...\n");
            std::fflush(stdout);
            return -1;
        }
        // A full buffer leaves nothing to receive into: the next datagram
        // arrives empty and is refused here like a short one. The header is
        // copied out: a datagram whose length is no multiple of 4 leaves the
        // next one unaligned.
        nlmsghdr header{};
        if (readLen >= static_cast<ssize_t>(sizeof header))
            std::memcpy(&header, bufPtr + msgLen, sizeof header);
        if (readLen < static_cast<ssize_t>(sizeof header) || header.nlmsg_len < sizeof header ||
            header.nlmsg_len > static_cast<size_t>(readLen) || header.nlmsg_type == NLMSG_ERROR) {
            std::perror("Error in recieved packet");
            std::printf("Read From Socket Failed...\n");
            std::fflush(stdout);
            return -1;
        }
        if (header.nlmsg_type == NLMSG_DONE)
            break;
        // The next datagram is received right after this one, so the buffer ends up holding all
        // kept messages contiguously.
        msgLen += static_cast<int>(readLen);
        if ((header.nlmsg_flags & NLM_F_MULTI) == 0)
            break;
    }
    return msgLen;
}

int parseRoutes(nlmsghdr* nlHdr, route_info* rtInfo)
{
    // A message too short for its route header carries no route.
    if (nlHdr->nlmsg_len < NLMSG_LENGTH(sizeof(rtmsg)))
        return -1;
    auto* rtMsg = static_cast<rtmsg*>(NLMSG_DATA(nlHdr));
    if (rtMsg->rtm_family != AF_INET || rtMsg->rtm_table != RT_TABLE_MAIN)
        return -1;
    // RTM_PAYLOAD counts the bytes after the route header, and RTA_OK stops at an attribute that
    // does not fit in what is left.
    int rtLen = static_cast<int>(RTM_PAYLOAD(nlHdr));
    for (rtattr* attr = RTM_RTA(rtMsg); RTA_OK(attr, rtLen); attr = RTA_NEXT(attr, rtLen)) {
        const int payload = static_cast<int>(RTA_PAYLOAD(attr));
        switch (attr->rta_type) {
        case RTA_OIF:
            // Each attribute is copied out only when its payload is long enough. An interface
            // index that names no interface leaves ifName as the caller cleared it.
            if (payload >= static_cast<int>(sizeof(int))) {
                int index = 0;
                std::memcpy(&index, RTA_DATA(attr), sizeof index);
                char name[IF_NAMESIZE] = {};
                if (if_indextoname(static_cast<unsigned>(index), name) != nullptr)
                    std::memcpy(rtInfo->ifName, name, sizeof name);
            }
            break;
        case RTA_GATEWAY:
            if (payload >= static_cast<int>(sizeof(in_addr)))
                std::memcpy(&rtInfo->gateWay, RTA_DATA(attr), sizeof(in_addr));
            break;
        case RTA_PREFSRC:
            if (payload >= static_cast<int>(sizeof(in_addr)))
                std::memcpy(&rtInfo->srcAddr, RTA_DATA(attr), sizeof(in_addr));
            break;
        case RTA_DST:
            if (payload >= static_cast<int>(sizeof(in_addr)))
                std::memcpy(&rtInfo->dstAddr, RTA_DATA(attr), sizeof(in_addr));
            break;
        default:
            break;
        }
    }
    return 1;
}

void WalkRoutes(char* buffer, int len, const std::function<bool(const route_info&)>& visit)
{
    route_info route;
    for (auto* msg = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(msg, len); msg = NLMSG_NEXT(msg, len)) {
        // Cleared for every message, so a route without some attribute does not keep the previous
        // route's value.
        std::memset(&route, 0, sizeof route);
        if (parseRoutes(msg, &route) < 0)
            continue;
        if (!visit(route))
            return;
    }
}

void AddressText(in_addr address, char* text, int size)
{
    // A size too small for the dotted text (up to 16 bytes with its terminator) leaves an empty
    // string; a size of 0 leaves the text untouched.
    if (inet_ntop(AF_INET, &address, text, static_cast<socklen_t>(size)) == nullptr && size > 0)
        text[0] = '\0';
}
