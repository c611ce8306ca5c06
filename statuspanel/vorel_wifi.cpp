#include "vorel_wifi.h"

#include "status_path.h"

#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <iwlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

const char* const VOREL_NETWORK_MODE_FILE = "/etc/network/vorel_network.conf";

// The interface the status is read from.
static char wifi_ifname[128];

vorel_wifi::vorel_wifi()
{
    QFile file(statusPanelPath(QString::fromLatin1(VOREL_NETWORK_MODE_FILE)));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    const QString line = QTextStream(&file).readLine();
    if (line.isEmpty())
        return;
    // A line with one part has no second part: that is not "1" either.
    const QStringList parts = line.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    m_iHotspot = (parts.size() > 1 && parts.at(1) == QLatin1String("1")) ? 1 : 0;
}

namespace {

// What iwconfig asks of an interface beyond its basic configuration. The
// answers are not kept: a request that fails only means the driver does not
// support it.
void readWirelessSettings(int skfd, const char* ifname)
{
    iwrange range;
    const bool hasRange = iw_get_range_info(skfd, ifname, &range) >= 0;

    struct iwreq wrq;
    const int requests[] = {SIOCGIWAP, SIOCGIWRATE, SIOCGIWPOWER};
    for (int request : requests) {
        std::memset(&wrq, 0, sizeof wrq);
        iw_get_ext(skfd, ifname, request, &wrq);
    }

    iwstats stats;
    iw_get_stats(skfd, ifname, &stats, &range, hasRange ? 1 : 0);

    char nickname[IW_ESSID_MAX_SIZE + 2] = {};
    std::memset(&wrq, 0, sizeof wrq);
    wrq.u.essid.pointer = nickname;
    wrq.u.essid.length = IW_ESSID_MAX_SIZE + 1;
    iw_get_ext(skfd, ifname, SIOCGIWNICKN, &wrq);

    const int more[] = {SIOCGIWTXPOW, SIOCGIWSENS, SIOCGIWRETRY, SIOCGIWRTS, SIOCGIWFRAG};
    for (int request : more) {
        std::memset(&wrq, 0, sizeof wrq);
        iw_get_ext(skfd, ifname, request, &wrq);
    }
}

}  // namespace

int vorel_wifi::vorel_wifi_get_status()
{
    std::snprintf(wifi_ifname, sizeof wifi_ifname, "%s", "wlan0");
    // The kernel takes at most IFNAMSIZ - 1 characters of a name.
    char ifname[IFNAMSIZ] = {};
    std::memcpy(ifname, wifi_ifname, strnlen(wifi_ifname, sizeof ifname - 1));

    const int skfd = iw_sockets_open();
    if (skfd < 0)
        return -errno;

    wireless_config config;
    std::memset(&config, 0, sizeof config);
    int result = 0;
    if (iw_get_basic_config(skfd, ifname, &config) < 0) {
        // Tell a missing interface from one that is not wireless.
        struct ifreq ifr;
        std::memset(&ifr, 0, sizeof ifr);
        std::memcpy(ifr.ifr_name, ifname, sizeof ifname);
        result = ioctl(skfd, SIOCGIFFLAGS, &ifr) < 0 ? -ENODEV : -EOPNOTSUPP;
    } else {
        readWirelessSettings(skfd, ifname);
    }
    iw_sockets_close(skfd);
    return result;
}
