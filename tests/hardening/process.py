#!/usr/bin/env python3
# The interpreter under what its surroundings can do to it: standard input
# it cannot read, standard output it cannot write, closed descriptors, FIFOs
# nobody reads, file-size and address-space limits, a second process on a
# tree pair, ending signals. Each case runs the real program in a scratch
# directory of its own and names what went wrong.
import os, pty, select, shutil, signal, stat, subprocess, sys, tempfile, termios, time
import resource

# process.py TAV [plain|sanitized] [part of a case name]
TAV = os.path.abspath(sys.argv[1])
SANITIZED = len(sys.argv) > 2 and sys.argv[2] == "sanitized"
ONLY = sys.argv[3] if len(sys.argv) > 3 else ""
PROMPT = b"\n\x1b[7mTAV\x1b[0m "
failures = []
CASES = []


def case(fn):
    CASES.append(fn)
    return fn


class Fail(Exception):
    pass


def check(cond, why):
    if not cond:
        raise Fail(why)


def env(**extra):
    e = dict(os.environ, TAV_CONSOLE="utf-8", LC_ALL="C.UTF-8", TAV_DISPLAY="none")
    for k in ("TAV_AUX", "TAV_PRN", "TAV_SCREEN", "TAV_MIDI", "TAV_MIDI_FILE", "TZ"):
        e.pop(k, None)
    e["HOME"] = os.getcwd()
    e.update(extra)
    return e


def run(text, stdin=None, stdout=subprocess.PIPE, timeout=20, args=(), pre=None, **extra):
    """Runs tav on the input text (or the given stdin); (code, out, err)."""
    p = subprocess.Popen([TAV] + list(args), stdin=subprocess.PIPE if stdin is None else stdin,
                         stdout=stdout, stderr=subprocess.PIPE, env=env(**extra),
                         preexec_fn=pre)
    try:
        out, err = p.communicate(text if stdin is None else None, timeout=timeout)
    except subprocess.TimeoutExpired:
        p.kill()
        p.communicate()
        raise Fail("still running after %d s" % timeout)
    return p.returncode, out or b"", err


def answers(out):
    return out.split(PROMPT)[1:]


def chardev(path):
    check(os.path.exists(path) and stat.S_ISCHR(os.stat(path).st_mode),
          "%s is not a character device; this test needs it" % path)


def limit(resource_id, value):
    def pre():
        resource.setrlimit(resource_id, (value, value))
    return pre


# ---- standard input, output and the other descriptors ------------------------

@case
def stdin_a_directory_ends_as_the_end_of_input():
    fd = os.open(".", os.O_RDONLY)
    try:
        code, out, err = run(None, stdin=fd, timeout=10)
    finally:
        os.close(fd)
    check(code == 0, "exit code %d" % code)
    check(len(out) < 100, "%d bytes of output: the prompt went on for ever" % len(out))
    check(err.count(b"can't read standard input: Is a directory") == 1, "stderr %r" % err)


@case
def stdin_open_for_writing_only_ends_too():
    fd = os.open("w.txt", os.O_WRONLY | os.O_CREAT, 0o600)
    try:
        code, out, err = run(None, stdin=fd, timeout=10)
    finally:
        os.close(fd)
    check(code == 0 and len(out) < 100, "exit %d, %d bytes out" % (code, len(out)))
    check(err.count(b"can't read standard input: Bad file descriptor") == 1, "stderr %r" % err)
    check(os.path.getsize("w.txt") == 0, "the prompt was written into standard input")


@case
def a_closed_stdin_reads_as_empty():
    code, out, err = run(None, stdin=subprocess.DEVNULL, pre=lambda: os.close(0), timeout=10)
    check(code == 0 and err == b"", "exit %d, stderr %r" % (code, err))


@case
def stdout_that_cannot_be_written_is_reported_once():
    chardev("/dev/full")
    for text in (b"(print 1)\n", b"(loop (print 1))\n", b"(bye 0)\n(print 1)\n"):
        with open("/dev/full", "wb") as full:
            code, _, err = run(text, stdout=full, timeout=10)
        check(code != 0, "%r: exit code 0" % text)
        check(err.count(b"can't write standard output: No space left on device") == 1,
              "%r: stderr %r" % (text, err))


@case
def a_broken_pipe_ends_quietly():
    r, w = os.pipe()
    os.close(r)
    try:
        code, _, err = run(b"(loop (print 1))\n", stdout=w, timeout=10)
    finally:
        os.close(w)
    check(code == -signal.SIGPIPE, "exit %d" % code)
    check(err == b"", "stderr %r" % err)


