// The network reader: the address check, the route dump read from messages
// built here (both the reader's gateway rule and the status dialog's default
// route), the interfaces file, and the live addresses in a network namespace.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>

#include <cstring>
#include <string>
#include <vector>

#include "cconfignetwork.h"
#include "net_namespace.h"
#include "settings_app.h"
#include "tavo_path.h"
#include "wifistatusdialog.h"

namespace {

// ---- the address check ---------------------------------------------------------------

TEST(IsAvailableIP, AcceptsDottedTextByShapeOnly)
{
    // The cases show the check as a shape test: three dots, digits only, at most three per group,
    // at most 15 characters, and empty groups allowed.
    struct Case {
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        {"192.168.0.1", true},      {"999.999.999.999", true}, {"1..2.345", true},
        {"0.0.0.0", true},          {"1.2.3", false},          {"1.2.3.4.5", false},
        {"1234.1.1.1", false},      {"1.2.3.a", false},        {"1.2.3.4 ", false},
        {"1.1.1.1111", false},      {"123.123.123.1234", false} /* 16 characters */,
        {"1.2.3.", false} /* too short */, {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsAvailableIP(c.text), c.ok) << c.text;
    // A null pointer is refused rather than read.
    EXPECT_FALSE(IsAvailableIP(nullptr));
}

// ---- route messages built here ----------------------------------------------------------

struct Route {
    // Defaults describe an IPv4 main-table route with no addresses; oif 0 leaves out the RTA_OIF
    // attribute entirely.
    unsigned char family = AF_INET;
    unsigned char table = RT_TABLE_MAIN;
    const char* dst = nullptr;
    const char* gateway = nullptr;
    const char* src = nullptr;
    unsigned oif = 0;
};

// Appends an rtattr header, the payload and zero padding up to RTA_ALIGN: a 4-byte IPv4 address
// gives rta_len 8 and no padding, a 6-byte payload would get 2 zero bytes.
void AddAttribute(QByteArray& msg, unsigned short type, const void* data, int len)
{
    rtattr attr{};
    attr.rta_len = static_cast<unsigned short>(RTA_LENGTH(len));
    attr.rta_type = type;
    msg.append(reinterpret_cast<const char*>(&attr), sizeof attr);
    msg.append(static_cast<const char*>(data), len);
    msg.append(QByteArray(RTA_ALIGN(len) - len, '\0'));
}

// A null text adds nothing, which is how a Route leaves out dst, gateway or source; the length is
// 16 for AF_INET6 and 4 otherwise. A failed parse ends only this helper.
void AddAddress(QByteArray& msg, unsigned short type, unsigned char family, const char* text)
{
    if (text == nullptr)
        return;
    unsigned char address[16] = {};
    ASSERT_EQ(inet_pton(family, text, address), 1) << text;
    AddAttribute(msg, type, address, family == AF_INET6 ? 16 : 4);
}

// nlmsg_len counts header and body but not the trailing pad: a 13-byte body gives nlmsg_len 29 and
// 32 bytes in all.
QByteArray Message(unsigned short type, unsigned short flags, const QByteArray& body)
{
    nlmsghdr header{};
    header.nlmsg_len = static_cast<unsigned>(NLMSG_LENGTH(body.size()));
    header.nlmsg_type = type;
    header.nlmsg_flags = flags;
    QByteArray out(reinterpret_cast<const char*>(&header), sizeof header);
    out.append(body);
    out.append(QByteArray(NLMSG_ALIGN(out.size()) - out.size(), '\0'));
    return out;
}

// rtm_dst_len is 24 with a destination and 0 without, so a route without dst is a default route.
// The multi flag by default marks the message as part of a dump that a Done ends.
QByteArray RouteMessage(const Route& r, unsigned short flags = NLM_F_MULTI)
{
    rtmsg rt{};
    rt.rtm_family = r.family;
    rt.rtm_table = r.table;
    rt.rtm_dst_len = r.dst != nullptr ? 24 : 0;
    QByteArray body(reinterpret_cast<const char*>(&rt), sizeof rt);
    AddAddress(body, RTA_DST, r.family, r.dst);
    AddAddress(body, RTA_GATEWAY, r.family, r.gateway);
    AddAddress(body, RTA_PREFSRC, r.family, r.src);
    if (r.oif != 0) {
        const int index = static_cast<int>(r.oif);
        AddAttribute(body, RTA_OIF, &index, sizeof index);
    }
    return Message(RTM_NEWROUTE, flags, body);
}

// NLMSG_DONE with a 4-byte zero payload, the dump's closing message.
QByteArray Done()
{
    const int zero = 0;
    return Message(NLMSG_DONE, NLM_F_MULTI, QByteArray(reinterpret_cast<const char*>(&zero), sizeof zero));
}

// The datagrams of one reply, waiting on the reading end of a datagram pair
// as the kernel's would on a netlink socket.
class Dump
{
public:
    // Every QByteArray is queued as one datagram before any read; SOCK_DGRAM keeps the boundaries,
    // so each recv on the reading end yields exactly one of them, as netlink replies do.
    explicit Dump(const std::vector<QByteArray>& datagrams)
    {
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_DGRAM, 0, m_Fds), 0);
        for (const QByteArray& d : datagrams)
            EXPECT_EQ(send(m_Fds[1], d.constData(), static_cast<size_t>(d.size()), 0), d.size());
    }
    // Both ends close together, after the reader has finished with Fd().
    ~Dump()
    {
        close(m_Fds[0]);
        close(m_Fds[1]);
    }
    int Fd() const { return m_Fds[0]; }

private:
    int m_Fds[2] = {-1, -1};
};

