#!/usr/bin/env python3
"""Plants one fault at a time in the game's sources and sees whether the unit tests notice.

Faults of the usual kinds, one line (or one pair of lines) each:
  cmp    a comparison loosened or tightened (< and <=, > and >=) or negated (== and !=,
         < and >=, > and <=)
  logic  && and || exchanged, or a ! dropped
  const  an integer constant one more or one less, a float constant one more
  swap   two adjacent simple statements exchanged
  drop   a term dropped from a sum, product or condition (a + b -> a, a && b -> b, ...)

Every mutant is planted in a copy of the tree (build-mutate/wN/tree, N parallel workers, each
with its own build dir build-mutate/wN/build), built, and judged by the unit test programs of
its layer and of every layer above it (the slow end-to-end runs are left out). A test program
that fails, crashes or runs past the timeout catches it; a mutant that does not compile is
counted apart. The real tree is only ever read.

Run through scripts/mutate.sh (it installs what this needs); --help lists the options. A file
named `stop` in the work folder ends a run after the mutants under way; the results so far stay
in results.jsonl (--report writes the report from them).
"""
import argparse
import collections
import json
import os
import queue
import random
import re
import shutil
import signal
import subprocess
import sys
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DEFAULT_PATHS = ["src/core", "src/actors", "src/stage", "src/draw", "src/music"]

# Which test programs can see a fault in a layer: the layer's own and those of every layer
# that links it (src/CMakeLists.txt, tests/CMakeLists.txt), nearest first so that most mutants
# are caught by a short run. The platform tests link the music layer for their two
# whole-chain suites; the other platform suites cannot see a music fault.
PLATFORM_MUSIC = "FluidRenderTest.*:SdlAudioTest.*"
LAYER_TESTS = {
    "core": [("core_tests", None)],
    "stage": [("stage_tests", None), ("core_tests", None)],
    "actors": [("actors_tests", None), ("stage_tests", None), ("core_tests", None)],
    "draw": [("draw_tests", None), ("actors_tests", None), ("stage_tests", None),
             ("core_tests", None)],
    "input": [("input_tests", None), ("actors_tests", None), ("stage_tests", None),
              ("core_tests", None)],
    "sound": [("sound_tests", None), ("core_tests", None)],
    "music": [("music_tests", None), ("core_tests", None), ("platform_tests", PLATFORM_MUSIC)],
    "common": [("common_tests", None), ("platform_tests", None), ("draw_tests", None),
               ("input_tests", None), ("sound_tests", None), ("music_tests", None),
               ("actors_tests", None), ("stage_tests", None), ("core_tests", None),
               ("tools_tests", None)],
}

# ---------------------------------------------------------------------------------------------
# Tokens

PUNCT = sorted("""
>>= <<= ->* ... :: -> ++ -- << >> <= >= == != && || += -= *= /= %= &= |= ^=
{ } [ ] ( ) ; : , . ? ~ ! + - * / % ^ & | = < > #
""".split(), key=len, reverse=True)
TOKEN = re.compile(r"""
    (?P<ws>[ \t\r\f\v]+)
  | (?P<nl>\n)
  | (?P<lcomment>//[^\n]*)
  | (?P<bcomment>/\*.*?\*/)
  | (?P<string>(?:u8|u|U|L)?"(?:\\.|[^"\\\n])*")
  | (?P<char>(?:u8|u|U|L)?'(?:\\.|[^'\\\n])+')
  | (?P<number>\.?[0-9](?:[eEpP][+-]|[0-9A-Za-z_.'])*)
  | (?P<ident>[A-Za-z_][A-Za-z_0-9]*)
  | (?P<punct>""" + "|".join(re.escape(p) for p in PUNCT) + r""")
  | (?P<other>.)
""", re.X | re.S)

KEYWORDS = {"return", "case", "delete", "new", "throw", "sizeof", "else", "do", "goto", "break",
            "continue", "default", "if", "for", "while", "switch", "co_return", "operator"}
DECL_PREFIX = {"static", "const", "constexpr", "inline", "unsigned", "signed", "volatile",
               "thread_local", "extern", "mutable", "struct", "class", "enum", "typename"}


class Tok:
    __slots__ = ("kind", "text", "line", "col", "space")

    def __init__(self, kind, text, line, col, space):
        self.kind, self.text, self.line, self.col, self.space = kind, text, line, col, space

    @property
    def end(self):
        return self.col + len(self.text)


