"""A real FTP server on a free loopback port for the FTP client's tests (pyftpdlib).

Prints the port on the first line of standard output once it listens, then serves until it is
killed. Every user and the anonymous login may read, write, rename and delete under the root.
"""
import argparse
import logging
import warnings

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer

ALL_RIGHTS = "elradfmwMT"


def handler_class(args):
    base = FTPHandler
    if args.tls:
        from pyftpdlib.handlers import TLS_FTPHandler
        base = TLS_FTPHandler

    class Handler(base):
        pass

    authorizer = DummyAuthorizer()
    for user in args.user:
        name, password = user.split(":", 1)
        authorizer.add_user(name, password, args.root, perm=ALL_RIGHTS)
    if args.anonymous:
        authorizer.add_anonymous(args.root, perm=ALL_RIGHTS)
    Handler.authorizer = authorizer
    Handler.auth_failed_timeout = 0.1
    dropped = set(args.drop)
    Handler.proto_cmds = {k: v for k, v in base.proto_cmds.items() if k not in dropped}
    if args.rate:
        class Slow(ThrottledDTPHandler):
            read_limit = args.rate
            write_limit = args.rate
        Handler.dtp_handler = Slow
    if args.tls:
        Handler.certfile = args.tls
        Handler.tls_control_required = True
        Handler.tls_data_required = True
    return Handler


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", action="append", default=[], help="NAME:PASSWORD")
    parser.add_argument("--anonymous", action="store_true")
    parser.add_argument("--drop", action="append", default=[], help="a command the server lacks")
    parser.add_argument("--rate", type=int, default=0, help="bytes per second on data links")
    parser.add_argument("--tls", default="", help="PEM file with certificate and key")
    args = parser.parse_args()
    logging.basicConfig(level=logging.CRITICAL)
    warnings.simplefilter("ignore")  # the anonymous login may write, on purpose
    server = FTPServer(("127.0.0.1", 0), handler_class(args))
    print(server.socket.getsockname()[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
