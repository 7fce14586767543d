"""What the end-to-end scripts of brenlow serve share: an environment whose
processes share the simulated cards of a runtime folder of their own, the
logs they wait on, and the ok/FAIL lines with the failures they collect."""
import os
import re
import shutil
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