def tokenize(text):
    """Code tokens by line (1-based), each knowing whether whitespace stands before it."""
    lines = collections.defaultdict(list)
    line, col, space, preproc = 1, 0, True, False
    for m in TOKEN.finditer(text):
        kind, value = m.lastgroup, m.group()
        if kind == "nl":
            preproc = preproc and text[m.start() - 1:m.start()] == "\\"
            line, col, space = line + 1, 0, True
            continue
        if kind in ("ws", "lcomment", "bcomment"):
            newlines = value.count("\n")
            if newlines:
                line += newlines
                col = len(value) - value.rfind("\n") - 1
            else:
                col += len(value)
            space = True
            continue
        if kind == "punct" and value == "#" and not lines[line]:
            preproc = True
        if not preproc:
            lines[line].append(Tok(kind, value, line, col, space))
        col += len(value)
        space = False
    return lines


def spaced(toks, i):
    """A binary operator as the formatter writes it: whitespace on both sides."""
    return toks[i].space and i + 1 < len(toks) and toks[i + 1].space and i > 0


# Binding strength of the binary operators we look at (and the ones an operand stops at).
PRECEDENCE = {"*": 10, "/": 10, "%": 10, "+": 9, "-": 9, "<<": 8, ">>": 8, "<": 7, "<=": 7,
              ">": 7, ">=": 7, "==": 6, "!=": 6, "&": 5, "^": 4, "|": 3, "&&": 2, "||": 1}
UNARY = {"-", "+", "!", "~", "*", "&", "++", "--"}
OPEN = {"(": ")", "[": "]", "{": "}"}
CLOSE = {v: k for k, v in OPEN.items()}


# Tokens a template argument list never spans: a '<' or '>' beyond them is a comparison or a
# shift.
ANGLE_STOPS = {"(", ")", ";", "{", "}", "&&", "||"}


def balance(toks, i, step, deeper, shallower, stops=frozenset()):
    """Walking from toks[i] by step (1 or -1): the index of the token that brings the nesting
    opened at toks[i] back to none, or None when the line or a token of stops comes first."""
    depth = 0
    j = i
    while 0 <= j < len(toks):
        t = toks[j].text
        if t in deeper:
            depth += 1
        elif t in shallower:
            depth -= 1
            if depth == 0:
                return j
        elif t in stops:
            return None
        j += step
    return None


def match_forward(toks, i):
    """Index of the bracket closing toks[i] on this line, or None."""
    return balance(toks, i, 1, OPEN, CLOSE)


def match_back(toks, i):
    return balance(toks, i, -1, CLOSE, OPEN)


def angle_forward(toks, i):
    """Index of the '>' closing a template argument list opened at toks[i], or None."""
    return balance(toks, i, 1, {"<"}, {">"}, ANGLE_STOPS)


def angle_back(toks, i):
    return balance(toks, i, -1, {">"}, {"<"}, ANGLE_STOPS)


def operand_end(toks, j, prec):
    """One past the last token of the operand starting at toks[j] that binds tighter than a
    binary operator of strength prec; None when it does not end on this line."""
    n = len(toks)
    while True:
        while j < n and toks[j].text in UNARY and j + 1 < n and not toks[j + 1].space:
            j += 1
        if j >= n:
            return None
        t = toks[j]
        if t.kind in ("ident", "number", "string", "char"):
            j += 1
            while j < n and not toks[j].space and toks[j].text == "::" and j + 1 < n:
                j += 2
            if j < n and toks[j].text == "<" and not toks[j].space:
                k = angle_forward(toks, j)
                if k is None:
                    return None
                j = k + 1
        elif t.text == "(":
            k = match_forward(toks, j)
            if k is None:
                return None
            j = k + 1
        else:
            return None
        while j < n and not toks[j].space:
            t = toks[j].text
            if t in ("(", "["):
                k = match_forward(toks, j)
                if k is None:
                    return None
                j = k + 1
            elif t in (".", "->") and j + 1 < n and toks[j + 1].kind == "ident":
                j += 2
            elif t in ("++", "--"):
                j += 1
            else:
                break
        if j < n and toks[j].text in PRECEDENCE and spaced(toks, j) and \
                PRECEDENCE[toks[j].text] > prec:
            j += 1
            continue
        return j


