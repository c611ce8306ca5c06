// demo_screens_fixture.h - the demo dialogs on a real display against the
// fake print server.
//
// The standard main screen runs (the printer link exists and reaches the fake
// server, which answers the status poll with the state a test sets); the demo
// data of panel/content/demo_data are copied into a temporary working
// directory, which is made current, as the demos read them by relative names.
// The grab reads the composed screen, so these tests run under xvfb-run on
// the xcb platform (tavolin_add_screen_test).
#ifndef TAVOLIN_DEMO_SCREENS_FIXTURE_H
#define TAVOLIN_DEMO_SCREENS_FIXTURE_H

#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

#include "panel_screen_fixture.h"

class DemoScreens : public PanelScreen
{
protected:
    void SetUp() override
    {
        m_iState = 1;
        PanelScreen::SetUp();
        m_Server->SetReply(CMD_GETSTATUS1, [this](const CFakeFrame&) {
            return CFakePrintServer::StatusReply(static_cast<uint8_t>(m_iState.load()));
        });
        ASSERT_TRUE(SetPrinterState(1));
        ASSERT_TRUE(m_WorkDir.isValid());
        m_OldDir = QDir::currentPath();
        ASSERT_TRUE(CopyTree(QStringLiteral(DEMO_DATA_DIR), m_WorkDir.path()));
        ASSERT_TRUE(QDir::setCurrent(m_WorkDir.path()));
        m_Server->ClearFrames();
    }
    void TearDown() override
    {
        QDir::setCurrent(m_OldDir);
        PanelScreen::TearDown();
    }

    // The print server reports `state` and the link's mirror holds it.
    bool SetPrinterState(int state)
    {
        m_iState = state;
        return WaitUntil([state] { return g_PtrCtrl->Mirror(&CTavoMirror::m_StatusReply).PrinterState == state; });
    }

    // Shows a demo dialog at the screen's top left corner, on top.
    static bool Show(QDialog& dialog)
    {
        dialog.move(0, 0);
        dialog.show();
        dialog.raise();
        dialog.activateWindow();
        return QTest::qWaitForWindowExposed(&dialog);
    }

    // The frames of `command` since the last ClearFrames, once `count` are in.
    QList<CFakeFrame> WaitFor(uint32_t command, int count)
    {
        m_Server->WaitForFrames(command, count);
        return m_Server->FramesOf(command);
    }

    // The image commands sent since the last ClearFrames (the main screen's
    // own polls and requests left out).
    QList<uint32_t> DemoCommands()
    {
        QList<uint32_t> out;
        for (const CFakeFrame& f : m_Server->Frames()) {
            switch (f.Command()) {
            case CMD_PRINT_IMAGE:
            case CMD_DOWNLOAD_IMAGE:
            case CMD_PRINT_DOWN_IMAGE:
            case CMD_REMOVE_DOWN_IMAGE:
            case CMD_START_DOC:
            case CMD_END_DOC:
                out << f.Command();
                break;
            default:
                break;
            }
        }
        return out;
    }

    // The RGB888 rows that followed a frame whose body starts with width and
    // height at `widthWord`, as a picture.
    static QImage PixelsOf(const CFakeFrame& frame, int widthWord)
    {
        const int width = static_cast<int>(frame.Word(widthWord));
        const int height = static_cast<int>(frame.Word(widthWord + 1));
        const int bytesPerLine = (width * 3 + 3) / 4 * 4;
        if (frame.Trailing.size() != bytesPerLine * height)
            return QImage();
        return QImage(reinterpret_cast<const uchar*>(frame.Trailing.constData()), width, height, bytesPerLine,
                      QImage::Format_RGB888)
            .copy();
    }

    static QString Text(QWidget& dialog, const char* name)
    {
        return dialog.findChild<QLabel*>(QString::fromLatin1(name))->text();
    }

    static bool WriteText(const QString& path, const QByteArray& text)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
    }

private:
    static bool CopyTree(const QString& from, const QString& to)
    {
        QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(file);
            QDir().mkpath(QFileInfo(target).absolutePath());
            if (!QFile::copy(file, target))
                return false;
        }
        return true;
    }

    std::atomic<int> m_iState{1};
    QTemporaryDir m_WorkDir;
    QString m_OldDir;
};

#endif  // TAVOLIN_DEMO_SCREENS_FIXTURE_H
