// The second image pipeline's colour step: brightness through HSV, then the
// ICC conversion with its own input profile.
#include "image_process.h"

#include "colour_convert.h"
#include "icc_profile_path.h"
#include "page_pipeline_qa.h"
#include "page_settings.h"
#include "settings_app.h"
#include "shared_printer_info.h"

#include <QDebug>

#include <cmath>
#include <cstdio>

namespace {

const int kBrightnessQa = 67;       // qa[67]: brightness factor, 0 off
// m_iVendor equal to this value selects the UKT output profile path.
const int kVendorUkt = 2;

struct printer_info *Block() { return g_SharedPrinterInfo->m_pPrinter; }

// Rounds to the nearest byte: V = 0.5 gives trunc(128.0) = 128.
quint8 Byte(float x) { return quint8(std::trunc(255.0f * x + 0.5f)); }

}  // namespace

// The result is always 0. Black gives H = -1 and S = 0; grey gives H = 0. Example: (0, 0, 255) has
// V = 1, m = 0 and S = 1, and since V == b, H = 60 × (0 + 4) = 240.
int CImageProcess::RGB2HSV(quint8 c0, quint8 c1, quint8 c2, float &H, float &S, float &V)
{
    const float r = c0 / 255.0f, g = c1 / 255.0f, b = c2 / 255.0f;
    V = std::max(r, std::max(g, b));
    const float m = std::min(r, std::min(g, b));
    if (V == 0.0f) {
        H = -1.0f;
        S = 0.0f;
        return 0;
    }
    S = (V - m) / V;
    if (S == 0.0f) {
        H = 0.0f;
        return 0;
    }
    if (V == r)
        H = 60.0f * (g - b) / (V - m);
    else if (V == g)
        H = 60.0f * ((b - r) / (V - m) + 2.0f);
    else
        H = 60.0f * ((r - g) / (V - m) + 4.0f);
    if (H < 0.0f)
        H += 360.0f;
    else if (H > 360.0f)
        H -= 360.0f;
    return 0;
}

int CImageProcess::HSV2RGB(float H, float S, float V, quint8 &c0, quint8 &c1, quint8 &c2)
{
    // Refusals go to standard output, one line per refused pixel.
    if (H != -1.0f && (H < 0.0f || H > 360.0f)) {
        std::fputs("Hue is out of range!!!\n", stdout);
        return -1;
    }
    if (S < 0.0f || S > 1.0f) {
        std::fputs("Saturation is out of range!!!\n", stdout);
        return -1;
    }
    if (V < 0.0f || V > 1.0f) {
        std::fputs("Value is out of range!!!\n", stdout);
        return -1;
    }
    if (S == 0.0f) {
        c0 = c1 = c2 = Byte(V);
        return 1;
    }
    const float h = H / 60.0f;
    // i is the 60-degree sector of the hue, 0..5. Only H = 360 gives 6, which falls to the default
    // case.
    const int i = int(std::trunc(h));
    const float f = h - float(i);
    const quint8 v = Byte(V);
    const quint8 p = Byte((1.0f - S) * V);
    const quint8 q = Byte((1.0f - S * f) * V);
    const quint8 t = Byte((1.0f - (1.0f - f) * S) * V);
    switch (i) {
    case 0: c0 = v; c1 = t; c2 = p; break;
    case 1: c0 = q; c1 = v; c2 = p; break;
    case 2: c0 = p; c1 = v; c2 = t; break;
    case 3: c0 = p; c1 = q; c2 = v; break;
    case 4: c0 = t; c1 = p; c2 = v; break;
    default: c0 = v; c1 = p; c2 = q; break;
    }
    return 1;
}

QString CImageProcess::GetICCProfileFilePath()
{
    const _ImagePrintHeader_ &opt = m_pPage->Header();
    return ::GetICCProfileFilePath(int(opt.PaperKinds), int(opt.PrintQuality),
                                   char(Block()->qa.qa[QA_OLD_COLOUR_MODE]));
}

void CImageProcess::ConvertWidthCLUT()
{
    const struct qa_block &qa = Block()->qa;
    const int mode = qa.lcms_mode;
    // Mode 0, or a mode above the profile range, skips the brightness step as well as the
    // conversion.
    if (mode == 0 || mode > LCMS_MODE_PROFILE_MAX) {
        qDebug("[RIR][INFO]%s:  QA lcms mode is %d ", __FUNCTION__, mode);
        return;
    }
    if (mode < LCMS_MODE_PROFILE_MIN) {
        // The lookup-table modes need a table that page settings never load.
        qDebug("[RIR][INFO]%s:  g_load_clut is %d ", __FUNCTION__, 0);
        return;
    }

    // Since V is multiplied by the factor, any pixel whose V × factor is above 1 is refused by
    // HSV2RGB and left unchanged. Example: factor 2 and V = 0.6 give 1.2, so that pixel keeps its
    // bytes.
    const int factor = qa.qa[kBrightnessQa];
    if (factor != 0) {
        qDebug("[RIR][INFO]%s: ICC Brightness rVal = %d", __FUNCTION__, factor);
        const int width = m_image.width();
        for (int y = 0; y < m_image.height(); ++y) {
            quint8 *px = m_image.scanLine(y);
            // px steps by 3 bytes because StartConvert made m_image RGB888.
            for (int x = 0; x < width; ++x, px += 3) {
                float H, S, V;
                RGB2HSV(px[0], px[1], px[2], H, S, V);
                V = float(factor) * V;
                HSV2RGB(H, S, V, px[0], px[1], px[2]);
            }
        }
    }
    qDebug("[RIR][INFO]%s: Start to apply CLUT2.....", __FUNCTION__);
    // With ICC off, only the brightness step has been applied.
    if (g_AppConfig.m_iIccMode == ICC_MODE_OFF)
        return;

    IccProfilePair profiles;
    profiles.input = QStringLiteral(ICC_INPUT_PROFILE_V3);
    const char flag = char(qa.qa[QA_OLD_COLOUR_MODE]);
    if (g_AppConfig.m_iVendor == kVendorUkt)
        profiles.output = GetICCProfileFilePathUKT(int(m_pPage->Header().PaperKinds),
                                                   int(m_pPage->Header().PrintQuality), flag);
    else
        profiles.output = GetICCProfileFilePath();
    // The conversion's own buffer is freed on every path, missing profiles
    // included; a profile or transform Little CMS refuses leaves the image
    // as the brightness step left it.
    TransformImage(&m_image, profiles, flag != 0);
}
