// The classic main screen's label calibration (tab 4) against printcored
// over mechsim: on die-cut labels "Paper Calibration" ends in the success
// text with the length the print server measured.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include "ctavoprinter.h"
#include "fake_print_server.h"
#include "panel_e2e_fixture.h"
#include "widget.h"

namespace {

constexpr int MECHSIM_SPEED = 8;
constexpr int TAB_MEDIA = 4;
// mechsim's labels, in feed steps: a label and the gap after it.
constexpr int LABEL_STEPS = 1000;
constexpr int GAP_STEPS = 120;
// The calibration's last check comes 25 s after the button.
constexpr int CALIBRATION_MS = 40000;

class ClassicMediaEndToEnd : public CPanelEndToEnd
{
protected:
    void SetUp() override { ASSERT_TRUE(StartPanel(0, MECHSIM_SPEED)); }

    template <typename T>
    T* Child(const char* name) const
    {
        T* child = m_pScreen->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
};

TEST_F(ClassicMediaEndToEnd, CalibrationOnDieCutLabelsEndsInTheSuccessText)
{
    ASSERT_EQ(Control("set media labels " + std::to_string(LABEL_STEPS) + " " + std::to_string(GAP_STEPS))
                  .rfind("ok", 0),
              0u);
    ASSERT_TRUE(WaitUntil([] { return g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings).Quality != 0; }, WAIT_MS))
        << Logs();
    // Asked at once, while the mechanism may still be starting up: the driver
    // keeps the request until its loop is done with the start-up's own.
    Child<QTabWidget>("tabWidget")->setCurrentIndex(TAB_MEDIA);
    QComboBox* sensor = Child<QComboBox>("comboMedia");
    sensor->setCurrentIndex(PS_MEDIA_GAP);
    emit sensor->activated(PS_MEDIA_GAP);

    QPushButton* button = Child<QPushButton>("btnLabelAutoCali");
    ASSERT_TRUE(button->isEnabled());
    QLabel* result = Child<QLabel>("lblMediaInfo");
    button->click();
    ASSERT_FALSE(button->isEnabled());
    ASSERT_TRUE(WaitUntil([&] { return button->isEnabled(); }, CALIBRATION_MS)) << Logs();

    const int32_t measured = static_cast<int32_t>(g_PtrCtrl->Mirror(&CTavoMirror::m_MediaInfo).LabelLength);
    EXPECT_NEAR(measured, LABEL_STEPS, 30) << Logs();
    EXPECT_EQ(result->text(), QStringLiteral("Label Calibration is success. Label Length is approximately %1 mm")
                                  .arg(measured * 274 / 10000))
        << Logs();
}

}  // namespace
