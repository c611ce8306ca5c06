// panel_startup.h - the steps main() of appTavolin takes before its event loop.
//
// main: banner, settings, single-instance segment, font cache, main screen of
// the edition, event loop. The system stops by reboot; there is no shutdown
// sequence.
#ifndef TAVOLIN_PANEL_STARTUP_H
#define TAVOLIN_PANEL_STARTUP_H

class QSharedMemory;
class QWidget;

// Key and size of the segment that marks a running appTavolin.
extern const char* const kPanelInstanceKey;   // "umgm-rmmn-lhqfay-yck"
constexpr int PANEL_INSTANCE_SIZE = 512;

void LogStartBanner();

// Creates the segment; a failure (another instance holds the key, or any
// other error) is logged and start-up goes on.
bool CreateInstanceSegment(QSharedMemory& segment);

// When PRINTERSETTINGS/FONTRELOAD is 1: stores 0, rebuilds the font cache and
// waits for it. Any other value does nothing.
void ReloadFontCacheIfAsked();

// The main screen of edition `vendor`, with its idle listener where the
// edition has one (g_listener, g_Uktlistener).
QWidget* CreateMainScreen(int vendor);

#endif  // TAVOLIN_PANEL_STARTUP_H
