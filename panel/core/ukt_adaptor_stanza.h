// ukt_adaptor_stanza.h - how "/etc/network/interfaces" sets up one adapter,
// as the network blocks of the Ukt screen and of the older build's classic
// screen, the network settings screen and the network reader read it.
//
// Lines are trimmed; empty lines and lines holding a "#" anywhere are
// skipped; the first line that holds the adapter's name and "iface" is its
// stanza, and only that line is looked at: "static" in it means fixed
// addresses, else "dhcp" means DHCP, else the set-up is unknown. Names are
// matched as substrings ("eth0" also matches "veth0"), as the system's own
// reader does.
#ifndef TAVOLIN_UKT_ADAPTOR_STANZA_H
#define TAVOLIN_UKT_ADAPTOR_STANZA_H

#include <QString>

class QTextStream;

enum UktStanzaKind {
    UKT_STANZA_NO_FILE,     // the file cannot be read
    UKT_STANZA_MISSING,     // no line names the adapter
    UKT_STANZA_STATIC,
    UKT_STANZA_DHCP,
    UKT_STANZA_UNKNOWN,
};

struct UktStanza {
    UktStanzaKind kind = UKT_STANZA_NO_FILE;
    QString line;           // the stanza line, trimmed
};

// Reads `in` up to the stanza line of `adaptor` (not empty): true with `line`
// set to it, trimmed, and the stream just past it; false at the end.
bool NextAdaptorStanzaLine(QTextStream& in, const QString& adaptor, QString* line);

// The stanza of `adaptor` (not empty) in the logical "/etc/network/interfaces";
// log lines carry `function` as their origin.
UktStanza FindAdaptorStanza(const QString& adaptor, const char* function);

#endif  // TAVOLIN_UKT_ADAPTOR_STANZA_H
