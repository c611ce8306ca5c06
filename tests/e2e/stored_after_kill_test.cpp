// What the printer says it keeps is what it keeps when printcored is
// killed at any moment and started again: a settings change that a read-back
// showed as stored, a factory position save (the factory file and the
// working positions, both old or both new), and nothing of what the killed
// run was writing in "/tmp" (a partial firmware archive, downloaded images)
// outlives the next start. And "/tmp/log" stays within its cap however much
// is logged.
#include "factory_records.h"
#include "log_save.h"
#include "printer_rig.h"
#include "settings_saver.h"
#include "wire_client.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

_Printer_Settings_ readSettings(CWireClient &client, bool *answered = nullptr)
{
    _VorelPacketT reply{};
    const bool ok = client.ask(CMD_GET_PRINTER_SETTINGS, &reply);
    if (answered)
        *answered = ok;
    return PacketRecord<_Printer_Settings_>(reply);
}

// The settings of a server started again, once it answers.
_Printer_Settings_ settingsAfterStart()
{
    _Printer_Settings_ settings{};
    pollUntil(
        [&] {
            CWireClient panel(kPanelPort);
            bool answered = false;
            settings = readSettings(panel, &answered);
            return answered;
        },
        60000, 50);
    return settings;
}

// A host sets the printer settings, reads them back, and printcored is
// killed the moment the read-back has come: a value the read-back showed
// as stored is what the next start has, round after round.
TEST(StoredAfterKill, ASettingsChangeReadBackAsStoredOutlivesAKill)
{
    CPrinterRig rig;
    ASSERT_TRUE(rig.start()) << rig.why();
    _Printer_Settings_ base{};
    {
        CWireClient panel(kPanelPort);
        base = readSettings(panel);
    }
    const int kRounds = 8;
    int lost = 0, unstoredReplies = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        _Printer_Settings_ set = base;
        set.SleepModeTime = quint16(600 + round);
        set.Quality = round % 2 ? PS_QUALITY_HIGH : PS_QUALITY_LOW;
        _Printer_Settings_ readBack{};
        {
            CWireClient host(kHostPort);
            _VorelPacketT request = MakePacket(CMD_SET_PRINTER_SETTINGS);
            SetPacketRecord(&request, set);
            ASSERT_TRUE(host.send(request));
            bool answered = false;
            readBack = readSettings(host, &answered);
            rig.killServer();
            ASSERT_TRUE(answered) << rig.logs();
        }
        ASSERT_EQ(readBack.SleepModeTime, set.SleepModeTime);
        ASSERT_TRUE(rig.startServer()) << rig.why();
        const _Printer_Settings_ after = settingsAfterStart();
        if (readBack.NotStored) {
            ++unstoredReplies;
            continue;
        }
        if (after.SleepModeTime != set.SleepModeTime || after.Quality != set.Quality)
            ++lost;
        EXPECT_EQ(after.SleepModeTime, set.SleepModeTime);
        EXPECT_EQ(after.Quality & PS_QUALITY_MASK, set.Quality);
    }
    std::printf("settings read back as stored, then killed: %d of %d rounds lost the change "
                "(%d read-backs said not stored yet)\n",
                lost, kRounds - unstoredReplies, unstoredReplies);
}

// Positions as the factory file and the settings hold them.
struct Positions {
    int left = -1, right = -1, start = -1, load = -1, cut = -1, feed = -1;
    bool operator==(const Positions &o) const
    {
        return left == o.left && right == o.right && start == o.start && load == o.load && cut == o.cut
               && feed == o.feed;
    }
    std::string text() const
    {
        char buffer[96];
        std::snprintf(buffer, sizeof buffer, "%d %d %d %d %d %d", left, right, start, load, cut, feed);
        return buffer;
    }
};

Positions factoryPositions(CPrinterRig &rig)
{
    const std::string bytes = rig.readFile(FACTORY_SETTING_FILE);
    Positions p;
    if (bytes.size() < sizeof(_factory_setting_file_))
        return p;
    const auto *r = reinterpret_cast<const _factory_setting_file_ *>(bytes.data());
    return {r->iLeftPos, r->iRightPos, r->iStartPrintingPos, r->iLoadPos, r->iCutPos, r->iFeedAmount};
}

Positions settingsPositions(CPrinterRig &rig)
{
    QSettings ini(QString::fromStdString(rig.file("/home/root/vorelsettings.ini")), QSettings::IniFormat);
    const auto key = [&](const char *name) { return ini.value(QStringLiteral("PRINTERSETTINGS/") + name, -1).toInt(); };
    return {key("LEFTFSPOS"), key("RIGHTFSPOS"), key("STARTPRINTINGPOS"), key("LOADPOS"), key("CUTPOS"),
            key("FEEDAMOUNT")};
}

