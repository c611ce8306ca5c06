// device_client_fixture.h - a root, a fake driver peer and a device client.
#ifndef TAVOLIN_DEVICE_CLIENT_FIXTURE_H
#define TAVOLIN_DEVICE_CLIENT_FIXTURE_H

#include "enc_pwm_io_worker.h"
#include "fake_enc_pwm_peer.h"
#include "settings_app.h"
#include "shared_printer_info.h"
#include "stop_flag.h"
#include "tavo_test_support.h"

class DeviceClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_AppConfig = settings_app();
        g_bStopPrint = 0;
        freshPrivateBlock();
        m_Root.mkdir("/dev");
        m_Root.mkdir("/opt/prj");
        ASSERT_TRUE(m_Peer.listen(m_Root.file("/dev/enc-pwm")));
    }
    void TearDown() override
    {
        freshPrivateBlock();
        g_bStopPrint = 0;
    }

    static void freshPrivateBlock()
    {
        delete g_SharedPrinterInfo;
        g_SharedPrinterInfo = new CSharedPrinterInfo();
    }

    // Opens the device over the peer and forgets what start-up sent.
    void openDevice()
    {
        ASSERT_TRUE(m_Worker.EncPwmIOInit(ENC_PWM_DEVICE_PATH));
        m_Peer.clearRecords();
        m_Log.clear();
    }

    // The one record the last call sent.
    QByteArray lastRecord() const
    {
        const QList<QByteArray> all = m_Peer.writes();
        return all.isEmpty() ? QByteArray() : all.last();
    }

    CTempRoot m_Root;
    CLogCapture m_Log;
    CFakeEncPwmPeer m_Peer;
    CEncPwmIOWorker m_Worker;
};

#endif  // TAVOLIN_DEVICE_CLIENT_FIXTURE_H
