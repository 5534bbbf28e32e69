#!/usr/bin/python3
# An FTP server with explicit TLS that names another host in its passive
# reply: it refuses EPSV, and its PASV reply names 127.0.0.2 (no one
# listens there) with the port of its own data address on 127.0.0.1. An
# upload whose data connection goes to the server it logged in to is
# stored and answered with 226; one that went to the host the reply named
# is refused there. The certificate is made for 127.0.0.1 in CERTDIR; the
# port the OS picks is printed on a line of its own.
#
# usage: ftps_foreign_pasv.py CERTDIR
import os
import socket
import ssl
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ftps_stand_in import LOGIN_REPLIES, accept_tls_login, serve_connections, tls_context  # noqa: E402


def serve(conn, context):
    data = socket.socket()
    data.bind(("127.0.0.1", 0))
    data.listen(1)
    port = data.getsockname()[1]
    try:
        login = accept_tls_login(conn, context)
        if not login:
            return
        tls, lines = login
        replies = {
            **LOGIN_REPLIES,
            b"EPSV": b"500 EPSV not understood.",
            b"PASV": b"227 Entering passive mode (127,0,0,2,%d,%d)." % (port >> 8, port & 255),
        }
        while True:
            line = lines.readline()
            if not line:
                return
            verb = line.split(b" ")[0].strip().upper()
            if verb == b"STOR":
                tls.sendall(b"150 File status okay. About to open data connection.\r\n")
                data.settimeout(30)
                peer, _ = data.accept()
                stream = context.wrap_socket(peer, server_side=True)
                got = b""
                while True:
                    try:
                        chunk = stream.recv(65536)
                    except (OSError, ssl.SSLError):
                        chunk = b""  # an end without TLS's own goodbye
                    if not chunk:
                        break
                    got += chunk
                peer.close()
                tls.sendall(b"226 Transfer complete, %d bytes.\r\n" % len(got))
                continue
            tls.sendall(replies.get(verb, b"200 OK.") + b"\r\n")
            if verb == b"QUIT":
                return
    except (OSError, ssl.SSLError):
        pass
    finally:
        data.close()


def main():
    context = tls_context(sys.argv[1])
    serve_connections(lambda conn: serve(conn, context))


if __name__ == "__main__":
    main()
