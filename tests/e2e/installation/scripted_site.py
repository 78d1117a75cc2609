"""A download site on loopback whose faults a scenario chooses: it serves the sample site's files
over HTTPS (with byte ranges, as nginx does), and can stay silent after a request or cut chosen
transfers off half-way. Runs on threads inside the scenario's own process; stop() ends it and
every connection it holds."""
import os
import re
import socket
import ssl
import threading

# A handshake that has not ended by then is given up.
HANDSHAKE_SECONDS = 30


class ScriptedSite:
    def __init__(self, root, port, silent=False, cuts=None, tls=None):
        """root: the folder served as "/"; silent: read each request and never answer;
        cuts: {file name: count} - the first `count` transfers of that file stop half-way
        with a reset; tls: (certificate chain file, key file) to serve over TLS."""
        self.root, self.port, self.silent = root, port, silent
        self.cuts = dict(cuts or {})
        self.requests = []  # (path, first byte asked for, status, TLS version or None)
        self._tls = None
        if tls:
            self._tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            self._tls.minimum_version = ssl.TLSVersion.TLSv1_2
            self._tls.load_cert_chain(*tls)
        self._lock = threading.Lock()
        self._stop = threading.Event()
        self._connections = []
        self._listener = socket.socket()
        self._listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self._listener.bind(("127.0.0.1", port))
        self._listener.listen(16)
        self._thread = threading.Thread(target=self._accept, daemon=True)
        self._thread.start()

    def stop(self):
        self._stop.set()
        self._listener.close()
        with self._lock:
            for conn in self._connections:
                try:
                    conn.close()
                except OSError:
                    pass

    def _accept(self):
        while not self._stop.is_set():
            try:
                conn, _ = self._listener.accept()
            except OSError:
                return
            with self._lock:
                self._connections.append(conn)
            threading.Thread(target=self._serve, args=(conn,), daemon=True).start()

    def _serve(self, conn):
        try:
            if self._tls:
                conn.settimeout(HANDSHAKE_SECONDS)
                conn = self._tls.wrap_socket(conn, server_side=True)
                conn.settimeout(None)
                with self._lock:
                    self._connections.append(conn)
            head = b""
            while b"\r\n\r\n" not in head:
                chunk = conn.recv(4096)
                if not chunk:
                    return
                head += chunk
            if self.silent:
                self._stop.wait()
                return
            self._answer(conn, head.decode("latin-1"))
        except (OSError, ValueError):
            pass
        finally:
            try:
                conn.close()
            except OSError:
                pass

    def _answer(self, conn, head):
        path = head.split(" ", 2)[1].split("?")[0]
        local = os.path.join(self.root, path.lstrip("/"))
        asked = re.search(r"^Range:\s*bytes=(\d+)-", head, re.M | re.I)
        start = int(asked.group(1)) if asked else 0
        if not os.path.isfile(local):
            self._record(conn, path, start, 404)
            conn.sendall(b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
            return
        with open(local, "rb") as f:
            body = f.read()
        status = "206 Partial Content" if asked else "200 OK"
        self._record(conn, path, start, int(status[:3]))
        rest = body[start:]
        head_out = "HTTP/1.1 %s\r\nContent-Length: %d\r\nConnection: close\r\n" % (status, len(rest))
        if asked:
            head_out += "Content-Range: bytes %d-%d/%d\r\n" % (start, len(body) - 1, len(body))
        conn.sendall(head_out.encode() + b"\r\n")
        name = os.path.basename(local)
        if self.cuts.get(name, 0) > 0:
            self.cuts[name] -= 1
            conn.sendall(rest[: len(rest) // 2])
            # A reset, not a graceful close (nor a TLS close_notify): the connection was cut.
            conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\x01\x00\x00\x00\x00\x00\x00\x00")
            return
        conn.sendall(rest)

    def _record(self, conn, path, start, status):
        version = conn.version() if isinstance(conn, ssl.SSLSocket) else None
        with self._lock:
            self.requests.append((path, start, status, version))
