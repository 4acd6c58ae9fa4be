#!/usr/bin/env python3
# differential.py - runs programs through test builds of the interpreter
# (tav_dump) and compares standard output, standard error, exit code and the
# state dumps taken at each state call and at the end.
#
#   compare REF CUR          every transcript case and the generated set
#                            through both builds; the first differences
#   record REF STORE         the stored subset's results from REF into STORE
#   check CUR STORE          the stored subset through CUR against STORE
import argparse
import concurrent.futures
import gzip
import hashlib
import json
import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import programs  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
TRANSCRIPTS = os.path.join(HERE, "..", "transcripts")
SEED = 13
FULL_COUNT = 1200  # generated programs of the full comparison
STORED_COUNT = 300  # the first of them, kept with the transcripts in the store
OUTPUT_CAP = 8 << 20  # bytes kept of each stream
FILE_CAP = 16 << 20  # bytes a run may write to any one file


def limits():
    # a program that prints a circular list for good stops at the same byte
    # in every build: each file it writes may grow to FILE_CAP bytes
    resource.setrlimit(resource.RLIMIT_FSIZE, (FILE_CAP, FILE_CAP))


def run(binary, prog, slot, keep=False):
    """Runs one program in a fresh directory of its own; the result, with
    each dump point as its digest, or in full when keep is set."""
    shutil.rmtree(slot, ignore_errors=True)
    case = os.path.join(slot, "case")
    os.makedirs(case)
    for path, data in prog["files"].items():
        full = os.path.join(case, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(data)
    dump = os.path.join(slot, "dump")
    env = {"PATH": "/usr/bin:/bin", "HOME": case, "TMPDIR": slot, "TAV_CONSOLE": "utf-8",
           "LC_ALL": "C.UTF-8", "TAV_DISPLAY": "none", "SDL_AUDIODRIVER": "dummy", "TZ": "UTC"}
    for k, v in prog["env"].items():
        if v is None:
            env.pop(k, None)
        else:
            env[k] = v
    env["TAV_DUMP"] = dump
    began = time.time()
    outs = [os.path.join(slot, "stdout"), os.path.join(slot, "stderr")]
    with open(outs[0], "wb") as o, open(outs[1], "wb") as e:
        p = subprocess.Popen([binary] + prog["args"], stdin=subprocess.PIPE, stdout=o, stderr=e,
                             cwd=case, env=env, preexec_fn=limits, start_new_session=True)
        try:
            p.communicate(prog["stdin"], timeout=prog["timeout"])
            code = p.returncode
        except subprocess.TimeoutExpired:
            os.killpg(p.pid, signal.SIGKILL)
            p.wait()
            code = "timeout"
    streams = []
    for path in outs:
        with open(path, "rb") as f:
            streams.append(f.read(OUTPUT_CAP))
    points = read_dumps(dump, keep)
    shutil.rmtree(slot, ignore_errors=True)
    # the directory's own name may show in messages: it differs run to run
    # and so may the trees the program was built in and from (where it looks
    # for its manual): BUILD/tests/tav_dump, BUILD inside the source tree
    build = os.path.dirname(os.path.dirname(binary))
    source = os.path.dirname(build)

    def fix(b):
        for path, name in ((case, b"$CASE"), (slot, b"$SLOT"), (build, b"$BUILD"),
                           (source, b"$SOURCE")):
            b = b.replace(path.encode(), name)
        return b
    return {"stdout": fix(streams[0]), "stderr": fix(streams[1]), "exit": code, "dumps": points,
            "seconds": time.time() - began}


def read_dumps(path, keep):
    """The dump points of a dump file: each a digest of its lines, or the
    lines themselves when keep is set."""
    points = []
    cur = None

    def close():
        if cur is not None:
            points.append(b"".join(cur) if keep else cur.hexdigest()[:32])
    try:
        f = open(path, "rb")
    except OSError:
        return points
    with f:
        for line in f:
            if line.startswith(b"=== "):
                close()
                cur = [] if keep else hashlib.sha256()
            if cur is None:
                continue
            if keep:
                cur.append(line)
            else:
                cur.update(line)
    close()
    return points


def run_all(binary, progs, jobs, label):
    root = tempfile.mkdtemp(prefix="tavdiff.")
    results = {}
    start = time.time()
    try:
        with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
            futs = {pool.submit(run, binary, p, os.path.join(root, str(i))): p["name"]
                    for i, p in enumerate(progs)}
            for f in concurrent.futures.as_completed(futs):
                results[futs[f]] = f.result()
    finally:
        shutil.rmtree(root, ignore_errors=True)
    print(f"{label}: {len(progs)} programs in {time.time() - start:.1f} s", flush=True)
    slowest = int(os.environ.get("TAV_DIFF_SLOWEST", "0"))
    for n, r in sorted(results.items(), key=lambda x: -x[1]["seconds"])[:slowest]:
        print(f"  {r['seconds']:.2f} s {n}")
    return results


def show(b, limit=300):
    s = b.decode("utf-8", "backslashreplace")
    return s if len(s) <= limit else s[:limit] + f"... ({len(b)} bytes)"


def first_line_diff(a, b):
    la, lb = a.split(b"\n"), b.split(b"\n")
    for i in range(max(len(la), len(lb))):
        x = la[i] if i < len(la) else b"<none>"
        y = lb[i] if i < len(lb) else b"<none>"
        if x != y:
            return i + 1, x, y
    return None


def differences(ref, cur):
    """What differs between two results, as lines of text, and the first
    dump point that differs (or None)."""
    out = []
    if ref["exit"] == "timeout" and cur["exit"] == "timeout":
        # both stopped at a moment of the clock: what both wrote by then
        # must agree
        cut = lambda a, b: (a[:min(len(a), len(b))], b[:min(len(a), len(b))])
        r2, c2 = dict(ref), dict(cur)
        for key in ("stdout", "stderr", "dumps"):
            r2[key], c2[key] = cut(ref[key], cur[key])
        if isinstance(r2["dumps"], list) and r2["dumps"]:  # the last may be cut short
            r2["dumps"], c2["dumps"] = r2["dumps"][:-1], c2["dumps"][:-1]
        ref, cur = r2, c2
    for key in ("exit", "stdout", "stderr"):
        if ref[key] != cur[key]:
            if key == "exit":
                out.append(f"exit code: reference {ref[key]}, current {cur[key]}")
            else:
                n, x, y = first_line_diff(ref[key], cur[key])
                out.append(f"{key} line {n}: reference {show(x)!r}, current {show(y)!r}")
    rd, cd = ref["dumps"], cur["dumps"]
    if len(rd) != len(cd):
        out.append(f"dump points: reference {len(rd)}, current {len(cd)}")
    point = next((i for i, (x, y) in enumerate(zip(rd, cd)) if x != y), None)
    return out, point


def dump_lines(ref_bin, cur_bin, prog, point):
    """The first line that differs in one dump point, from runs of both
    builds that keep the dumps whole; with no reference build, the point's
    heading alone."""
    root = tempfile.mkdtemp(prefix="tavdiff.")
    try:
        cur = run(cur_bin, prog, os.path.join(root, "c"), keep=True)["dumps"]
        if point >= len(cur):
            return f"dump point {point + 1}: gone from the current run on a rerun"
        y = cur[point]
        head = y.split(b"\n")[0].decode()
        if not ref_bin:
            return f"dump point {point + 1} ({head}) differs from the stored digest"
        ref = run(ref_bin, prog, os.path.join(root, "r"), keep=True)["dumps"]
        if point >= len(ref):
            return f"dump point {point + 1}: gone from the reference run on a rerun"
        d = first_line_diff(ref[point], y)
        if not d:
            return f"dump point {point + 1} ({head}): the same on a rerun"
        n, lx, ly = d
        return (f"dump point {point + 1} ({head}) line {n}: "
                f"reference {lx.decode()!r}, current {ly.decode()!r}")
    finally:
        shutil.rmtree(root, ignore_errors=True)


def report(progs, ref, cur, skipped, ref_bin, cur_bin, shown=10):
    bad = []
    for p in progs:
        d, point = differences(ref[p["name"]], cur[p["name"]])
        if d or point is not None:
            bad.append((p, d, point))
    points = sum(len(cur[p["name"]]["dumps"]) for p in progs)
    slow = [p["name"] for p in progs if ref[p["name"]]["exit"] == "timeout"]
    if slow:
        print(f"{len(slow)} programs ran past their time in the reference; of those that did in "
              f"both builds, what both wrote is compared: {' '.join(slow)}")
    print(f"compared {len(progs)} programs ({sum(p['name'].startswith('tt/') for p in progs)} "
          f"transcript cases, {sum(p['name'].startswith('gen/') for p in progs)} generated), "
          f"{points} dump points; {len(skipped)} transcript cases left out")
    for p, d, point in bad[:shown]:
        print(f"DIFFERS: {p['name']} (args {' '.join(p['args'])})")
        if point is not None:
            d.append(dump_lines(ref_bin, cur_bin, p, point))
        for line in d:
            print("    " + line)
    if len(bad) > shown:
        print(f"... and {len(bad) - shown} more programs differ")
    print(f"{len(bad)} of {len(progs)} programs differ" if bad else "zero differences")
    return 1 if bad else 0


def stored_programs():
    tt, skipped = programs.transcripts(TRANSCRIPTS)
    return tt + programs.generated(SEED, STORED_COUNT), skipped


STORED_STREAM = 16 << 10  # longer output is stored as its head and digest


def squeeze(b):
    if len(b) <= STORED_STREAM:
        return b
    return b[:1024] + b"\n... %d bytes, sha256 %s" % (len(b), hashlib.sha256(b).hexdigest().encode())


def squeezed(r):
    return dict(r, stdout=squeeze(r["stdout"]), stderr=squeeze(r["stderr"]))


def encode(r):
    return {"exit": r["exit"], "stdout": squeeze(r["stdout"]).decode("latin-1"),
            "stderr": squeeze(r["stderr"]).decode("latin-1"), "dumps": r["dumps"]}


def decode(e):
    return {"exit": e["exit"], "stdout": e["stdout"].encode("latin-1"),
            "stderr": e["stderr"].encode("latin-1"), "dumps": e["dumps"]}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("mode", choices=["compare", "record", "check"])
    ap.add_argument("binaries", nargs="+")
    ap.add_argument("-j", "--jobs", type=int, default=5)
    ap.add_argument("--count", type=int, default=FULL_COUNT)
    ap.add_argument("--show", type=int, default=10, help="differing programs shown in full")
    ap.add_argument("--list-excluded", action="store_true")
    a = ap.parse_args()
    a.binaries = [os.path.abspath(b) for b in a.binaries]
    if a.mode == "compare":
        ref_bin, cur_bin = a.binaries
        tt, skipped = programs.transcripts(TRANSCRIPTS)
        progs = tt + programs.generated(SEED, a.count)
        if a.list_excluded:
            for name, why in skipped:
                print(f"left out: {name}: {why}")
        ref = run_all(ref_bin, progs, a.jobs, "reference")
        cur = run_all(cur_bin, progs, a.jobs, "current")
        return report(progs, ref, cur, skipped, ref_bin, cur_bin, a.show)
    if a.mode == "record":
        ref_bin, store = a.binaries
        progs, _ = stored_programs()
        ref = run_all(ref_bin, progs, a.jobs, "reference")
        # a program stopped by the clock has no fixed output to keep
        slow = sorted(n for n, r in ref.items() if r["exit"] == "timeout")
        data = {"seed": SEED, "count": STORED_COUNT, "timed_out": slow,
                "results": {p["name"]: encode(ref[p["name"]]) for p in progs
                            if p["name"] not in slow}}
        text = json.dumps(data, sort_keys=True, indent=0).encode()
        with open(store, "wb") as f:
            f.write(gzip.compress(text, 9, mtime=0))
        print(f"stored {len(data['results'])} programs in {store} ({os.path.getsize(store)} bytes);"
              f" left out, stopped by the clock: {' '.join(slow) or 'none'}")
        return 0
    cur_bin, store = a.binaries
    with open(store, "rb") as f:
        data = json.loads(gzip.decompress(f.read()))
    progs, skipped = stored_programs()
    names = {p["name"] for p in progs} - set(data["timed_out"])
    progs = [p for p in progs if p["name"] in names]
    if names != set(data["results"]) or data["seed"] != SEED or data["count"] != STORED_COUNT:
        print("the stored results are not of these programs: run make differential-refresh")
        return 1
    ref = {n: decode(e) for n, e in data["results"].items()}
    cur = run_all(cur_bin, progs, a.jobs, "current")
    cur = {n: squeezed(r) for n, r in cur.items()}
    return report(progs, ref, cur, skipped, None, cur_bin)


if __name__ == "__main__":
    sys.exit(main())