def operand_start(toks, i, prec):
    """First token of the operand ending at toks[i] that binds tighter than strength prec;
    None when it does not start on this line."""
    while True:
        while True:  # back along a postfix chain: a.b(c)[d], static_cast<T>(x), std::min(...)
            if i < 0:
                return None
            t = toks[i]
            if t.text in (")", "]"):
                k = match_back(toks, i)
                if k is None:
                    return None
                i = k
                before = toks[i - 1] if i > 0 else None
                if before and not toks[i].space and (
                        (before.kind == "ident" and before.text not in KEYWORDS) or
                        before.text in (")", "]", ">")):
                    i -= 1
                    continue
                break
            if t.text == ">" and not t.space:
                k = angle_back(toks, i)
                if k is None or k == 0:
                    return None
                i = k - 1
                continue
            if t.kind in ("ident", "number", "string", "char") and t.text not in KEYWORDS:
                if i >= 2 and not t.space and toks[i - 1].text in (".", "->", "::"):
                    i -= 2
                    continue
                break
            return None
        while i > 0 and toks[i - 1].text in UNARY and not toks[i].space and \
                (i - 1 == 0 or toks[i - 1].space or toks[i - 2].text in OPEN):
            i -= 1
        if i >= 2 and toks[i - 1].text in PRECEDENCE and spaced(toks, i - 1) and \
                PRECEDENCE[toks[i - 1].text] > prec:
            i -= 2
            continue
        return i


def ends_operand(tok):
    return (tok.kind in ("ident", "number", "string", "char") and tok.text not in KEYWORDS) or \
        tok.text in (")", "]")


# ---------------------------------------------------------------------------------------------
# Mutants

CMP = {"<": ["<=", ">="], "<=": ["<", ">"], ">": [">=", "<="], ">=": [">", "<"],
       "==": ["!="], "!=": ["=="]}
LOGIC = {"&&": "||", "||": "&&"}
DROP_BOTH = {"+", "*", "&&", "||", "|"}
DROP_RIGHT = {"-", "/", "%"}
DECLARATION = re.compile(
    r"^(?!(?:return|delete|throw|goto|co_return|else)\b)(?:(?:" + "|".join(DECL_PREFIX) + r")\s+)*(?:auto|[A-Za-z_][\w:]*(?:<[^;=]*>)?)[*&]*"
    r"\s+[*&]*[A-Za-z_]\w*(?:\[[^\]]*\])?\s*(?:=|;|\{|\(|,)")


def replace(line, start, end, text):
    return line[:start] + text + line[end:]


def off_by_one(text):
    """The constant one more (and one less), keeping its spelling; [] for what we leave."""
    m = re.fullmatch(r"(0[xX][0-9a-fA-F]+|[0-9]+)([uUlL]*)", text)
    if m:
        digits, suffix = m.groups()
        if digits.startswith(("0x", "0X")):
            value = int(digits, 16)
            spell = lambda v: digits[:2] + format(v, "x" if digits[2:] == digits[2:].lower()
                                                  else "X")
        elif len(digits) > 1 and digits.startswith("0"):
            return []  # octal: none in our code; leave it
        else:
            value = int(digits)
            spell = str
        out = [spell(value + 1) + suffix]
        if value > 0:
            out.append(spell(value - 1) + suffix)
        return out
    m = re.fullmatch(r"([0-9]*\.[0-9]*(?:[eE][+-]?[0-9]+)?|[0-9]+[eE][+-]?[0-9]+)([fFlL]?)", text)
    if m:
        value = float(m.group(1)) + 1
        return [repr(value) + m.group(2)]
    return []


def statement_line(toks):
    """A whole simple statement on one line: balanced, ends in ';', no control or label."""
    if not toks or toks[-1].text != ";" or toks[0].text in (
            "}", "{", "case", "default", "public", "private", "protected", "for", "if", "while",
            "else", "switch", "do", "template", "using", "namespace", "static_assert",
            "typedef", "friend", "enum", "struct", "class"):
        return False
    depth = 0
    for t in toks:
        if t.text in OPEN:
            depth += 1
        elif t.text in CLOSE:
            depth -= 1
            if depth < 0:
                return False
    return depth == 0


