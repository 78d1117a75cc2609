#!/usr/bin/env python3
"""Whole-program scenarios: Instalador.exe under 32-bit Wine on a virtual display, driven through
its window by uidriver.exe, downloading from a sample site served by nginx on loopback.

Each scenario gets a fresh copy of a template Wine prefix (Windows 7, so the firewall rule goes
through netsh.exe, replaced in the template by a stand-in that records its command line), its
own sample site served by nginx over HTTPS on the loopback port the sample-site build of the
installer (app/sample-site/Instalador.exe, OV_SAMPLE_SITE_PORT) downloads from, so scenarios run
one at a time. The site's certificate for localhost comes from the build folder's test CA
(<build>/sample-site-tls, made by tools/sample_site/make_site_tls.sh), the one CA that build of
the installer trusts. Screenshots and the final log are kept under <build>/e2e/<scenario>/. Run under a virtual
display (xvfb-run); exits 0 when the scenario held.

Usage: e2e_installation.py --build <win32 build> --source <source root> --scenario NAME
                          [--installer <sample-site Instalador.exe>]
"""
import argparse
import fcntl
import hashlib
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scripted_site import ScriptedSite  # noqa: E402

WINDOW = ["window", "TFPrincipal", "Instalador", "60"]


def control_ids():
    """The window's control ids, as ui/win32/control_ids.h declares them."""
    header = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "ui",
                          "win32", "control_ids.h")
    ids = dict(re.findall(r"inline constexpr int k(\w+) = (\d+);", open(header).read()))
    return {name: int(value) for name, value in ids.items()}


CONTROL_IDS = control_ids()
ID_CANCELAR, ID_INSTALAR = CONTROL_IDS["BtnCancelar"], CONTROL_IDS["BtnInstalar"]
ID_STATUS, ID_LOG = CONTROL_IDS["StatusBar"], CONTROL_IDS["MMLicencaUsoGratuito"]
ID_ACEITO = CONTROL_IDS["RadioAceito"]
INSTALL_DIR = "Ovilar_Conserto"          # edition 3
SUBFOLDER = "Ovilar.Conserto/"
DATABASE = "DBOVILAR_KOVRA.FDB"
REMINDER = "PERMISS"                      # of the administrator reminder box
SUCCESS = "concluida com sucesso"
CHECKING_SIGNATURE = "Conferindo a assinatura digital dos arquivos do servidor"
NOT_VOUCHED = "n\u00e3o confere com a assinatura digital do fornecedor"
SERVER_FILES = "os arquivos do servidor n\u00e3o correspondem aos que o fornecedor assinou"
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
# What a first installation on a machine without a server downloads, below /instalador/.
DOWNLOADS = ["Firebird3.0.exe", "RAR.exe", SUBFOLDER + "executavel.rar", "arquivos.rar",
             SUBFOLDER + "Banco30.rar"]


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)
    print("ok: " + what, flush=True)


def read_text(path):
    with open(path, "rb") as f:
        return f.read().decode("utf-8", "replace")


def sample_site_port(build):
    cache = read_text(os.path.join(build, "CMakeCache.txt"))
    return int(re.search(r"^OV_SAMPLE_SITE_PORT:STRING=(\d+)$", cache, re.M).group(1))


