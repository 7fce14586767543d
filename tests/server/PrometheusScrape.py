#!/usr/bin/env python3
"""brenlow serve --metrics scraped by a real Prometheus, both on 127.0.0.1
and ports the system chose, on the simulated card that a `brenlow pulse` in
the same runtime directory shares. Checks through Prometheus' HTTP API that
the card is up, that line 20 reads 100 kHz once the pulse output runs (read
at scrape time, not before), and that a target where nothing listens is
down; and checks a scrape with promtool.

    PrometheusScrape.py <brenlow> <scratch dir>
"""
import json
import os
import re
import signal
import socket
import subprocess
import sys
import threading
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


def wait_for_value(api, expression, expected, seconds=60):
    """The query's single value once it equals expected, or the last seen."""
    deadline = time.monotonic() + seconds
    seen = None
    while time.monotonic() < deadline:
        try:
            result = query(api, expression)
        except OSError:
            result = []
        if len(result) == 1:
            seen = result[0][1]
            if seen == expected:
                return seen
        time.sleep(0.25)
    return seen


try:
    serve_log = os.path.join(scratch, "serve.log")
    start([brenlow, "serve", "--listen", "127.0.0.1:0", "--metrics", "127.0.0.1:0"], serve_log)
    found = wait_for_log(serve_log, r"metrics on http://127\.0\.0\.1:(\d+)/metrics ")
    if found is None:
        raise SystemExit("FAIL: brenlow serve did not start:\n" + open(serve_log).read())
    metrics_port = int(found.group(1))
    dead_port = free_port()

    with urllib.request.urlopen(f"http://127.0.0.1:{metrics_port}/metrics", timeout=5) as reply:
        scrape = reply.read()
    checked = subprocess.run([PROMTOOL, "check", "metrics"], input=scrape, capture_output=True)
    check("promtool check metrics passes on a scrape", checked.returncode == 0,
          (checked.stdout + checked.stderr).decode(errors="replace"))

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
  - job_name: nothing
    static_configs:
      - targets: ["127.0.0.1:{dead_port}"]
        labels:
          bench: bench-2
""")
    prometheus_port = free_port()
    api = f"http://127.0.0.1:{prometheus_port}"
    prometheus_log = os.path.join(scratch, "prometheus.log")
    start([PROMETHEUS, "--config.file=" + config,
           "--storage.tsdb.path=" + os.path.join(scratch, "tsdb"),
           "--web.listen-address=127.0.0.1:" + str(prometheus_port)], prometheus_log)

    check("brenlow_up is 1",
          wait_for_value(api, 'brenlow_up{bench="bench-1"}', 1.0) == 1.0)
    line20 = 'brenlow_line_frequency_hertz{bench="bench-1",line="20",pin="C4"}'
    before = wait_for_value(api, line20, 1.0)
    check("line 20 reads 1 Hz before the pulse", before == 1.0, f"(got {before})")

    pulse = subprocess.run([brenlow, "pulse"], env=env, capture_output=True, text=True)
    check("brenlow pulse runs", pulse.returncode == 0, pulse.stderr)
    after = wait_for_value(api, line20, 100000.0)
    check("line 20 reads 100000 Hz after the pulse", after == 100000.0, f"(got {after})")

    down = wait_for_value(api, 'up{job="nothing"}', 0.0)
    check("up is 0 where nothing listens", down == 0.0, f"(got {down})")
    check("no brenlow_up from where nothing listens",
          query(api, 'brenlow_up{bench="bench-2"}') == [])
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
