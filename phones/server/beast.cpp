/*
 * Puts the error that ended an operation into words for the log, falling back on the error's own
 * message.
 */
#include "beast.h"

std::string endReason(const error_code &ec)
{
    if (ec == asio::error::operation_aborted)
        return {};
    if (ec == websocket::error::closed)
        return "closed by the phone";
    if (ec == http::error::end_of_stream || ec == asio::error::eof)
        return "closed by the other end";
    if (ec == beast::error::timeout)
        return "timed out";
    return ec.message();
}
