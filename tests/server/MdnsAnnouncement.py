#!/usr/bin/env python3
"""brenlow serve announced on the network, as a lab's discovery tool finds it:
in a network namespace the test makes (only its loopback, reachable from
nowhere else), with a D-Bus system bus and an Avahi daemon of its own on a
configuration written here, avahi-browse finds the SCPI port as
_scpi-raw._tcp under the card's name and resolves it to an address and port
that answer *IDN?. A port on loopback and one with --no-announce are not
announced, a stopped server withdraws its service, a server started before
the daemon announces once it runs, and one with no bus at all logs one
warning and serves.

    MdnsAnnouncement.py <brenlow> <scratch dir>

Making the namespace takes root (CAP_NET_ADMIN and CAP_SYS_ADMIN); where the
machine cannot, the test says so and is skipped (exit status 77).
"""
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time

from server_test_support import check, failures

kSkipped = 77
kWaitSeconds = 15
kServiceType = "_scpi-raw._tcp"
kCardName = "Brenlow simulated card 0"

BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
"""

AVAHI_CONFIG = """[server]
host-name=brenlow-test
domain-name=local
use-ipv4=yes
use-ipv6=no
enable-dbus=yes
ratelimit-interval-usec=1000000
ratelimit-burst=1000
[wide-area]
enable-wide-area=no
[publish]
publish-hinfo=no
publish-workstation=no
[reflector]
[rlimits]
"""


def outside(brenlow, scratch):
    """Makes the namespace, runs this script inside it, and removes it."""
    if os.geteuid() != 0:
        print("SKIP: making a network namespace takes root (CAP_NET_ADMIN); "
              "this test runs as uid %d" % os.geteuid())
        return kSkipped
    name = "brenlow-mdns-%d" % os.getpid()
    made = subprocess.run(["ip", "netns", "add", name], capture_output=True, text=True)
    if made.returncode != 0:
        print("SKIP: this machine cannot make a network namespace: " + made.stderr.strip())
        return kSkipped
    try:
        inside = subprocess.run(
            ["ip", "netns", "exec", name, sys.executable, "-B", os.path.abspath(__file__),
             "--inside", brenlow, scratch], timeout=150)
        return inside.returncode
    finally:
        subprocess.run(["ip", "netns", "delete", name])


class Process:
    """A program of the test's, its stderr read as it grows."""

    def __init__(self, argv, env):
        self.argv = argv
        self.process = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                        text=True)
        self.lines = []
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.process.stderr:
            self.lines.append(line.rstrip("\n"))

    def wait_for(self, pattern):
        deadline = time.monotonic() + kWaitSeconds
        while time.monotonic() < deadline:
            for line in self.lines:
                found = re.search(pattern, line)
                if found:
                    return found
            if self.process.poll() is not None:
                break
            time.sleep(0.05)
        return None

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
        try:
            status = self.process.wait(timeout=kWaitSeconds)
        except subprocess.TimeoutExpired:
            self.process.kill()
            status = self.process.wait()
        self.reader.join(timeout=kWaitSeconds)
        return status


def serve(brenlow, env, *options):
    """brenlow serve and the port it listens on."""
    server = Process([brenlow, "serve", *options], env)
    listening = server.wait_for(r"listening on [0-9.]+:(\d+) ")
    if listening is None:
        raise SystemExit("FAIL: the server did not start: " + " ".join(server.argv) + "\n" +
                         "\n".join(server.lines))
    return server, int(listening.group(1))


def unescaped(label):
    """A DNS label as avahi-browse -p writes it (\\032 for a space)."""
    return re.sub(r"\\(\d{3})", lambda m: chr(int(m.group(1))), label)


def browse(env):
    """The resolved _scpi-raw._tcp services: name -> (address, port, txt)."""
    done = subprocess.run(["avahi-browse", "--resolve", "--parsable", "--terminate",
                           kServiceType], env=env, capture_output=True, text=True,
                          timeout=kWaitSeconds)
    services = {}
    for line in done.stdout.splitlines():
        fields = line.split(";", 9)
        if fields[0] == "=" and len(fields) == 10:
            txt = re.findall(r'"([^"]*)"', fields[9])
            services[unescaped(fields[3])] = (fields[7], int(fields[8]), txt)
    return services


def browse_until(env, wanted):
    """Browses until wanted(services) holds, kWaitSeconds at most."""
    deadline = time.monotonic() + kWaitSeconds
    services = browse(env)
    while not wanted(services) and time.monotonic() < deadline:
        time.sleep(0.2)
        services = browse(env)
    return services


def identity(address, port):
    with socket.create_connection((address, port), timeout=5) as connection:
        connection.sendall(b"*IDN?\n")
        reply = b""
        while not reply.endswith(b"\n"):
            chunk = connection.recv(4096)
            if not chunk:
                break
            reply += chunk
    return reply.decode().strip()


def announced_lines(server):
    return [line for line in server.lines if "announced" in line]