@case
def closed_standard_descriptors_are_not_taken_by_a_file():
    # with fd 1 or 2 closed, TAV_AUX or TAV_PRN would open there and get
    # the prompts and results, or the reports
    for fd, text in ((1, b"(+ 1 2)\n"), (2, b"(1)\n")):
        open("prn.txt", "wb").close()
        open("aux.txt", "wb").close()
        p = subprocess.Popen([TAV], stdin=subprocess.PIPE,
                             env=env(TAV_AUX="aux.txt", TAV_PRN="prn.txt"),
                             stdout=subprocess.DEVNULL if fd == 2 else None,
                             stderr=subprocess.DEVNULL if fd == 1 else None,
                             preexec_fn=lambda fd=fd: os.close(fd))
        p.communicate(text, timeout=10)
        check(p.returncode == 0, "fd %d closed: exit %d" % (fd, p.returncode))
        for name in ("aux.txt", "prn.txt"):
            got = open(name, "rb").read()
            check(got == b"", "fd %d closed: %s received %r" % (fd, name, got))


@case
def a_missing_aux_file_is_reported_once():
    code, out, err = run(b"(+ 1 2)\n", TAV_AUX="no-such-file")
    check(code == 0 and answers(out)[0] == b"3", "exit %d out %r" % (code, out))
    check(err.count(b"TAV_AUX=no-such-file can't be opened (No such file or directory)") == 1,
          "stderr %r" % err)
    check(not os.path.exists("no-such-file"), "TAV_AUX created the file")


# ---- FIFOs nobody reads -------------------------------------------------------

PICTURE = b"(pencolor 0 12) (penbox 0 100 50) (penstyle 0 2) (pendraw 0 20 20 t)\n"


@case
def fifos_without_a_reader_are_reported_and_skipped():
    os.mkfifo("fifo")
    trials = (
        ("TAV_PRN", b"(+ 1 2)\n", b"TAV_PRN=fifo can't be opened (No such device or address)"),
        ("TAV_SCREEN", PICTURE, b"<<penend() "),
        ("TAV_MIDI_FILE", b'(midiq 0 "90:3C:64:" 0)\n', b"<<midfree() "),
    )
    for name, text, report in trials:
        code, out, err = run(text, timeout=10, **{name: "fifo"})
        check(code == 0, "%s: exit %d" % (name, code))
        check(err.count(report) == 1, "%s: stderr %r" % (name, err))


# ---- a file-size limit ---------------------------------------------------------

@case
def a_file_size_limit_fails_the_write_not_the_interpreter():
    text = (b'(open "big.txt" "w")\n'
            b'(setq i 0) (while (< i 300) (setq i (1+ i)) (fputs "0123456789" 5))\n'
            b'(close 5)\n(+ 1 2)\n')
    code, out, err = run(text, pre=limit(resource.RLIMIT_FSIZE, 1024))
    check(code == 0, "exit %d (%s)" % (code, "SIGXFSZ" if code == -signal.SIGXFSZ else "?"))
    check(b"<<lspfputs() " in err or b"<<lspclose() " in err, "stderr %r" % err)
    check(answers(out)[3] == b"3", "out %r" % out)
    check(os.path.getsize("big.txt") <= 1024, "the limit did not hold")


@case
def a_tree_pair_stays_usable_after_the_limit():
    fill = b'(setq i 0) (while (< i 200) (setq i (1+ i)) (xltput 0 (convert i \'str) "%s"))\n' % (b"d" * 40)
    code, out, err = run(b'(xltopen "tree")\n' + fill + b"(xltclose 0)\n",
                         pre=limit(resource.RLIMIT_FSIZE, 4096))
    check(code == 0, "exit %d" % code)
    check(b"<<lspxltput() " in err, "the limit was never reached: %r" % err[:300])
    check(b"broken" not in err and b"\xe5\xa3\x8a" not in err, "stderr %r" % err)
    # without the limit the pair takes puts again and reads back what it holds
    code, out, err = run(b'(xltopen "tree")\n(xltput 0 "new" "v")\n(xltget 0 "new")\n(xltget 0 "1")\n')
    a = answers(out)
    check(code == 0 and a[2] == b'"v"' and a[3] == b'"' + b"d" * 40 + b'"', "out %r err %r" % (out, err))
    check(err == b"", "stderr %r" % err)


@case
def a_picture_that_cannot_be_written_whole_keeps_the_old_one():
    # lines in all directions and colours: a picture of many kilobytes
    many = b"".join(b"(pencolor 0 %d) (penline 0 %d %d) (pendraw 0 %d %d t)\n"
                    % (i % 15 + 1, (i * 91) % 640 - 320, (i * 53) % 400 - 200, (i * 37) % 640,
                       (i * 17) % 400) for i in range(300))
    code, _, err = run(many, TAV_SCREEN="screen.png")
    check(code == 0 and os.path.getsize("screen.png") > 4096, "no big picture: %r" % err)
    code, _, err = run(PICTURE, TAV_SCREEN="small.png")
    old = open("small.png", "rb").read()
    code, _, err = run(many, TAV_SCREEN="small.png",
                       pre=limit(resource.RLIMIT_FSIZE, 4096))
    check(code == 0, "exit %d" % code)
    check(err.count(b"<<penend() ") == 1, "stderr %r" % err)
    check(open("small.png", "rb").read() == old, "the old picture was replaced")
    check(sorted(os.listdir(".")) == ["screen.png", "small.png"], "left %r" % os.listdir("."))


