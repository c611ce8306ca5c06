// Pictures of the kinds customers bring, made here, sent from a host to port
// 9100 one after another on one printer and measured on their pieces: what
// a logo leaves transparent is bare paper whatever is stored under it, a
// phone photo stands as its EXIF orientation says, and a JPEG cut short is
// refused while the next file prints. Each file's line of figures is
// printed ("corpus: ...").
#include "corpus_pictures.h"
#include "printed_picture.h"

#include <functional>

namespace {

using namespace corpus;

struct Case {
    const char *kind;
    std::string file;
    QByteArray bytes;
    bool prints;
    // checks the piece, returns its figure
    std::function<std::string(const QImage &)> measure;
};

TEST(PictureCorpus, PicturesFromAHostPrintAsTheyLookOnAScreenOrAreRefused)
{
    CPrinterRig rig(printed::RigOptions());
    ASSERT_TRUE(rig.start()) << rig.why();

    const QByteArray upright = JpegWithOrientation(FramedLandscape(), 1);
    ASSERT_FALSE(upright.isEmpty());
    const std::vector<Case> cases = {
        {"PNG logo, alpha over stored black", "logo.png", Png(TitledLogo()), true, MeasureLogo},
        // the next file prints after it
        {"JPEG cut short (60 %)", "cut-short.jpg", upright.left(upright.size() * 6 / 10), false, nullptr},
        {"JPEG, EXIF orientation 6", "phone-photo.jpg", JpegWithOrientation(FramedLandscape(), 6), true,
         MeasureOrientation},
    };

    size_t next = rig.pieces().size();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_FALSE(c.bytes.isEmpty());
        const printed::Sent sent = printed::Send(rig, c.file, c.bytes, &next);
        std::string figure;
        if (c.prints) {
            EXPECT_EQ(sent.status, 0) << rig.why();
            const QImage piece = printed::Piece(sent);
            EXPECT_FALSE(piece.isNull()) << "no piece: " << rig.why();
            if (!piece.isNull())
                figure = c.measure(piece);
        } else {
            EXPECT_EQ(sent.status, 1) << "printed, not refused";
            EXPECT_NE(sent.err.find("cut short"), std::string::npos) << sent.err;
            // pagesend's own line, not the platform's notes
            const size_t at = sent.err.find("pagesend:");
            figure = at == std::string::npos ? std::string() : sent.err.substr(at, sent.err.find('\n', at) - at);
        }
        printed::PrintCase("host", c.kind, c.file, sent, figure);
    }

    // a refused file left no piece behind
    ASSERT_TRUE(pollUntil([&] { return rig.block()->status.print_selected == 0; }, 60000, 10));
    EXPECT_EQ(rig.pieces().size(), next);
}

}  // namespace
