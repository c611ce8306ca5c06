// protocol_frame.h - the 128-byte frame of the panel protocol.
//
// printcored speaks this protocol with the panels (port 9999), with host
// computers (port 9100) and with a USB host (/dev/tavo-usb). Every request and
// every reply is one frame of exactly 128 bytes: four little-endian words
// (two magic words, command, length) and a 112-byte body. `Length` counts the
// header plus the meaningful body bytes; whatever it says, 128 bytes travel.
// Raw bytes that do not fit a body (page pixels, the Wi-Fi record, the debug
// capture) follow the frame on the same stream.
//
// The print server calls the frame `_VorelPacketT`, the panels `_PacketT`;
// both names are the same type. The two sides check frames differently, so
// there are two `IsValidPacket` functions, one per namespace.
#ifndef TAVOLIN_PROTOCOL_FRAME_H
#define TAVOLIN_PROTOCOL_FRAME_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// All records are sent as the processor holds them; both the target (ARM) and
// the development machine (x86-64) are little-endian.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the panel protocol is little-endian");

#define PROTO_CHECK_SIZE(type, size) static_assert(sizeof(type) == (size), #type " size")
#define PROTO_CHECK_OFFSET(type, field, off) \
    static_assert(offsetof(type, field) == (off), #type "." #field " offset")

constexpr uint32_t PACKET_MAGIC1 = 0xA5A5A5A5u;
constexpr uint32_t PACKET_MAGIC2 = 0x5A5A5A5Au;  // the bytes "ZZZZ"

constexpr int PACKET_SIZE = 128;
constexpr int PACKET_HEADER_SIZE = 16;
constexpr int PACKET_BODY_SIZE = PACKET_SIZE - PACKET_HEADER_SIZE;  // 112
constexpr int PACKET_BODY_WORDS = PACKET_BODY_SIZE / 4;            // 28

// Values of `Length`.
constexpr uint32_t PACKET_LENGTH_FULL = 128;      // every request, most replies
constexpr uint32_t PACKET_LENGTH_STATUS = 48;     // the short status reply
constexpr uint32_t PACKET_LENGTH_HOSTADDR = 64;   // the host-address reply

// Limits of the server's check.
constexpr uint32_t PACKET_MAX_COMMAND = 256;
// The panel takes a frame whose `Length` is above this.
constexpr uint32_t PANEL_MIN_LENGTH_EXCLUSIVE = 19;

#pragma pack(push, 1)
struct _VorelPacketT {
    uint32_t Magic1;                  // 0: PACKET_MAGIC1
    uint32_t Magic2;                  // 4: PACKET_MAGIC2
    uint32_t Command;                 // 8: the server dispatches on the low byte
    uint32_t Length;                  // 12: 16 + meaningful body bytes
    uint8_t Body[PACKET_BODY_SIZE];   // 16: zero where a command defines nothing
};
#pragma pack(pop)

using _PacketT = _VorelPacketT;

PROTO_CHECK_SIZE(_VorelPacketT, PACKET_SIZE);
PROTO_CHECK_OFFSET(_VorelPacketT, Magic1, 0);
PROTO_CHECK_OFFSET(_VorelPacketT, Magic2, 4);
PROTO_CHECK_OFFSET(_VorelPacketT, Command, 8);
PROTO_CHECK_OFFSET(_VorelPacketT, Length, 12);
PROTO_CHECK_OFFSET(_VorelPacketT, Body, PACKET_HEADER_SIZE);
static_assert(std::is_trivially_copyable<_VorelPacketT>::value, "frames are copied as bytes");

namespace ServerSide {
// The print server's check: both magic words, `Command` at most 256 and
// `Length` within 16..128. Reads only the first 16 bytes, so it also tells
// whether buffered bytes begin with a frame header. Logs nothing.
bool IsValidPacket(const void* frame);
}  // namespace ServerSide

namespace PanelSide {
// The panel's check: both magic words and `Length` above 19 (the command is not
// checked). A refused frame is logged with its two magic words and its length.
bool IsValidPacket(const void* frame);
}  // namespace PanelSide

// Sets both magic words, the command and the length, and zero-fills the body.
void InitPacket(_VorelPacketT* packet, uint32_t command, uint32_t length = PACKET_LENGTH_FULL);

// A fresh frame as InitPacket leaves it.
_VorelPacketT MakePacket(uint32_t command, uint32_t length = PACKET_LENGTH_FULL);

// Copies up to PACKET_BODY_SIZE bytes of `data` to the start of the body and
// returns the number copied (0 for a negative length or null data). The rest
// of the body is left as it is.
int SetPacketBody(_VorelPacketT* packet, const void* data, int length);

// The command number the server dispatches on.
inline uint8_t PacketCommandCode(const _VorelPacketT& packet)
{
    return static_cast<uint8_t>(packet.Command & 0xFFu);
}

// Body word `index` (0..27).
inline uint32_t PacketBodyWord(const _VorelPacketT& packet, int index)
{
    uint32_t word;
    std::memcpy(&word, packet.Body + 4 * index, sizeof word);
    return word;
}

inline void SetPacketBodyWord(_VorelPacketT* packet, int index, uint32_t word)
{
    std::memcpy(packet->Body + 4 * index, &word, sizeof word);
}

// A record carried at the start of the body.
template <typename Record>
Record PacketRecord(const _VorelPacketT& packet)
{
    static_assert(sizeof(Record) <= PACKET_BODY_SIZE, "record larger than a frame body");
    static_assert(std::is_trivially_copyable<Record>::value, "records are copied as bytes");
    Record record;
    std::memcpy(&record, packet.Body, sizeof record);
    return record;
}

template <typename Record>
void SetPacketRecord(_VorelPacketT* packet, const Record& record)
{
    static_assert(sizeof(Record) <= PACKET_BODY_SIZE, "record larger than a frame body");
    static_assert(std::is_trivially_copyable<Record>::value, "records are copied as bytes");
    std::memcpy(packet->Body, &record, sizeof record);
}

#endif  // TAVOLIN_PROTOCOL_FRAME_H