@case
def a_recording_that_cannot_be_written_whole_keeps_the_old_one():
    tune = b'(midiq 0 "90:3C:64:3E:64:80:3C:00:" 0)\n'
    code, _, err = run(tune, TAV_MIDI_FILE="m.mid")
    old = open("m.mid", "rb").read()
    check(code == 0 and old.startswith(b"MThd") and err == b"", "no first recording: %r" % err)
    for size in (0, 30):
        code, _, err = run(b'(midiq 0 "90:40:64:41:64:80:40:00:90:43:64:" 0)\n',
                           TAV_MIDI_FILE="m.mid", pre=limit(resource.RLIMIT_FSIZE, size))
        check(code == 0, "limit %d: exit %d" % (size, code))
        check(err.count(b"<<midfree() ") == 1, "limit %d: stderr %r" % (size, err))
        check(open("m.mid", "rb").read() == old, "limit %d: the old recording was replaced" % size)
        check(os.listdir(".") == ["m.mid"], "limit %d: left %r" % (size, os.listdir(".")))


# ---- a small stack -------------------------------------------------------------

@case
def without_the_large_stack_deep_input_is_refused_not_crashed():
    if SANITIZED:
        print("skipped: the sanitizers need more address space than the limit gives")
        return
    # lines of at most 200 bytes, as a source file has them
    def lines(text):
        return b"".join(text[i:i + 200] + b"\n" for i in range(0, len(text), 200))
    deep = lines(b"(" * 100000 + b")" * 100000)
    sums = lines(b"(+ 1 " * 40000 + b"1" + b")" * 40000)
    text = (b"(defun down (n) (if (= n 0) 0 (+ 1 (down (1- n)))))\n(down 50000)\n" +
            deep + sums + b"(+ 1 2)\n")
    # room enough that the depth bounds, not the areas, are what is met
    code, out, err = run(text, timeout=60, args=("-C200000", "-N30000", "-E200000"),
                         pre=limit(resource.RLIMIT_AS, 1 << 30))
    check(code == 0, "exit %d" % code)
    reports = [l for l in err.split(b"\n") if l]
    check(reports[0].startswith(b"tav: no room for the large stack"), "no start-up line: %r" % err[:300])
    # each deep expression is refused once and read as nothing: no report
    # from evaluating what was left of it
    check(reports[1:] == [b"<<eval() evaluation too deep>>"] * 3 + [
                          b"<<dec() expression nested too deep to read>>",
                          b"<<dec() expression nested too deep to read>>"], "stderr %r" % err[:600])
    check(answers(out)[-2] == b"3", "out %r" % out[-200:])


@case
def a_list_of_a_million_elements_is_read_as_any_list_is():
    # a source file's lines of 10 numbers each; reading them must not nest
    body = b"\n".join(b" ".join(b"%d" % (i * 10 + j) for j in range(1, 11))
                      for i in range(100000))
    text = (b"(setq f0 (state 'cel 'free))\n(setq x '(" + body + b"))\n"
            b"(car x)\n(nth 999999 x)\n(- f0 (state 'cel 'free))\n(+ 1 2)\n")
    # room for the copies setq makes as it binds and answers (four of them)
    code, out, err = run(text, timeout=60, args=("-C5000000",))
    check(code == 0 and err == b"", "exit %d, stderr %r" % (code, err[:300]))
    # the binding's million pairs and the top level's own few are all it keeps
    got = [a.strip() for a in answers(out)[2:6]]
    check(got[:2] == [b"1", b"1000000"] and got[3] == b"3", "out %r" % got)
    check(1000000 <= int(got[2]) < 1000100, "pairs kept %r" % got[2])


# ---- a second process on a tree pair ----------------------------------------

@case
def a_tree_pair_in_use_by_another_process_is_refused():
    first = subprocess.Popen([TAV], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, env=env())
    first.stdin.write(b'(xltopen "pair")\n(xltput 0 "a" "1")\n')
    first.stdin.flush()
    seen = b""
    end = time.time() + 10
    while seen.count(PROMPT) < 3 and time.time() < end:
        r, _, _ = select.select([first.stdout], [], [], 0.1)
        if r:
            seen += os.read(first.stdout.fileno(), 4096)
    try:
        code, out, err = run(b'(xltopen "pair")\n(xltopen "pair.XLP" "other")\n'
                             b'(xltopen "other2" "pair.XLE")\n')
        check(answers(out)[:3] == [b"unk"] * 3, "second open: %r" % out)
        check(b"<<xltopn() XLT" in err or b"<<xltopn() \xef\xbc\xb8" in err, "stderr %r" % err)
        check(b"<<lspxltopen() " in err, "stderr %r" % err)
        check(err.count(b"<<lspxltopen() ") == 3, "a file of the pair alone was not locked: %r" % err)
    finally:
        first.stdin.write(b"(xltclose 0)\n")
        first.stdin.close()
        first.wait(timeout=10)
        first.stdout.close()
        first.stderr.close()
    code, out, err = run(b'(xltopen "pair")\n(xltget 0 "a")\n')
    check(answers(out)[1] == b'"1"' and err == b"", "after the first closed: %r %r" % (out, err))


