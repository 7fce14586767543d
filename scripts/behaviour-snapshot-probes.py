#!/usr/bin/env python3
"""The probes behind scripts/behaviour-snapshot that need more than a shell:
a program on a terminal, a run stopped by a signal, and a brenlow serve
session (SCPI over TCP, metrics over HTTP) driven from a transcript.

Each probe writes one observation file. What depends on the clock or on the
ports the system hands out is normalised (see normalise() and the serve
probe), so that two runs of the same build give the same bytes.

    behaviour-snapshot-probes.py run OUT [--terminal] [--stdout FILE]
                                 [--interrupt-after-lines N] -- PROGRAM ARGS...
    behaviour-snapshot-probes.py serve OUT_PREFIX TRANSCRIPT -- PROGRAM ARGS...
"""

import argparse
import fcntl
import http.client
import os
import pty
import re
import select
import shlex
import signal
import socket
import struct
import subprocess
import tempfile
import termios
import time

# Bounds: a probe never waits longer than this for a program, a reply or a
# log line; a program still running then is killed and the observation
# says so.
kRunSeconds = 30
kReplySeconds = 10
kLogSeconds = 5

kTimestamp = re.compile(rb"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z")
kMonotonic = re.compile(rb'"t":[-+0-9.eE]+')
kScrapeDuration = re.compile(rb"^(brenlow_scrape_duration_seconds(?:\{[^}]*\})?) \S+$", re.M)
# The server's own process: its times, memory and descriptors differ from run
# to run (the descriptor limit is the machine's, and stays).
kProcessFigures = re.compile(
    rb"^(process_(?:cpu_seconds_total|open_fds|resident_memory_bytes|virtual_memory_bytes|"
    rb"start_time_seconds)) \S+$", re.M)


def normalise(data):
    """Wall-clock stamps and jsonl's seconds since the start vary from run
    to run; the scratch folder's path too."""
    data = kTimestamp.sub(b"YYYY-MM-DDTHH:MM:SS.mmmZ", data)
    data = kMonotonic.sub(b'"t":<seconds>', data)
    scratch = os.environ.get("SNAPSHOT_SCRATCH")
    if scratch:
        data = data.replace(scratch.encode(), b"$SCRATCH")
    return data


def framed(command, status, stdout, stderr):
    """One observation: the command, its exit status and its two outputs
    (normalised), each with its length so that any byte, a missing end of
    line too, shows."""
    stdout = normalise(stdout)
    stderr = normalise(stderr)
    out = normalise(b"$ " + command.encode() + b"\n")
    out += b"exit status: " + status.encode() + b"\n"
    out += b"--- stdout (%d bytes)\n" % len(stdout) + stdout
    out += b"\n--- stderr (%d bytes)\n" % len(stderr) + stderr
    return out


def statusText(returncode):
    if returncode is None:
        return "still running after %d s (killed)" % kRunSeconds
    if returncode < 0:
        return "killed by signal %s" % signal.Signals(-returncode).name
    return str(returncode)


def describe(argv):
    """The command as a row names it: the driver's settings, then the
    program's name and its arguments."""
    settings = [f"{k}={os.environ[k]}" for k in sorted(os.environ) if k.startswith("KESTLY_SIM_")]
    return shlex.join(settings + [os.path.basename(argv[0])] + argv[1:])


def runOnTerminal(argv, stderrFile):
    """stdout on a terminal of 80 x 24 (the table format's default), stderr
    to a file."""
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
    process = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=slave, stderr=stderrFile)
    os.close(slave)
    output = b""
    deadline = time.monotonic() + kRunSeconds
    while time.monotonic() < deadline:
        ready, _, _ = select.select([master], [], [], 0.1)
        if ready:
            try:
                chunk = os.read(master, 65536)
            except OSError:
                break
            if not chunk:
                break
            output += chunk
        elif process.poll() is not None:
            break
    os.close(master)
    return process, output


def waitFor(process):
    try:
        process.wait(timeout=kRunSeconds)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        return None
    return process.returncode


