#!/usr/bin/env python3
"""A real trace in headless Chromium: kvxscan writes a trace that names
trace.xslt by its file:// URI; the browser applies it to the trace itself
(the page's tables are in the DOM), and renders the page kvxtrace writes
(a screenshot shows the tables: header cells and their borders).

usage: browser_page_test.py KVXSCAN KVXTRACE TRACE_XSLT
Skips (exit 77) when chromium is not installed."""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

SKIP = 77
HEADER = (0xE4, 0xE8, 0xEF)  # th background in trace.xslt
BORDER = (0xBB, 0xBB, 0xBB)  # cell borders


def pixels(png_path):
    """Decodes an 8-bit RGB or RGBA PNG; yields (r, g, b) per pixel."""
    data = open(png_path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, color = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and color in (2, 6), f"PNG depth {depth} color type {color}"
            channels = 3 if color == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    previous = bytearray(stride)
    for row in range(height):
        start = row * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            upleft = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - upleft
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - upleft)
                pred = left if pa <= pb and pa <= pc else (up if pb <= pc else upleft)
                line[i] = (line[i] + pred) & 0xFF
        previous = line
        for x in range(width):
            yield tuple(line[x * channels:x * channels + 3])


def chromium(*args):
    return subprocess.run(["chromium", "--headless", "--no-sandbox", "--disable-gpu", *args],
                          capture_output=True, text=True, timeout=120)


def main():
    kvxscan, kvxtrace, xslt = sys.argv[1:4]
    if shutil.which("chromium") is None:
        print("chromium is not installed")
        return SKIP
    work = tempfile.mkdtemp(prefix="kvx-browser-test-")
    try:
        trace = os.path.join(work, "scan.xml")
        options = f"DriverSetup=Trace=true, TraceTransform={os.path.abspath(xslt)}, TraceName={work}/scan"
        subprocess.run([kvxscan, "--option-string", options, "--channels", "1-3", "--scans", "2",
                        "--interval", "0.05"], check=True, capture_output=True, timeout=120)
        calls = open(trace, encoding="utf-8").read().count("<Method ")
        assert calls > 5, f"only {calls} records"

        # The browser applies the style sheet the trace names.
        dom = chromium("--allow-file-access-from-files", "--dump-dom", "file://" + trace).stdout
        assert 'id="calls"' in dom and 'id="totals"' in dom, dom[:500]
        assert f"{calls} calls, 0 failed." in dom, dom[:500]

        # The standalone page renders with its tables.
        page = os.path.join(work, "scan.html")
        subprocess.run([kvxtrace, trace, page], check=True, capture_output=True, timeout=120)
        shot = os.path.join(work, "shot.png")
        chromium(f"--screenshot={shot}", "--window-size=1000,700", "file://" + page)
        counts = {HEADER: 0, BORDER: 0}
        for rgb in pixels(shot):
            if rgb in counts:
                counts[rgb] += 1
        assert counts[HEADER] > 2000, f"header cells: {counts[HEADER]} pixels"
        assert counts[BORDER] > 1000, f"cell borders: {counts[BORDER]} pixels"
        print(f"{calls} calls; header {counts[HEADER]} px, borders {counts[BORDER]} px")
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
