"""What the Prometheus end-to-end scripts share: brenlow serve and a real
Prometheus started on 127.0.0.1 and ports the system chose, each logging to a
file of the scratch folder and stopped on SIGTERM, Prometheus' HTTP API asked
until a series settles, and the closing report."""
import json
import os
import signal
import socket
import subprocess
import sys
import time
import urllib.parse
import urllib.request

from server_test_support import check, failures, read_log, shared_card_environment, wait_for_log

PROMETHEUS = "/usr/bin/prometheus"
PROMTOOL = "/usr/bin/promtool"


def free_port():
    """A port nothing listens on once this returns."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class PrometheusRun:
    """The programs of one script, on the simulated cards of a runtime folder
    of the scratch folder's own; the with block's end stops them."""

    def __init__(self, brenlow, scratch):
        self.brenlow = brenlow
        self.scratch = scratch
        self.env = shared_card_environment(scratch)
        self.processes = []

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.stop_all()

    def path(self, name):
        return os.path.join(self.scratch, name)

    def start(self, arguments, log_name):
        log = open(self.path(log_name), "w")
        process = subprocess.Popen(arguments, env=self.env, stdout=log, stderr=subprocess.STDOUT)
        self.processes.append(process)
        return process

    def serve(self, options, started):
        """brenlow serve with options, logging to serve.log: the match of the
        pattern started in its log, which says it has come up."""
        serve_log = self.path("serve.log")
        self.start([self.brenlow, "serve", *options], "serve.log")
        found = wait_for_log(serve_log, started)
        if found is None:
            raise SystemExit("FAIL: brenlow serve did not start:\n" + read_log(serve_log))
        return found

    def brenlow_run(self, *arguments):
        """Another brenlow command on the same cards, to its end."""
        return subprocess.run([self.brenlow, *arguments], env=self.env, capture_output=True,
                              text=True)

    def prometheus(self, scrape_configs):
        """Prometheus scraping every second, logging to prometheus.log: its
        API's address."""
        config = self.path("prometheus.yml")
        with open(config, "w") as out:
            out.write("global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\nscrape_configs:\n" +
                      scrape_configs)
        port = free_port()
        self.start([PROMETHEUS, "--config.file=" + config,
                    "--storage.tsdb.path=" + self.path("tsdb"),
                    "--web.listen-address=127.0.0.1:" + str(port)], "prometheus.log")
        return f"http://127.0.0.1:{port}"

    def stop_all(self):
        for process in self.processes:
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
        for process in self.processes:
            try:
                process.wait(timeout=15)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()

    def report(self):
        """Whether each program stopped on SIGTERM; on any failure the logs'
        ends, and exit status 1."""
        for process in self.processes:
            check(f"{os.path.basename(process.args[0])} stopped on SIGTERM",
                  process.returncode == 0, f"(exit {process.returncode})")
        if failures:
            for name in ("serve.log", "prometheus.log"):
                path = self.path(name)
                if os.path.exists(path):
                    print(f"--- {name}\n" + read_log(path)[-4000:])
            sys.exit(1)


def promtool_check(what, scrape):
    checked = subprocess.run([PROMTOOL, "check", "metrics"], input=scrape, capture_output=True)
    check(what, checked.returncode == 0, (checked.stdout + checked.stderr).decode(errors="replace"))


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


def wait_for_value(api, expression, expected, seconds=60):
    """The query's single value once it equals expected, or the last seen."""
    seen = None

    def settled(result):
        nonlocal seen
        if len(result) == 1:
            seen = result[0][1]
        return len(result) == 1 and seen == expected

    wait_for(api, expression, settled, seconds)
    return seen
