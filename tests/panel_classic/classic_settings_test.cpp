// appUkt's printer settings media choice and calibration polls, and its
// margins dialog, against the fake print server.
#include <QComboBox>
#include <QLabel>

#include "classic_fixture.h"
#include "dialog_printposition.h"
#include "log_lines.h"
#include "protocol_devsub.h"
#include "setting_printer.h"

namespace {

class ClassicSettings : public ClassicDialogs
{
protected:
    // Reads the media byte of a sent settings frame by copying the frame body into a zeroed
    // record.
    uint8_t SentMedia(const CFakeFrame& f) const
    {
        _Printer_Settings_ s{};
        std::memcpy(&s, f.Frame.Body, sizeof s);
        return s.MediaType;
    }
};

TEST_F(ClassicSettings, TheMediaChoiceIsSentAtOnceAndOffersCalibrationForLabelsOnly)
{
    setting_printer dialog(nullptr);
    QComboBox* media = dialog.findChild<QComboBox*>("comboMedia");
    QPushButton* calibrate = dialog.findChild<QPushButton*>("btnLabelAutoCali");
    struct Case {
        int index;
        bool calibration;
    };
    // Labels twice: no remembered choice, and still no calibration.
    for (const Case& c : {Case{1, true}, Case{0, false}, Case{1, true}, Case{1, true}, Case{2, false}}) {
        SCOPED_TRACE(c.index);
        m_Server->ClearFrames();
        // setCurrentIndex alone does not emit activated, so the signal is emitted by hand, as a
        // user's pick would emit it.
        media->setCurrentIndex(c.index);
        emit media->activated(c.index);
        EXPECT_EQ(calibrate->isEnabled(), c.calibration);
        const QList<CFakeFrame> sent = SentOf(CMD_SET_PRINTER_SETTINGS);
        // Exactly one settings frame per choice, even when the choice repeats.
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(SentMedia(sent.front()), c.index);
        EXPECT_TRUE(m_Server->FramesOf(CMD_AUTO_CALIBRATION).isEmpty());
    }
    // An index outside the three media changes and sends nothing.
    m_Server->ClearFrames();
    emit media->activated(3);
    EXPECT_TRUE(SentOf(CMD_SET_PRINTER_SETTINGS).isEmpty());
    // The mirror keeps 2, the media from the last case, so index 3 changed nothing.
    EXPECT_EQ(g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings).MediaType, 2);
}

TEST_F(ClassicSettings, EachCalibrationCheckAsksForTheSettingsThenTheMediaInformation)
{
    g_PtrCtrl->EditMirror([](CTavoMirror& m) { m.m_PrinterSettings.MediaType = PS_MEDIA_GAP; });
    setting_printer dialog(nullptr);
    dialog.show();
    m_Server->ClearFrames();
    dialog.findChild<QPushButton*>("btnLabelAutoCali")->click();
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_AUTO_CALIBRATION, 1));
    // Two checks come and go without a label length.
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_GET_PRINTER_SETTINGS, 2, 10000));
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_GET_MEDIAINFO, 2, 10000));
    QList<uint32_t> order;
    for (const CFakeFrame& f : m_Server->Frames())
        if (f.Command() == CMD_GET_PRINTER_SETTINGS || f.Command() == CMD_GET_MEDIAINFO)
            order << f.Command();
    ASSERT_GE(order.size(), 4);
    // Within each check the settings request comes first, then the media request.
    EXPECT_EQ(order.mid(0, 4), QList<uint32_t>({CMD_GET_PRINTER_SETTINGS, CMD_GET_MEDIAINFO,
                                                CMD_GET_PRINTER_SETTINGS, CMD_GET_MEDIAINFO}));

    // The length comes with the media information: the checks end.
    _MediaInfo_ info{};
    // A label length of 1000 must show as 27 mm.
    info.LabelLength = 1000;
    m_Server->SetReply(CMD_GET_MEDIAINFO, CFakePrintServer::RecordFrame(CMD_GET_MEDIAINFO, info));
    QLabel* result = dialog.findChild<QLabel*>("lblMediaInfo");
    ASSERT_TRUE(WaitUntil([&] { return result->text().startsWith("Label Calibration is success."); }, 10000));
    EXPECT_TRUE(result->text().endsWith(" 27 mm"));
}

class ClassicMargins : public ClassicDialogs
{
protected:
    QString Field(const dialog_printposition& d, const char* name) const
    {
        return d.findChild<QLineEdit*>(QString::fromLatin1(name))->text();
    }
    // Device frames other than the screen's own sensor polls.
    QList<CFakeFrame> ReloadRequests()
    {
        QList<CFakeFrame> out;
        for (const CFakeFrame& f : SentOf(CMD_DEV))
            if (f.Word(0) != DevSub_GetSensor)
                out << f;
        return out;
    }
    // Loads a fresh settings object from the file, so the values seen are those stored, not those
    // the dialog holds.
    settings_app Stored() const
    {
        settings_app s;
        s.SetKeyProfile(SETTINGS_PROFILE_OLDER);
        s.Settings_load();
        return s;
    }
};

