// The older explorer's rebuild trigger: whether any USB stick is mounted.
// A second stick beside the first moves nothing; the views follow the sticks
// again once all are gone and one comes back.
#include "fileexplorer.h"

int fileexplorer::UsbState(const QStringList& mounts)
{
    return mounts.isEmpty() ? 0 : 1;
}
