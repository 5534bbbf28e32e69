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
import ssl
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ftps_server import make_certificate  # noqa: E402


def serve(conn, context, data_port):
    try:
        conn.sendall(b"220 Ready.\r\n")
        plain = conn.makefile("rb")
        line = plain.readline()
        if not line.upper().startswith(b"AUTH"):
            return
        conn.sendall(b"234 AUTH TLS successful.\r\n")
        tls = context.wrap_socket(conn, server_side=True)
        lines = tls.makefile("rb")
        replies = {
            b"USER": b"331 Username ok, send password.",
            b"PASS": b"230 Login successful.",
            b"PBSZ": b"200 PBSZ=0 successful.",
            b"PROT": b"200 Protection set to Private",
            b"PWD": b'257 "/" is the current directory.',
            b"TYPE": b"200 Type set to: Binary.",
            b"EPSV": b"229 Entering extended passive mode (|||%d|)." % data_port,
            b"PASV": b"227 Entering passive mode (127,0,0,1,%d,%d)." % (data_port >> 8, data_port & 255),
            b"QUIT": b"221 Goodbye.",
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
    certdir = sys.argv[1]
    cert_path, key_path = make_certificate(certdir)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert_path, key_path)
    data = socket.socket()
    data.bind(("127.0.0.1", 0))
    data.listen(0)
    filler = socket.create_connection(data.getsockname())  # noqa: F841 (holds the one place)
    control = socket.socket()
    control.bind(("127.0.0.1", 0))
    control.listen(8)
    print(control.getsockname()[1], flush=True)
    while True:
        conn, _ = control.accept()
        threading.Thread(target=serve, args=(conn, context, data.getsockname()[1]), daemon=True).start()


if __name__ == "__main__":
    main()
