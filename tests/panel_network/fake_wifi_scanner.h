// fake_wifi_scanner.h - the Wi-Fi dialog's scanner with networks of the
// test's choosing, handed to the dialog in libiw's own records.
#ifndef TAVOLIN_FAKE_WIFI_SCANNER_H
#define TAVOLIN_FAKE_WIFI_SCANNER_H

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "wifiscanner.h"

struct FakeNetwork {
    std::string essid;
    int level;       // signal level, against the range's maximum
    bool open;       // no encryption
};

// Registers itself as the dialog's scanner while it lives and clears that on destruction, so the
// fake must outlive every dialog that scans through it.
class CFakeWifiScanner : public CWifiScanner
{
public:
    CFakeWifiScanner() { SetWifiScanner(this); }
    ~CFakeWifiScanner() override { SetWifiScanner(nullptr); }

    // Returns a fixed descriptor-like value; nothing is opened, and closing only counts calls in
    // m_iClosed.
    int SocketsOpen() override { return 1000; }
    void SocketsClose(int) override { ++m_iClosed; }
    void EnumDevices(int, iw_enum_handler, char**, int) override {}
    // Records the interface asked for; m_bRangeFails makes it fail with -1. The cast to __u8 wraps
    // levels above 255.
    int GetRangeInfo(int, const char* ifname, iwrange* range) override
    {
        m_strIfname = ifname;
        if (m_bRangeFails)
            return -1;
        range->max_qual.level = static_cast<__u8>(m_iMaxLevel);
        range->we_version_compiled = 22;
        return 0;
    }
    // With m_iScanErrno set, errno takes it and -1 comes back with no records. Otherwise each
    // network becomes a calloc'd record linked through the tail pointer in m_Networks' order; the
    // fake keeps no pointer to them.
    int Scan(int, char*, int, wireless_scan_head* context) override
    {
        ++m_iScans;
        if (m_iScanErrno != 0) {
            errno = m_iScanErrno;
            return -1;
        }
        wireless_scan** tail = &context->result;
        for (const FakeNetwork& n : m_Networks) {
            auto* record = static_cast<wireless_scan*>(std::calloc(1, sizeof(wireless_scan)));
            // snprintf cuts an ESSID longer than the record's field and always terminates it.
            std::snprintf(record->b.essid, sizeof record->b.essid, "%s", n.essid.c_str());
            record->b.has_essid = 1;
            record->b.essid_on = 1;
            record->b.has_key = 1;
            // Open networks read as encryption disabled with no key; the others as restricted with
            // key index 1.
            record->b.key_flags = n.open ? (IW_ENCODE_DISABLED | IW_ENCODE_NOKEY) : (IW_ENCODE_RESTRICTED | 1);
            record->stats.qual.level = static_cast<__u8>(n.level);
            record->has_stats = 1;
            *tail = record;
            tail = &record->next;
        }
        return 0;
    }
    int GetBasicConfig(int, const char*, wireless_config* info) override
    {
        // The associated ESSID is whatever m_strAssociated holds, empty by default.
        std::snprintf(info->essid, sizeof info->essid, "%s", m_strAssociated.c_str());
        info->has_essid = 1;
        return 0;
    }
    QString HardwareAddress(const QString&) override { return m_strMac; }

    std::vector<FakeNetwork> m_Networks;
    std::string m_strAssociated;
    int m_iMaxLevel = 100;
    int m_iScanErrno = 0;
    bool m_bRangeFails = false;
    QString m_strMac = QStringLiteral("00:11:22:AA:BB:CC");
    std::string m_strIfname;
    // Counters the tests read: scans run and socket closes.
    int m_iScans = 0;
    int m_iClosed = 0;
};

#endif  // TAVOLIN_FAKE_WIFI_SCANNER_H
