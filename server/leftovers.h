// leftovers.h - what a killed print server leaves in "/tmp", removed at the
// next start.
//
// "/tmp" is memory on the printer, and the print server has no shutdown of
// its own: a run killed while it copied a firmware archive left the partial
// archive (tens of megabytes), one that held downloaded images left their
// slot files, and nothing would ever remove them. Each owner says which of
// its files outlive a restart (fw_archive.h, job_parser.h).
#ifndef TAVOLIN_LEFTOVERS_H
#define TAVOLIN_LEFTOVERS_H

// Called once by the start-up, before any request is taken; each file
// removed is logged with its size.
void RemoveLeftovers();

#endif  // TAVOLIN_LEFTOVERS_H
