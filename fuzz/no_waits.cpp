// no_waits.cpp - the waits and the machine-wide flush that the fuzz targets
// leave out; the program's definitions take the place of the libraries'.
//
// sync(2): the record and settings writers end with a global sync(), which
// flushes every file system of the machine; at hundreds of inputs a second
// that would stall everything else running on it. The targets' root is on
// tmpfs and fsync() still runs, so the writers' own steps are all kept.
//
// QThread::msleep and usleep: the settings save rests 100 ms after writing,
// and the panel link polls its buffer every few milliseconds. Those waits
// give the other side time; no result of the code under test depends on
// them, and at a tenth of a second each they would leave the fuzzer a few
// inputs a second. Loops that poll for a condition still end by their
// count.
#include <QThread>

#include <unistd.h>

extern "C" void sync(void)
{
}

void QThread::msleep(unsigned long)
{
}

void QThread::usleep(unsigned long)
{
}
