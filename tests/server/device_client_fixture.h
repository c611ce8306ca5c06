// device_client_fixture.h - a root, a fake driver peer and a device client of
// the test's own (the global one stays on the private block).
#ifndef TAVOLIN_DEVICE_CLIENT_FIXTURE_H
#define TAVOLIN_DEVICE_CLIENT_FIXTURE_H

#include "driver_block_fixture.h"
#include "stop_flag.h"

class DeviceClientTest : public DriverBlockTest
{
protected:
    void SetUp() override
    {
        DriverBlockTest::SetUp();
        g_bStopPrint = 0;
        ASSERT_TRUE(m_Peer.listen(m_Root.file("/dev/enc-pwm")));
    }
    void TearDown() override
    {
        DriverBlockTest::TearDown();
        g_bStopPrint = 0;
    }

    static void freshPrivateBlock() { resetSharedBlock(); }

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

    CEncPwmIOWorker m_Worker;
};

#endif  // TAVOLIN_DEVICE_CLIENT_FIXTURE_H
