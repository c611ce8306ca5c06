// The explorer's rebuild trigger: the number of USB sticks. Any change of
// the number moves the views; other mount points of the same number do not.
#include "fileexplorer.h"

int fileexplorer::UsbState(const QStringList& mounts)
{
    return mounts.size();
}
