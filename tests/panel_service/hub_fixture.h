// hub_fixture.h - the factory test hub over the running main screen and the
// fake print server, with the helpers its tests share.
#ifndef TAVOLIN_HUB_FIXTURE_H
#define TAVOLIN_HUB_FIXTURE_H

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>

#include <algorithm>
#include <cstring>
#include <vector>

#include "panel_screen_fixture.h"
#include "printer_test.h"
#include "protocol_devsub.h"
#include "tavo_path.h"
#include "vorellineedit.h"

// One frame of interest, reduced to its command and its first two words.
struct Step {
    uint32_t Command;
    int32_t Word0;
    int32_t Word1;
    bool operator==(const Step& o) const
    {
        return Command == o.Command && Word0 == o.Word0 && Word1 == o.Word1;
    }
};

inline std::ostream& operator<<(std::ostream& out, const Step& s)
{
    return out << "{" << s.Command << ", " << s.Word0 << ", " << s.Word1 << "}";
}

inline void WriteRootFile(const QString& logical, const QByteArray& bytes)
{
    const QString file = tavo::path(logical);
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(logical);
    f.write(bytes);
}

inline QByteArray ReadRootFile(const QString& logical)
{
    QFile f(tavo::path(logical));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class Hub : public PanelScreen
{
protected:
    void SetUp() override
    {
        PanelScreen::SetUp();
        if (HasFatalFailure())
            return;
        m_pHub = new printer_test(m_pScreen);
        m_pHub->show();
    }
    void TearDown() override
    {
        delete m_pHub;
        m_pHub = nullptr;
        PanelScreen::TearDown();
    }

    QPushButton* B(const char* name) { return ButtonOf(m_pHub, name); }
    vorelLineEdit* Count() { return m_pHub->findChild<vorelLineEdit*>(QStringLiteral("lineEdit")); }
    QLabel* Progress() { return m_pHub->findChild<QLabel*>(QStringLiteral("labelCntView")); }
    bool Running() { return Progress()->isEnabled(); }

    // Spins the event loop one pass at a time until `done`, noting the
    // progress label after every step the running test makes. One pass runs
    // a step at most once, because each step arms its successor anew.
    bool RunTest(std::vector<QString>* labels, int timeoutMs = 20000)
    {
        QElapsedTimer clock;
        clock.start();
        int seen = m_pHub->m_iTestCount;
        while (Running()) {
            if (clock.elapsed() > timeoutMs)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            if (m_pHub->m_iTestCount != seen) {
                EXPECT_EQ(m_pHub->m_iTestCount, seen + 1) << "two steps in one pass";
                seen = m_pHub->m_iTestCount;
                if (labels != nullptr)
                    labels->push_back(Progress()->text());
            }
        }
        return true;
    }

    // The frames of the mechanism, the prints and the settings, in order;
    // the first two body words only where they carry the request.
    static std::vector<Step> Steps(const QList<CFakeFrame>& frames)
    {
        static const uint32_t kWithWords[] = {CMD_CARTRIDGE_CHANGE, CMD_FEED_PAPER, CMD_DEV, CMD_SET_ALIGNMODE};
        static const uint32_t kBare[] = {CMD_CUT_PAPER, CMD_PRINT_IMAGE, CMD_HEAD_CLEANING, CMD_START_DOC,
                                         CMD_END_DOC, CMD_SET_PRINTER_SETTINGS};
        std::vector<Step> out;
        for (const CFakeFrame& f : frames) {
            if (std::find(std::begin(kWithWords), std::end(kWithWords), f.Command()) != std::end(kWithWords))
                out.push_back({f.Command(), static_cast<int32_t>(f.Word(0)), static_cast<int32_t>(f.Word(1))});
            else if (std::find(std::begin(kBare), std::end(kBare), f.Command()) != std::end(kBare))
                out.push_back({f.Command(), 0, 0});
        }
        return out;
    }

    // The steps sent since the last ClearFrames, once at least `count` are in
    // (a page's pixels take their time on a loaded machine).
    std::vector<Step> StepsWhen(size_t count)
    {
        WaitUntil([&] { return Steps(m_Server->Frames()).size() >= count; });
        return Steps(Sent());
    }

    // The pixels of a page frame as an image.
    static QImage PageOf(const CFakeFrame& frame)
    {
        _ImagePrintHeader_ header{};
        std::memcpy(&header, frame.Frame.Body, sizeof header);
        if (header.Width == 0 || header.Height == 0 ||
            frame.Trailing.size() < static_cast<int>(header.Width * header.Height * 3))
            return QImage();
        QImage image(reinterpret_cast<const uchar*>(frame.Trailing.constData()), static_cast<int>(header.Width),
                     static_cast<int>(header.Height), static_cast<int>(header.Width * 3), QImage::Format_RGB888);
        return image.copy();
    }

    // Closes the next message box and returns its texts through `shown`.
    static void AnswerMessage(QString* shown)
    {
        OnModal<QMessageBox>([shown](QMessageBox* box) {
            *shown = box->informativeText().isEmpty() ? box->text() : box->informativeText();
            box->accept();
        });
    }

    printer_test* m_pHub = nullptr;
};

#endif  // TAVOLIN_HUB_FIXTURE_H
