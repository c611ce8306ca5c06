// mechsim's control socket, driven as a person or a system test drives it:
// only through the root's "/dev/enc-pwm" (as the print server) and the
// root's "/run/mechsim.ctl". Scenario inputs set there reach the driver,
// which answers through its lines and its block; bad requests are refused
// with a reason and leave the connection and the board as they were; several
// clients share the socket; a socket file left behind is replaced, a live
// one is not taken over; the mechsimctl tool speaks the same lines.
#include "enc_pwm_device.h"
#include "mechsim_control_client.h"
#include "printer_info.h"
#include "program_runner.h"
#include "tavo_test_support.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>

#include <sys/socket.h>
#include <sys/un.h>

#ifndef MECHSIM_PATH
#error "MECHSIM_PATH names the program under test"
#endif
#ifndef MECHSIMCTL_PATH
#error "MECHSIMCTL_PATH names the control tool"
#endif

namespace {

// Long enough for a loaded machine under a sanitizer; the waits end at the
// event itself.
const int WAIT_MS = 30000;

class MechsimControl : public ::testing::Test
{
protected:
    void SetUp() override { startSim(); }

    void startSim()
    {
        m_Sim.reset(new ProgramRunner(MECHSIM_PATH,
                                      {{"TAVOLIN_ROOT", m_Root.dir().toStdString()}},
                                      m_Root.file("/mechsim.out").toStdString(),
                                      m_Root.file("/mechsim.err").toStdString()));
        ASSERT_TRUE(m_Sim->started());
        ASSERT_TRUE(m_Sim->waitFor(false, "mechsim: serving ")) << m_Sim->err();
    }

    std::string ask(const std::string &request) { return ask(m_Ctl, request); }
    static std::string ask(CMechsimControl &ctl, const std::string &request)
    {
        std::string reply;
        EXPECT_TRUE(ctl.request(request, &reply)) << request << ": " << std::strerror(errno);
        return reply;
    }

    // Raises interrupts of the fifth PWM channel, which the driver only
    // acknowledges, until cond holds: every tenth one is a sensor pass.
    bool withInterruptsUntil(const std::function<bool()> &cond)
    {
        return pollUntil(
            [&] {
                EXPECT_EQ(ask("set pwm-pending 0x10"), "ok");
                return cond();
            },
            WAIT_MS);
    }
    long count(const std::string &name)
    {
        const std::string reply = ask("get " + name);
        return reply.compare(0, 3, "ok ") == 0 ? std::stol(reply.substr(3)) : -1;
    }
    // n whole sensor passes after this call (the driver runs them one at a
    // time, under its interrupt lock).
    bool sensorPasses(long n)
    {
        const long before = count("xadc-reads.0");
        return withInterruptsUntil([&] { return count("xadc-reads.0") >= before + n; });
    }

