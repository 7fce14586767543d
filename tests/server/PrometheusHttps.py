#!/usr/bin/env python3
"""brenlow serve --metrics over HTTPS with basic authentication, from a web
configuration file, scraped by a real Prometheus: both on 127.0.0.1 and ports
the system chose, with a certificate this test makes with openssl and a bcrypt
hash it makes with the system's crypt library. Checks that the right password
gives up 1 and the card's series, that a wrong one gives up 0 and a refusal in
the log naming the peer, that a plain HTTP request to the HTTPS port is refused
and logged with its peer while a TLS client that leaves without asking is not,
and that a scrape is answered while four silent connections and four
half-sent requests are held open.

    PrometheusHttps.py <brenlow> <scratch dir>
"""
import base64
import ctypes
import re
import socket
import ssl
import subprocess
import sys
import time
import urllib.error
import urllib.request

from prometheus_test_support import PrometheusRun, promtool_check, query, wait_for_value
from server_test_support import check, read_log, wait_for_log

brenlow, scratch = sys.argv[1:3]
PASSWORD = "s3cret"


def bcrypt(password):
    """A $2b$ hash of password at bcrypt's lowest cost, by libcrypt."""
    libcrypt = ctypes.CDLL("libcrypt.so.1")
    libcrypt.crypt_gensalt.restype = ctypes.c_char_p
    libcrypt.crypt_gensalt.argtypes = [ctypes.c_char_p, ctypes.c_ulong, ctypes.c_char_p,
                                       ctypes.c_int]
    libcrypt.crypt.restype = ctypes.c_char_p
    libcrypt.crypt.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
    setting = libcrypt.crypt_gensalt(b"$2b$", 4, None, 0)
    return libcrypt.crypt(password.encode(), setting).decode()


def tls_context(certificate):
    context = ssl.create_default_context(cafile=certificate)
    return context


def https_get(port, path, context, user=None, password=None, timeout=5):
    request = urllib.request.Request(f"https://127.0.0.1:{port}{path}")
    if user is not None:
        token = base64.b64encode(f"{user}:{password}".encode()).decode()
        request.add_header("Authorization", "Basic " + token)
    with urllib.request.urlopen(request, timeout=timeout, context=context) as reply:
        return reply.status, reply.read()


with PrometheusRun(brenlow, scratch) as run:
    certificate = run.path("server.crt")
    key = run.path("server.key")
    made = subprocess.run(
        ["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
         "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
         "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", certificate],
        capture_output=True, text=True)
    check("openssl makes the test's certificate", made.returncode == 0, made.stderr)
    config = run.path("web.yml")
    with open(config, "w") as out:
        # The files relative to the configuration's folder, as the
        # exporters read them.
        out.write(f"""tls_server_config:
  cert_file: server.crt
  key_file: server.key
basic_auth_users:
  prometheus: {bcrypt(PASSWORD)}
""")

    serve_log = run.path("serve.log")
    found = run.serve(["--listen", "off", "--metrics", "127.0.0.1:0", "--web.config.file", config],
                      r"metrics on https://127\.0\.0\.1:(\d+)/metrics .*"
                      r"basic authentication, 1 user\n")
    port = int(found.group(1))
    context = tls_context(certificate)

    status, scrape = https_get(port, "/metrics", context, "prometheus", PASSWORD)
    check("an HTTPS scrape with the password answers 200", status == 200, f"({status})")
    promtool_check("promtool check metrics passes on it", scrape)
    status, page = https_get(port, "/", context, "prometheus", PASSWORD)
    check("the landing page links to the metrics", status == 200 and b'href="metrics"' in page)
    try:
        https_get(port, "/metrics", context)
        check("a scrape without the password is refused", False)
    except urllib.error.HTTPError as error:
        check("a scrape without the password is refused with 401 and Basic",
              error.code == 401 and error.headers.get("WWW-Authenticate", "").startswith("Basic"),
              f"({error.code} {error.headers})")

    # Plain HTTP to the HTTPS port: refused, and the log names the peer.
    with socket.create_connection(("127.0.0.1", port), timeout=5) as plain:
        plain_port = plain.getsockname()[1]
        plain.sendall(b"GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
        try:
            answered = plain.recv(4096)
        except ConnectionResetError:
            answered = b""
    check("a plain HTTP request to the HTTPS port gets no HTTP answer",
          not answered.startswith(b"HTTP/"), repr(answered[:64]))
    check("the plain HTTP request is logged with its peer",
          wait_for_log(serve_log, rf"127\.0\.0\.1:{plain_port}: metrics: refused a connection "
                                  r"without TLS \(a plain HTTP request to the HTTPS port, or "
                                  r"nothing sent\)\n",
                       5) is not None, read_log(serve_log))
    # A TLS client that completes its handshake and leaves is no refusal.
    with socket.create_connection(("127.0.0.1", port), timeout=5) as raw:
        probe_port = raw.getsockname()[1]
        with context.wrap_socket(raw, server_hostname="127.0.0.1") as probe:
            probe.version()

    # Held open while a scrape is made: four connections that send nothing,
    # four whose request stops halfway.
    held = []
    for _ in range(4):
        held.append(socket.create_connection(("127.0.0.1", port), timeout=5))
        raw = socket.create_connection(("127.0.0.1", port), timeout=5)
        half = context.wrap_socket(raw, server_hostname="127.0.0.1")
        half.sendall(b"GET /metrics HTTP/1.1\r\nHost: 127.")
        held.append(half)
    started = time.monotonic()
    status, _ = https_get(port, "/metrics", context, "prometheus", PASSWORD, timeout=5)
    took = time.monotonic() - started
    print(f"an HTTPS scrape beside 4 silent and 4 half-sent connections took {took * 1e3:.1f} ms")
    check("a scrape is answered within 5 s while 8 connections are held", status == 200)
    for connection in held:
        connection.close()
    check("the TLS client that left without a request is not logged",
          f"127.0.0.1:{probe_port}:" not in read_log(serve_log), read_log(serve_log))

    api = run.prometheus(f"""  - job_name: bench
    scheme: https
    tls_config:
      ca_file: {certificate}
    basic_auth:
      username: prometheus
      password: {PASSWORD}
    static_configs:
      - targets: ["127.0.0.1:{port}"]
  - job_name: wrong_password
    scheme: https
    tls_config:
      ca_file: {certificate}
    basic_auth:
      username: prometheus
      password: not-{PASSWORD}
    static_configs:
      - targets: ["127.0.0.1:{port}"]
""")

    check("Prometheus scrapes over HTTPS with the password: up is 1",
          wait_for_value(api, 'up{job="bench"}', 1.0) == 1.0)
    check("and stores the card's series", wait_for_value(api, 'brenlow_up{job="bench"}', 1.0) == 1.0)
    down = wait_for_value(api, 'up{job="wrong_password"}', 0.0)
    check("a wrong password gives up 0", down == 0.0, f"(got {down})")
    check("no card series under the wrong password",
          query(api, 'brenlow_up{job="wrong_password"}') == [])
    check("the wrong password is logged with its peer",
          re.search(r"127\.0\.0\.1:\d+: metrics: GET /metrics refused \(401: wrong password for "
                    r"user 'prometheus'\)\n", read_log(serve_log)) is not None)

run.report()
