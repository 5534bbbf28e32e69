# What the FTP stand-in servers with explicit TLS share: a server context
# with a certificate for 127.0.0.1, the greeting and the TLS upgrade of the
# control connection, the replies to a login and to the commands before a
# transfer, and a listening port the OS picks, printed on a line of its own.
import os
import socket
import ssl
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ftps_server import make_certificate  # noqa: E402

# The replies to a login over TLS and to the commands before a transfer;
# a stand-in adds its own passive replies.
LOGIN_REPLIES = {
    b"USER": b"331 Username ok, send password.",
    b"PASS": b"230 Login successful.",
    b"PBSZ": b"200 PBSZ=0 successful.",
    b"PROT": b"200 Protection set to Private",
    b"PWD": b'257 "/" is the current directory.',
    b"TYPE": b"200 Type set to: Binary.",
    b"QUIT": b"221 Goodbye.",
}


def tls_context(certdir):
    """A server context whose certificate, for 127.0.0.1, is made in certdir."""
    cert_path, key_path = make_certificate(certdir)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert_path, key_path)
    return context


def accept_tls_login(conn, context):
    """Greets the client and takes its AUTH TLS: the control connection under
    TLS and a reader of its lines, or None for a client that asks no TLS."""
    conn.sendall(b"220 Ready.\r\n")
    line = conn.makefile("rb").readline()
    if not line.upper().startswith(b"AUTH"):
        return None
    conn.sendall(b"234 AUTH TLS successful.\r\n")
    tls = context.wrap_socket(conn, server_side=True)
    return tls, tls.makefile("rb")


def serve_connections(serve):
    """Listens on a port of 127.0.0.1 the OS picks, prints it on a line of
    its own and calls serve(conn) for each connection, on a thread of its own."""
    control = socket.socket()
    control.bind(("127.0.0.1", 0))
    control.listen(8)
    print(control.getsockname()[1], flush=True)
    while True:
        conn, _ = control.accept()
        threading.Thread(target=serve, args=(conn,), daemon=True).start()
