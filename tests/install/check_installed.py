#!/usr/bin/env python3
"""Installs the game and its server the way a player or an operator would, then runs them from there.

  check_installed.py install BUILD_DIR SOURCE_DIR   cmake --install into a temporary prefix
  check_installed.py package BUILD_DIR SOURCE_DIR   cpack -G DEB, then dpkg-deb -x into a temporary folder
  check_installed.py metadata BUILD_DIR SOURCE_DIR  the desktop entry, AppStream metadata and icon validate

Then, from an unrelated working folder with a throw-away HOME and XDG folders:
  - the game runs headless to its first frames and saves a screenshot; its log names the content folder
    it used, which must be the installed one;
  - the simulator fights a battle and a one-level campaign (content and profile from the install);
  - the server answers GetServerTime.aspx and a signed WebServer.aspx request, and refuses a nickname
    with a word of the installed banned-word table (its log names the table, which must be the
    installed one); SIGTERM stops it with exit code 0.
Where strace works, every program runs under it and no file name under the source or build folder may
appear among the files it touched. Exit code 0: all passed.
"""
import hashlib
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.parse
import urllib.request

failures = []


def check(condition, what):
    print(("ok    " if condition else "FAIL  ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def run(args, **kwargs):
    print("$ " + " ".join(str(a) for a in args), flush=True)
    return subprocess.run(args, **kwargs)


def strace_works():
    if shutil.which("strace") is None:
        return False
    return subprocess.run(["strace", "-qq", "-o", os.devnull, "true"], capture_output=True).returncode == 0


class Machine:
    """A temporary folder standing for the player's machine: home, XDG folders and a working folder."""

    def __init__(self, root, source_dir, build_dir, use_strace):
        self.root = root
        self.forbidden = [os.path.realpath(source_dir), os.path.realpath(build_dir)]
        self.use_strace = use_strace
        self.home = os.path.join(root, "home")
        self.cwd = os.path.join(root, "elsewhere")
        for folder in (self.home, self.cwd):
            os.makedirs(folder, exist_ok=True)
        self.traces = []

    def env(self):
        env = {
            "PATH": "/usr/bin:/bin",
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            # No system data folder either: whatever is found must come from beside the program.
            "XDG_DATA_DIRS": os.path.join(self.root, "no-system-data"),
            "SDL_VIDEODRIVER": "dummy",
            "SDL_AUDIODRIVER": "dummy",
            "LANG": "C.UTF-8",
        }
        for keep in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
            if keep in os.environ:
                env[keep] = os.environ[keep]
        if self.use_strace:
            # LeakSanitizer cannot run under ptrace; the ordinary tests check for leaks.
            env["ASAN_OPTIONS"] = (env.get("ASAN_OPTIONS", "") + ":detect_leaks=0").lstrip(":")
        return env

    def command(self, name, args, reads=()):
        """args, under strace when it works; `reads` are paths the program must open."""
        if not self.use_strace:
            return list(args)
        trace = os.path.join(self.root, "trace-%s-%d.txt" % (name.replace(" ", "-"), len(self.traces)))
        self.traces.append((name, trace, reads))
        return ["strace", "-f", "-qq", "-e", "trace=%file", "-o", trace] + list(args)

    def check_traces(self):
        if not self.use_strace:
            print("note  strace does not work here: the file-access check is skipped", flush=True)
            return
        for name, trace, reads in self.traces:
            with open(trace, encoding="utf-8", errors="replace") as f:
                lines = f.read().splitlines()
            touched = [line.strip() for line in lines if any(bad in line for bad in self.forbidden)]
            check(not touched, "%s touched nothing in the source or build folder%s" %
                  (name, "" if not touched else ":\n      " + "\n      ".join(touched[:10])))
            for path in reads:
                check(any('"' + path in line and "open" in line and "= -1" not in line for line in lines),
                      "%s read %s" % (name, path))


def check_layout(prefix, etc_dir):
    share = os.path.join(prefix, "share")
    expected = [
        "bin/frostknight", "bin/frostknight-sim", "bin/frostknight-server",
        "share/frostknight/GameDatas/HeroDatas", "share/frostknight/ui/PromptPanel.json",
        "share/frostknight/Audio/Sounds/Cj001.wav", "share/frostknight/sim/profile.json",
        "share/frostknight/server/PingBiCiKu",
        "share/applications/frostknight.desktop", "share/icons/hicolor/scalable/apps/frostknight.svg",
        "share/metainfo/frostknight.metainfo.xml",
        "share/man/man6/frostknight.6.gz", "share/man/man6/frostknight-sim.6.gz",
        "share/man/man8/frostknight-server.8.gz",
        "lib/systemd/system/frostknight-server.service",
    ]
    for relative in expected:
        check(os.path.isfile(os.path.join(prefix, relative)), "installed " + relative)
    check(os.path.isfile(os.path.join(etc_dir, "default", "frostknight-server")),
          "installed the service's environment file in " + etc_dir)
    with open(os.path.join(share, "metainfo", "frostknight.metainfo.xml"), encoding="utf-8") as f:
        check("@PROJECT_VERSION@" not in f.read(), "metainfo names the version")


def check_game(machine, prefix):
    shot = os.path.join(machine.root, "first-frame.png")
    game = os.path.join(prefix, "bin", "frostknight")
    content = os.path.join(prefix, "share", "frostknight")
    reads = [os.path.join(content, "GameDatas", "HeroDatas"), os.path.join(content, "ui", "PrivacyPolicyPanel.json")]
    result = run(machine.command("frostknight", [game, "--headless", "--frames", "3", "--screenshot", shot], reads),
                 cwd=machine.cwd, env=machine.env(), capture_output=True, text=True, timeout=120)
    check(result.returncode == 0, "game ran headless (exit %d) %s" % (result.returncode, result.stderr[-2000:]))
    with open(shot, "rb") if os.path.exists(shot) else open(os.devnull, "rb") as f:
        check(f.read(8) == b"\x89PNG\r\n\x1a\n", "game saved a PNG of its first frames")
    log_file = os.path.join(machine.home, ".local", "share", "frostknight", "frostknight.log")
    log = open(log_file, encoding="utf-8").read() if os.path.exists(log_file) else ""
    expected = "content folder: %s (beside the program)" % os.path.join(prefix, "share", "frostknight")
    check(expected in log, "game log says: " + expected)
    check(os.path.exists(os.path.join(machine.home, ".local", "share", "frostknight", "frostknight.db")),
          "game kept its save in the player's XDG data folder")

    result = run([game, "--help"], cwd=machine.cwd, env=machine.env(), capture_output=True, text=True)
    check(result.returncode == 0 and "--assets" in result.stdout, "game --help")


def check_sim(machine, prefix):
    sim = os.path.join(prefix, "bin", "frostknight-sim")
    content = os.path.join(prefix, "share", "frostknight")
    tables = os.path.join(content, "GameDatas", "LevelDatas")
    for name, args, reads in (("battle", ["--level", "1", "--csv"], [tables]),
                              ("campaign", ["--campaign", "--to", "1", "--csv"],
                               [tables, os.path.join(content, "sim", "profile.json")])):
        result = run(machine.command("frostknight-sim " + name, [sim] + args, reads), cwd=machine.cwd, env=machine.env(),
                     capture_output=True, text=True, timeout=300)
        check(result.returncode == 0 and result.stdout.strip() != "",
              "simulator %s (exit %d) %s" % (name, result.returncode, result.stderr[-2000:]))


def traced_child(pid):
    """The program strace (pid) started, or pid itself when it cannot be told."""
    for _ in range(50):
        try:
            with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
                children = f.read().split()
            if children:
                return int(children[0])
        except OSError:
            break
        time.sleep(0.1)
    return pid


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def md5(text):
    return hashlib.md5(text.encode("utf-8")).hexdigest().upper()


def signed_request(base, key, request_type, data):
    fields = [("requestType", str(request_type)), ("version", "3"), ("data", data)]
    check_text = "".join(name + value + key for name, value in fields)
    fields.append(("check", md5(check_text)))
    body = "&".join(name + "=" + urllib.parse.quote(value, safe="-._~") for name, value in fields)
    request = urllib.request.Request(base + "WebServer.aspx", data=body.encode("utf-8"),
                                     headers={"Content-Type": "application/x-www-form-urlencoded"})
    try:
        with urllib.request.urlopen(request, timeout=10) as answer:
            return answer.status, answer.read().decode("utf-8")
    except urllib.error.HTTPError as error:
        return error.code, error.read().decode("utf-8", "replace")


def check_server(machine, prefix):
    server = os.path.join(prefix, "bin", "frostknight-server")
    data_dir = os.path.join(machine.root, "server-data")
    port = free_port()
    base = "http://127.0.0.1:%d/" % port
    log_path = os.path.join(machine.root, "server.log")
    table = os.path.join(prefix, "share", "frostknight", "server", "PingBiCiKu")
    with open(log_path, "w") as log:
        process = subprocess.Popen(
            machine.command("frostknight-server",
                            [server, "--listen", "127.0.0.1:%d" % port, "--data-dir", data_dir], [table]),
            cwd=machine.cwd, env=machine.env(), stdout=log, stderr=log)
    try:
        answer = None
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and process.poll() is None:
            try:
                with urllib.request.urlopen(base + "GetServerTime.aspx", timeout=2) as reply:
                    answer = reply.read().decode("utf-8")
                break
            except (urllib.error.URLError, ConnectionError, OSError):
                time.sleep(0.1)
        check(answer is not None and re.fullmatch(r"t=\d+", answer) is not None,
              "server answered GetServerTime.aspx: %r" % answer)

        with open(os.path.join(data_dir, "server-settings.json"), encoding="utf-8") as f:
            settings = json.load(f)
        key = settings["messageKey"]
        check(settings.get("bannedWordsFile") == "", "server settings leave the banned-word table unpinned")

        status, body = signed_request(base, key, 2, json.dumps({"userId": "0123456789abcdef0123456789abcdef",
                                                                "nickname": "白骑士"}, ensure_ascii=False))
        fields = dict(piece.split("=", 1) for piece in body.split("&")) if "check=" in body else {}
        signed = status == 200 and fields.get("check") == md5(fields.get("data", "") + key)
        check(signed and "白骑士" in fields.get("data", ""),
              "server gave a signed answer to a signed ChangeNickname (%d %s)" % (status, body[:200]))

        # A word of the installed table (not "&" or "=", which the server refuses even without one).
        with open(table, encoding="utf-8") as f:
            words = [w for row in f.read().split("\r\n") for w in row.split(",") if w and w not in "&=" and len(w) < 8]
        status, body = signed_request(base, key, 2, json.dumps({"userId": "0123456789abcdef0123456789abcdef",
                                                                "nickname": words[-1]}, ensure_ascii=False))
        check(status == 400, "server refused a nickname from the installed banned-word table (%d %s)" %
              (status, body[:200]))
    finally:
        # Under strace the signal goes to the server itself; strace then ends with the server's exit code.
        target = traced_child(process.pid) if machine.use_strace else process.pid
        for pid in (target, process.pid) if target != process.pid else (target,):
            try:
                os.kill(pid, signal.SIGTERM)
                break
            except ProcessLookupError:
                continue
        try:
            code = process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            if target != process.pid:
                os.kill(target, signal.SIGKILL)
            process.kill()
            code = process.wait()
    check(code == 0, "server stopped on SIGTERM with exit code 0 (got %d)" % code)
    log = open(log_path, encoding="utf-8", errors="replace").read()
    found = re.search(r"banned words: (\d+) from (\S+)", log)
    check(found is not None and found.group(2) == table and int(found.group(1)) > 2,
          "server read the installed banned-word table: %s" % (found.group(0) if found else log[-2000:]))

    result = run([server, "--help"], cwd=machine.cwd, env=machine.env(), capture_output=True, text=True)
    check(result.returncode == 0 and "--listen" in result.stdout + result.stderr, "server --help")


def unit_settings(unit_file):
    with open(unit_file, encoding="utf-8") as f:
        return dict(line.strip().split("=", 1) for line in f if "=" in line and not line.startswith("#"))


def install(build_dir, root):
    prefix = os.path.join(root, "prefix")
    result = run(["cmake", "--install", build_dir, "--prefix", prefix], capture_output=True, text=True)
    check(result.returncode == 0, "cmake --install " + result.stderr[-2000:])
    unit = unit_settings(os.path.join(prefix, "lib", "systemd", "system", "frostknight-server.service"))
    check(unit.get("ExecStart", "").startswith(os.path.join(prefix, "bin", "frostknight-server") + " "),
          "service runs the installed server: " + unit.get("ExecStart", ""))
    return prefix, os.path.join(prefix, "etc")


def package(build_dir, root):
    out = os.path.join(root, "cpack")
    result = run(["cpack", "-G", "DEB", "--config", os.path.join(build_dir, "CPackConfig.cmake"), "-B", out],
                 capture_output=True, text=True)
    check(result.returncode == 0, "cpack -G DEB " + (result.stdout + result.stderr)[-3000:])
    debs = sorted(f for f in os.listdir(out) if f.endswith(".deb")) if os.path.isdir(out) else []
    names = {}
    for deb in debs:
        path = os.path.join(out, deb)
        fields = subprocess.run(["dpkg-deb", "-f", path, "Package", "Depends", "Recommends"],
                                capture_output=True, text=True).stdout
        info = dict(line.split(": ", 1) for line in fields.splitlines() if ": " in line)
        names[info.get("Package")] = (path, info)
    check(sorted(names) == ["frostknight", "frostknight-server"], "two packages: %s" % debs)

    game = names.get("frostknight", ("", {}))[1].get("Depends", "")
    server = names.get("frostknight-server", ("", {}))[1].get("Depends", "")
    for needed in ("libsdl2-2.0-0", "libsdl2-ttf-2.0-0", "libsdl2-image-2.0-0", "libsdl2-mixer-2.0-0",
                   "libcurl4", "libsqlite3-0", "fonts-noto-cjk"):
        check(needed in game, "frostknight depends on " + needed)
    for needed in ("libsqlite3-0", "libcpp-httplib0.11", "adduser"):
        check(needed in server, "frostknight-server depends on " + needed)
    for unwanted in ("libsdl2", "fonts-noto-cjk"):
        check(unwanted not in server, "frostknight-server does not depend on " + unwanted)
    check("frostknight-server" in names.get("frostknight", ("", {}))[1].get("Recommends", ""),
          "frostknight recommends frostknight-server")

    tree = os.path.join(root, "unpacked")
    for name, (path, _) in sorted(names.items()):
        check(run(["dpkg-deb", "-x", path, tree]).returncode == 0, "dpkg-deb -x " + os.path.basename(path))
    if "frostknight-server" in names:
        control = os.path.join(root, "control-server")
        run(["dpkg-deb", "-e", names["frostknight-server"][0], control])
        for script in ("postinst", "prerm", "postrm"):
            check(os.access(os.path.join(control, script), os.X_OK), "frostknight-server has " + script)
        conffiles = open(os.path.join(control, "conffiles")).read() if os.path.exists(
            os.path.join(control, "conffiles")) else ""
        check("/etc/default/frostknight-server" in conffiles, "the environment file is a conffile")
        unit_file = os.path.join(tree, "usr", "lib", "systemd", "system", "frostknight-server.service")
        unit = unit_settings(unit_file) if os.path.exists(unit_file) else {}
        check(unit.get("ExecStart", "").startswith("/usr/bin/frostknight-server "),
              "packaged service runs /usr/bin/frostknight-server")
        check(unit.get("EnvironmentFile") == "-/etc/default/frostknight-server",
              "packaged service reads /etc/default/frostknight-server")
        check(unit.get("User") == "frostknight" and unit.get("StateDirectory") == "frostknight-server" and
              unit.get("Restart") == "on-failure", "packaged service: own user, data folder, restart on failure")
    return os.path.join(tree, "usr"), os.path.join(tree, "etc")


def check_metadata(build_dir, source_dir):
    packaging = os.path.join(source_dir, "packaging")
    result = run(["desktop-file-validate", os.path.join(packaging, "frostknight.desktop")],
                 capture_output=True, text=True)
    check(result.returncode == 0 and result.stdout.strip() == "", "desktop entry validates " + result.stdout)
    # The component id is the desktop file's name, "frostknight", rather than a reverse domain name.
    result = run(["appstreamcli", "validate", "--no-net", "--override=cid-desktopapp-is-not-rdns=info",
                  os.path.join(build_dir, "packaging", "frostknight.metainfo.xml")], capture_output=True, text=True)
    check(result.returncode == 0, "AppStream metadata validates " + result.stdout + result.stderr)
    icon = os.path.join(packaging, "frostknight.svg")
    result = run(["xmllint", "--noout", icon], capture_output=True, text=True)
    with open(icon, encoding="utf-8") as f:
        text = f.read()
    check(result.returncode == 0 and 'viewBox="0 0 256 256"' in text, "icon is square SVG " + result.stderr)


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("install", "package", "metadata"):
        print(__doc__)
        return 2
    mode, build_dir, source_dir = sys.argv[1], os.path.realpath(sys.argv[2]), os.path.realpath(sys.argv[3])
    if mode == "metadata":
        check_metadata(build_dir, source_dir)
        print("%d failure(s)" % len(failures))
        return 1 if failures else 0
    root = tempfile.mkdtemp(prefix="fk-%s-" % mode)
    try:
        for inside in (source_dir, build_dir):
            if os.path.realpath(root).startswith(inside + os.sep):
                print("the temporary folder %s lies inside %s: set TMPDIR elsewhere" % (root, inside))
                return 2
        prefix, etc_dir = (install if mode == "install" else package)(build_dir, root)
        if not failures:
            check_layout(prefix, etc_dir)
            machine = Machine(root, source_dir, build_dir, strace_works())
            check_game(machine, prefix)
            check_sim(machine, prefix)
            check_server(machine, prefix)
            machine.check_traces()
    finally:
        if failures and os.environ.get("FK_KEEP_INSTALL_TEST"):
            print("left for a look: " + root)
        else:
            shutil.rmtree(root, ignore_errors=True)
    print("%d failure(s)" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
