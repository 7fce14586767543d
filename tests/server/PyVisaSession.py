#!/usr/bin/env python3
"""brenlow serve through PyVISA and its pyvisa-py backend, as a test script
in a lab would use it, on the simulated card that a `brenlow pulse` and a
`brenlow measure` in the same runtime directory share: a test executive's
init string, full-port readings without errors, the status bits of each
error class, the counter model against `brenlow measure`, two connections
sharing the pulse settings, and OUTP OFF.

    PyVisaSession.py <serve program> <serve word> <brenlow> <scratch dir>
"""
import csv
import io
import math
import re
import shutil
import subprocess
import sys

import pyvisa

from server_test_support import Server, check, failures, shared_card_environment

serve_program, serve_word, brenlow, scratch = sys.argv[1:5]

env = shared_card_environment(scratch)


def run_pulse(*options):
    done = subprocess.run([brenlow, "pulse", *options], env=env, capture_output=True, text=True)
    check("brenlow pulse " + " ".join(options), done.returncode == 0, done.stderr)


def measured(lines):
    """brenlow measure's one sweep of lines on the shared card, by line: its
    CSV's numbers, None where it has none."""
    done = subprocess.run([brenlow, "measure", "--lines", lines, "--count", "1", "--format", "csv"],
                          env=env, capture_output=True, text=True)
    check("brenlow measure --lines " + lines, done.returncode == 0, done.stderr)
    rows = {}
    for row in csv.DictReader(io.StringIO(done.stdout)):
        rows[int(row["line"])] = {name: float(row[name]) if row[name] else None
                                  for name in ("frequency_hz", "duty_percent", "low_s", "high_s")}
    return rows


def same(reply_values, expected):
    """Replies in NR3 with six digits against brenlow measure's exact
    numbers; SCPI's not-a-number where measure has none."""
    if len(reply_values) != len(expected):
        return False
    for value, want in zip(reply_values, expected):
        if want is None:
            if value != 9.91e37:
                return False
        elif not math.isclose(value, want, rel_tol=5e-6, abs_tol=1e-12):
            return False
    return True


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
server = Server([serve_program, serve_word], env=env)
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


check("a test executive's init string answers", query("*RST;*CLS;*ESE 61;*SRE 32;*OPC?") == "1")
check("and set the enables", query("*ESE?;*SRE?") == "61;32")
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
check("and a questionable condition, not an error",
      query("STAT:QUES:COND?") == "512" and query("SYST:ERR:COUN?") == "0")
for _ in range(25):
    scope.query("MEAS:FREQ? (@0:23)")
    scope.query("MEAS:DCYC? (@0:23)")
write("MEAS:VOLT? (@20)")
check("after 50 full-port readings the error check finds only the real error",
      query("SYST:ERR?") == '-113,"Undefined header;MEAS:VOLT?"')
check("and the queue is then empty", query("SYST:ERR?") == '0,"No error"')

# Each class of error sets its bit of the event status register, and with
# *ESE 61 and *SRE 32 the event summary and the master summary.
query("*ESR?")
for command, bit, what in (("FOO", 32, "a command error"),
                           ("MEAS:FREQ? (@24)", 16, "an execution error"),
                           ("SOUR2:PULS:NCYC?", 32, "a header suffix error")):
    write(command)
    check(f"{what} ({command}) sets its status bits",
          query("*STB?") == str(4 | 32 | 64) and query("*ESR?") == str(bit) and
          query("*STB?") == "4", scope.query("SYST:ERR?"))
    write("*CLS")
# The condition rises when a reading with a signal before it cleared it.
write("*OPC?" + " " * 5000)
check("a device-dependent error (a line over 4096 bytes) sets its status bits",
      query("*STB?") == str(4 | 32 | 64) and query("*ESR?") == "8" and
      query("SYST:ERR?") == '-363,"Input buffer overrun;line of 4096+ bytes dropped"')
# Replies held behind a *OPC? that waits for a trigger, past 64 KiB.
write("CONF:FREQ (@20);:TRIG:SOUR BUS;:INIT")
write("*OPC?")
for _ in range(3):
    write(";".join(["*IDN?"] * 600))
check("a query error (replies held past their bound) sets its status bits",
      query("*ESR?") == "4" and query("SYST:ERR?").startswith('-430,"Query DEADLOCKED;'))
write("ABOR;*CLS")
check("no signal sets the questionable summary (and MAV: the reading waits to be sent)",
      query("STAT:QUES:ENAB 32;*SRE 8;:MEAS:FREQ? (@20);*CLS;:MEAS:FREQ? (@22);*STB?") ==
      "+1.00000E+05;9.91E+37;88")
write("*RST;*CLS;*SRE 0;:STAT:PRES")

