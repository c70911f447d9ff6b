#!/usr/bin/env python3
"""A site whose every page but the home page stalls or trickles: the crawl must still end by
itself, with one row per URL, within the time-out plus two abort-and-continue intervals.

Usage: bench/stalling_site.py [PORT] [PAGES]      (defaults 18090, 40)
then:  time tarnwick-crawl --connections 10 --csv /tmp/stall.csv http://127.0.0.1:PORT/
Odd pages send their status line and stop; even pages send their header and then one byte of
an event stream every second, for ever."""
import socket
import sys
import threading
import time

PORT = int(sys.argv[1]) if len(sys.argv) > 1 else 18090
PAGES = int(sys.argv[2]) if len(sys.argv) > 2 else 40


def serve(conn):
    try:
        request = b""
        while b"\r\n\r\n" not in request:
            data = conn.recv(4096)
            if not data:
                return
            request += data
        target = request.split(b" ", 2)[1].decode()
        if target == "/":
            body = "".join(f'<a href="/p{i}">p{i}</a>' for i in range(PAGES)).encode()
            conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: %d\r\n"
                         b"Connection: close\r\n\r\n" % len(body) + body)
            return
        number = int(target[2:]) if target[2:].isdigit() else 0
        if number % 2:
            conn.sendall(b"HTTP/1.1 200 OK\r\n")
            while conn.recv(4096):
                pass
            return
        conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n\r\n")
        while True:
            time.sleep(1)
            conn.sendall(b":")
    except OSError:
        pass
    finally:
        conn.close()


def main():
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", PORT))
    listener.listen(128)
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn,), daemon=True).start()


if __name__ == "__main__":
    main()
