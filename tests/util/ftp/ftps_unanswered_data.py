#!/usr/bin/python3
# An FTP server with explicit TLS whose data address never takes a
# connection, as behind a firewall that drops it: it logs the client in,
# names a data port in its passive replies and then says nothing more. The
# port listens with room for one waiting connection, which the server takes
# itself, so a connection to it waits for the client's own time-out. The
# certificate is made for 127.0.0.1 in CERTDIR; the port the OS picks is
# printed on a line of its own.
#
# usage: ftps_unanswered_data.py CERTDIR
import os
import socket
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ftps_stand_in import LOGIN_REPLIES, accept_tls_login, serve_connections, tls_context  # noqa: E402


def serve(conn, context, data_port):
    try:
        login = accept_tls_login(conn, context)
        if not login:
            return
        tls, lines = login
        replies = {
            **LOGIN_REPLIES,
            b"EPSV": b"229 Entering extended passive mode (|||%d|)." % data_port,
            b"PASV": b"227 Entering passive mode (127,0,0,1,%d,%d)." % (data_port >> 8, data_port & 255),
        }
        while True:
            line = lines.readline()
            if not line:
                return
            verb = line.split(b" ")[0].strip().upper()
            if verb in (b"STOR", b"RETR"):
                continue  # the transfer waits for a data connection that never comes
            tls.sendall(replies.get(verb, b"200 OK.") + b"\r\n")
    except OSError:
        pass


def main():
    context = tls_context(sys.argv[1])
    data = socket.socket()
    data.bind(("127.0.0.1", 0))
    data.listen(0)
    filler = socket.create_connection(data.getsockname())  # noqa: F841 (holds the one place)
    serve_connections(lambda conn: serve(conn, context, data.getsockname()[1]))


if __name__ == "__main__":
    main()