def generate(path, text):
    """Every mutant of one file, in file order."""
    lines = text.split("\n")
    toks_by_line = tokenize(text)
    out = []

    def add(kind, desc, number, new_lines):
        old = lines[number - 1:number - 1 + len(new_lines)]
        if new_lines != old:
            out.append({"file": path, "line": number, "kind": kind, "desc": desc,
                        "old": old, "new": new_lines})

    for number in sorted(toks_by_line):
        toks = toks_by_line[number]
        line = lines[number - 1]
        if not toks or toks[0].text in ("static_assert", "template", "using", "namespace",
                                        "extern", "#"):
            continue
        for i, t in enumerate(toks):
            if t.kind == "number":
                for v in off_by_one(t.text):
                    add("const", f"{t.text} -> {v}", number, [replace(line, t.col, t.end, v)])
                continue
            if t.kind != "punct":
                continue
            binary = spaced(toks, i) and ends_operand(toks[i - 1])
            if t.text in CMP and binary:
                for v in CMP[t.text]:
                    add("cmp", f"{t.text} -> {v}", number, [replace(line, t.col, t.end, v)])
            if t.text in LOGIC and binary:
                v = LOGIC[t.text]
                add("logic", f"{t.text} -> {v}", number, [replace(line, t.col, t.end, v)])
            if t.text == "!" and i + 1 < len(toks) and not toks[i + 1].space:
                add("logic", "! dropped", number, [replace(line, t.col, t.end, "")])
            if binary and (t.text in DROP_BOTH or t.text in DROP_RIGHT):
                prec = PRECEDENCE[t.text]
                right = operand_end(toks, i + 1, prec)
                if right is not None:
                    last = toks[right - 1]
                    add("drop", f"'{line[t.col:last.end]}' dropped", number,
                        [line[:t.col].rstrip() + line[last.end:]])
                if t.text in DROP_BOTH:
                    left = operand_start(toks, i - 1, prec)
                    if left is not None:
                        first = toks[left]
                        dropped = line[first.col:toks[i + 1].col]
                        add("drop", f"'{dropped.rstrip()}' dropped", number,
                            [line[:first.col] + line[toks[i + 1].col:]])

    # Two adjacent simple statements (not declarations) at one depth exchanged.
    numbers = sorted(toks_by_line)
    for a, b in zip(numbers, numbers[1:]):
        if b != a + 1:
            continue
        la, lb = lines[a - 1], lines[b - 1]
        ta, tb = toks_by_line[a], toks_by_line[b]
        if la.strip() == lb.strip() or len(la) - len(la.lstrip()) != len(lb) - len(lb.lstrip()):
            continue
        if not (statement_line(ta) and statement_line(tb)):
            continue
        if DECLARATION.match(la.strip()) or DECLARATION.match(lb.strip()):
            continue
        before = toks_by_line.get(a - 1)
        if before and before[-1].text in (")", "else"):
            continue  # the first one is the body of an if or a loop without braces
        add("swap", "swapped with the next line", a, [lb, la])
    out.sort(key=lambda m: (m["line"], m["kind"], m["desc"]))
    return out


def source_files(paths):
    files = []
    for p in paths:
        full = os.path.join(ROOT, p)
        if os.path.isdir(full):
            for d, _, names in os.walk(full):
                for n in sorted(names):
                    if n.endswith((".cpp", ".h")):
                        files.append(os.path.relpath(os.path.join(d, n), ROOT))
        elif os.path.isfile(full):
            files.append(os.path.relpath(full, ROOT))
        else:
            sys.exit(f"mutate: no such file or folder: {p}")
    return sorted(set(files))


def layer_of(path):
    parts = path.split("/")
    if len(parts) < 3 or parts[0] != "src" or parts[1] not in LAYER_TESTS:
        return None
    return parts[1]


# ---------------------------------------------------------------------------------------------
# Workers


def tree_files():
    out = subprocess.run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                         cwd=ROOT, check=True, capture_output=True).stdout.decode()
    return sorted(f for f in out.split("\0") if f and os.path.isfile(os.path.join(ROOT, f)))


def same_bytes(a, b):
    try:
        if os.path.getsize(a) != os.path.getsize(b):
            return False
        with open(a, "rb") as fa, open(b, "rb") as fb:
            return fa.read() == fb.read()
    except OSError:
        return False


def run(cmd, cwd, timeout, log):
    """Runs cmd in its own process group; (exit status or 'timeout', seconds)."""
    start = time.time()
    with open(log, "ab") as out:
        out.write(("$ " + " ".join(cmd) + "\n").encode())
        out.flush()
        p = subprocess.Popen(cmd, cwd=cwd, stdout=out, stderr=subprocess.STDOUT,
                             stdin=subprocess.DEVNULL, start_new_session=True)
        try:
            code = p.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(p.pid, signal.SIGKILL)
            p.wait()
            code = "timeout"
    return code, time.time() - start


