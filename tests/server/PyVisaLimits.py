#!/usr/bin/env python3
"""brenlow serve's limit test through PyVISA and its pyvisa-py backend, as a
test executive would use it, on the simulated card that `brenlow pulse` in
the same runtime directory drives: CALCulate:LIMit on line 20 at 100 kHz
± 1 % passes at the designed settings, `brenlow pulse --period 1300` moves
the line out, and FAIL? and the QUEStionable limit bit, with its summary in
the status byte, follow; a limits file loaded by MMEMory:LOAD:LIMit from the
server's limits folder on another connection, which keeps its own test; and
the names the folder refuses.

    PyVisaLimits.py <brenlow> <scratch dir>
"""
import os
import re
import shutil
import subprocess
import sys

import pyvisa

from server_test_support import Server, check, failures, shared_card_environment

brenlow, scratch = sys.argv[1:3]

env = shared_card_environment(scratch)
folder = os.path.join(scratch, "limits")
os.makedirs(folder)
with open(os.path.join(folder, "bench.limits"), "w", encoding="utf-8") as limits:
    limits.write("# Pulse output on C4: 100 kHz, 1250 ticks\nC4:freq=100kHz±1%\n")
with open(os.path.join(scratch, "outside.limits"), "w", encoding="utf-8") as outside:
    outside.write("C4:freq=1Hz±100%\n")
os.symlink("../outside.limits", os.path.join(folder, "outside"))


def run_pulse(*options):
    done = subprocess.run([brenlow, "pulse", *options], env=env, capture_output=True, text=True)
    print("$ brenlow pulse " + " ".join(options))
    check("brenlow pulse " + " ".join(options), done.returncode == 0, done.stderr)


manager = pyvisa.ResourceManager("@py")
run_pulse()
server = Server([brenlow, "serve"], "--limits-folder", folder, env=env)
print(f"$ brenlow serve --listen 127.0.0.1:0 --limits-folder {folder}   # port {server.port}")
check("the start names the limits folder", server.log[-1] == "brenlow serve: limits files from "
      + folder, server.log[-1])
inst = manager.open_resource(server.resource(), read_termination="\n", timeout=5000)


def query(text, resource=None):
    reply = (inst if resource is None else resource).query(text)
    print(f">>> inst.query({text!r})\n{reply!r}")
    return reply


def write(text, resource=None):
    (inst if resource is None else resource).write(text)
    print(f">>> inst.write({text!r})")


write("*RST;*CLS;:STAT:QUES:ENAB 6144;*SRE 8")
write("CONF:FREQ (@20);:CALC:LIM:LOW 99 kHz;UPP 101 kHz;STAT ON")
check("the limits read back exactly", query("CALC:LIM:LOW?;UPP?") == "+9.90000E+04;+1.01000E+05")
check("100 kHz on line 20 at the designed settings", query("MEAS:FREQ? (@20)") == "+1.00000E+05")
check("passes the limit test", query("CALC:LIM:FAIL?") == "0")
check("with no limit bit and no summary",
      query("STAT:QUES:COND?") == "0" and query("*STB?") == "0")

run_pulse("--period", "1300")
reading = query("MEAS:FREQ? (@20)")
check("1300 ticks are 96.154 kHz", reading == "+9.61538E+04", reading)
check("which fails the limit test", query("CALC:LIM:FAIL?") == "1")
check("below its lower limit: QUEStionable bit 11",
      query("STAT:QUES:COND?") == "2048")
check("summarised in the status byte: QUES and MSS", query("*STB?") == str(8 | 64))
check("and latched in the event register", query("STAT:QUES?") == "2048")

run_pulse()
check("back at 100 kHz", query("READ?") == "+1.00000E+05")
check("the condition follows the reading", query("STAT:QUES:COND?") == "0")
check("the failure stays until CLEar", query("CALC:LIM:FAIL?") == "1")
write("CALC:LIM:CLE")
check("and CLEar ends it", query("CALC:LIM:FAIL?") == "0")

# Another connection loads the bench's limits file; its test is its own.
probe = manager.open_resource(server.resource(), read_termination="\n", timeout=5000)
check("another connection starts with no test",
      query("CALC:LIM:STAT? (@20)", probe) == "0")
write('MMEM:LOAD:LIM "bench.limits"', probe)
check("the file's rule is its limits on line 20",
      query("CALC:LIM:STAT? (@20);LOW? (@20);UPP? (@20)", probe) ==
      "1;+9.90000E+04;+1.01000E+05")
run_pulse("--period", "1300")
query("MEAS:FREQ? (@20)", probe)
check("and fails at 1300 ticks", query("CALC:LIM:FAIL?;:STAT:QUES:COND?", probe) == "1;2048")
check("the first connection read nothing since", query("CALC:LIM:FAIL?") == "0")
run_pulse()
check("and no error came of any of it",
      query("SYST:ERR?") == '0,"No error"' and query("SYST:ERR?", probe) == '0,"No error"')

# Names of the folder only: no path up, no path at all, no link, each
# refused with SCPI's mass storage errors.
for name, error in (
        ("..", '-257,"File name error;.. is not a plain file name of the limits folder"'),
        ("../outside.limits", '-257,"File name error;../outside.limits is not a plain file name '
                              'of the limits folder"'),
        ("/etc/passwd", '-257,"File name error;/etc/passwd is not a plain file name of the '
                        'limits folder"'),
        ("outside", '-257,"File name error;outside is a symbolic link"'),
        ("missing.limits", '-256,"File name not found;missing.limits: No such file or directory"'),
):
    write(f'MMEM:LOAD:LIM "{name}"', probe)
    answer = query("SYST:ERR?", probe)
    check(f"MMEM:LOAD:LIM {name!r} is refused", answer == error, answer)
check("and leaves the limits as they were",
      query("CALC:LIM:LOW? (@20);UPP? (@20)", probe) == "+9.90000E+04;+1.01000E+05")
probe.close()
inst.close()
check("SIGTERM stops the server with status 0", server.stop() == 0)
print("\n".join(server.log))
for text in ('MMEM:LOAD:LIM "bench.limits": 1 limit on line 20',
             'refused MMEM:LOAD:LIM "outside" (-257 file name error: outside is a symbolic link)',
             'refused MMEM:LOAD:LIM ".." (-257 file name error: .. is not a plain file name'):
    check("logged with the peer: " + text,
          any(re.match(r"brenlow serve: 127\.0\.0\.1:\d+: " + re.escape(text), line)
              for line in server.log))

# Without a folder the server loads no file at all.
server = Server([brenlow, "serve"], env=env)
inst = manager.open_resource(server.resource(), read_termination="\n", timeout=5000)
write('MMEM:LOAD:LIM "bench.limits"')
check("without --limits-folder MMEM:LOAD:LIM is refused",
      query("SYST:ERR?") ==
      '-251,"Missing mass storage;no limits folder (brenlow serve --limits-folder)"')
inst.close()
check("SIGTERM stops the server with status 0", server.stop() == 0)
manager.close()

shutil.rmtree(env["XDG_RUNTIME_DIR"], ignore_errors=True)
if failures:
    sys.exit(1)
