#!/usr/bin/env python3
"""A loopback HTTP server for stream tests, on 127.0.0.1 only.

Prints its port on the first line, then serves until stdin closes:
  /ok/NAME?size=N        N bytes (a repeating pattern) with their length
  /nolength/NAME?size=N  N bytes without a length, the connection closed after
  /slow/NAME?size=N      N bytes in 4096-byte pieces, 50 ms apart
  /cut/NAME?size=N       a length of N, half of it sent, then the connection cut
  /endless/PATH          bytes without a length or an end, until the client goes
  /open/PATH             4 MiB and 64 KiB without a length, then the connection
                         held open: only the client can end it
  /long/PATH             a length of 64 MiB announced, 64 KiB sent, then the
                         connection held open
  /left                  a line "KIND BYTES" for each endless, open, long or
                         stall answer the client ended, with the bytes sent
                         to it
  /stall/PATH            the request read, never an answer; with ?seconds=N the
                         connection is closed unanswered after N seconds
  /held                  how many /stall requests are held now
  /missing/NAME          404
  /echo                  a POST's body sent back
  /files/PATH            PATH below --root with its type, 404 when absent
"""
import argparse
import http.server
import mimetypes
import os
import socket
import sys
import threading
import time
import urllib.parse

PATTERN = bytes(range(256))
# Set at shutdown: stalled requests end with the server.
STALLED = threading.Event()
HELD = [0]
HELD_LOCK = threading.Lock()
LEFT = []


def body(size):
    return (PATTERN * (size // 256 + 1))[:size]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    root = None

    def log_message(self, *args):
        pass

    def send_body(self, data, length=True, content_type="application/octet-stream"):
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        if length:
            self.send_header("Content-Length", str(len(data)))
        else:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        self.wfile.write(data)

    def send_unended(self, kind):
        """An answer the server never ends; noted in LEFT once the client goes."""
        self.send_response(200)
        self.send_header("Content-Type", "application/javascript")
        if kind == "long":
            self.send_header("Content-Length", str(64 * 1024 * 1024))
        self.send_header("Connection", "close")
        self.close_connection = True
        self.end_headers()
        piece = b" " * 65536
        pieces = {"endless": None, "open": 65, "long": 1}[kind]
        sent = 0
        try:
            while pieces is None or sent < pieces * len(piece):
                self.wfile.write(piece)
                sent += len(piece)
            self.wfile.flush()
            if not self.client_gone(None):
                return
        except (BrokenPipeError, ConnectionResetError):
            pass
        with HELD_LOCK:
            LEFT.append((kind, sent))

    def client_gone(self, until):
        """Waits until the client closes the connection (True), or the server
        stops or the monotonic time `until` passes (False). Whatever the
        client sends meanwhile is dropped."""
        self.connection.settimeout(0.1)
        while not STALLED.is_set() and (until is None or time.monotonic() < until):
            try:
                if not self.connection.recv(65536):
                    return True
            except socket.timeout:
                pass
            except ConnectionResetError:
                return True
        return False

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        size = int(query.get("size", ["1024"])[0])
        kind = url.path.split("/")[1] if url.path.count("/") >= 1 else ""
        if kind == "ok":
            self.send_body(body(size))
        elif kind == "nolength":
            self.send_body(body(size), length=False)
        elif kind == "slow":
            self.send_response(200)
            self.send_header("Content-Length", str(size))
            self.end_headers()
            data = body(size)
            for start in range(0, size, 4096):
                self.wfile.write(data[start:start + 4096])
                self.wfile.flush()
                time.sleep(0.05)
        elif kind == "cut":
            self.send_response(200)
            self.send_header("Content-Length", str(size))
            self.end_headers()
            self.wfile.write(body(size)[: size // 2])
            self.wfile.flush()
            self.close_connection = True
        elif kind in ("endless", "open", "long"):
            self.send_unended(kind)
        elif kind == "stall":
            with HELD_LOCK:
                HELD[0] += 1
            seconds = query.get("seconds")
            gone = self.client_gone(time.monotonic() + float(seconds[0]) if seconds else None)
            with HELD_LOCK:
                HELD[0] -= 1
                if gone:
                    LEFT.append((kind, 0))
            self.close_connection = True
        elif kind == "held":
            with HELD_LOCK:
                held = HELD[0]
            self.send_body(str(held).encode(), content_type="text/plain")
        elif kind == "left":
            with HELD_LOCK:
                left = "".join("%s %d\n" % entry for entry in LEFT)
            self.send_body(left.encode(), content_type="text/plain")
        elif kind == "files" and self.root:
            path = os.path.realpath(os.path.join(self.root, urllib.parse.unquote(url.path[7:])))
            if path.startswith(self.root + os.sep) and os.path.isfile(path):
                # A browser shows a page only with its type.
                with open(path, "rb") as f:
                    self.send_body(f.read(), content_type=mimetypes.guess_type(path)[0]
                                   or "application/octet-stream")
            else:
                self.send_error(404)
        else:
            self.send_error(404)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        data = self.rfile.read(length)
        if self.path == "/echo":
            self.send_body(data, content_type="text/plain")
        else:
            self.send_error(404)


class Server(http.server.ThreadingHTTPServer):
    # Tests open tens of connections at once: past the default backlog of 5
    # the kernel drops them, and their clients try again a second or more
    # later.
    request_queue_size = 128


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root")
    args = parser.parse_args()
    if args.root:
        Handler.root = os.path.realpath(args.root)
    server = Server(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(server.server_address[1], flush=True)
    sys.stdin.read()
    STALLED.set()
    server.shutdown()


if __name__ == "__main__":
    main()
