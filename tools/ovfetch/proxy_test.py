#!/usr/bin/env python3
"""ovfetch through real proxies on loopback: tinyproxy (plain, and one that wants Basic
credentials) and microsocks (SOCKS 5, without and with RFC 1929 credentials), chosen by
--proxy / --socks5 / --proxy-user or by http_proxy, https_proxy and no_proxy as curl reads
them. Each case asserts the exit status, the message, the downloaded bytes and whether the
proxy's own log shows the request.

usage: proxy_test.py OVFETCH WORK-DIR PKI-SCRIPT
A missing tinyproxy or microsocks skips (exit 77) on a developer machine and fails in CI.
"""
import functools
import http.server
import os
import shutil
import socket
import ssl
import subprocess
import sys
import threading
import time

SKIP = 77
USER, PASSWORD = "alice", "s3cret-Pw"


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def serve(folder, tls_files=None):
    handler = functools.partial(QuietHandler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    if tls_files:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(*tls_files)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_listening(port, process):
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and process.poll() is None:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return True
        except OSError:
            time.sleep(0.05)
    return False


class Daemon:
    """A proxy program on a free loopback port; `log` is the file its requests go to."""

    def __init__(self, work, name, argv_for_port, config_for_port=None):
        self.log = os.path.join(work, name + ".log")
        for _ in range(5):
            self.port = free_port()
            argv = argv_for_port(self.port)
            if config_for_port:
                config = os.path.join(work, name + ".conf")
                with open(config, "w") as f:
                    f.write(config_for_port(self.port, self.log))
                argv = [a.replace("{config}", config) for a in argv]
            out = open(self.log if not config_for_port else os.devnull, "ab")
            self.process = subprocess.Popen(argv, stdout=out, stderr=subprocess.STDOUT)
            out.close()
            if wait_listening(self.port, self.process):
                return
            self.stop()
        raise RuntimeError("%s never listened on its port" % argv[0])

    def text(self):
        with open(self.log, encoding="utf-8", errors="replace") as f:
            return f.read()

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def tinyproxy(work, name, credentials):
    def config(port, log):
        lines = ["Port %d" % port, "Listen 127.0.0.1", "Timeout 30", "Allow 127.0.0.1",
                 'LogFile "%s"' % log, "LogLevel Info", "MaxClients 20"]
        if credentials:
            lines.append("BasicAuth %s %s" % credentials)
        return "\n".join(lines) + "\n"
    return Daemon(work, name, lambda port: ["tinyproxy", "-d", "-c", "{config}"], config)


def microsocks(work, name, credentials):
    def argv(port):
        extra = ["-u", credentials[0], "-P", credentials[1]] if credentials else []
        return ["microsocks", "-i", "127.0.0.1", "-p", str(port)] + extra
    return Daemon(work, name, argv)


def closed_port():
    return free_port()  # free a moment ago, nothing listens there now


def main():
    ovfetch, work, pki_script = sys.argv[1], sys.argv[2], sys.argv[3]
    missing = [p for p in ("tinyproxy", "microsocks", "openssl") if not shutil.which(p)]
    if missing:
        print("missing %s: run scripts/setup (Debian packages tinyproxy, microsocks, openssl)"
              % ", ".join(missing), file=sys.stderr)
        return 1 if os.environ.get("CI") == "true" else SKIP
    shutil.rmtree(work, ignore_errors=True)
    site = os.path.join(work, "site")
    os.makedirs(site)
    content = bytes((i * 13 + i // 509) % 256 for i in range(400_000))
    with open(os.path.join(site, "setup.bin"), "wb") as f:
        f.write(content)
    pki = os.path.join(work, "pki")
    subprocess.run(["sh", pki_script, pki], check=True, capture_output=True, timeout=120)
    ca = os.path.join(pki, "ca.pem")
    key = os.path.join(pki, "leaf.key")

    origin = serve(site)
    tls_origin = serve(site, (os.path.join(pki, "good.pem"), key))
    wrong_name = serve(site, (os.path.join(pki, "wrong-name.pem"), key))
    plain = tinyproxy(work, "tinyproxy", None)
    guarded = tinyproxy(work, "tinyproxy-auth", (USER, PASSWORD))
    socks = microsocks(work, "microsocks", None)
    socks_auth = microsocks(work, "microsocks-auth", (USER, PASSWORD))
    daemons = [plain, guarded, socks, socks_auth]

    http_url = "http://127.0.0.1:%d/setup.bin" % origin.server_address[1]
    local_url = "http://localhost:%d/setup.bin" % origin.server_address[1]
    https_port = tls_origin.server_address[1]
    https_url = "https://localhost:%d/setup.bin" % https_port
    wrong_url = "https://localhost:%d/setup.bin" % wrong_name.server_address[1]
    tp = "127.0.0.1:%d" % plain.port
    tp_auth = "127.0.0.1:%d" % guarded.port
    ms = "127.0.0.1:%d" % socks.port
    ms_auth = "127.0.0.1:%d" % socks_auth.port
    closed = "127.0.0.1:%d" % closed_port()
    creds = "%s:%s" % (USER, PASSWORD)
    through_tp = (plain, "GET " + http_url)
    tp_local = (plain, "GET " + local_url)
    tunnel_tp = (plain, "CONNECT localhost:%d" % https_port)
    tunnel_wrong = (plain, "CONNECT localhost:%d" % wrong_name.server_address[1])
    via_ms = (socks, "connected to")
    via_ms_auth = (socks_auth, "connected to")

    # name, arguments, environment, URL, status, text(s) on stderr, bytes expected (True: the
    # site's file), (proxy, its log line) that must appear, proxies whose log must show nothing
    cases = [
        ("http_via_tinyproxy", ["--proxy", tp], {}, http_url, 0, "", True, through_tp, []),
        ("https_via_tinyproxy_connect", ["--proxy", "http://" + tp, "--cacert", ca], {},
         https_url, 0, "", True, tunnel_tp, []),
        ("https_tunnel_still_checks_name", ["--proxy", tp, "--cacert", ca], {}, wrong_url, 1,
         ("certificate name mismatch", "(through the proxy http://%s)" % tp), False,
         tunnel_wrong, []),
        ("http_proxy_variable", [], {"http_proxy": "http://" + tp}, http_url, 0, "", True,
         through_tp, []),
        ("upper_case_HTTP_PROXY_ignored", [], {"HTTP_PROXY": tp}, http_url, 0, "", True, None,
         [plain]),
        ("https_proxy_variable", ["--cacert", ca], {"https_proxy": tp}, https_url, 0, "", True,
         tunnel_tp, []),
        ("HTTPS_PROXY_variable", ["--cacert", ca], {"HTTPS_PROXY": tp}, https_url, 0, "", True,
         tunnel_tp, []),
        ("http_proxy_not_for_https", ["--cacert", ca], {"http_proxy": tp}, https_url, 0, "",
         True, None, [plain]),
        ("proxy_option_beats_variable", ["--proxy", tp], {"http_proxy": closed}, http_url, 0,
         "", True, through_tp, []),
        ("socks_url_in_variable", [], {"http_proxy": "socks5://" + ms}, http_url, 0, "", True,
         via_ms, [plain]),
        # no_proxy: names, a leading dot, case, lists, "*"; a suffix only at a dot.
        ("no_proxy_name", [], {"http_proxy": tp, "no_proxy": "localhost"}, local_url, 0, "",
         True, None, [plain]),
        ("no_proxy_dot_and_case", [], {"http_proxy": tp, "no_proxy": "example.com, .LOCALHOST"},
         local_url, 0, "", True, None, [plain]),
        ("NO_PROXY_star", [], {"http_proxy": tp, "NO_PROXY": "*"}, local_url, 0, "", True, None,
         [plain]),
        ("no_proxy_applies_to_option", ["--socks5", ms], {"no_proxy": "localhost"}, local_url,
         0, "", True, None, [socks]),
        ("no_proxy_suffix_needs_dot", [], {"http_proxy": tp, "no_proxy": "host"}, local_url, 0,
         "", True, tp_local, []),
        ("noproxy_option_beats_variable", ["--noproxy", "example.com"],
         {"http_proxy": tp, "no_proxy": "*"}, local_url, 0, "", True, tp_local, []),
        # Credentials for tinyproxy's Basic authentication.
        ("tinyproxy_wants_credentials", ["--proxy", tp_auth], {}, http_url, 1,
         "failed: the proxy http://%s wants a user name and password (407 Proxy "
         "Authentication Required); give them with --proxy-user U:P" % tp_auth, False, None, []),
        ("tinyproxy_wants_credentials_for_connect", ["--proxy", tp_auth, "--cacert", ca], {},
         https_url, 1, "failed: the proxy http://%s wants a user name and password" % tp_auth,
         False, None, []),
        ("tinyproxy_proxy_user", ["--proxy", tp_auth, "--proxy-user", creds], {}, http_url, 0,
         "", True, (guarded, "GET " + http_url), []),
        ("tinyproxy_credentials_in_url", [], {"http_proxy": "http://%s@%s" % (creds, tp_auth)},
         http_url, 0, "", True, (guarded, "GET " + http_url), []),
        ("tinyproxy_connect_with_credentials", ["--cacert", ca, "--proxy-user", creds],
         {"https_proxy": tp_auth}, https_url, 0, "", True,
         (guarded, "CONNECT localhost:%d" % https_port), []),
        ("tinyproxy_wrong_password_for_connect",
         ["--proxy", tp_auth, "--proxy-user", USER + ":wrong", "--cacert", ca], {}, https_url,
         1, "failed: the proxy http://%s refused the user name and password" % tp_auth, False,
         None, []),
        # SOCKS 5.
        ("socks5_http", ["--socks5", ms], {}, http_url, 0, "", True, via_ms, []),
        ("socks5_https", ["--socks5", ms, "--cacert", ca], {}, https_url, 0, "", True, via_ms,
         []),
        ("socks5_with_credentials", ["--socks5", ms_auth, "--proxy-user", creds], {}, http_url,
         0, "", True, via_ms_auth, []),
        ("socks5_credentials_in_url", ["--proxy", "socks5://%s@%s" % (creds, ms_auth)], {},
         http_url, 0, "", True, via_ms_auth, []),
        ("socks5_wrong_password", ["--socks5", ms_auth, "--proxy-user", USER + ":wrong"], {},
         http_url, 1,
         "failed: the SOCKS5 proxy socks5://%s refused the user name and password" % ms_auth,
         False, None, [socks_auth]),
        ("socks5_without_credentials", ["--socks5", ms_auth], {}, http_url, 1,
         "failed: the SOCKS5 proxy socks5://%s refused the greeting (it may want a user name "
         "and password: --proxy-user U:P)" % ms_auth, False, None, [socks_auth]),
        ("socks5_target_refused", ["--socks5", ms], {}, "http://%s/setup.bin" % closed, 1,
         "failed: the SOCKS5 proxy socks5://%s could not open the connection to the server "
         "(SOCKS reply" % ms, False, None, []),
        # A proxy that is not there.
        ("proxy_port_closed", ["--proxy", closed], {}, http_url, 1,
         "failed: cannot reach the proxy http://%s (connection refused)" % closed, False, None,
         []),
        ("proxy_port_closed_for_https", ["--cacert", ca], {"https_proxy": closed}, https_url, 1,
         "failed: cannot reach the proxy http://%s (connection refused)" % closed, False, None,
         []),
        ("socks5_port_closed", ["--socks5", closed], {}, http_url, 1,
         "failed: cannot reach the SOCKS5 proxy socks5://%s (connection refused)" % closed,
         False, None, []),
        # Command lines and proxy texts that cannot work.
        ("proxy_and_socks5", ["--proxy", tp, "--socks5", ms], {}, http_url, 2,
         "give either --proxy or --socks5, not both", False, None, []),
        ("proxy_for_ftp", ["--proxy", tp], {}, "ftp://127.0.0.1:1/x.bin", 2,
         "--proxy and --socks5 work for http:// and https:// URLs only", False, None, []),
        ("unsupported_scheme", [], {"http_proxy": "socks4://%s@%s" % (creds, tp)}, http_url, 2,
         "http_proxy: unsupported proxy scheme socks4:// (use http://HOST:PORT or "
         "socks5://HOST:PORT)", False, None, []),
        ("bad_port", ["--proxy", "127.0.0.1:99999"], {}, http_url, 2,
         "--proxy: expected a proxy as HOST:PORT (a port from 1 to 65535)", False, None, []),
    ]
    base_env = {k: v for k, v in os.environ.items()
                if k.lower() not in ("http_proxy", "https_proxy", "no_proxy", "all_proxy")}
    failures = []
    for (name, args, env, url, status, text, expect_bytes, must_log, silent) in cases:
        dest = os.path.join(work, name)
        os.makedirs(dest)
        before = {d: len(d.text()) for d in daemons}
        done = subprocess.run([ovfetch, "--quiet"] + args + [url, dest],
                              env=dict(base_env, **env), capture_output=True, timeout=120)
        err = done.stderr.decode("utf-8", "replace")
        if done.returncode != status:
            failures.append("%s: exit status %d, expected %d; stderr: %s"
                            % (name, done.returncode, status, err))
        for part in text if isinstance(text, tuple) else (text,):
            if part not in err:
                failures.append("%s: stderr lacks %r: %s" % (name, part, err))
        if PASSWORD in err:
            failures.append("%s: the password was printed: %s" % (name, err))
        got = None
        if os.path.exists(os.path.join(dest, "setup.bin")):
            with open(os.path.join(dest, "setup.bin"), "rb") as f:
                got = f.read()
        if (got == content) != expect_bytes:
            failures.append("%s: the file is %s" % (name, "missing or wrong" if expect_bytes
                                                    else "there"))
        time.sleep(0.2)  # the proxies write their log lines as the connection ends
        if must_log:
            daemon, line = must_log
            if line not in daemon.text()[before[daemon]:]:
                failures.append("%s: %s's log lacks %r" % (name, daemon.log, line))
        for daemon in silent:
            new = daemon.text()[before[daemon]:]
            if "Request" in new or "connected to" in new:
                failures.append("%s: %s was used: %s" % (name, daemon.log, new))
    for daemon in daemons:
        daemon.stop()
    for server in (origin, tls_origin, wrong_name):
        server.shutdown()
    for failure in failures:
        print(failure, file=sys.stderr)
    print("%d passed, %d failed" % (len(cases) - len({f.split(":")[0] for f in failures}),
                                    len({f.split(":")[0] for f in failures})))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