// Index of the loopback interface (the named interface of these tests) and
// one that names no interface at all.
unsigned Lo()
{
    return if_nametoindex("lo");
}
constexpr unsigned NO_INTERFACE = 0x7FFFFF;

class RouteDump : public ::testing::Test
{
protected:
    // The reader watches lo, and the gateway field starts as the text "unchanged" so a read that
    // takes no gateway is visible.
    void SetUp() override
    {
        ASSERT_NE(Lo(), 0u);
        m_Reader.set_ifname("lo");
        std::strcpy(m_Reader.gateway, "unchanged");
    }
    // Returns ReadGatewayDump's result: 1 once the dump was read, -1 on any broken or failed
    // reply, as the cases below expect.
    int Read(const std::vector<QByteArray>& datagrams)
    {
        Dump dump(datagrams);
        return m_Reader.ReadGatewayDump(dump.Fd());
    }
    // The status dialog's choice of default gateway, or an empty string when the dump fails.
    static QString Default(const std::vector<QByteArray>& datagrams)
    {
        Dump dump(datagrams);
        return wifistatusdialog::DefaultGatewayFrom(dump.Fd());
    }
    CConfigNetwork m_Reader;
};

TEST_F(RouteDump, TheLastGatewayOfTheNamedInterfaceInTheMainIpv4TableIsTaken)
{
    struct Case {
        const char* what;
        std::vector<Route> routes;
        const char* gateway;
    };
    const Case cases[] = {
        {"default route", {{AF_INET, RT_TABLE_MAIN, nullptr, "10.0.0.1", nullptr, Lo()}}, "10.0.0.1"},
        {"last route wins",
         {{AF_INET, RT_TABLE_MAIN, nullptr, "10.0.0.1", nullptr, Lo()},
          {AF_INET, RT_TABLE_MAIN, "172.16.0.0", "10.0.0.9", nullptr, Lo()}},
         "10.0.0.9"},
        {"gateway-less routes never clear it",
         {{AF_INET, RT_TABLE_MAIN, nullptr, "10.0.0.1", nullptr, Lo()},
          {AF_INET, RT_TABLE_MAIN, "10.0.0.0", nullptr, "10.0.0.5", Lo()}},
         "10.0.0.1"},
        {"IPv6, other tables and other interfaces are skipped",
         {{AF_INET6, RT_TABLE_MAIN, nullptr, "fe80::1", nullptr, Lo()},
          {AF_INET, RT_TABLE_LOCAL, nullptr, "10.0.0.2", nullptr, Lo()},
          {AF_INET, RT_TABLE_MAIN, nullptr, "10.0.0.3", nullptr, NO_INTERFACE},
          {AF_INET, RT_TABLE_MAIN, nullptr, "10.0.0.4", nullptr, 0}},
         "unchanged"},
    };
    for (const Case& c : cases) {
        // Reset per case, since a gateway taken in one case would otherwise satisfy the next.
        std::strcpy(m_Reader.gateway, "unchanged");
        QByteArray first;
        for (const Route& r : c.routes)
            first += RouteMessage(r);
        // All routes of a case travel in one datagram followed by a Done datagram. The result is 1
        // even in the last case, so 1 means the dump was read, not that a gateway was found.
        EXPECT_EQ(Read({first, Done()}), 1) << c.what;
        EXPECT_STREQ(m_Reader.gateway, c.gateway) << c.what;
    }
}

