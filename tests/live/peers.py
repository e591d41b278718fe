"""Peers on loopback for scripts to talk to: threads that follow a script, and a real FTP server."""

import contextlib
import logging
import socket
import threading
import warnings

from apache import PATIENCE
from script_host import ScriptTest


class PeerTest(ScriptTest):
    def serve(self, talk, family=socket.AF_INET, address=("127.0.0.1", 0)):
        """Has `talk` answer each connection, for as long as the other side listens. Returns the port."""
        listener = socket.create_server(address, family=family)
        self.addCleanup(listener.close)
        self.addCleanup(listener.shutdown, socket.SHUT_RDWR)

        def answer(connection):
            with connection, contextlib.suppress(ConnectionError):
                talk(connection)

        def accept():
            while True:
                try:
                    connection, _ = listener.accept()
                except OSError:
                    return
                threading.Thread(target=answer, args=[connection], daemon=True).start()

        threading.Thread(target=accept, daemon=True).start()
        return listener.getsockname()[1] if family == socket.AF_INET else 0

    def refusing_port(self):
        """A port that is taken, so that nobody can come to listen on it."""
        holder = self.enterContext(socket.socket())
        holder.bind(("127.0.0.1", 0))
        return holder.getsockname()[1]

    def serve_files_by_ftp(self):
        """Serves the new folder `self.remote` to "ann", password "p@ss+", and for reading to anybody."""
        with warnings.catch_warnings(action="ignore", category=DeprecationWarning):
            from pyftpdlib import authorizers, handlers, ioloop, servers

        logging.getLogger("pyftpdlib").addHandler(logging.NullHandler())
        self.remote = self.root / "remote"
        self.remote.mkdir()

        class Handler(handlers.FTPHandler):
            authorizer = authorizers.DummyAuthorizer()
            auth_failed_timeout = 0.001

        Handler.authorizer.add_user("ann", "p@ss+", str(self.remote), perm="elradfmwM")
        Handler.authorizer.add_anonymous(str(self.remote))
        server = servers.FTPServer(("127.0.0.1", 0), Handler, ioloop=ioloop.IOLoop())
        stopping = threading.Event()

        def run():
            while not stopping.is_set():
                server.ioloop.loop(timeout=0.02, blocking=False)
            server.close_all()

        thread = threading.Thread(target=run)
        thread.start()
        self.addCleanup(thread.join)
        self.addCleanup(stopping.set)
        return server.address[1]

    def serve_scripted_ftp(self, **answers):
        """Returns the port. `self.heard()` gives the commands of the next session to end."""
        sessions = []
        ended = threading.Semaphore(0)

        def talk(connection):
            session = ScriptedFtp(connection, answers)
            try:
                session.run()
            finally:
                sessions.append(session.commands)
                ended.release()

        def heard():
            self.assertTrue(ended.acquire(timeout=PATIENCE))
            return sessions.pop(0)

        self.heard = heard
        return self.serve(talk)


def wait_for_hang_up(connection):
    while connection.recv(65536):
        pass


class ScriptedFtp:
    """One session. The answer to a verb is a reply, a function of the session, or a list to take them from in turn."""

    def __init__(self, connection, answers):
        self.connection = connection
        self.commands = []
        self.listener = None
        self.client_port = None
        self.answers = {
            "greeting": "220 hello", "USER": "331 and?", "PASS": "230 in", "TYPE": "200 fine", "SIZE": "213 4",
            "PORT": ScriptedFtp.note_port, "PASV": ScriptedFtp.offer_port, "RETR": sends(b"data"),
            "EPSV": lambda session: session.say(f"229 go (|||{session.listen()}|)"), "QUIT": "221 bye",
        } | answers

    def run(self):
        self.answer("greeting")
        try:
            with self.connection.makefile("rb") as lines:
                for line in lines:
                    self.commands.append(line.decode("latin-1").removesuffix("\r\n"))
                    self.answer(self.commands[-1].split(" ")[0])
        finally:
            if self.listener:
                self.listener.close()

    def answer(self, verb):
        answer = self.answers.get(verb, "500 what?")
        if isinstance(answer, list):
            answer = answer.pop(0)
        if callable(answer):
            answer(self)
        else:
            self.say(answer)

    def say(self, reply):
        """A client that has left may have sent commands that are still to be read."""
        with contextlib.suppress(ConnectionError):
            self.connection.sendall(reply.encode("latin-1") + b"\r\n")

    def hang_up(self):
        self.connection.shutdown(socket.SHUT_RDWR)

    def stay_silent(self):
        pass

    def listen(self):
        if self.listener:
            self.listener.close()
        self.listener = socket.create_server(("127.0.0.1", 0))
        return self.listener.getsockname()[1]

    def offer_port(self):
        """Names a host that the client must not believe."""
        self.client_port = None
        self.say("227 Passive (127,0,0,9,%d,%d)" % divmod(self.listen(), 256))

    def note_port(self):
        *host, high, low = self.commands[-1].split(",")
        self.commands[-1] = ",".join(host)
        self.client_port = int(high) * 256 + int(low)
        self.say("200 noted")

    def open_data(self, source="127.0.0.1"):
        if self.client_port:
            return socket.create_connection(("127.0.0.1", self.client_port), source_address=(source, 0))
        return self.listener.accept()[0]


def transfers(use_data, final="226 done"):
    def answer(session):
        session.say("150 here goes")
        with session.open_data() as data, contextlib.suppress(ConnectionError):
            use_data(data)
        session.say(final)

    return answer


def sends(content, final="226 done"):
    return transfers(lambda data: data.sendall(content), final)


def receives(uploads, final="226 done"):
    return transfers(lambda data: uploads.append(b"".join(iter(lambda: data.recv(65536), b""))), final)
