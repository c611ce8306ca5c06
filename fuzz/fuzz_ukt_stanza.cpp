// The Ukt screen's network block reading "/etc/network/interfaces" for the
// adapter it shows.
//
// Input: byte 0 modulo 2 picks the adapter ("eth0" or "wlan0"); the rest is
// the file.
#include "fuzz_support.h"

#include "ukt_adaptor_stanza.h"

namespace {

CFuzzRoot *g_pRoot = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    g_pRoot = FuzzStartWithRoot(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    CFuzzInput in(data, size);
    const QString adaptor = in.u8() % 2 == 0 ? QStringLiteral("eth0") : QStringLiteral("wlan0");
    g_pRoot->reset({"/etc/network"});
    g_pRoot->write("/etc/network/interfaces", in.rest());
    const UktStanza stanza = FindAdaptorStanza(adaptor, "fuzz");
    // A stanza line is one that names the adapter.
    if (stanza.kind >= UKT_STANZA_STATIC && !stanza.line.contains(adaptor))
        __builtin_trap();
    return 0;
}
