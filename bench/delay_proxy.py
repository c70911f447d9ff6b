#!/usr/bin/env python3
"""A TCP proxy on loopback that holds every byte for a fixed delay in each direction.

With the default 10 ms each way a round trip through it costs 20 ms, as a server some distance
away would, and a new connection one round trip more before its first bytes arrive (the TCP
handshake). Bytes are forwarded unchanged and in order, a half close is passed on after the same
delay, and a side that cannot keep up stops the other from reading, so a fast sender cannot make
the proxy buffer without bound. Many connections at once are fine: each is two asyncio
protocols and a timer per direction.

Usage: delay_proxy.py LISTEN_PORT TARGET_PORT [DELAY_MS]      (both ports on 127.0.0.1)
Prints "ready" on stdout once it listens; ends on SIGTERM or SIGINT.
"""
import asyncio
import collections
import selectors
import signal
import sys

HOST = "127.0.0.1"
# Above this many bytes waiting in a side's socket buffer, the side feeding it stops reading.
HIGH_WATER = 1 << 20


class DelayedPipe:
    """One direction of a connection: what arrives is written out `delay` seconds later."""

    def __init__(self, loop, delay):
        self.loop = loop
        self.delay = delay
        self.not_before = 0.0  # nothing goes out before this time, whenever it arrived
        self.pending = collections.deque()  # (due time, bytes or None for end of stream)
        self.timer = None
        self.target = None  # the transport written to
        self.closed = False

    def push(self, data):
        self.pending.append((max(self.loop.time() + self.delay, self.not_before), data))
        if self.timer is None and self.target is not None:
            self.timer = self.loop.call_at(self.pending[0][0], self.flush)

    def attach(self, target):
        self.target = target
        if self.pending and self.timer is None:
            self.timer = self.loop.call_at(self.pending[0][0], self.flush)

    def flush(self):
        self.timer = None
        now = self.loop.time()
        while self.pending and self.pending[0][0] <= now:
            _, data = self.pending.popleft()
            if self.closed or self.target.is_closing():
                continue
            if data is None:
                self.closed = True
                if self.target.can_write_eof():
                    self.target.write_eof()
                else:
                    self.target.close()
            else:
                self.target.write(data)
        if self.pending and not self.closed:
            self.timer = self.loop.call_at(self.pending[0][0], self.flush)

    def abort(self):
        if self.timer is not None:
            self.timer.cancel()
            self.timer = None
        self.pending.clear()
        self.closed = True


class Side(asyncio.Protocol):
    """One socket of a proxied connection; `outgoing` carries what it reads to its peer."""

    def __init__(self, loop, delay):
        self.loop = loop
        self.transport = None
        self.peer = None
        self.outgoing = DelayedPipe(loop, delay)
        self.eof_seen = False
        self.lost = False

    def connection_made(self, transport):
        self.transport = transport
        transport.set_write_buffer_limits(high=HIGH_WATER)

    def data_received(self, data):
        self.outgoing.push(data)

    def eof_received(self):
        self.eof_seen = True
        self.outgoing.push(None)
        self.maybe_close()
        return True  # keep our write half open for what the peer still sends

    def connection_lost(self, exc):
        self.lost = True
        self.outgoing.abort()
        if self.peer is not None and not self.peer.lost:
            if exc is None:
                # Closed after everything was read: let the peer's pending bytes go out first.
                self.loop.call_later(self.outgoing.delay, self.peer.transport.close)
            else:
                self.peer.outgoing.abort()
                self.peer.transport.abort()

    def maybe_close(self):
        # Both directions ended: close once the last delayed bytes have been written.
        if self.peer is not None and self.eof_seen and self.peer.eof_seen:
            self.loop.call_later(self.outgoing.delay * 2, self.transport.close)
            self.loop.call_later(self.outgoing.delay * 2, self.peer.transport.close)

    # Our socket buffer is full: stop the peer from reading more for us.
    def pause_writing(self):
        if self.peer is not None and not self.peer.lost:
            self.peer.transport.pause_reading()

    def resume_writing(self):
        if self.peer is not None and not self.peer.lost:
            self.peer.transport.resume_reading()


async def serve(listen_port, target_port, delay):
    loop = asyncio.get_running_loop()

    async def on_accept(client):
        try:
            _, upstream = await loop.create_connection(lambda: Side(loop, delay), HOST, target_port)
        except OSError:
            client.transport.abort()
            return
        if client.lost:
            upstream.transport.close()
            return
        client.peer, upstream.peer = upstream, client
        client.outgoing.attach(upstream.transport)
        upstream.outgoing.attach(client.transport)

    def make_client():
        side = Side(loop, delay)
        # The kernel completed the client's handshake at once; a server this far away would
        # have taken a round trip, so the client's first bytes reach the server a round trip
        # and a one-way delay after it connected.
        side.outgoing.not_before = loop.time() + 3 * delay
        original = side.connection_made

        def connection_made(transport):
            original(transport)
            # Hold the client's bytes (in its pipe) until the upstream connection exists.
            loop.create_task(on_accept(side))

        side.connection_made = connection_made
        return side

    server = await loop.create_server(make_client, HOST, listen_port, backlog=4096, reuse_address=True)
    stop = loop.create_future()
    for sig in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(sig, lambda: stop.done() or stop.set_result(None))
    print("ready", flush=True)
    await stop
    server.close()


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    listen_port, target_port = int(sys.argv[1]), int(sys.argv[2])
    delay = (float(sys.argv[3]) if len(sys.argv) == 4 else 10.0) / 1000.0
    # select() waits to the microsecond; epoll, asyncio's default, rounds every wait up to a
    # whole millisecond, which under 40 busy connections added about 2 ms to each round trip.
    # A proxy has few sockets, well under select()'s limit.
    loop = asyncio.SelectorEventLoop(selectors.SelectSelector())
    try:
        loop.run_until_complete(serve(listen_port, target_port, delay))
    finally:
        loop.close()


if __name__ == "__main__":
    main()
