// The label canvas editor: the canvas sizes of the two conversions, the
// continuous and stored label lengths, the minimum sides of the width and
// length steps, scale and turns, where the picture lands, Default, OK and
// Cancel, and entries that used to write outside the canvas or divide by 0.
// The printer link is a link of the test's own (not started): only its
// mirror is read.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTransform>

#include <functional>
#include <memory>

#include "ctavoprinter.h"
#include "dialog_labeleditor.h"
#include "modal_driver.h"
#include "numkeydialog.h"
#include "settings_app.h"
#include "vorellineedit.h"

namespace {

constexpr int CONTINUOUS = 0;
constexpr int GAP = 1;

class LabelEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_AppConfig = settings_app();
        UnexpectedModals().clear();
        m_pOldLink = g_PtrCtrl;
        m_pLink = std::make_unique<CTavoPrinter>();
        g_PtrCtrl = m_pLink.get();
    }
    void TearDown() override
    {
        m_pEditor.reset();
        g_PtrCtrl = m_pOldLink;
        g_AppConfig = settings_app();
        EXPECT_TRUE(UnexpectedModals().isEmpty()) << UnexpectedModals().join(",").toStdString();
    }

    // An editor at `dpi` on media of this type and stored length, opened
    // with `picture` and `widthMm`; the link's paper width is `paperMm`.
    void Open(int dpi, int paperType, int labelLen, const QImage& picture, unsigned char widthMm, int paperMm = 0)
    {
        g_AppConfig.m_iPaperType = paperType;
        g_AppConfig.m_iLabelLen = labelLen;
        m_pLink->EditMirror([&](CTavoMirror& m) {
            m.m_PrinterSettings.InputDpi = dpi == 600 ? 1 : 0;
            m.m_MediaInfo.PaperWidth = uint32_t(paperMm);
        });
        m_pEditor = std::make_unique<Dialog_labeleditor>();
        ASSERT_EQ(m_pEditor->Dpi(), dpi);
        m_pEditor->SetImageProp(picture, widthMm);
        m_pEditor->show();
    }

    QLineEdit* Field(const char* name) const { return m_pEditor->findChild<QLineEdit*>(QString::fromLatin1(name)); }
    QString Text(const char* name) const { return Field(name)->text(); }
    QSize Canvas() const { return m_pEditor->GetImage().size(); }

    // A touch on the field, `entry` typed on the pad, then Enter (or CANCEL).
    void Enter(const char* field, const QString& entry, bool cancel = false)
    {
        bool driven = false;
        OnModal<numkeyDialog>([&](numkeyDialog* pad) {
            pad->KeyboardSetText(entry);
            pad->findChild<QPushButton*>(QString::fromLatin1(cancel ? "cancel" : "enterButton"))->click();
            driven = true;
        });
        emit qobject_cast<vorelLineEdit*>(Field(field))->clicked();
        ASSERT_TRUE(driven) << field;
    }
    void Click(const char* name) { m_pEditor->findChild<QPushButton*>(QString::fromLatin1(name))->click(); }

    static QImage Solid(int w, int h, QColor colour)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    }
    // A picture that shows its orientation: one red corner pixel, one blue.
    static QImage Marked(int w, int h)
    {
        QImage image = Solid(w, h, Qt::green);
        image.setPixel(0, 0, qRgb(255, 0, 0));
        image.setPixel(w - 1, 0, qRgb(0, 0, 255));
        return image;
    }
    static QImage Rgb(const QImage& image) { return image.convertToFormat(QImage::Format_RGB32); }

    CTavoPrinter* m_pOldLink = nullptr;
    std::unique_ptr<CTavoPrinter> m_pLink;
    std::unique_ptr<Dialog_labeleditor> m_pEditor;
};