class Worker:
    def __init__(self, index, out_dir, files):
        self.index = index
        self.dir = os.path.join(out_dir, f"w{index}")
        self.tree = os.path.join(self.dir, "tree")
        self.build = os.path.join(self.dir, "build")
        self.log = os.path.join(self.dir, "log.txt")
        self.files = files
        self.planted = None  # (path, original bytes) while a file holds a mutant
        self.synced = {}  # what every source file of the copy held after the sync

    def sync(self):
        """Makes the copy equal to the real tree, touching only files that differ."""
        wanted = set(self.files)
        for f in self.files:
            src, dst = os.path.join(ROOT, f), os.path.join(self.tree, f)
            if not same_bytes(src, dst):
                os.makedirs(os.path.dirname(dst), exist_ok=True)
                shutil.copyfile(src, dst)
                shutil.copymode(src, dst)
            if f.startswith("src/"):
                with open(dst, "rb") as fd:
                    self.synced[f] = fd.read()
        for d, _, names in os.walk(self.tree):
            for n in names:
                rel = os.path.relpath(os.path.join(d, n), self.tree)
                if rel not in wanted:
                    os.remove(os.path.join(d, n))

    def configure(self, targets, flags, cores):
        os.makedirs(self.build, exist_ok=True)
        open(self.log, "wb").close()
        code, _ = run(["cmake", "-S", self.tree, "-B", self.build, "-G", "Ninja",
                       "-DCMAKE_BUILD_TYPE=None", f"-DCMAKE_CXX_FLAGS={flags}",
                       f"-DCMAKE_C_FLAGS={flags}", "-DVELDRANE_TESTS=ON",
                       "-DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST"],
                      self.dir, 600, self.log)
        if code != 0:
            return False
        code, _ = run(["cmake", "--build", self.build, f"-j{cores}", "--target"] + targets,
                      self.dir, 7200, self.log)
        return code == 0

    def plant(self, m):
        path = os.path.join(self.tree, m["file"])
        if self.planted and self.planted[0] != m["file"]:
            self.restore()
        with open(path, "rb") as f:
            current = f.read()
        if not self.planted:
            self.planted = (m["file"], current)
        lines = self.planted[1].decode().split("\n")
        start = m["line"] - 1
        if lines[start:start + len(m["old"])] != m["old"]:
            return False
        lines[start:start + len(m["old"])] = m["new"]
        with open(path, "wb") as f:
            f.write("\n".join(lines).encode())
        return True

    def restore(self):
        if self.planted:
            with open(os.path.join(self.tree, self.planted[0]), "wb") as f:
                f.write(self.planted[1])
            self.planted = None

    def end_to_end(self, names, timeout):
        """The named end-to-end scripts against the mutant's executable: (status, script)."""
        deadline = time.time() + timeout
        code, _ = run(["cmake", "--build", self.build, "-j1", "--target", "veldrane"], self.dir,
                      1800, self.log)
        if code != 0:
            return "nobuild", None
        tests = os.path.join(self.build, "tests")
        for name in names:
            work = os.path.join(tests, f"e2e_{name}")
            shutil.rmtree(work, ignore_errors=True)
            cmd = ["bash", os.path.join(self.tree, "tests", "e2e", f"{name}.sh"),
                   os.path.join(self.build, "veldrane"), work]
            left = deadline - time.time()
            if left <= 0:
                return "e2e", name
            code, _ = run(cmd, tests, left, self.log)
            if code != 0:
                return "e2e", name
        return "survived", None

    def test(self, programs, timeout):
        """(status, the program that caught it)."""
        deadline = time.time() + timeout
        for name, gfilter in programs:
            exe = os.path.join(self.build, "tests", name)
            cmd = [exe, "--gtest_fail_fast", "--gtest_brief=1"]
            if gfilter:
                cmd.append(f"--gtest_filter={gfilter}")
            left = deadline - time.time()
            if left <= 0:
                return "timeout", name
            code, _ = run(cmd, os.path.dirname(exe), left, self.log)
            if code == "timeout":
                return "timeout", name
            if code != 0:
                return "caught", name
        return "survived", None


def relocate(lines, m):
    """The line where the mutant's original lines stand, nearest its recorded line first."""
    n = len(m["old"])
    for delta in range(0, len(lines)):
        for at in ((m["line"] + delta, m["line"] - delta) if delta else (m["line"],)):
            if 1 <= at <= len(lines) and lines[at - 1:at - 1 + n] == m["old"]:
                return at
    return None


