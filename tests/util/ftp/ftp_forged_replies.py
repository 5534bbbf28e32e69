#!/usr/bin/python3
# An FTP server whose replies carry what a hostile or broken server may put
# in a reply line: it greets the client and refuses the TLS it asks for
# with one line that holds a carriage return, an escape sequence and a few
# kilobytes of text, then closes. The port the OS picks is printed on a
# line of its own.
#
# usage: ftp_forged_replies.py
import socket
import threading

REFUSAL = (b"534 refused\r[Error] a forged entry \x1b[31mred\x1b[0m " + b"x" * 6000 + b" end of the line\r\n")


def serve(conn):
    try:
        conn.sendall(b"220 Ready.\r\n")
        lines = conn.makefile("rb")
        while True:
            line = lines.readline()
            if not line:
                return
            if line.upper().startswith(b"AUTH"):
                conn.sendall(REFUSAL)
            elif line.upper().startswith(b"QUIT"):
                conn.sendall(b"221 Goodbye.\r\n")
                return
            else:
                conn.sendall(b"530 Please login with USER and PASS.\r\n")
    except OSError:
        pass
    finally:
        conn.close()


def main():
    control = socket.socket()
    control.bind(("127.0.0.1", 0))
    control.listen(8)
    print(control.getsockname()[1], flush=True)
    while True:
        conn, _ = control.accept()
        threading.Thread(target=serve, args=(conn,), daemon=True).start()


if __name__ == "__main__":
    main()