TEST_F(LabelEditor, OpeningUsesWholeMillimetresAndAWidthEntryTheFieldConversion)
{
    struct Case {
        int dpi;
        unsigned char widthMm;
        int opened;
        int entered;
    } const cases[] = {
        {600, 50, 1180, 1181},
        {300, 10, 117, 118},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        ASSERT_NO_FATAL_FAILURE(Open(c.dpi, GAP, 3650, Solid(8, 8, Qt::black), c.widthMm));
        EXPECT_EQ(Canvas().width(), c.opened);
        EXPECT_EQ(Text("Edit_Width"), QString::number(c.widthMm));
        ASSERT_NO_FATAL_FAILURE(Enter("Edit_Width", QString::number(c.widthMm)));
        EXPECT_EQ(Canvas().width(), c.entered);
    }
}

TEST_F(LabelEditor, LengthFromTheStoredLabelOrOneHundredMillimetresOfContinuousMedia)
{
    // LABELLEN 3650 feed steps are 100 mm: 1181 dots by whole millimetres at 300 dpi.
    ASSERT_NO_FATAL_FAILURE(Open(300, GAP, 3650, Solid(8, 8, Qt::black), 50));
    EXPECT_EQ(Text("Edit_Height"), "100");
    EXPECT_EQ(Canvas().height(), 300 * (1000000 / 254) / 1000);

    // Nothing measured (LABELLEN 0), on continuous or label media: the canvas
    // is 100 mm long and Length says so, so that a width entry keeps it.
    for (int media : {CONTINUOUS, GAP}) {
        SCOPED_TRACE(media);
        ASSERT_NO_FATAL_FAILURE(Open(300, media, 0, Solid(8, 8, Qt::black), 50, 50));
        EXPECT_EQ(Canvas(), QSize(590, 1181));
        EXPECT_EQ(Text("Edit_Height"), "100");
        ASSERT_NO_FATAL_FAILURE(Enter("Edit_Width", "60"));
        EXPECT_EQ(Canvas(), QSize(708, 1181));
        Click("btnDefault");
        EXPECT_EQ(Text("Edit_Height"), "100");
        EXPECT_EQ(Canvas(), QSize(590, 1181));
    }
    // The steps go by the fields: Length 0 is raised to their minimum.
    ASSERT_NO_FATAL_FAILURE(Enter("Edit_Height", "0"));
    EXPECT_EQ(Canvas().height(), 20);
}

TEST_F(LabelEditor, WidthAndLengthStepsRaiseSmallSidesToTheirMinimum)
{
    ASSERT_NO_FATAL_FAILURE(Open(300, GAP, 3650, Solid(8, 8, Qt::black), 50));
    ASSERT_NO_FATAL_FAILURE(Enter("Edit_Width", "0"));
    EXPECT_EQ(Canvas(), QSize(10, 1181));
    ASSERT_NO_FATAL_FAILURE(Enter("Edit_Height", "100"));
    EXPECT_EQ(Canvas(), QSize(20, 1181));
    // CANCEL still recomposes with the fields as they stand.
    ASSERT_NO_FATAL_FAILURE(Enter("Edit_Width", "80", true));
    EXPECT_EQ(Text("Edit_Width"), "0");
    EXPECT_EQ(Canvas(), QSize(10, 1181));
}

TEST_F(LabelEditor, ConfirmingThePadWithoutAKeyKeepsTheFieldsText)
{
    ASSERT_NO_FATAL_FAILURE(Open(300, GAP, 3650, Solid(8, 8, Qt::black), 50));
    bool driven = false;
    OnModal<numkeyDialog>([&](numkeyDialog* pad) {
        pad->findChild<QPushButton*>("enterButton")->click();
        driven = true;
    });
    emit qobject_cast<vorelLineEdit*>(Field("Edit_Width"))->clicked();
    ASSERT_TRUE(driven);
    EXPECT_EQ(Text("Edit_Width"), "50");
    EXPECT_EQ(Canvas().width(), 590);
}

