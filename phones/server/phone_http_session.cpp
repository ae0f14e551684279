/*
 * Reads one request under limits of size and time, checks that it was asked under the address it
 * reached, and then answers it or passes the connection on. run comes first, once a shared_ptr
 * holds the session; its read leads to answer, which picks a page, a refusal or the move to a
 * PhoneSocketSession, and respond writes the first two. The pending handlers keep the session
 * alive. These paths share m_ended, so that the end is logged at most once, whether an eviction, a
 * failed read or a finished write comes first.
 */
#include "phone_http_session.h"

#include "phone_address.h"
#include "phone_server_state.h"
#include "phone_socket_session.h"

// The header's extern declaration gives this constant external linkage; without that include,
// const would keep it local to this file.
const std::string_view kNoRoomPage
    = "<!doctype html>\n<html lang=\"ja\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>ズンポコ</title>"
      "<style>body{font-family:sans-serif;margin:2em;font-size:1.2em;line-height:1.6}</style></head><body>"
      "<p>このアドレスに部屋はありません。コードが違うか、ゲームが再起動されました。</p>"
      "<p>ゲームの画面のQRコードをもう一度読み取ってください。</p>"
      "<p lang=\"en\">No game here: the code is wrong, or the game was restarted. "
      "Scan the code on the game's screen again.</p></body></html>\n";

namespace {

// A request's Host names the address the connection reached (and its port,
// if any): a page asked for under another name is another site's.
bool isOurHost(std::string_view host, const tcp::endpoint &local)
{
    const std::string address = local.address().to_string();
    return host == address || host == address + ":" + std::to_string(local.port());
}

std::string_view viewOf(beast::string_view text)
{
    // Beast's string_view may be Boost's own type, so pointer and length are carried over. The
    // text is not copied: the view is good only as long as its owner.
    return {text.data(), text.size()};
}

// A path for the log: never the room's token, and never long.
std::string shownTarget(std::string_view target)
{
    constexpr std::size_t kShown = 48;
    std::string shown(target.substr(0, kShown));
    for (char &c : shown) {
        // Control characters and bytes outside ASCII become '?', so a request cannot break up a
        // log line, and a character cut in half at 48 bytes leaves no stray bytes. The ellipsis is
        // added after this loop and so stays.
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f)
            c = '?';
    }
    return target.size() > kShown ? shown + "…" : shown;
}

} // namespace

PhoneHttpSession::PhoneHttpSession(std::shared_ptr<PhoneServerState> state, tcp::socket socket,
                                   std::unique_ptr<ConnectionSlot> slot, std::string peer)
    : m_state(std::move(state))
    , m_stream(std::move(socket))
    , m_slot(std::move(slot))
    , m_peer(std::move(peer))
{
}

void PhoneHttpSession::run()
{
    // The session owns the slot, so a callback holding a shared_ptr would keep the session alive
    // through itself. ended comes before the close: closing fails the read or write under way, and
    // its handler then finds the reason already logged.
    m_slot->onEvict([weak = weak_from_this()](std::string_view why) {
        if (auto self = weak.lock()) {
            self->ended(why);
            error_code ignored;
            self->m_stream.socket().close(ignored);
        }
    });
    const PhoneServerLimits &limits = m_state->limits();
    m_parser.emplace();
    m_parser->header_limit(limits.headerBytes);
    m_parser->body_limit(limits.bodyBytes);
    // Set once and not renewed in respond, so this one deadline covers reading the request and
    // writing its answer.
    m_stream.expires_after(limits.handshake);
    http::async_read(m_stream, m_buffer, *m_parser, [self = shared_from_this()](error_code ec, std::size_t) {
        if (ec) {
            // Too large, too slow, malformed or gone: no answer.
            const std::string reason = endReason(ec);
            // An empty reason stays empty instead of gaining the prefix: ended then marks the
            // session as over without logging.
            self->ended(reason.empty() ? reason : "no request read: " + reason);
            error_code ignored;
            self->m_stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
            self->m_stream.close();
            return;
        }
        self->answer(self->m_parser->release());
    });
}

void PhoneHttpSession::ended(std::string_view why)
{
    if (m_ended)
        return;
    m_ended = true;
    if (!why.empty())
        m_state->log("closed an HTTP connection from " + m_peer + ": " + std::string(why));
}

std::optional<std::string_view> PhoneHttpSession::roomRest(std::string_view target) const
{
    if (!target.starts_with('/'))
        return std::nullopt;
    target.remove_prefix(1);
    // "/abc/ws" gives the room "abc" and the rest "/ws"; "/abc" has no second slash, so the room
    // is all that is left and the rest is empty. "/abc/" leaves "/", which answer treats as
    // neither the page nor the WebSocket. The result is a view into target.
    const std::size_t slash = target.find('/');
    const std::string_view room = target.substr(0, slash);
    if (!namesRoom(room, m_state->setup().token))
        return std::nullopt;
    return slash == std::string_view::npos ? std::string_view() : target.substr(slash);
}

