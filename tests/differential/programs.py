# programs.py - the programs of the differential test: the inputs of the
# transcript cases, and programs drawn by a seeded generator. A program is
# a plain dict: name, args, env, files (path -> bytes), stdin (bytes),
# timeout (seconds).
import os
import random

# Transcript cases left out, and why: their output depends on the clock, on
# a device or a window, on a signal's moment, or on the machine.
EXCLUDED_FILES = {
    "devices/delay.tt": "waits measured against the wall clock",
    "devices/midi.tt": "MIDI timing and devices",
    "devices/ports.tt": "serial devices and pseudo-terminals",
    "devices/sdl.tt": "sound and window libraries loaded at run time",
    "pen/pictures.tt": "a window or a screen saved as a picture",
    "pen/screen.tt": "a window or a screen saved as a picture",
    "hardening/fulldisk.tt": "needs /dev/full and a full disk",
}
EXCLUDED_WHY_INTERRUPT = "an interrupt whose moment depends on timing"
# cases whose name holds one of these read the clock
EXCLUDED_CASES = {
    "tt/system/leaks.tt/a loop over every builtin leaves the free counts unchanged":
        "calls every builtin, the clock's among them, and takes seconds",
    "tt/subprog/man.tt/a topic not found, text before the first topic, a missing manual":
        "the report names the directories of the build that runs it",
    "tt/subprog/man.tt/a missing manual is said once, with the places looked at":
        "the report names the directories of the build that runs it",
}
EXCLUDED_NAME_PARTS = {
    "time": "reads the clock",
    "clock": "reads the clock",
}


def unescape(s, where):
    out = bytearray()
    i = 0
    while i < len(s):
        c = s[i]
        if c != "\\":
            out += c.encode("utf-8")
            i += 1
            continue
        if i + 1 >= len(s):
            raise ValueError(f"{where}: lone backslash")
        e = s[i + 1]
        simple = {"\\": b"\\", "e": b"\x1b", "n": b"\n", "r": b"\r", "t": b"\t", "s": b" "}
        if e in simple:
            out += simple[e]
            i += 2
        elif e == "x":
            out.append(int(s[i + 2:i + 4], 16))
            i += 4
        else:
            raise ValueError(f"{where}: bad escape \\{e}")
    return bytes(out)


