/*
 * Reads the live IPv4 address, netmask, broadcast and MAC of the interface named in ifname, and
 * its gateway, and keeps them as text in fixed 128-byte fields. Each address read opens a socket
 * of its own and runs one interface request through the replaceable s_Ioctl pointer. The gateway
 * comes either from a netlink route dump, where load_route keeps matching routes, or from the
 * interface's static stanza in the interfaces file. load_network_config clears the address fields
 * and then fills ip, subnet, gateway and mac in that order, stopping at the first negative result.
 * IsAvailableIP is a check on characters only, with no sockets.
 */
#include "cconfignetwork.h"

#include <arpa/inet.h>
#include <linux/netlink.h>
#include <net/ethernet.h>
#include <netinet/ether.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDebug>
#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <cstring>

#include "settings_app.h"
#include "tavo_path.h"
#include "ukt_adaptor_stanza.h"

// The one shared instance; its fields keep their text between loads until init_vars or the next
// reader overwrites them.
CConfigNetwork g_ConfigNetwork;

namespace {

// The default for s_Ioctl, which passes the call unchanged to the C library.
int SystemIoctl(int fd, unsigned long request, ifreq* req)
{
    return ioctl(fd, request, req);
}

// Copies `text` into a field, cut to what the field holds.
void CopyField(char* dest, const char* text)
{
    // The destination must hold at least FIELD_SIZE bytes; snprintf always terminates, so a
    // 200-character text keeps its first 127 characters.
    std::snprintf(dest, CConfigNetwork::FIELD_SIZE, "%s", text);
}

// The value of a stanza body line: the text between its first and second
// blank; empty when the line has no second part.
QString StanzaValue(const QString& line)
{
    const QStringList parts = line.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    return parts.size() > 1 ? parts.at(1) : QString();
}

}  // namespace

CConfigNetwork::IfIoctl CConfigNetwork::s_Ioctl = SystemIoctl;

bool IsAvailableIP(const char* text)
{
    if (text == nullptr)
        return false;
    const size_t len = std::strlen(text);
    if (len < 7 || len > 15) {
        qDebug("[APP][ERROR]%s: len is to short or long", __func__);
        return false;
    }
    int digits = 0;
    int dots = 0;
    for (size_t i = 0; i < len; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            if (++digits > 3)
                return false;
        } else if (c == '.') {
            // A dot resets the run, so the three-digit limit applies to each group.
            digits = 0;
            ++dots;
        } else {
            return false;
        }
    }
    return dots == 3;
}

CConfigNetwork::CConfigNetwork()
{
    // Every field starts as an empty terminated string, so ifname reads as empty before
    // set_ifname.
    std::memset(ip, 0, sizeof ip);
    std::memset(subnet, 0, sizeof subnet);
    std::memset(gateway, 0, sizeof gateway);
    std::memset(spare1, 0, sizeof spare1);
    std::memset(spare2, 0, sizeof spare2);
    std::memset(mac, 0, sizeof mac);
    std::memset(ifname, 0, sizeof ifname);
}

void CConfigNetwork::set_ifname(const char* name)
{
    // Cleared first, so a null or refused name never leaves the previous interface's name in
    // place.
    std::memset(ifname, 0, sizeof ifname);
    if (name == nullptr)
        return;
    if (std::strlen(name) >= IFNAMSIZ) {
        qDebug("[APP][ERROR]%s: interface name too long: %s", __func__, name);
        return;
    }
    std::strcpy(ifname, name);
}

void CConfigNetwork::init_vars()
{
    // Only the address fields are cleared; mac and ifname stay, and mac is rewritten at the end of
    // a successful load.
    std::memset(ip, 0, sizeof ip);
    std::memset(subnet, 0, sizeof subnet);
    std::memset(gateway, 0, sizeof gateway);
    std::memset(spare1, 0, sizeof spare1);
    std::memset(spare2, 0, sizeof spare2);
}

namespace {

// One interface request on a socket of its own. 1 with `req` filled; -1 when
// the socket could not be opened, -2 when the ioctl failed (both logged with
// the reader's own texts).
int InterfaceRequest(const char* ifname, unsigned long request, ifreq* req, const char* function,
                     const char* ioctlFailure)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        qDebug("[APP][ERROR]%s: FAILED to create socket! %d", function, fd);
        return -1;
    }
    std::memset(req, 0, sizeof *req);
    // The request was zeroed just before, and at most IFNAMSIZ-1 bytes are copied, so the name
    // stays terminated.
    std::strncpy(req->ifr_name, ifname, IFNAMSIZ - 1);
    if (CConfigNetwork::s_Ioctl(fd, request, req) < 0) {
        qDebug("[APP][ERROR]%s: %s", function, ioctlFailure);
        // The socket is closed on both the failure and the success path.
        close(fd);
        return -2;
    }
    close(fd);
    return 1;
}