TEST_F(LabelEditor, ScaleGoesFromTheSourcePicture)
{
    const QImage source = Marked(1001, 40);
    struct Case {
        const char* entry;
        QSize size;
    } const cases[] = {
        {"50", QSize(500, 20)}, {"100", QSize(1001, 40)}, {"0", QSize(1001, 40)},
        {"50.5", QSize(1001, 40)}, {"", QSize(1001, 40)}, {"-20", QSize(0, 0)},
    };
    ASSERT_NO_FATAL_FAILURE(Open(300, GAP, 3650, source, 100));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        ASSERT_NO_FATAL_FAILURE(Enter("Edit_Scale", QString::fromLatin1(c.entry)));
        EXPECT_EQ(m_pEditor->WorkingImage().size(), c.size);
    }
    // A picture of no size leaves the canvas white.
    EXPECT_EQ(m_pEditor->GetImage().pixel(0, 0), qRgb(255, 255, 255));
}

TEST_F(LabelEditor, FourTurnsRestoreThePictureAndLeaveCanvasAndFields)
{
    const QImage source = Marked(30, 20);
    ASSERT_NO_FATAL_FAILURE(Open(300, GAP, 3650, source, 50));
    const QSize canvas = Canvas();
    const QImage turned = Rgb(source.transformed(QTransform().rotate(90)));
    ASSERT_NE(Rgb(source), turned);
    for (int turn = 1; turn <= 4; ++turn) {
        SCOPED_TRACE(turn);
        Click("btRotate");
        EXPECT_EQ(m_pEditor->Rotation(), (90 * turn) % 360);
        EXPECT_EQ(Canvas(), canvas);
        EXPECT_EQ(Text("Edit_Width"), "50");
        EXPECT_EQ(Text("Edit_Height"), "100");
        EXPECT_EQ(Text("Edit_Scale"), "100");
        if (turn == 1) {
            EXPECT_EQ(Rgb(m_pEditor->WorkingImage()), turned);
            // the red corner is now at the top right of the picture on the canvas
            EXPECT_EQ(m_pEditor->GetImage().pixel(19, 0), qRgb(255, 0, 0));
        }
    }
    EXPECT_EQ(Rgb(m_pEditor->WorkingImage()), Rgb(source));
}

TEST_F(LabelEditor, ATurnThenAScaleIsOneQuarterTurnOfTheScaledSource)
{
    const QImage source = Marked(40, 20);
    ASSERT_NO_FATAL_FAILURE(Open(300, GAP, 3650, source, 50));
    Click("btRotate");
    ASSERT_NO_FATAL_FAILURE(Enter("Edit_Scale", "50"));
    const QImage expected =
        Rgb(source.scaledToWidth(20, Qt::SmoothTransformation).transformed(QTransform().rotate(90)));
    EXPECT_EQ(Rgb(m_pEditor->WorkingImage()), expected);
    // Scale, then turn: the scaled picture turns.
    ASSERT_NO_FATAL_FAILURE(Enter("Edit_Scale", "50"));
    Click("btRotate");
    EXPECT_EQ(m_pEditor->WorkingImage().size(), QSize(20, 10));
    EXPECT_EQ(m_pEditor->Rotation(), 180);
}

TEST_F(LabelEditor, HalfTheGapLiesAboveThePictureAndNothingBelow)
{
    // Taller than the canvas, so it reaches the bottom edge.
    ASSERT_NO_FATAL_FAILURE(Open(300, GAP, 3650, Solid(100, 2000, Qt::black), 50));
    ASSERT_NO_FATAL_FAILURE(Enter("Edit_Top", "5"));
    ASSERT_NO_FATAL_FAILURE(Enter("Edit_Gap", "4"));
    const QImage canvas = m_pEditor->GetImage();
    ASSERT_EQ(canvas.format(), QImage::Format_RGB888);
    // dots(4 x 0.5 + 5) = 7 / 25.4 x 300 = 82.7
    EXPECT_EQ(canvas.pixel(0, 81), qRgb(255, 255, 255));
    EXPECT_EQ(canvas.pixel(0, 82), qRgb(0, 0, 0));
    EXPECT_EQ(canvas.pixel(0, canvas.height() - 1), qRgb(0, 0, 0));
    // Cut at the right offset, never shrunk.
    ASSERT_NO_FATAL_FAILURE(Enter("Edit_Width", "5"));
    EXPECT_EQ(m_pEditor->WorkingImage().size(), QSize(100, 2000));
    EXPECT_EQ(m_pEditor->GetImage().pixel(58, 82), qRgb(0, 0, 0));
}

