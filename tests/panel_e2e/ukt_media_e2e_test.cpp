// The Ukt media tab's label calibration against printcored over mechsim: on
// die-cut labels the button ends in "Calibration Successful", and the print
// server has stored the length it measured.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include "ctavoprinter.h"
#include "dialog_main_ukt.h"
#include "fake_print_server.h"
#include "panel_e2e_fixture.h"
#include "settings_app.h"

namespace {

constexpr int VENDOR_UKT = 2;
constexpr int MECHSIM_SPEED = 8;
// mechsim's labels, in feed steps: a label and the gap after it.
constexpr int LABEL_STEPS = 1000;
constexpr int GAP_STEPS = 120;
// The calibration's last check comes 25 s after the button.
constexpr int CALIBRATION_MS = 40000;

class UktMediaEndToEnd : public CPanelEndToEnd
{
protected:
    void SetUp() override { ASSERT_TRUE(StartPanel(VENDOR_UKT, MECHSIM_SPEED)); }

    template <typename T>
    T* Child(const char* name) const
    {
        T* child = m_pScreen->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
};

TEST_F(UktMediaEndToEnd, CalibrationOnDieCutLabelsStoresTheMeasuredLength)
{
    ASSERT_EQ(Control("set media labels " + std::to_string(LABEL_STEPS) + " " + std::to_string(GAP_STEPS))
                  .rfind("ok", 0),
              0u);
    // The first settings are in before the tab shows them.
    ASSERT_TRUE(WaitUntil([] { return g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings).Quality != 0; }, WAIT_MS))
        << Logs();
    Child<QTabWidget>("tabWidget")->setCurrentIndex(UKT_TAB_MEDIA);
    QComboBox* sensor = Child<QComboBox>("comboMedia");
    sensor->setCurrentIndex(PS_MEDIA_GAP);
    emit sensor->activated(PS_MEDIA_GAP);

    QPushButton* button = Child<QPushButton>("btnLabelAutoCali");
    QLabel* result = Child<QLabel>("lblMediaInfo");
    button->click();
    ASSERT_FALSE(button->isEnabled());
    ASSERT_TRUE(WaitUntil([&] { return button->isEnabled(); }, CALIBRATION_MS)) << Logs();
    EXPECT_EQ(result->text(), "Calibration Successful") << Logs();

    const uint32_t measured = g_PtrCtrl->Mirror(&CTavoMirror::m_MediaInfo).LabelLength;
    settings_app stored;
    stored.Settings_load();
    EXPECT_EQ(stored.m_iLabelLen, static_cast<int>(measured));
    // The label itself, not its pitch, within a few steps of the sensor's edges.
    EXPECT_NEAR(stored.m_iLabelLen, LABEL_STEPS, 30) << Logs();
    RecordProperty("label_len_steps", stored.m_iLabelLen);
}

}  // namespace