TEST_F(ClassicMargins, EntriesAboveFiftyGiveFiftyAndNothingIsStoredOrSentUntilSave)
{
    g_AppConfig.Settings_update([](settings_app& s) {
        s.m_iImgTopM = 7;
        s.m_iImgBottomM = 8;
        s.m_iImgLeftM = 9;
    });
    dialog_printposition dialog(nullptr);
    dialog.show();
    EXPECT_EQ(Field(dialog, "edtTopM"), "7");
    EXPECT_EQ(Field(dialog, "edtBottomM"), "8");
    EXPECT_EQ(Field(dialog, "edtLeftM"), "9");
    m_Server->ClearFrames();

    struct Case {
        const char* field;
        const char* typed;
        const char* shown;
        const char* log;
    };
    // 51 and -5 both give 50 with a notice; 0 and 50 are kept without one.
    const Case cases[] = {
        {"edtTopM", "51", "50", "Set Top Margin = 50\n"},
        {"edtBottomM", "-5", "50", "Set edtBottomM Margin = 50\n"},
        {"edtLeftM", "0", "0", "Set edtLeftM Margin = 0\n"},
        {"edtLeftM", "50", "50", "Set edtLeftM Margin = 50\n"},
        {"edtTopM", "12", "12", "Set Top Margin = 12\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed);
        // A cut margin is told to the operator.
        const bool told = qstrcmp(c.typed, c.shown) != 0;
        QString said;
        if (told)
            OnRangeNotice(&said);
        CLogLines log;
        Type(&dialog, c.field, QString::fromLatin1(c.typed));
        EXPECT_EQ(Field(dialog, c.field), QString::fromLatin1(c.shown));
        EXPECT_EQ(said.contains(QStringLiteral("\"%1\" is outside 0 to 50: 50 is used.").arg(QString::fromLatin1(c.typed))), told);
        EXPECT_EQ(log.Count(QString::fromLatin1(c.log)), 1);
    }
    // Typing alone sends no reload request and stores nothing: top is still 7.
    EXPECT_TRUE(ReloadRequests().isEmpty());
    EXPECT_EQ(Stored().m_iImgTopM, 7);

    // Save: the three fields stored, the reload request, the dialog stays.
    {
        // Written between the typing and the Save; the save must keep 4321.
        settings_app server = Stored();
        server.m_iLabelLen = 4321;   // written by the print server meanwhile
        server.Settings_save();
    }
    dialog.findChild<QPushButton*>("btnSave")->click();
    EXPECT_TRUE(dialog.isVisible());
    const settings_app stored = Stored();
    // Each field stores the last value it showed: top 12, bottom 50 (from -5) and left 50.
    EXPECT_EQ(stored.m_iImgTopM, 12);
    EXPECT_EQ(stored.m_iImgBottomM, 50);
    EXPECT_EQ(stored.m_iImgLeftM, 50);
    EXPECT_EQ(stored.m_iLabelLen, 4321);
    const QList<CFakeFrame> sent = ReloadRequests();
    ASSERT_EQ(sent.size(), 1);
    // The whole body is compared: word 0 is the subcommand and every other word is zero.
    EXPECT_EQ(Words(sent.front(), PACKET_BODY_WORDS), [] {
        std::vector<int32_t> w(PACKET_BODY_WORDS, 0);
        w[0] = DevSub_UpdateIniSettings;
        return w;
    }());
}

TEST_F(ClassicMargins, DefaultStoresZerosAndSendsTheReloadRequestThenCloseStoresNothing)
{
    g_AppConfig.Settings_update([](settings_app& s) {
        s.m_iImgTopM = 7;
        s.m_iImgBottomM = 8;
        s.m_iImgLeftM = 9;
    });
    dialog_printposition dialog(nullptr);
    dialog.show();
    m_Server->ClearFrames();
    // Default zeroes the fields, stores zeros and sends the reload request while the dialog stays
    // open.
    dialog.findChild<QPushButton*>("btnDefault")->click();
    EXPECT_TRUE(dialog.isVisible());
    for (const char* f : {"edtTopM", "edtBottomM", "edtLeftM"})
        EXPECT_EQ(Field(dialog, f), "0") << f;
    const settings_app stored = Stored();
    EXPECT_EQ(std::vector<int>({stored.m_iImgTopM, stored.m_iImgBottomM, stored.m_iImgLeftM}),
              std::vector<int>({0, 0, 0}));
    const QList<CFakeFrame> sent = ReloadRequests();
    ASSERT_EQ(sent.size(), 1);
    // Checks the subcommand and that the word after it is zero.
    EXPECT_EQ(Words(sent.front(), 2), std::vector<int32_t>({DevSub_UpdateIniSettings, 0}));

    m_Server->ClearFrames();
    // Typed after Default; Close must neither store it nor send a reload.
    dialog.findChild<QLineEdit*>("edtTopM")->setText("33");
    dialog.findChild<QPushButton*>("btnClose")->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(Stored().m_iImgTopM, 0);
    EXPECT_TRUE(ReloadRequests().isEmpty());
}

TEST_F(ClassicMargins, TheBallotEditionHasKoreanCaptions)
{
    // Set before the dialog is built, and the captions are read straight after construction.
    g_AppConfig.m_iVendor = 5;
    dialog_printposition dialog(nullptr);
    EXPECT_EQ(dialog.findChild<QLabel*>("label_5")->text(), "인쇄 여백 설정");
    EXPECT_EQ(dialog.findChild<QLabel*>("label_11")->text(), "하단 여백 :");
    EXPECT_EQ(dialog.findChild<QPushButton*>("btnDefault")->text(), "기본값");
    EXPECT_EQ(dialog.findChild<QPushButton*>("btnClose")->text(), "닫기");
}

}  // namespace
