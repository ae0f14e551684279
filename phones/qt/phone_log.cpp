/*
 * Turns UTF-8 text into debug messages of one Qt logging category, without added quotes.
 */
#include "phone_log.h"

Q_LOGGING_CATEGORY(lcPhones, "zunpoko.phones", QtWarningMsg)

std::function<void(std::string_view)> phoneLog()
{
    return [](std::string_view text) {
        qCDebug(lcPhones).noquote() << QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    };
}
