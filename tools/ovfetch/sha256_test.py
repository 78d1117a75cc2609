#!/usr/bin/env python3
"""ovfetch --sha256 against an HTTP server on loopback (Python's own): a file with the given
digest is saved, one with another digest never gets the final name and leaves an older file
as it was, and a digest that is no digest is a wrong command line.

usage: sha256_test.py EMULATOR OVFETCH WORK-DIR   (EMULATOR may be empty)
"""
import functools
import hashlib
import http.server
import os
import shutil
import subprocess
import sys
import threading

OLD = b"last year's file"


def serve(folder):
    handler = functools.partial(QuietHandler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def run(emulator, ovfetch, args):
    command = ([emulator] if emulator else []) + [ovfetch, "--quiet"] + args
    done = subprocess.run(command, capture_output=True, timeout=120)
    return done.returncode, done.stderr.decode("utf-8", "replace")


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def main():
    emulator, ovfetch, work = sys.argv[1], sys.argv[2], sys.argv[3]
    shutil.rmtree(work, ignore_errors=True)
    site = os.path.join(work, "site")
    os.makedirs(site)
    content = bytes((i * 7 + i // 251) % 256 for i in range(600_000))
    with open(os.path.join(site, "setup.bin"), "wb") as f:
        f.write(content)
    good = hashlib.sha256(content).hexdigest()
    other = hashlib.sha256(content + b"x").hexdigest()
    server = serve(site)
    url = "http://127.0.0.1:%d/setup.bin" % server.server_address[1]

    # name, digest given, files in the folder before, expected status, text on stderr,
    # expected final file (None: none)
    cases = [
        ("match", good, {}, 0, "", content),
        ("match_upper_case", good.upper(), {"setup.bin": OLD}, 0, "", content),
        # The server ignores the resume's Range: the whole file comes and the part file's
        # old bytes must not count in the digest.
        ("match_after_restart", good, {"setup.bin.part": b"x" * 1000}, 0, "", content),
        ("mismatch", other, {}, 1,
         "failed: the file's SHA-256 is not the one given with --sha256 (received SHA-256 "
         + good + "; the file was deleted)", None),
        ("mismatch_keeps_old", other, {"setup.bin": OLD}, 1,
         "the file's SHA-256 is not the one given", OLD),
        ("no_digest", good[:-1], {"setup.bin": OLD}, 2, "--sha256 needs 64 hexadecimal digits",
         OLD),
    ]
    failures = []
    for name, digest, before, status, text, final in cases:
        dest = os.path.join(work, name)
        os.makedirs(dest)
        for file, data in before.items():
            with open(os.path.join(dest, file), "wb") as f:
                f.write(data)
        rc, err = run(emulator, ovfetch, ["--sha256", digest, url, dest])
        if rc != status:
            failures.append("%s: exit status %d, expected %d; stderr: %s" % (name, rc, status, err))
        if text not in err:
            failures.append("%s: stderr lacks %r: %s" % (name, text, err))
        if read(os.path.join(dest, "setup.bin")) != final:
            failures.append("%s: the final file is not the expected one" % name)
        if status != 2 and os.path.exists(os.path.join(dest, "setup.bin.part")):
            failures.append("%s: a part file was left" % name)
    server.shutdown()
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