def runProbe(options):
    argv = options.argv
    with tempfile.TemporaryDirectory(dir=os.environ.get("SNAPSHOT_SCRATCH")) as scratch:
        stderrPath = os.path.join(scratch, "stderr")
        stdoutPath = options.stdout or os.path.join(scratch, "stdout")
        with open(stderrPath, "wb") as stderrFile:
            if options.terminal:
                process, stdout = runOnTerminal(argv, stderrFile)
                status = waitFor(process)
            else:
                # A file, as a script's redirection gives it.
                with open(stdoutPath, "wb") as stdoutFile:
                    process = subprocess.Popen(argv, stdin=subprocess.DEVNULL,
                                               stdout=stdoutFile, stderr=stderrFile)
                    if options.interrupt_after_lines:
                        interruptAfter(process, stdoutPath, options.interrupt_after_lines)
                    status = waitFor(process)
                stdout = b""
                if options.stdout is None:
                    with open(stdoutPath, "rb") as f:
                        stdout = f.read()
        with open(stderrPath, "rb") as f:
            stderr = f.read()
    command = describe(argv)
    if options.terminal:
        command += "   (stdout on a terminal)"
    elif options.stdout:
        command += " > " + options.stdout
    if options.interrupt_after_lines:
        command += "   (SIGINT once stdout has %d lines)" % options.interrupt_after_lines
    with open(options.out, "wb") as f:
        f.write(framed(command, statusText(status), stdout, stderr))


def interruptAfter(process, stdoutPath, lines):
    """SIGINT once the run has written `lines` lines: a point in the run
    fixed by what it did, not by the clock."""
    deadline = time.monotonic() + kRunSeconds
    while time.monotonic() < deadline and process.poll() is None:
        with open(stdoutPath, "rb") as f:
            if f.read().count(b"\n") >= lines:
                process.send_signal(signal.SIGINT)
                return
        time.sleep(0.02)


# --- brenlow serve -----------------------------------------------------------


class Log:
    """The server's stderr, read as it grows."""

    def __init__(self, path):
        self.path = path

    def text(self):
        with open(self.path, "rb") as f:
            return f.read()

    def waitFor(self, pattern, count=1):
        deadline = time.monotonic() + kLogSeconds
        while time.monotonic() < deadline:
            if len(re.findall(pattern, self.text(), re.M)) >= count:
                return True
            time.sleep(0.01)
        return False


