// The frame: both validity checks, the builders and the byte image on the wire.
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "log_capture.h"
#include "protocol.h"

namespace {

// Builds a whole zeroed frame of PACKET_SIZE bytes with the four header words copied to its start
// in the host's byte order, so each case differs only in its header.
std::vector<uint8_t> FrameBytes(uint32_t magic1, uint32_t magic2, uint32_t command, uint32_t length)
{
    std::vector<uint8_t> bytes(PACKET_SIZE, 0);
    const uint32_t header[4] = {magic1, magic2, command, length};
    std::memcpy(bytes.data(), header, sizeof header);
    return bytes;
}

struct ValidityCase {
    const char* name;
    uint32_t magic1;
    uint32_t magic2;
    uint32_t command;
    uint32_t length;
    bool server;
    bool panel;
};

const uint32_t M1 = 0xA5A5A5A5u;
const uint32_t M2 = 0x5A5A5A5Au;

// Read row by row, the table expects the server check to need both magic words, a command of at
// most 256 and a length from 16 to 128, and the panel check to need the magic words and a length
// of at least 20, with no upper bound and any command.
const ValidityCase kValidity[] = {
    {"request", M1, M2, CMD_GETSTATUS1, 128, true, true},
    {"short status reply", M1, M2, CMD_CUT_PAPER, 48, true, true},
    {"host address reply", M1, M2, CMD_GET_IPINFO, 64, true, true},
    {"device command", M1, M2, CMD_DEV, 128, true, true},
    {"command 256 is still valid", M1, M2, 256, 128, true, true},
    {"command 257", M1, M2, 257, 128, false, true},
    {"command all ones", M1, M2, 0xFFFFFFFFu, 128, false, true},
    {"length 16, header only", M1, M2, 0, 16, true, false},
    {"length 15", M1, M2, 0, 15, false, false},
    {"length 0 (wraps below 16)", M1, M2, 0, 0, false, false},
    {"length 129", M1, M2, 0, 129, false, true},
    {"length all ones", M1, M2, 0, 0xFFFFFFFFu, false, true},
    {"length 19", M1, M2, 0, 19, true, false},
    {"length 20", M1, M2, 0, 20, true, true},
    {"first magic one bit off", 0xA5A5A5A4u, M2, 0, 128, false, false},
    {"second magic one bit off", M1, 0x5A5A5A5Bu, 0, 128, false, false},
    {"magic words swapped", M2, M1, 0, 128, false, false},
    {"second magic missing", M1, 0, 0, 128, false, false},
    // A status panel frame: 0x55AA start word, then its own fields.
    {"0x55AA framing", 0x0000AA55u, 0x01000000u, 0, 128, false, false},
};

class FrameValidity : public ::testing::TestWithParam<ValidityCase> {};

TEST_P(FrameValidity, ServerAndPanelChecks)
{
    const ValidityCase& c = GetParam();
    const std::vector<uint8_t> bytes = FrameBytes(c.magic1, c.magic2, c.command, c.length);
    // Created after the frame is built, so only messages from the checks below are captured.
    CLogCapture log;
    EXPECT_EQ(ServerSide::IsValidPacket(bytes.data()), c.server) << c.name;
    // Checked before the panel call, which logs when it refuses a frame.
    EXPECT_TRUE(log.lines().isEmpty()) << "the server's check logs nothing";
    EXPECT_EQ(PanelSide::IsValidPacket(bytes.data()), c.panel) << c.name;
}

// Cases are named by index because gtest parameter names allow only letters, digits and
// underscores, which the descriptive names break.
INSTANTIATE_TEST_SUITE_P(Cases, FrameValidity, ::testing::ValuesIn(kValidity),
                         [](const ::testing::TestParamInfo<ValidityCase>& info) {
                             return std::to_string(info.index);
                         });

TEST(FrameValidity, ServerReadsOnlyTheHeader)
{
    // Buffered bytes are tested for a frame header before a whole frame is in;
    // a sanitizer build catches any read past these 16 bytes.
    std::unique_ptr<uint8_t[]> header(new uint8_t[PACKET_HEADER_SIZE]);
    const uint32_t words[4] = {M1, M2, CMD_GETSTATUS, 128};
    std::memcpy(header.get(), words, sizeof words);
    EXPECT_TRUE(ServerSide::IsValidPacket(header.get()));
}

TEST(FrameValidity, PanelLogsTheRefusedHeader)
{
    // Both the wrong first magic and the length 19 make the panel refuse this frame; the expected
    // log has one line for each magic word, in uppercase hex, and one for the length, in decimal.
    const std::vector<uint8_t> bytes = FrameBytes(0x12345678u, M2, CMD_GETSTATUS1, 19);
    CLogCapture log;
    EXPECT_FALSE(PanelSide::IsValidPacket(bytes.data()));
    EXPECT_EQ(log.lines(), QStringList({"[APP][ERROR]IsValidPacket:  12345678",
                                        "[APP][ERROR]IsValidPacket:  5A5A5A5A",
                                        "[APP][ERROR]IsValidPacket:  19"}));
}

TEST(FrameValidity, PanelLogsNothingForAGoodFrame)
{
    // 20 is the shortest length the panel check accepts, so this frame passes with nothing logged.
    const std::vector<uint8_t> bytes = FrameBytes(M1, M2, CMD_GETSTATUS1, 20);
    CLogCapture log;
    EXPECT_TRUE(PanelSide::IsValidPacket(bytes.data()));
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST(FrameCommand, DispatchIsOnTheLowByte)
{
    // 256 passes the server's range check, yet its low byte is 0, which PacketCommandCode reports
    // as CMD_GETSTATUS.
    _VorelPacketT packet = MakePacket(256);
    EXPECT_TRUE(ServerSide::IsValidPacket(&packet));
    EXPECT_EQ(PacketCommandCode(packet), CMD_GETSTATUS);
    packet.Command = 0x1D3;  // low byte 211, but too large to be valid
    EXPECT_EQ(PacketCommandCode(packet), CMD_DEV);
    EXPECT_FALSE(ServerSide::IsValidPacket(&packet));
}

TEST(FrameBuilding, WireImageOfARequest)
{
    const _VorelPacketT packet = MakePacket(CMD_GETSTATUS1);
    uint8_t wire[PACKET_SIZE];
    std::memcpy(wire, &packet, sizeof wire);

    // The expected header is little-endian: 'Z' is the byte 0x5A of the second magic, command
    // CMD_GETSTATUS1 appears as 9 and the length as 128, the full frame.
    const uint8_t header[PACKET_HEADER_SIZE] = {0xA5, 0xA5, 0xA5, 0xA5, 'Z', 'Z', 'Z', 'Z',
                                                9, 0, 0, 0, 128, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(wire, header, sizeof header));
    for (int i = PACKET_HEADER_SIZE; i < PACKET_SIZE; ++i)
        ASSERT_EQ(wire[i], 0) << "body byte " << i - PACKET_HEADER_SIZE;
    EXPECT_TRUE(ServerSide::IsValidPacket(wire));
    EXPECT_TRUE(PanelSide::IsValidPacket(wire));
}

TEST(FrameBuilding, InitClearsWhatWasThere)
{
    _VorelPacketT packet;
    // Every byte starts as 0xEE, so any header field or body byte that InitPacket leaves alone
    // fails a check below.
    std::memset(&packet, 0xEE, sizeof packet);
    InitPacket(&packet, CMD_GETSTATUS, PACKET_LENGTH_STATUS);
    EXPECT_EQ(packet.Magic1, PACKET_MAGIC1);
    EXPECT_EQ(packet.Magic2, PACKET_MAGIC2);
    EXPECT_EQ(packet.Command, 0u);
    EXPECT_EQ(packet.Length, 48u);
    for (int i = 0; i < PACKET_BODY_SIZE; ++i)
        ASSERT_EQ(packet.Body[i], 0) << "body byte " << i;
}

TEST(FrameBuilding, RecordRoundTripThroughTheWire)
{
    _ImagePrintHeader_ header{};
    header.HeaderSize = IMAGE_HEADER_SIZE;
    header.Width = 1252;
    header.Height = 800;
    // ImageRowBytes(1252) is 3756, three bytes a pixel padded to a multiple of four, so Size is
    // 3756 × 800 = 3,004,800, the value checked at the end.
    header.Size = static_cast<uint32_t>(ImageRowBytes(1252) * 800);
    header.CopyCount = 2;
    header.BytePerPixel = IMAGE_BYTES_PER_PIXEL;
    header.PrintQuality = PS_QUALITY_HIGH | PS_QUALITY_FIXED;
    header.CutMode = PS_CUT_EVERY_PAGE;
    header.CutPages = 1;
    header.PaperKinds = 4;
    header.MediaType = PS_MEDIA_GAP;
    header.ScaleMode = 1;

    _VorelPacketT sent = MakePacket(CMD_PRINT_IMAGE);
    SetPacketRecord(&sent, header);

    std::vector<uint8_t> wire(PACKET_SIZE);
    std::memcpy(wire.data(), &sent, PACKET_SIZE);
    // Body bytes 0..3 carry HeaderSize, little-endian; bytes 60.. stay zero.
    EXPECT_EQ(wire[16], 60);
    EXPECT_EQ(wire[17], 0);
    for (int i = PACKET_HEADER_SIZE + 60; i < PACKET_SIZE; ++i)
        ASSERT_EQ(wire[i], 0) << "byte " << i;

    // The received packet is built only from the wire bytes, so the checks below see what a peer
    // would read.
    _VorelPacketT received;
    std::memcpy(&received, wire.data(), PACKET_SIZE);
    ASSERT_TRUE(ServerSide::IsValidPacket(&received));
    EXPECT_EQ(PacketCommandCode(received), CMD_PRINT_IMAGE);
    const _ImagePrintHeader_ back = PacketRecord<_ImagePrintHeader_>(received);
    EXPECT_EQ(0, std::memcmp(&back, &header, sizeof header));
    EXPECT_EQ(back.Size, 3756u * 800u);
}

TEST(FrameBuilding, BodyWordsAreLittleEndianAndReachTheLastWord)
{
    _VorelPacketT packet = MakePacket(CMD_DEV);
    SetPacketBodyWord(&packet, 0, DevSub_SetPruSpeed);
    SetPacketBodyWord(&packet, 2, 0x01020304u);
    SetPacketBodyWord(&packet, PACKET_BODY_WORDS - 1, 0xCAFEF00Du);

    // Word n lands at body bytes 4n..4n+3, lowest byte first: word 2 at 8..11 and the last, index
    // 27, at 108..111 of the 112-byte body.
    EXPECT_EQ(packet.Body[0], 34);
    EXPECT_EQ(packet.Body[8], 0x04);
    EXPECT_EQ(packet.Body[11], 0x01);
    EXPECT_EQ(packet.Body[108], 0x0D);
    EXPECT_EQ(packet.Body[111], 0xCA);
    EXPECT_EQ(PacketBodyWord(packet, 2), 0x01020304u);
    EXPECT_EQ(PacketBodyWord(packet, PACKET_BODY_WORDS - 1), 0xCAFEF00Du);
    // A word never set keeps the zero body that MakePacket gives.
    EXPECT_EQ(PacketBodyWord(packet, 1), 0u);
}

TEST(FrameBuilding, SetBodyCopiesAtMostOneBody)
{
    std::vector<uint8_t> data(200);
    // Values start at 1, so no source byte is 0 and a copied byte can be told apart from the zero
    // fill.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i + 1);

    struct Case {
        int length;
        int copied;
    } const cases[] = {{28, 28}, {112, 112}, {113, 112}, {200, 112}, {0, 0}, {-5, 0}};
    for (const Case& c : cases) {
        _VorelPacketT packet = MakePacket(CMD_DEV);
        EXPECT_EQ(SetPacketBody(&packet, data.data(), c.length), c.copied) << c.length;
        for (int i = 0; i < PACKET_BODY_SIZE; ++i)
            ASSERT_EQ(packet.Body[i], i < c.copied ? data[i] : 0) << "length " << c.length << " byte " << i;
        // The header length is left as MakePacket set it, not set to the count copied.
        EXPECT_EQ(packet.Length, PACKET_LENGTH_FULL);
    }
    _VorelPacketT packet = MakePacket(CMD_DEV);
    // A null source copies nothing even with a positive length.
    EXPECT_EQ(SetPacketBody(&packet, nullptr, 16), 0);
}

}  // namespace
