"""What the end-to-end scripts of brenlow serve share: an environment whose
processes share the simulated cards of a runtime folder of their own, the
server on a port the system chooses, the logs they wait on, and the ok/FAIL
lines with the failures they collect."""
import os
import re
import shutil
import signal
import subprocess
import threading
import time

failures = []


def shared_card_environment(scratch):
    """The environment, with scratch made afresh; no setting of the caller's
    makes the cards private or changes how they behave."""
    shutil.rmtree(scratch, ignore_errors=True)
    runtime = os.path.join(scratch, "runtime")
    os.makedirs(runtime)
    os.chmod(runtime, 0o700)
    env = dict(os.environ, XDG_RUNTIME_DIR=runtime)
    for name in ("KESTLY_SIM_PRIVATE", "KESTLY_SIM_CARDS", "KESTLY_SIM_FAIL_QUERY",
                 "KESTLY_SIM_WRITE_STATUS", "KESTLY_SIM_MAPPING_STATUS", "KESTLY_SIM_FAIL_COUNT"):
        env.pop(name, None)
    return env


class Server:
    """brenlow serve (command, the program and its word) on 127.0.0.1 and a
    port the system chooses; its log is read as it comes."""

    def __init__(self, command, *options, env=None):
        self.process = subprocess.Popen([*command, "--listen", "127.0.0.1:0", *options],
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

    def logged(self, text, seconds=10):
        """Whether a line of the log holds text within seconds."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if any(text in line for line in self.log):
                return True
            time.sleep(0.02)
        return False

    def stop(self, seconds=10):
        self.process.send_signal(signal.SIGTERM)
        status = self.process.wait(timeout=seconds)
        self.reader.join()
        return status


def read_log(path, binary=False):
    with open(path, "rb" if binary else "r") as log:
        return log.read()


def wait_for_log(path, pattern, seconds=20):
    """The first match of pattern in the log at path once it is there, or
    None after seconds; a bytes pattern reads the log as bytes."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = re.search(pattern, read_log(path, binary=isinstance(pattern, bytes)))
        if found:
            return found
        time.sleep(0.05)
    return None


def check(what, condition, detail=""):
    print(("ok: " if condition else "FAIL: ") + what + ("" if condition else " " + detail))
    if not condition:
        failures.append(what)
