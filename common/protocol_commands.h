// protocol_commands.h - command numbers of the panel protocol and the sizes
// of the raw data that follow some frames on the stream.
//
// A reply carries the request's command number. Commands the server does not
// know get no reply. Which commands answer with the short status reply, with a
// full reply or not at all is the command parser's business.
#ifndef TAVOLIN_PROTOCOL_COMMANDS_H
#define TAVOLIN_PROTOCOL_COMMANDS_H

#include <cstdint>

enum PanelCommand : uint32_t {
    CMD_GETSTATUS = 0,              // short status reply
    CMD_PRINT_IMAGE = 1,            // _ImagePrintHeader_, then `Size` pixel bytes
    CMD_HEAD_CLEANING = 2,
    CMD_CARTRIDGE_CHANGE = 3,       // u32 mode: 1 capping, else uncapping
    CMD_CHECK_PRINTER = 4,
    CMD_EJECT_PAPER = 5,
    CMD_UPDATE_FW = 6,              // _Usb_FW_Version_
    CMD_START_DOC = 7,
    CMD_END_DOC = 8,
    CMD_GETSTATUS1 = 9,             // reply: _GetStatus2Body_
    CMD_SET_SLEEPMODE = 10,         // u8 at body byte 0: 1 sleep, 0 wake
    CMD_SET_IF_SETTINGS = 12,       // _Interface_Settings_, then the Wi-Fi record
    CMD_GET_IF_SETTINGS = 13,       // reply: _Interface_Settings_, then the Wi-Fi record
    CMD_GET_PRINTER_SETTINGS = 14,  // reply: _Printer_Settings_
    CMD_SET_PRINTER_SETTINGS = 15,  // _Printer_Settings_
    CMD_GET_MEDIAINFO = 16,         // reply: _MediaInfo_
    CMD_SET_MEDIAINFO = 17,         // _MediaInfo_ (only the gap length is used)
    CMD_AUTO_CALIBRATION = 18,
    CMD_STOPPRINTING = 19,
    CMD_DOWNLOAD_IMAGE = 20,        // _DownloadImage_, then `Size` pixel bytes
    CMD_PRINT_DOWN_IMAGE = 21,      // _ImagePrintOption_
    CMD_REMOVE_DOWN_IMAGE = 22,     // u32
    CMD_PRINT_PAUSE = 23,           // u32: 1 pause, 0 resume
    CMD_GET_JOBSTATUS = 24,         // reply: _JobStatus_
    CMD_INIT_JOBSTATUS = 25,        // u32: 0 current job, else power-on total
    CMD_SET_ALIGNMODE = 26,         // _AlignModeConfig_
    CMD_SET_PRINTOPT = 27,          // _PrintOpt_
    CMD_INSERTPAPER_FRONT = 28,
    CMD_GET_FWVERSION = 42,         // reply: _FwVersionInfo_
    CMD_CUT_PAPER = 43,
    CMD_FEED_PAPER = 44,            // _FeedPaper_
    CMD_ALIGN_PAPER = 45,
    CMD_GET_IPINFO = 105,           // reply (Length 64): _HostAddressReply_
    CMD_SET_IPINFO = 106,           // _HostAddress_
    CMD_FILE = 210,                 // _FileRecord_; the data wait in a USB page buffer
    CMD_DEV = 211,                  // device sub-command (protocol_devsub.h)
    // Server to panel only, never asked for: the last frame a panel
    // connection gets before the server closes it because another panel took
    // the port over (a short status reply with this number). A panel that
    // gets it stays off the port; one whose link simply drops reconnects.
    CMD_PANEL_TAKEN_OVER = 212,
};

// Raw bytes after a frame.
constexpr int WIFI_EXTRA_SETTINGS_SIZE = 500;     // after request 12 and reply 13
constexpr int DEBUG_INFO_EXTRA_SIZE = 0x50004;    // after the reply to DevSub_GetDebugInfo

// Image slots of CMD_DOWNLOAD_IMAGE (0..7).
constexpr int DOWNLOAD_SLOT_COUNT = 8;

#endif  // TAVOLIN_PROTOCOL_COMMANDS_H
