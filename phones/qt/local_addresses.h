#pragma once

#include <QString>
#include <QStringList>

// The computer's IPv4 addresses on its local networks, the one on the
// interface of the default route first (phones reach the computer there),
// loopback and link-local addresses left out.
QStringList localAddresses();

// The interface of the default route in a Linux /proc/net/route table; empty if none.
QString defaultRouteInterface(const QString &routeTable);
