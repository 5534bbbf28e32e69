#!/usr/bin/python3
# An FTP server with explicit TLS for the FTP tool's tests (Debian's
# pyftpdlib with pyOpenSSL). It makes a self-signed certificate for
# 127.0.0.1 in CERTDIR, serves ROOT to one account on a port the OS picks,
# prints that port on a line of its own and serves until it is stopped.
# TLS is required on the control and the data connections. The server is
# pyftpdlib's own TLS handler as it ships, configured through its
# attributes only, so that the client meets what a stock server does.
#
# usage: ftps_server.py ROOT CERTDIR USER PASSWORD
import logging
import os
import sys

from OpenSSL import crypto
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer


def make_certificate(folder):
    key = crypto.PKey()
    key.generate_key(crypto.TYPE_RSA, 2048)
    cert = crypto.X509()
    cert.set_version(2)
    cert.get_subject().CN = "127.0.0.1"
    cert.set_serial_number(1)
    cert.gmtime_adj_notBefore(-60)
    cert.gmtime_adj_notAfter(24 * 3600)
    cert.set_issuer(cert.get_subject())
    cert.set_pubkey(key)
    cert.add_extensions([
        crypto.X509Extension(b"subjectAltName", False, b"IP:127.0.0.1"),
        crypto.X509Extension(b"basicConstraints", True, b"CA:TRUE"),
    ])
    cert.sign(key, "sha256")
    cert_path = os.path.join(folder, "cert.pem")
    key_path = os.path.join(folder, "key.pem")
    with open(cert_path, "wb") as f:
        f.write(crypto.dump_certificate(crypto.FILETYPE_PEM, cert))
    with open(key_path, "wb") as f:
        f.write(crypto.dump_privatekey(crypto.FILETYPE_PEM, key))
    return cert_path, key_path


def main():
    # Only failures: the tests read nothing else, and a full pipe would stall it.
    logging.basicConfig(level=logging.ERROR)
    root, certdir, user, password = sys.argv[1:5]
    cert_path, key_path = make_certificate(certdir)
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmwMT")
    handler = TLS_FTPHandler
    handler.certfile = cert_path
    handler.keyfile = key_path
    handler.authorizer = authorizer
    handler.tls_control_required = True
    handler.tls_data_required = True
    handler.auth_failed_timeout = 0  # a refused login answers at once
    server = FTPServer(("127.0.0.1", 0), handler)
    print(server.address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