_VorelPacketT positionRequest(quint32 sub, const Positions &p)
{
    _VorelPacketT frame = MakePacket(CMD_DEV);
    const qint32 body[7] = {qint32(sub), p.left, p.right, p.start, p.load, p.cut, p.feed};
    SetPacketBody(&frame, body, sizeof body);
    return frame;
}

// The positions read back (device sub-command 36).
bool positionsReadBack(CWireClient &client, Positions *p)
{
    _VorelPacketT reply{};
    const quint32 sub = DevSub_GetPositionInfo;
    for (int frames = 0; frames < 8; ++frames) {
        if (!client.ask(CMD_DEV, &reply, &sub, sizeof sub))
            return false;
        if (PacketBodyWord(reply, 0) == DevSub_GetPositionInfo)
            break;
    }
    const auto word = [&](int i) { return qint32(PacketBodyWord(reply, i)); };
    *p = {word(1), word(2), word(3), word(4), word(5), word(6)};
    return true;
}

// A factory position save, printcored killed at a different moment of it
// each round: after the next start the factory file and the working
// positions agree, with the positions of this round's save or the last
// one's, and the read-back answers them.
TEST(StoredAfterKill, AFactoryPositionSaveKilledAtAnyMomentLeavesBothFilesInStep)
{
    CPrinterRig rig;
    ASSERT_TRUE(rig.start()) << rig.why();
    Positions last{0, 0, 130, 820, 1220, 530};
    {
        CWireClient panel(kPanelPort);
        ASSERT_TRUE(panel.send(positionRequest(DevSub_SaveFactoryPositionInfo, last)));
        Positions read;
        ASSERT_TRUE(positionsReadBack(panel, &read));
        ASSERT_TRUE(pollUntil([&] { return factoryPositions(rig) == last && settingsPositions(rig) == last; },
                              60000, 20))
            << factoryPositions(rig).text() << " / " << settingsPositions(rig).text() << rig.logs();
    }
    const int kRounds = 12;
    int disagreeing = 0, changed = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const Positions next{round + 1, round + 2, 131 + round, 821 + round, 1221 + round, 531 + round};
        {
            CWireClient panel(kPanelPort);
            ASSERT_TRUE(panel.send(positionRequest(DevSub_SaveFactoryPositionInfo, next)));
            // from the moment the request is sent, a few milliseconds later
            // each round, and at last well past the save
            std::this_thread::sleep_for(std::chrono::milliseconds(round < 10 ? 3 * round : 150 * (round - 9)));
            rig.killServer();
        }
        ASSERT_TRUE(rig.startServer()) << rig.why();
        Positions read;
        ASSERT_TRUE(pollUntil(
            [&] {
                CWireClient panel(kPanelPort);
                return positionsReadBack(panel, &read);
            },
            60000, 50))
            << rig.logs();
        const Positions factory = factoryPositions(rig);
        const Positions settings = settingsPositions(rig);
        if (!(factory == settings))
            ++disagreeing;
        EXPECT_EQ(factory.text(), settings.text());
        EXPECT_TRUE(factory == last || factory == next) << factory.text();
        EXPECT_EQ(read.text(), settings.text());
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(rig.file(FACTORY_POSITIONS_SAVING))));
        if (factory == next) {
            ++changed;
            last = next;
        }
    }
    std::printf("factory position save killed: %d of %d rounds left the factory file and the settings "
                "apart (%d rounds kept the new positions)\n",
                disagreeing, kRounds, changed);
}

