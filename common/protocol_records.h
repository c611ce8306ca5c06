// protocol_records.h - the records carried in panel protocol frames.
//
// Every record is a packed little-endian structure whose size and offsets are
// checked below. Text fields are char[n] holding a NUL-terminated string with
// the rest zero; a sender may fill a field to the last byte, so a reader takes
// the text only within its field (FieldText).
//
// The print server and both panel programs use these definitions; the device
// sub-command records are in protocol_devsub.h.
#ifndef TAVOLIN_PROTOCOL_RECORDS_H
#define TAVOLIN_PROTOCOL_RECORDS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <QByteArray>

#include "printer_info.h"
#include "protocol_commands.h"
#include "protocol_frame.h"

#pragma pack(push, 1)

// ---- Page header: body of CMD_PRINT_IMAGE, and of each USB page ------------
//
// The pixels that follow are RGB888, red first, each row padded to a multiple
// of 4 bytes, top row first; `Size` is the padded row length times `Height`.
struct _ImagePrintHeader_ {
    uint32_t HeaderSize;    // 0: 60
    uint32_t Width;         // 4: pixels
    uint32_t Height;        // 8: rows
    uint32_t Size;          // 12: pixel bytes that follow
    uint32_t CopyCount;     // 16
    uint32_t BytePerPixel;  // 20: 3
    uint32_t PrintQuality;  // 24: as _Printer_Settings_::Quality
    uint32_t CutPos;        // 28
    uint32_t CutMode;       // 32: as _Printer_Settings_::CutOption
    uint32_t CutPages;      // 36
    uint32_t PaperKinds;    // 40: as _Printer_Settings_::PaperMaterial
    uint32_t MediaType;     // 44: as _Printer_Settings_::MediaType
    uint32_t PageGap;       // 48
    uint32_t ScaleMode;     // 52: as _Printer_Settings_::Layout
    uint32_t DataAddr;      // 56: USB pages only: driver-side address of the pixels
};

constexpr uint32_t IMAGE_HEADER_SIZE = 60;
constexpr uint32_t IMAGE_BYTES_PER_PIXEL = 3;

// Largest pixel size a page or download header may announce. Each page is
// held twice while the print server builds its job (the transfer buffer and
// the job's copy); 128 MiB covers a page of the widest paper at 600 dpi
// (2504 dots) more than 17000 rows long, far beyond what one print buffer
// takes. Senders check their pages against it before they send.
#define IMAGE_MAX_BYTES         0x08000000u

// Bytes of one pixel row on the wire: 3 bytes per pixel, padded to 4.
constexpr uint64_t ImageRowBytes(uint32_t width)
{
    return (static_cast<uint64_t>(width) * IMAGE_BYTES_PER_PIXEL + 3u) & ~static_cast<uint64_t>(3u);
}

// ---- Short status reply body (Length 48) -----------------------------------
struct _Prn_Status {
    uint32_t PrinterStatus;   // 0: PRN_STATUS_*
    uint32_t BusyBuffers;     // 4: busy print buffers 0..2, or PRN_BUSY_OVERFLOW
    uint32_t ErrorCode;       // 8: PRN_ERR_*
    uint32_t MinInkPercent;   // 12
    uint32_t InkPercent[3];   // 16: cyan, magenta, yellow
    uint32_t AcceptFlags;     // 28: PRN_ACCEPT_PAGE or 0
};

constexpr uint32_t PRN_STATUS_ERROR = 0;
constexpr uint32_t PRN_STATUS_PRINTING = 2;
constexpr uint32_t PRN_STATUS_READY = 4;

constexpr uint32_t PRN_BUSY_OVERFLOW = 64;      // more than 2 buffers busy
constexpr uint32_t PRN_ACCEPT_PAGE = 0x04000000u;

