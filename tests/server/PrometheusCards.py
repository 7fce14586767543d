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
import sys
import urllib.request

from prometheus_test_support import PrometheusRun, promtool_check, query, single, wait_for
from server_test_support import check

brenlow, scratch = sys.argv[1:3]

with PrometheusRun(brenlow, scratch) as run:
    found = run.serve(["--listen", "127.0.0.1:0", "--metrics", "127.0.0.1:0",
                       "--metrics-cards", "all"],
                      r"metrics on http://127\.0\.0\.1:(\d+)/metrics for 2 cards: ")
    metrics_port = int(found.group(1))

    with urllib.request.urlopen(f"http://127.0.0.1:{metrics_port}/metrics", timeout=5) as reply:
        scrape = reply.read()
    promtool_check("promtool check metrics passes on a scrape of two cards", scrape)

    second = run.brenlow_run("--card", "1", "serve", "--listen", "off", "--metrics",
                             "127.0.0.1:0")
    check("a second server for card 1 is refused", second.returncode == 1 and
          "card 1 is exported by another server already (pid " in second.stderr,
          f"(exit {second.returncode}) {second.stderr}")

    api = run.prometheus(f"""  - job_name: brenlow
    static_configs:
      - targets: ["127.0.0.1:{metrics_port}"]
        labels:
          bench: bench-1
""")

    up = wait_for(api, "brenlow_up == 1", lambda result: len(result) == 2)
    check("both cards are up under their card labels",
          up is not None and sorted(metric["card"] for metric, _ in up) == ["0", "1"], f"{up}")
    signals = wait_for(api, "count(brenlow_line_signal)", single(48.0))
    check("48 signal gauges, 24 a card", signals is not None and single(48.0)(signals),
          f"{signals}")

    line20 = 'brenlow_line_{}{{card="{}",line="20"}}'
    other_before = wait_for(api, line20.format("frequency_hertz", 1), lambda result: len(result) == 1)
    pulse = run.brenlow_run("pulse")
    check("brenlow pulse runs", pulse.returncode == 0, pulse.stderr)
    running = wait_for(api, line20.format("frequency_hertz", 0), single(100000.0))
    check("card 0 line 20 reads 100000 Hz after the pulse", single(100000.0)(running or []),
          f"{running}")
    check("its signal gauge is 1", single(1.0)(query(api, line20.format("signal", 0))))
    check("card 1 line 20 is not the pulse's",
          query(api, line20.format("frequency_hertz", 1)) == other_before, f"{other_before}")

    stop = run.brenlow_run("write", "mem", "64", "0")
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

run.report()