def programs_for(path, built):
    return [(n, f) for n, f in LAYER_TESTS[layer_of(path)] if n in built]


def describe(m):
    text = f"{m['file']}:{m['line']}  {m['kind']}: {m['desc']}\n"
    for line in m["old"]:
        text += f"    - {line.strip()}\n"
    for line in m["new"]:
        text += f"    + {line.strip()}\n"
    return text


def report(mutants, results, out):
    """Caught/planted per folder and per kind, and the survivors with their lines."""
    def row(name, c):
        caught = c["caught"] + c["timeout"]
        planted = caught + c["survived"] + c["e2e"]
        share = f"{100.0 * caught / planted:5.1f} %" if planted else "    -"
        text = (f"{name:<13} {planted:7d} {caught:7d} {c['timeout']:7d} {c['survived'] + c['e2e']:8d} "
                f"{c['e2e']:8d} {c['nobuild']:8d}   {caught}/{planted} {share}")
        return text

    by_folder = collections.OrderedDict()
    for m in mutants:
        by_folder.setdefault(os.path.dirname(m["file"]), []).append(m)
    lines = ["folder        planted  caught timeout survived  of them  no-build   caught/planted",
             "                                                end-to-end"]
    totals = collections.Counter()
    for folder, ms in by_folder.items():
        c = collections.Counter(results[m["id"]]["status"] for m in ms if m["id"] in results)
        totals.update(c)
        lines.append(row(folder, c))
    lines.append(row("all", totals))
    lines.append("(planted: the mutants that compiled; caught: by the unit tests, a timeout counts "
                 "as caught;\n \"of them end-to-end\": survivors of the unit tests that the --e2e "
                 "scripts caught)")
    kinds = collections.OrderedDict()
    for m in mutants:
        kinds.setdefault(m["kind"], collections.Counter())[
            results.get(m["id"], {}).get("status")] += 1
    lines.append("by kind: " + ", ".join(
        f"{kind} {c['caught'] + c['timeout']}/{c['caught'] + c['timeout'] + c['survived'] + c['e2e']}"
        for kind, c in kinds.items()))
    summary = "\n".join(lines) + "\n"
    survivors = [m for m in mutants if results.get(m["id"], {}).get("status") == "survived"]
    end_to_end = [m for m in mutants if results.get(m["id"], {}).get("status") == "e2e"]
    with open(os.path.join(out, "report.txt"), "w") as f:
        f.write(summary)
        f.write(f"\nSurvivors ({len(survivors)}):\n\n")
        for m in survivors:
            f.write(describe(m) + "\n")
        if end_to_end:
            f.write(f"\nLet through by the unit tests, caught end to end ({len(end_to_end)}):\n\n")
            for m in end_to_end:
                f.write(describe(m).rstrip("\n") + f"\n    (by {results[m['id']]['by']})\n\n")
    return summary, survivors


