#!/usr/bin/env python3
"""Both simulated cards of a runtime directory exported by one brenlow serve
--metrics-cards all, scraped by a real Prometheus, all on 127.0.0.1 and ports
the system chose. Checks through Prometheus' HTTP API that each card is up
under its card label, that line 20's signal gauge follows its pulse output on
card 0 alone (1 while `brenlow pulse` runs it, 0 once `brenlow write` sets its
period to 0, and then no frequency series), that the process and build
series are there; checks a scrape with promtool; and that a second server
for card 1 is refused while the first exports it.

    PrometheusCards.py <brenlow> <scratch dir>
"""
import json
import os
import re
import signal
import socket
import subprocess
import sys
import time
import urllib.parse
import urllib.request

from server_test_support import check, failures, shared_card_environment

brenlow, scratch = sys.argv[1:3]
PROMETHEUS = "/usr/bin/prometheus"
PROMTOOL = "/usr/bin/promtool"

env = shared_card_environment(scratch)

processes = []


def free_port():
    """A port nothing listens on once this returns."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def start(arguments, log_path):
    log = open(log_path, "w")
    process = subprocess.Popen(arguments, env=env, stdout=log, stderr=subprocess.STDOUT)
    processes.append(process)
    return process


def stop_all():
    for process in processes:
        if process.poll() is None:
            process.send_signal(signal.SIGTERM)
    for process in processes:
        try:
            process.wait(timeout=15)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def wait_for_log(path, pattern, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        with open(path) as log:
            found = re.search(pattern, log.read())
        if found:
            return found
        time.sleep(0.05)
    return None


def query(api, expression):
    url = api + "/api/v1/query?" + urllib.parse.urlencode({"query": expression})
    with urllib.request.urlopen(url, timeout=5) as reply:
        answer = json.load(reply)
    return [(sample["metric"], float(sample["value"][1])) for sample in answer["data"]["result"]]


def wait_for(api, expression, wanted, seconds=60):
    """The query's result once wanted(result) holds, or the last seen."""
    deadline = time.monotonic() + seconds
    result = None
    while time.monotonic() < deadline:
        try:
            result = query(api, expression)
        except OSError:
            result = None
        if result is not None and wanted(result):
            return result
        time.sleep(0.25)
    return result


def single(value):
    return lambda result: len(result) == 1 and result[0][1] == value


def brenlow_run(*arguments):
    return subprocess.run([brenlow, *arguments], env=env, capture_output=True, text=True)


try:
    serve_log = os.path.join(scratch, "serve.log")
    start([brenlow, "serve", "--listen", "127.0.0.1:0", "--metrics", "127.0.0.1:0",
           "--metrics-cards", "all"], serve_log)
    found = wait_for_log(serve_log, r"metrics on http://127\.0\.0\.1:(\d+)/metrics for 2 cards: ")
    if found is None:
        raise SystemExit("FAIL: brenlow serve did not start:\n" + open(serve_log).read())
    metrics_port = int(found.group(1))

    with urllib.request.urlopen(f"http://127.0.0.1:{metrics_port}/metrics", timeout=5) as reply:
        scrape = reply.read()
    checked = subprocess.run([PROMTOOL, "check", "metrics"], input=scrape, capture_output=True)
    check("promtool check metrics passes on a scrape of two cards", checked.returncode == 0,
          (checked.stdout + checked.stderr).decode(errors="replace"))

    second = brenlow_run("--card", "1", "serve", "--listen", "off", "--metrics", "127.0.0.1:0")
    check("a second server for card 1 is refused", second.returncode == 1 and
          "card 1 is exported by another server already (pid " in second.stderr,
          f"(exit {second.returncode}) {second.stderr}")

    config = os.path.join(scratch, "prometheus.yml")
    with open(config, "w") as out:
        out.write(f"""global:
  scrape_interval: 1s
  scrape_timeout: 1s
scrape_configs:
  - job_name: brenlow
    static_configs:
      - targets: ["127.0.0.1:{metrics_port}"]
        labels:
          bench: bench-1
""")
    prometheus_port = free_port()
    api = f"http://127.0.0.1:{prometheus_port}"
    start([PROMETHEUS, "--config.file=" + config,
           "--storage.tsdb.path=" + os.path.join(scratch, "tsdb"),
           "--web.listen-address=127.0.0.1:" + str(prometheus_port)],
          os.path.join(scratch, "prometheus.log"))

    up = wait_for(api, "brenlow_up == 1", lambda result: len(result) == 2)
    check("both cards are up under their card labels",
          up is not None and sorted(metric["card"] for metric, _ in up) == ["0", "1"], f"{up}")
    signals = wait_for(api, "count(brenlow_line_signal)", single(48.0))
    check("48 signal gauges, 24 a card", signals is not None and single(48.0)(signals),
          f"{signals}")

    line20 = 'brenlow_line_{}{{card="{}",line="20"}}'
    other_before = wait_for(api, line20.format("frequency_hertz", 1), lambda result: len(result) == 1)
    pulse = brenlow_run("pulse")
    check("brenlow pulse runs", pulse.returncode == 0, pulse.stderr)
    running = wait_for(api, line20.format("frequency_hertz", 0), single(100000.0))
    check("card 0 line 20 reads 100000 Hz after the pulse", single(100000.0)(running or []),
          f"{running}")
    check("its signal gauge is 1", single(1.0)(query(api, line20.format("signal", 0))))
    check("card 1 line 20 is not the pulse's",
          query(api, line20.format("frequency_hertz", 1)) == other_before, f"{other_before}")

    stop = brenlow_run("write", "mem", "64", "0")
    check("brenlow write of period 0 runs", stop.returncode == 0, stop.stderr)
    lost = wait_for(api, line20.format("signal", 0), single(0.0))
    check("the signal gauge of card 0 line 20 goes to 0 once its output stops",
          single(0.0)(lost or []), f"{lost}")
    check("and its frequency series is gone",
          query(api, line20.format("frequency_hertz", 0)) == [])
    check("and its duty cycle series", query(api, line20.format("duty_cycle_ratio", 0)) == [])
    check("while card 1 keeps its signal", single(1.0)(query(api, line20.format("signal", 1))))

    for series in ("process_start_time_seconds", "process_resident_memory_bytes",
                   "process_open_fds", "process_max_fds", "process_cpu_seconds_total",
                   "process_virtual_memory_bytes"):
        check(f"{series} is there, once", len(query(api, series)) == 1)
    build = query(api, "brenlow_build_info")
    check("brenlow_build_info has the version", len(build) == 1 and
          build[0][1] == 1.0 and build[0][0].get("version", "") != "", f"{build}")
    started = query(api, "time() - process_start_time_seconds")
    check("the process started less than 10 minutes ago",
          len(started) == 1 and 0 <= started[0][1] < 600, f"{started}")
finally:
    stop_all()

for process in processes:
    check(f"{os.path.basename(process.args[0])} stopped on SIGTERM",
          process.returncode == 0, f"(exit {process.returncode})")
if failures:
    for name in ("serve.log", "prometheus.log"):
        path = os.path.join(scratch, name)
        if os.path.exists(path):
            print(f"--- {name}\n" + open(path).read()[-4000:])
    sys.exit(1)
