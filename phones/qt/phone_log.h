#pragma once

#include <QLoggingCategory>

#include <functional>
#include <string_view>

// Phone play's log: connections refused by a limit, messages refused, ports
// that could not be had. Off by default; QT_LOGGING_RULES="zunpoko.phones.debug=true" turns it on.
Q_DECLARE_LOGGING_CATEGORY(lcPhones)

// The category as the server's and the room's plain log: each line a debug message.
std::function<void(std::string_view)> phoneLog();