class Session:
    """A serve session: the server, its connections by name and the
    transcript's record."""

    # Each line is followed by this query, whose reply marks the end of the
    # line's own reply (a line answers at most one line). It answers the same
    # whatever the card does.
    kMarker = b"SYST:VERS?"
    kMarkerReply = b"1999.0"
    kMarkerLine = re.compile(rb"^\s*:?SYST(EM)?:VERS(ION)?\?\s*$", re.I)

    def __init__(self, prefix, log, scpiPort, metricsPort, argv):
        self.prefix = prefix
        self.log = log
        self.scpiPort = scpiPort
        self.metricsPort = metricsPort
        self.argv = argv
        self.connections = {}
        self.refused = set()
        self.buffers = {}
        self.peers = {}
        self.record = b""

    def note(self, name, text):
        self.record += b"[" + name.encode() + b"] " + text + b"\n"

    def connect(self, name):
        opened = len(re.findall(rb": connection (opened|refused)", self.log.text()))
        try:
            sock = socket.create_connection(("127.0.0.1", self.scpiPort), timeout=kReplySeconds)
        except ConnectionRefusedError:
            # A server at its limit refuses in the system, before any log line.
            self.refused.add(name)
            self.note(name, b"connection refused")
            return
        self.connections[name] = sock
        self.buffers[name] = b""
        self.peers[sock.getsockname()[1]] = name
        # The log names connections in the order they came; waiting for each
        # one's line keeps that order the order of the transcript.
        if not self.log.waitFor(rb": connection (opened|refused)", opened + 1):
            self.note(name, b"(no log line for the connection)")
        self.note(name, b"connected")

    def readLine(self, name):
        sock = self.connections[name]
        while b"\n" not in self.buffers[name]:
            try:
                chunk = sock.recv(65536)
            except socket.timeout:
                return None, "no reply within %d s" % kReplySeconds
            if not chunk:
                return None, "connection closed by the server"
            self.buffers[name] += chunk
        line, _, rest = self.buffers[name].partition(b"\n")
        self.buffers[name] = rest
        return line, None

    def send(self, name, pieces, shown):
        """Sends a program message (in pieces, a pause between them) and
        records the reply it gets."""
        sock = self.connections[name]
        self.note(name, b"> " + shown)
        for i, piece in enumerate(pieces):
            if i:
                time.sleep(0.2)
            sock.sendall(piece)
        sock.sendall(self.kMarker + b"\n")
        self.readReply(name, b"".join(pieces))

    def readReply(self, name, message):
        replies = []
        expectMarkerFirst = not self.kMarkerLine.match(message.rstrip(b"\r\n"))
        while True:
            line, problem = self.readLine(name)
            if line is None:
                self.note(name, b"(" + problem.encode() + b")")
                raise StopTranscript()
            if line == self.kMarkerReply and (expectMarkerFirst or replies):
                break
            replies.append(line)
        for line in replies:
            self.note(name, b"< " + line)

    def close(self, name):
        sock = self.connections.pop(name)
        port = sock.getsockname()[1]
        sock.close()
        if not self.log.waitFor(rb":%d: connection closed" % port):
            self.note(name, b"(no log line for the close)")
        self.note(name, b"closed")

    def awaitClose(self, name):
        """The server closes this connection (too many clients, idle), or
        refused it already."""
        if name in self.refused:
            self.refused.remove(name)
            return
        sock = self.connections[name]
        sock.settimeout(kReplySeconds)
        try:
            data = self.buffers[name] + sock.recv(65536)
        except socket.timeout:
            self.note(name, b"(still open after %d s)" % kReplySeconds)
            raise StopTranscript()
        except ConnectionResetError:
            data = b"(reset) "
        port = sock.getsockname()[1]
        self.log.waitFor(rb":%d: connection (closed|refused)" % port)
        self.connections.pop(name).close()
        self.note(name, data + b"closed by the server")

    def http(self, name, method, path, filler):
        connection = http.client.HTTPConnection("127.0.0.1", self.metricsPort,
                                                timeout=kReplySeconds)
        connection.connect()
        port = connection.sock.getsockname()[1]
        self.peers[port] = "http-" + name
        headers = {"X-Filler": "x" * filler} if filler else {}
        logged = self.metricsLogLines()
        connection.request(method, path, headers=headers)
        response = connection.getresponse()
        body = response.read()
        connection.close()
        out = b"%s %s\n" % (method.encode(), path.encode())
        if filler:
            out += b"(with a header of %d bytes)\n" % filler
        out += b"HTTP/%d.%d %d %s\n" % (response.version // 10, response.version % 10,
                                         response.status, response.reason.encode())
        scrape = response.status == 200 and path == "/metrics"
        for key, value in response.getheaders():
            # The date is the clock's; a scrape's length varies with the
            # digits of its duration.
            if key.lower() == "date":
                continue
            if scrape and key.lower() == "content-length":
                value = "<length>"
            out += key.encode() + b": " + value.encode() + b"\n"
        out += b"\n" + kProcessFigures.sub(rb"\1 <value>",
                                          kScrapeDuration.sub(rb"\1 <seconds>", body))
        with open("%s-http-%s.txt" % (self.prefix, name), "wb") as f:
            f.write(out)
        self.record += b"[http-" + name.encode() + b"] " + method.encode() + b" " + \
            path.encode() + b" -> %d\n" % response.status
        if response.status != 200:
            # Refused requests are logged from the server's HTTP thread, not
            # always before the answer goes out.
            self.log.waitFor(self.kMetricsLogLine, logged + 1)

    kMetricsLogLine = rb"^brenlow serve: .*metrics: "

    def metricsLogLines(self):
        return len(re.findall(self.kMetricsLogLine, self.log.text(), re.M))

    def busyPort(self):
        """Another server on the port this one listens on."""
        argv = [self.argv[0], "serve", "--listen", "127.0.0.1:%d" % self.scpiPort]
        done = subprocess.run(argv, stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=kRunSeconds)
        self.record += b"[busy-port] " + framed(
            "brenlow serve --listen 127.0.0.1:<scpi port>", statusText(done.returncode),
            done.stdout, done.stderr).replace(b"%d" % self.scpiPort, b"<scpi port>") + b"\n"


class StopTranscript(Exception):
    pass


def startServer(argv, scratch):
    """Starts the server with its stdout and stderr in files of scratch,
    and reads from its log the ports the system gave it."""
    with open(os.path.join(scratch, "stdout"), "wb") as stdoutFile, \
            open(os.path.join(scratch, "log"), "wb") as logFile:
        process = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=stdoutFile,
                                   stderr=logFile)
    log = Log(os.path.join(scratch, "log"))
    scpi = "--listen" not in argv or argv[argv.index("--listen") + 1] != "off"
    metrics = "--metrics" in argv and argv[argv.index("--metrics") + 1] != "off"
    scpiPort = metricsPort = None
    deadline = time.monotonic() + kRunSeconds
    while time.monotonic() < deadline and process.poll() is None:
        text = log.text()
        listening = re.search(rb"listening on 127\.0\.0\.1:(\d+)", text)
        serving = re.search(rb"metrics on http://127\.0\.0\.1:(\d+)/", text)
        if (listening or not scpi) and (serving or not metrics):
            scpiPort = int(listening.group(1)) if listening else None
            metricsPort = int(serving.group(1)) if serving else None
            break
        time.sleep(0.01)
    return process, log, scpiPort, metricsPort


