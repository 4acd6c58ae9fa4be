#!/usr/bin/env python3
# The console port on a real terminal: tav runs on a pseudo-terminal, and
# the terminal's modes are read from the far side while portin reads keys
# and after it has returned, normally and through Ctrl-C.
import os, pty, select, sys, termios, time

TAV = sys.argv[1]
out = b""


def fail(why):
    sys.stderr.write("FAIL: %s\noutput so far: %r\n" % (why, out))
    sys.exit(1)


def readfor(fd, seconds):
    global out
    end = time.time() + seconds
    while time.time() < end:
        r, _, _ = select.select([fd], [], [], 0.05)
        if r:
            try:
                data = os.read(fd, 4096)
            except OSError:
                return
            if not data:
                return
            out += data


def expect(fd, text, seconds=10):
    end = time.time() + seconds
    while text not in out:
        if time.time() > end:
            fail("no %r" % text)
        readfor(fd, 0.05)


def cooked(fd):
    lflag = termios.tcgetattr(fd)[3]
    return bool(lflag & termios.ICANON) and bool(lflag & termios.ECHO)


def waitraw(fd, seconds=10):
    end = time.time() + seconds
    while cooked(fd):
        if time.time() > end:
            fail("the terminal never went raw")
        readfor(fd, 0.02)


pid, fd = pty.fork()
if pid == 0:
    env = dict(os.environ, TAV_CONSOLE="sjis", LC_ALL="C", TERM="dumb", TAV_DISPLAY="none")
    os.execve(TAV, [TAV], env)

prompt = b"\x1b[7mTAV\x1b[0m "
expect(fd, prompt)
if not cooked(fd):
    fail("the terminal is not in line mode at the prompt")

# keys are read raw: three keys end the read without Return, no echo
mark = len(out)
os.write(fd, b"(portin 0 13 -1 3)\n")
waitraw(fd)
os.write(fd, b"abc")
expect(fd, b'"abc"' + b"\r\n" + prompt)
readfor(fd, 0.2)
if b"abc\"" not in out[mark:] or out[mark:].count(b"abc") != 1:
    fail("the keys were echoed or lost")
if not cooked(fd):
    fail("line mode did not come back after portin")

# Return gives CR, the default terminator
os.write(fd, b"(portin 0)\n")
waitraw(fd)
os.write(fd, b"hi\r")
expect(fd, b'"hi"')
readfor(fd, 0.2)
if not cooked(fd):
    fail("line mode did not come back after a line")

# Ctrl-C ends the read, and line mode comes back with the prompt
n = out.count(prompt)
os.write(fd, b"(portin 0)\n")
waitraw(fd)
os.write(fd, b"\x03")
expect(fd, b"<<tav()")
end = time.time() + 10
while out.count(prompt) < n + 1:
    if time.time() > end:
        fail("no prompt after Ctrl-C")
    readfor(fd, 0.05)
readfor(fd, 0.2)
if not cooked(fd):
    fail("line mode did not come back after Ctrl-C")

os.write(fd, b"(+ 1 2)\n")
expect(fd, b"3")
os.write(fd, b"(bye 7)\n")
readfor(fd, 2)
_, status = os.waitpid(pid, 0)
if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 7:
    fail("tav did not end with (bye 7): status %d" % status)
print("ok")
