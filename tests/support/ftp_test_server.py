#!/usr/bin/python3
"""A local FTP server for the exchange tests (pyftpdlib), on 127.0.0.1 only.

Usage: ftp_test_server.py ROOT PORTFILE [--user U:P] [--reader U:P]
                          [--list-also NAME,...] [--lifetime SECONDS]

The port is chosen by the system (free at run time) and written to PORTFILE
once the server listens. --user may read and write under ROOT, --reader
only read (its puts are refused). --list-also puts names in front of every
name listing (names the server does not hold, or ones no file may have).
The server stops by itself after --lifetime seconds (default 120) or as soon
as the process that started it is gone.
"""

import argparse
import os
import sys
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    p = argparse.ArgumentParser()
    p.add_argument("root")
    p.add_argument("portfile")
    p.add_argument("--user", action="append", default=[])
    p.add_argument("--reader", action="append", default=[])
    p.add_argument("--list-also", default="")
    p.add_argument("--lifetime", type=float, default=120.0)
    a = p.parse_args()

    authorizer = DummyAuthorizer()
    for spec in a.user:
        name, password = spec.split(":", 1)
        authorizer.add_user(name, password, a.root, perm="elradfmwMT")
    for spec in a.reader:
        name, password = spec.split(":", 1)
        authorizer.add_user(name, password, a.root, perm="elr")

    extra = [n for n in a.list_also.split(",") if n]

    class ListingFS(AbstractedFS):
        def listdir(self, path):
            return extra + sorted(super().listdir(path))

    class Handler(FTPHandler):
        pass

    Handler.authorizer = authorizer
    Handler.abstracted_fs = ListingFS
    Handler.banner = "vantor test ftp"
    Handler.passive_ports = None
    Handler.auth_failed_timeout = 0

    import logging
    logging.basicConfig(level=logging.ERROR)

    server = FTPServer(("127.0.0.1", 0), Handler)
    port = server.socket.getsockname()[1]
    tmp = a.portfile + ".tmp"
    with open(tmp, "w") as f:
        f.write(str(port))
    os.replace(tmp, a.portfile)

    parent = os.getppid()
    end = time.monotonic() + a.lifetime
    try:
        while time.monotonic() < end and os.getppid() == parent:
            server.serve_forever(timeout=0.2, blocking=False)
    finally:
        server.close_all()
    return 0


if __name__ == "__main__":
    sys.exit(main())
