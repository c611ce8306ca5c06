// The parser's network records: what the get-interface-settings reply
// carries and what the first maintenance tick queues as a network job.
#include "job_parser.h"
#include "job_parser_network.h"

#include "job_parser_globals.h"
#include "main_window.h"
#include "print_job.h"
#include "print_job_worker.h"
#include "settings_app.h"

#include <QDebug>
#include <QHostAddress>
#include <QNetworkAddressEntry>
#include <QNetworkInterface>
#include <QStringList>

#include <cstring>
#include <vector>

#include <arpa/inet.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Room for one route dump; receiveRouteDump stops once the buffer holds this many bytes, so a
// larger routing table is read only in part.
const int kRouteBufferSize = 8192;

// Takes an IPv4 address in network byte order, as route attributes carry it, and gives its dotted
// text; if inet_ntop fails the zeroed buffer yields an empty string.
QString dotted(quint32 networkOrder)
{
    char text[INET_ADDRSTRLEN] = {0};
    inet_ntop(AF_INET, &networkOrder, text, sizeof(text));
    return QString::fromLatin1(text);
}

// Fills the three address texts of the interface record.
void setAddresses(_Interface_Settings_ &rec, const QString &ip, const QString &mask, const QString &gw)
{
    // Each text is converted to UTF-8 and cut by SetFieldText to fit its fixed field together with
    // the NUL.
    SetFieldText(rec.IpAddress, ip.toUtf8());
    SetFieldText(rec.SubnetMask, mask.toUtf8());
    SetFieldText(rec.Gateway, gw.toUtf8());
}

// Receives a route dump into buf; the number of bytes, or 0 on any failure.
// The bytes are only kept here: each datagram's first header is copied out
// to be read, wherever it lies.
int receiveRouteDump(int fd, char *buf)
{
    // Datagrams are appended one after another, so total is also the offset where the next one
    // lands.
    int total = 0;
    for (;;) {
        // A full buffer ends the read with what it holds, even if the kernel has more datagrams
        // queued.
        if (total >= kRouteBufferSize)
            return total;
        // Each recv takes one datagram into the free rest of the buffer; on this datagram socket a
        // longer one is cut to that rest.
        const ssize_t n = recv(fd, buf + total, size_t(kRouteBufferSize - total), 0);
        // A failed recv, an end of stream or a reply shorter than one header makes the whole dump
        // count as empty.
        if (n < ssize_t(sizeof(struct nlmsghdr)))
            return 0;
        struct nlmsghdr h;
        // Copied out because buf + total need not be aligned for an nlmsghdr.
        std::memcpy(&h, buf + total, sizeof(h));
        // Only each datagram's first message is checked: a length that does not fit the bytes
        // received, or a kernel error reply, discards everything received so far.
        if (!NLMSG_OK(&h, static_cast<unsigned>(n)) || h.nlmsg_type == NLMSG_ERROR)
            return 0;
        // The done message ends the dump, and its datagram is not counted in total.
        if (h.nlmsg_type == NLMSG_DONE)
            return total;
        total += int(n);
        // A reply without the multi flag is complete in itself, so no more datagrams are awaited.
        if (!(h.nlmsg_flags & NLM_F_MULTI))
            return total;
    }
}

}  // namespace

