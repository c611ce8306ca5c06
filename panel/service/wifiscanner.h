// wifiscanner.h - what the Wi-Fi dialog asks of the system: the wireless
// tools library's socket, device list, range, scan and basic configuration,
// and the hardware address of the Wi-Fi interface. The dialog keeps every
// rule about what it does with the answers; a test puts a scanner of its own
// in place of the system's with SetWifiScanner.
#ifndef TAVOLIN_WIFISCANNER_H
#define TAVOLIN_WIFISCANNER_H

#include <iwlib.h>

#include <QString>

class CWifiScanner
{
public:
    virtual ~CWifiScanner() = default;

    virtual int SocketsOpen() = 0;
    virtual void SocketsClose(int skfd) = 0;
    virtual void EnumDevices(int skfd, iw_enum_handler fn, char* args[], int count) = 0;
    virtual int GetRangeInfo(int skfd, const char* ifname, iwrange* range) = 0;
    // Fills `context->result` with a list of malloc'ed records, which the
    // caller frees; a failure returns a negative value and leaves errno.
    virtual int Scan(int skfd, char* ifname, int we_version, wireless_scan_head* context) = 0;
    virtual int GetBasicConfig(int skfd, const char* ifname, wireless_config* info) = 0;
    // Six two-digit hex octets joined by ":", or empty without the interface.
    virtual QString HardwareAddress(const QString& ifname) = 0;
};

// The scanner in use: the system's unless a test has set another.
CWifiScanner& WifiScanner();
// `scanner` (not owned) replaces the system's; nullptr restores it.
void SetWifiScanner(CWifiScanner* scanner);

#endif  // TAVOLIN_WIFISCANNER_H
