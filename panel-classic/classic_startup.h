// classic_startup.h - the steps appUkt's main() takes before its event loop.
//
// main: banner, settings (the older store), single-instance segment, idle
// watcher, font cache, translator, the classic main screen for every
// edition, event loop. The system stops by reboot; there is no shutdown
// sequence.
#ifndef TAVOLIN_CLASSIC_STARTUP_H
#define TAVOLIN_CLASSIC_STARTUP_H

#include <QString>

class QSharedMemory;
class QTranslator;
class QWidget;

// Key and size of the segment a running panel program creates.
extern const char* const kClassicInstanceKey;   // "umgm-rmmn-lhqfay-yck"
constexpr int CLASSIC_INSTANCE_SIZE = 512;

// Three plain debug lines: dashes, "Main Application Start" and dashes, 82
// characters each.
void LogClassicBanner();

// Chooses the older key profile and loads the settings and the factory
// record copy.
void LoadClassicSettings();

// Creates the segment; the result is not looked at (a second instance runs
// side by side, unreported).
void CreateClassicInstanceSegment(QSharedMemory& segment);

// When PRINTERSETTINGS/FONTRELOAD is 1: stores 0 first, then rebuilds the
// font cache and waits for it without a time-out.
void ReloadClassicFontsIfAsked();

// "kr.qm" for APPCONFIG/LANGUAGE 1, "en_us.qm" for any other value.
QString TranslationFileName(int language);

// Loads the translation of the configured language by its bare file name
// (from the working folder) and installs the translator whether or not the
// file loaded: without it the texts stay English.
void InstallClassicTranslator(QTranslator& translator);

// The idle watcher, kept in g_listener. Without a printer link yet its timer
// starts with the 65,400,000 ms of "never".
void CreateClassicListener();

// The classic main screen on the idle watcher, with the window flags of the
// panel; not shown yet.
QWidget* CreateClassicScreen();

#endif  // TAVOLIN_CLASSIC_STARTUP_H