# ---- ending signals ----------------------------------------------------------------

def feed_and_signal(sig, text, wait_prompts):
    p = subprocess.Popen([TAV], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, env=env())
    p.stdin.write(text)
    p.stdin.flush()
    seen = b""
    end = time.time() + 20
    while seen.count(PROMPT) < wait_prompts and time.time() < end:
        r, _, _ = select.select([p.stdout], [], [], 0.1)
        if r:
            seen += os.read(p.stdout.fileno(), 65536)
    time.sleep(0.3)
    p.send_signal(sig)
    try:  # the input stays open: the signal alone must end it
        p.wait(timeout=10)
    except subprocess.TimeoutExpired:
        p.kill()
        raise Fail("signal %d did not end it" % sig)
    finally:
        rest, err = p.communicate()
    return p.returncode, seen + rest, err


@case
def ending_signals_write_out_every_stream():
    prints = b'(open "log.txt" "w")\n(setq i 0) (while (< i 1000) (setq i (1+ i)) (print i 5))\n'
    want = b"".join(b"%d\n" % i for i in range(1, 1001))
    for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT):
        code, out, err = feed_and_signal(sig, prints, 3)
        check(code == 128 + sig, "signal %d: exit %d" % (sig, code))
        check(open("log.txt", "rb").read() == want, "signal %d: log.txt lost bytes" % sig)
        # and during an evaluation that never ends
        code, out, err = feed_and_signal(sig, b'(open "log.txt" "w")\n(print 42 5)\n(loop 1)\n', 3)
        check(code == 128 + sig, "signal %d in a loop: exit %d" % (sig, code))
        check(open("log.txt", "rb").read() == b"42\n", "signal %d in a loop: log.txt" % sig)


@case
def an_interrupt_before_the_console_ends_through_the_shutdown():
    # a script, and a file of the command line before the console: SIGINT
    # has no prompt to go back to, so it ends tav as SIGTERM does, with
    # what was printed written out
    with open("loop.tav", "w") as f:
        f.write('(print "start")\n(while t (setq i 1))\n')
    for args in (["--script", "loop.tav"], ["loop.tav"]):
        with open("out", "wb") as out:
            p = subprocess.Popen([TAV] + args, stdin=subprocess.PIPE, stdout=out,
                                 stderr=subprocess.PIPE, env=env())
            time.sleep(1.0)
            p.send_signal(signal.SIGINT)
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()
                raise Fail("%s: SIGINT did not end it" % args)
            finally:
                p.communicate()
        check(p.returncode == 128 + signal.SIGINT, "%s: exit %d" % (args, p.returncode))
        got = open("out", "rb").read()
        check(got.startswith(b"start\n"), "%s: printed %r" % (args, got[:80]))


@case
def an_interrupt_gives_back_what_the_abandoned_evaluation_held():
    # A function copying a big list for ever, interrupted at the console:
    # what its copies and temporaries held goes back to the free pairs (or
    # string numbers); what it bound stays, its level with it. Lost is
    # what the last copy bound to b holds, and the few pairs of f's
    # definition and bindings.
    setup = {
        "pairs": b"(setq a (make-array 50000))\n"
                 b"(setq f0 (state 'cel 'free))\n"
                 b"(defun f (x) (while t (setq b (reverse (aref a)))))\n",
        "texts": b"(setq a nil)\n"
                 b"(setq i 0) (while (< i 3000) (setq a (cons \"ab\" a)) (setq i (1+ i))) 'made\n"
                 b"(setq f0 (state 'nst 'free))\n"
                 b"(defun f (x) (while t (setq b (reverse a))))\n",
    }
    count = {"pairs": b"(state 'cel 'free)", "texts": b"(state 'nst 'free)"}
    for what in ("pairs", "texts"):
        p = subprocess.Popen([TAV, "-C400000", "-N20000"], stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env())
        seen = b""

        def prompts(n):
            nonlocal seen
            end = time.time() + 20
            while seen.count(PROMPT) < n and time.time() < end:
                r, _, _ = select.select([p.stdout], [], [], 0.1)
                if r:
                    seen += os.read(p.stdout.fileno(), 65536)

        p.stdin.write(setup[what] + b"(f 5)\n")
        p.stdin.flush()
        before = setup[what].count(b"\n") + 1
        prompts(before)
        time.sleep(1.0)  # f copies a over and over
        p.send_signal(signal.SIGINT)
        prompts(before + 1)
        p.stdin.write(b"(- f0 " + count[what] + b")\n(length b)\n(value)\nx\n(bye)\n")
        try:
            out, err = p.communicate(timeout=20)
        except subprocess.TimeoutExpired:
            p.kill()
            raise Fail("%s: still running" % what)
        got = [a.strip() for a in (seen + out).split(PROMPT)[before + 1:]]
        check(len(got) >= 4, "%s: answers %r, errors %r" % (what, got, err[-300:]))
        lost, kept = int(got[0]), int(got[1])
        check(kept > 0 and 0 <= lost - kept < 200,
              "%s: %d lost, %d of them in b" % (what, lost, kept))
        check(got[2] == b"1" and got[3] == b"5",
              "%s: level %r, x %r after the interrupt" % (what, got[2], got[3]))