TEST_F(RouteDump, RepliesOverSeveralDatagramsAreCollectedUntilOneEndsTheDump)
{
    // Without the multi-part flag a reply is the whole dump.
    EXPECT_EQ(Read({RouteMessage({AF_INET, RT_TABLE_MAIN, nullptr, "10.0.0.1", nullptr, Lo()}, 0)}), 1);
    // A reply without the multi flag is complete on its own, with no Done needed.
    EXPECT_STREQ(m_Reader.gateway, "10.0.0.1");
    EXPECT_EQ(Read({RouteMessage({AF_INET, RT_TABLE_MAIN, nullptr, "10.0.0.2", nullptr, Lo()}),
                    RouteMessage({AF_INET, RT_TABLE_MAIN, nullptr, "10.0.0.3", nullptr, Lo()}), Done()}),
              1);
    EXPECT_STREQ(m_Reader.gateway, "10.0.0.3");
}

TEST_F(RouteDump, BrokenRepliesAndAnEmptyDumpFail)
{
    const QByteArray route = RouteMessage({AF_INET, RT_TABLE_MAIN, nullptr, "10.0.0.1", nullptr, Lo()});
    QByteArray longer = route;
    // The header claims 4 bytes more than the datagram carries.
    reinterpret_cast<nlmsghdr*>(longer.data())->nlmsg_len = static_cast<unsigned>(route.size() + 4);
    nlmsgerr err{};
    err.error = -EINVAL;
    // An NLMSG_ERROR reply carrying -EINVAL.
    const QByteArray error = Message(NLMSG_ERROR, 0, QByteArray(reinterpret_cast<const char*>(&err), sizeof err));
    struct Case {
        const char* what;
        std::vector<QByteArray> datagrams;
    };
    const Case cases[] = {
        {"first message longer than what arrived", {longer, Done()}},
        {"an error message", {error}},
        {"an error after routes", {route, error}},
        {"a datagram shorter than a header", {route, QByteArray(12, '\0')}},
        {"done with nothing before it", {Done()}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Read(c.datagrams), -1) << c.what;
        // Even with a good route before the failure the gateway stays "unchanged", so it is
        // written only after the whole dump has been read. Each failing dump also gives the status
        // dialog an empty result.
        EXPECT_STREQ(m_Reader.gateway, "unchanged") << c.what;
        EXPECT_EQ(Default(c.datagrams), QString()) << c.what;
    }
}

TEST_F(RouteDump, AFullBufferCutsTheDumpAndTheNextDatagramIsRefused)
{
    // 8192 bytes of routes fill the buffer; the datagram after them has no
    // room left and is refused rather than written past the end.
    const QByteArray route = RouteMessage({AF_INET, RT_TABLE_MAIN, nullptr, "10.0.0.1", nullptr, Lo()});
    // One route message is 44 bytes (16 header, 12 rtmsg, 8 gateway, 8 oif): 186 fit in 8184
    // bytes, then 8 zero bytes make the datagram exactly ROUTE_BUFFER_SIZE.
    QByteArray full;
    while (full.size() + route.size() <= ROUTE_BUFFER_SIZE)
        full += route;
    full += QByteArray(ROUTE_BUFFER_SIZE - full.size(), '\0');
    // The first header carries the multi flag, so the reader keeps receiving after the full buffer
    // and hits the refused datagram.
    reinterpret_cast<nlmsghdr*>(full.data())->nlmsg_flags = NLM_F_MULTI;
    EXPECT_EQ(Read({full, route, Done()}), -1);
}

TEST_F(RouteDump, TheStatusDialogTakesTheFirstDefaultRouteWithAGateway)
{
    EXPECT_EQ(Default({RouteMessage({AF_INET, RT_TABLE_MAIN, "10.1.0.0", "10.0.0.7", nullptr, Lo()}) +
                           RouteMessage({AF_INET, RT_TABLE_MAIN, nullptr, nullptr, nullptr, Lo()}) +
                           RouteMessage({AF_INET6, RT_TABLE_MAIN, nullptr, "fe80::1", nullptr, Lo()}) +
                           RouteMessage({AF_INET, RT_TABLE_LOCAL, nullptr, "10.0.0.8", nullptr, Lo()}) +
                           RouteMessage({AF_INET, RT_TABLE_MAIN, nullptr, "192.168.0.1", nullptr, NO_INTERFACE}) +
                           RouteMessage({AF_INET, RT_TABLE_MAIN, nullptr, "192.168.0.2", nullptr, Lo()}),
                       Done()}),
              QStringLiteral("192.168.0.1"));
    // A default route without a gateway and a non-default route with one give nothing.
    EXPECT_EQ(Default({RouteMessage({AF_INET, RT_TABLE_MAIN, nullptr, nullptr, nullptr, Lo()}) +
                           RouteMessage({AF_INET, RT_TABLE_MAIN, "10.1.0.0", "10.0.0.7", nullptr, Lo()}),
                       Done()}),
              QString());
}

