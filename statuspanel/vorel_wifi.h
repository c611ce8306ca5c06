// vorel_wifi.h - the unit's Wi-Fi mode and the state of its wireless
// interface, read through the Wireless Tools library.
#ifndef TAVOLIN_STATUSPANEL_VOREL_WIFI_H
#define TAVOLIN_STATUSPANEL_VOREL_WIFI_H

// Logical path of the network mode file; its first line's second
// blank-separated part is "1" when the unit runs as an access point.
extern const char* const VOREL_NETWORK_MODE_FILE;   // "/etc/network/vorel_network.conf"

class vorel_wifi
{
public:
    vorel_wifi();

    // 0 when "wlan0" answers the wireless requests; -ENODEV (-19) when there
    // is no such interface, -EOPNOTSUPP (-95) when it has no wireless
    // extensions.
    int vorel_wifi_get_status();

    int m_iHotspot = 1;   // 1: the unit is a Wi-Fi access point
};

#endif  // TAVOLIN_STATUSPANEL_VOREL_WIFI_H