@case
def ending_signals_give_the_terminal_back():
    for keys, waitraw in ((b"", False), (b"(portin 0 13 -1 3)\n", True)):
        pid, fd = pty.fork()
        if pid == 0:
            os.execve(TAV, [TAV], dict(env(), TERM="dumb"))
        out = b""
        closed = False
        try:
            def pump(until, seconds=10):
                nonlocal out, closed
                end = time.time() + seconds
                while not until() and time.time() < end:
                    r, _, _ = select.select([fd], [], [], 0.05)
                    if r:
                        try:
                            out += os.read(fd, 4096)
                        except OSError:  # the far side has closed
                            closed = True
                            return
            pump(lambda: b"TAV" in out)
            if keys:
                os.write(fd, keys)
                pump(lambda: not termios.tcgetattr(fd)[3] & termios.ICANON)
                check(not termios.tcgetattr(fd)[3] & termios.ICANON,
                      "portin did not go raw (%s); output %r"
                      % ("the terminal was closed" if closed else "still open", out[-300:]))
            else:
                time.sleep(0.3)  # the line editor waits with its own modes set
            os.kill(pid, signal.SIGTERM)
            _, status = os.waitpid(pid, 0)
            check(os.WIFEXITED(status) and os.WEXITSTATUS(status) == 128 + signal.SIGTERM,
                  "status %r" % status)
            after = termios.tcgetattr(fd)
            modes = termios.ICANON | termios.ECHO
            check(after[3] & modes == modes,
                  "%s: the terminal was left without ICANON/ECHO" % ("portin" if keys else "editor"))
        finally:
            os.close(fd)


# ---- ending signals while input is read or skipped, or a script is opened ----

def signal_ends_it(argv, sig, stdin, why, settle=1.0):
    """Starts tav, sends sig after settle seconds; it must end at once with
    the exit code of that signal and no report of a file it could not open."""
    p = subprocess.Popen(argv, stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         env=env())
    time.sleep(settle)
    check(p.poll() is None, "%s: ended before the signal (exit %r)" % (why, p.returncode))
    p.send_signal(sig)
    try:
        p.wait(timeout=5)
    except subprocess.TimeoutExpired:
        p.kill()
        raise Fail("%s: still running 5 s after signal %d" % (why, sig))
    finally:
        out, err = p.communicate()
    check(p.returncode == 128 + sig, "%s, signal %d: exit %d, %r" % (why, sig, p.returncode, err))
    check(b"cannot open" not in err, "%s, signal %d: %r" % (why, sig, err))


@case
def an_ending_signal_stops_the_skipping_of_an_endless_line():
    # a line with no newline at all is passed over as too long; the first
    # signal must still end tav through its shutdown
    chardev("/dev/zero")
    for sig in (signal.SIGTERM, signal.SIGHUP):
        signal_ends_it([TAV, "--script", "/dev/zero"], sig, subprocess.DEVNULL,
                       "--script /dev/zero")
        feed = subprocess.Popen(["head", "-c", "2000000000", "/dev/zero"], stdout=subprocess.PIPE)
        try:
            signal_ends_it([TAV, "--script", "-"], sig, feed.stdout, "--script - from a pipe")
        finally:
            feed.stdout.close()
            feed.kill()
            feed.wait()
        # and at the console, a file named on the command line
        signal_ends_it([TAV, "/dev/zero"], sig, subprocess.PIPE, "tav /dev/zero")
    # a file of 64 GiB of zeros, held as a hole: its code is judged by
    # looking at it whole before it is read
    with open("hole.tav", "wb") as f:
        f.truncate(64 << 30)
    if os.stat("hole.tav").st_blocks > 64:
        print("  (skipped the sparse file: this file system has no holes)")
        return
    signal_ends_it([TAV, "--script", "hole.tav"], signal.SIGTERM, subprocess.DEVNULL,
                   "--script on 64 GiB of zeros")