def main():
    ap = argparse.ArgumentParser(
        description="Plant single-line faults in the named sources, one at a time, and list "
                    "those the unit tests do not catch.")
    ap.add_argument("paths", nargs="*", help=f"files or folders (default: {' '.join(DEFAULT_PATHS)})")
    ap.add_argument("--jobs", "-j", type=int, default=8, help="parallel build trees (1..8, default 8)")
    ap.add_argument("--max-per-file", type=int, default=0,
                    help="plant at most this many mutants per file, drawn with --seed (default: all)")
    ap.add_argument("--seed", type=int, default=1, help="seed of the sample (default 1)")
    ap.add_argument("--kinds", default="cmp,logic,const,swap,drop",
                    help="mutant kinds to plant (default: all of cmp,logic,const,swap,drop)")
    ap.add_argument("--timeout", type=float, default=0,
                    help="seconds the tests of one mutant may take (default: 5 times the clean run, "
                         "at least 30)")
    ap.add_argument("--mutants", help="plant exactly the mutants listed in this file (a "
                                      "mutants.json written by an earlier run) instead")
    ap.add_argument("--out", default=os.path.join(ROOT, "build-mutate"),
                    help="work folder (default build-mutate)")
    ap.add_argument("--flags", default="-O1", help="compiler flags of the mutant builds (default -O1)")
    ap.add_argument("--e2e", default="",
                    help="end-to-end scripts of tests/e2e (comma-separated names, e.g. "
                         "replay_whole_game) to run against the mutants the unit tests let "
                         "through; those they catch are counted apart")
    ap.add_argument("--carry", help="results.jsonl of an earlier run on the same mutants: those "
                                    "it caught (or that did not build) keep that result and only "
                                    "its survivors are planted again; for a run after tests were "
                                    "added, when nothing but tests changed")
    ap.add_argument("--list", action="store_true", help="only list the mutants")
    ap.add_argument("--report", action="store_true",
                    help="only write the report again from the work folder's last run")
    args = ap.parse_args()
    args.jobs = max(1, min(8, args.jobs))
    args.out = os.path.abspath(args.out)
    kinds = set(args.kinds.split(","))
    e2e = [n for n in args.e2e.split(",") if n]
    for n in e2e:
        if not os.path.isfile(os.path.join(ROOT, "tests", "e2e", f"{n}.sh")):
            sys.exit(f"mutate: no end-to-end script tests/e2e/{n}.sh")
    os.makedirs(args.out, exist_ok=True)

    if args.report:
        with open(os.path.join(args.out, "mutants.json")) as f:
            mutants = json.load(f)
        results = {}
        with open(os.path.join(args.out, "results.jsonl")) as f:
            for line in f:
                r = json.loads(line)
                results[r.pop("id")] = r
        summary, survivors = report(mutants, results, args.out)
        print(summary)
        print(f"{len(survivors)} survivors, listed in {os.path.join(args.out, 'report.txt')}")
        return 0

    if args.mutants:
        with open(args.mutants) as f:
            mutants = json.load(f)
    else:
        mutants = []
        for path in source_files(args.paths or DEFAULT_PATHS):
            if layer_of(path) is None:
                sys.exit(f"mutate: {path} is not in a layer under src/ with unit tests")
            with open(os.path.join(ROOT, path), encoding="utf-8") as f:
                ms = [m for m in generate(path, f.read()) if m["kind"] in kinds]
            if args.max_per_file and len(ms) > args.max_per_file:
                pick = random.Random(f"{args.seed}:{path}").sample(range(len(ms)), args.max_per_file)
                ms = [ms[i] for i in sorted(pick)]
            mutants += ms
        for n, m in enumerate(mutants):
            m["id"] = n
    with open(os.path.join(args.out, "mutants.json"), "w") as f:
        json.dump(mutants, f, indent=0)
    carried = {}
    if args.carry:
        with open(args.carry) as f:
            for line in f:
                r = json.loads(line)
                if r["status"] in ("caught", "timeout", "nobuild"):
                    i = r.pop("id")
                    carried[i] = dict(r, carried=True)
    per_file = collections.Counter(m["file"] for m in mutants)
    if args.list:
        for m in mutants:
            sys.stdout.write(describe(m))
        print(f"{len(mutants)} mutants in {len(per_file)} files")
        return 0

    # Every mutant must still find its lines in the tree as it is now; where lines came or went
    # above it, the nearest place holding the same lines is taken.
    moved, lost = 0, []
    for m in mutants:
        with open(os.path.join(ROOT, m["file"]), encoding="utf-8") as f:
            lines = f.read().split("\n")
        at = relocate(lines, m)
        if at is None:
            lost.append(m)
        elif at != m["line"]:
            m["line"], moved = at, moved + 1
    if moved:
        print(f"mutate: {moved} mutants found their lines moved and follow them")
    for m in lost:
        print(f"mutate: mutant {m['id']} no longer finds its lines ({m['file']}:{m['line']}); "
              "left out as stale")
    lost_ids = {m["id"] for m in lost}

    layers = sorted({layer_of(m["file"]) for m in mutants})
    files = tree_files()
    existing = {os.path.basename(os.path.dirname(f)) for f in files
                if f.startswith("tests/") and f.endswith(".cpp")}
    targets = sorted({n for layer in layers for n, _ in LAYER_TESTS[layer]
                      if n[:-len("_tests")] in existing})
    built = set(targets)
    if e2e:
        targets.append("veldrane")
    jobs = min(args.jobs, max(1, len(mutants)))
    workers = [Worker(i, args.out, files) for i in range(jobs)]
    print(f"mutate: {len(mutants)} mutants in {len(per_file)} files; {jobs} build trees under "
          f"{os.path.relpath(args.out, ROOT)}/ building {' '.join(targets)}", flush=True)

    failed = []

    def setup(w):
        w.sync()
        if not w.configure(targets, args.flags, max(1, 8 // jobs)):
            failed.append(w)

    threads = [threading.Thread(target=setup, args=(w,)) for w in workers]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    if failed:
        sys.exit(f"mutate: the unmutated build failed; see {failed[0].log}")

    # The clean run: every program must pass, and its time sets the timeout.
    clean = {}
    for layer in layers:
        programs = [(n, f) for n, f in LAYER_TESTS[layer] if n in built]
        start = time.time()
        status, who = workers[0].test(programs, 3600)
        if status == "survived" and e2e:
            status, who = workers[0].end_to_end(e2e, 3600)
        if status != "survived":
            sys.exit(f"mutate: the unmutated tests fail ({who}); see {workers[0].log}")
        clean[layer] = time.time() - start
    print("mutate: clean test runs " +
          ", ".join(f"{k} {v:.1f} s" for k, v in clean.items()), flush=True)

    # Chunks of one file each, so that a tree rebuilds as little as possible.
    work = queue.Queue()
    by_file = collections.OrderedDict()
    for m in mutants:
        if m["id"] not in carried:
            by_file.setdefault(m["file"], []).append(m)
    chunks = []
    for ms in by_file.values():
        for k in range(0, len(ms), 8):
            chunks.append(ms[k:k + 8])
    # Big files first, so the last chunks are short.
    for c in sorted(chunks, key=lambda c: -len(by_file[c[0]["file"]])):
        work.put(c)

    results = dict(carried)
    lock = threading.Lock()
    started = time.time()
    results_log = open(os.path.join(args.out, "results.jsonl"), "w")
    for i, r in carried.items():
        results_log.write(json.dumps(dict(id=i, **r)) + "\n")
    stop = os.path.join(args.out, "stop")
    if os.path.exists(stop):
        os.remove(stop)

    def judge(w, m):
        if m["id"] in lost_ids or not w.plant(m):
            return {"status": "stale"}
        programs = programs_for(m["file"], built)
        code, seconds = run(["cmake", "--build", w.build, "-j1", "--target"] +
                            [n for n, _ in programs], w.dir, 1800, w.log)
        if code != 0:
            return {"status": "nobuild", "build": round(seconds, 1)}
        timeout = args.timeout or max(30.0, 5 * clean[layer_of(m["file"])])
        start = time.time()
        status, who = w.test(programs, timeout)
        if status == "survived" and e2e:
            status, who = w.end_to_end(e2e, timeout)
        return {"status": status, "by": who, "build": round(seconds, 1),
                "test": round(time.time() - start, 1)}

    def loop(w):
        try:
            while True:
                if os.path.exists(stop):
                    return  # asked to stop: what is done so far is kept in results.jsonl
                try:
                    chunk = work.get_nowait()
                except queue.Empty:
                    return
                for m in chunk:
                    r = judge(w, m)
                    with lock:
                        results[m["id"]] = r
                        results_log.write(json.dumps(dict(id=m["id"], **r)) + "\n")
                        results_log.flush()
                        done = len(results)
                        here = done - len(carried)
                        eta = (time.time() - started) / here * (len(mutants) - done) / 60
                        mark = {"survived": "SURVIVED", "nobuild": "no build"}.get(r["status"],
                                                                                   r["status"])
                        print(f"[{done}/{len(mutants)} eta {eta:.0f} min] {mark:<8} "
                              f"{m['file']}:{m['line']} {m['kind']}: {m['desc']}", flush=True)
        finally:
            w.restore()

    threads = [threading.Thread(target=loop, args=(w,)) for w in workers]
    try:
        for t in threads:
            t.start()
        for t in threads:
            t.join()
    finally:
        for w in workers:
            w.restore()
    results_log.close()

    # The copies must hold what they held before the first mutant.
    for w in workers:
        for f, data in w.synced.items():
            with open(os.path.join(w.tree, f), "rb") as fd:
                if fd.read() != data:
                    sys.exit(f"mutate: {w.tree}/{f} was not restored")

    stale = [m for m in mutants if results.get(m["id"], {}).get("status") == "stale"]
    summary, survivors = report(mutants, results, args.out)
    print()
    print(summary)
    if stale:
        print(f"{len(stale)} mutants no longer matched their line and were skipped")
    print(f"{len(survivors)} survivors, listed with their lines in "
          f"{os.path.relpath(os.path.join(args.out, 'report.txt'), ROOT)} "
          f"({(time.time() - started) / 60:.1f} min)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