TEST_F(LabelEditor, ATransparentPixelKeepsItsStoredColour)
{
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(qRgba(255, 0, 0, 0));
    ASSERT_NO_FATAL_FAILURE(Open(300, GAP, 3650, picture, 50));
    EXPECT_EQ(m_pEditor->GetImage().pixel(2, 2), qRgb(255, 0, 0));
    EXPECT_EQ(m_pEditor->GetImage().pixel(4, 4), qRgb(255, 255, 255));
}

TEST_F(LabelEditor, DefaultRestoresTheUnturnedSourceAndTheFields)
{
    const QImage source = Marked(30, 20);
    ASSERT_NO_FATAL_FAILURE(Open(300, GAP, 3650, source, 80, 50));
    ASSERT_NO_FATAL_FAILURE(Enter("Edit_Scale", "50"));
    Click("btRotate");
    ASSERT_NO_FATAL_FAILURE(Enter("Edit_Left", "3"));
    ASSERT_NO_FATAL_FAILURE(Enter("Edit_Gap", "2"));
    Click("btnDefault");
    EXPECT_EQ(Rgb(m_pEditor->WorkingImage()), Rgb(source));
    EXPECT_EQ(m_pEditor->Rotation(), 0);
    EXPECT_EQ(Text("Edit_Width"), "50");
    EXPECT_EQ(Text("Edit_Height"), "100");
    EXPECT_EQ(Text("Edit_Scale"), "100");
    for (const char* field : {"Edit_Gap", "Edit_LeftGap", "Edit_RigthGap", "Edit_Top", "Edit_Left", "Edit_Right",
                              "Edit_Bottom"})
        EXPECT_EQ(Text(field), "0") << field;
    EXPECT_EQ(Canvas(), QSize(590, 1181));
    EXPECT_EQ(m_pEditor->GetImage().pixel(0, 0), qRgb(255, 0, 0));
    // A later scale does not turn the picture unseen.
    ASSERT_NO_FATAL_FAILURE(Enter("Edit_Scale", "100"));
    EXPECT_EQ(Rgb(m_pEditor->WorkingImage()), Rgb(source));
}

TEST_F(LabelEditor, OkGivesOneAndTheCanvasCancelZero)
{
    ASSERT_NO_FATAL_FAILURE(Open(300, GAP, 3650, Solid(10, 10, Qt::blue), 50));
    EXPECT_EQ(m_pEditor->m_iResult, 0);
    ASSERT_NO_FATAL_FAILURE(Enter("Edit_Left", "1"));
    Click("btnOK");
    EXPECT_EQ(m_pEditor->m_iResult, 1);
    EXPECT_FALSE(m_pEditor->isVisible());
    QImage expected(590, 1181, QImage::Format_RGB888);
    expected.fill(Qt::white);
    for (int y = 0; y < 10; ++y)
        for (int x = 11; x < 21; ++x)   // dots(1) = 11
            expected.setPixel(x, y, qRgb(0, 0, 255));
    EXPECT_EQ(m_pEditor->GetImage(), expected);

    m_pEditor->show();
    Click("btnCancel");
    EXPECT_EQ(m_pEditor->m_iResult, 0);
}

// Columns of the preview that hold a dark pixel.
QList<int> DarkColumns(const QLabel* preview)
{
    const QImage image = preview->pixmap()->toImage().convertToFormat(QImage::Format_RGB32);
    QList<int> columns;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (qGray(image.pixel(x, y)) < 128) {
                columns << x;
                break;
            }
        }
    }
    return columns;
}

