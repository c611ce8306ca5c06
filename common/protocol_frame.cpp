/*
 * Checks incoming 128-byte frames and fills outgoing ones. ReadHeader copies the first 16 bytes
 * with memcpy, so a header can be read at any alignment inside a receive buffer; both
 * IsValidPacket checks use it. InitPacket, MakePacket and SetPacketBody prepare frames for
 * sending.
 */
#include "protocol_frame.h"

#include <QtGlobal>

namespace {

// The four leading words of _VorelPacketT, in the same order.
struct FrameHeader {
    uint32_t magic1;
    uint32_t magic2;
    uint32_t command;
    uint32_t length;
};

FrameHeader ReadHeader(const void* frame)
{
    FrameHeader header;
    std::memcpy(&header, frame, sizeof header);
    return header;
}

}  // namespace

namespace ServerSide {

// Example: Length 10 gives 10 - 16 = 4294967290, which is above 112 and refused. Length 128 gives
// 112 and passes.
bool IsValidPacket(const void* frame)
{
    const FrameHeader h = ReadHeader(frame);
    // Length - 16 taken unsigned: lengths below 16 wrap to large values.
    return h.magic1 == PACKET_MAGIC1 && h.magic2 == PACKET_MAGIC2 &&
           h.command <= PACKET_MAX_COMMAND &&
           h.length - static_cast<uint32_t>(PACKET_HEADER_SIZE) <= static_cast<uint32_t>(PACKET_BODY_SIZE);
}

}  // namespace ServerSide

namespace PanelSide {

bool IsValidPacket(const void* frame)
{
    const FrameHeader h = ReadHeader(frame);
    // The command and any upper bound on Length are not checked here.
    if (h.magic1 == PACKET_MAGIC1 && h.magic2 == PACKET_MAGIC2 && h.length > PANEL_MIN_LENGTH_EXCLUSIVE)
        return true;
    qCritical("[APP][ERROR]%s:  %X", "IsValidPacket", h.magic1);
    qCritical("[APP][ERROR]%s:  %X", "IsValidPacket", h.magic2);
    qCritical("[APP][ERROR]%s:  %d", "IsValidPacket", static_cast<int>(h.length));
    return false;
}

}  // namespace PanelSide

void InitPacket(_VorelPacketT* packet, uint32_t command, uint32_t length)
{
    packet->Magic1 = PACKET_MAGIC1;
    packet->Magic2 = PACKET_MAGIC2;
    packet->Command = command;
    packet->Length = length;
    // Zero-filling makes every body byte a command does not set travel as zero.
    std::memset(packet->Body, 0, sizeof packet->Body);
}

_VorelPacketT MakePacket(uint32_t command, uint32_t length)
{
    _VorelPacketT packet;
    InitPacket(&packet, command, length);
    return packet;
}

// A longer length is cut to 112; for example, 200 copies 112 bytes. Null data or a length of zero
// or less copies nothing and leaves the body untouched.
int SetPacketBody(_VorelPacketT* packet, const void* data, int length)
{
    if (data == nullptr || length <= 0)
        return 0;
    const int n = length < PACKET_BODY_SIZE ? length : PACKET_BODY_SIZE;
    std::memcpy(packet->Body, data, static_cast<size_t>(n));
    return n;
}
