// classic_screen_fixture.h - the classic main screen over the fake print
// server, started and connected, with the helpers its tab tests share.
#ifndef TAVOLIN_CLASSIC_SCREEN_FIXTURE_H
#define TAVOLIN_CLASSIC_SCREEN_FIXTURE_H

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "ctavoprinter.h"
#include "fake_server_screen.h"
#include "settings_app.h"
#include "tavo_path.h"
#include "widget.h"

// One poll every 50 ms; the calibration's 5 s first check in 250 ms.
class ClassicTabs : public CFakeServerScreen<Widget, 20>
{
protected:
    void SetUp() override
    {
        g_AppConfig.m_iVendor = 0;
        CFakeServerScreen::SetUp();
    }

    void ShowTab(int index)
    {
        QTabWidget* tabs = m_pScreen->findChild<QTabWidget*>("tabWidget");
        // A refresh runs on each change of the current tab.
        tabs->setCurrentIndex(index == 1 ? 0 : 1);
        tabs->setCurrentIndex(index);
    }
    template <typename T = QWidget>
    T* Child(const char* name) const
    {
        T* child = m_pScreen->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    QString Text(const char* name) const { return Child<QLabel>(name)->text(); }
    QComboBox* Combo(const char* name) const { return Child<QComboBox>(name); }
    QPushButton* Button(const char* name) const { return Child<QPushButton>(name); }
    QLineEdit* Edit(const char* name) const { return Child<QLineEdit>(name); }

    static void SetSettings(const _Printer_Settings_& settings)
    {
        g_PtrCtrl->EditMirror([&](CTavoMirror& m) { m.m_PrinterSettings = settings; });
    }
    static void SetMedia(uint32_t width, int32_t length)
    {
        g_PtrCtrl->EditMirror([&](CTavoMirror& m) {
            m.m_MediaInfo.PaperWidth = width;
            m.m_MediaInfo.LabelLength = static_cast<uint32_t>(length);
        });
    }
    // The printer settings record of a request 15 frame.
    static _Printer_Settings_ SentSettings(const CFakeFrame& frame)
    {
        return PacketRecord<_Printer_Settings_>(frame.Frame);
    }
    // Waits until the next status poll is in: requests sent before it are in
    // too, frames arrive in order.
    void Settle() { ASSERT_TRUE(m_Server->WaitForNext(CMD_GETSTATUS1)); }

    static void WriteFile(const QString& logical, const QByteArray& bytes)
    {
        const QString file = tavo::path(logical);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(logical);
        f.write(bytes);
    }
    static void RemoveSticks()
    {
        QDir(tavo::path(QStringLiteral("/run/media"))).removeRecursively();
        QFile::remove(tavo::path(QStringLiteral("/etc/mtab")));
    }
};

#endif  // TAVOLIN_CLASSIC_SCREEN_FIXTURE_H
