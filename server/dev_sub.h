// dev_sub.h - device sub-commands of the panel protocol (command 211).
//
// Direct access to the mechanism for the service, developer and alignment
// screens: pen identification, carriage motor parameters and moves, debug
// counters and the servo capture, sensors, print positions, carriage speed
// and pen temperature, and a few maintenance actions. The dispatcher runs in
// the thread of the channel that received the frame; replies go out through
// that channel's writer, one call of 128 bytes each (the debug capture
// follows its reply frame in a second call).
#ifndef TAVOLIN_DEV_SUB_H
#define TAVOLIN_DEV_SUB_H

#include <QtGlobal>

#include "feed_step.h"
#include "job_parser.h"
#include "protocol.h"

// Carriage speed limits of DevSub_SetPruSpeed.
#define DEVSUB_PRU_SPEED_MIN    250
#define DEVSUB_PRU_SPEED_MAX    600

// Carries out the sub-command of a command-211 body (112 bytes).
// cmdLog: command logging is on for this parse.
void DevSub_Dispatch(const quint8 *body, const ParserWriter &writer, bool cmdLog);

// True for the sub-commands that only read (pen data, motor parameters,
// debug counters and capture, sensors, pen temperature, print positions):
// the ones a host on port 9100 may send. The others move the mechanism,
// change settings, the QA block or the factory record, run scripts or queue
// jobs, and are for the panel.
bool DevSub_HostMayUse(quint32 sub);

// The first-page load position in feed steps for a top offset in 1/10 mm,
// rounded to the nearest step, halves up.
int DevSub_FirstPageLoadSteps(int imgTopOffsetFirst);
// Reloads the settings and sends the first-page load position to the
// driver (action 7); start-up does the same after opening the driver.
void DevSub_ApplyFirstPageLoadPos();

// Print positions on the shared block's QA block (the tuning of sub-commands
// 27, 37 and 38); fn names the caller in the log lines.
struct _PrintPositions_ {
    qint32 Left;
    qint32 Right;
    qint32 Start;
    qint32 Load;
    qint32 Cut;
    qint32 Feed;
};
void DevSub_ApplyPrintPositions(const _PrintPositions_ &pos, const char *fn);

#endif  // TAVOLIN_DEV_SUB_H
