/*
 * Lists the computer's IPv4 addresses, those of the interface with the default route first. On
 * Linux the kernel's route table names that interface; elsewhere, or when the table cannot be
 * read, the name stays empty and the addresses keep the order Qt gives the interfaces.
 */
#include "local_addresses.h"

#include <QFile>
#include <QNetworkInterface>

namespace {

constexpr unsigned kRouteUp = 0x1; // RTF_UP

QStringList addressesOf(const QNetworkInterface &interface)
{
    QStringList addresses;
    const auto flags = interface.flags();
    // An interface that is down, not running or loopback adds nothing to the list.
    if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning)
        || (flags & QNetworkInterface::IsLoopBack))
        return addresses;
    for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
        const QHostAddress ip = entry.ip();
        if (ip.protocol() == QAbstractSocket::IPv4Protocol && !ip.isLoopback())
            addresses.append(ip.toString());
    }
    return addresses;
}

} // namespace

QString defaultRouteInterface(const QString &routeTable)
{
    // Iface Destination Gateway Flags ...: the default route has destination 0.
    const QStringList lines = routeTable.split(u'\n', Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split(u'\t', Qt::SkipEmptyParts);
        if (fields.size() < 4)
            continue;
        bool ok = false;
        // The flags are hexadecimal: "0003" gives 3, and 3 & 1 is not zero, so that route is up.
        const unsigned flags = fields[3].trimmed().toUInt(&ok, 16);
        if (fields[1].trimmed() == u"00000000" && ok && (flags & kRouteUp))
            return fields[0].trimmed();
    }
    return {};
}

QStringList localAddresses()
{
    QString routed;
#if defined(Q_OS_LINUX)
    QFile table(QStringLiteral("/proc/net/route"));
    if (table.open(QIODevice::ReadOnly))
        routed = defaultRouteInterface(QString::fromLatin1(table.readAll()));
#endif
    QStringList first;
    QStringList others;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces())
        (interface.name() == routed ? first : others).append(addressesOf(interface));
    return first + others;
}