    CTempRoot m_Root;
    std::unique_ptr<ProgramRunner> m_Sim;
    CMechsimControl m_Ctl;      // the root's "/run/mechsim.ctl"
};

TEST_F(MechsimControl, TheDieTemperatureSwitchesTheFanThroughTheDriver)
{
    CEncPwmDevice dev(QStringLiteral("/dev/enc-pwm"));
    ASSERT_TRUE(dev.open());
    auto *block = static_cast<printer_info *>(dev.map(0, PI_BLOCK_SIZE));
    ASSERT_NE(block, nullptr);
    block->qa.qa[QA_FAN_MODE] = 0;      // the fan follows the die

    EXPECT_EQ(ask("get die-temp"), "ok 40.0");
    EXPECT_EQ(ask("get line.svc-ms1"), "ok 0");
    EXPECT_EQ(ask("get line-label.svc-ms1"), "ok svc-ms1");

    // the limit is 44500 counts, about 69 C
    EXPECT_EQ(ask("set die-temp 68.5"), "ok");
    EXPECT_TRUE(sensorPasses(2));
    EXPECT_EQ(ask("get line.svc-ms1"), "ok 0");
    EXPECT_EQ(ask("set die-temp 75"), "ok");
    EXPECT_EQ(ask("get die-temp"), "ok 75.0");
    EXPECT_TRUE(withInterruptsUntil([&] { return ask("get line.svc-ms1") == "ok 1"; }));
    EXPECT_EQ(ask("set die-temp 30"), "ok");
    EXPECT_TRUE(withInterruptsUntil([&] { return ask("get line.svc-ms1") == "ok 0"; }));

    // any fan mode but 0: the die no longer drives it. Mode 2, not the
    // print server's 1: with 1 every station move also runs the fan (the
    // side fan), and the start-up's capping may still be under way.
    block->qa.qa[QA_FAN_MODE] = 2;
    // A sensor pass already under way may have read the old mode and may
    // still see the hotter die: the count is taken once a whole pass has
    // run with the new mode.
    EXPECT_TRUE(sensorPasses(2));
    const long changes = count("line-changes.svc-ms1");
    EXPECT_EQ(ask("set die-temp 90"), "ok");
    EXPECT_TRUE(sensorPasses(2));
    EXPECT_EQ(ask("get line.svc-ms1"), "ok 0");
    EXPECT_EQ(count("line-changes.svc-ms1"), changes);
    block->qa.qa[QA_FAN_MODE] = 0;
    EXPECT_TRUE(withInterruptsUntil([&] { return ask("get line.svc-ms1") == "ok 1"; }));

    // the line's own history, from the board's event log
    std::string fan;
    std::istringstream events(ask("get events"));
    for (std::string e; events >> e;)
        if (e.compare(0, 8, "svc-ms1=") == 0)
            fan += e.substr(8);
    ASSERT_GE(fan.size(), 3u);
    EXPECT_EQ(fan.substr(fan.size() - 3), "101") << fan;
}

TEST_F(MechsimControl, SensorInputsReachTheDeviceAndTheDriversCallsComeBack)
{
    CEncPwmDevice dev(QStringLiteral("/dev/enc-pwm"));
    ASSERT_TRUE(dev.open());
    auto *block = static_cast<printer_info *>(dev.map(0, PI_BLOCK_SIZE));
    ASSERT_NE(block, nullptr);
    block->qa.qa[QA_WATCH_COVER] = 1;

    // The answer holds what the driver last sampled: its control loop takes
    // the first sample only once it has started, which may be after mechsim
    // says it is serving.
    EXPECT_TRUE(sensorPasses(1));
    sensor_answer sensors{};
    ASSERT_EQ(dev.ioctl(GET_SENSOR, &sensors), 0);
    EXPECT_EQ(sensors.cr_home, 1);
    EXPECT_EQ(sensors.gap_adc, 8000);
    EXPECT_EQ(sensors.roll, 0);

    EXPECT_EQ(ask("set paper 0"), "ok");
    EXPECT_EQ(ask("set line.cr-home-sn 0"), "ok");
    EXPECT_EQ(ask("set roll-end 1"), "ok");
    EXPECT_EQ(ask("set cover 1"), "ok");
    EXPECT_TRUE(sensorPasses(1));
    ASSERT_EQ(dev.ioctl(GET_SENSOR, &sensors), 0);
    EXPECT_EQ(sensors.cr_home, 0);
    EXPECT_EQ(sensors.gap_adc, 30000);
    EXPECT_EQ(sensors.black_mark, 1);
    EXPECT_EQ(sensors.roll, 1);
    EXPECT_EQ(sensors.cover, 1);
    EXPECT_NE(block->status.error_code_bits & ERR_COVER_OPEN, 0u);
    EXPECT_EQ(ask("get paper"), "ok 0");
    EXPECT_EQ(ask("get cover"), "ok 1");

    // what probe did is on record: the pen module's FPGA asked for its
    // version, the pen lines labelled
    const long versionCalls = count("calls.get_fpga_ver");
    EXPECT_GE(versionCalls, 1);
    const std::string last = "ok calls=" + std::to_string(versionCalls) + " args=0,0,0 ";
    EXPECT_EQ(ask("get last-call.get_fpga_ver").compare(0, last.size(), last), 0);
    EXPECT_GT(count("calls.xadc_axi_read_reg"), 0);
    EXPECT_EQ(ask("get line-label.ink-pwr"), "ok INK PWR");
}

TEST_F(MechsimControl, BadRequestsAreRefusedWithAReasonAndChangeNothing)
{
    ASSERT_EQ(ask("set xadc.3 1234"), "ok");
    const std::string junk("set \x01\xff\x7f\0x", 9);
    const struct {
        std::string request;
        std::string reply;      // what the reply starts with
    } cases[] = {
        {"frobnicate", "error unknown request 'frobnicate'"},
        {"", "error empty request"},
        {"get fan-speed", "error unknown name 'fan-speed'"},
        {"get line", "error line needs a key: line.<line>"},
        {"get die-temp.2", "error unknown name 'die-temp.2'"},
        {"set die-temp hot", "error bad value 'hot' for die-temp: expected <celsius>"},
        {"set die-temp 75x", "error bad value '75x' for die-temp"},
        {"set die-temp 1e6", "error bad value '1e6' for die-temp"},
        {"set die-temp", "error set die-temp needs a value"},
        {"get die-temp 5", "error get takes a name only"},
        {"set xadc.32 5", "error unknown key '32' of xadc: expected <0..31>"},
        {"set xadc.3 70000", "error bad value '70000' for xadc.3"},
        {"set xadc.3 -1", "error bad value '-1' for xadc.3"},
        {"set xadc.3 12 34", "error bad value '12 34' for xadc.3"},
        {"set line.led-r 1", "error line led-r is driven by the driver"},
        {"set line.nope 1", "error unknown key 'nope' of line"},
        {"set cover 2", "error bad value '2' for cover"},
        {"get pen", "error pen can only be set"},
        {"set pwm.0 1", "error pwm.0 can only be read"},
        {"list all", "error list takes nothing more"},
        {junk, "error unknown name '????x' (list shows every name)"},
        {std::string(257, 'x'), "error request longer than 256 bytes"},
        {"set die-temp " + std::string(5000, '9'), "error request longer than 256 bytes"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.request.substr(0, 40));
        const std::string reply = ask(c.request);
        EXPECT_EQ(reply.compare(0, c.reply.size(), c.reply), 0) << reply;
        // the same connection goes on, and nothing was changed
        EXPECT_EQ(ask("get die-temp"), "ok 40.0");
        EXPECT_EQ(ask("get xadc.3"), "ok 1234");
    }

    // 256 bytes are a request, "\r\n" ends a line too
    const std::string longest = "get " + std::string(252, 'y');
    EXPECT_EQ(ask(longest).compare(0, 25, "error unknown name 'yyyyy"), 0);
    EXPECT_EQ(ask("get xadc.3\r"), "ok 1234");

    // lines split over several sends and several lines in one send
    ASSERT_TRUE(m_Ctl.sendRaw("get xa"));
    ASSERT_TRUE(m_Ctl.sendRaw("dc.3\nset xadc.3 77\nget xadc.3\n" + std::string(300, 'z')));
    ASSERT_TRUE(m_Ctl.sendRaw(std::string(300, 'z') + "\nget xadc.3\n"));
    std::string reply;
    const char *const expected[] = {"ok 1234", "ok", "ok 77",
                                    "error request longer than 256 bytes; ignored", "ok 77"};
    for (const char *e : expected) {
        ASSERT_TRUE(m_Ctl.readReply(&reply));
        EXPECT_EQ(reply, e);
    }
    EXPECT_EQ(m_Sim->stop(SIGTERM), 0) << m_Sim->err();
    EXPECT_FALSE(m_Root.exists("/run/mechsim.ctl"));
}

TEST_F(MechsimControl, ClientsInTurnAndAtOnceEachGetTheirOwnReplies)
{
    {
        CMechsimControl first;
        EXPECT_EQ(ask(first, "set xadc.5 4321"), "ok");
        // a client that leaves in the middle of a line: the line goes with it
        ASSERT_TRUE(first.sendRaw("set xadc.5 9"));
    }
    CMechsimControl second, third;
    EXPECT_EQ(ask(second, "get xadc.5"), "ok 4321");
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(second.sendRaw("set xadc.6 " + std::to_string(round) + "\nget xadc.6\n"));
        EXPECT_EQ(ask(third, "get xadc.5"), "ok 4321");
        std::string a, b;
        ASSERT_TRUE(second.readReply(&a));
        ASSERT_TRUE(second.readReply(&b));
        EXPECT_EQ(a, "ok");
        EXPECT_EQ(b, "ok " + std::to_string(round));
    }
    second.close();
    for (int client = 0; client < 5; ++client) {
        CMechsimControl next;
        EXPECT_EQ(ask(next, "get xadc.6"), "ok 19");
    }
}