// Attributes the message lacks leave their fields untouched, so callers zero info first; messages
// of another family or table leave info unchanged.
void parseRoutes(const struct nlmsghdr *message, route_info *info)
{
    const struct rtmsg *rt = static_cast<const struct rtmsg *>(NLMSG_DATA(message));
    if (rt->rtm_family != AF_INET || rt->rtm_table != RT_TABLE_MAIN)
        return;
    // RTA_OK and RTA_NEXT shrink length as they go, so the walk stops at the message's end or at
    // an attribute whose length does not fit.
    int length = int(RTM_PAYLOAD(message));
    for (const struct rtattr *a = RTM_RTA(rt); RTA_OK(a, length); a = RTA_NEXT(a, length)) {
        const void *data = RTA_DATA(a);
        const size_t size = RTA_PAYLOAD(a);
        switch (a->rta_type) {
        case RTA_DST:
            // Attributes shorter than an IPv4 address are ignored; the four bytes are kept in
            // network order.
            if (size >= 4)
                std::memcpy(&info->dstAddr, data, 4);
            break;
        case RTA_GATEWAY:
            if (size >= 4)
                std::memcpy(&info->gateWay, data, 4);
            break;
        case RTA_PREFSRC:
            if (size >= 4)
                std::memcpy(&info->srcAddr, data, 4);
            break;
        case RTA_OIF:
            if (size >= 4) {
                // The output interface comes as an index; if_indextoname turns it into a name, and
                // when the index names no interface ifName stays as it was.
                int index;
                std::memcpy(&index, data, 4);
                char name[IF_NAMESIZE] = {0};
                // At most 15 bytes are copied, so the last byte of the 16-byte ifName keeps the
                // zero the caller set.
                if (if_indextoname(unsigned(index), name))
                    std::memcpy(info->ifName, name, sizeof(info->ifName) - 1);
            }
            break;
        default:
            break;
        }
    }
}

QString DefaultGatewayOfDump(const char *dump, int length)
{
    // The messages are read in place: from a copy aligned as their headers
    // (on 32-bit ARM a misaligned header's words may fault or read wrong).
    unsigned left = length > 0 ? unsigned(length) : 0u;
    // The copy is rounded up to whole headers and zero-filled: 100 bytes with a 16-byte header
    // take 7 elements, 112 bytes.
    std::vector<struct nlmsghdr> aligned((left + sizeof(struct nlmsghdr) - 1) / sizeof(struct nlmsghdr));
    if (left > 0)
        std::memcpy(aligned.data(), dump, left);
    // NLMSG_OK stops when less than a header remains or a message claims more than is left;
    // NLMSG_NEXT steps by the aligned length and lowers left.
    for (const struct nlmsghdr *h = aligned.data(); NLMSG_OK(h, left); h = NLMSG_NEXT(h, left)) {
        if (h->nlmsg_type == NLMSG_DONE)
            break;
        // Other message types, and messages too short to hold an rtmsg, are skipped before
        // NLMSG_DATA is read as one.
        if (h->nlmsg_type != RTM_NEWROUTE || h->nlmsg_len < NLMSG_LENGTH(sizeof(struct rtmsg)))
            continue;
        // A route to 10.0.0.0/8 has "0.0.0.0" in its text too: only a
        // destination prefix of length 0 makes a route the default one.
        const struct rtmsg *rt = static_cast<const struct rtmsg *>(NLMSG_DATA(h));
        if (rt->rtm_family != AF_INET || rt->rtm_table != RT_TABLE_MAIN || rt->rtm_dst_len != 0)
            continue;
        route_info info;
        // Zeroed so that a route without a gateway attribute reads as gateway 0 and the search
        // moves on to the next route.
        std::memset(&info, 0, sizeof(info));
        parseRoutes(h, &info);
        if (info.gateWay != 0)
            return dotted(info.gateWay);
    }
    // Empty when no IPv4 main-table default route carries a gateway.
    return QString();
}

QString DefaultGateway()
{
    // A datagram netlink socket to the kernel's routing; without it the gateway is reported as
    // empty.
    const int fd = socket(AF_NETLINK, SOCK_DGRAM, NETLINK_ROUTE);
    if (fd < 0)
        return QString();

    struct {
        struct nlmsghdr header;
        struct rtmsg route;
    } req;
    // The zeroed rtmsg leaves the family unspecified, so the kernel dumps routes of every family;
    // DefaultGatewayOfDump keeps only IPv4 ones.
    std::memset(&req, 0, sizeof(req));
    req.header.nlmsg_len = NLMSG_LENGTH(sizeof(struct rtmsg));
    req.header.nlmsg_type = RTM_GETROUTE;
    req.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    req.header.nlmsg_seq = 0;
    req.header.nlmsg_pid = static_cast<__u32>(getpid());

    // Each caller its own buffer: the USB parser asks from its own thread.
    char buf[kRouteBufferSize];
    QString gateway;
    // When send fails, nothing is read and the empty gateway is returned; the socket is closed on
    // both paths.
    if (send(fd, &req, req.header.nlmsg_len, 0) >= 0) {
        std::memset(buf, 0, sizeof(buf));
        const int length = receiveRouteDump(fd, buf);
        gateway = DefaultGatewayOfDump(buf, length);
    }
    close(fd);
    return gateway;
}

