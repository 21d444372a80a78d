#!/usr/bin/env python3
"""An RFC 3161 time-stamping server on 127.0.0.1 for the release tests.

Each POSTed time-stamp query goes to `openssl ts -reply` with the TSA set up in
CONFIG, and its reply goes back. The server listens on a free port, which it writes
into PORT_FILE once it accepts connections, and ends by itself after SECONDS or
REQUESTS queries, whichever comes first, so that a test that dies cannot leave it behind
for long.

Usage: tsa_server.py CONFIG PORT_FILE SECONDS REQUESTS
"""

import http.server
import os
import subprocess
import sys
import tempfile
import time


def main():
    config, port_file = sys.argv[1], sys.argv[2]
    seconds, requests = float(sys.argv[3]), int(sys.argv[4])

    answered = [0]

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            answered[0] += 1
            query = self.rfile.read(int(self.headers.get("Content-Length", "0")))
            with tempfile.TemporaryDirectory() as scratch:
                query_file = os.path.join(scratch, "query.tsq")
                reply_file = os.path.join(scratch, "reply.tsr")
                with open(query_file, "wb") as out:
                    out.write(query)
                made = subprocess.run(
                    ["openssl", "ts", "-reply", "-config", config,
                     "-queryfile", query_file, "-out", reply_file],
                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=False)
                if made.returncode != 0:
                    self.send_error(500, "openssl ts -reply failed")
                    sys.stderr.write(made.stderr.decode(errors="replace"))
                    return
                with open(reply_file, "rb") as reply:
                    body = reply.read()
            self.send_response(200)
            self.send_header("Content-Type", "application/timestamp-reply")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, format, *args):  # pylint: disable=redefined-builtin
            sys.stderr.write("tsa_server: " + (format % args) + "\n")

    server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
    # Written whole under another name, so that the test never reads half a number.
    with open(port_file + ".partial", "w", encoding="ascii") as out:
        out.write(f"{server.server_address[1]}\n")
    os.replace(port_file + ".partial", port_file)

    # handle_request also returns when no request came within the timeout, so that the
    # deadline is looked at now and then.
    deadline = time.monotonic() + seconds
    server.timeout = 0.5
    while answered[0] < requests and time.monotonic() < deadline:
        server.handle_request()
    server.server_close()


if __name__ == "__main__":
    main()
