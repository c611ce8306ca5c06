/*
 * Turns an interface record's adapter value and address fields into texts, builds the
 * dotted-address validator and picks the system's "eth0" interfaces.
 */
#include "adaptor_record.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include <cstring>

namespace {

const char kAdaptorNone[] = "none";
const char kAdaptorWlan[] = "wlan0";
const char kAdaptorEth[] = "eth0";
// One address part: [0-1]?[0-9]?[0-9] takes 0..199 (leading zeros too, as "007"), 2[0-4][0-9]
// takes 200..249 and 25[0-5] takes 250..255; 256 matches no branch.
const char kIpGroup[] = "(?:[0-1]?[0-9]?[0-9]|2[0-4][0-9]|25[0-5])";

}  // namespace

QString AdaptorOfIface(uint8_t iface)
{
    switch (iface) {
    case IFACE_NONE:
        return QString::fromLatin1(kAdaptorNone);
    case IFACE_WIFI:
        return QString::fromLatin1(kAdaptorWlan);
    case IFACE_ETHERNET:
        return QString::fromLatin1(kAdaptorEth);
    default:
        return QString();
    }
}

QString IfaceAddressText(const char (&field)[IFACE_ADDRESS_FIELD])
{
    // strnlen stops at the first zero or at the field's size, so a field with no zero gives all
    // its bytes and never reads into the next field.
    return QString::fromLatin1(field, static_cast<int>(strnlen(field, IFACE_ADDRESS_FIELD)));
}

QRegularExpressionValidator* NewIpAddressValidator(QObject* parent)
{
    const QString group = QString::fromLatin1(kIpGroup);
    const QString dot = QStringLiteral(".");
    const QString pattern = QLatin1Char('^') + group + dot + group + dot + group + dot + group + QLatin1Char('$');
    return new QRegularExpressionValidator(QRegularExpression(pattern), parent);
}

QList<QNetworkInterface> WiredInterfaces()
{
    QList<QNetworkInterface> wired;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        // An exact name match: "eth1" or "eth0.1" are not taken.
        if (iface.name() == QLatin1String(kAdaptorEth))
            wired.append(iface);
    }
    return wired;
}
