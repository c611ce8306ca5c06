// The network facts the get-interface-settings reply carries: the default
// gateway from a route dump, MAC texts and an interface's address.
#include "job_parser_network.h"
#include "tavo_test_support.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <cstring>

#include <arpa/inet.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>

namespace {

// One route to encode: dst and gateway are dotted IPv4 texts, and a null pointer leaves that
// attribute out of the message.
struct Route {
    unsigned char family;
    unsigned char table;
    unsigned char dstLen;
    const char *dst;        // null: no destination attribute
    const char *gateway;    // null: no gateway attribute
};

// Appends an rtattr header and then the 4-byte address in network order from inet_addr;
// RTA_LENGTH(4) is 8, already 4-aligned, so no attribute padding is needed.
void addAttribute(QByteArray &message, unsigned short type, const char *dotted)
{
    struct rtattr attr;
    attr.rta_type = type;
    attr.rta_len = RTA_LENGTH(4);
    in_addr_t address = inet_addr(dotted);
    message.append(reinterpret_cast<const char *>(&attr), sizeof(attr));
    message.append(reinterpret_cast<const char *>(&address), 4);
}

// One RTM_NEWROUTE message as the kernel sends it in a dump.
QByteArray routeMessage(const Route &r)
{
    QByteArray body;
    struct rtmsg rt;
    // Zeroing keeps the unset fields (protocol, scope, flags) from carrying stack bytes into the
    // message.
    std::memset(&rt, 0, sizeof(rt));
    rt.rtm_family = r.family;
    rt.rtm_table = r.table;
    rt.rtm_dst_len = r.dstLen;
    rt.rtm_type = RTN_UNICAST;
    body.append(reinterpret_cast<const char *>(&rt), sizeof(rt));
    if (r.dst)
        addAttribute(body, RTA_DST, r.dst);
    if (r.gateway)
        addAttribute(body, RTA_GATEWAY, r.gateway);

    struct nlmsghdr h;
    std::memset(&h, 0, sizeof(h));
    // The length counts header plus body: e.g. 16 + 12 + 8 = 36 bytes for a route with only a
    // gateway.
    h.nlmsg_len = NLMSG_LENGTH(unsigned(body.size()));
    h.nlmsg_type = RTM_NEWROUTE;
    h.nlmsg_flags = NLM_F_MULTI;
    QByteArray message(reinterpret_cast<const char *>(&h), sizeof(h));
    message += body;
    // Pads to NLMSG_ALIGN so the next message of a concatenated dump starts aligned; with these
    // 4-byte-multiple sizes the padding is empty.
    message.append(QByteArray(int(NLMSG_ALIGN(h.nlmsg_len) - h.nlmsg_len), '\0'));
    return message;
}

QString gatewayOf(std::initializer_list<Route> routes)
{
    // Messages are joined back to back, as one read of a route dump returns them.
    QByteArray dump;
    for (const Route &r : routes)
        dump += routeMessage(r);
    return DefaultGatewayOfDump(dump.constData(), dump.size());
}

TEST(NetworkInfo, TheDefaultRouteIsTheMainTablesIpv4RouteOfPrefixZeroWithAGateway)
{
    // Only deflt is main table, prefix 0 and with a gateway; the others each miss one condition:
    // prefix, gateway, table, gateway.
    const Route tenVia = {AF_INET, RT_TABLE_MAIN, 8, "10.0.0.0", "198.51.100.1"};
    const Route deflt = {AF_INET, RT_TABLE_MAIN, 0, nullptr, "192.0.2.1"};
    const Route linkOnly = {AF_INET, RT_TABLE_MAIN, 24, "192.0.2.0", nullptr};
    const Route otherTable = {AF_INET, RT_TABLE_LOCAL, 0, nullptr, "203.0.113.9"};
    const Route noGateway = {AF_INET, RT_TABLE_MAIN, 0, nullptr, nullptr};

    EXPECT_EQ(gatewayOf({tenVia, deflt}), QStringLiteral("192.0.2.1"));
    EXPECT_EQ(gatewayOf({linkOnly, otherTable, noGateway, deflt}), QStringLiteral("192.0.2.1"));
    EXPECT_EQ(gatewayOf({tenVia, linkOnly}), QString());
    EXPECT_EQ(gatewayOf({}), QString());
    // A dump cut inside a message ends the walk without reading past it.
    QByteArray cut = routeMessage(tenVia) + routeMessage(deflt);
    // tenVia is 44 bytes and deflt 36, so 30 bytes of deflt remain while its header claims 36; the
    // truncated default route is not taken.
    cut.chop(6);
    EXPECT_EQ(DefaultGatewayOfDump(cut.constData(), cut.size()), QString());
    // A dump at any address reads alike: its headers are not read in place.
    const QByteArray shifted = QByteArray(1, '\0') + routeMessage(tenVia) + routeMessage(deflt);
    EXPECT_EQ(DefaultGatewayOfDump(shifted.constData() + 1, shifted.size() - 1), QStringLiteral("192.0.2.1"));
}

TEST(NetworkInfo, AMacTextNeedsSixParts)
{
    CLogCapture log;
    quint8 mac[6] = {0};
    // Six colon-separated hex parts, in either letter case, give 1 and fill all six bytes.
    EXPECT_EQ(MacFromText(QStringLiteral("eth0"), QStringLiteral("02:1a:2B:00:ff:09"), mac), 1);
    const quint8 expected[6] = {0x02, 0x1a, 0x2b, 0x00, 0xff, 0x09};
    EXPECT_EQ(std::memcmp(mac, expected, 6), 0);

    quint8 untouched[6] = {0};
    // Five parts, or an empty text, give 0 and leave the buffer all zeros; the log records the
    // part count.
    EXPECT_EQ(MacFromText(QStringLiteral("eth0"), QStringLiteral("02:1a:2b:00:ff"), untouched), 0);
    EXPECT_EQ(MacFromText(QStringLiteral("eth0"), QString(), untouched), 0);
    const quint8 zeros[6] = {0};
    EXPECT_EQ(std::memcmp(untouched, zeros, 6), 0);
    EXPECT_TRUE(log.contains("[RIR][ERROR]getmacaddr: ifname eth0, MAC Addr is invalid 02:1a:2b:00:ff : strMacList Count = 5"));
}

TEST(NetworkInfo, TheLoopbackInterfacesAddressAndMask)
{
    CLogCapture log;
    // Prefilling with "x" shows the call really overwrote the buffers.
    char address[16] = "x", mask[16] = "x", gateway[16] = "x";
    ASSERT_TRUE(getnetworkinfo(QStringLiteral("lo"), address, mask, gateway));
    EXPECT_STREQ(address, "127.0.0.1");
    EXPECT_STREQ(mask, "255.0.0.0");

    char kept[16] = "kept";
    // An unknown interface gives false and leaves the address buffer as it was.
    EXPECT_FALSE(getnetworkinfo(QStringLiteral("no-such-if0"), kept, mask, gateway));
    EXPECT_STREQ(kept, "kept");
}

}  // namespace
