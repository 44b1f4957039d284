#!/usr/bin/env python3
"""The deployment of docs/server.md end to end, on loopback: a throwaway PostgreSQL cluster, two
frostknight-server instances sharing it, and nginx in front of them with deploy/nginx/frostknight.conf
(its HTTP and HTTPS listeners, the latter with a throwaway certificate authority and server
certificate made here with openssl).

The real game (GAME_PROGRAM, headless, --agree-privacy, tests/deploy/game-through-nginx.script) runs
its start-up (probes, time, server configuration, the upload of its player) and its leaderboard
request through nginx; nginx's access log shows its requests reached the instances, and both
instances, asked directly, hold the game's upload. The test's own client adds the checks the game
cannot make: an upload through one instance read from the other within a second, the signed requests
over HTTPS with certificate checks, nginx's refusals. Everything is started and stopped here. Exit 77
(skipped) when nginx or PostgreSQL is not installed.

    deploy_test.py SERVER_PROGRAM SOURCE_DIR [GAME_PROGRAM]
"""
import hashlib
import http.client
import json
import os
import shutil
import signal
import socket
import ssl
import subprocess
import sys
import tempfile
import time
import urllib.parse

KEY = "0F1E2D3C4B5A69788796A5B4C3D2E1F0"
SKIP = 77


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def md5(text):
    return hashlib.md5(text.encode("utf-8")).hexdigest().upper()


def signed_form(request_type, message):
    fields = [("requestType", str(request_type)), ("version", "3"), ("data", json.dumps(message, ensure_ascii=False))]
    check = md5("".join(name + value + KEY for name, value in fields))
    return urllib.parse.urlencode(fields + [("check", check)])


def checked_data(body):
    """The data of a signed answer, or None when it is not one."""
    pairs = dict(piece.split("=", 1) for piece in body.split("&") if "=" in piece)
    if "data" not in pairs or "check" not in pairs or md5(pairs["data"] + KEY) != pairs["check"]:
        return None
    return json.loads(pairs["data"])


def request(port, method, path, body=None, headers=None, tls=None):
    """One request; with `tls` (an ssl.SSLContext) over HTTPS."""
    if tls is None:
        connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    else:
        connection = http.client.HTTPSConnection("127.0.0.1", port, timeout=10, context=tls)
    try:
        all_headers = {"Content-Type": "application/x-www-form-urlencoded"} if body is not None else {}
        all_headers.update(headers or {})
        connection.request(method, path, body=body.encode("utf-8") if body is not None else None, headers=all_headers)
        answer = connection.getresponse()
        return answer.status, answer.read().decode("utf-8")
    finally:
        connection.close()


def wait_for(port, what, process, seconds=15):
    until = time.monotonic() + seconds
    while time.monotonic() < until:
        if process is not None and process.poll() is not None:
            raise RuntimeError(f"{what} exited with {process.returncode}")
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1):
                return
        except OSError:
            time.sleep(0.05)
    raise RuntimeError(f"{what} did not start listening on {port}")


