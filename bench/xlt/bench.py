#!/usr/bin/env python3
"""bench/xlt/bench.py - the XLT workload against SQLite, phase by phase.

Four phases on 3000 keys k10000 to k12999: puts in ascending order under
one node, gets of every key, a walk over all keys in order, and updates of
every third key with data of the same length. tav runs bench/xlt/PHASE.tav;
SQLite runs the same work as one statement per step, read by the sqlite3
command-line program with ".read" (each statement its own transaction, in
autocommit) on a table (key TEXT PRIMARY KEY, data TEXT) with
journal_mode=OFF and synchronous=OFF.

Every phase starts from the same files: none for the puts, the files the
puts left for the others (copied afresh before each timed run). Each side's
start-up (tav opening the pair, sqlite3 running its two pragmas) is timed
the same way and subtracted, so the columns are the phase's own work.

env: TAV (the tav binary), BENCH_RUNS (timed runs per command, default 10)
"""
import json
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TAV = os.environ.get("TAV", os.path.join(os.path.dirname(os.path.dirname(HERE)), "build", "tav"))
RUNS = int(os.environ.get("BENCH_RUNS", "10"))
PHASES = ["put", "get", "walk", "update"]
KEYS = ["k%d" % i for i in range(10000, 13000)]
PRAGMAS = "PRAGMA journal_mode=OFF;\nPRAGMA synchronous=OFF;\n"
# tav is wanted no slower than SQLite on these
TARGETS = ["put", "get"]


def say(text):
    print(text, file=sys.stderr, flush=True)


def sqlfiles(work):
    data = lambda k, word: "%s%s" % (word, k[1:])
    texts = {
        "open": PRAGMAS,
        "put": PRAGMAS + "CREATE TABLE t (key TEXT PRIMARY KEY, data TEXT);\n" +
        "".join("INSERT INTO t VALUES ('%s', '%s');\n" % (k, data(k, "data")) for k in KEYS),
        "get": PRAGMAS + "".join("SELECT data FROM t WHERE key = '%s';\n" % k for k in KEYS),
        "walk": PRAGMAS + "SELECT key FROM t ORDER BY key LIMIT 1;\n" +
        "".join("SELECT key FROM t WHERE key > '%s' ORDER BY key LIMIT 1;\n" % k for k in KEYS),
        "update": PRAGMAS + "".join("UPDATE t SET data = '%s' WHERE key = '%s';\n"
                                    % (data(k, "updt"), k) for k in KEYS[::3]),
    }
    for name, text in texts.items():
        with open(os.path.join(work, name + ".sql"), "w") as f:
            f.write(text)


def commands(phase):
    tav = [TAV, os.path.join(HERE, phase + ".tav")]
    sql = ["sqlite3", "bench.db", ".read %s.sql" % phase]
    return tav, sql


def check(work, argv, what):
    r = subprocess.run(argv, cwd=work, stdin=subprocess.DEVNULL, capture_output=True, text=True)
    out = r.stdout.strip().splitlines()
    if r.returncode != 0 or (what == "tav" and (not out or out[-1].strip() != "ok")):
        say("bench/xlt: %s failed (exit %d): %s %s" % (shlex.join(argv), r.returncode,
                                                        " | ".join(out[-3:]), r.stderr.strip()[-300:]))
        return False
    return True


def prepare(phase, side):
    """The command hyperfine runs before each timed run (no shell)."""
    if side == "tav":
        if phase == "put":
            return "rm -f bench.XLP bench.XLE"
        return "cp -f state/bench.XLP state/bench.XLE ."
    if phase == "put":
        return "rm -f bench.db"
    return "cp -f state/bench.db ."


def median(work, argv, prep):
    out = os.path.join(work, "hyperfine.json")
    cmd = ["hyperfine", "-N", "--style", "none", "--warmup", "1", "--runs", str(RUNS),
           "--prepare", prep, "--export-json", out, shlex.join(argv)]
    r = subprocess.run(cmd, cwd=work, stdin=subprocess.DEVNULL, capture_output=True, text=True)
    if r.returncode != 0:
        say("bench/xlt: hyperfine failed: " + (r.stderr.strip() or r.stdout.strip()))
        return None
    with open(out) as f:
        return json.load(f)["results"][0]["median"]


def main():
    for tool in ("hyperfine", "sqlite3"):
        if not shutil.which(tool):
            say("bench/xlt: %s is needed (apt-get install -y %s)" % (tool, tool))
            return 1
    if not os.access(TAV, os.X_OK):
        say("bench/xlt: no tav binary at %s" % TAV)
        return 1
    with tempfile.TemporaryDirectory(prefix="tavxlt.") as work:
        sqlfiles(work)
        state = os.path.join(work, "state")
        os.mkdir(state)
        # the state every later phase starts from, and a check of each phase
        tav, sql = commands("put")
        if not (check(work, tav, "tav") and check(work, sql, "sqlite")):
            return 1
        for f in ("bench.XLP", "bench.XLE", "bench.db"):
            shutil.copy(os.path.join(work, f), state)
        for phase in PHASES[1:] + ["open"]:
            tav, sql = commands(phase)
            for f in ("bench.XLP", "bench.XLE", "bench.db"):
                shutil.copy(os.path.join(state, f), work)
            if not (check(work, tav, "tav") and check(work, sql, "sqlite")):
                return 1
        times = {}
        for phase in ["open"] + PHASES:
            tav, sql = commands(phase)
            say("timing xlt %s: tav and sqlite3, %d runs each" % (phase, RUNS))
            times[phase] = (median(work, tav, prepare(phase, "tav")),
                            median(work, sql, prepare(phase, "sqlite")))
            if None in times[phase]:
                return 1
    base_tav, base_sql = times["open"]
    print()
    print("XLT against SQLite (sqlite3 %s), median of %d runs, milliseconds, start-up "
          "(tav %.1f, sqlite3 %.1f) subtracted" % (sqliteversion(), RUNS, base_tav * 1e3,
                                                  base_sql * 1e3))
    head = ["phase", "work", "tav ms", "sqlite ms", "tav/sqlite"]
    work = {"put": "3000 puts, ascending", "get": "3000 gets", "walk": "walk of 3000 keys",
            "update": "1000 updates"}
    rows = []
    ratios = {}
    for phase in PHASES:
        t = max(times[phase][0] - base_tav, 1e-6)
        s = max(times[phase][1] - base_sql, 1e-6)
        ratios[phase] = t / s
        rows.append([phase, work[phase], "%.1f" % (t * 1e3), "%.1f" % (s * 1e3), "%.2f" % (t / s)])
    widths = [max(len(r[i]) for r in [head] + rows) for i in range(len(head))]
    fmt = lambda r: "  ".join(c.ljust(w) if i < 2 else c.rjust(w)
                              for i, (c, w) in enumerate(zip(r, widths)))
    print(fmt(head))
    print(fmt(["-" * w for w in widths]))
    for r in rows:
        print(fmt(r))
    print()
    for phase in TARGETS:
        print("target xlt %s: tav/sqlite %.2f, wanted <= 1.0: %s"
              % (phase, ratios[phase], "met" if ratios[phase] <= 1.0 else "missed"))
    return 0


def sqliteversion():
    r = subprocess.run(["sqlite3", "--version"], capture_output=True, text=True)
    return r.stdout.split()[0] if r.stdout else "?"


if __name__ == "__main__":
    sys.exit(main())
