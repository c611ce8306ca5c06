#include "record_file.h"

#include <QFile>

#include <unistd.h>

namespace tavo {

bool commitFile(QFile &file)
{
    bool ok = file.flush();
    if (::fsync(file.handle()) != 0)
        ok = false;
    ::sync();
    return ok;
}

}  // namespace tavo