void InetText(const sockaddr& address, char* dest)
{
    // The ioctl result is read as an IPv4 address; inet_ntoa's text is copied at once into the
    // field.
    const auto* in = reinterpret_cast<const sockaddr_in*>(&address);
    CopyField(dest, inet_ntoa(in->sin_addr));
}

}  // namespace

int CConfigNetwork::get_ip_addr(char* dest)
{
    if (dest == nullptr) {
        qDebug("[APP][ERROR]%s: argument is null", __func__);
        return -3;
    }
    ifreq req;
    // The results are -3 for a null destination, -1 or -2 passed on from InterfaceRequest, and 1
    // on success.
    const int result = InterfaceRequest(ifname, SIOCGIFADDR, &req, __func__, "FAILED to get ip ioctl()");
    if (result < 0)
        return result;
    InetText(req.ifr_addr, dest);
    return 1;
}

int CConfigNetwork::get_subnet_addr(char* dest)
{
    ifreq req;
    const int result = InterfaceRequest(ifname, SIOCGIFNETMASK, &req, __func__, "FAILED to get ip subnet()");
    if (result < 0)
        return result;
    InetText(req.ifr_netmask, dest);
    return 1;
}

int CConfigNetwork::get_broadcast_addr(char* dest)
{
    ifreq req;
    // Unlike the other readers, a failure here comes back as 0, not as the negative code.
    if (InterfaceRequest(ifname, SIOCGIFBRDADDR, &req, __func__, "FAILED to get ip broadcast") < 0)
        return 0;
    InetText(req.ifr_broadaddr, dest);
    return 1;
}

int CConfigNetwork::get_mac_addr(char* dest)
{
    ifreq req;
    const int result = InterfaceRequest(ifname, SIOCGIFHWADDR, &req, __func__, "FAILED to get ip getmac");
    if (result < 0)
        return result;
    ether_addr address;
    // Only the first ETH_ALEN (6) bytes of the hardware address are taken.
    std::memcpy(address.ether_addr_octet, req.ifr_hwaddr.sa_data, ETH_ALEN);
    // ether_ntoa drops leading zeros and writes lower case; the panel shows
    // two upper-case digits per octet.
    char accumulator[FIELD_SIZE] = {};
    char parts[32];
    std::snprintf(parts, sizeof parts, "%s", ether_ntoa(&address));
    char* save = nullptr;
    // Example: ether_ntoa gives "0:1a:2b:3:4c:5d"; each part is read as hex and written as
    // "%02X:", which builds "00:1A:2B:03:4C:5D:".
    for (char* part = strtok_r(parts, ":", &save); part != nullptr; part = strtok_r(nullptr, ":", &save)) {
        unsigned int value = 0;
        std::sscanf(part, "%x", &value);
        char pair[8];
        std::snprintf(pair, sizeof pair, "%02X:", value & 0xFF);
        std::strncat(accumulator, pair, sizeof accumulator - 1 - std::strlen(accumulator));
    }
    const size_t len = std::strlen(accumulator);
    // Drops the trailing colon; the 17 characters and the terminator fit the 18 bytes written to
    // dest.
    if (len > 0)
        accumulator[len - 1] = '\0';
    std::snprintf(dest, 18, "%s", accumulator);
    return 1;
}

// The argument is ignored: the result always goes to the gateway member. Returns -1 when the
// socket or the request fails, otherwise ReadGatewayDump's result.
int CConfigNetwork::get_gateway_addr(char* unused)
{
    (void)unused;
    // Stays when no route of the interface carries a gateway.
    CopyField(gateway, "0.0.0.0\t");
    const int sockFd = socket(AF_NETLINK, SOCK_DGRAM, NETLINK_ROUTE);
    if (sockFd < 0) {
        std::perror("Socket Creation: ");
        return -1;
    }
    char buffer[ROUTE_BUFFER_SIZE];
    if (!SendRouteRequest(sockFd, buffer, getpid())) {
        std::printf("Write To Socket Failed...\n");
        std::fflush(stdout);
        close(sockFd);
        return -1;
    }
    const int result = ReadGatewayDump(sockFd);
    close(sockFd);
    return result;
}