constexpr uint32_t PRN_ERR_NONE = 0;
constexpr uint32_t PRN_ERR_COVER_OPEN = 2;
constexpr uint32_t PRN_ERR_PAPER_JAM = 4;           // paper state 6
constexpr uint32_t PRN_ERR_INK_OUT = 5;             // ink state 0, 2, 3 or 4
constexpr uint32_t PRN_ERR_NO_PAPER = 6;            // paper state 0
constexpr uint32_t PRN_ERR_PAPER_NEAR_EMPTY = 7;    // paper state 5, edition 5 only
constexpr uint32_t PRN_ERR_MECHANISM = 12;          // paper state 4, or error bit 0x2/0x4/0x8
constexpr uint32_t PRN_ERR_PAPER_LOAD = 23;         // paper state 3
constexpr uint32_t PRN_ERR_COVER_OPEN_INK_OUT = 26;
constexpr uint32_t PRN_ERR_COPIES_LOST = 30;        // queued copies that will not be printed
constexpr uint32_t PRN_ERR_NOT_ANSWERING = 31;      // STATUS_ERR_NOT_ANSWERING

// ---- Reply to CMD_GETSTATUS1 ------------------------------------------------
struct _GetStatus2Body_ {
    uint8_t PrinterState;         // 0: the block's state byte (PRINTER_STATE_WAIT_PRINTING in a freeze pause)
    uint8_t InkState;             // 1
    uint8_t PaperState;           // 2
    uint8_t Reserved3;            // 3
    uint32_t ErrorBits;           // 4: error_code_bits
    uint32_t InkCount[3];         // 8: cyan, magenta, yellow drop counts
    uint32_t InkPercent[3];       // 20: calc_ink_percentage of each count
    uint32_t PageCount;           // 32: printed_pages
    uint32_t StatusCounters[3];   // 36: cut_count, hw_word, paper_length_1
    uint32_t LostCopies;          // 48: copies shown as lost (with STATUS_ERR_COPIES_LOST), else 0
    uint32_t WastePages;          // 52: waste_pages, the open or last job's pages cut off as waste
    uint8_t Reserved56[4];        // 56: zero; the panel copies all 60 bytes
};

// Printer state shown while printing waits (overheating pause).
constexpr uint8_t PRINTER_STATE_WAIT_PRINTING = 15;
// Error bit of the reply only, above the driver's: the print server's last
// settings change could not be stored (it goes on with the stored values).
// It does not change the printer state.
constexpr uint32_t STATUS_ERR_SETTINGS_NOT_STORED = 0x1000;
// Error bit of the reply only: copies that were queued will not be printed
// (LostCopies says how many). The printer is in error and holds printing
// until the operator clears it (command 25 with 0, or a stop).
constexpr uint32_t STATUS_ERR_COPIES_LOST = 0x2000;
// Error bit of the reply only: the mechanism has not answered the print
// server for some seconds, or its device has gone. The reply shows the
// printer in error (state 4) meanwhile, and no page is taken.
constexpr uint32_t STATUS_ERR_NOT_ANSWERING = 0x4000;

// ---- Printer settings: reply to 14, request 15 -----------------------------
struct _Printer_Settings_ {
    uint8_t Quality;          // 0: low nibble quality, PS_QUALITY_* flag bits
    uint8_t CutOption;        // 1: PS_CUT_*
    uint8_t Reserved2[2];     // 2
    uint8_t InputDpi;         // 4: 0 300 dpi, 1 600 dpi
    uint8_t MediaType;        // 5: PS_MEDIA_* (media sensing)
    uint8_t PaperMaterial;    // 6: media kind for the colour profile
    uint8_t Layout;           // 7: 0 as is, 1 fit to width
    uint8_t Reserved8[2];     // 8
    uint16_t SleepModeTime;   // 10: seconds; PS_SLEEP_NEVER switches sleeping off
    uint8_t LogEnabled;       // 12
    uint8_t UniDirection;     // 13: 1 print in one direction only
    uint8_t NotStored;        // 14: reply only: 1 while these values are not on storage
                              //     (their save failed or has not ended); a request's is ignored
    uint8_t AutoRotation;     // 15
};

// The quality byte is the page header's (page_mode.h); PS_QUALITY_FIXED is its photo bit.
constexpr uint8_t PS_QUALITY_MASK = PAGE_QUALITY_MASK;
constexpr uint8_t PS_QUALITY_DRAFT = PAGE_QUALITY_DRAFT;
constexpr uint8_t PS_QUALITY_LOW = PAGE_QUALITY_LOW;
constexpr uint8_t PS_QUALITY_MEDIUM = PAGE_QUALITY_MEDIUM;
constexpr uint8_t PS_QUALITY_HIGH = PAGE_QUALITY_HIGH;
constexpr uint8_t PS_QUALITY_UNIDIRECTION = PAGE_QUALITY_UNIDIRECTION;
constexpr uint8_t PS_QUALITY_FIXED = PAGE_QUALITY_PHOTO;

