#!/usr/bin/env python3
"""A TLS server (Python's ssl, which is OpenSSL) that completes each handshake, reads one
request head, sends its answer's status line as one record at once, then the rest of the head
as one more record whose bytes go out one every 200 ms: every wait of a client for the rest of
that record gets a byte in time, so only the head's whole-operation deadline ends the read.

Usage: tls_drip_server.py CHAIN_FILE KEY_FILE PORT (on 127.0.0.1; runs until killed)."""
import socket
import ssl
import sys
import time

DRIP_INTERVAL_S = 0.2
STATUS_LINE = b"HTTP/1.1 200 OK\r\n"
HEAD_REST = b"X-Filler: " + b"a" * 2000 + b"\r\nContent-Length: 0\r\n\r\n"


def pump(conn, tls, incoming, outgoing, step):
    """Runs `step` until it needs no more bytes from the client; False when the client left."""
    while True:
        try:
            return step()
        except ssl.SSLWantReadError:
            conn.sendall(outgoing.read())
            data = conn.recv(65536)
            if not data:
                return False
            incoming.write(data)


def serve(conn, context):
    incoming, outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
    tls = context.wrap_bio(incoming, outgoing, server_side=True)
    if pump(conn, tls, incoming, outgoing, lambda: tls.do_handshake() or True) is False:
        return
    request = b""
    while b"\r\n\r\n" not in request:
        piece = pump(conn, tls, incoming, outgoing, lambda: tls.read(65536))
        if not piece:
            return
        request += piece
    tls.write(STATUS_LINE)
    conn.sendall(outgoing.read())
    tls.write(HEAD_REST)
    for byte in outgoing.read():
        conn.sendall(bytes([byte]))
        time.sleep(DRIP_INTERVAL_S)


def main():
    chain, key, port = sys.argv[1], sys.argv[2], int(sys.argv[3])
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(chain, key)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen(8)
    while True:
        conn, _ = listener.accept()
        conn.settimeout(30)
        try:
            serve(conn, context)
        except (OSError, ssl.SSLError):
            pass  # a client that went away, or the port probe that never says hello
        finally:
            conn.close()


if __name__ == "__main__":
    main()