@case
def an_ending_signal_while_a_script_fifo_waits_for_a_writer():
    os.mkfifo("ff")
    for sig in (signal.SIGTERM, signal.SIGHUP):
        signal_ends_it([TAV, "--script", "ff"], sig, subprocess.DEVNULL, "--script on a FIFO")


@case
def cr_lf_on_standard_input_reads_as_a_newline():
    # as in a file: the CR of a CR LF is dropped, a CR alone is kept
    for code in ("utf-8", "sjis"):
        for text, want in ((b"(+ 1 2)\r\n", [b"3", b""]),
                           (b"(+ 1 2)\r\n(+ 3 4)\r\n", [b"3", b"7", b""]),
                           (b"(+ 1 2)\r\r\n", [b"3unk", b""]),
                           (b"(+ 1 2)\r(+ 3 4)\n", [b"3unk7", b""]),
                           (b"(+ 1 2)\r", [b"3unk", b""])):
            rc, out, err = run(text, TAV_CONSOLE=code)
            check(rc == 0 and answers(out) == want and err == b"",
                  "%s %r: %r %r" % (code, text, out, err))
    # a CR that ends one write and its LF in the next
    p = subprocess.Popen([TAV], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, env=env())
    p.stdin.write(b"(+ 1 2)\r")
    p.stdin.flush()
    time.sleep(0.5)
    out, err = p.communicate(b"\n(+ 3 4)\n", timeout=20)
    check(answers(out) == [b"3", b"7", b""] and err == b"", "split CR LF: %r %r" % (out, err))


# ---- a shell command's child: ending signals, the keys, piped input ----------

def processes():
    """Every process: {pid: (parent, name, state, session)}."""
    found = {}
    for d in os.listdir("/proc"):
        if not d.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % d) as f:
                s = f.read()
        except OSError:
            continue
        rest = s[s.rindex(")") + 2:].split()
        found[int(d)] = (int(rest[1]), s[s.index("(") + 1:s.rindex(")")], rest[0], int(rest[3]))
    return found


def end_session(sid):
    """Kills what is left of a terminal's session, stopped or not."""
    for q, (_, _, _, session) in processes().items():
        if session == sid:
            try:
                os.kill(q, signal.SIGKILL)
            except OSError:
                pass


def sleeps_under(pid):
    """The sleep processes among pid's descendants."""
    table = processes()
    below, frontier = set(), {pid}
    while frontier:
        frontier = {q for q, (parent, _, _, _) in table.items() if parent in frontier} - below
        below |= frontier
    return [q for q in below if table[q][1] == "sleep"]