constexpr uint8_t PS_CUT_EVERY_PAGE = 1;
constexpr uint8_t PS_CUT_END_OF_JOB = 2;
constexpr uint8_t PS_CUT_NONE = 4;

constexpr uint8_t PS_MEDIA_CONTINUOUS = 0;
constexpr uint8_t PS_MEDIA_GAP = 1;
constexpr uint8_t PS_MEDIA_BLACK_MARK = 2;

constexpr uint16_t PS_SLEEP_NEVER = 65400;

// ---- Network records: request 12 and reply 13 ------------------------------
struct _Interface_Settings_ {
    uint8_t IfaceSelected;    // 0: IFACE_*
    uint8_t Dhcp;             // 1: 1 address by DHCP
    char IpAddress[16];       // 2
    char SubnetMask[16];      // 18
    char Gateway[16];         // 34
    uint8_t Reserved50[32];   // 50
    uint8_t WifiMac[6];       // 82
    uint8_t EthMac[6];        // 88
    uint8_t SettingStatus;    // 94: IFACE_SETTING_*
};

constexpr uint8_t IFACE_NONE = 0;
constexpr uint8_t IFACE_WIFI = 1;       // "wlan0"
constexpr uint8_t IFACE_ETHERNET = 2;   // "eth0"

constexpr uint8_t IFACE_SETTING_BUSY = 1;
constexpr uint8_t IFACE_SETTING_FAILED = 2;

// Raw on the stream after request 12 and after reply 13.
struct _Interface_WiFi_Extra_Settings_ {
    uint8_t Enabled;          // 0
    uint8_t WiFiMode;         // 1: 0 access point, 1 station
    uint8_t WiFiSecurity;     // 2: 0 open
    uint8_t WiFiOption;       // 3
    char WiFiSsid[128];       // 4
    char WiFiPassword[128];   // 132
    uint8_t Reserved260[240]; // 260
};

constexpr uint8_t WIFI_MODE_ACCESS_POINT = 0;
constexpr uint8_t WIFI_MODE_STATION = 1;

// ---- Firmware update from a file: CMD_UPDATE_FW -----------------------------
struct _Usb_FW_Version_ {
    char strFwFilePath[50];   // 0: path of the update archive
    char strFWVersion[22];    // 50
    int32_t Vendor;           // 72
};

// ---- Paper width: CMD_SET_PRINTOPT -------------------------------------------
struct _PrintOpt_ {
    uint32_t OptKind;         // 0: the panel sends 2
    uint32_t PaperWidthType;  // 4
    uint32_t PaperWidth;      // 8: dots
    char PaperWidthName[12];  // 12
};

// The paper width choices: 0..4 the presets (2.0 to 4.0 inches), 5 a width
// of the operator's own.
constexpr uint32_t PRINT_OPT_WIDTH_TYPES = 6;
// Paper widths in dots at 300 dpi: the narrowest media (2 inches) and the
// printable width, the widest page the printer takes.
constexpr uint32_t PRINT_OPT_WIDTH_MIN = 600;
constexpr uint32_t PRINT_OPT_WIDTH_MAX = 1252;

// ---- Print downloaded images: CMD_PRINT_DOWN_IMAGE (the server only logs it)
struct _ImagePrintOption_ {
    uint32_t SlotMask;        // 0: bit n = download slot n
    uint32_t PrintQuality;    // 4
    uint32_t MediaType;       // 8: media sensing
    uint32_t PaperKinds;      // 12: media kind
    uint32_t Reserved16;      // 16
    uint32_t ScaleMode;       // 20: layout
    uint32_t Copies;          // 24
    uint32_t Reserved28;      // 28
    uint32_t CutMode;         // 32
    uint32_t Reserved36;      // 36: the panel sends 1
};

// ---- Alignment print mode: CMD_SET_ALIGNMODE -------------------------------
struct _AlignModeConfig_ {
    uint32_t AlignMode;       // 1 on, 0 off
};

