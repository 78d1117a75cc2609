#!/usr/bin/env python3
"""Downloads files of 16 MiB, 256 MiB and 1 GiB from nginx (HTTP and HTTPS) and vsftpd (FTP) on
loopback with ovfetch (release build), curl and wget in alternation, and prints median wall time,
throughput and peak RSS (GNU time) of each, with the ratio ovfetch/curl.

usage: bench/run_bench.py [--runs N] [--sizes 16,256,1024] [--protocols http,https,ftp]
                          [--ovfetch PATH] [--wine-ovfetch EXE]

Without --ovfetch it builds the release preset's ovfetch first (cmake, up to date in seconds);
the servers and tools come from scripts/setup. HTTPS uses a CA made for the run by
tests/support/make_test_pki.sh, pinned in every client. With --wine-ovfetch the Windows build's
ovfetch.exe is measured over HTTPS too, under Wine (in the win32 build's prefix).
"""
import argparse
import os
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_port(port, seconds=10):
    end = time.time() + seconds
    while time.time() < end:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=0.5):
                return
        except OSError:
            time.sleep(0.05)
    raise RuntimeError(f"nothing listens on port {port}")


def find_program(name):
    for folder in ("/usr/sbin", "/usr/bin", os.path.join(ROOT, ".deps/root/usr/sbin")):
        path = os.path.join(folder, name)
        if os.access(path, os.X_OK):
            return path
    found = shutil.which(name)
    if not found:
        sys.exit(f"bench: {name} not found (run scripts/setup)")
    return found


def make_pki(work):
    pki = os.path.join(work, "pki")
    script = os.path.join(ROOT, "tests/support/make_test_pki.sh")
    if subprocess.run(["sh", script, pki], stdout=subprocess.DEVNULL).returncode != 0:
        sys.exit("bench: making the test CA failed (is openssl installed?)")
    return pki