# The counter model reads what brenlow measure reads.
expected = measured("16-23")
lines = range(16, 24)
write("CONF:FREQ DEF,DEF,(@16:23)")
check("CONFigure? names what was configured", query("CONF?") == '"FREQ DEF,DEF,(@16:23)"')
write("INIT")
fetched = scope.query_ascii_values("FETC?")
check("INIT and FETC? read the frequencies brenlow measure reads",
      same(fetched, [expected[line]["frequency_hz"] for line in lines]), str(fetched))
check("FETC? again answers the same reading", scope.query_ascii_values("FETC?") == fetched)
for function, name, convert in (
        ("PER", "frequency_hz", lambda hz: None if hz is None else 1 / hz),
        ("DCYC", "duty_percent", lambda percent: None if percent is None else percent / 100),
        ("PWID", "high_s", lambda seconds: seconds),
        ("NWID", "low_s", lambda seconds: seconds)):
    write(f"CONF:{function} (@16:23)")
    values = scope.query_ascii_values("READ?")
    check(f"READ? of {function} reads what brenlow measure reads",
          same(values, [convert(expected[line][name]) for line in lines]), str(values))
write("CONF:FREQ (@20);:TRIG:SOUR BUS;:INIT;*OPC")
check("with the bus trigger the reading waits", query("*ESR?") == "0" and
      query("STAT:OPER:COND?") == "32")
write("*TRG")
check("*TRG takes it and completes the operation",
      query("*ESR?") == "1" and float(query("FETC?")) == 1e5)
check("and no error came of any of it", query("SYST:ERR?") == '0,"No error"')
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

server = Server([serve_program, serve_word], "--allow-writes", env=env)
print("$ brenlow serve --listen 127.0.0.1:0 --allow-writes   # port", server.port)
scope = manager.open_resource(server.resource(), read_termination="\n", timeout=5000)
probe = manager.open_resource(server.resource(), read_termination="\n", timeout=5000)
write("SOURce:PULSe:PERiod 20E-6;NCYCles 5;UPDate")
check("the update ran", query("SYST:ERR:COUN?") == "0")
check("line 20 follows the pulse output: 50 kHz", float(query("MEAS:FREQ? (@20)")) == 5e4)
check("the settings read back", query("SOUR:PULS:PER?;PER:TICK?;:SOUR:PULS:NCYC?;PAIR?")
      == "+2.00000E-05;2500;5;C4C5")
check("another connection sees the same settings",
      probe.query("SOUR:PULS:PER?;PER:TICK?;:SOUR:PULS:NCYC?;PAIR?") == "+2.00000E-05;2500;5;C4C5")
probe.write("PULS:PER 40 us")
check("and changes them for both", query("PULS:PER:TICK?") == "5000")
write("PULS:UPD")
check("which the update writes", float(probe.query("MEAS:FREQ? (@20)")) == 25e3)
run_pulse()
check("another process's brenlow pulse shows through",
      float(query("MEAS:FREQ? (@20)")) == 1e5)
check("in what the card runs", probe.query("PULS:PER:TICK?;:OUTP?") == "1250;1")
write("OUTP OFF")
check("OUTP OFF stops the pulses on line 20: it shows its own 1 Hz again",
      float(query("MEAS:FREQ? (@20)")) == 1.0 and query("OUTP?") == "0")
check("as brenlow measure reads it", measured("20")[20]["frequency_hz"] == 1.0)
write("OUTP ON")
check("OUTP ON runs the update again", float(query("MEAS:FREQ? (@20)")) == 1e5)
probe.write("*RST")
check("*RST switches the output off for every connection",
      query("OUTP?;:PULS:PER:TICK?") == "0;1250" and float(query("MEAS:FREQ? (@20)")) == 1.0)
check("and no error came of any of it",
      query("SYST:ERR?") == '0,"No error"' and probe.query("SYST:ERR?") == '0,"No error"')
probe.close()
scope.close()
check("SIGTERM stops the server with status 0", server.stop() == 0)
print("\n".join(server.log))
for text in ("connection opened", "Card[0]", "I/O +3 < 80\tAll ports output",
             "Mem +64 < 000009C4\tMCS Frequency 50 kHz",
             "Mem +60 < 0000000B\tEnable MotorControl outputs on bits C4 & C5",
             "Generated 5 pulses, 2500/0, on pin C4 & C5",
             "Generated 5 pulses, 5000/0, on pin C4 & C5",
             "Mem +60 < 00000000\tDisable MotorControl outputs",
             "*RST: pulse settings back to their start", "connection closed (by the client)"):
    check("logged with the peer: " + text.replace("\t", " "),
          any(re.match(r"brenlow serve: 127\.0\.0\.1:\d+: " + re.escape(text), line)
              for line in server.log))
manager.close()

shutil.rmtree(env["XDG_RUNTIME_DIR"], ignore_errors=True)
if failures:
    sys.exit(1)
