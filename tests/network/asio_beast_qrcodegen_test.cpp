// What phone play builds on works on this platform: a Beast HTTP server and
// WebSocket on 127.0.0.1 through Asio's sockets, and a QR code of a join
// address.
#include <qrcodegen.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// Answers one HTTP request with its target, then echoes one WebSocket message.
void serve(tcp::acceptor &acceptor)
{
    // Connections are taken one after another on this thread, so the client must ask for the page
    // first and open the WebSocket second.
    tcp::socket page = acceptor.accept();
    beast::flat_buffer buffer;
    http::request<http::string_body> request;
    http::read(page, buffer, request);
    http::response<http::string_body> response{http::status::ok, request.version()};
    response.set(http::field::content_type, "text/plain");
    response.body() = std::string(request.target());
    // Sets Content-Length from the body. Without it the client would read on until the connection
    // closed, while page stays open and this thread waits in the next accept.
    response.prepare_payload();
    http::write(page, response);

    websocket::stream<tcp::socket> socket{acceptor.accept()};
    socket.read_message_max(1024);
    socket.accept();
    beast::flat_buffer message;
    socket.read(message);
    socket.text(true);
    socket.write(message.data());
    // Sends the close frame and waits for the peer's, so it returns only once the client reads
    // again.
    socket.close(websocket::close_code::normal);
    beast::flat_buffer rest;
    beast::error_code closed;
    // The error code takes the expected end of the stream; an exception leaving this thread would
    // end the whole test program.
    socket.read(rest, closed);
}

TEST(AsioBeastQrcodegen, ServesAPageAndAWebSocketOnLoopbackAndDrawsTheJoinAddress)
{
    asio::io_context io;
    // Port 0 lets the system pick a free one, read back below. The acceptor listens from here on,
    // so a client that connects before the thread reaches accept just waits in the queue.
    tcp::acceptor acceptor{io, {asio::ip::make_address("127.0.0.1"), 0}};
    const unsigned short port = acceptor.local_endpoint().port();
    std::thread server{[&acceptor] { serve(acceptor); }};
    const tcp::endpoint endpoint{asio::ip::make_address("127.0.0.1"), port};

    tcp::socket client{io};
    client.connect(endpoint);
    http::request<http::empty_body> request{http::verb::get, "/room", 11};
    request.set(http::field::host, "127.0.0.1");
    http::write(client, request);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(client, buffer, response);
    EXPECT_EQ(response.result(), http::status::ok);
    EXPECT_EQ(response.body(), "/room");
    client.close();

    websocket::stream<tcp::socket> socket{io};
    socket.next_layer().connect(endpoint);
    socket.handshake("127.0.0.1", "/room");
    socket.text(true);
    socket.write(asio::buffer(std::string(R"({"type":"press"})")));
    beast::flat_buffer echo;
    socket.read(echo);
    EXPECT_EQ(beast::buffers_to_string(echo.data()), R"({"type":"press"})");
    beast::error_code closed;
    // This read meets the server's close frame and answers it, which lets the server's close
    // finish; without it the join below could wait forever.
    socket.read(echo, closed);
    EXPECT_EQ(closed, websocket::error::closed);
    // The thread uses acceptor by reference, so it must end before acceptor and io are destroyed.
    server.join();

    // The address has 54 characters, lower-case letters among them, so it is encoded as bytes. At
    // medium correction version 3 holds 42 and version 4 holds 62, which gives 17 + 4 * 4 = 33
    // modules a side.
    const auto code = qrcodegen::QrCode::encodeText("http://192.0.2.1:8765/0123456789abcdef0123456789abcdef",
                                                    qrcodegen::QrCode::Ecc::MEDIUM);
    EXPECT_GE(code.getSize(), 25); // version 2 or larger: 25 modules and up
    // A finder pattern's dark corner at the top left.
    EXPECT_TRUE(code.getModule(0, 0));
    // One step in from the corner lies the finder's light ring, so a code drawn all dark fails
    // here.
    EXPECT_FALSE(code.getModule(1, 1));
}

} // namespace