def start_nginx(work, www, pki):
    port = free_port()
    tls_port = free_port()
    conf = os.path.join(work, "nginx.conf")
    os.makedirs(os.path.join(work, "nginx-tmp"), exist_ok=True)
    with open(conf, "w") as f:
        f.write(f"""daemon off; master_process off; worker_processes 1;
pid {work}/nginx.pid; error_log {work}/nginx-error.log warn;
events {{ worker_connections 64; }}
http {{
  access_log off; log_format tls "$ssl_protocol $ssl_cipher $http_user_agent";
  default_type application/octet-stream; sendfile on;
  client_body_temp_path {work}/nginx-tmp/body; proxy_temp_path {work}/nginx-tmp/proxy;
  fastcgi_temp_path {work}/nginx-tmp/fcgi; uwsgi_temp_path {work}/nginx-tmp/uwsgi;
  scgi_temp_path {work}/nginx-tmp/scgi;
  server {{ listen 127.0.0.1:{port}; root {www}; }}
  server {{ listen 127.0.0.1:{tls_port} ssl; root {www}; access_log {work}/tls.log tls;
    ssl_certificate {pki}/good.pem; ssl_certificate_key {pki}/leaf.key; }}
}}
""")
    proc = subprocess.Popen([find_program("nginx"), "-e", f"{work}/nginx-error.log", "-c", conf],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_port(port)
    wait_port(tls_port)
    return proc, port, tls_port


def start_vsftpd(work, www):
    port = free_port()
    low = free_port()
    conf = os.path.join(work, "vsftpd.conf")
    with open(conf, "w") as f:
        f.write(f"""listen=YES
listen_ipv6=NO
listen_address=127.0.0.1
listen_port={port}
background=NO
anonymous_enable=YES
no_anon_password=YES
anon_root={www}
local_enable=NO
write_enable=NO
pasv_enable=YES
pasv_min_port={low}
pasv_max_port={low + 20}
connect_from_port_20=NO
seccomp_sandbox=NO
isolate=NO
isolate_network=NO
xferlog_enable=NO
syslog_enable=NO
""")
    proc = subprocess.Popen([find_program("vsftpd"), conf],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_port(port)
    return proc, port


def timed(cmd):
    """Runs cmd under GNU time; returns (seconds, peak RSS KiB) or None on failure. The wall
    time is taken here to the millisecond (GNU time rounds to 0.01 s); the same small start-up
    of GNU time is in every tool's figure."""
    fmt_file = tempfile.mktemp(prefix="ov-bench-time-")
    try:
        started = time.perf_counter()
        result = subprocess.run(["/usr/bin/time", "-o", fmt_file, "-f", "%M"] + cmd,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wall = time.perf_counter() - started
        if result.returncode != 0:
            return None
        with open(fmt_file) as f:
            rss = f.read().split()[-1]
        return wall, int(rss)
    finally:
        if os.path.exists(fmt_file):
            os.remove(fmt_file)


def wine_command(exe):
    """The Windows program under Wine, in the win32 build's prefix (cmake/wine-prefix.sh)."""
    prefix = os.path.join(ROOT, "build/win32/wineprefix")
    return ["env", f"WINEPREFIX={prefix}", "WINEARCH=win32", "WINEDEBUG=-all",
            "WINEDLLOVERRIDES=mscoree,mshtml=", "wine", exe]


def commands(tool, protocol, url, out_dir, name, ftp_port, ovfetch, ca):
    target = os.path.join(out_dir, name)
    if tool.startswith("ovfetch"):
        cmd = ([ovfetch] if tool == "ovfetch" else wine_command(ovfetch)) + ["--quiet"]
        if protocol == "ftp":
            cmd += ["--ftp", f"127.0.0.1:{ftp_port}", "--user", "anonymous", "--pass", "bench@"]
        # The Windows program sees the Unix files through Wine's Z: drive.
        local = (lambda path: path) if tool == "ovfetch" else (lambda path: "Z:" + path)
        if protocol == "https":
            cmd += ["--cacert", local(ca)]
        return cmd + [url, local(out_dir), name]
    if tool == "curl":
        return ["curl", "-s", "-f", "--cacert", ca, "-o", target, url]
    return ["wget", "-q", f"--ca-certificate={ca}", "-O", target, url]


def build_ovfetch():
    """The release build's ovfetch, configured and built when missing or out of date."""
    for step in (["cmake", "--preset", "release"],
                 ["cmake", "--build", "--preset", "release", "-j", "2", "--target", "ovfetch"]):
        if subprocess.run(step, cwd=ROOT, stdout=subprocess.DEVNULL).returncode != 0:
            sys.exit("bench: building ovfetch failed: " + " ".join(step))
    return os.path.join(ROOT, "build/release/tools/ovfetch/ovfetch")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--sizes", default="16,256,1024", help="MiB, comma-separated")
    parser.add_argument("--protocols", default="http,https,ftp", help="comma-separated")
    parser.add_argument("--ovfetch", help="ovfetch to measure (default: build the release one)")
    parser.add_argument("--wine-ovfetch", help="the Windows ovfetch.exe to measure over HTTPS")
    args = parser.parse_args()
    if not args.ovfetch:
        args.ovfetch = build_ovfetch()
    if not os.access(args.ovfetch, os.X_OK):
        sys.exit(f"bench: {args.ovfetch} is not an executable program")
    for program in ("curl", "wget"):
        if not shutil.which(program):
            sys.exit(f"bench: {program} not found (run scripts/setup)")

    work = tempfile.mkdtemp(prefix="ov-bench-")
    www = os.path.join(work, "www")
    out_dir = os.path.join(work, "out")
    os.makedirs(www)
    os.makedirs(out_dir)
    os.chmod(work, 0o755)
    servers = []
    try:
        sizes = [int(s) for s in args.sizes.split(",")]
        for mib in sizes:
            with open(os.path.join(www, f"f{mib}.bin"), "wb") as f:
                block = os.urandom(1 << 20)
                for _ in range(mib):
                    f.write(block)
        pki = make_pki(work)
        ca = os.path.join(pki, "ca.pem")
        nginx, http_port, https_port = start_nginx(work, www, pki)
        servers.append(nginx)
        vsftpd, ftp_port = start_vsftpd(work, www)
        servers.append(vsftpd)
        rows = []
        ports = {"http": http_port, "https": https_port, "ftp": ftp_port}
        protocols = [p for p in ("http", "https", "ftp") if p in args.protocols.split(",")]
        for protocol in protocols:
            port = ports[protocol]
            tools = ["ovfetch", "curl", "wget"]
            if protocol == "https" and args.wine_ovfetch:
                tools.append("ovfetch-wine")
            host = "localhost" if protocol == "https" else "127.0.0.1"
            for mib in sizes:
                name = f"f{mib}.bin"
                url = f"{protocol}://{host}:{port}/{name}"
                results = {tool: [] for tool in tools}
                for _ in range(args.runs):
                    for tool in tools:
                        target = os.path.join(out_dir, name)
                        if os.path.exists(target):
                            os.remove(target)
                        program = args.wine_ovfetch if tool == "ovfetch-wine" else args.ovfetch
                        measured = timed(commands(tool, protocol, url, out_dir, name, ftp_port,
                                                  program, ca))
                        ok = measured and os.path.getsize(target) == mib << 20
                        results[tool].append(measured if ok else None)
                        if os.path.exists(target):
                            os.remove(target)
                rows.append((protocol, mib, results))
        print_table(rows, args.runs)
        print_tls_sessions(work)
    finally:
        for proc in servers:
            proc.send_signal(signal.SIGTERM)
            try:
                proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                proc.kill()
        shutil.rmtree(work, ignore_errors=True)


def print_tls_sessions(work):
    """The protocol and cipher nginx agreed with each client, as its access log shows them."""
    log = os.path.join(work, "tls.log")
    if not os.path.exists(log):
        return
    with open(log) as f:
        seen = sorted(set(line.strip() for line in f if line.strip()))
    print("\nTLS sessions (protocol, cipher, client):")
    for line in seen:
        print(f"  {line}")


def print_table(rows, runs):
    print(f"median of {runs} runs each; tools run in alternation; loopback; peak RSS from GNU time\n")
    print("| protocol | size | tool | wall s | MiB/s | peak RSS MiB | wall ratio ovfetch/curl |")
    print("|---|---|---|---|---|---|---|")
    for protocol, mib, results in rows:
        medians = {}
        for tool, values in results.items():
            good = [v for v in values if v]
            if len(good) < len(values) or not good:
                medians[tool] = None
                continue
            medians[tool] = (statistics.median(v[0] for v in good),
                             statistics.median(v[1] for v in good) / 1024.0)
        for tool, value in medians.items():
            if value is None:
                print(f"| {protocol} | {mib} MiB | {tool} | failed | | | |")
                continue
            wall, rss = value
            speed = mib / wall if wall > 0 else float("inf")
            ratio = ""
            if tool.startswith("ovfetch") and medians.get("curl"):
                ratio = f"{wall / medians['curl'][0]:.2f}" if medians["curl"][0] > 0 else "n/a"
            print(f"| {protocol} | {mib} MiB | {tool} | {wall:.3f} | {speed:.0f} | {rss:.1f} | {ratio} |")


if __name__ == "__main__":
    main()