void PhoneHttpSession::answer(http::request<http::string_body> request)
{
    // An eviction can come after the read has finished but before its handler runs; the socket is
    // closed by then, and there is nobody to answer.
    if (m_ended)
        return;
    error_code ec;
    const tcp::endpoint local = m_stream.socket().local_endpoint(ec);
    // A request without a Host gives an empty view here, which matches no address and ends in 404.
    // host and target point into request, so neither may be used once it is moved on.
    const std::string_view host = viewOf(request[http::field::host]);
    const std::string_view target = viewOf(request.target());
    const std::string method(viewOf(request.method_string()));
    if (ec || !isOurHost(host, local)) {
        respond(Answer::NotFound, request, method + " for another host (" + shownTarget(host) + ")");
        return;
    }
    const std::optional<std::string_view> rest = roomRest(target);
    // rest compares unequal to "/ws" when it holds nothing, so a path that names no room cannot
    // get in here.
    if (rest == "/ws" && websocket::is_upgrade(request)) {
        // A browser names the page that opens a WebSocket: only the room's own page may.
        const auto origin = request.find(http::field::origin);
        if (origin == request.end() || origin->value() == "http://" + std::string(host)) {
            m_ended = true; // the WebSocket's session says how it ends
            // The stream and the slot leave with this call, so the connection goes on being
            // counted without a gap, and this session must return without touching either again.
            std::make_shared<PhoneSocketSession>(m_state, std::move(m_stream), std::move(m_slot), m_peer)
                ->run(std::move(request));
            return;
        }
        respond(Answer::Forbidden, request,
                "a WebSocket opened from another site's page (" + shownTarget(viewOf(origin->value())) + ")");
        return;
    }
    const bool readOnly = request.method() == http::verb::get || request.method() == http::verb::head;
    if (rest == "" && readOnly)
        respond(Answer::Page, request, method + " the room's page");
    else
        respond(Answer::NotFound, request, method + " " + (rest ? "the room's path" : shownTarget(target)));
}

void PhoneHttpSession::respond(Answer answer, const http::request<http::string_body> &request, std::string what)
{
    const http::status status = answer == Answer::Page        ? http::status::ok
                                : answer == Answer::Forbidden ? http::status::forbidden
                                                              : http::status::not_found;
    auto response = std::make_shared<http::response<http::string_body>>(status, request.version());
    response->set(http::field::server, "zunpoko");
    response->set(http::field::cache_control, "no-store");
    // The address holds the room's token: no other site hears of it.
    response->set("Referrer-Policy", "no-referrer");
    response->set("X-Content-Type-Options", "nosniff");
    const bool get = request.method() == http::verb::get;
    const bool head = request.method() == http::verb::head;
    // Only a browser's reading gets a page: the room's, or the one that says there is no room here.
    std::string_view body;
    // A refused WebSocket, or a method other than GET and HEAD, leaves body empty: the answer is
    // then a bare status without a content type. The view needs no copy, as m_state keeps the
    // setup and kNoRoomPage is static.
    if (answer == Answer::Page) {
        response->set("Content-Security-Policy",
                      "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
                      "connect-src 'self'; img-src 'self' data:; media-src data:; base-uri 'none'; form-action 'none'");
        body = m_state->setup().page;
    } else if (answer == Answer::NotFound && (get || head)) {
        response->set("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
        body = kNoRoomPage;
    }
    if (!body.empty())
        response->set(http::field::content_type, "text/html; charset=utf-8");
    if (get)
        response->body() = body;
    // One request a connection: a connection kept alive would hold its slot for nothing.
    response->keep_alive(false);
    response->prepare_payload();
    // A HEAD answer carries no body, so prepare_payload has just written a length of 0. This puts
    // in the length a GET would get: for a page of 5000 bytes, 5000. It must come after
    // prepare_payload, which would overwrite it.
    if (head)
        response->content_length(body.size());
    what = "answered " + what + " with " + std::to_string(static_cast<unsigned>(status));
    // async_write keeps only a reference to the message, so the handler holds response until the
    // write is done. Afterwards just the sending side is shut down; the socket closes when the
    // handler lets go of the session.
    http::async_write(m_stream, *response,
                      [self = shared_from_this(), response, what = std::move(what)](error_code ec, std::size_t) {
                          self->ended(ec ? what + ", but the answer was not sent: " + endReason(ec) : what);
                          error_code ignored;
                          self->m_stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
                      });
}
