// What the record layouts leave to code: text fields bounded by their size and
// the padded pixel row.
#include <cstring>

#include <gtest/gtest.h>

#include "protocol.h"

namespace {

TEST(FieldText, StopsAtTheFirstNul)
{
    _Usb_FW_Version_ fw{};
    std::memcpy(fw.strFWVersion, "1.2.3\0junk", 10);
    EXPECT_EQ(FieldText(fw.strFWVersion), QByteArray("1.2.3"));
    EXPECT_EQ(FieldText(fw.strFwFilePath), QByteArray());
}

TEST(FieldText, AFieldFilledToTheEndIsReadWithinIt)
{
    // A sender that fills the SSID to the last byte leaves no NUL; the
    // password that follows must not be read as part of the SSID.
    _Interface_WiFi_Extra_Settings_ wifi{};
    std::memset(wifi.WiFiSsid, 'S', sizeof wifi.WiFiSsid);
    std::memcpy(wifi.WiFiPassword, "secret", 6);
    const QByteArray ssid = FieldText(wifi.WiFiSsid);
    EXPECT_EQ(ssid.size(), 128);
    EXPECT_EQ(ssid, QByteArray(128, 'S'));

    _FileRecord_ file{};
    std::memset(&file, 'x', sizeof file);  // no NUL anywhere in the body
    EXPECT_EQ(FieldText(file.FileName).size(), 32);
    EXPECT_EQ(FieldText(file.FileVersion).size(), 68);
}

TEST(SetFieldText, FitsCutsAndZeroFills)
{
    struct Case {
        QByteArray text;
        QByteArray stored;
        bool fitted;
    } const cases[] = {
        {"", "", true},
        {"192.168.2.1", "192.168.2.1", true},
        {"123.123.123.123", "123.123.123.123", true},       // 15 characters: fits with its NUL
        {"123.123.123.1234", "123.123.123.123", false},     // 16: cut to leave the NUL
        {QByteArray(40, 'g'), QByteArray(15, 'g'), false},
    };
    for (const Case& c : cases) {
        _HostAddress_ address;
        std::memset(&address, 0x7F, sizeof address);
        EXPECT_EQ(SetFieldText(address.HostIp, c.text), c.fitted) << c.text.constData();
        EXPECT_EQ(FieldText(address.HostIp), c.stored) << c.text.constData();
        for (size_t i = static_cast<size_t>(c.stored.size()); i < sizeof address.HostIp; ++i)
            ASSERT_EQ(address.HostIp[i], 0) << c.text.constData() << " byte " << i;
        EXPECT_EQ(static_cast<uint8_t>(address.HostSubnet[0]), 0x7F) << "the next field is untouched";
    }
}

TEST(SetFieldText, TheWiderReplyFieldKeepsALongGateway)
{
    const QByteArray gateway(79, '9');
    _HostAddressReply_ reply{};
    EXPECT_TRUE(SetFieldText(reply.HostGateway, gateway));
    EXPECT_EQ(FieldText(reply.HostGateway), gateway);
    _HostAddress_ request{};
    EXPECT_FALSE(SetFieldText(request.HostGateway, gateway));
}

TEST(ImageRowBytes, RowsArePaddedToFourBytes)
{
    struct Case {
        uint32_t width;
        uint64_t bytes;
    } const cases[] = {
        {0, 0}, {1, 4}, {2, 8}, {3, 12}, {4, 12}, {5, 16}, {1252, 3756}, {1253, 3760},
        {0xFFFFFFFFu, 12884901888ull},  // no wrap for a width from the wire
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImageRowBytes(c.width), c.bytes) << c.width;
}

}  // namespace
