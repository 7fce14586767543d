#!/usr/bin/env python3
"""brenlow serve's log as the journal reads it: run once with standard error
on a file that JOURNAL_STREAM names, as systemd sets it up, and once on a
file it does not name. The first run's lines carry sd-daemon's priority
prefixes (<6> for connections, <4> for refusals, <3> for a card write that
failed); the second's are the very same lines without them, byte for byte.
Both on 127.0.0.1 and ports the system chose, on a simulated card of their
own runtime folder whose writes answer a failing status.

    ServeJournal.py <brenlow> <scratch dir>
"""
import os
import re
import signal
import socket
import subprocess
import sys

from server_test_support import check, failures, read_log, shared_card_environment, wait_for_log

brenlow, scratch = sys.argv[1:3]
env = shared_card_environment(scratch)
# The card's state files made first, so that the driver has nothing to say.
subprocess.run([brenlow, "cards"], env=env, capture_output=True, check=True)


def serve(name, journal):
    """One run's log, with its ports and peers as P."""
    path = os.path.join(scratch, name)
    with open(path, "wb") as log:
        stat = os.fstat(log.fileno())
        run_env = dict(env, KESTLY_SIM_WRITE_STATUS="0x12")
        if journal:
            run_env["JOURNAL_STREAM"] = f"{stat.st_dev}:{stat.st_ino}"
        else:
            # Inherited from a unit, but for a stream the command redirected.
            run_env["JOURNAL_STREAM"] = f"{stat.st_dev}:{stat.st_ino + 1}"
        process = subprocess.Popen(
            [brenlow, "serve", "--listen", "127.0.0.1:0", "--metrics", "127.0.0.1:0",
             "--allow-writes"],
            env=run_env, stdout=subprocess.DEVNULL, stderr=log)
    try:
        scpi = wait_for_log(path, rb"listening on 127\.0\.0\.1:(\d+) ")
        metrics = wait_for_log(path, rb"metrics on http://127\.0\.0\.1:(\d+)/metrics ")
        if scpi is None or metrics is None:
            raise SystemExit("FAIL: brenlow serve did not start:\n" + read_log(path))
        with socket.create_connection(("127.0.0.1", int(scpi.group(1))), timeout=5) as client:
            client.sendall(b"DIAG:REG:MEM 64,1;*OPC?\n")
            client.recv(64)
            client.sendall(b"*IDN?" + b" " * 5000 + b"\n*OPC?\n")
            client.recv(64)
        with socket.create_connection(("127.0.0.1", int(metrics.group(1))), timeout=5) as client:
            client.sendall(b"GET /nothing HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")
            while client.recv(4096):
                pass
        wait_for_log(path, rb"connection closed")
    finally:
        process.send_signal(signal.SIGTERM)
        process.wait(timeout=15)
    check(f"{name}: brenlow serve stopped on SIGTERM", process.returncode == 0,
          f"(exit {process.returncode})")
    return re.sub(rb"127\.0\.0\.1:\d+", rb"127.0.0.1:P", read_log(path, binary=True))


journal = serve("journal.log", journal=True)
plain = serve("plain.log", journal=False)
journal_lines = journal.splitlines(keepends=True)
plain_lines = plain.splitlines(keepends=True)
print("journal's log:\n" + journal.decode(errors="replace"))

check("every line of the journal's log carries a priority",
      all(re.match(rb"<[346]>brenlow serve: ", line) for line in journal_lines))
check("without the journal no line does", not any(line.startswith(b"<") for line in plain_lines))
check("the priorities aside, both logs are the same bytes",
      [re.sub(rb"^<\d>", b"", line) for line in journal_lines] == plain_lines,
      "\n" + plain.decode(errors="replace"))
expected = [
    rb"<6>brenlow serve: listening on 127\.0\.0\.1:P for ",
    rb"<6>brenlow serve: metrics on http://127\.0\.0\.1:P/metrics ",
    rb"<6>brenlow serve: 127\.0\.0\.1:P: connection opened\n",
    rb"<3>brenlow serve: 127\.0\.0\.1:P: Mem \+40 < 00000001 Status: 0012\n",
    rb"<4>brenlow serve: 127\.0\.0\.1:P: refused a line of more than 4096 bytes ",
    rb"<6>brenlow serve: 127\.0\.0\.1:P: connection closed",
    rb"<4>brenlow serve: 127\.0\.0\.1:P: metrics: GET /nothing refused \(404: ",
    rb"<6>brenlow serve: stopping on SIGTERM\n",
    rb"<6>brenlow serve: stopped\n",
]
for pattern in expected:
    check("the journal gets " + pattern.decode(),
          any(re.match(pattern, line) for line in journal_lines))
if failures:
    sys.exit(1)
