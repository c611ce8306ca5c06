// screen_walk.h - a walk through the screens a test opens, with the screen
// check (screen_check.h) on each: captions that fit and hit areas a finger
// meets; and the texts each screen shows, which a walk of the same screens
// in another language is held against (UntranslatedTexts).
//
// Visit() presses what opens a modal screen, checks every visible window
// once the screen is up, runs what the caller does inside it (opening the
// next screen) and closes it. Faults are collected under the screen's name;
// a press that opens nothing is a fault too.
#ifndef TAVOLIN_SCREEN_WALK_H
#define TAVOLIN_SCREEN_WALK_H

#include <QAbstractButton>
#include <QApplication>
#include <QStringList>
#include <QTabWidget>
#include <QThread>

#include <functional>

#include "modal_driver.h"
#include "screen_check.h"

class CScreenWalk
{
public:
    // Checks every visible window now, as `name`, and keeps the texts an
    // operator reads there.
    void Check(const QString& name)
    {
        Settle();
        m_Visited << name;
        for (const QString& f : ScreenFaults())
            m_Faults << name + QStringLiteral(": ") + f;
        m_Texts.insert(name, ScreenTexts());
    }

    // Presses `press`; the modal window it opens is checked as `name`,
    // `inside` runs on it, and it is closed.
    void Visit(const QString& name, const std::function<void()>& press,
               const std::function<void(QWidget*)>& inside = nullptr)
    {
        bool opened = false;
        OnModalIf([](QWidget*) { return true; },
                  [this, name, inside, &opened](QWidget* modal) {
                      opened = true;
                      Check(name);
                      if (inside)
                          inside(modal);
                      if (modal->isVisible())
                          modal->close();
                  },
                  8000);
        press();
        if (!opened)
            m_Faults << name + QStringLiteral(": did not open");
    }

    // Visit() for the button named `button` of `screen`.
    void VisitButton(const QString& name, QWidget* screen, const char* button,
                     const std::function<void(QWidget*)>& inside = nullptr)
    {
        auto* b = screen->findChild<QAbstractButton*>(QString::fromLatin1(button));
        if (b == nullptr) {
            m_Faults << name + QStringLiteral(": no button ") + QString::fromLatin1(button);
            return;
        }
        Visit(name, [b] { b->click(); }, inside);
    }

    // Every tab of `tabs` in turn, each checked as `name` and its index.
    void CheckTabs(const QString& name, QTabWidget* tabs)
    {
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            Check(QStringLiteral("%1 tab %2").arg(name).arg(i));
        }
    }

    QStringList m_Faults;
    QStringList m_Visited;
    // The texts of each screen checked, by its name (ScreenTexts).
    QMap<QString, QMap<QString, QString>> m_Texts;

private:
    // Lets what the screen arranged on showing take effect.
    static void Settle()
    {
        for (int i = 0; i < 10; ++i) {
            QApplication::processEvents();
            QThread::msleep(2);
        }
    }
};

#endif  // TAVOLIN_SCREEN_WALK_H
