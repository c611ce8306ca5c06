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
// A request that reads settings back (the printer settings, the print
// positions) waits, within SETTINGS_STORE_WAIT_MS, until the changes made
// before it are stored (WaitStored), so that what it answers is what a
// restart finds; Stored() tells whether that is so.
//
// The factory default positions ("/opt/prj/factorydefault.bin") and the
// working positions of the settings are saved together
// (SaveFactoryPositions): the record first goes to a file of its own beside
// the factory file, FACTORY_POSITIONS_SAVING, then the settings are stored,
// then the factory file, and that file is removed last. A start that finds
// it finishes the save (Start), so a kill at any point leaves both old or,
// as the next start sees them, both new. A record that could not be stored
// is kept and tried again with the settings (Retry); until then
// StoreFailed() holds.
//
// Without a started saver (a program or test that never started it) every
// call does its work at once in the caller's thread, as settings_app does.
//
// Limitations: a change is on storage a save's time after it was made
// (about 100 ms); a request that sets settings has no reply, only a read-back
// tells. What a failed save does, and its retry, are settings_app's. When
// the positions' own file cannot be written (its folder is full or read
// only, and so is the factory file's), the settings are stored all the same
// and the factory file waits for the retry: a kill meanwhile leaves the
// settings newer than the factory file.
#ifndef TAVOLIN_SETTINGS_SAVER_H
#define TAVOLIN_SETTINGS_SAVER_H

#include <functional>

#include "factory_records.h"

class settings_app;

// The factory positions being saved, until they and the settings are stored.
#define FACTORY_POSITIONS_SAVING    "/opt/prj/factorydefault.bin.saving"
// How long a read-back waits for the changes before it to be stored.
#define SETTINGS_STORE_WAIT_MS      500

namespace settingsave {

using Change = std::function<void(settings_app &)>;

// From now on, saves run in the saver's thread. A position save that a
// killed run left unfinished is finished first.
void Start();
// Stores what waits, then ends the saver's thread: saves run in the
// callers' threads again.
void Stop();

// Reloads the settings (unless changes wait to be stored), makes the
// change in g_AppConfig and has the settings stored. Any thread.
void Update(const Change &change);
// Makes the record's positions the working ones, as Update does, and has
// them stored together with the record as the factory default positions.
void SaveFactoryPositions(const _factory_setting_file_ &record);
// Reloads the settings from the files, keeping the changes not stored yet.
void Reload();
// After a failed save: has the settings (and a factory record not stored
// yet) stored again (settings_app::RetrySave), once no change waits.
void Retry();
// Returns once every change made so far is stored (tests, Stop).
void Flush();

// Waits at most timeoutMs until every change made before the call has been
// through a save; then as Stored().
bool WaitStored(int timeoutMs);
// Every settings change made is on storage: none waits, and the last save
// of the settings did not fail (a factory record still to be stored is
// StoreFailed's). Asked under the store's lock, it holds for the values
// read under it.
bool Stored();
// The last save of the settings, or of a factory record, failed; it is
// tried again (the status reply shows it).
bool StoreFailed();

// Drops a factory record still to be stored, for code that runs the
// requests in one process again and again from a clean state (a test's
// fixture, a fuzz input).
void Forget();

}  // namespace settingsave

#endif  // TAVOLIN_SETTINGS_SAVER_H
