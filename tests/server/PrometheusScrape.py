#!/usr/bin/env python3
"""brenlow serve --metrics scraped by a real Prometheus, both on 127.0.0.1
and ports the system chose, on the simulated card that a `brenlow pulse` in
the same runtime directory shares. Checks through Prometheus' HTTP API that
the card is up, that line 20 reads 100 kHz once the pulse output runs (read
at scrape time, not before), and that a target where nothing listens is
down; and checks a scrape with promtool.

    PrometheusScrape.py <brenlow> <scratch dir>
"""
import sys
import urllib.request

from prometheus_test_support import (PrometheusRun, free_port, promtool_check, query,
                                     wait_for_value)
from server_test_support import check

brenlow, scratch = sys.argv[1:3]

with PrometheusRun(brenlow, scratch) as run:
    found = run.serve(["--listen", "127.0.0.1:0", "--metrics", "127.0.0.1:0"],
                      r"metrics on http://127\.0\.0\.1:(\d+)/metrics ")
    metrics_port = int(found.group(1))
    dead_port = free_port()

    with urllib.request.urlopen(f"http://127.0.0.1:{metrics_port}/metrics", timeout=5) as reply:
        scrape = reply.read()
    promtool_check("promtool check metrics passes on a scrape", scrape)

    api = run.prometheus(f"""  - job_name: brenlow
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

    check("brenlow_up is 1",
          wait_for_value(api, 'brenlow_up{bench="bench-1"}', 1.0) == 1.0)
    line20 = 'brenlow_line_frequency_hertz{bench="bench-1",line="20",pin="C4"}'
    before = wait_for_value(api, line20, 1.0)
    check("line 20 reads 1 Hz before the pulse", before == 1.0, f"(got {before})")

    pulse = run.brenlow_run("pulse")
    check("brenlow pulse runs", pulse.returncode == 0, pulse.stderr)
    after = wait_for_value(api, line20, 100000.0)
    check("line 20 reads 100000 Hz after the pulse", after == 100000.0, f"(got {after})")

    down = wait_for_value(api, 'up{job="nothing"}', 0.0)
    check("up is 0 where nothing listens", down == 0.0, f"(got {down})")
    check("no brenlow_up from where nothing listens",
          query(api, 'brenlow_up{bench="bench-2"}') == [])

run.report()
