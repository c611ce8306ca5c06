#include "page_settings.h"

#include "job_parser_globals.h"
#include "settings_app.h"
#include "shared_printer_info.h"

#include <QDebug>

CPageSettings::CPageSettings(quint8 *pixels, _ImagePrintHeader_ header, bool localPrint, bool convertOnly)
{
    const bool printLog = g_SharedPrinterInfo->m_pPrinter->qa.qa[QA_DEBUG] & QA_DEBUG_PRINT;

    // The Ukt edition prints every page with its quality fixed; the
    // alignment print mode uses the plain quality.
    if (g_AppConfig.m_iVendor == VENDOR_UKT) {
        header.PrintQuality |= PS_QUALITY_FIXED;
        if (printLog)
            qDebug("[RIR]%s:  PrintQuality Fixed for UKT", "CPageSettings");
    }
    if (g_iAlignModeEnabled)
        header.PrintQuality &= PS_QUALITY_MASK;
    m_PrintOpt = header;

    m_image = new QImage(pixels, static_cast<int>(header.Width), static_cast<int>(header.Height),
                         static_cast<int>(ImageRowBytes(header.Width)), QImage::Format_RGB888);

    m_convert_only = convertOnly;
    m_local_print = localPrint ? 1 : 0;
    m_dpi_mode = g_AppConfig.m_iInputDpi;
    m_multipass_num = 2;
    m_direction_mode = g_AppConfig.m_iDirectionMode;
}

CPageSettings::~CPageSettings()
{
    delete m_image;
}