int CConfigNetwork::ReadGatewayDump(int sockFd)
{
    // Aligned for nlmsghdr, so WalkRoutes can read the buffer as netlink headers.
    alignas(nlmsghdr) char buffer[ROUTE_BUFFER_SIZE];
    std::memset(buffer, 0, sizeof buffer);
    const int len = readNlSock(sockFd, buffer, 0, getpid());
    if (len < 0)
        return -1;
    if (len <= 15) {
        // Only the done message came: there is no table to read.
        std::perror("Error in recieved packet");
        std::printf("Read From Socket Failed...\n");
        std::fflush(stdout);
        return -1;
    }
    // The callback always returns true. Each route that matches the interface and carries a
    // gateway overwrites the field, so the last such route is the one kept.
    WalkRoutes(buffer, len, [this](const route_info& route) {
        load_route(route);
        return true;
    });
    return 1;
}

void CConfigNetwork::load_route(const route_info& route)
{
    qDebug("[APP][INFO]%s: IFNAME %s\t", __func__, route.ifName);
    // Routes of other interfaces are logged and skipped, leaving the gateway as it was.
    if (std::strncmp(route.ifName, ifname, IF_NAMESIZE) != 0) {
        qDebug("[APP][ERROR]%s:  %s is not same %s ", __func__, route.ifName, ifname);
        return;
    }
    // Room for the longest dotted address plus a tab, matching the "*.*.*.*\t" shown for zero
    // addresses.
    char text[INET_ADDRSTRLEN + 2];
    if (route.dstAddr.s_addr == 0)
        std::snprintf(text, sizeof text, "*.*.*.*\t");
    else
        AddressText(route.dstAddr, text, sizeof text);
    qDebug("[APP][INFO]%s: %s\t", __func__, text);
    // Only the gateway is stored; the destination and source are just logged.
    if (route.gateWay.s_addr != 0)
        AddressText(route.gateWay, gateway, FIELD_SIZE);
    qDebug("[APP][INFO]%s: GATEWAY : %s\t", __func__, gateway);
    if (route.srcAddr.s_addr == 0)
        std::snprintf(text, sizeof text, "*.*.*.*\t");
    else
        AddressText(route.srcAddr, text, sizeof text);
    qDebug("[APP][INFO]%s: SRC IP : %s\t", __func__, text);
}

int CConfigNetwork::get_gateway_from_interfaces(char* dest)
{
    QFile file(tavo::path(QStringLiteral("/etc/network/interfaces")));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    QTextStream in(&file);
    QString line;
    if (!NextAdaptorStanzaLine(in, QString::fromLocal8Bit(ifname), &line))
        return -1;
    qDebug("[APP][INFO]%s:  Start Parsing %s", __func__, ifname);
    // A stanza line without "static" ends the read with -1, so no gateway is taken from it.
    if (!line.contains(QLatin1String("static")))
        return -1;
    while (!in.atEnd()) {
        line = in.readLine().trimmed();
        if (line.isEmpty())
            break;
        const QByteArray value = StanzaValue(line).toLocal8Bit();
        // The tests match substrings in this order, so the first one that fits wins: a "hwaddress"
        // line counts as an address line. Address and netmask are only logged; only the gateway
        // goes to dest.
        if (line.contains(QLatin1String("address"))) {
            qDebug("[APP][INFO]%s:  IP : %s", __func__, value.constData());
        } else if (line.contains(QLatin1String("netmask"))) {
            qDebug("[APP][INFO]%s:  netmask : %s", __func__, value.constData());
        } else if (line.contains(QLatin1String("network"))) {
            continue;
        } else if (line.contains(QLatin1String("gateway"))) {
            qDebug("[APP][INFO]%s:  gateway : %s", __func__, value.constData());
            CopyField(dest, value.constData());
        } else {
            // Any other keyword ends the scan, so a gateway line that comes after, for example, a
            // dns line is never reached.
            break;
        }
    }
    // Returns 1 even when the stanza has no gateway line; dest then keeps what it held.
    return 1;
}

int CConfigNetwork::load_network_config()
{
    init_vars();
    int result = get_ip_addr(ip);
    if (result < 0)
        return result;
    result = get_subnet_addr(subnet);
    if (result < 0)
        return result;
    // Only NETDHCP 1 reads the routing table; every other value reads the interfaces file. The
    // broadcast address is not part of a load.
    if (g_AppConfig.m_iNetDhcp == 1)
        result = get_gateway_addr(gateway);
    else
        result = get_gateway_from_interfaces(gateway);
    if (result < 0)
        return result;
    return get_mac_addr(mac);
}