// ---- File from a USB page buffer: CMD_FILE ----------------------------------
struct _FileRecord_ {
    uint32_t FileSize;        // 0
    char FileName[32];        // 4
    uint32_t FileFunc;        // 36
    uint32_t FileDest;        // 40: 1 a file under the home folder, else the update archive
    char FileVersion[68];     // 44: to the end of the body
};

// ---- Media information: reply 16, request 17 -------------------------------
struct _MediaInfo_ {
    uint32_t PaperWidth;          // 0: measured width, mm
    uint32_t LabelLength;         // 4: LABELLEN
    uint32_t LabelGapLength;      // 8: LABELGAPLEN, the only word request 17 uses
    uint32_t LabelGapThreshold;   // 12: LABELGAPTH
};

// ---- Job status: reply 24 ---------------------------------------------------
struct _JobStatus_ {
    uint32_t TotalPrintedCount;   // 0
    uint32_t TotalJobCount;       // 4
    uint32_t PowerTotalPageCount; // 8
    uint32_t JobStatus;           // 12: 1 while printing
};

// ---- Firmware version: reply 42 ---------------------------------------------
struct _FwVersionInfo_ {
    char FwVersion[50];       // 0: at most 49 characters
    uint8_t Reserved50[2];    // 50
    uint32_t Vendor;          // 52: edition code
};

// ---- Host addresses: request 106 and reply 105 ------------------------------
struct _HostAddress_ {
    char HostIp[16];          // 0
    char HostSubnet[16];      // 16
    char HostGateway[16];     // 32
};

// The reply widens the gateway field to the end of the body.
struct _HostAddressReply_ {
    char HostIp[16];          // 0
    char HostSubnet[16];      // 16
    char HostGateway[80];     // 32
};

// ---- Image download: CMD_DOWNLOAD_IMAGE -------------------------------------
struct _DownloadImage_ {
    uint32_t Width;           // 0
    uint32_t Height;          // 4
    uint32_t Size;            // 8: pixel bytes that follow
    uint32_t Slot;            // 12: 0..DOWNLOAD_SLOT_COUNT-1
};

// ---- Paper feed: CMD_FEED_PAPER ---------------------------------------------
struct _FeedPaper_ {
    int32_t Amount;           // 0: feed steps, negative backward
    uint32_t CutAfter;        // 4: non-zero cuts after the feed
};

#pragma pack(pop)

PROTO_CHECK_SIZE(_ImagePrintHeader_, IMAGE_HEADER_SIZE);
PROTO_CHECK_OFFSET(_ImagePrintHeader_, HeaderSize, 0);
PROTO_CHECK_OFFSET(_ImagePrintHeader_, Width, 4);
PROTO_CHECK_OFFSET(_ImagePrintHeader_, Height, 8);
PROTO_CHECK_OFFSET(_ImagePrintHeader_, Size, 12);
PROTO_CHECK_OFFSET(_ImagePrintHeader_, CopyCount, 16);
PROTO_CHECK_OFFSET(_ImagePrintHeader_, BytePerPixel, 20);
PROTO_CHECK_OFFSET(_ImagePrintHeader_, PrintQuality, 24);
PROTO_CHECK_OFFSET(_ImagePrintHeader_, CutPos, 28);
PROTO_CHECK_OFFSET(_ImagePrintHeader_, CutMode, 32);
PROTO_CHECK_OFFSET(_ImagePrintHeader_, CutPages, 36);
PROTO_CHECK_OFFSET(_ImagePrintHeader_, PaperKinds, 40);
PROTO_CHECK_OFFSET(_ImagePrintHeader_, MediaType, 44);
PROTO_CHECK_OFFSET(_ImagePrintHeader_, PageGap, 48);
PROTO_CHECK_OFFSET(_ImagePrintHeader_, ScaleMode, 52);
PROTO_CHECK_OFFSET(_ImagePrintHeader_, DataAddr, 56);

// The USB gadget writes page headers into the shared block; the print server
// reads them as _ImagePrintHeader_.
static_assert(sizeof(_ImagePrintHeader_) == sizeof(struct usb_page_header),
              "_ImagePrintHeader_ and usb_page_header differ in size");
