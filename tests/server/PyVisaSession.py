#!/usr/bin/env python3
"""brenlow serve through PyVISA and its pyvisa-py backend, as a test script
in a lab would use it, on the simulated card that a `brenlow pulse` in the
same runtime directory shares.

    PyVisaSession.py <serve program> <serve word> <brenlow> <scratch dir>
"""
import re
import shutil
import signal
import subprocess
import sys
import threading

import pyvisa

from server_test_support import check, failures, shared_card_environment

serve_program, serve_word, brenlow, scratch = sys.argv[1:5]

env = shared_card_environment(scratch)


class Server:
    """brenlow serve on 127.0.0.1 and a port the system chooses."""

    def __init__(self, *options):
        self.process = subprocess.Popen(
            [serve_program, serve_word, "--listen", "127.0.0.1:0", *options],
            env=env, stderr=subprocess.PIPE, text=True)
        self.log = []
        self.port = None
        for line in self.process.stderr:
            self.log.append(line.rstrip("\n"))
            found = re.search(r"listening on 127\.0\.0\.1:(\d+) ", line)
            if found:
                self.port = int(found.group(1))
                break
        if self.port is None:
            raise SystemExit("FAIL: the server did not start:\n" + "\n".join(self.log))
        self.reader = threading.Thread(target=self._read_log)
        self.reader.start()

    def _read_log(self):
        for line in self.process.stderr:
            self.log.append(line.rstrip("\n"))

    def resource(self):
        return f"TCPIP::127.0.0.1::{self.port}::SOCKET"

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        status = self.process.wait(timeout=10)
        self.reader.join()
        return status


def run_pulse(*options):
    done = subprocess.run([brenlow, "pulse", *options], env=env, capture_output=True, text=True)
    check("brenlow pulse " + " ".join(options), done.returncode == 0, done.stderr)


manager = pyvisa.ResourceManager("@py")

# Bad options and a missing card end the program before it listens.
for options, status, message in ((["--listen", "localhost"], 2, "is not a numeric address"),
                                 (["--listen", "127.0.0.1:70000"], 2, "is not a numeric address"),
                                 (["--card", "5"], 3, "no card 5 (the driver knows 2 cards)")):
    command = [serve_program, *(["--card", "5"] if options[0] == "--card" else []), serve_word,
               *([] if options[0] == "--card" else options)]
    done = subprocess.run(command, env=env, capture_output=True, text=True, timeout=10)
    check(f"{' '.join(options)} exits {status}", done.returncode == status and
          message in done.stderr, f"{done.returncode} {done.stderr!r}")

# brenlow pulse programs the shared card; the server, another process, reads it.
run_pulse()
server = Server()
print("$ brenlow serve --listen 127.0.0.1:0   # port", server.port)
scope = manager.open_resource(server.resource(), read_termination="\n", timeout=5000)
check("the backend's default write termination is CR LF", scope.write_termination == "\r\n",
      repr(scope.write_termination))


def query(text):
    reply = scope.query(text)
    print(f">>> inst.query({text!r})\n{reply!r}")
    return reply


def write(text):
    scope.write(text)
    print(f">>> inst.write({text!r})")


identity = query("*IDN?")
check("*IDN?", re.fullmatch(r"Brenlow,Brenlow simulated card 0,0C60,\d+\.\d+\.\d+", identity)
      is not None, identity)
frequency = query("MEAS:FREQ? (@20)")
check("100 kHz on line 20 after brenlow pulse", float(frequency) == 1e5, frequency)
values = scope.query_ascii_values("MEASure:DCYCle? (@0:23)")
print(f">>> inst.query_ascii_values('MEASure:DCYCle? (@0:23)')\n{values}")
check("24 duty cycles, ratios", len(values) == 24 and values[20] == 0.5, str(values))
# The output holds C5 low while the Direction bit is clear; C6 has no signal.
check("no signal on lines 21 and 22 is not a number", values[21:23] == [9.91e37, 9.91e37],
      str(values[21:23]))
check("and is queued, line by line",
      query("SYST:ERR?") == '-230,"Data corrupt or stale;no signal on line 21 (C5)"' and
      query("SYST:ERR?") == '-230,"Data corrupt or stale;no signal on line 22 (C6)"')
write("MEAS:VOLT? (@20)")
check("a bad command is queued", query("SYST:ERR?") == '-113,"Undefined header;MEAS:VOLT?"')
check("and the queue is then empty", query("SYST:ERR?") == '0,"No error"')
write("SOUR:PULS:NCYC 5;UPD")
check("the pulse update is refused without --allow-writes",
      query("SYST:ERR?") == '-203,"Command protected;writes are not allowed"')
check("and nothing was written", float(query("MEAS:FREQ? (@20)")) == 1e5)
scope.close()
check("SIGTERM stops the server with status 0", server.stop() == 0)
check("the refusal is logged with the peer",
      any(re.search(r"127\.0\.0\.1:\d+: refused UPD \(-203 command protected", line)
          for line in server.log),
      "\n".join(server.log))
check("the stop is logged", server.log[-2:] == ["brenlow serve: stopping on SIGTERM",
                                                "brenlow serve: stopped"], str(server.log[-2:]))

server = Server("--allow-writes")
print("$ brenlow serve --listen 127.0.0.1:0 --allow-writes   # port", server.port)
scope = manager.open_resource(server.resource(), read_termination="\n", timeout=5000)
write("SOURce:PULSe:PERiod 20E-6;NCYCles 5;UPDate")
check("the update ran", query("SYST:ERR:COUN?") == "0")
check("line 20 follows the pulse output: 50 kHz", float(query("MEAS:FREQ? (@20)")) == 5e4)
check("the settings read back", query("SOUR:PULS:PER?;PER:TICK?;:SOUR:PULS:NCYC?;PAIR?")
      == "+2.00000E-05;2500;5;C4C5")
run_pulse()
check("and another process's brenlow pulse shows through",
      float(query("MEAS:FREQ? (@20)")) == 1e5)
scope.close()
check("SIGTERM stops the server with status 0", server.stop() == 0)
print("\n".join(server.log))
for text in ("connection opened", "Card[0]", "I/O +3 < 80\tAll ports output",
             "Mem +64 < 000009C4\tMCS Frequency 50 kHz",
             "Mem +60 < 0000000B\tEnable MotorControl outputs on bits C4 & C5",
             "Generated 5 pulses, 2500/0, on pin C4 & C5", "connection closed (by the client)"):
    check("logged with the peer: " + text.replace("\t", " "),
          any(re.match(r"brenlow serve: 127\.0\.0\.1:\d+: " + re.escape(text), line)
              for line in server.log))
manager.close()

shutil.rmtree(env["XDG_RUNTIME_DIR"], ignore_errors=True)
if failures:
    sys.exit(1)
