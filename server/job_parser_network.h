// job_parser_network.h - the printer's network configuration as the
// get-interface-settings reply reports it: interface addresses, the default
// gateway (from an rtnetlink route dump) and MAC addresses.
#ifndef TAVOLIN_JOB_PARSER_NETWORK_H
#define TAVOLIN_JOB_PARSER_NETWORK_H

#include <QByteArray>
#include <QString>
#include <QtGlobal>

struct nlmsghdr;

// One decoded IPv4 route of the main table.
struct route_info {
    quint32 dstAddr;        // network order
    quint32 srcAddr;
    quint32 gateWay;
    char ifName[16];
};
static_assert(sizeof(route_info) == 28, "route_info size");

// The interface's first address entry, its mask and the default gateway as
// dotted texts (each cut to 15 characters and a NUL); false when the name is
// empty or the interface has no address entry (the outputs stay as they were).
bool getnetworkinfo(const QString &ifname, char address[16], char mask[16], char gateway[16]);
// 1 and the interface's six MAC bytes, or 0.
int getmacaddr(const QString &ifname, quint8 mac[6]);
// 1 and the six bytes of a hardware address text "aa:bb:cc:dd:ee:ff" of
// the named interface, or 0 (logged) with mac left as it was.
int MacFromText(const QString &ifname, const QString &text, quint8 mac[6]);
// The gateway of the default IPv4 route as a dotted text, or an empty string.
QString DefaultGateway();
// The same from the received messages of a route dump (aligned as a
// netlink header, as a received dump is): the first IPv4 route of the main
// table with a destination prefix of length 0 and a gateway.
QString DefaultGatewayOfDump(const char *dump, int length);
// Decodes one route message into info (IPv4 main-table routes only).
void parseRoutes(const struct nlmsghdr *message, route_info *info);

#endif  // TAVOLIN_JOB_PARSER_NETWORK_H