bool getnetworkinfo(const QString &ifname, char address[16], char mask[16], char gateway[16])
{
    const char *const fn = "getnetworkinfo";
    if (ifname.isEmpty()) {
        qDebug("[RIR][ERROR]%s:  Unknown ifname : %s", fn, qPrintable(ifname));
        return false;
    }
    // An unknown name gives an interface without address entries, so the call returns false
    // without touching the outputs.
    const QList<QNetworkAddressEntry> entries = QNetworkInterface::interfaceFromName(ifname).addressEntries();
    qDebug("[RIR][INFO]%s:  if interface entries count = %d", fn, entries.size());
    if (entries.isEmpty())
        return false;
    // Only the first entry is used, whichever address family it has.
    const QByteArray ip = entries.first().ip().toString().toUtf8();
    const QByteArray netmask = entries.first().netmask().toString().toUtf8();
    // The gateway comes from the main table's default route, whatever interface that route leaves
    // by, not from ifname.
    const QByteArray gw = DefaultGateway().toUtf8();
    qDebug("[RIR][INFO]%s:  ip address %s ", fn, ip.constData());
    qDebug("[RIR][INFO]%s:  subnet address %s ", fn, netmask.constData());
    qDebug("[RIR][INFO]%s:  gateway address %s ", fn, gw.constData());
    // Texts longer than a field (an IPv6 address) are cut to fit with their NUL.
    SetFieldText(*reinterpret_cast<char(*)[16]>(address), ip);
    SetFieldText(*reinterpret_cast<char(*)[16]>(mask), netmask);
    SetFieldText(*reinterpret_cast<char(*)[16]>(gateway), gw);
    return true;
}

int getmacaddr(const QString &ifname, quint8 mac[6])
{
    const char *const fn = "getmacaddr";
    if (ifname.isEmpty()) {
        qDebug("[RIR][ERROR]%s:  Unknown ifname : %s", fn, qPrintable(ifname));
        return 0;
    }
    // An unknown interface gives an empty hardware address, which splits into one part and makes
    // MacFromText return 0.
    return MacFromText(ifname, QNetworkInterface::interfaceFromName(ifname).hardwareAddress(), mac);
}

int MacFromText(const QString &ifname, const QString &text, quint8 mac[6])
{
    const char *const fn = "getmacaddr";
    // For example "00:1A:2B:3C:4D:5E" splits into six parts; any other count is refused.
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 6) {
        qDebug("[RIR][ERROR]%s: ifname %s, MAC Addr is invalid %s : strMacList Count = %d", fn,
               qPrintable(ifname), qPrintable(text), parts.size());
        return 0;
    }
    for (int i = 0; i < 6; ++i)
        mac[i] = quint8(parts.at(i).toUInt(nullptr, 16));
    qDebug("[RIR][INFO]%s:  mac address %s == %02X:%02X:%02X:%02X:%02X:%02X", fn, qPrintable(text), mac[0],
           mac[1], mac[2], mac[3], mac[4], mac[5]);
    return 1;
}