class Scenario:
    def __init__(self, build, source, name):
        self.build, self.source, self.name = build, source, name
        self.dir = os.path.join(build, "e2e", name)
        shutil.rmtree(self.dir, ignore_errors=True)
        os.makedirs(os.path.join(self.dir, "screenshots"))
        self.prefix = os.path.join(self.dir, "prefix")
        self.env = dict(os.environ, WINEPREFIX=self.prefix, WINEARCH="win32", WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=;netsh.exe=n", HOME=self.dir)
        self.nginx = None
        self.proxy = None
        self.site = None
        self.mounted = None
        self.installer = None
        self.keep_prefix = False
        self.port = sample_site_port(build)
        self.tls = os.path.join(build, "sample-site-tls")
        if not os.path.isfile(os.path.join(self.tls, "localhost.key")):
            raise Failure("no sample-site certificate in %s: configure the build" % self.tls)
        self.install = os.path.join(self.prefix, "drive_c", INSTALL_DIR)
        self.common_desktop = os.path.join(self.prefix, "drive_c", "users", "Public", "Desktop")
        self.user_desktop = os.path.join(self.prefix, "drive_c", "users", "root", "Desktop")

    # ---- the machine -------------------------------------------------------------------
    def make_prefix(self):
        template = template_prefix(self.build, self.source)
        subprocess.run(["cp", "-a", template, self.prefix], check=True)
        # The user's folders of a new prefix point into the real home folder: make them the
        # prefix's own, so shortcuts land inside this scenario.
        users = os.path.join(self.prefix, "drive_c", "users")
        for user in os.listdir(users):
            for entry in os.scandir(os.path.join(users, user)):
                if entry.is_symlink():
                    os.unlink(entry.path)
                    os.mkdir(entry.path)
        # This prefix's server and background services start here with closed streams, so
        # that none of them holds the output of a later command open.
        quiet = dict(env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                     stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-p600"], **quiet)
        subprocess.run(["wine", "cmd.exe", "/c", "exit"], **quiet, timeout=120)

    def run_wine(self, args, timeout):
        """Runs a Windows program; its output goes through a file, never a pipe that a
        background Wine process could keep open."""
        with tempfile.TemporaryFile() as out:
            result = subprocess.run(["wine", *args], env=self.env, stdin=subprocess.DEVNULL,
                                    stdout=out, stderr=subprocess.STDOUT, timeout=timeout)
            out.seek(0)
            return result.returncode, out.read().decode("utf-8", "replace")

    def wine(self, *args, check_rc=True, timeout=120):
        rc, out = self.run_wine(args, timeout)
        if check_rc and rc != 0:
            raise Failure("wine %s failed (%d): %s" % (" ".join(args), rc, out))
        return out

    def add_old_server(self, tag, service):
        self.wine("sc", "create", service, "binpath=", r"C:\Firebird\bin\fbserver.exe")
        key = UNINSTALL_KEY + "\\Firebird_" + tag
        self.wine("reg", "add", key, "/v", "DisplayName", "/d", "Firebird %s (Win32)" % tag, "/f")
        self.wine("reg", "add", key, "/v", "UninstallString", "/d",
                  r"C:\Program Files\Firebird\Firebird_%s\unins000.exe" % tag, "/f")

    # ---- the download site -------------------------------------------------------------
    def make_site(self, filler_kib=64, key=None):
        """The sample site, signed by ovsign with the build's sample-site key (the one the
        installer under test checks) or with another private key."""
        tools = os.path.join(self.build, "tools")
        subprocess.run([sys.executable, os.path.join(self.source, "tools/sample_site/make_sample_site.py"),
                        "--out", os.path.join(self.dir, "site"),
                        "--rar", os.path.join(tools, "rar_standin", "RAR.exe"),
                        "--firebird", os.path.join(tools, "firebird_standin", "Firebird3.0.exe"),
                        "--edition", "3", "--filler-kib", str(filler_kib),
                        "--ovsign", self.ovsign,
                        "--key", key or os.path.join(self.build, "sample-site-key", "vendor.key")],
                       check=True, stdout=subprocess.DEVNULL)

    @property
    def ovsign(self):
        return os.path.join(self.build, "tools", "ovsign", "ovsign_host")

    def sign_site(self):
        """The vendor signs the site again, as after publishing a changed file."""
        folder = os.path.join(self.dir, "site", "instalador")
        key = os.path.join(self.build, "sample-site-key", "vendor.key")
        for args in (["manifest", folder], ["sign", key, folder]):
            subprocess.run([self.ovsign, *args], check=True, stdout=subprocess.DEVNULL)

    def site_file(self, relative):
        return os.path.join(self.dir, "site", "instalador", relative)

    def other_ca_tls(self):
        """A CA and a localhost certificate of this scenario's own, which the installer does not
        trust; their folder."""
        folder = os.path.join(self.dir, "other-ca")
        subprocess.run(["sh", os.path.join(self.source, "tools/sample_site/make_site_tls.sh"), folder,
                        "Some Other CA"], check=True, stdout=subprocess.DEVNULL)
        return folder

    def start_nginx(self, rate_limit=None, tls=None):
        """Serves the site over HTTPS with the certificate in folder `tls` (default: the one
        the installer trusts); the access log names each request's TLS version."""
        tls = tls or self.tls
        with socket.socket() as probe:
            # As nginx does: connections of an earlier run still waiting out their close do
            # not count, only a program listening there.
            probe.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            try:
                probe.bind(("127.0.0.1", self.port))
            except OSError:
                raise Failure("loopback port %d is taken by another program; configure the build "
                              "with another -DOV_SAMPLE_SITE_PORT=..." % self.port)
        conf = os.path.join(self.dir, "nginx.conf")
        limit = "    location ~ executavel\\.rar$ { limit_rate %s; }\n" % rate_limit if rate_limit else ""
        with open(conf, "w") as f:
            f.write("daemon off;\nworker_processes 1;\npid %s/nginx.pid;\nerror_log %s/nginx-error.log;\n"
                    "events { worker_connections 64; }\nhttp {\n"
                    "  log_format tls '$remote_addr \"$request\" $status $body_bytes_sent $ssl_protocol';\n"
                    "  access_log %s/nginx-access.log tls;\n"
                    "  client_body_temp_path %s; proxy_temp_path %s; fastcgi_temp_path %s;\n"
                    "  uwsgi_temp_path %s; scgi_temp_path %s;\n"
                    "  types { application/octet-stream exe rar; }\n"
                    "  server {\n    listen 127.0.0.1:%d ssl;\n    server_name localhost;\n"
                    "    ssl_certificate %s/localhost.pem;\n    ssl_certificate_key %s/localhost.key;\n"
                    "    ssl_protocols TLSv1.2 TLSv1.3;\n    root %s/site;\n%s  }\n}\n" % (
                        (self.dir,) * 3 + (self.dir,) * 5 + (self.port, tls, tls, self.dir, limit)))
        self.nginx = subprocess.Popen(["/usr/sbin/nginx", "-c", conf, "-p", self.dir],
                                      stdin=subprocess.DEVNULL)
        for _ in range(100):
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=0.2).close()
                return
            except OSError:
                time.sleep(0.1)
        raise Failure("nginx did not start on port %d" % self.port)

    def start_scripted_site(self, silent=False, cuts=None):
        """The sample site served by a loopback server of this process that stages faults."""
        self.site = ScriptedSite(os.path.join(self.dir, "site"), self.port, silent, cuts,
                                 tls=(os.path.join(self.tls, "localhost.pem"),
                                      os.path.join(self.tls, "localhost.key")))
        return self.site

    def mount_small_disk(self, folder, kib):
        """A small disk of its own for `folder` (a tmpfs of `kib` KiB): it fills up."""
        os.makedirs(folder, exist_ok=True)
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%dk" % kib, "tmpfs", folder], check=True)
        self.mounted = folder

    def stop_nginx(self):
        if self.nginx and self.nginx.poll() is None:
            self.nginx.send_signal(signal.SIGTERM)
            self.nginx.wait(10)
        self.nginx = None

    # ---- the program -------------------------------------------------------------------
    def make_installer(self):
        """A copy of the sample-site build of Instalador.exe, which downloads from self.port."""
        path = os.path.join(self.dir, "Instalador.exe")
        shutil.copyfile(self.installer_exe, path)
        return path

    def start_installer(self):
        exe = os.path.join(self.dir, "Instalador.exe")
        if not os.path.exists(exe):
            self.make_installer()
        self.installer = subprocess.Popen(["wine", exe], env=self.env, stdin=subprocess.DEVNULL,
                                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def start_with_arguments(self, *args):
        """Another copy of Instalador.exe started with a command line; its process."""
        exe = os.path.join(self.dir, "Instalador.exe")
        if not os.path.exists(exe):
            self.make_installer()
        return subprocess.Popen(["wine", exe, *args], env=self.env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def ui(self, *verbs, expect_ok=True, window=True):
        driver = os.path.join(self.build, "tools", "uidriver", "uidriver.exe")
        rc, out = self.run_wine([driver, *(WINDOW if window else []), *verbs], timeout=300)
        print(out.rstrip(), flush=True)
        if expect_ok and rc != 0:
            raise Failure("uidriver: " + " ".join(verbs))
        return out

    def shot(self, name):
        path = os.path.join(self.dir, "screenshots", name + ".png")
        subprocess.run(["import", "-window", "root", path], check=True, env=self.env)
        print("screenshot: " + path, flush=True)

    def save_log(self, name):
        out = self.ui("text", str(ID_LOG))
        with open(os.path.join(self.dir, name + ".txt"), "w") as f:
            f.write(out)
        return out

    def wait_installer_end(self):
        try:
            self.installer.wait(60)
        except subprocess.TimeoutExpired:
            raise Failure("Instalador.exe did not end")

    def wait_file(self, path, min_size, timeout):
        end = time.time() + timeout
        while time.time() < end:
            if os.path.exists(path) and os.path.getsize(path) >= min_size:
                return
            time.sleep(0.1)
        raise Failure("no %s of %d bytes within %d s" % (path, min_size, timeout))

    def close(self):
        self.stop_nginx()
        if self.proxy:
            self.proxy.terminate()
            self.proxy.wait(10)
        if self.site:
            self.site.stop()
        subprocess.run(["wineserver", "-k"], env=self.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if self.installer:
            try:
                self.installer.wait(10)
            except subprocess.TimeoutExpired:
                self.installer.kill()
        if self.mounted:
            subprocess.run(["umount", "-l", self.mounted])

    # ---- what an installation leaves ---------------------------------------------------
    def installed(self, relative):
        return os.path.join(self.install, relative.replace("\\", "/"))

    def firewall_rules(self):
        """The inbound rules the netsh stand-in holds, one line each."""
        path = os.path.join(self.prefix, "drive_c", "windows", "system32", "firewall-rules.txt")
        return read_text(path).splitlines() if os.path.exists(path) else []

    def calls(self, folder):
        path = os.path.join(folder, "stand-in-calls.log")
        return read_text(path) if os.path.exists(path) else ""


def template_prefix(build, source):
    """The prefix every scenario copies: made once, Windows 7, netsh.exe recording its calls."""
    template = os.path.join(build, "e2e", "template-prefix")
    os.makedirs(os.path.dirname(template), exist_ok=True)
    with open(template + ".e2e-lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not os.path.exists(os.path.join(template, ".ov-e2e-ready-3")):
            shutil.rmtree(template, ignore_errors=True)
            env = dict(os.environ, OV_WINEPREFIX=template, WINEPREFIX=template, WINEARCH="win32",
                       WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
            subprocess.run([os.path.join(source, "cmake", "wine-prefix.sh")], env=env, check=True,
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
            # Xvfb has no window manager: Wine must not wait for one when a window goes away.
            for args in ([r"HKCU\Software\Wine", "/v", "Version", "/d", "win7", "/f"],
                         [r"HKCU\Software\Wine\X11 Driver", "/v", "Decorated", "/d", "N", "/f"],
                         [r"HKCU\Software\Wine\X11 Driver", "/v", "Managed", "/d", "N", "/f"]):
                subprocess.run(["wine", "reg", "add", *args], env=env, check=True,
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            subprocess.run(["wineserver", "-k"], env=env)
            subprocess.run(["wineserver", "-w"], env=env)
            shutil.copyfile(os.path.join(build, "tools", "netsh_standin", "netsh.exe"),
                            os.path.join(template, "drive_c", "windows", "system32", "netsh.exe"))
            open(os.path.join(template, ".ov-e2e-ready-3"), "w").close()
    return template


# ---- scenarios -------------------------------------------------------------------------
def new_machine(s, filler_kib=64, rate_limit=None, old_server=None):
    """A fresh prefix (with an old server's traces when old_server=(tag, service)) and its
    sample site served by nginx."""
    s.make_prefix()
    if old_server:
        s.add_old_server(*old_server)
    s.make_site(filler_kib=filler_kib)
    s.start_nginx(rate_limit=rate_limit)


def accept_and_install(s):
    """Accepts the licence, presses "Instalar" and acknowledges the administrator reminder."""
    s.ui("click", str(ID_ACEITO), "sleep", "300", "click", str(ID_INSTALAR),
         "box", "30", "ok", REMINDER)


def start_and_accept(s, shot_start=False):
    s.start_installer()
    s.ui("sleep", "1000")
    if shot_start:
        s.shot("1-start")
    accept_and_install(s)


def rerun_to_success(s, log_name):
    """Runs the installer again on the same machine through to its success message; its log."""
    s.start_installer()
    accept_and_install(s)
    return finish_with_success(s, log_name)


def wait_download_started(s, min_size):
    """Waits until the main archive's .part file holds min_size bytes; its path."""
    part = s.installed("executavel.rar.part")
    s.wait_file(part, min_size, 120)
    return part


def only_part_file(s, part):
    """True while the main archive exists only as its .part file."""
    return os.path.exists(part) and not os.path.exists(s.installed("executavel.rar"))


def resumed_requests(s):
    """The site's access-log lines that served the main archive partially (206)."""
    access = read_text(os.path.join(s.dir, "nginx-access.log"))
    return [l for l in access.splitlines() if "executavel.rar" in l and '" 206 ' in l]


def finish_with_success(s, log_name):
    s.ui("box", "180", "none", SUCCESS)
    s.shot(log_name + "-final-message")
    log = s.save_log(log_name)
    s.ui("box", "10", "ok", SUCCESS, "gone", "30")
    s.wait_installer_end()
    return log


def check_complete_install(s, log, pack):
    for name in ["Ovilar.exe", "teamviewer.exe", "instala.bat", DATABASE, "RAR.exe",
                 "executavel.rar", "arquivos.rar", "Banco%s.rar" % pack.replace(".", "")]:
        check(os.path.isfile(s.installed(name)), "installed: " + name)
    check(not os.path.exists(s.installed("desc.bat")), "desc.bat removed after the extractions")
    check(not [n for n in os.listdir(s.install) if n.endswith(".part")], "no .part file left")
    ini = read_text(s.installed("ConfRede.ini"))
    check(re.search(r"\[Acesso\]\s*\r?\nBancoDeDados=C:\\Ovilar_Conserto\\DBOVILAR_KOVRA\.FDB", ini),
          "ConfRede.ini names the database")
    check("instala.bat ran" in read_text(s.installed("instala-ran.log")), "instala.bat ran")
    rar = s.calls(s.install)
    check('"C:\\Ovilar_Conserto\\executavel.rar"  "C:\\Ovilar_Conserto\\" /y' in rar,
          "RAR.exe got the extraction command line")
    for link in ["Ovilar.exe.lnk", "teamviewer.exe.lnk"]:
        check(os.path.isfile(os.path.join(s.common_desktop, link)),
              "shortcut on the all-users desktop: " + link)
        check(not os.path.exists(os.path.join(s.user_desktop, link)),
              "no second copy on the user's desktop: " + link)
    check(s.firewall_rules() == ['name = Firebird dir = in action = allow protocol = TCP '
                                 'localport = 3050 remoteip = localsubnet'],
          "one firewall rule: TCP 3050 from the local subnet")
    for script in ["instalandoversao.bat", "desinstalandobanco.bat"]:
        check(not os.path.exists(s.installed(script)), script + " removed after it ran")
    check(SUCCESS in log, "log ends with the success line")


FIRST_RUN_STEPS = [
    "Aten\u00e7\u00e3o!!!", "Criando pasta de instala\u00e7\u00e3o", CHECKING_SIGNATURE,
    "Fazendo download Firebird 3.0",
    "Instalando Firebird 3.0", "Fazendo download do arquivo RAR.exe", "Fazendo download do sistema",
    "Fazendo download do Arquivos.rar", "Fazendo download do banco 3.0",
    "Configurando arquivo de configura\u00e7\u00e3o.", "Registrando DLLs", "Criando atalhos",
    "Adicionando permiss\u00e3o do Firewall", "Instala\u00e7\u00e3o concluida com sucesso."]


def in_order(wanted, entries):
    """True when every wanted entry is among entries, in the same order."""
    remaining = iter(entries)
    return all(any(entry == w for entry in remaining) for w in wanted)


def check_log_file(s, runs):
    """The installation log file: UTF-8 with a byte-order mark, appended by every run, with the
    start-of-run lines, the window's steps, each download and program, and the outcome."""
    path = s.installed("instalacao.log")
    check(os.path.isfile(path), "the log file is in the installation folder")
    data = open(path, "rb").read()
    check(data.startswith(b"\xef\xbb\xbf") and data.count(b"\xef\xbb\xbf") == 1,
          "the log file starts with one UTF-8 byte-order mark")
    text = data[3:].decode("utf-8")
    entries = [line[20:] for line in text.split("\r\n") if line]
    check(all(re.match(r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d ", line)
              for line in text.split("\r\n") if line), "every entry carries its local time")
    check(entries.count("Par\u00e2metros: (nenhum)") == runs and
          sum(e.startswith("Instalador vers\u00e3o ") for e in entries) == runs and
          sum(e.startswith("Windows vers\u00e3o 6.1") for e in entries) == runs,
          "each run starts with the version, Windows 7 and no arguments")
    check(in_order(FIRST_RUN_STEPS, entries), "the window's steps are there in their order")
    for name in DOWNLOADS:
        check(any(re.match(r"Download https://localhost:%d/instalador/%s: [\d.]+ bytes em "
                           r"[\d.]+,\d s - conclu\u00eddo$" % (s.port, re.escape(name)), e)
                  for e in entries), "download logged: " + name)
    check("Executado C:\\Ovilar_Conserto\\instala.bat: c\u00f3digo de sa\u00edda 0" in entries,
          "instala.bat logged with its exit code")
    check(entries.count("Resultado: instalado (c\u00f3digo de sa\u00edda 0).") == runs,
          "each run ends with its outcome")
    check("pinebrook" not in text, "the server's password is not in the log file")


def check_served_over_tls(s):
    """nginx's access log: each download was served whole (200) over TLS 1.2 or later, and no
    request came without TLS."""
    lines = read_text(os.path.join(s.dir, "nginx-access.log")).splitlines()
    for name in DOWNLOADS:
        check(any(re.search(r'"GET /instalador/%s HTTP/1\.1" 200 \d+ TLSv1\.[23]$' % re.escape(name), l)
                  for l in lines), "served over TLS: " + name)
    check(lines and all(re.search(r" TLSv1\.[23]$", l) for l in lines),
          "every request of the %d in the access log came over TLS" % len(lines))


def scenario_fresh_then_rerun(s):
    """A machine without a server: everything is installed; a rerun keeps the customer's data."""
    new_machine(s, filler_kib=1536, rate_limit="512k")
    start_and_accept(s, shot_start=True)
    wait_download_started(s, 100000)
    s.shot("2-installing")
    s.ui("text", str(ID_STATUS))
    log = finish_with_success(s, "3-first-run")
    check_complete_install(s, log, "3.0")
    check_log_file(s, runs=1)
    check_served_over_tls(s)
    firebird = s.calls(os.path.join(s.install, "Programas"))
    check('/SP- /SILENT /MERGETASKS="CopyFbClientAsGds32Task" /PASSWORD=pinebrook' in firebird,
          "Firebird setup ran silently with the client task and password")
    check("Desinstalando" not in log, "no uninstall step without an old server")

    # The customer works; something leaves a RAR.com in the folder (PATHEXT prefers it to
    # RAR.exe for a bare "RAR"); then the installer runs again on the same machine.
    customer = b"customer invoices since 2019\n"
    with open(s.installed(DATABASE), "wb") as f:
        f.write(customer)
    shutil.copyfile(os.path.join(s.build, "tools", "netsh_standin", "netsh.exe"),
                    s.installed("RAR.com"))
    extractions = s.calls(s.install).count("RAR: ")
    log = rerun_to_success(s, "4-rerun")
    check(s.calls(s.install).count("RAR: ") >= extractions + 3, "the rerun unpacked with RAR.exe")
    check("netsh" not in s.calls(s.install), "the planted RAR.com never ran")
    check(len(s.firewall_rules()) == 1, "the rerun added no second firewall rule")
    check(open(s.installed(DATABASE), "rb").read() == customer, "the customer's database is kept")
    backups = [n for n in os.listdir(s.install) if n.startswith(DATABASE) and n.endswith(".bak")]
    check(len(backups) == 1, "one backup copy of the database was made")
    check("Instalando Firebird" not in log, "a 3.0 server found by the rerun is not reinstalled")
    check(read_text(s.installed("instalacao.log")).count("Resultado: instalado") == 2,
          "the rerun appended to the log file")


def scenario_server_2_5_kept(s):
    """A 2.5 server, and No to replacing it: the 2.1 database pack, no server steps."""
    new_machine(s, old_server=("2_5", "Firebird"))
    start_and_accept(s)
    s.ui("box", "30", "no", "Firebird 2_5")
    log = finish_with_success(s, "run")
    check_complete_install(s, log, "2.1")
    check(b"2.1" in open(s.installed(DATABASE), "rb").read(), "the 2.1 database was unpacked")
    check(not os.path.exists(s.installed("Programas")), "no Firebird setup downloaded")
    check("Desinstalando" not in log and "Instalando Firebird" not in log, "no server steps logged")


def scenario_declined(s):
    """An old 1.5 server: No to removing it, then Yes and No: nothing installed, window stays."""
    new_machine(s, old_server=("1_5", "FirebirdServerDefaultInstance"))
    start_and_accept(s)
    s.ui("box", "30", "no", "Firebird 1_5")
    s.ui("waitlog", str(ID_LOG), "10", "Aten")
    s.shot("declined")
    s.ui("click", str(ID_INSTALAR), "box", "30", "ok", REMINDER,
         "box", "30", "yes", "Firebird 1_5", "box", "30", "no", "outro software")
    log = s.save_log("declined-log")
    check("Criando pasta" not in log, "nothing was installed after the declines")
    check(not os.path.exists(s.install), "no installation folder")
    s.ui("click", str(ID_CANCELAR), "gone", "30")
    s.wait_installer_end()


def scenario_download_cut_then_resumed(s):
    """The server stops during a download: an error, the .part stays; a rerun resumes it."""
    new_machine(s, filler_kib=2048, rate_limit="256k")
    start_and_accept(s)
    part = wait_download_started(s, 200000)
    s.stop_nginx()
    out = s.ui("box", "120", "none", "executavel.rar")
    s.shot("1-error")
    check(SUCCESS not in out, "no success message after the failed download")
    s.save_log("1-failed-run")
    s.ui("box", "10", "ok", "-", "sleep", "500", "text", str(ID_INSTALAR))  # window still open
    check(only_part_file(s, part), "the cut-off download stays a .part file")
    kept = os.path.getsize(part)
    s.ui("click", str(ID_CANCELAR), "gone", "30")
    s.wait_installer_end()

    s.start_nginx()
    log = rerun_to_success(s, "2-rerun")
    check_complete_install(s, log, "3.0")
    digest = lambda p: hashlib.sha256(open(p, "rb").read()).hexdigest()
    check(digest(s.installed("executavel.rar")) == digest(s.site_file(SUBFOLDER + "executavel.rar")),
          "the resumed archive equals the served one")
    check(resumed_requests(s), "the rerun asked for the rest only (206 after %d bytes kept)" % kept)


def scenario_cancelled_then_resumed(s):
    """During a download a second "Instalar" is ignored and "Cancelar" ends the program once
    the download has paused; the .part stays and the next run resumes it."""
    new_machine(s, filler_kib=2048, rate_limit="256k")
    start_and_accept(s)
    part = wait_download_started(s, 200000)
    s.ui("click", str(ID_INSTALAR))
    out = s.ui("box", "3", "ok", REMINDER, expect_ok=False)
    check("FAILED: no message box" in out, "a second Instalar during the run is ignored")
    s.ui("click", str(ID_CANCELAR), "gone", "60")
    s.wait_installer_end()
    check(only_part_file(s, part), "the paused download stays a .part file")
    check(not os.path.exists(s.installed("ConfRede.ini")), "no step after the cancelled one ran")

    s.stop_nginx()
    s.start_nginx()
    log = rerun_to_success(s, "rerun")
    check_complete_install(s, log, "3.0")
    check(resumed_requests(s), "the rerun resumed the paused download")


def scenario_cancelled_fast_then_resumed(s):
    """On a fast network (a large archive served as fast as loopback allows) "Cancelar" ends
    the program cleanly and at once; the .part stays and the next run resumes it."""
    new_machine(s, filler_kib=128 * 1024)
    start_and_accept(s)
    part = wait_download_started(s, 1 << 20)
    started = time.time()
    s.ui("click", str(ID_CANCELAR), "gone", "60")
    s.wait_installer_end()
    check(time.time() - started < 30, "the program ended soon after Cancelar")
    check(only_part_file(s, part), "the paused download stays a .part file")
    check(os.path.getsize(part) < (128 << 20), "the .part file holds only part of the archive")

    log = rerun_to_success(s, "rerun")
    check_complete_install(s, log, "3.0")
    check(resumed_requests(s), "the rerun resumed the paused download")


def scenario_demo(s):
    """The README's demo: one whole installation on a fresh machine, slow enough to watch."""
    s.keep_prefix = True
    new_machine(s, filler_kib=3072, rate_limit="512k")
    start_and_accept(s, shot_start=True)
    wait_download_started(s, 300000)
    s.shot("2-installing")
    log = finish_with_success(s, "3-installed")
    check_complete_install(s, log, "3.0")


def where(s, control):
    """The control's centre on the screen, for the real mouse."""
    out = s.ui("where", str(control))
    x, y = re.search(r"where: (-?\d+) (-?\d+)", out).groups()
    return x, y


def window_visible():
    """True while an X window titled "Instalador" is shown."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Instalador$"],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return bool(found.stdout.strip())


def failed_run(s, name, wanted, timeout=120):
    """The run stops with one error box naming the cause; the window stays open with "Instalar"
    enabled for another attempt. Keeps a screenshot of the box and the log; returns the log."""
    out = s.ui("box", str(timeout), "none", wanted)
    s.shot(name)
    check(SUCCESS not in out, "no success message")
    log = s.save_log(name + "-log")
    out = s.ui("box", "10", "ok", "-", "sleep", "500", "enabled", str(ID_INSTALAR))
    check("enabled %d: yes" % ID_INSTALAR in out, "Instalar is enabled again after the failure")
    out = s.ui("box", "2", "ok", "-", expect_ok=False)
    check("FAILED: no message box" in out, "one error box, not two")
    return log


def cancel_and_end(s):
    s.ui("click", str(ID_CANCELAR), "gone", "30")
    s.wait_installer_end()


def scenario_silent_server_cancelled(s):
    """A server that accepts and never answers: the window keeps answering within 250 ms, and a
    real mouse click on "Cancelar" ends the program within a second, the .part kept."""
    s.make_prefix()
    s.make_site()
    s.start_scripted_site(silent=True)
    start_and_accept(s)
    s.ui("waitlog", str(ID_LOG), "30", CHECKING_SIGNATURE, "sleep", "500")
    s.ui("responsive", "4", "250")
    s.shot("1-silent-server")
    x, y = where(s, ID_CANCELAR)
    clicked = time.time()
    subprocess.run(["xdotool", "mousemove", x, y, "click", "1"], env=s.env, check=True)
    while window_visible() and time.time() - clicked < 10:
        time.sleep(0.02)
    took = time.time() - clicked
    check(took < 1.0, "the window closed %.2f s after the click on Cancelar" % took)
    s.wait_installer_end()
    manifest = s.installed("SHA256SUMS")
    # Nothing arrived from the silent server: no file under either name, not even an empty part.
    check(not os.path.exists(manifest) and not os.path.exists(manifest + ".part"),
          "nothing was received, so neither the file nor an empty .part is left")


def scenario_nothing_listens(s):
    """No server at the address: the cause is named at once, the window stays open."""
    s.make_prefix()
    s.make_site()
    start_and_accept(s)
    started = time.time()
    log = failed_run(s, "connection-refused", "recusou a conex", timeout=60)
    check("Tentando de novo" not in log, "a refused connection is not retried")
    check(time.time() - started < 30, "the error comes without waiting out any time limit")
    cancel_and_end(s)


def scenario_cut_twice_resumed(s):
    """The main archive's transfer is cut twice: the installer reconnects by itself, resumes
    from the .part each time and completes without a rerun."""
    s.make_prefix()
    s.make_site(filler_kib=1024)
    site = s.start_scripted_site(cuts={"executavel.rar": 2})
    start_and_accept(s)
    s.ui("waitlog", str(ID_STATUS), "120", "Reconectando")
    s.shot("1-reconnecting")
    log = finish_with_success(s, "2-completed")
    check_complete_install(s, log, "3.0")
    check("Tentando de novo (1/3)" in log and "Tentando de novo (2/3)" in log,
          "the log tells each new attempt")
    digest = lambda p: hashlib.sha256(open(p, "rb").read()).hexdigest()
    check(digest(s.installed("executavel.rar")) == digest(s.site_file(SUBFOLDER + "executavel.rar")),
          "the archive pieced together from three transfers equals the served one")
    asked = [(start, status) for path, start, status, _ in site.requests if path.endswith("executavel.rar")]
    check(len(asked) == 3 and [st for _, st in asked] == [200, 206, 206] and
          0 < asked[1][0] < asked[2][0], "each attempt resumed where the last stopped: %s" % asked)
    versions = {version for _, _, _, version in site.requests}
    check(versions <= {"TLSv1.2", "TLSv1.3"}, "every request came over TLS: %s" % versions)


def scenario_http_404(s):
    """A product archive missing on the server: HTTP 404 named at once, not retried."""
    new_machine(s)
    os.remove(s.site_file("arquivos.rar"))
    start_and_accept(s)
    log = failed_run(s, "http-404", "HTTP 404 Not Found")
    check("Tentando de novo" not in log, "a 404 is not retried")
    check(not os.path.exists(s.installed("ConfRede.ini")), "no later step ran")
    cancel_and_end(s)


def scenario_untrusted_certificate(s):
    """The site answers with a certificate from a CA the installer does not trust (a machine in
    the middle): the run stops before the first download with the clear cause, nothing was
    received, so no setup ran and nothing was unpacked."""
    s.make_prefix()
    s.make_site()
    s.start_nginx(tls=s.other_ca_tls())
    start_and_accept(s)
    log = failed_run(s, "untrusted-certificate", "certificado de seguran")
    check("Tentando de novo" not in log, "an untrusted certificate is not retried")
    text = ("o certificado de seguran\u00e7a do servidor localhost:%d n\u00e3o \u00e9 "
            "confi\u00e1vel. O download foi recusado para proteger este computador." % s.port)
    check(text in read_text(s.installed("instalacao.log")), "the log file has the cause: " + text)
    check(read_text(os.path.join(s.dir, "nginx-access.log")) == "",
          "no request got past the handshake: nothing was downloaded")
    setup = s.installed("Programas/Firebird3.0.exe")
    check(not os.path.exists(setup) and not os.path.exists(setup + ".part"),
          "no Firebird setup (nor a .part of it) was written")
    check(not s.calls(os.path.join(s.install, "Programas")) and
          not os.path.exists(os.path.join(s.prefix, "drive_c", "Program Files", "Firebird")),
          "no setup ran")
    files = [os.path.relpath(os.path.join(folder, name), s.install)
             for folder, _, names in os.walk(s.install) for name in names]
    check(files == ["instalacao.log"],
          "nothing was written or unpacked: the installation folder holds the log alone %s" % files)
    cancel_and_end(s)


def scenario_full_disk(s):
    """The installation folder's disk fills up during a download: the cause is the disk."""
    if os.geteuid() != 0:
        print("skipped: mounting a small disk needs root")
        sys.exit(77)
    s.make_prefix()
    s.mount_small_disk(s.install, 400)
    s.make_site(filler_kib=1024)
    s.start_nginx()
    start_and_accept(s)
    log = failed_run(s, "disk-full", "livre no disco")
    check("Tentando de novo" not in log, "a full disk is not retried")
    cancel_and_end(s)


def scenario_two_instances(s):
    """A second copy started while one runs says so and ends without touching anything."""
    new_machine(s)
    s.start_installer()
    s.ui("sleep", "500")
    exe = os.path.join(s.dir, "Instalador.exe")
    second = subprocess.Popen(["wine", exe], env=s.env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    s.ui("anybox", "30", "none", "em execu")
    s.shot("second-instance")
    s.ui("anybox", "10", "ok", "em execu")
    check(second.wait(30) == 3, "the second copy ended with its own exit code")
    check(not os.path.exists(s.install), "the second copy touched nothing")
    s.ui("enabled", str(ID_CANCELAR))  # the first window is still there
    accept_and_install(s)
    log = finish_with_success(s, "first-completes")
    check_complete_install(s, log, "3.0")


def wait_unseen(process, timeout):
    """Waits for a process to end; whether a window or box titled Instalador showed meanwhile."""
    end, seen = time.time() + timeout, False
    while process.poll() is None and time.time() < end:
        seen = seen or window_visible()
        time.sleep(0.3)
    if process.poll() is None:
        raise Failure("Instalador.exe did not end within %d s" % timeout)
    return seen


def scenario_very_silent(s):
    """/VERYSILENT /ACEITO: the whole installation with no window and no box, exit code 0, the
    log in the installation folder and in the /LOG file."""
    new_machine(s)
    run = s.start_with_arguments("/VERYSILENT", "/ACEITO", r"/LOG=C:\implantacao.log")
    seen = wait_unseen(run, 240)
    check(run.returncode == 0, "exit code 0 (installed)")
    check(not seen, "no window and no box were shown")
    log = read_text(s.installed("instalacao.log"))
    check_complete_install(s, log, "3.0")
    check("Par\u00e2metros: /VERYSILENT /ACEITO /LOG=C:\\implantacao.log" in log,
          "the log names the arguments")
    check("Resposta autom" not in log, "no question on a machine without a server")
    check("Resultado: instalado (c\u00f3digo de sa\u00edda 0)." in log, "the log has the outcome")
    extra = os.path.join(s.prefix, "drive_c", "implantacao.log")
    check(os.path.isfile(extra) and read_text(extra) == read_text(s.installed("instalacao.log")),
          "the /LOG file holds the same entries")


def scenario_command_line_exits(s):
    """Runs that end before installing: a bad argument (a box, exit 4), a silent run without
    /ACEITO (no box, exit 2), a second copy while one runs (exit 3; no box when silent)."""
    new_machine(s)
    bad = s.start_with_arguments("/PASTA=C:\\x")
    s.ui("anybox", "60", "ok", "Instalador.exe /?", window=False)
    check(bad.wait(30) == 4, "a bad argument ends with exit code 4")
    declined = s.start_with_arguments("/VERYSILENT")
    check(not wait_unseen(declined, 60) and declined.returncode == 2,
          "silent without /ACEITO ends with exit code 2 and shows nothing")
    check(not os.path.exists(s.install), "neither run touched the computer")
    s.start_installer()
    s.ui("sleep", "500")
    second = s.start_with_arguments("/SILENT", "/ACEITO")
    check(second.wait(60) == 3, "a second copy ends with exit code 3")
    out = s.ui("anybox", "2", "none", "", window=False, expect_ok=False)
    check("no message box" in out, "the silent second copy showed no box")
    s.ui("click", str(ID_CANCELAR))
    s.wait_installer_end()


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def start_tinyproxy(s):
    """A real HTTP proxy on loopback that logs every request; its port and log path."""
    program = shutil.which("tinyproxy") or "/usr/sbin/tinyproxy"
    if not os.path.exists(program):
        print("SKIP: tinyproxy is not installed", flush=True)
        sys.exit(77)
    port, log = free_port(), os.path.join(s.dir, "tinyproxy.log")
    config = os.path.join(s.dir, "tinyproxy.conf")
    with open(config, "w") as f:
        f.write("Port %d\nListen 127.0.0.1\nAllow 127.0.0.1\nTimeout 30\nMaxClients 20\n"
                "LogFile \"%s\"\nLogLevel Info\n" % (port, log))
    s.proxy = subprocess.Popen([program, "-d", "-c", config], stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    end = time.time() + 10
    while time.time() < end:
        with socket.socket() as probe:
            if probe.connect_ex(("127.0.0.1", port)) == 0:
                return port, log
        time.sleep(0.1)
    raise Failure("tinyproxy did not listen on %d" % port)


def scenario_system_proxy(s):
    """The prefix's Internet Settings name a real tinyproxy on loopback: every download goes
    through a tunnel of it (its log shows a CONNECT to the site for each, nginx serves them over
    TLS); /PROXY= to a closed port fails with the proxy's message, exit code 1; an exception
    for the site's host name goes direct."""
    new_machine(s)
    port, proxy_log = start_tinyproxy(s)
    settings = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings"
    for value, kind, data in [("ProxyEnable", "REG_DWORD", "1"),
                              ("ProxyServer", "REG_SZ", "127.0.0.1:%d" % port),
                              ("ProxyOverride", "REG_SZ", "<-loopback>")]:
        s.wine("reg", "add", settings, "/v", value, "/t", kind, "/d", data, "/f")
    run = s.start_with_arguments("/VERYSILENT", "/ACEITO")
    wait_unseen(run, 240)
    check(run.returncode == 0, "installed through the proxy (exit code 0)")
    tunnel = "CONNECT localhost:%d HTTP/1." % s.port
    tunnels = read_text(proxy_log).count(tunnel)
    check(tunnels >= len(DOWNLOADS), "the proxy's log shows %d tunnels to the site" % tunnels)
    check_served_over_tls(s)
    log = read_text(s.installed("instalacao.log"))
    check("Proxy: 127.0.0.1:%d (configurado no Windows)." % port in log,
          "the log file names the Windows proxy")

    closed = free_port()
    run = s.start_with_arguments("/VERYSILENT", "/ACEITO", "/PROXY=127.0.0.1:%d" % closed)
    wait_unseen(run, 240)
    check(run.returncode == 1, "a closed proxy port fails the run (exit code 1)")
    log = read_text(s.installed("instalacao.log"))
    check("N\u00e3o foi poss\u00edvel conectar ao proxy 127.0.0.1:%d." % closed in log,
          "the log file has the proxy's message")

    # An exception for the site's address: the next run goes straight to it.
    s.wine("reg", "add", settings, "/v", "ProxyOverride", "/t", "REG_SZ", "/d",
           "<-loopback>;localhost", "/f")
    before = read_text(proxy_log).count(tunnel)
    run = s.start_with_arguments("/VERYSILENT", "/ACEITO")
    wait_unseen(run, 240)
    check(run.returncode == 0, "a run with the site among the exceptions completes")
    check(read_text(proxy_log).count(tunnel) == before,
          "no request went through the proxy for an exception")


def scenario_failing_setup(s):
    """The server's setup fails (non-zero exit, no service): the run stops there."""
    new_machine(s)
    shutil.copyfile(os.path.join(s.build, "tools", "rar_standin", "RAR.exe"),
                    s.site_file("Firebird3.0.exe"))  # exits 2: not its command line
    s.sign_site()  # the vendor's own setup, signed, that fails on this computer
    start_and_accept(s)
    log = failed_run(s, "failing-setup", "o instalador terminou com o c")
    check("Fazendo download do arquivo RAR.exe" not in log, "no step after the setup ran")
    check(not os.path.exists(s.installed("instalandoversao.bat")),
          "the script with the password is gone")
    services = s.wine("sc", "query", "FirebirdServerDefaultInstance", check_rc=False)
    check("RUNNING" not in services and "STOPPED" not in services, "no Firebird service")
    cancel_and_end(s)


def scenario_cancelled_during_setup(s):
    """"Cancelar" while the server's setup runs: the log says the installer waits for it, the
    setup is never killed, and the program ends as soon as it has finished."""
    new_machine(s)
    s.env["OV_STANDIN_DELAY_MS"] = "5000"
    start_and_accept(s)
    s.ui("waitlog", str(ID_LOG), "60", "Instalando Firebird 3.0", "click", str(ID_CANCELAR),
         "waitlog", str(ID_LOG), "5", "aguardando o fim de instalandoversao.bat")
    s.shot("cancelling")
    check(window_visible(), "the window waits for the setup")
    s.ui("gone", "30")
    s.wait_installer_end()
    check(os.path.isdir(os.path.join(s.prefix, "drive_c", "Program Files", "Firebird", "Firebird_3_0")),
          "the setup ran to its end")
    check(not os.path.exists(s.installed("RAR.exe")), "no step after the setup ran")
    check(not os.path.exists(s.installed("instalandoversao.bat")), "the script is gone")


def scenario_title_bar_held(s):
    """The user holds the window by its title bar and drags it during a download: the window
    follows the real mouse and the download goes on meanwhile."""
    new_machine(s, filler_kib=2048, rate_limit="256k")
    start_and_accept(s)
    part = wait_download_started(s, 100000)
    x, y = where(s, 0)
    subprocess.run(["xdotool", "mousemove", x, y, "mousedown", "1"], env=s.env, check=True)
    subprocess.run(["xdotool", "mousemove", str(int(x) + 40), str(int(y) + 30)], env=s.env,
                   check=True)
    held_from = os.path.getsize(part)
    time.sleep(3)
    held_to = os.path.getsize(part) if os.path.exists(part) else 0
    s.shot("title-bar-held")
    subprocess.run(["xdotool", "mouseup", "1"], env=s.env, check=True)
    moved = where(s, 0)
    check(held_to - held_from > 200000,
          "the download went on while the title bar was held (%d bytes)" % (held_to - held_from))
    check(moved == (str(int(x) + 40), str(int(y) + 30)), "the window followed the mouse")
    cancel_and_end(s)


def visible_windows(s):
    """The X windows shown now (the installer's, its boxes, an open menu's popup)."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", ""], env=s.env,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    return set(found.stdout.split())


def xdotool(s, *args):
    subprocess.run(["xdotool", *args], env=s.env, check=True)


def scenario_system_menu_during_download(s):
    """Alt+Space and a right-click on the title bar during a download open no system menu, and a
    right-click on the log no context menu (their modal loops would hold the download): the
    download goes on. Outside a run the menu opens as
    usual. Alt+F4 during the run ends the program as "Cancelar" does: the .part stays, no later
    step runs, and the next run resumes it to a complete installation."""
    new_machine(s, filler_kib=2048, rate_limit="256k")
    s.start_installer()
    s.ui("sleep", "1000")
    x, y = where(s, 0)
    xdotool(s, "mousemove", x, y, "click", "1")  # the window takes the keyboard
    shown = visible_windows(s)
    xdotool(s, "key", "alt+space")
    s.ui("sleep", "700")
    check(len(visible_windows(s) - shown) == 1, "outside a run Alt+Space opens the system menu")
    s.shot("1-system-menu-outside-a-run")
    xdotool(s, "key", "Escape", "key", "Escape")
    s.ui("sleep", "500")
    check(visible_windows(s) == shown, "Escape closed the system menu")

    accept_and_install(s)
    part = wait_download_started(s, 100000)
    xdotool(s, "mousemove", x, y, "click", "1")
    xdotool(s, "key", "alt+space")
    xdotool(s, "mousemove", x, y, "click", "3")
    log_x, log_y = where(s, ID_LOG)
    xdotool(s, "mousemove", log_x, log_y, "click", "3")
    held_from = os.path.getsize(part)
    time.sleep(3)
    held_to = os.path.getsize(part) if os.path.exists(part) else 0
    s.shot("2-no-system-menu-during-a-run")
    check(visible_windows(s) == shown, "no menu opened during the run")
    check(held_to - held_from > 200000,
          "the download went on after Alt+Space and the right-clicks (%d bytes)" % (held_to - held_from))

    xdotool(s, "key", "alt+F4")
    s.wait_installer_end()
    check(not window_visible(), "Alt+F4 closed the window")
    check(only_part_file(s, part), "Alt+F4 paused the download: the .part stays")
    check(not os.path.exists(s.installed("ConfRede.ini")), "no step after the closed one ran")
    s.stop_nginx()
    s.start_nginx()
    log = rerun_to_success(s, "3-rerun")
    check_complete_install(s, log, "3.0")
    check(resumed_requests(s), "the rerun resumed the paused download")


def scenario_windows10_firewall(s):
    """Windows 10: the rule goes through the firewall's automation objects, end to end."""
    s.make_prefix()
    s.wine("reg", "add", r"HKCU\Software\Wine", "/v", "Version", "/d", "win10", "/f")
    s.make_site()
    s.start_nginx()
    start_and_accept(s)
    log = finish_with_success(s, "run")
    check("Aviso" not in log, "the firewall objects took the rule without a warning")
    check(not s.firewall_rules() and "netsh" not in
          s.calls(os.path.join(s.prefix, "drive_c", "windows", "system32")), "netsh was not used")


def site_requests(s):
    """The paths the site was asked for, in order, from nginx's access log."""
    access = read_text(os.path.join(s.dir, "nginx-access.log"))
    return re.findall(r'"GET /instalador/(\S+) HTTP', access)


def replace_on_server(s, relative, data):
    """Changes a file of the signed site after it was signed; the bytes it had."""
    with open(s.site_file(relative), "rb") as f:
        signed = f.read()
    with open(s.site_file(relative), "wb") as f:
        f.write(data)
    return signed


def scenario_signed_tampered_rar(s):
    """RAR.exe on the server differs from what the vendor signed: it is discarded as it
    arrives, nothing later runs, the message says so; once the server is fixed a rerun completes."""
    new_machine(s)
    netsh = open(os.path.join(s.build, "tools", "netsh_standin", "netsh.exe"), "rb").read()
    signed = replace_on_server(s, "RAR.exe", netsh)
    start_and_accept(s)
    log = failed_run(s, "1-tampered-rar", SERVER_FILES)
    check("Falha no download de RAR.exe" in log and NOT_VOUCHED in log,
          "the log names RAR.exe and the vendor's signature")
    check(not os.path.exists(s.installed("RAR.exe")) and not os.path.exists(s.installed("RAR.exe.part")),
          "the refused RAR.exe was discarded")
    check("Tentando de novo" not in log, "a refused file is not retried")
    check(not s.calls(s.install), "nothing in the installation folder ran")
    check(not any("executavel" in r for r in site_requests(s)), "nothing later was downloaded")
    entries = read_text(s.installed("instalacao.log"))
    check(NOT_VOUCHED in entries, "the log file says why RAR.exe was refused")
    cancel_and_end(s)

    replace_on_server(s, "RAR.exe", signed)
    log = rerun_to_success(s, "2-rerun-after-fix")
    check_complete_install(s, log, "3.0")


def scenario_signed_html_setup(s):
    """A captive portal's HTML page served as Firebird3.0.exe: refused, never run, no service."""
    new_machine(s)
    replace_on_server(s, "Firebird3.0.exe",
                      b"<!DOCTYPE html><html><body>Entre na rede Wi-Fi</body></html>\n")
    start_and_accept(s)
    log = failed_run(s, "html-setup", SERVER_FILES)
    check("Falha no download de Firebird3.0.exe" in log, "the log names Firebird3.0.exe")
    setup = s.installed("Programas/Firebird3.0.exe")
    check(not os.path.exists(setup) and not os.path.exists(setup + ".part"), "the page was discarded")
    check("Instalando Firebird" not in log, "the setup step never started")
    services = s.wine("sc", "query", "FirebirdServerDefaultInstance", check_rc=False)
    check("RUNNING" not in services and "STOPPED" not in services, "no Firebird service")
    cancel_and_end(s)


def scenario_signed_planted_setup(s):
    """A Programas\\Firebird3.0.exe left in the folder that the signature does not vouch for:
    never run, replaced by the vendor's download, and the installation completes."""
    new_machine(s)
    os.makedirs(s.installed("Programas"))
    shutil.copyfile(os.path.join(s.build, "tools", "netsh_standin", "netsh.exe"),
                    s.installed("Programas/Firebird3.0.exe"))
    start_and_accept(s)
    log = finish_with_success(s, "planted-setup")
    check_complete_install(s, log, "3.0")
    check("Firebird3.0.exe " + NOT_VOUCHED in log, "the log says the planted setup is not used")
    programs = s.calls(s.installed("Programas"))
    check("netsh" not in programs, "the planted program never ran")
    check("/SP- /SILENT" in programs, "the vendor's setup ran")
    check(open(s.installed("Programas/Firebird3.0.exe"), "rb").read() ==
          open(s.site_file("Firebird3.0.exe"), "rb").read(), "the setup is the vendor's")


def scenario_signed_manifest_forged(s):
    """The site's manifest is signed with a key that is not the vendor's: the run stops with the
    reason before anything else is downloaded."""
    s.make_prefix()
    other = os.path.join(s.dir, "other-key")
    os.makedirs(other)
    subprocess.run([s.ovsign, "keygen", other + "/key.pem", other + "/pub.pem"], check=True,
                   stdout=subprocess.DEVNULL)
    s.make_site(key=other + "/key.pem")
    s.start_nginx()
    start_and_accept(s)
    log = failed_run(s, "forged-manifest", "A assinatura digital da lista de arquivos")
    check(SERVER_FILES in log and "Nenhum arquivo foi baixado nem executado" in log,
          "the log says the server's files are not the vendor's")
    check(site_requests(s) == ["SHA256SUMS", "SHA256SUMS.sig"],
          "only the manifest and its signature were downloaded: %s" % site_requests(s))
    check(not os.path.exists(s.installed("Programas")) and not s.calls(s.install), "nothing ran")
    cancel_and_end(s)


SCENARIOS = {
    "signed_tampered_rar": scenario_signed_tampered_rar,
    "signed_html_setup": scenario_signed_html_setup,
    "signed_planted_setup": scenario_signed_planted_setup,
    "signed_manifest_forged": scenario_signed_manifest_forged,
    "silent_server_cancelled": scenario_silent_server_cancelled,
    "nothing_listens": scenario_nothing_listens,
    "cut_twice_resumed": scenario_cut_twice_resumed,
    "http_404": scenario_http_404,
    "untrusted_certificate": scenario_untrusted_certificate,
    "full_disk": scenario_full_disk,
    "two_instances": scenario_two_instances,
    "very_silent": scenario_very_silent,
    "command_line_exits": scenario_command_line_exits,
    "system_proxy": scenario_system_proxy,
    "failing_setup": scenario_failing_setup,
    "windows10_firewall": scenario_windows10_firewall,
    "cancelled_during_setup": scenario_cancelled_during_setup,
    "title_bar_held": scenario_title_bar_held,
    "system_menu_during_download": scenario_system_menu_during_download,
    "demo": scenario_demo,
    "fresh_then_rerun": scenario_fresh_then_rerun,
    "server_2_5_kept": scenario_server_2_5_kept,
    "declined": scenario_declined,
    "cancelled_then_resumed": scenario_cancelled_then_resumed,
    "cancelled_fast_then_resumed": scenario_cancelled_fast_then_resumed,
    "download_cut_then_resumed": scenario_download_cut_then_resumed,
}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--source", required=True)
    ap.add_argument("--scenario", required=True, choices=sorted(SCENARIOS))
    ap.add_argument("--installer", help="the sample-site Instalador.exe to run (default: the one "
                    "of the --build folder)")
    args = ap.parse_args()
    if not os.environ.get("DISPLAY"):
        sys.exit("run under a display (xvfb-run)")
    s = Scenario(os.path.abspath(args.build), os.path.abspath(args.source), args.scenario)
    s.installer_exe = os.path.abspath(args.installer or os.path.join(
        args.build, "app", "sample-site", "Instalador.exe"))
    started = time.time()
    try:
        SCENARIOS[args.scenario](s)
    except (Failure, subprocess.SubprocessError) as error:
        try:
            s.shot("failure")
        except Exception:
            pass
        print("FAILED: %s" % error, flush=True)
        return 1
    finally:
        s.close()
    if not s.keep_prefix:
        shutil.rmtree(s.prefix, ignore_errors=True)
    print("scenario %s passed in %.0f s" % (args.scenario, time.time() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main())
