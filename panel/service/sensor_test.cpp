#include "sensor_test.h"

#include "cplaceholderscreen.h"
#include "ctavoprinter.h"

sensor_test::sensor_test(QWidget* parent) : QDialog(parent)
{
    SetUpPlaceholderScreen(*this, QStringLiteral("Sensor Test"));
    if (g_PtrCtrl != nullptr) {
        const int32_t request[1] = {DevSub_GetSensor};
        g_PtrCtrl->DevCmd(request, sizeof request);
    }
    m_RefreshTimer.start(SENSOR_REFRESH_MS);
}