// printcored killed while it copied a firmware archive, holding a
// downloaded image: the next start removes the partial archive and the slot
// file, and keeps a whole archive that an update may still need.
TEST(StoredAfterKill, WhatAKilledServerWasWritingInTmpGoesAtTheNextStart)
{
    CPrinterRig rig;
    ASSERT_TRUE(rig.start()) << rig.why();
    const std::string part = rig.file("/tmp/update.tar.gz.part");
    const std::string slot = rig.file("/tmp/downloadimg2.bmp");
    // A stick with an archive whose copy takes a while: sparse, so making
    // it costs nothing.
    rig.writeFile("/etc/mtab", "/dev/sda1 /run/media/sda1 vfat rw 0 0\n");
    const std::string archive = rig.file("/run/media/sda1/update.tar.gz");
    QDir().mkpath(QString::fromStdString(rig.file("/run/media/sda1")));
    {
        const int fd = ::open(archive.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, 512LL << 20), 0);
        ::close(fd);
    }

    {
        CWireClient panel(kPanelPort);
        // an image in slot 2
        const quint32 width = 64, height = 32, size = width * 3 * height;
        const quint32 body[4] = {width, height, size, 2};
        _VorelPacketT download = MakePacket(CMD_DOWNLOAD_IMAGE);
        SetPacketBody(&download, body, sizeof body);
        ASSERT_TRUE(panel.send(download));
        ASSERT_TRUE(panel.send(std::string(size, '\x55')));
        _VorelPacketT reply{};
        ASSERT_TRUE(panel.ask(CMD_GETSTATUS, &reply)) << rig.logs();
        ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(slot)));

        _Usb_FW_Version_ fw{};
        std::strcpy(fw.strFWVersion, "9.9");
        std::strcpy(fw.strFwFilePath, "/run/media/sda1/update.tar.gz");
        ASSERT_TRUE(panel.ask(CMD_UPDATE_FW, &reply, &fw, sizeof fw)) << rig.logs();
        // killed while the copy writes
        ASSERT_TRUE(pollUntil([&] { return QFileInfo(QString::fromStdString(part)).size() > 0; }, 20000, 1))
            << rig.logs();
        rig.killServer();
    }
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(part)));
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(slot)));
    // An archive already in place, as an update prepared before would find it.
    rig.writeFile("/tmp/update.tar.gz", "a whole archive");

    ASSERT_TRUE(rig.startServer()) << rig.why();
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(part)));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(slot)));
    EXPECT_EQ(rig.readFile("/tmp/update.tar.gz"), "a whole archive");
    EXPECT_TRUE(rig.waitForServerLog("removed /tmp/update.tar.gz.part (")) << rig.why();
    EXPECT_TRUE(rig.waitForServerLog("removed /tmp/downloadimg2.bmp (")) << rig.why();
}

// The size of the server's message files under "/tmp/log".
qint64 messageBytes(CPrinterRig &rig, int *files = nullptr)
{
    qint64 total = 0;
    const QDir dir(QString::fromStdString(rig.file("/tmp/log")));
    const QFileInfoList list = dir.entryInfoList({QStringLiteral("server*.log")}, QDir::Files);
    for (const QFileInfo &info : list)
        total += info.size();
    if (files)
        *files = list.size();
    return total;
}

// Logging to "/tmp/log" switched on by a log save, then 20,000 status
// requests from hosts, each on a connection of its own: the message files
// stay within twice the cap, and the newest messages are there.
TEST(StoredAfterKill, TheLogFolderStaysWithinItsCapWhateverIsLogged)
{
    CPrinterRig rig;
    ASSERT_TRUE(rig.start()) << rig.why();
    rig.writeFile("/etc/mtab", "/dev/sda1 /run/media/sda1 vfat rw 0 0\n");
    QDir().mkpath(QString::fromStdString(rig.file("/run/media/sda1")));
    {
        CWireClient panel(kPanelPort);
        const quint32 body[4] = {DevSub_SaveLog, 0, 0, 0};
        _VorelPacketT reply{};
        ASSERT_TRUE(panel.ask(CMD_DEV, &reply, body, sizeof body)) << rig.logs();
        ASSERT_EQ(PacketBodyWord(reply, 1), quint32(LOG_SAVE_OK));
    }
    const int kRequests = 20000;
    for (int i = 0; i < kRequests; ++i) {
        CWireClient host(kHostPort);
        _Prn_Status status{};
        ASSERT_TRUE(host.status(&status)) << "request " << i << rig.logs();
    }
    int files = 0;
    const qint64 bytes = messageBytes(rig, &files);
    std::printf("/tmp/log after %d status requests: %lld bytes in %d message files\n", kRequests,
                static_cast<long long>(bytes), files);
    EXPECT_LE(bytes, 2 * LOG_FILE_MAX_BYTES);
    EXPECT_GT(bytes, LOG_FILE_MAX_BYTES) << "the requests logged less than a file's worth";
    // the last connections' lines are in the file in use
    const QDir dir(QString::fromStdString(rig.file("/tmp/log")));
    const QFileInfoList newest = dir.entryInfoList({QStringLiteral("server*.log")}, QDir::Files, QDir::Time);
    ASSERT_FALSE(newest.isEmpty());
    QFile file(newest.first().filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("Client connected to Server0")) << text.right(400).constData();
}

}  // namespace
