#!/usr/bin/env python3
"""brenlow serve's connections as lab clients use them, on 127.0.0.1 and a
port the system chooses: a command file piped through nc -N, which
half-closes, gets every reply; a PyVISA script that writes many queries
before it reads gets them all; and with --max-clients 4, the 5th PyVISA
client fails at once rather than timing out, and gets in once another
leaves.

    PyVisaConnections.py <brenlow> <scratch dir>
"""
import os
import re
import shutil
import subprocess
import sys
import time

import pyvisa

from server_test_support import Server, check, failures

brenlow, scratch = sys.argv[1:3]
shutil.rmtree(scratch, ignore_errors=True)
os.makedirs(scratch)
kWaitSeconds = 10
kTimeoutMs = 10000


manager = pyvisa.ResourceManager("@py")
server = Server([brenlow, "serve"], "--max-clients", "4")
print("$ brenlow serve --listen 127.0.0.1:0 --max-clients 4   # port", server.port)

# A command file through nc -N, which shuts its sending side at the file's end.
for count in (10, 2000):
    commands = os.path.join(scratch, "commands-%d.txt" % count)
    with open(commands, "w") as f:
        f.write("MEAS:FREQ? (@0:23)\n" * count)
    with open(commands) as f:
        done = subprocess.run(["nc", "-N", "127.0.0.1", str(server.port)], stdin=f,
                              capture_output=True, text=True, timeout=kWaitSeconds)
    replies = done.stdout.splitlines()
    print("$ nc -N 127.0.0.1 %d < commands-%d.txt | wc -l\n%d" % (server.port, count,
                                                                   len(replies)))
    check("nc -N with %d full-port queries gets %d replies" % (count, count),
          done.returncode == 0 and len(replies) == count and
          all(len(reply.split(",")) == 24 for reply in replies),
          "%d replies, status %d %s" % (len(replies), done.returncode, done.stderr))

# A script that writes its queries first and reads them all afterwards: more
# replies than the server holds wait in the sockets, none is lost.
script = manager.open_resource(server.resource(), read_termination="\n", timeout=kTimeoutMs)
for _ in range(2000):
    script.write("MEAS:FREQ? (@0:23)")
answers = [script.read() for _ in range(2000)]
check("2000 queries written before reading: 2000 replies",
      len(answers) == 2000 and all(len(answer.split(",")) == 24 for answer in answers))
script.close()

# Four clients, the limit: a test executive, a notebook, a probe, a person.
clients = [manager.open_resource(server.resource(), read_termination="\n",
                                 timeout=kTimeoutMs) for _ in range(4)]
check("four clients answered", all(client.query("*OPC?") == "1" for client in clients))
check("the server refuses from then on",
      server.logged("server: refusing new connections: 4 clients connected (--max-clients 4)"),
      "\n".join(server.log))

started = time.monotonic()
try:
    fifth = manager.open_resource(server.resource(), read_termination="\n", timeout=kTimeoutMs)
    fifth.query("*IDN?")
    refusal = None
except Exception as error:  # The VISA library's own error, whatever its type.
    refusal = error
took = time.monotonic() - started
print(">>> rm.open_resource(...).query('*IDN?')   # the 5th client\n%s: %s (after %.2f s)"
      % (type(refusal).__name__, refusal, took))
check("the 5th client fails at once, not with a timeout",
      refusal is not None and took < kTimeoutMs / 1000 / 2 and
      not (isinstance(refusal, pyvisa.errors.VisaIOError) and
           refusal.error_code == pyvisa.constants.StatusCode.error_timeout),
      "%r after %.2f s" % (refusal, took))
check("and is told the connection is refused",
      isinstance(refusal, ConnectionRefusedError) or
      (isinstance(refusal, pyvisa.errors.VisaIOError) and
       refusal.error_code == pyvisa.constants.StatusCode.error_resource_not_found),
      repr(refusal))

clients.pop().close()
check("a client that leaves frees its slot", server.logged("server: accepting new connections again"))
fifth = manager.open_resource(server.resource(), read_termination="\n", timeout=kTimeoutMs)
check("and the next client gets in",
      re.match(r"Brenlow,Brenlow simulated card 0,0C60,", fifth.query("*IDN?")) is not None)
for client in clients + [fifth]:
    client.close()
manager.close()
check("SIGTERM stops the server with status 0", server.stop() == 0)
print("\n".join(server.log))

shutil.rmtree(scratch, ignore_errors=True)
if failures:
    sys.exit(1)