#define PROTO_CHECK_USB_HEADER(field) \
    static_assert(offsetof(_ImagePrintHeader_, field) == offsetof(struct usb_page_header, field), \
                  "usb_page_header." #field " offset")
PROTO_CHECK_USB_HEADER(HeaderSize);
PROTO_CHECK_USB_HEADER(Width);
PROTO_CHECK_USB_HEADER(Height);
PROTO_CHECK_USB_HEADER(Size);
PROTO_CHECK_USB_HEADER(CopyCount);
PROTO_CHECK_USB_HEADER(BytePerPixel);
PROTO_CHECK_USB_HEADER(PrintQuality);
PROTO_CHECK_USB_HEADER(CutPos);
PROTO_CHECK_USB_HEADER(CutMode);
PROTO_CHECK_USB_HEADER(CutPages);
PROTO_CHECK_USB_HEADER(PaperKinds);
PROTO_CHECK_USB_HEADER(MediaType);
PROTO_CHECK_USB_HEADER(PageGap);
PROTO_CHECK_USB_HEADER(ScaleMode);
PROTO_CHECK_USB_HEADER(DataAddr);
#undef PROTO_CHECK_USB_HEADER

PROTO_CHECK_SIZE(_Prn_Status, 32);
PROTO_CHECK_OFFSET(_Prn_Status, PrinterStatus, 0);
PROTO_CHECK_OFFSET(_Prn_Status, BusyBuffers, 4);
PROTO_CHECK_OFFSET(_Prn_Status, ErrorCode, 8);
PROTO_CHECK_OFFSET(_Prn_Status, MinInkPercent, 12);
PROTO_CHECK_OFFSET(_Prn_Status, InkPercent, 16);
PROTO_CHECK_OFFSET(_Prn_Status, InkPercent[1], 20);
PROTO_CHECK_OFFSET(_Prn_Status, InkPercent[2], 24);
PROTO_CHECK_OFFSET(_Prn_Status, AcceptFlags, 28);
static_assert(PACKET_HEADER_SIZE + sizeof(_Prn_Status) == PACKET_LENGTH_STATUS,
              "the short status reply's length covers _Prn_Status");

PROTO_CHECK_SIZE(_GetStatus2Body_, 60);
PROTO_CHECK_OFFSET(_GetStatus2Body_, PrinterState, 0);
PROTO_CHECK_OFFSET(_GetStatus2Body_, InkState, 1);
PROTO_CHECK_OFFSET(_GetStatus2Body_, PaperState, 2);
PROTO_CHECK_OFFSET(_GetStatus2Body_, ErrorBits, 4);
PROTO_CHECK_OFFSET(_GetStatus2Body_, InkCount, 8);
PROTO_CHECK_OFFSET(_GetStatus2Body_, InkCount[1], 12);
PROTO_CHECK_OFFSET(_GetStatus2Body_, InkCount[2], 16);
PROTO_CHECK_OFFSET(_GetStatus2Body_, InkPercent, 20);
PROTO_CHECK_OFFSET(_GetStatus2Body_, InkPercent[1], 24);
PROTO_CHECK_OFFSET(_GetStatus2Body_, InkPercent[2], 28);
PROTO_CHECK_OFFSET(_GetStatus2Body_, PageCount, 32);
PROTO_CHECK_OFFSET(_GetStatus2Body_, StatusCounters, 36);
PROTO_CHECK_OFFSET(_GetStatus2Body_, StatusCounters[1], 40);
PROTO_CHECK_OFFSET(_GetStatus2Body_, StatusCounters[2], 44);
PROTO_CHECK_OFFSET(_GetStatus2Body_, LostCopies, 48);
PROTO_CHECK_OFFSET(_GetStatus2Body_, WastePages, 52);
PROTO_CHECK_OFFSET(_GetStatus2Body_, Reserved56, 56);

PROTO_CHECK_SIZE(_Printer_Settings_, 16);
PROTO_CHECK_OFFSET(_Printer_Settings_, Quality, 0);
PROTO_CHECK_OFFSET(_Printer_Settings_, CutOption, 1);
PROTO_CHECK_OFFSET(_Printer_Settings_, InputDpi, 4);
PROTO_CHECK_OFFSET(_Printer_Settings_, MediaType, 5);
PROTO_CHECK_OFFSET(_Printer_Settings_, PaperMaterial, 6);
PROTO_CHECK_OFFSET(_Printer_Settings_, Layout, 7);
PROTO_CHECK_OFFSET(_Printer_Settings_, SleepModeTime, 10);
PROTO_CHECK_OFFSET(_Printer_Settings_, LogEnabled, 12);
PROTO_CHECK_OFFSET(_Printer_Settings_, UniDirection, 13);
PROTO_CHECK_OFFSET(_Printer_Settings_, AutoRotation, 15);

PROTO_CHECK_SIZE(_Interface_Settings_, 95);
PROTO_CHECK_OFFSET(_Interface_Settings_, IfaceSelected, 0);
PROTO_CHECK_OFFSET(_Interface_Settings_, Dhcp, 1);
PROTO_CHECK_OFFSET(_Interface_Settings_, IpAddress, 2);
PROTO_CHECK_OFFSET(_Interface_Settings_, SubnetMask, 18);
PROTO_CHECK_OFFSET(_Interface_Settings_, Gateway, 34);
PROTO_CHECK_OFFSET(_Interface_Settings_, Reserved50, 50);
PROTO_CHECK_OFFSET(_Interface_Settings_, WifiMac, 82);
PROTO_CHECK_OFFSET(_Interface_Settings_, EthMac, 88);
PROTO_CHECK_OFFSET(_Interface_Settings_, SettingStatus, 94);

PROTO_CHECK_SIZE(_Interface_WiFi_Extra_Settings_, WIFI_EXTRA_SETTINGS_SIZE);
PROTO_CHECK_OFFSET(_Interface_WiFi_Extra_Settings_, Enabled, 0);
PROTO_CHECK_OFFSET(_Interface_WiFi_Extra_Settings_, WiFiMode, 1);
PROTO_CHECK_OFFSET(_Interface_WiFi_Extra_Settings_, WiFiSecurity, 2);
PROTO_CHECK_OFFSET(_Interface_WiFi_Extra_Settings_, WiFiOption, 3);
PROTO_CHECK_OFFSET(_Interface_WiFi_Extra_Settings_, WiFiSsid, 4);
PROTO_CHECK_OFFSET(_Interface_WiFi_Extra_Settings_, WiFiPassword, 132);
PROTO_CHECK_OFFSET(_Interface_WiFi_Extra_Settings_, Reserved260, 260);

PROTO_CHECK_SIZE(_Usb_FW_Version_, 76);
PROTO_CHECK_OFFSET(_Usb_FW_Version_, strFwFilePath, 0);
PROTO_CHECK_OFFSET(_Usb_FW_Version_, strFWVersion, 50);
PROTO_CHECK_OFFSET(_Usb_FW_Version_, Vendor, 72);

PROTO_CHECK_SIZE(_PrintOpt_, 24);
PROTO_CHECK_OFFSET(_PrintOpt_, OptKind, 0);
PROTO_CHECK_OFFSET(_PrintOpt_, PaperWidthType, 4);
PROTO_CHECK_OFFSET(_PrintOpt_, PaperWidth, 8);
PROTO_CHECK_OFFSET(_PrintOpt_, PaperWidthName, 12);

PROTO_CHECK_SIZE(_ImagePrintOption_, 40);
PROTO_CHECK_OFFSET(_ImagePrintOption_, SlotMask, 0);
PROTO_CHECK_OFFSET(_ImagePrintOption_, PrintQuality, 4);
PROTO_CHECK_OFFSET(_ImagePrintOption_, MediaType, 8);
PROTO_CHECK_OFFSET(_ImagePrintOption_, PaperKinds, 12);
PROTO_CHECK_OFFSET(_ImagePrintOption_, ScaleMode, 20);
PROTO_CHECK_OFFSET(_ImagePrintOption_, Copies, 24);
PROTO_CHECK_OFFSET(_ImagePrintOption_, CutMode, 32);
PROTO_CHECK_OFFSET(_ImagePrintOption_, Reserved36, 36);

PROTO_CHECK_SIZE(_AlignModeConfig_, 4);
PROTO_CHECK_OFFSET(_AlignModeConfig_, AlignMode, 0);

PROTO_CHECK_SIZE(_FileRecord_, PACKET_BODY_SIZE);
PROTO_CHECK_OFFSET(_FileRecord_, FileSize, 0);
PROTO_CHECK_OFFSET(_FileRecord_, FileName, 4);
PROTO_CHECK_OFFSET(_FileRecord_, FileFunc, 36);
PROTO_CHECK_OFFSET(_FileRecord_, FileDest, 40);
PROTO_CHECK_OFFSET(_FileRecord_, FileVersion, 44);

PROTO_CHECK_SIZE(_MediaInfo_, 16);
PROTO_CHECK_OFFSET(_MediaInfo_, PaperWidth, 0);
PROTO_CHECK_OFFSET(_MediaInfo_, LabelLength, 4);
PROTO_CHECK_OFFSET(_MediaInfo_, LabelGapLength, 8);
PROTO_CHECK_OFFSET(_MediaInfo_, LabelGapThreshold, 12);

PROTO_CHECK_SIZE(_JobStatus_, 16);
PROTO_CHECK_OFFSET(_JobStatus_, TotalPrintedCount, 0);
PROTO_CHECK_OFFSET(_JobStatus_, TotalJobCount, 4);
PROTO_CHECK_OFFSET(_JobStatus_, PowerTotalPageCount, 8);
PROTO_CHECK_OFFSET(_JobStatus_, JobStatus, 12);

PROTO_CHECK_SIZE(_FwVersionInfo_, 56);
PROTO_CHECK_OFFSET(_FwVersionInfo_, FwVersion, 0);
PROTO_CHECK_OFFSET(_FwVersionInfo_, Reserved50, 50);
PROTO_CHECK_OFFSET(_FwVersionInfo_, Vendor, 52);

PROTO_CHECK_SIZE(_HostAddress_, 48);
PROTO_CHECK_OFFSET(_HostAddress_, HostIp, 0);
PROTO_CHECK_OFFSET(_HostAddress_, HostSubnet, 16);
PROTO_CHECK_OFFSET(_HostAddress_, HostGateway, 32);
PROTO_CHECK_SIZE(_HostAddressReply_, PACKET_BODY_SIZE);
PROTO_CHECK_OFFSET(_HostAddressReply_, HostIp, 0);
PROTO_CHECK_OFFSET(_HostAddressReply_, HostSubnet, 16);
PROTO_CHECK_OFFSET(_HostAddressReply_, HostGateway, 32);
static_assert(PACKET_HEADER_SIZE + sizeof(_HostAddress_) == PACKET_LENGTH_HOSTADDR,
              "the host-address reply's length covers the three 16-byte fields");

PROTO_CHECK_SIZE(_DownloadImage_, 16);
PROTO_CHECK_OFFSET(_DownloadImage_, Width, 0);
PROTO_CHECK_OFFSET(_DownloadImage_, Height, 4);
PROTO_CHECK_OFFSET(_DownloadImage_, Size, 8);
PROTO_CHECK_OFFSET(_DownloadImage_, Slot, 12);

PROTO_CHECK_SIZE(_FeedPaper_, 8);
PROTO_CHECK_OFFSET(_FeedPaper_, Amount, 0);
PROTO_CHECK_OFFSET(_FeedPaper_, CutAfter, 4);

// ---- Text fields --------------------------------------------------------------

// The text of a char[N] field: up to its first NUL, never past the field.
template <size_t N>
QByteArray FieldText(const char (&field)[N])
{
    const void* nul = std::memchr(field, '\0', N);
    const size_t length = nul ? static_cast<size_t>(static_cast<const char*>(nul) - field) : N;
    return QByteArray(field, static_cast<int>(length));
}

// Writes `text` into a char[N] field, NUL-terminated and zero-filled. Returns
// false when the text had to be cut to N - 1 bytes to leave room for the NUL.
template <size_t N>
bool SetFieldText(char (&field)[N], const QByteArray& text)
{
    static_assert(N > 0, "empty text field");
    std::memset(field, 0, N);
    const size_t length = static_cast<size_t>(text.size());
    const size_t n = length < N ? length : N - 1;
    std::memcpy(field, text.constData(), n);
    return n == length;
}

#endif  // TAVOLIN_PROTOCOL_RECORDS_H
