"""A TCP relay on 127.0.0.1 in front of the game's server, which can drop every
connection through it at once, as a phone's Wi-Fi drops: the page loads
through it, so its socket, built from the page's own address, runs through
it too. While cut, new connections are taken and closed at once. The
requests' Host and Origin name the relay's port; they are rewritten to name
the game's, whose server answers only requests for itself."""

import socket
import struct
import threading


class CutProxy:
    def __init__(self, target_port, target_host="127.0.0.1"):
        self.target = (target_host, target_port)
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        self.ours = b"%s:%d" % (target_host.encode(), self.port)
        self.theirs = b"%s:%d" % (target_host.encode(), target_port)
        self.lock = threading.Lock()
        self.open = []  # sockets of the connections now relayed
        self.is_cut = False
        self.cuts = 0
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            with self.lock:
                if self.is_cut:
                    self._reset(client)
                    continue
            try:
                server = socket.create_connection(self.target, timeout=5)
            except OSError:
                client.close()
                continue
            for end in (client, server):
                end.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            with self.lock:
                self.open += [client, server]
            threading.Thread(target=self._pump, args=(client, server, True), daemon=True).start()
            threading.Thread(target=self._pump, args=(server, client, False), daemon=True).start()

    def _pump(self, source, sink, upward):
        try:
            head = b""
            while True:
                data = source.recv(65536)
                if not data:
                    break
                if upward and head is not None:
                    # Up to the end of the first request's head: HTTP, its address rewritten.
                    head += data
                    if b"\r\n\r\n" not in head:
                        continue
                    data, head = head.replace(self.ours, self.theirs), None
                sink.sendall(data)
        except OSError:
            pass
        finally:
            for end in (source, sink):
                try:
                    end.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass

    @staticmethod
    def _reset(end):
        # Closed with a reset: the connection ends now, nothing more goes either way.
        try:
            end.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        except OSError:
            pass
        end.close()

    def cut(self):
        """Every connection through the relay ends, and new ones fail, until mend()."""
        with self.lock:
            self.is_cut = True
            self.cuts += 1
            for end in self.open:
                self._reset(end)
            self.open = []

    def mend(self):
        with self.lock:
            self.is_cut = False

    def close(self):
        self.cut()
        self.listener.close()