def runTranscript(session, transcript):
    current = None
    for raw in transcript:
        line = raw.rstrip(b"\n")
        if line.startswith(b"#") or not line.strip():
            continue
        if not line.startswith(b"@"):
            session.send(current, [line + b"\n"], line)
            continue
        words = line.decode().split(" ", 1)
        verb, rest = words[0], words[1] if len(words) > 1 else ""
        if verb == "@connection":
            current = rest
            if current not in session.connections:
                session.connect(current)
        elif verb == "@close":
            session.close(rest)
        elif verb == "@closed-by-server":
            session.awaitClose(rest)
        elif verb == "@empty":
            session.send(current, [b"\n"], b"(an empty line)")
        elif verb == "@crlf":
            session.send(current, [rest.encode() + b"\r\n"], rest.encode() + b" (ended by CR LF)")
        elif verb == "@split":
            first, second = rest.encode().split(b"|", 1)
            session.send(current, [first, second + b"\n"],
                         first + b"|" + second + b" (in two pieces)")
        elif verb == "@long":
            length, start = rest.split(" ", 1)
            message = start.encode().ljust(int(length), b" ")
            session.send(current, [message + b"\n"],
                         start.encode() + b" (padded to %d bytes)" % len(message))
        elif verb == "@http":
            parts = rest.split()
            filler = int(parts[3]) if len(parts) > 3 else 0
            session.http(parts[0], parts[1], parts[2], filler)
        elif verb == "@busy-port":
            session.busyPort()
        else:
            raise SystemExit("unknown transcript line: " + line.decode())


def normaliseLog(text, session):
    """Ports the system chose, by what they are: the server's, and each
    client's by its connection's name in the transcript."""
    def name(match):
        port = int(match.group(1))
        if port == session.scpiPort:
            return b"127.0.0.1:<scpi port>"
        if port == session.metricsPort:
            return b"127.0.0.1:<metrics port>"
        if port in session.peers:
            return b"127.0.0.1:<" + session.peers[port].encode() + b">"
        return b"127.0.0.1:<another port>"

    return re.sub(rb"127\.0\.0\.1:(\d+)", name, text)


def serveProbe(options):
    with tempfile.TemporaryDirectory(dir=os.environ.get("SNAPSHOT_SCRATCH")) as scratch:
        process, log, scpiPort, metricsPort = startServer(options.argv, scratch)
        session = Session(options.prefix, log, scpiPort, metricsPort, options.argv)
        with open(options.transcript, "rb") as f:
            transcript = f.readlines()
        try:
            if process.poll() is None:
                runTranscript(session, transcript)
        except StopTranscript:
            session.record += b"(transcript stopped here)\n"
        finally:
            for sock in session.connections.values():
                sock.close()
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
            status = waitFor(process)
        with open(os.path.join(scratch, "stdout"), "rb") as f:
            stdout = f.read()
        logText = log.text()
    with open(options.prefix + "-transcript.txt", "wb") as f:
        f.write(normaliseLog(session.record, session))
    with open(options.prefix + "-log.txt", "wb") as f:
        command = describe(options.argv).replace(" 127.0.0.1:0", " 127.0.0.1:<free port>")
        f.write(framed(command + "   (SIGTERM at the end)", statusText(status), stdout,
                       normaliseLog(logText, session)))


def main():
    parser = argparse.ArgumentParser()
    probes = parser.add_subparsers(dest="probe", required=True)
    run = probes.add_parser("run")
    run.add_argument("out")
    run.add_argument("--terminal", action="store_true")
    run.add_argument("--stdout")
    run.add_argument("--interrupt-after-lines", type=int)
    run.add_argument("argv", nargs="+")
    serve = probes.add_parser("serve")
    serve.add_argument("prefix")
    serve.add_argument("transcript")
    serve.add_argument("argv", nargs="+")
    options = parser.parse_args()
    if options.probe == "run":
        runProbe(options)
    else:
        serveProbe(options)


if __name__ == "__main__":
    main()
