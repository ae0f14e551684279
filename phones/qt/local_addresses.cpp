#include "local_addresses.h"

#include <QFile>
#include <QNetworkInterface>

#if defined(Q_OS_WIN)
#include <winsock2.h> // before anything that brings in windows.h

#include <iphlpapi.h>
// These make interface and far macros: no name here is either.
#endif

namespace {

constexpr unsigned kRouteUp = 0x1; // RTF_UP

QStringList addressesOf(const QNetworkInterface &network)
{
    QStringList addresses;
    const auto flags = network.flags();
    if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning)
        || (flags & QNetworkInterface::IsLoopBack))
        return addresses;
    for (const QNetworkAddressEntry &entry : network.addressEntries()) {
        const QHostAddress ip = entry.ip();
        // A link-local address (169.254/16) is what a computer gives itself without a network.
        if (ip.protocol() == QAbstractSocket::IPv4Protocol && !ip.isLoopback() && !ip.isLinkLocal())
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
        const unsigned flags = fields[3].trimmed().toUInt(&ok, 16);
        if (fields[1].trimmed() == u"00000000" && ok && (flags & kRouteUp))
            return fields[0].trimmed();
    }
    return {};
}

namespace {

// The index of the default route's interface; 0 when the platform cannot tell.
int defaultRouteIndex()
{
#if defined(Q_OS_LINUX)
    QFile table(QStringLiteral("/proc/net/route"));
    if (!table.open(QIODevice::ReadOnly))
        return 0;
    const QString name = defaultRouteInterface(QString::fromLatin1(table.readAll()));
    return name.isEmpty() ? 0 : QNetworkInterface::interfaceIndexFromName(name);
#elif defined(Q_OS_WIN)
    // The interface the routing table picks for an address no network should
    // use (192.0.2.1, reserved for documentation): the default route's,
    // unless a network wrongly uses that range. It is a look-up; nothing is sent.
    DWORD index = 0;
    const IPAddr beyond = htonl((192u << 24) | (0u << 16) | (2u << 8) | 1u);
    return GetBestInterface(beyond, &index) == NO_ERROR ? static_cast<int>(index) : 0;
#else
    return 0;
#endif
}

} // namespace

QStringList localAddresses()
{
    const int routed = defaultRouteIndex();
    QStringList first;
    QStringList others;
    for (const QNetworkInterface &network : QNetworkInterface::allInterfaces())
        (routed != 0 && network.index() == routed ? first : others).append(addressesOf(network));
    return first + others;
}