def running(pid):
    """True while pid has not ended (a zombie has)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            s = f.read()
    except OSError:
        return False
    return s[s.rindex(")") + 2] != "Z"


def sleep_started(pid, why):
    end = time.time() + 10
    while time.time() < end:
        found = sleeps_under(pid)
        if found:
            return found
        time.sleep(0.05)
    raise Fail("%s: the command's sleep never started" % why)


def sleeps_end(sleeps, why):
    end = time.time() + 2
    while any(running(q) for q in sleeps) and time.time() < end:
        time.sleep(0.05)
    left = [q for q in sleeps if running(q)]
    for q in left:
        os.kill(q, signal.SIGKILL)
    check(not left, "%s: the command's sleep still runs after tav ended" % why)


@case
def an_ending_signal_goes_on_to_a_shell_command_then_ends_tav():
    # the command's whole group gets it: a sleep the shell has become, and
    # one a shell waits for (the shell alone ended would leave it running)
    for command in (b"sleep 15", b"sleep 15; echo after"):
        for sig in (signal.SIGTERM, signal.SIGHUP):
            why = "%r, signal %d" % (command, sig)
            p = subprocess.Popen([TAV], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, env=env())
            sleeps = []
            try:
                p.stdin.write(b'(shell "' + command + b'")\n(print "next")\n')
                p.stdin.flush()
                sleeps = sleep_started(p.pid, why)
                p.send_signal(sig)
                try:
                    p.wait(timeout=3)
                except subprocess.TimeoutExpired:
                    raise Fail("%s: tav still runs 3 s after the signal" % why)
                out, err = p.communicate()
                check(p.returncode == 128 + sig, "%s: exit %d, %r" % (why, p.returncode, err))
                sleeps_end(sleeps, why)
                check(b"after" not in out and b"next" not in out, "%s: went on: %r" % (why, out))
            finally:
                if p.poll() is None:
                    p.kill()
                    p.communicate()
                for q in sleeps:
                    if running(q):
                        os.kill(q, signal.SIGKILL)


@case
def an_interrupt_while_a_shell_command_runs_is_the_commands():
    # tav itself lets SIGINT pass while the command runs, as system() does:
    # the command goes on to its end and so does the input after it
    p = subprocess.Popen([TAV], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, env=env())
    try:
        p.stdin.write(b'(shell "sleep 1")\n(+ 1 2)\n')
        p.stdin.flush()
        sleep_started(p.pid, "sleep 1")
        p.send_signal(signal.SIGINT)
        out, err = p.communicate(timeout=10)
    finally:
        if p.poll() is None:
            p.kill()
            p.communicate()
    check(p.returncode == 0 and answers(out) == [b"t", b"3", b""] and err == b"",
          "exit %d, %r, %r" % (p.returncode, out, err))


class Terminal:
    """The far side of a pty: its output read as it is awaited."""

    def __init__(self, fd):
        self.fd = fd
        self.out = b""  # read and not yet awaited

    def expect(self, text, why, seconds=5):
        end = time.time() + seconds
        while text not in self.out and time.time() < end:
            r, _, _ = select.select([self.fd], [], [], 0.05)
            if r:
                try:
                    self.out += os.read(self.fd, 4096)
                except OSError:  # the far side has closed
                    break
        check(text in self.out, "%s: no %r in %r" % (why, text, self.out[-300:]))
        self.out = self.out[self.out.index(text) + len(text):]

    def typed(self, line):
        time.sleep(0.1)  # the line editor has the terminal first
        os.write(self.fd, line + b"\r")
        self.expect(line + b"\r\n", "the line %r" % line)


@case
def at_the_terminal_a_shell_command_has_the_keys():
    # tav on a terminal of its own: the command reads the terminal, Ctrl-C
    # ends the command and not tav, a Ctrl-Z that nothing above tav can act
    # on leaves the command going on, and an ending signal goes on to the
    # command, then tav ends with the terminal as it found it
    pid, fd = pty.fork()
    if pid == 0:
        os.execve(TAV, [TAV], dict(env(), TERM="dumb"))
    term = Terminal(fd)
    expect, typed = term.expect, term.typed
    sleeps = []
    try:

        expect(b"TAV", "the first prompt")
        typed(b'(shell "read x; echo got:$x")')
        time.sleep(0.3)
        os.write(fd, b"hello\r")
        expect(b"got:hello\r\nt\r\n", "the command reading the terminal")
        typed(b"(+ 1 2)")
        expect(b"3\r\n", "tav reading the terminal again")

        typed(b'(shell "sleep 15; echo after")')
        sleeps = sleep_started(pid, "Ctrl-C")
        os.write(fd, b"\x03")
        expect(b"t\r\n", "Ctrl-C ending the command", seconds=3)
        sleeps_end(sleeps, "Ctrl-C")
        typed(b"(+ 2 3)")
        expect(b"5\r\n", "tav after Ctrl-C")
        check(b"signal!" not in term.out and b"after" not in term.out, "Ctrl-C: %r" % term.out)

        typed(b'(shell "sleep 1; echo woke")')
        sleep_started(pid, "Ctrl-Z")
        os.write(fd, b"\x1a")
        expect(b"woke\r\nt\r\n", "the command after Ctrl-Z")

        typed(b'(shell "sleep 15")')
        sleeps = sleep_started(pid, "SIGTERM")
        os.kill(pid, signal.SIGTERM)
        end = time.time() + 3
        done, status = 0, 0
        while not done and time.time() < end:
            try:
                if select.select([fd], [], [], 0.05)[0]:
                    os.read(fd, 4096)  # so that tav never waits to write
            except OSError:  # the far side has closed
                time.sleep(0.05)
            done, status = os.waitpid(pid, os.WNOHANG)
        check(done, "SIGTERM: tav still runs 3 s after it")
        pid = 0
        check(os.WIFEXITED(status) and os.WEXITSTATUS(status) == 128 + signal.SIGTERM,
              "SIGTERM: status %r" % status)
        sleeps_end(sleeps, "SIGTERM")
        modes = termios.ICANON | termios.ECHO
        check(termios.tcgetattr(fd)[3] & modes == modes, "the terminal left without ICANON/ECHO")
    finally:
        if pid:
            end_session(pid)
            os.waitpid(pid, 0)
        for q in sleeps:
            if running(q):
                os.kill(q, signal.SIGKILL)
        os.close(fd)


@case
def under_a_job_control_shell_ctrl_z_stops_tav_with_its_command():
    # bash on a terminal starts tav as a job; Ctrl-Z during a command stops
    # the job (bash says so), fg lets the command and then tav go on
    bash = shutil.which("bash")
    check(bash is not None, "bash is needed for this test")
    pid, fd = pty.fork()
    if pid == 0:
        os.execve(bash, ["bash", "--norc", "--noprofile", "-i"],
                  dict(env(), TERM="dumb", PS1="$ ", PROMPT_COMMAND=""))
    term = Terminal(fd)
    expect, typed = term.expect, term.typed
    try:

        expect(b"$ ", "bash's prompt")
        typed(TAV.encode())
        expect(b"TAV", "tav's prompt")
        typed(b'(shell "sleep 2; echo woke")')
        time.sleep(0.5)
        os.write(fd, b"\x1a")
        expect(b"Stopped", "the job stopping")
        expect(b"$ ", "bash's prompt after the stop")
        time.sleep(2.5)  # the command's sleep would have ended by now
        more = b""
        while select.select([fd], [], [], 0.1)[0]:
            more += os.read(fd, 4096)
        check(b"woke" not in more, "the command went on while the job was stopped: %r" % more)
        typed(b"fg")
        expect(b"woke\r\nt\r\n", "the command after fg")
        typed(b"(+ 3 4)")
        expect(b"7\r\n", "tav after fg")
        typed(b"(bye 5)")
        typed(b"echo code=$?")
        expect(b"code=5", "tav's exit code")
    finally:
        end_session(pid)  # bash, and tav with its command should they be stuck
        os.waitpid(pid, 0)
        os.close(fd)


@case
def an_interrupt_keeps_the_piped_lines_that_follow():
    # what tav had read ahead of the interrupted line is the input still to
    # come, from a pipe as from a file; only a terminal's typing is dropped.
    # A character cut between two writes is whole again when its end comes.
    lines = b"(loop)\n(+ 1 2)\n(* 2 3)\n"
    cases = [(code, kind, lines, b"", [b"", b"3", b"6", b""])
             for code in ("utf-8", "sjis") for kind in ("pipe", "file")]
    cases.append(("utf-8", "pipe", b"(loop)\n'\xe3\x81", b"\x82\n(* 2 3)\n",
                  [b"", b"\xe3\x81\x82", b"6", b""]))
    for code, kind, first, rest, want in cases:
        why = "%s from a %s, %r then %r" % (code, kind, first, rest)
        with open("lines.tav", "wb") as f:
            f.write(first)
        feed = open("lines.tav", "rb") if kind == "file" else subprocess.PIPE
        p = subprocess.Popen([TAV], stdin=feed, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             env=env(TAV_CONSOLE=code))
        try:
            if kind == "pipe":
                p.stdin.write(first)
                p.stdin.flush()
            seen = b""
            end = time.time() + 10
            while seen.count(PROMPT) < 1 and time.time() < end:
                if select.select([p.stdout], [], [], 0.1)[0]:
                    seen += os.read(p.stdout.fileno(), 65536)
            time.sleep(0.5)  # (loop) runs
            check(p.poll() is None, "%s: ended before the interrupt" % why)
            p.send_signal(signal.SIGINT)
            time.sleep(0.3)
            if kind == "pipe":
                p.stdin.write(rest)
                p.stdin.close()
            out = p.stdout.read()
            err = p.stderr.read()
            p.wait(timeout=10)
        finally:
            if p.poll() is None:
                p.kill()
                p.wait()
            if kind == "file":
                feed.close()
            p.stdout.close()
            p.stderr.close()
        check(p.returncode == 0 and answers(seen + out) == want,
              "%s: exit %d, %r" % (why, p.returncode, seen + out))
        check(err.count(b"signal!") == 1, "%s: stderr %r" % (why, err))

# ---- the longest line, with its CR ----------------------------------------------

@case
def the_line_limit_counts_alike_at_the_console_and_in_files():
    # the CR of a CR LF is no part of the line anywhere: 65536 bytes are
    # read whole before it, one more is too long, whichever way they come
    for size, whole in ((65536, True), (65537, False)):
        body = b"a" * (size - 11)
        line = b'(setq a "' + body + b'")'
        assert len(line) == size
        text = line + b"\r\n(print (strlen a))\r\n"
        with open("long.tav", "wb") as f:
            f.write(text)
        for how, args, stdin in (("console", ("-E400000",), text),
                                 ("file", ("-E400000", "--script", "long.tav"), b"")):
            code, out, err = run(stdin, args=args)
            said = b"line too long" in err
            check(said != whole, "%s, %d bytes: stderr %r" % (how, size, err[:200]))
            if whole:
                check(b"%d" % (size - 11) in out, "%s, %d bytes: out %r" % (how, size, out[-100:]))


def main():
    base = tempfile.mkdtemp(prefix="tav-process-")
    here = os.getcwd()
    ran = 0
    for fn in CASES:
        if ONLY and ONLY not in fn.__name__:
            continue
        ran += 1
        d = os.path.join(base, fn.__name__)
        os.mkdir(d)
        os.chdir(d)
        try:
            fn()
            print("ok", fn.__name__)
            shutil.rmtree(d)
        except Fail as e:
            failures.append(fn.__name__)
            print("FAIL %s: %s (kept %s)" % (fn.__name__, e, d))
        finally:
            os.chdir(here)
    if not failures:
        shutil.rmtree(base, ignore_errors=True)
    print("%d of %d cases passed" % (ran - len(failures), ran))
    sys.exit(1 if failures or ran == 0 else 0)


main()
