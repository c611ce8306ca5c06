// settings_saver.h - where the print server's settings saves run.
//
// A save writes and syncs the settings files and then rests 100 ms. Made
// by the main thread, which serves both TCP ports, a burst of settings
// requests from one host kept the panel unanswered for seconds. Once the
// saver is started (the print server's start-up does it), a change is made
// in memory at once, in the thread that asks (the next request and the
// next page see it), and a thread of the saver's own stores it; changes
// that come while a save runs are stored together by the next one.
//
// A reload of the files before a change is stored would lose it: the
// changes not stored yet are kept and made again after every reload
// (Reload), and a change made while others wait to be stored is made
// without reloading first (memory holds the newest values then).
//
// Without a started saver (a program or test that never started it) every
// call does its work at once in the caller's thread, as settings_app does.
//
// Limitations: a change is on storage a save's time after it was made
// (about 100 ms), not when its request has been carried out; the requests
// that change settings have no reply that could say otherwise. What a
// failed save does, and its retry, are settings_app's.
#ifndef TAVOLIN_SETTINGS_SAVER_H
#define TAVOLIN_SETTINGS_SAVER_H

#include <functional>

class settings_app;

namespace settingsave {

using Change = std::function<void(settings_app &)>;

// From now on, saves run in the saver's thread.
void Start();
// Stores what waits, then ends the saver's thread: saves run in the
// callers' threads again.
void Stop();

// Reloads the settings (unless changes wait to be stored), makes the
// change in g_AppConfig and has the settings stored. Any thread.
void Update(const Change &change);
// Reloads the settings from the files, keeping the changes not stored yet.
void Reload();
// After a failed save: has the settings stored again
// (settings_app::RetrySave), once no change waits.
void Retry();
// Returns once every change made so far is stored (tests, Stop).
void Flush();

}  // namespace settingsave

#endif  // TAVOLIN_SETTINGS_SAVER_H
