#!/usr/bin/env python3
"""Whole-process timings of `maploom studio` over 127.0.0.1, as a browser sees them.

    bench/studio_timings.py BUILD/maploom [--grids 10000,100000,1000000] [--slow 64]

For each grid of the given triangle counts (bench/make_grid_obj.py, in a temporary folder):
the time and size of GET /api/scene and /api/scene.bin (sent with Accept-Encoding: gzip,
deflate, br, as Chromium sends it), and the studio's resident memory (VmRSS, VmHWM) once the
scene is loaded and a pick has drawn the image. Then, on the smallest grid, with SLOW
connections each sending one header line every 0.5 s: the worst and median answer times of
the page, the image and the event stream's first event. Every studio started here is
stopped here; every wait is bounded.
"""
import argparse
import http.client
import json
import os
import re
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def start_studio(maploom, scene):
    started = time.perf_counter()
    proc = subprocess.Popen([maploom, "studio", scene, "--no-browser"], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True)
    deadline = time.time() + 120
    line = ""
    while time.time() < deadline:
        line = proc.stdout.readline()
        m = re.search(r"http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]+)", line)
        if m:
            start_studio.seconds = time.perf_counter() - started
            return proc, int(m.group(1)), m.group(2)
        if proc.poll() is not None:
            break
    proc.kill()
    raise SystemExit(f"the studio did not start on {scene}: {line}")


def request(port, token, method, path, body=None, session="", encoding="gzip, deflate, br"):
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
    headers = {"X-Maploom-Token": token, "Accept-Encoding": encoding, "Content-Type": "application/json"}
    if session:
        headers["X-Maploom-Session"] = session
    start = time.perf_counter()
    conn.request(method, path, body=json.dumps(body) if body is not None else None, headers=headers)
    response = conn.getresponse()
    data = response.read()
    elapsed = time.perf_counter() - start
    conn.close()
    return response.status, data, elapsed, response.getheader("Content-Encoding") or "identity"


class Session:
    """The one browser session: the event stream held open, its id read."""

    def __init__(self, port, token):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=30)
        start = time.perf_counter()
        self.sock.sendall(f"GET /api/events?token={token} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n\r\n".encode())
        text = b""
        while b"event: session" not in text or b"\n\n" not in text.split(b"event: session", 1)[1]:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise SystemExit("the event stream ended")
            text += chunk
        self.first_event = time.perf_counter() - start
        self.id = re.search(rb'"id":"([0-9a-f]+)"', text).group(1).decode()

    def close(self):
        self.sock.close()


def memory(pid):
    fields = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, value = line.partition(":")
            if key in ("VmRSS", "VmHWM"):
                fields[key] = int(value.split()[0]) // 1024
    return fields


def pick_first_node(port, token):
    session = Session(port, token)
    request(port, token, "POST", "/api/action", {"page": 0, "id": 1002, "action": "click"}, session.id, "identity")
    status, data, _, _ = request(port, token, "POST", "/api/viewport/pick-node", {"node": 0}, session.id, "identity")
    session.close()
    return status == 200 and json.loads(data).get("picked")


def scene_figures(maploom, folder, triangles):
    columns = 1000 if triangles >= 1000000 else 250 if triangles >= 100000 else 100
    rows = triangles // (2 * columns)
    obj = os.path.join(folder, f"grid{triangles}.obj")
    subprocess.run([sys.executable, os.path.join(HERE, "make_grid_obj.py"), obj, "--columns", str(columns),
                    "--rows", str(rows)], check=True)
    proc, port, token = start_studio(maploom, obj)
    try:
        _, index, t_index, enc_index = request(port, token, "GET", "/api/scene")
        _, binary, t_binary, enc_binary = request(port, token, "GET", "/api/scene.bin")
        picked = pick_first_node(port, token)
        mem = memory(proc.pid)
        ready = start_studio.seconds
        print(f"{2 * columns * rows:>8} triangles: ready in {ready:.2f} s; /api/scene {len(index):>7} B {enc_index:>8} {t_index * 1000:6.1f} ms;"
              f" /api/scene.bin {len(binary):>9} B {enc_binary:>8} {t_binary * 1000:6.1f} ms;"
              f" together {(t_index + t_binary) * 1000:6.1f} ms; picked {bool(picked)};"
              f" studio VmRSS {mem['VmRSS']} MB, VmHWM {mem['VmHWM']} MB")
    finally:
        proc.terminate()
        proc.wait(timeout=30)
    return obj


def slow_figures(maploom, scene, slow_count):
    proc, port, token = start_studio(maploom, scene)
    try:
        pick_first_node(port, token)
        time.sleep(1.5)  # the pick's stream is seen closed at its next ping
        stop = threading.Event()
        socks = []
        for _ in range(slow_count):
            s = socket.create_connection(("127.0.0.1", port), timeout=10)
            s.sendall(b"GET / HTTP/1.1\r\n")
            socks.append(s)

        def dribble():
            n = 0
            while not stop.wait(0.5):
                n += 1
                for s in socks:
                    try:
                        s.sendall(f"X-Slow: {n}\r\n".encode())
                    except OSError:
                        pass

        thread = threading.Thread(target=dribble)
        thread.start()
        pages, images = [], []
        for _ in range(20):
            pages.append(request(port, token, "GET", "/")[2])
            images.append(request(port, token, "GET", "/api/image.png")[2])
        events = Session(port, token)
        first_event = events.first_event
        events.close()
        stop.set()
        thread.join()
        for s in socks:
            s.close()
        ms = lambda xs: f"median {statistics.median(xs) * 1000:.1f} ms, worst {max(xs) * 1000:.1f} ms"
        print(f"with {slow_count} slow connections: page {ms(pages)}; image {ms(images)};"
              f" event stream's first event {first_event * 1000:.1f} ms")
    finally:
        proc.terminate()
        proc.wait(timeout=30)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("maploom")
    parser.add_argument("--grids", default="10000,100000,1000000")
    parser.add_argument("--slow", type=int, default=64)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        scenes = [scene_figures(args.maploom, folder, int(n)) for n in args.grids.split(",")]
        slow_figures(args.maploom, scenes[0], args.slow)


if __name__ == "__main__":
    main()
