"""An HTTP proxy on 127.0.0.1 whose every connection onward leaves from one
source address of its own: a browser context behind it is a guest of its own
to the game, as each phone on a party's Wi-Fi is. It takes a request in
absolute form (sent on in origin form, its Host as the browser wrote it) and
CONNECT (a WebSocket's tunnel)."""

import socket
import subprocess
import threading
import urllib.parse


class SourceProxy:
    def __init__(self, source):
        self.source = source
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            threading.Thread(target=self._serve, args=(client,), daemon=True).start()

    def _connect(self, host, port):
        return socket.create_connection((host, port), timeout=10, source_address=(self.source, 0))

    def _serve(self, client):
        try:
            head = b""
            while b"\r\n\r\n" not in head:
                chunk = client.recv(65536)
                if not chunk:
                    client.close()
                    return
                head += chunk
            head, body = head.split(b"\r\n\r\n", 1)
            line, *fields = head.split(b"\r\n")
            method, target, version = line.split(b" ", 2)
            if method == b"CONNECT":
                host, port = target.decode().rsplit(":", 1)
                server = self._connect(host, int(port))
                client.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
                sent = body
            else:
                url = urllib.parse.urlsplit(target.decode())
                server = self._connect(url.hostname, url.port or 80)
                path = (url.path or "/") + ("?" + url.query if url.query else "")
                kept = [f for f in fields if not f.lower().startswith(b"proxy-")]
                sent = b"\r\n".join([b" ".join([method, path.encode(), version]), *kept]) + b"\r\n\r\n" + body
            server.settimeout(None)
            if sent:
                server.sendall(sent)
        except OSError:
            client.close()
            return
        threading.Thread(target=self._pipe, args=(server, client), daemon=True).start()
        self._pipe(client, server)

    @staticmethod
    def _pipe(source, sink):
        try:
            while True:
                chunk = source.recv(65536)
                if not chunk:
                    break
                sink.sendall(chunk)
        except OSError:
            pass
        for end in (source, sink):
            try:
                end.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def guest_proxies(count, first=100):
    """A proxy for each of count phones, from addresses 198.18.0.first onward
    added to this test network host's eth0: one guest holds at most two
    letters, so a host playing more phones gives each an address of its own."""
    proxies = []
    for i in range(count):
        source = "198.18.0.%d" % (first + i)
        subprocess.run(["ip", "addr", "replace", source + "/32", "dev", "eth0"], check=True)
        proxies.append(SourceProxy(source))
    return proxies
