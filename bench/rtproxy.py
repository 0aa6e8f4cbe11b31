#!/usr/bin/env python3
"""A delaying TCP proxy on the loopback interface that counts client->server round trips.

Every byte waits --delay-ms before it is passed on, each way, so a statement and its answer
cost two delays: the link of a remote server. A round trip is a client write that follows a
server reply on the same connection (or the client's first write after the server's greeting);
a command without a reply (COM_STMT_CLOSE) merges with the next, and COM_QUIT is not counted. The logon's round trips end
at the client's first command (a packet with sequence number 0) and are counted apart.

  rtproxy.py --target-port PORT [--delay-ms 10] [--control PATH] [--trace]
             [--max-connections 16] [--max-bytes 1073741824] [--max-seconds 900]

Prints "listening PORT" once it accepts (on 127.0.0.1, a free port), then one line per closed
connection: "connection N: R round trips after logon (L at logon), U bytes up, D bytes down".
--control PATH: a Unix socket; a client that writes "counts\\n" gets one line back,
"N:R:L N:R:L ..." for every connection so far (open or closed), and the proxy has passed on
every byte it received before that line. --trace writes each command's first bytes to stderr.
Bounded: it refuses a target that is not a loopback address, stops accepting after
--max-connections, and exits once --max-bytes have passed or --max-seconds have gone by.
"""
import argparse
import asyncio
import ipaddress
import os
import socket
import sys

HARD_MAX_CONNECTIONS = 64
HARD_MAX_BYTES = 8 << 30
HARD_MAX_SECONDS = 3600


def loopback(host):
    try:
        infos = socket.getaddrinfo(host, None)
    except socket.gaierror:
        return False
    return bool(infos) and all(ipaddress.ip_address(i[4][0]).is_loopback for i in infos)


class Link:
    """One client connection and its counts."""

    def __init__(self, number, trace):
        self.number = number
        self.trace = trace
        self.last_from_server = False
        self.logged_on = False
        self.round_trips = 0
        self.logon_round_trips = 0
        self.up = 0
        self.down = 0
        # The client's stream cut into packets: bytes still owed to the current packet and the
        # header bytes gathered so far.
        self.owed = 0
        self.header = b""

    def from_client(self, data):
        command = self.first_command(data)
        if command is not None:
            self.logged_on = True
        # COM_QUIT waits for no reply.
        quit = command is not None and data[command + 4:command + 5] == b"\x01"
        if self.last_from_server and not quit:
            if self.logged_on:
                self.round_trips += 1
                if self.trace and command is not None:
                    kind = data[command + 4:command + 5]
                    # A query's text; any other command by its number.
                    text = (data[command + 5:command + 125].decode("utf-8", "replace").replace("\n", " ")
                            if kind == b"\x03" else f"command {kind.hex()}")
                    print(f"[{self.number}] {self.round_trips}: {text}", file=sys.stderr, flush=True)
            else:
                self.logon_round_trips += 1
        self.last_from_server = False
        self.up += len(data)

    def from_server(self, data):
        self.last_from_server = True
        self.down += len(data)

    def first_command(self, data):
        """Walks the client's packets in data; the offset of the first with sequence number 0."""
        found = None
        i = 0
        while i < len(data):
            if self.owed:
                step = min(self.owed, len(data) - i)
                self.owed -= step
                i += step
                continue
            need = 4 - len(self.header)
            self.header += data[i:i + need]
            i += min(need, len(data) - i)
            if len(self.header) == 4:
                self.owed = int.from_bytes(self.header[:3], "little")
                if self.header[3] == 0 and found is None:
                    found = i - 4
                self.header = b""
        return found