def parse_transcript(path, rel):
    """The cases of one .tt file as programs; those left out as (name, why)."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    cases, skipped = [], []
    cur = None
    block = None  # the file path a block fills, or "" for a block to skip
    for n, line in enumerate(lines, 1):
        where = f"{rel}:{n}"
        if block is not None:
            if line.startswith("  "):
                if block:
                    cur["files"][block] += unescape(line[2:], where) + b"\n"
                continue
            block = None
        if line.startswith("=== "):
            cur = {"name": f"tt/{rel}/{line[4:]}", "args": [], "env": {}, "files": {},
                   "stdin": b"", "timeout": 30, "skip": None}
            cases.append(cur)
            cur["skip"] = EXCLUDED_CASES.get(cur["name"])
            for part, why in EXCLUDED_NAME_PARTS.items():
                if part in line[4:].lower():
                    cur["skip"] = why
            continue
        if cur is None or not line or line.startswith("#"):
            continue
        key, _, value = line.partition(": ")
        if line.startswith("> ") or line == ">":
            cur["stdin"] += unescape(line[2:], where) + b"\n"
        elif key == "stdin":
            cur["stdin"] += unescape(value, where)
        elif key == "args":
            cur["args"] = [unescape(a, where).decode("utf-8", "surrogateescape")
                           for a in value.split()]
        elif key == "env":
            if value.startswith("-"):
                cur["env"][value[1:]] = None
            else:
                k, _, v = value.partition("=")
                cur["env"][k] = unescape(v, where).decode("utf-8", "surrogateescape")
        elif key == "timeout":
            cur["timeout"] = int(value)
        elif key == "file":
            cur["files"][value] = b""
            block = value
        elif key == "filebytes":
            p, _, b = value.partition(" ")
            cur["files"][p] = unescape(b, where)
        elif line == "interrupt" or key == "interrupt":
            cur["skip"] = EXCLUDED_WHY_INTERRUPT
        elif key in ("stdout", "expect") or line in ("stdout:",):
            block = ""
        elif line.endswith(":") and line[:-1] in ("stdout", "expect"):
            block = ""
    for c in cases:
        if c["skip"]:
            skipped.append((c["name"], c["skip"]))
    return [c for c in cases if not c["skip"]], skipped


def transcripts(root):
    """Every transcript case that runs the same way twice, and those left out."""
    progs, skipped = [], []
    for dirpath, _, names in sorted(os.walk(root)):
        for name in sorted(names):
            if not name.endswith(".tt"):
                continue
            path = os.path.join(dirpath, name)
            rel = os.path.relpath(path, root)
            if rel in EXCLUDED_FILES:
                skipped.append((f"tt/{rel}", EXCLUDED_FILES[rel]))
                continue
            p, s = parse_transcript(path, rel)
            progs += p
            skipped += s
    return progs, skipped


# --- the generator -------------------------------------------------------

NAMES = ["a", "b", "c", "x", "y", "z", "l", "m", "p", "q", "s", "v"]
ATOMS = ["'k", "'foo", "nil", "t", "0", "1", "-3", "42", "130000000", "\"\"", "\"abc\"",
         "\"1.5\"", "\"-2.25e3\"", "\"1e300\"", "\"0.1\"", "\"x y\""]
KINDS = ["'nmb", "'loc", "'lst", "'sym", "'str"]


class Gen:
    def __init__(self, seed):
        self.r = random.Random(seed)
        self.words = 14000  # words of the cell area, set per program

    def name(self):
        return self.r.choice(NAMES)

    def atom(self):
        r = self.r
        k = r.random()
        if k < 0.4:
            return r.choice(ATOMS)
        if k < 0.6:
            return str(r.randint(-2000, 2000))
        if k < 0.8:
            return '"%s"' % r.choice(["%.3f" % r.uniform(-1000, 1000), "%de%d" % (r.randint(1, 9), r.randint(-12, 12)),
                                      "%d.5" % r.randint(0, 99)])
        return '"%s"' % "".join(r.choice("abcdefgh &") for _ in range(r.randint(0, 12)))

    def quoted(self, depth=0):
        r = self.r
        n = r.randint(0, 6)
        items = []
        for _ in range(n):
            if depth < 3 and r.random() < 0.25:
                items.append(self.quoted(depth + 1))
            else:
                items.append(self.atom().lstrip("'"))
        return "(" + " ".join(items) + ")"

    def expr(self, depth=0, calls=True):
        """An expression; without calls it calls neither f nor g (for f's own body)."""
        r = self.r
        if depth > 2:
            return r.choice([self.atom(), self.name(), "'" + self.quoted(2)])
        e = lambda: self.expr(depth + 1, calls)
        choices = [
            lambda: self.atom(),
            lambda: self.name(),
            lambda: "'" + self.quoted(),
            lambda: f"(cons {e()} {e()})",
            lambda: f"(list {e()} {e()} {e()})",
            lambda: f"(reverse {self.name()})",
            lambda: f"(car {self.name()})",
            lambda: f"(cdr {self.name()})",
            lambda: f"(nth {r.randint(0, 4)} {self.name()})",
            lambda: f"({r.choice(['+', '-', '*', '/'])} {e()} {e()})",
            lambda: f"({r.choice(['sin', 'cos', 'exp', 'log', 'floor', 'round'])} {e()})",
            lambda: f"(expt {e()} {r.randint(-3, 40)})",
            lambda: f"(strcat {e()} {e()})",
            lambda: f"(strmid {e()} {r.randint(-2, 5)} {r.randint(-1, 6)})",
            lambda: f"(strlen {e()})",
            lambda: f"(strstr {e()} {e()})",
            lambda: f"(convert {e()} {r.choice(KINDS)})",
            lambda: f"(ref (locval '{self.name()}))",
            lambda: f"(ref (locnth '{self.name()} {r.randint(0, 5)}))",
            lambda: f"(ref {r.randint(-2, self.words + 4)})",
            lambda: f"(locar '{self.name()})",
            lambda: f"(locdr '{self.name()})",
            lambda: f"(locnth '{self.name()} {r.randint(-1, 6)})",
            lambda: f"(locval '{self.name()} {r.choice(['t', '0', '1', '-1', 'nil', '3'])})",
            lambda: f"(locdef '{r.choice(['car', 'f', 'g', 'deep', 'nosuch'])} {r.randint(0, 2)})",
            lambda: f"(state '{r.choice(['cel', 'nst', 'est', 'hsh', 'Lsplev'])})",
            lambda: f"(aref {self.name()} {r.randint(-1, 3)} {r.randint(-1, 3)})",
            lambda: f"(get '{self.name()} '{self.name()})",
        ]
        if calls:
            choices += [lambda: f"(f {e()})", lambda: f"(g {r.randint(0, 30)})"]
        return r.choice(choices)()

    def form(self):
        r = self.r
        n = self.name
        e = self.expr
        forms = [
            (6, lambda: f"(setq {n()} {e()})"),
            (4, lambda: f"(setq {n()} '{self.quoted()})"),
            (3, lambda: e()),
            (3, lambda: f"(setf (locval '{n()}) {e()})"),
            (3, lambda: f"(setf (locnth '{n()} {r.randint(0, 4)}) {e()})"),
            (2, lambda: f"(setf (locar '{n()}) {e()})"),
            (2, lambda: f"(setf (locdr '{n()}) {e()})"),
            (2, lambda: f"(locset (locnth '{n()} {r.randint(0, 4)}) {e()})"),
            (2, lambda: f"(locset '{n()} {e()})"),
            (3, lambda: f"(setq {n()} (locnth '{n()} {r.randint(0, 4)}))"),
            (2, lambda: f"(setq {n()} (locval '{n()}))"),
            # a word written by number: often a pair given back since, so a
            # free pair holds a word and the allocator must step over it
            (3, lambda: f"(setf {n()} {e()})"),
            (1, lambda: f"(setf {r.randint(2, self.words - 1)} {e()})"),
            (1, lambda: f"(incf (locval '{n()}) {r.randint(-3, 3)})"),
            (2, lambda: f"(setq {n()} (make-array {r.randint(0, 4)} {r.randint(0, 4)}))"),
            (2, lambda: f"(setf (aref {n()} {r.randint(0, 3)} {r.randint(0, 3)}) {e()})"),
            (1, lambda: f"(aref {n()})"),
            (1, lambda: f"(setq {n()} (convert {r.randint(0, self.words)} 'loc))"),
            (1, lambda: f"(setf (convert {r.randint(0, self.words)} 'loc) {e()})"),
            (3, lambda: f"(state '{r.choice(['cel', 'nst', 'est', 'hsh'])})"),
            (1, lambda: f"(list (state 'cel) (state 'nst) (state 'est) (state 'hsh))"),
            (1, lambda: f"(put '{n()} '{n()} {e()})"),
            (1, lambda: f"(cut '{n()} '{n()})"),
            (2, lambda: f"(let (({n()} {e()}) ({n()} {e()})) (setq {n()} (locval '{n()})) {e()})"),
            (2, lambda: f"(let ((i 0)) (while (< i {r.randint(1, 60)}) (setq {n()} (cons i {n()})) (setq i (1+ i))) i)"),
            (1, lambda: f"(let ((i 0)) (while (< i {r.randint(1, 40)}) (setq {n()} (strcat {n()} \"{r.choice(['ab', '&', 'xyz'])}\")) (setq i (1+ i))) i)"),
            (1, lambda: f"(setq {n()} nil)"),
            (1, lambda: f"(ref {n()})"),
            (1, lambda: "(deep 0)"),
            (1, lambda: "(sdeep 0)"),
            (1, lambda: f"(down {r.choice([10, 100, 1000, 5000])})"),
            (1, lambda: f"(defun f ({n()}) (setq {n()} (locval '{n()})) {self.expr(0, False)})"),
            (1, lambda: f"(g {r.randint(0, 40)})"),
            (1, lambda: f"(print {e()})"),
            (1, lambda: f"(chesta 'Errmid {r.randint(0, 1)})"),
        ]
        total = sum(w for w, _ in forms)
        k = r.uniform(0, total)
        for w, f in forms:
            k -= w
            if k <= 0:
                return f()
        return forms[0][1]()

    def program(self, index):
        r = self.r
        small = r.random() < 0.4
        cells = r.randint(800, 1600) if small else r.randint(800, 8191)
        nums = r.randint(260, 600) if small else r.randint(260, 8000)
        est = r.randint(1500, 4000) if small else r.randint(1500, 32767)
        hsh = r.randint(220, 400) if small else r.randint(220, 4000)
        self.words = 2 * cells
        args = [f"-C{cells}", f"-N{nums}", f"-E{est}", f"-H{hsh}"]
        r.shuffle(args)
        lines = [
            "(defun deep (n) (cons n (deep (1+ n))))",
            "(defun sdeep (n) (strcat \"abcdefgh\" (sdeep (1+ n))))",
            "(defun down (n) (if (= n 0) 0 (+ 1 (down (- n 1)))))",
            "(defun g (n) (if (< n 1) (list (state 'cel) (locval 'n)) (cons n (g (1- n)))))",
            "(defun f (w) (setq p (locval 'w)) (list w (ref p)))",
        ]
        for _ in range(r.randint(10, 60)):
            lines.append(self.form())
        text = "\n".join(lines) + "\n"
        return {"name": f"gen/{index}", "args": args, "env": {}, "files": {},
                "stdin": text.encode("utf-8"), "timeout": 30}


def generated(seed, count, first=0):
    """Programs first .. first+count-1 of the generator seeded with seed; each
    program has a generator of its own, so any one can be drawn alone."""
    return [Gen(seed * 1000003 + i).program(i) for i in range(first, first + count)]
