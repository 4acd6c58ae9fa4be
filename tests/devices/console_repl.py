#!/usr/bin/env python3
# The line editor on a real terminal: tav runs on pseudo-terminals of its
# own, and keys are typed one piece at a time as a person would. TAB
# completes names or is a TAB, an open expression gets the continuation
# prompt and stays one history entry, two sessions at once keep their
# lines in the history file, and the file's temporary copy never follows a
# planted link.
import fcntl, os, pty, select, shutil, stat, struct, sys, tempfile, termios, time

TAV = sys.argv[1]
PROMPT = b"\x1b[7mTAV\x1b[0m "
MORE = b"  ... "
BELL = b"\x07"


def fail(why, session=None):
    sys.stderr.write("FAIL: %s\n" % why)
    if session is not None:
        sys.stderr.write("screen so far: %r\n" % session.out)
    sys.exit(1)


class Session:
    def __init__(self, home, extra_env=None):
        env = dict(os.environ, TAV_CONSOLE="utf-8", LC_ALL="C.UTF-8", TERM="vt100",
                   TAV_DISPLAY="none", HOME=home)
        env.update(extra_env or {})
        # the far side stays open here too, to see what tav has not read yet
        self.fd, self.slave = pty.openpty()
        self.pid = os.fork()
        if self.pid == 0:
            os.setsid()
            fcntl.ioctl(self.slave, termios.TIOCSCTTY, 0)
            for k in range(3):
                os.dup2(self.slave, k)
            os.close(self.fd)
            os.close(self.slave)
            os.execve(TAV, [TAV], env)
        self.out = b""
        self.expect(PROMPT)

    def read(self, seconds):
        end = time.time() + seconds
        while time.time() < end:
            r, _, _ = select.select([self.fd], [], [], 0.02)
            if not r:
                continue
            try:
                data = os.read(self.fd, 4096)
            except OSError:
                return
            if not data:
                return
            self.out += data

    def expect(self, text, start=0, seconds=10):
        end = time.time() + seconds
        while text not in self.out[start:]:
            if time.time() > end:
                fail("no %r" % text, self)
            self.read(0.02)

    def unread(self):
        return struct.unpack("i", fcntl.ioctl(self.slave, termios.FIONREAD, b"\0\0\0\0"))[0]

    # Keys as typed: after each piece, tav has read every key and the screen
    # has been still for a while, so a TAB never arrives with other keys
    # behind it (that is a paste).
    def type(self, *pieces):
        mark = len(self.out)
        for piece in pieces:
            os.write(self.fd, piece)
            end = time.time() + 10
            while True:
                seen = len(self.out)
                self.read(0.15)
                if self.unread() == 0 and len(self.out) == seen:
                    break
                if time.time() > end:
                    fail("tav does not take the keys %r" % piece, self)
        return mark

    # The screen from mark on, once the text has appeared.
    def after(self, mark, text):
        self.expect(text, mark)
        self.read(0.1)
        return self.out[mark:]

    def end(self, code=0):
        self.type(b"(bye %d)\r" % code)
        self.read(0.5)
        _, status = os.waitpid(self.pid, 0)
        if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != code:
            fail("tav did not end with (bye %d): status %d" % (code, status), self)
        os.close(self.fd)
        os.close(self.slave)


def history(home):
    try:
        with open(os.path.join(home, ".tav_history"), "rb") as f:
            return f.read().decode("utf-8").splitlines()
    except FileNotFoundError:
        return None


