"""Two servers on loopback that agree to everything, so that the pool can hold live sockets and connections."""

import contextlib
import socket
import socketserver
import threading

DATA = b"HTTP/1.0 200 OK\r\nA: b\r\n\r\na\r\nb\n"
REPLIES = {"USER": 230, "PWD": 257, "MKD": 257, "CWD": 250, "CDUP": 250, "RMD": 250, "DELE": 250, "RNFR": 350,
           "RNTO": 250, "SYST": 215, "SIZE": 213, "MDTM": 213, "EPSV": 500, "QUIT": 221}
TRANSFERS = {"RETR", "STOR", "LIST", "NLST"}


def exchange_data(connection):
    with contextlib.suppress(OSError):
        connection.sendall(DATA)
        connection.shutdown(socket.SHUT_WR)
        while connection.recv(65536):
            pass


class DataHandler(socketserver.BaseRequestHandler):
    def handle(self):
        exchange_data(self.request)


class FtpHandler(socketserver.StreamRequestHandler):
    disable_nagle_algorithm = True
    client_port = None

    def reply(self, code, text='"20020102030405"'):
        self.wfile.write(f"{code} {text}\r\n".encode())

    def answer(self, verb, argument):
        if verb == "PASV":
            return self.reply(227, "(127,0,0,1,%d,%d)" % divmod(self.server.data_port, 256))
        if verb == "PORT":
            high, low = argument.split(",")[4:]
            self.client_port = int(high) * 256 + int(low)
        if verb not in TRANSFERS:
            return self.reply(REPLIES.get(verb, 200))
        self.reply(150)
        if self.client_port:
            with socket.socket() as connection:
                connection.connect(("127.0.0.1", self.client_port))
                exchange_data(connection)
            self.client_port = None
        self.reply(226)

    def handle(self):
        with contextlib.suppress(OSError):
            self.reply(220)
            for line in self.rfile:
                self.answer(*line.decode(errors="replace").strip().partition(" ")[::2])


def start_peers():
    """Returns the script that defines their ports."""
    data, ftp = (socketserver.ThreadingTCPServer(("127.0.0.1", 0), handler) for handler in (DataHandler, FtpHandler))
    ftp.data_port = data.server_address[1]
    for server in data, ftp:
        server.daemon_threads = True
        threading.Thread(target=server.serve_forever, daemon=True).start()
    return f'define("DATA_PORT", {ftp.data_port}); define("FTP_PORT", {ftp.server_address[1]});\n'