def inside(brenlow, scratch):
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    # The daemon's pid file and socket in a /run of this namespace's own
    # (ip netns exec gave it its own mounts), beside any the machine runs.
    subprocess.run(["mount", "-t", "tmpfs", "brenlow-mdns-run", "/run"], check=True)
    os.makedirs("/run/avahi-daemon")
    bus_socket = os.path.join(scratch, "system-bus")
    with open(os.path.join(scratch, "bus.conf"), "w") as f:
        f.write(BUS_CONFIG.format(socket=bus_socket))
    with open(os.path.join(scratch, "avahi-daemon.conf"), "w") as f:
        f.write(AVAHI_CONFIG)
    env = dict(os.environ, DBUS_SYSTEM_BUS_ADDRESS="unix:path=" + bus_socket,
               KESTLY_SIM_PRIVATE="1")
    bus = subprocess.Popen(["dbus-daemon", "--config-file=" + os.path.join(scratch, "bus.conf"),
                            "--nofork", "--nopidfile", "--print-address"], env=env,
                           stdout=subprocess.PIPE, text=True)
    bus.stdout.readline()
    avahi_argv = ["avahi-daemon", "--file=" + os.path.join(scratch, "avahi-daemon.conf"),
                  "--no-drop-root", "--no-chroot", "--no-rlimits", "--no-proc-title"]
    servers = []
    daemon = None
    try:
        # Started before the daemon: a warning, then the announcement once
        # it runs.
        early, early_port = serve(brenlow, env, "--listen", "0.0.0.0:0")
        servers.append(early)
        check("before the daemon: one warning that the port is not announced yet",
              early.wait_for(r"warning: the SCPI port is not announced on the network until "
                             r"the Avahi daemon starts") is not None and
              len([line for line in early.lines if "warning: the SCPI port" in line]) == 1,
              "\n".join(early.lines))
        check("and it serves meanwhile",
              identity("127.0.0.1", early_port).startswith("Brenlow," + kCardName + ",0C60,"))

        daemon = Process(avahi_argv, env)
        check("the test's Avahi daemon starts",
              daemon.wait_for(r"Server startup complete") is not None, "\n".join(daemon.lines))
        check("the early server announces once the daemon runs",
              early.wait_for(r'the SCPI port is announced on the network as "' +
                             re.escape(kCardName) + r'" \(_scpi-raw\._tcp\)') is not None,
              "\n".join(early.lines))

        loopback, loopback_port = serve(brenlow, env, "--listen", "127.0.0.1:0")
        quiet, quiet_port = serve(brenlow, env, "--listen", "0.0.0.0:0", "--no-announce")
        servers += [loopback, quiet]
        # A second one beyond loopback, under the same card name.
        second, second_port = serve(brenlow, env, "--listen", "0.0.0.0:0")
        servers.append(second)
        second_name = kCardName + " #2"
        check("a second server of the same card takes Avahi's next name",
              second.wait_for(r'announced on the network as "' + re.escape(second_name) + '"')
              is not None, "\n".join(second.lines))

        services = browse_until(env, lambda found: kCardName in found and second_name in found)
        print("$ avahi-browse -rpt _scpi-raw._tcp   # names, addresses, ports, TXT")
        for name, (address, port, txt) in sorted(services.items()):
            print("  %s -> %s:%d %s" % (name, address, port, " ".join(txt)))
        check("avahi-browse finds the port under the card's name", kCardName in services,
              str(services))
        if kCardName in services:
            address, port, txt = services[kCardName]
            check("at the port the server listens on", port == early_port, str(port))
            check("its TXT record says what *IDN? says",
                  txt[:4] == ["txtvers=1", "Model=" + kCardName, "SerialNumber=0C60",
                              txt[3]] and re.fullmatch(r"FirmwareVersion=\d+\.\d+\.\d+", txt[3])
                  is not None, str(txt))
            check("and the address and port it resolves to answer *IDN?",
                  identity(address, port).startswith("Brenlow," + kCardName + ",0C60,"))
        ports = {port for (_, port, _) in services.values()}
        check("a port on loopback is not announced",
              loopback_port not in ports and not announced_lines(loopback),
              "\n".join(loopback.lines))
        check("nor one with --no-announce", quiet_port not in ports and not announced_lines(quiet),
              "\n".join(quiet.lines))

        check("SIGTERM stops the second server with status 0", second.stop() == 0)
        servers.remove(second)
        services = browse_until(env, lambda found: second_name not in found)
        check("and its service is withdrawn", second_name not in services and
              kCardName in services, str(services))

        # No system bus to reach a daemon through: one warning, and it serves.
        no_bus = dict(env, DBUS_SYSTEM_BUS_ADDRESS="unix:path=" +
                      os.path.join(scratch, "no-such-bus"))
        alone, alone_port = serve(brenlow, no_bus, "--listen", "0.0.0.0:0")
        servers.append(alone)
        alone.wait_for(r"warning: the SCPI port is not announced")
        warnings = [line for line in alone.lines if "announced" in line]
        check("without a bus: one warning", len(warnings) == 1 and re.fullmatch(
            r"brenlow serve: warning: the SCPI port is not announced on the network: Avahi: .+",
            warnings[0]) is not None, "\n".join(alone.lines))
        check("and it serves",
              identity("127.0.0.1", alone_port).startswith("Brenlow," + kCardName + ",0C60,"))
        for server in servers:
            check("SIGTERM stops " + " ".join(server.argv[1:]) + " with status 0",
                  server.stop() == 0, "\n".join(server.lines))
    finally:
        for server in servers:
            server.stop()
        if daemon is not None:
            daemon.stop()
        bus.terminate()
        bus.wait(timeout=kWaitSeconds)
    return 1 if failures else 0


if __name__ == "__main__":
    if sys.argv[1] == "--inside":
        sys.exit(inside(*sys.argv[2:4]))
    sys.exit(outside(*sys.argv[1:3]))