TEST_F(MechsimControl, TheToolSendsOneRequestOrOnePerLine)
{
    auto run = [](const std::string &command, std::string *out) {
        FILE *p = ::popen(command.c_str(), "r");
        if (!p)
            return -1;
        char buf[4096];
        out->clear();
        size_t n;
        while ((n = std::fread(buf, 1, sizeof(buf), p)) > 0)
            out->append(buf, n);
        const int status = ::pclose(p);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    const std::string tool = MECHSIMCTL_PATH;
    std::string out;
    EXPECT_EQ(run(tool + " set die-temp 75", &out), 0);
    EXPECT_EQ(out, "ok\n");
    EXPECT_EQ(run(tool + " get die-temp", &out), 0);
    EXPECT_EQ(out, "ok 75.0\n");
    EXPECT_EQ(run(tool + " get no-such-thing 2>/dev/null", &out), 1);
    EXPECT_EQ(out.compare(0, 24, "error unknown name 'no-s"), 0) << out;
    const std::string lines = "printf 'set xadc.7 99\\nget xadc.7\\nget bogus\\nget xadc.7\\n'";
    EXPECT_EQ(run(lines + " | " + tool, &out), 1);
    EXPECT_EQ(out, "ok\nok 99\nerror unknown name 'bogus' (list shows every name)\nok 99\n");
    EXPECT_EQ(run(tool + " list", &out), 0);
    EXPECT_NE(out.find("die-temp rw <celsius>"), std::string::npos) << out;

    EXPECT_EQ(m_Sim->stop(SIGTERM), 0) << m_Sim->err();
    EXPECT_EQ(run(tool + " get die-temp 2>&1", &out), 2);
    EXPECT_NE(out.find("cannot reach mechsim at " + m_Root.file("/run/mechsim.ctl").toStdString()),
              std::string::npos) << out;
}

// A socket file at the path: one left by a mechsim that was killed is
// replaced; one that a running mechsim answers on, or a file that is no
// socket, is left alone and the newcomer does not start.
TEST(MechsimControlPath, AStaleSocketIsReplacedALiveOneKept)
{
    CTempRoot root;
    root.mkdir("/run");
    const std::string path = root.file("/run/mechsim.ctl").toStdString();
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        struct sockaddr_un addr = {};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<struct sockaddr *>(&addr), sizeof(addr)), 0);
        ::close(fd);    // the file stays, nobody answers
    }
    auto start = [&](const char *name) {
        return std::unique_ptr<ProgramRunner>(new ProgramRunner(
            MECHSIM_PATH, {{"TAVOLIN_ROOT", root.dir().toStdString()}},
            root.file(QString("/%1.out").arg(name)).toStdString(),
            root.file(QString("/%1.err").arg(name)).toStdString()));
    };
    auto first = start("first");
    ASSERT_TRUE(first->waitFor(false, "mechsim: serving ")) << first->err();
    CMechsimControl ctl;
    std::string reply;
    ASSERT_TRUE(ctl.request("get die-temp", &reply));
    EXPECT_EQ(reply, "ok 40.0");

    auto second = start("second");
    EXPECT_EQ(second->stop(0), 1);
    EXPECT_NE(second->err().find("cannot serve " + path + ": another mechsim serves it"),
              std::string::npos) << second->err();
    EXPECT_TRUE(ctl.request("get die-temp", &reply));
    EXPECT_EQ(reply, "ok 40.0");
    EXPECT_EQ(first->stop(SIGTERM), 0) << first->err();

    root.write("/run/mechsim.ctl", "not a socket");
    auto third = start("third");
    EXPECT_EQ(third->stop(0), 1);
    EXPECT_NE(third->err().find("cannot serve " + path + ": File exists"), std::string::npos)
        << third->err();
    EXPECT_TRUE(root.exists("/run/mechsim.ctl"));
}

}  // namespace
