// driver_block_fixture.h - a root, a driver block served by a fake peer
// and the print server's own device client opened on it.
#ifndef TAVOLIN_DRIVER_BLOCK_FIXTURE_H
#define TAVOLIN_DRIVER_BLOCK_FIXTURE_H

#include "enc_pwm_io_worker.h"
#include "fake_enc_pwm_peer.h"
#include "settings_app.h"
#include "shared_printer_info.h"
#include "tavo_test_support.h"

#include <QByteArray>
#include <QList>

// Opens g_PwmIoWorker on a fake driver (or on nothing, for the private
// block) in a fresh root; restores a private block afterwards.
class DriverBlockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_AppConfig = settings_app();
        resetSharedBlock();
        m_Root.mkdir("/dev");
        m_Root.mkdir("/opt/prj");
        m_Root.mkdir("/opt2/prj");
    }
    void TearDown() override
    {
        // Leaves the global client without a device for the next test.
        g_PwmIoWorker.EncPwmIOInit(QStringLiteral("/dev/no-such-device"));
        resetSharedBlock();
    }

    static void resetSharedBlock()
    {
        delete g_SharedPrinterInfo;
        g_SharedPrinterInfo = new CSharedPrinterInfo();
    }

    // The device client on the fake driver; what start-up sent is forgotten.
    void openDriver()
    {
        ASSERT_TRUE(m_Peer.listen(m_Root.file("/dev/enc-pwm")));
        ASSERT_TRUE(g_PwmIoWorker.EncPwmIOInit(QStringLiteral(ENC_PWM_DEVICE_PATH)));
        m_Peer.clearRecords();
        m_Log.clear();
    }

    printer_info *block() const { return g_SharedPrinterInfo->m_pPrinter; }

    // Command codes (byte 7) of the records sent since the last clear.
    QList<int> recordCodes() const
    {
        QList<int> codes;
        for (const QByteArray &r : m_Peer.writes())
            codes << (r.size() > 7 ? quint8(r[7]) : -1);
        return codes;
    }

    CTempRoot m_Root;
    CLogCapture m_Log;
    CFakeEncPwmPeer m_Peer;
};

#endif  // TAVOLIN_DRIVER_BLOCK_FIXTURE_H
