"""What the end-to-end scripts of brenlow serve share: an environment whose
processes share the simulated cards of a runtime folder of their own, and the
ok/FAIL lines with the failures they collect."""
import os
import shutil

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


def check(what, condition, detail=""):
    print(("ok: " if condition else "FAIL: ") + what + ("" if condition else " " + detail))
    if not condition:
        failures.append(what)