TEST_F(RouteDump, AMessageTooShortForItsRouteHeaderIsSkipped)
{
    // A 4-byte body is too short for the 12-byte rtmsg; it is skipped, not failed, and the route
    // after it is still read.
    const QByteArray shortMessage = Message(RTM_NEWROUTE, NLM_F_MULTI, QByteArray(4, '\0'));
    EXPECT_EQ(Read({shortMessage + RouteMessage({AF_INET, RT_TABLE_MAIN, nullptr, "10.0.0.1", nullptr, Lo()}),
                    Done()}),
              1);
    EXPECT_STREQ(m_Reader.gateway, "10.0.0.1");
}

// ---- the interfaces file ------------------------------------------------------------

void WriteInterfaces(const QByteArray& text)
{
    // Written under the test root, creating the directories and truncating any earlier file.
    const QString file = tavo::path(QStringLiteral("/etc/network/interfaces"));
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

TEST(InterfacesFile, TheStaticStanzaGivesTheGatewayUntilALineEndsItsBody)
{
    struct Case {
        const char* what;
        const char* file;
        int result;
        const char* gateway;
    };
    // The cases show the rules: only eth0's "inet static" stanza counts, "gateway" needs exactly
    // one space before its value, a broadcast or empty line ends the body, network lines are
    // skipped, and even "#gateway" is taken. No matching stanza gives -1.
    const Case cases[] = {
        {"static with gateway",
         "auto eth0\niface eth0 inet static\n  address 10.0.0.5\n  netmask 255.0.0.0\n  gateway 10.0.0.1\n", 1,
         "10.0.0.1"},
        {"broadcast before the gateway ends the body",
         "iface eth0 inet static\naddress 10.0.0.5\nbroadcast 10.255.255.255\ngateway 10.0.0.1\n", 1, ""},
        {"a commented stanza line is skipped", "iface eth0 inet static # main port\ngateway 10.0.0.1\n", -1, ""},
        {"two blanks leave an empty second part", "iface eth0 inet static\ngateway  10.0.0.1\n", 1, ""},
        {"a tab is no separator", "iface eth0 inet static\ngateway\t10.0.0.1\n", 1, ""},
        {"gateway alone gives an empty value", "iface eth0 inet static\ngateway\n", 1, ""},
        {"a comment naming gateway is taken", "iface eth0 inet static\n#gateway 10.9.9.9\n", 1, "10.9.9.9"},
        {"network lines are skipped, an empty line ends the body",
         "iface eth0 inet static\nnetwork 10.0.0.0\ngateway 10.0.0.1\n\ngateway 10.0.0.2\n", 1, "10.0.0.1"},
        {"the other interface's stanza is not read",
         "iface wlan0 inet static\ngateway 10.0.0.7\n\niface eth0 inet static\naddress 10.0.0.5\n", 1, ""},
        {"dhcp stanza", "iface eth0 inet dhcp\ngateway 10.0.0.1\n", -1, ""},
        {"no stanza", "auto lo\niface lo inet loopback\n", -1, ""},
    };
    CConfigNetwork reader;
    reader.set_ifname("eth0");
    for (const Case& c : cases) {
        WriteInterfaces(c.file);
        // A fresh zeroed buffer per case, so an empty expectation means nothing was written.
        char gateway[CConfigNetwork::FIELD_SIZE] = {};
        EXPECT_EQ(reader.get_gateway_from_interfaces(gateway), c.result) << c.what;
        EXPECT_STREQ(gateway, c.gateway) << c.what;
    }
    QFile::remove(tavo::path(QStringLiteral("/etc/network/interfaces")));
    char gateway[CConfigNetwork::FIELD_SIZE] = {};
    // Without the file the read fails with -1.
    EXPECT_EQ(reader.get_gateway_from_interfaces(gateway), -1) << "no file";
}

TEST(InterfacesFile, ALongGatewayIsCutToTheField)
{
    CConfigNetwork reader;
    reader.set_ifname("eth0");
    WriteInterfaces("iface eth0 inet static\ngateway " + QByteArray(300, '1') + "\n");
    // The reader's own gateway field serves as the output; 300 digits come back as the first 127,
    // with room left for the terminator.
    EXPECT_EQ(reader.get_gateway_from_interfaces(reader.gateway), 1);
    EXPECT_EQ(std::string(reader.gateway), std::string(127, '1'));
}

TEST(SetIfname, ANameTooLongForTheIoctlIsRefusedNotCut)
{
    CConfigNetwork reader;
    reader.set_ifname("wlan0");
    EXPECT_STREQ(reader.ifname, "wlan0");
    reader.set_ifname("eth0_abcdefghijk");  // 16 characters: cut it would be another name
    // A name too long is refused by clearing ifname to empty, and a load with that empty name then
    // fails with a negative result.
    EXPECT_STREQ(reader.ifname, "");
    EXPECT_LT(reader.load_network_config(), 0);
    reader.set_ifname("abcdefghijklmno");  // 15 fit
    EXPECT_STREQ(reader.ifname, "abcdefghijklmno");
}

// ---- live addresses in a namespace of the test's own ----------------------------------------

class LiveNetwork : public NetNamespace
{
protected:
    void SetUp() override
    {
        NetNamespace::SetUp();
        // Default settings before each test, since tests change g_AppConfig's DHCP setting.
        g_AppConfig = settings_app();
    }
    void TearDown() override
    {
        CConfigNetwork::s_Ioctl = m_SystemIoctl;
        g_AppConfig = settings_app();
        NetNamespace::TearDown();
    }
    // Captured when the fixture is built, before any test replaces s_Ioctl; TearDown puts it back
    // so a stub never reaches a later test.
    CConfigNetwork::IfIoctl m_SystemIoctl = CConfigNetwork::s_Ioctl;
};

TEST_F(LiveNetwork, WlanReadsItsAddressesAndTheDefaultGateway)
{
    // With DHCP on, the gateway comes from the route dump rather than from the interfaces file.
    g_AppConfig.m_iNetDhcp = 1;
    CConfigNetwork reader;
    reader.set_ifname("wlan0");
    EXPECT_EQ(reader.load_network_config(), 1);
    // These are the addresses, mask, route and MAC that NetNamespace gave wlan0; the MAC is read
    // back in upper case.
    EXPECT_STREQ(reader.ip, "198.51.100.7");
    EXPECT_STREQ(reader.subnet, "255.255.255.0");
    EXPECT_STREQ(reader.gateway, "198.51.100.1");
    EXPECT_STREQ(reader.mac, "00:1A:2B:3C:4D:5E");
    char broadcast[CConfigNetwork::FIELD_SIZE] = {};
    EXPECT_EQ(reader.get_broadcast_addr(broadcast), 1);
    EXPECT_STREQ(broadcast, "0.0.0.0");  // added without a broadcast address

    // No route of eth0 carries a gateway.
    reader.set_ifname("eth0");
    EXPECT_EQ(reader.load_network_config(), 1);
    EXPECT_STREQ(reader.ip, "192.0.2.5");
    EXPECT_STREQ(reader.gateway, "0.0.0.0\t");
    // eth0 keeps the veth's own MAC, 17 characters long and different from wlan0's.
    EXPECT_EQ(std::strlen(reader.mac), 17u);
    EXPECT_STRNE(reader.mac, "00:1A:2B:3C:4D:5E");
}

TEST_F(LiveNetwork, AMissingInterfaceFailsAndKeepsTheLastMac)
{
    g_AppConfig.m_iNetDhcp = 1;
    CConfigNetwork reader;
    reader.set_ifname("wlan0");
    ASSERT_EQ(reader.load_network_config(), 1);
    reader.set_ifname("wlan9");
    // A missing interface gives -2 and clears ip and gateway, but the MAC from the earlier wlan0
    // load stays.
    EXPECT_EQ(reader.load_network_config(), -2);
    EXPECT_STREQ(reader.ip, "");
    EXPECT_STREQ(reader.gateway, "");
    EXPECT_STREQ(reader.mac, "00:1A:2B:3C:4D:5E");
    // With no address stored, get_ip_addr refuses a null buffer with -3.
    EXPECT_EQ(reader.get_ip_addr(nullptr), -3);
}

TEST_F(LiveNetwork, WithoutDhcpTheFileDecidesTheGateway)
{
    // With DHCP off, the gateway comes from the interfaces file's static stanza instead of the
    // route.
    g_AppConfig.m_iNetDhcp = 0;
    CConfigNetwork reader;
    reader.set_ifname("wlan0");
    WriteInterfaces("iface wlan0 inet static\naddress 198.51.100.7\ngateway 198.51.100.254\n");
    EXPECT_EQ(reader.load_network_config(), 1);
    EXPECT_STREQ(reader.gateway, "198.51.100.254");
    EXPECT_STREQ(reader.mac, "00:1A:2B:3C:4D:5E");

    // A dhcp stanza fails the load before the MAC is read.
    reader.set_ifname("eth0");
    WriteInterfaces("iface eth0 inet dhcp\n");
    // The address is read before the file fails the load, the gateway stays empty and the MAC left
    // by the wlan0 load remains.
    EXPECT_EQ(reader.load_network_config(), -1);
    EXPECT_STREQ(reader.ip, "192.0.2.5");
    EXPECT_STREQ(reader.gateway, "");
    EXPECT_STREQ(reader.mac, "00:1A:2B:3C:4D:5E");
    QFile::remove(tavo::path(QStringLiteral("/etc/network/interfaces")));
}

TEST_F(LiveNetwork, AFailingMaskReadEndsTheLoad)
{
    g_AppConfig.m_iNetDhcp = 1;
    CConfigNetwork reader;
    reader.set_ifname("wlan0");
    std::strcpy(reader.mac, "kept");
    // Fails only the netmask request with EIO and passes every other request to the real ioctl.
    CConfigNetwork::s_Ioctl = [](int fd, unsigned long request, ifreq* req) {
        if (request == SIOCGIFNETMASK) {
            errno = EIO;
            return -1;
        }
        return ioctl(fd, request, req);
    };
    // The address is read first; after the mask fails, subnet and gateway stay empty and the MAC
    // is never read, so "kept" survives.
    EXPECT_EQ(reader.load_network_config(), -2);
    EXPECT_STREQ(reader.ip, "198.51.100.7");
    EXPECT_STREQ(reader.subnet, "");
    EXPECT_STREQ(reader.gateway, "");
    EXPECT_STREQ(reader.mac, "kept");
}

TEST_F(LiveNetwork, TheStatusDialogShowsTheInterfaceItsAddressesAndTheGateway)
{
    struct Case {
        const char* ifname;
        int status;
        const char* line;
    };
    // Status 0 reads "down", 1 and 3 read "on"; an empty interface name falls back to wlan0.
    const Case cases[] = {{"wlan0", 0, "interface : wlan0 status : down"},
                          {"wlan0", 3, "interface : wlan0 status : on"},
                          {"", 1, "interface : wlan0 status : on"}};
    for (const Case& c : cases) {
        wifistatusdialog dialog(QString::fromLatin1(c.ifname), QStringLiteral("HomeNet"), c.status);
        auto text = [&](const char* label) { return dialog.findChild<QLabel*>(QString::fromLatin1(label))->text(); };
        EXPECT_EQ(text("ifnamelabel"), QString::fromLatin1(c.line));
        EXPECT_EQ(text("essidlabel"), QStringLiteral("essid : HomeNet"));
        EXPECT_EQ(text("ipaddrlabel"), QStringLiteral("ip addr : 198.51.100.7"));
        EXPECT_EQ(text("subnetlabel"), QStringLiteral("subnet mask : 255.255.255.0"));
        EXPECT_EQ(text("gwlabel"), QStringLiteral("gateway : 198.51.100.1"));
        EXPECT_EQ(text("maclabel"), QStringLiteral("mac addr : 00:1A:2B:3C:4D:5E"));
        // Every status dialog is modal, whatever its status value.
        EXPECT_TRUE(dialog.isModal());
    }
    // A missing interface keeps the form's address texts.
    wifistatusdialog missing(QStringLiteral("wlan7"), QString(), 1);
    // For a missing interface the form's own texts stay, which differ in case from the filled
    // ones.
    EXPECT_EQ(missing.findChild<QLabel*>(QStringLiteral("ipaddrlabel"))->text(), QStringLiteral("IP ADDR : -"));
    EXPECT_EQ(missing.findChild<QLabel*>(QStringLiteral("gwlabel"))->text(), QStringLiteral("GATEWAY : -"));
    EXPECT_EQ(missing.findChild<QLabel*>(QStringLiteral("maclabel"))->text(), QStringLiteral("mac addr : "));
}

}  // namespace