void CJobParser::update_network_config()
{
    const char *const fn = "update_network_config";
    // The keys as they stand now: another channel's thread may change them
    // meanwhile, and the address look-ups below are not made under the lock.
    struct {
        int adaptor, dhcp, wifiEnabled, wifiSecurity, wifiOption;
        QString ip, subnet, gateway, ssid, passphrase;
    } s;
    {
        std::lock_guard<std::recursive_mutex> store(settings_app::StoreLock());
        const settings_app &app = g_AppConfig;
        s = {app.m_iNetworkAdaptor, app.m_iNetDhcp, app.m_iWifiEnabled, app.m_iWifiSecurity,
             app.m_iWifiOption1, app.m_strClientIp, app.m_strClientSubnet, app.m_strClientGateway,
             app.m_strWifiSsid, app.m_strWifiPasswd};
    }
    // The record is written in place, so fields not set below keep whatever they held before.
    _Interface_Settings_ &rec = m_IfSettings;
    _Interface_WiFi_Extra_Settings_ wifi;
    // The Wi-Fi record is built in a zeroed local copy and assigned whole to m_WiFiSettings at the
    // end.
    std::memset(&wifi, 0, sizeof(wifi));

    rec.IfaceSelected = quint8(s.adaptor);
    rec.Dhcp = quint8(s.dhcp);
    // The record may still hold what a command 12 sent; the reply carries
    // zeros where it defines nothing.
    std::memset(rec.Reserved50, 0, sizeof(rec.Reserved50));
    qDebug("[RIR][INFO]%s:  Adapter is %d, dhcp %d", fn, rec.IfaceSelected, rec.Dhcp);

    const bool accessPoint = GetWiFiAPMode();
    wifi.Enabled = quint8(s.wifiEnabled);
    wifi.WiFiMode = accessPoint ? WIFI_MODE_ACCESS_POINT : WIFI_MODE_STATION;

    const QString none = QStringLiteral("0.0.0.0");
    // With no interface selected, every address text is all zeros.
    if (rec.IfaceSelected == IFACE_NONE) {
        setAddresses(rec, none, none, none);
    } else if (rec.IfaceSelected == IFACE_WIFI && accessPoint) {
        // In access-point mode the Wi-Fi side reports fixed address texts instead of looking any
        // up.
        setAddresses(rec, QStringLiteral("192.168.2.1"), QStringLiteral("255.255.255.0"), none);
    } else {
        // Any selection other than Ethernet that reaches here reads wlan0.
        const QString ifname = rec.IfaceSelected == IFACE_ETHERNET ? QStringLiteral("eth0")
                                                                   : QStringLiteral("wlan0");
        // Only a dhcp value of 1 reads live addresses; if that look-up fails, the record keeps its
        // earlier address texts. Any other value reports the stored static texts.
        if (s.dhcp == 1)
            getnetworkinfo(ifname, rec.IpAddress, rec.SubnetMask, rec.Gateway);
        else
            setAddresses(rec, s.ip, s.subnet, s.gateway);
    }

    // MacFromText leaves mac as it was on failure, so the field is zeroed here instead.
    if (!getmacaddr(QStringLiteral("eth0"), rec.EthMac)) {
        qDebug("[RIR]%s: eth0 mac can not found!", fn);
        std::memset(rec.EthMac, 0, sizeof(rec.EthMac));
    }
    if (!getmacaddr(QStringLiteral("wlan0"), rec.WifiMac)) {
        qDebug("[RIR]%s: wifi mac can not found!", fn);
        std::memset(rec.WifiMac, 0, sizeof(rec.WifiMac));
    }
    // The status byte comes from the Wi-Fi counter only when Wi-Fi is selected, else from the
    // interface one.
    rec.SettingStatus = quint8(rec.IfaceSelected == IFACE_WIFI ? g_iWiFiSettingStatus.load()
                                                               : g_iIfSettingStatus.load());

    wifi.WiFiSecurity = quint8(s.wifiSecurity);
    wifi.WiFiOption = quint8(s.wifiOption);
    SetFieldText(wifi.WiFiSsid, s.ssid.toUtf8());
    SetFieldText(wifi.WiFiPassword, s.passphrase.toUtf8());
    qDebug("[RIR][INFO]%s: Iface: %d WiFiStatus: Mode %d Enabled %d", fn, rec.IfaceSelected, wifi.WiFiMode,
           wifi.Enabled);
    m_WiFiSettings = wifi;
}

void CJobParser::init_network()
{
    qDebug("[RIR][INFO]%s: init_network START", "init_network");
    update_network_config();
    // Without a job manager the records are still refreshed but no network job is queued.
    if (g_PrintJobMgr)
        g_PrintJobMgr->PutJob(new CPrintJob(&m_IfSettings, &m_WiFiSettings));
    // The manager's pointer is logged in hex, cut to 32 bits.
    qDebug("[RIR][INFO]%s: init_network END %X", "init_network",
           static_cast<unsigned>(reinterpret_cast<quintptr>(g_PrintJobMgr)));
}
