// instance_segment.h - single-instance segments that survive a killed owner.
//
// Qt keys a shared memory segment by the inode of a key file in the temporary
// folder. A program that is killed leaves its segment behind with nobody
// attached, and a key file made afresh may reuse the inode of a file long
// gone, landing on a segment that nobody can reach by name any more.
#pragma once

class QSharedMemory;

// Takes away the abandoned segments under the segment's key, leaving its key
// file in place. True when nothing stands in the way of create(); false when
// a running program holds a segment under the key.
bool ClearAbandonedSegments(QSharedMemory &segment);