def make_certificates(folder):
    """A certificate authority and a server certificate for 127.0.0.1 and localhost, valid one day.
    Returns (authority, certificate, key) paths."""
    authority, authority_key = os.path.join(folder, "ca.pem"), os.path.join(folder, "ca-key.pem")
    certificate, key = os.path.join(folder, "server.pem"), os.path.join(folder, "server-key.pem")
    request_file, extensions = os.path.join(folder, "server.csr"), os.path.join(folder, "server.ext")
    with open(extensions, "w") as f:
        f.write("basicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                "extendedKeyUsage=serverAuth\nsubjectAltName=IP:127.0.0.1,DNS:localhost\n")
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes"]
    for command in (
            ["openssl", "req", "-x509", *ec, "-keyout", authority_key, "-out", authority, "-days", "1",
             "-subj", "/CN=frostknight deploy test authority", "-addext", "basicConstraints=critical,CA:TRUE",
             "-addext", "keyUsage=critical,keyCertSign,cRLSign"],
            ["openssl", "req", *ec, "-keyout", key, "-out", request_file, "-subj", "/CN=localhost"],
            ["openssl", "x509", "-req", "-in", request_file, "-CA", authority, "-CAkey", authority_key,
             "-CAcreateserial", "-days", "1", "-out", certificate, "-extfile", extensions]):
        made = subprocess.run(command, capture_output=True, text=True)
        if made.returncode != 0:
            raise RuntimeError("openssl failed: " + made.stderr)
    os.chmod(key, 0o644)  # nginx's workers (nobody under root) read it in this throwaway folder
    return authority, certificate, key


def tls_context(authority, version=None):
    """A client context that checks the certificate and the name against `authority` only."""
    context = ssl.create_default_context(cafile=authority)
    if version is not None:
        context.minimum_version = version
        context.maximum_version = version
    return context


class Failures:
    def __init__(self):
        self.count = 0

    def expect(self, condition, what):
        if not condition:
            self.count += 1
            print(f"FAILED: {what}", flush=True)
        else:
            print(f"ok: {what}", flush=True)


def run_game(game_program, work, front, instance_ports, failures):
    """The real game through nginx's HTTP listener: start-up, upload, leaderboard."""
    # A player far ahead of everybody, so that the game's leaderboard has a known first place.
    king = "A0B1C2D3E4F5A6B7C8D9E0F1A2B3C4D5"
    status, body = request(instance_ports[0], "POST", "/WebServer.aspx",
                           signed_form(0, {"userId": king, "nickname": "北境之王", "sumZhanLi": 2000000000,
                                           "battleZhanLi": 1000000000, "passLevel": 100000, "gold": 1}))
    failures.expect(status == 200 and checked_data(body) is not None, "the first place stored before the game starts")
    # Both instances show it (each refreshes within a second) before the game asks either.
    before = {}
    until = time.monotonic() + 1.0
    while time.monotonic() < until:
        for port in instance_ports:
            status, body = request(port, "POST", "/WebServer.aspx", signed_form(1, {"userId": king}))
            before[port] = checked_data(body) if status == 200 else None
        if all(b is not None and b["selfRank"] == 1 for b in before.values()) and before[instance_ports[0]] == before[instance_ports[1]]:
            break
        time.sleep(0.02)
    logged_before = os.path.getsize(os.path.join(work, "access.log"))

    game_dir, config_dir = os.path.join(work, "game"), os.path.join(work, "game-config")
    os.makedirs(config_dir)
    # The game's settings name the front door as its server (probes and time follow it to the
    # server's stand-ins, since it is a loopback address) and carry the message key.
    os.makedirs(os.path.join(config_dir, "frostknight"))
    with open(os.path.join(config_dir, "frostknight", "settings.json"), "w") as f:
        json.dump({"server": {"baseUrl": f"http://127.0.0.1:{front}/"}, "message": {"key": KEY}}, f)
    environment = dict(os.environ, XDG_CONFIG_HOME=config_dir, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "game-through-nginx.script")
    try:
        played = subprocess.run([game_program, "--headless", "--agree-privacy", "--data-dir", game_dir,
                                 "--script", script], env=environment, capture_output=True, text=True, timeout=180)
        code, output = played.returncode, played.stdout + played.stderr
    except subprocess.TimeoutExpired:
        code, output = None, "timed out"
    failures.expect(code == 0, f"the game's script through nginx (exit {code})")
    if code != 0:
        print(output[-3000:])
        log = os.path.join(game_dir, "frostknight.log")
        if os.path.exists(log):
            print("--- game log\n" + open(log, errors="replace").read()[-4000:])

    # Its requests reached the instances through nginx.
    with open(os.path.join(work, "access.log")) as f:
        f.seek(logged_before)
        lines = [line.split() for line in f.read().splitlines()]
    answered = [(method, path) for method, path, status, upstream, *rest in lines
                if status == "200" and upstream.startswith("127.0.0.1:")]
    failures.expect(any(path in ("/probe/china", "/probe/world") for _, path in answered),
                    "the game's network probe through nginx")
    failures.expect(("GET", "/timeservice/now.xml") in answered or ("GET", "/GetServerTime.aspx") in answered,
                    "the game's time request through nginx")
    failures.expect(("GET", "/ServerConfig.txt") in answered, "the game's server configuration through nginx")
    failures.expect(answered.count(("POST", "/WebServer.aspx")) >= 2,
                    "the game's upload and leaderboard request through nginx")

    # Its upload landed: each instance, asked directly, has one more player than before, and both
    # show the same new one.
    # (the instance that did not take the upload within its refresh interval, one second at most).
    def newcomers_at(port):
        status, body = request(port, "POST", "/WebServer.aspx", signed_form(1, {"userId": king}))
        after = checked_data(body) if status == 200 else None
        if before[port] is None or after is None:
            return None
        known = {item["nickname"] for item in before[port]["rankingDataItems"]}
        return [item["nickname"] for item in after["rankingDataItems"] if item["nickname"] not in known]

    until = time.monotonic() + 1.0
    while True:
        newcomers = [newcomers_at(port) for port in instance_ports]
        if (newcomers[0] and newcomers[0] == newcomers[1]) or time.monotonic() > until:
            break
        time.sleep(0.02)
    failures.expect(newcomers[0] is not None and len(newcomers[0]) == 1 and newcomers[0] == newcomers[1],
                    f"the game's upload is read back from both instances ({newcomers})")


def main():
    if len(sys.argv) not in (3, 4):
        print(__doc__)
        return 2
    server_program, source_dir = sys.argv[1], sys.argv[2]
    game_program = sys.argv[3] if len(sys.argv) == 4 else None
    nginx = shutil.which("nginx") or ("/usr/sbin/nginx" if os.access("/usr/sbin/nginx", os.X_OK) else None)
    if nginx is None:
        print("skipped: nginx is not installed (scripts/setup installs it)")
        return SKIP
    cluster_script = os.path.join(source_dir, "tests", "support", "pg-cluster.sh")
    site = open(os.path.join(source_dir, "deploy", "nginx", "frostknight.conf")).read()

    work = tempfile.mkdtemp(prefix="fk-deploy-")
    os.chmod(work, 0o755)
    cluster_dir = os.path.join(work, "pg")
    processes = []
    cluster_started = False
    failures = Failures()
    try:
        started = subprocess.run([cluster_script, "start", cluster_dir], capture_output=True, text=True)
        if started.returncode == SKIP:
            print("skipped: " + started.stderr.strip())
            return SKIP
        if started.returncode != 0:
            raise RuntimeError("cannot start PostgreSQL: " + started.stderr)
        cluster_started = True
        database = f"postgresql://fk@127.0.0.1:{int(started.stdout.strip())}/postgres"

        # Two instances on one database, trusting nginx's X-Real-IP.
        instance_ports = [free_port(), free_port()]
        instances = []
        for n, port in enumerate(instance_ports):
            data_dir = os.path.join(work, f"server{n}")
            os.makedirs(data_dir)
            with open(os.path.join(data_dir, "server-settings.json"), "w") as f:
                json.dump({"messageKey": KEY, "trustedProxies": ["127.0.0.1"], "threads": 2}, f)
            log = open(os.path.join(work, f"server{n}.log"), "w")
            process = subprocess.Popen([server_program, "--listen", f"127.0.0.1:{port}", "--data-dir", data_dir,
                                        "--db", database], stdout=log, stderr=subprocess.STDOUT)
            processes.append(process)
            instances.append(process)
            wait_for(port, f"server {n}", process)

        # nginx with the repository's site file, its ports and certificate moved to the test's.
        authority, certificate, key = make_certificates(work)
        front, secure = free_port(), free_port()
        for old, new in (("127.0.0.1:18081", f"127.0.0.1:{instance_ports[0]}"),
                         ("127.0.0.1:18082", f"127.0.0.1:{instance_ports[1]}"),
                         ("listen 80;", f"listen 127.0.0.1:{front};"),
                         ("listen 443 ssl;", f"listen 127.0.0.1:{secure} ssl;"),
                         ("/etc/frostknight/tls/fullchain.pem", certificate),
                         ("/etc/frostknight/tls/privkey.pem", key)):
            if old not in site:
                raise RuntimeError(f"the site file has no \"{old}\"")
            site = site.replace(old, new)
        with open(os.path.join(work, "frostknight.conf"), "w") as f:
            f.write(site)
        for folder in ("body", "proxy", "fastcgi", "uwsgi", "scgi"):
            os.makedirs(os.path.join(work, folder), mode=0o777)
            os.chmod(os.path.join(work, folder), 0o777)
        with open(os.path.join(work, "nginx.conf"), "w") as f:
            f.write(f"""worker_processes 1;
daemon off;
pid {work}/nginx.pid;
error_log {work}/nginx-error.log warn;
events {{ worker_connections 256; }}
http {{
    log_format requests '$request_method $uri $status $upstream_addr';
    access_log {work}/access.log requests;
    client_body_temp_path {work}/body;
    proxy_temp_path {work}/proxy;
    fastcgi_temp_path {work}/fastcgi;
    uwsgi_temp_path {work}/uwsgi;
    scgi_temp_path {work}/scgi;
    include {work}/frostknight.conf;
}}
""")
        nginx_process = subprocess.Popen([nginx, "-c", os.path.join(work, "nginx.conf"), "-p", work],
                                         stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
        processes.append(nginx_process)
        wait_for(front, "nginx", nginx_process)

        # The game's start-up through nginx: probes, time, server configuration.
        for path in ("/probe/china", "/probe/world"):
            status, body = request(front, "GET", path)
            failures.expect(status == 200 and body == "ok", f"start-up probe {path} through nginx")
        status, body = request(front, "GET", "/timeservice/now.xml")
        failures.expect(status == 200 and "<root><t>" in body, "time service stand-in through nginx")
        status, body = request(front, "GET", "/GetServerTime.aspx")
        failures.expect(status == 200 and body.startswith("t="), "server time through nginx")
        status, body = request(front, "GET", "/ServerConfig.txt")
        failures.expect(status == 200 and "antiAddictionChannelVersionDatas" in json.loads(body),
                        "server configuration through nginx")

        # Upload through the first instance, read the leaderboard from the second within a second.
        player = "0123456789ABCDEF0123456789ABCDEF"
        upload = {"userId": player, "nickname": "霜原白骑士", "sumZhanLi": 5000, "battleZhanLi": 3000,
                  "passLevel": 12, "gold": 7}
        status, body = request(instance_ports[0], "POST", "/WebServer.aspx", signed_form(0, upload))
        failures.expect(status == 200 and checked_data(body) == {"requestOrResponseType": -1},
                        "upload through the first instance")
        seen = None
        until = time.monotonic() + 1.0
        while time.monotonic() < until:
            status, body = request(instance_ports[1], "POST", "/WebServer.aspx", signed_form(1, {"userId": player}))
            seen = checked_data(body) if status == 200 else None
            if seen and seen["selfRank"] == 1:
                break
            time.sleep(0.02)
        failures.expect(seen is not None and seen["selfRank"] == 1 and
                        seen["rankingDataItems"][0]["nickname"] == "霜原白骑士",
                        "the second instance shows the upload within a second")

        # The signed requests through nginx.
        other = "FEDCBA9876543210FEDCBA9876543210"
        upload2 = dict(upload, userId=other, nickname="北境游侠", sumZhanLi=9000)
        status, body = request(front, "POST", "/WebServer.aspx", signed_form(0, upload2))
        failures.expect(status == 200 and checked_data(body) is not None, "upload through nginx")
        status, body = request(front, "POST", "/WebServer.aspx", signed_form(2, {"userId": player, "nickname": "新名字"}))
        renamed = checked_data(body) if status == 200 else None
        failures.expect(renamed is not None and any(i["nickname"] == "新名字" for i in renamed["rankingDataItems"]),
                        "nickname change through nginx answers with the leaderboard")
        agreed = False
        until = time.monotonic() + 1.0
        while time.monotonic() < until and not agreed:
            boards = []
            for port in instance_ports:
                status, body = request(port, "POST", "/WebServer.aspx", signed_form(1, {"userId": player}))
                boards.append(checked_data(body))
            agreed = boards[0] is not None and boards[0] == boards[1] and boards[0]["selfRank"] == 2
            if not agreed:
                time.sleep(0.02)
        failures.expect(agreed, "both instances answer the same leaderboard within a second")

        # Over HTTPS: the certificate is checked against the test's authority (and the name), TLS 1.2
        # and 1.3 are both served, and a client that does not know the authority is refused.
        for version, name in ((ssl.TLSVersion.TLSv1_2, "TLSv1.2"), (ssl.TLSVersion.TLSv1_3, "TLSv1.3")):
            try:
                with socket.create_connection(("127.0.0.1", secure), timeout=10) as raw:
                    with tls_context(authority, version).wrap_socket(raw, server_hostname="localhost") as tls:
                        negotiated = tls.version()
            except (OSError, ssl.SSLError) as error:
                negotiated = str(error)
            failures.expect(negotiated == name, f"HTTPS handshake with {name} (got {negotiated})")
        try:
            request(secure, "GET", "/probe/china", tls=ssl.create_default_context())
            unknown_refused = False
        except ssl.SSLCertVerificationError:
            unknown_refused = True
        failures.expect(unknown_refused, "a client without the test's authority refuses the certificate")
        secure_player = "00112233445566778899AABBCCDDEEFF"
        status, body = request(secure, "POST", "/WebServer.aspx", tls=tls_context(authority),
                               body=signed_form(0, dict(upload, userId=secure_player, nickname="南岭剑客",
                                                        sumZhanLi=7000)))
        failures.expect(status == 200 and checked_data(body) == {"requestOrResponseType": -1}, "upload over HTTPS")
        if shutil.which("curl"):
            # curl is libcurl over OpenSSL, the game's own HTTP stack. nginx may pass it to the
            # instance that did not take the upload: that one shows it within a second.
            until = time.monotonic() + 1.0
            while True:
                fetched = subprocess.run(["curl", "-sS", "--fail", "--cacert", authority, "--tlsv1.2",
                                          "-H", "Content-Type: application/x-www-form-urlencoded",
                                          "--data-binary", signed_form(1, {"userId": secure_player}),
                                          f"https://localhost:{secure}/WebServer.aspx"],
                                         capture_output=True, text=True, timeout=30)
                board = checked_data(fetched.stdout) if fetched.returncode == 0 else None
                shown = board is not None and board["selfRank"] >= 1 and any(
                    i["nickname"] == "南岭剑客" for i in board["rankingDataItems"])
                if shown or time.monotonic() > until:
                    break
                time.sleep(0.02)
            failures.expect(shown, f"leaderboard over HTTPS with curl --cacert ({fetched.stderr.strip()})")

        if game_program:
            run_game(game_program, work, front, instance_ports, failures)

        # nginx's own bounds in front of the instances.
        status, body = request(front, "POST", "/WebServer.aspx", "x" * 10, {"Content-Encoding": "gzip"})
        failures.expect(status == 415, "a compressed body is refused at nginx")
        status, body = request(front, "POST", "/WebServer.aspx", "requestType=1&version=3&check=0")
        failures.expect(status == 400 and body == "bad check", "a refusal of an instance passes through nginx")

        # Each instance stops at once on SIGTERM, with exit code 0.
        for n, process in enumerate(instances):
            process.send_signal(signal.SIGTERM)
            try:
                code = process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                code = None
            failures.expect(code == 0, f"server {n} stops on SIGTERM")
    except Exception as error:  # noqa: BLE001 -- report, then clean up
        failures.expect(False, f"deployment: {error}")
    finally:
        for process in processes:
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        if cluster_started:
            subprocess.run([cluster_script, "stop", cluster_dir], capture_output=True)
        if failures.count:
            for name in sorted(os.listdir(work)):
                if name.endswith(".log"):
                    print(f"--- {name}\n" + open(os.path.join(work, name), errors="replace").read()[-3000:])
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures.count else 0


if __name__ == "__main__":
    sys.exit(main())