class Proxy:
    def __init__(self, args):
        self.args = args
        self.links = []
        self.total = 0
        self.loop = None
        self.done = None

    def count(self, n):
        self.total += n
        if self.total > self.args.max_bytes:
            print(f"rtproxy: more than {self.args.max_bytes} bytes passed: stopping", file=sys.stderr)
            self.done.set()

    async def pump(self, reader, writer, seen):
        """Passes reader's bytes to writer, each after the delay; ends writer after the last."""
        queue = asyncio.Queue()
        delay = self.args.delay_ms / 1000.0

        async def send():
            while True:
                due, data = await queue.get()
                wait = due - self.loop.time()
                if wait > 0:
                    await asyncio.sleep(wait)
                if data is None:
                    break
                writer.write(data)
                await writer.drain()
            writer.close()

        sender = asyncio.create_task(send())
        try:
            while True:
                data = await reader.read(1 << 16)
                if not data:
                    break
                seen(data)
                self.count(len(data))
                queue.put_nowait((self.loop.time() + delay, data))
        except (ConnectionError, OSError):
            pass
        queue.put_nowait((self.loop.time() + delay, None))
        try:
            await sender
        except (ConnectionError, OSError):
            pass

    async def client(self, reader, writer):
        peer = writer.get_extra_info("peername")
        if len(self.links) >= self.args.max_connections or not peer or not ipaddress.ip_address(peer[0]).is_loopback:
            print(f"rtproxy: refused a connection from {peer}", file=sys.stderr)
            writer.close()
            return
        link = Link(len(self.links) + 1, self.args.trace)
        self.links.append(link)
        try:
            up_reader, up_writer = await asyncio.open_connection(self.args.target_host, self.args.target_port)
        except OSError as e:
            print(f"rtproxy: cannot reach the server: {e}", file=sys.stderr)
            writer.close()
            return
        await asyncio.gather(self.pump(reader, up_writer, link.from_client),
                             self.pump(up_reader, writer, link.from_server))
        print(f"connection {link.number}: {link.round_trips} round trips after logon "
              f"({link.logon_round_trips} at logon), {link.up} bytes up, {link.down} bytes down", flush=True)

    async def control(self, reader, writer):
        try:
            while (line := await reader.readline()):
                if line.strip() == b"counts":
                    counts = " ".join(f"{l.number}:{l.round_trips}:{l.logon_round_trips}" for l in self.links)
                    writer.write(counts.encode() + b"\n")
                    await writer.drain()
        finally:
            writer.close()

    async def run(self):
        self.loop = asyncio.get_running_loop()
        self.done = asyncio.Event()
        server = await asyncio.start_server(self.client, "127.0.0.1", 0)
        control = None
        if self.args.control:
            control = await asyncio.start_unix_server(self.control, self.args.control)
            os.chmod(self.args.control, 0o600)
        print(f"listening {server.sockets[0].getsockname()[1]}", flush=True)
        try:
            await asyncio.wait_for(self.done.wait(), self.args.max_seconds)
        except asyncio.TimeoutError:
            print(f"rtproxy: {self.args.max_seconds} s have gone by: stopping", file=sys.stderr)
        server.close()
        if control:
            control.close()


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--target-host", default="127.0.0.1")
    p.add_argument("--target-port", type=int, required=True)
    p.add_argument("--delay-ms", type=float, default=10.0)
    p.add_argument("--control")
    p.add_argument("--trace", action="store_true")
    p.add_argument("--max-connections", type=int, default=16)
    p.add_argument("--max-bytes", type=int, default=1 << 30)
    p.add_argument("--max-seconds", type=float, default=900)
    args = p.parse_args()
    if not loopback(args.target_host):
        sys.exit(f"rtproxy: {args.target_host} is not a loopback address")
    if not (0 < args.max_connections <= HARD_MAX_CONNECTIONS and 0 < args.max_bytes <= HARD_MAX_BYTES
            and 0 < args.max_seconds <= HARD_MAX_SECONDS and 0 <= args.delay_ms <= 1000):
        sys.exit("rtproxy: a bound is out of range (connections <= 64, bytes <= 8 GiB, seconds <= 3600, "
                 "delay <= 1000 ms)")
    asyncio.run(Proxy(args).run())


if __name__ == "__main__":
    main()
