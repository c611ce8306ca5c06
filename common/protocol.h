// protocol.h - the panel protocol: frame, commands, records, device
// sub-commands and the ink percentage of the status replies.
#ifndef TAVOLIN_PROTOCOL_H
#define TAVOLIN_PROTOCOL_H

#include "protocol_commands.h"
#include "protocol_devsub.h"
#include "protocol_frame.h"
#include "protocol_ink.h"
#include "protocol_records.h"

#endif  // TAVOLIN_PROTOCOL_H