scratch = tempfile.mkdtemp(prefix="tav-repl-")
try:
    home = os.path.join(scratch, "home")
    os.mkdir(home)
    s = Session(home)

    # a unique name is finished and followed by a blank
    m = s.type(b"(defu", b"\t", b"sq (x) (* x x))\r")
    s.after(m, b"\r\nsq\r\n")
    m = s.type(b"(sq 12)\r")
    s.after(m, b"144")

    # names defined at the prompt are completed too
    m = s.type(b"(setq longvariable 5)\r")
    s.after(m, b"5\r\n")
    m = s.type(b"(+ longv", b"\t", b"1)\r")
    s.after(m, b"6\r\n")

    # several names: finished as far as they agree; the next TAB rings the
    # bell, the one after lists them in columns and the line comes back
    m = s.type(b"(strt", b"\t")
    s.after(m, b"o")
    m = s.type(b"\t")
    s.after(m, BELL)
    m = s.type(b"\t")
    listing = s.after(m, b"strtoe")
    if b"strtoc" not in listing or b"strlen" in listing:
        fail("the list shows other names than those that match", s)
    if not listing.rstrip(b"\x00").endswith(b"(strto"):
        fail("the line was not drawn again after the list", s)
    m = s.type(b"e \"(+ 1 2)\")\r")
    s.after(m, b"\r\n(+ 1 2)\r\n")

    # nothing matches: TAB is a TAB and separates what is around it
    m = s.type(b"(list 'qq", b"\t", b"'rr)\r")
    s.after(m, b"(qq rr)")
    m = s.type(b"(list 1", b"\t", b"2)\r")
    s.after(m, b"(1 2)")  # digits are a number, not a name, though 1+ begins so
    m = s.type(b"(list ", b"\t", b"3)\r")
    s.after(m, b"(3)")  # before a word, TAB completes nothing either
    # pasted text: a TAB with more keys behind it is a TAB, whatever matches
    m = s.type(b"(+ 1\t2)\r")
    s.after(m, b"3\r\n")

    # an open expression: the continuation prompt until it closes
    m = s.type(b"(list 'a\r")
    s.after(m, MORE)
    m2 = s.type(b"\r")
    s.after(m2, MORE)  # a blank line inside it as well
    m2 = s.type(b"'b)\r")
    if b"(a b)" not in s.after(m2, b"(a b)"):
        fail("the expression was not read across its lines", s)
    if s.out[m:].count(PROMPT) != 1:
        fail("the main prompt appeared inside an open expression", s)
    # the recalled entry holds both lines and runs as one expression again,
    # with no continuation prompt: its lines are all there already
    m = s.type(b"\x1b[A")
    s.after(m, b"'b)")
    m = s.type(b"\r")
    if MORE in s.after(m, b"(a b)"):
        fail("a recalled entry asked for more lines", s)
    s.end()

    got = history(home)
    want = ["(defun sq (x) (* x x))", "(sq 12)", "(setq longvariable 5)", "(+ longvariable 1)",
            "(strtoe \"(+ 1 2)\")", "(list 'qq\t'rr)", "(list 1\t2)", "(list \t3)", "(+ 1\t2)", "(list 'a\\n'b)",
            "(bye 0)"]
    if got != want:
        fail("history file %r, expected %r" % (got, want))

    # a new session recalls the multi-line entry as one
    s = Session(home)
    m = s.type(b"\x1b[A", b"\x1b[A")
    s.after(m, b"'b)")
    m = s.type(b"\r")
    s.after(m, b"(a b)")
    s.end()

    # two sessions open at once: both keep their lines, in the order typed
    shared = os.path.join(scratch, "shared")
    os.mkdir(shared)
    a = Session(shared)
    b = Session(shared)
    for who, line, result in ((a, b"(setq one 1)", b"1"), (b, b"(setq two 2)", b"2"),
                              (a, b"(setq three 3)", b"3"), (b, b"(setq four 4)", b"4")):
        m = who.type(line + b"\r")
        who.after(m, result + b"\r\n")
    b.end(0)
    a.end(0)
    got = history(shared)
    want = ["(setq one 1)", "(setq two 2)", "(setq three 3)", "(setq four 4)", "(bye 0)", "(bye 0)"]
    if got != want:
        fail("two sessions left %r, expected %r" % (got, want))

    # a link planted where the temporary copy used to go is left alone
    linked = os.path.join(scratch, "linked")
    os.mkdir(linked)
    victim = os.path.join(scratch, "victim")
    with open(victim, "wb") as f:
        f.write(b"precious\n")
    s = Session(linked)
    planted = os.path.join(linked, ".tav_history.%d" % s.pid)
    os.symlink(victim, planted)
    m = s.type(b"(setq x 1)\r")
    s.after(m, b"1\r\n")
    s.end()
    with open(victim, "rb") as f:
        if f.read() != b"precious\n":
            fail("the history was written through the planted link")
    hist = os.path.join(linked, ".tav_history")
    if not stat.S_ISREG(os.lstat(hist).st_mode) or history(linked) != ["(setq x 1)", "(bye 0)"]:
        fail("the history file is not the session's own: %r" % history(linked))
    if sorted(os.listdir(linked)) != [".tav_history", os.path.basename(planted)]:
        fail("files left beside the history: %r" % os.listdir(linked))
finally:
    shutil.rmtree(scratch, ignore_errors=True)
print("ok")