TEST_F(LabelEditor, TheDottedFrameMarksTheLabelAfterAStepButNotOnOpeningOrDefault)
{
    // A white picture: every dark pixel of the preview is the frame's.
    ASSERT_NO_FATAL_FAILURE(Open(300, GAP, 3650, Solid(50, 50, Qt::white), 50, 50));
    const QLabel* preview = m_pEditor->findChild<QLabel*>("label");
    ASSERT_FALSE(preview->pixmap()->isNull());
    EXPECT_TRUE(DarkColumns(preview).isEmpty());

    ASSERT_NO_FATAL_FAILURE(Enter("Edit_LeftGap", "10"));
    const int pw = preview->pixmap()->width();
    const QList<int> columns = DarkColumns(preview);
    ASSERT_FALSE(columns.isEmpty());
    // Left Gap 10 mm = 118 dots of 590; Width 50 - 10 = 40 mm = 472 dots.
    EXPECT_EQ(columns.first(), 118 * pw / 590);
    EXPECT_EQ(columns.last(), 118 * pw / 590 + 472 * pw / 590 - 1);

    Click("btnDefault");
    EXPECT_TRUE(DarkColumns(preview).isEmpty());
}

// Entries that wrote outside the canvas, divided by zero or overflowed.
TEST_F(LabelEditor, HostileEntriesStayInsideTheCanvas)
{
    const QImage source = Solid(50, 50, Qt::black);
    // A negative offset counts as 0.
    ASSERT_NO_FATAL_FAILURE(Open(300, GAP, 3650, source, 50));
    ASSERT_NO_FATAL_FAILURE(Enter("Edit_Left", "-5"));
    ASSERT_NO_FATAL_FAILURE(Enter("Edit_Top", "-400"));
    EXPECT_EQ(m_pEditor->GetImage().pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(m_pEditor->GetImage().pixel(50, 0), qRgb(255, 255, 255));
    ASSERT_NO_FATAL_FAILURE(Enter("Edit_Right", "-1e30"));
    ASSERT_NO_FATAL_FAILURE(Enter("Edit_Bottom", "1e30"));
    EXPECT_EQ(m_pEditor->GetImage().pixel(0, 0), qRgb(255, 255, 255));

    // Paper width 0 before any media reply: Default makes a canvas of
    // nothing, and the framed steps skip their mapping.
    ASSERT_NO_FATAL_FAILURE(Open(300, GAP, 3650, source, 0));
    EXPECT_TRUE(m_pEditor->GetImage().isNull());
    Click("btnDefault");
    ASSERT_NO_FATAL_FAILURE(Enter("Edit_Gap", "3"));
    Click("btRotate");
    ASSERT_NO_FATAL_FAILURE(Enter("Edit_Scale", "50"));
    EXPECT_TRUE(m_pEditor->GetImage().isNull());
    ASSERT_NO_FATAL_FAILURE(Enter("Edit_Width", "20"));
    EXPECT_EQ(Canvas(), QSize(236, 1181));

    // The largest stored length: its millimetres need 64 bits, and a canvas
    // that long cannot be made.
    ASSERT_NO_FATAL_FAILURE(Open(300, GAP, 2147483647, source, 50));
    EXPECT_EQ(Text("Edit_Height"), QString::number(274LL * 2147483647 / 10000));
    Click("btRotate");
    ASSERT_NO_FATAL_FAILURE(Enter("Edit_Gap", "1"));

    // A width no canvas can hold keeps the canvas there was.
    ASSERT_NO_FATAL_FAILURE(Open(300, GAP, 3650, source, 50));
    ASSERT_NO_FATAL_FAILURE(Enter("Edit_Width", "99999"));
    EXPECT_EQ(Canvas(), QSize(590, 1181));
    EXPECT_EQ(m_pEditor->GetImage().pixel(0, 0), qRgb(0, 0, 0));
    ASSERT_NO_FATAL_FAILURE(Enter("Edit_Scale", "99999999"));
    EXPECT_EQ(Canvas(), QSize(590, 1181));
}

}  // namespace
