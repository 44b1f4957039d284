#!/usr/bin/env python3
"""The deployment of docs/server.md end to end, on loopback: a throwaway PostgreSQL cluster, two
frostknight-server instances sharing it, and nginx in front of them with deploy/nginx/frostknight.conf.

Through nginx it runs the game's start-up requests (probes, time, server configuration) and its
signed requests; it uploads through one instance and reads the leaderboard from the other. Everything
is started and stopped here. Exit 77 (skipped) when nginx or PostgreSQL is not installed.

    deploy_test.py SERVER_PROGRAM SOURCE_DIR
"""
import hashlib
import http.client
import json
import os
import shutil
import signal
import socket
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


def request(port, method, path, body=None, headers=None):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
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


class Failures:
    def __init__(self):
        self.count = 0

    def expect(self, condition, what):
        if not condition:
            self.count += 1
            print(f"FAILED: {what}", flush=True)
        else:
            print(f"ok: {what}", flush=True)


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    server_program, source_dir = sys.argv[1], sys.argv[2]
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

        # nginx with the repository's site file, its ports moved to the test's.
        front = free_port()
        site = site.replace("127.0.0.1:18081", f"127.0.0.1:{instance_ports[0]}")
        site = site.replace("127.0.0.1:18082", f"127.0.0.1:{instance_ports[1]}")
        site = site.replace("listen 80;", f"listen 127.0.0.1:{front};")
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
    access_log off;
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
