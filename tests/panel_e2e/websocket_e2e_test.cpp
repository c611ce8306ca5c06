// The WebSocket print client on a main screen against printcored over
// mechsim: an image sent in chunks by the peer on port 8080 comes out of the
// simulated mechanism as one cut piece.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextEdit>

#include "fake_print_server.h"
#include "panel_e2e_fixture.h"
#include "scripted_ws_peer.h"
#include "websocketdialog.h"

namespace {

// Vendor 0 is the standard panel, unlike the Ukt panel's 2; speed 8 is the mechsim pace both
// end-to-end tests pass to StartPanel.
constexpr int VENDOR_STANDARD = 0;
constexpr int MECHSIM_SPEED = 8;

// Builds one chunk as compact JSON: imageNum and imageTotalNum say which part of how many this is,
// the bytes go Base64-encoded as Latin-1 text, and printId and imageName are the same for every
// chunk of one image.
QByteArray Message(int num, int total, const QByteArray& bytes)
{
    QJsonObject o;
    o["imageNum"] = num;
    o["imageTotalNum"] = total;
    o["printId"] = "order-1";
    o["imageName"] = "label.jpg";
    o["image"] = QString::fromLatin1(bytes.toBase64());
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

class WebSocketEndToEnd : public CPanelEndToEnd
{
protected:
    void SetUp() override { ASSERT_TRUE(StartPanel(VENDOR_STANDARD, MECHSIM_SPEED)); }
};

TEST_F(WebSocketEndToEnd, AnImageFromThePeerComesOutAsOnePiece)
{
    CScriptedWsPeer peer;
    ASSERT_TRUE(peer.Listen());
    WebSocketDialog dialog(nullptr);
    // Constructing the dialog connects to the peer already listening, so the info window's first
    // text must begin with "Connect Ok".
    ASSERT_TRUE(dialog.findChild<QTextEdit*>("infoWindow")->toPlainText().startsWith("Connect Ok"));

    // A white 480x240 image with a coloured block over x 40..439 and y 40..199, so the JPEG holds
    // more than a uniform fill.
    QImage image(480, 240, QImage::Format_RGB888);
    image.fill(Qt::white);
    for (int y = 40; y < 200; ++y) {
        for (int x = 40; x < 440; ++x)
            image.setPixel(x, y, qRgb(x % 256, 80, y % 256));
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "JPG"));
    // For an odd size the second chunk takes the extra byte: 1001 bytes split as left(500) and
    // mid(500), which is 501 bytes, and joined they are the whole JPEG.
    const int half = jpeg.size() / 2;

    const int before = Pieces();
    ASSERT_GE(before, 0);
    peer.Send(CScriptedWsPeer::Frame(0x1, Message(1, 2, jpeg.left(half))));
    peer.Send(CScriptedWsPeer::Frame(0x1, Message(2, 2, jpeg.mid(half))));
    ASSERT_TRUE(WaitForPiece(before, 2 * WAIT_MS)) << Logs();
    // The predicate never holds, so this only lets 500 ms of events run; a second, wrong piece has
    // time to show up before the count is checked.
    WaitUntil([] { return false; }, 500);
    EXPECT_EQ(Pieces(), before + 1) << "one piece";
}

}  // namespace
