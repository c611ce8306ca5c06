/*
 * Supplies the scanner that forwards each call directly to the wireless tools library, or to Qt's
 * interface lookup for the hardware address. It also holds the global pointer through which
 * WifiScanner() reaches whichever scanner is in use.
 */
#include "wifiscanner.h"

#include <QNetworkInterface>

namespace {

class CSystemWifiScanner : public CWifiScanner
{
public:
    int SocketsOpen() override { return iw_sockets_open(); }
    void SocketsClose(int skfd) override { iw_sockets_close(skfd); }
    void EnumDevices(int skfd, iw_enum_handler fn, char* args[], int count) override
    {
        iw_enum_devices(skfd, fn, args, count);
    }
    int GetRangeInfo(int skfd, const char* ifname, iwrange* range) override
    {
        return iw_get_range_info(skfd, ifname, range);
    }
    int Scan(int skfd, char* ifname, int we_version, wireless_scan_head* context) override
    {
        return iw_scan(skfd, ifname, we_version, context);
    }
    int GetBasicConfig(int skfd, const char* ifname, wireless_config* info) override
    {
        return iw_get_basic_config(skfd, ifname, info);
    }
    QString HardwareAddress(const QString& ifname) override
    {
        return QNetworkInterface::interfaceFromName(ifname).hardwareAddress();
    }
};

// A static instance, and the pointer starts at it, so WifiScanner() has an object to return before
// any SetWifiScanner call.
CSystemWifiScanner g_SystemWifiScanner;
CWifiScanner* g_pWifiScanner = &g_SystemWifiScanner;

}  // namespace

CWifiScanner& WifiScanner()
{
    return *g_pWifiScanner;
}

void SetWifiScanner(CWifiScanner* scanner)
{
    // Passing nullptr puts the system scanner back rather than leaving the pointer null.
    g_pWifiScanner = scanner != nullptr ? scanner : &g_SystemWifiScanner;
}
