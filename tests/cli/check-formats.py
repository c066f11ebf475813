#!/usr/bin/env python3
"""check --format junit and --format github as their readers take them, for
names that need escaping: the JUnit report parsed by Python's XML parser
(names holding <, &, quotes, a tab, CR, LF and a byte that is not UTF-8
come back as the names, the last with U+FFFD), and each GitHub workflow
command split and unescaped as the runner does (%, :, ",", CR and LF in
names), one line per failing file and none for a sound one.

  check-formats.py CFGCODEC
"""

import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

NAMES = [b"a<b&c>.cfg", b"q\"uote's.cfg", b"new\nline.cfg", b"cr\rname.cfg", b"tab\tname.cfg",
         b"bad\xff.cfg", b"pct%25:x,y.cfg", b"plain.cfg"]


def shown(name):
    return name.decode("utf-8", errors="replace")


def github_unescaped(text):
    for escaped, char in (("%0D", "\r"), ("%0A", "\n"), ("%3A", ":"), ("%2C", ","), ("%25", "%")):
        text = text.replace(escaped, char)
    return text


def main():
    program = sys.argv[1]
    faults = []
    with tempfile.TemporaryDirectory() as folder:
        os.chdir(folder)
        for name in NAMES:
            with open(name, "wb") as f:
                f.write(b"[S]\nk=1\n")
        sound = b"sound.cfg"
        subprocess.run([program, "encode", "-o", sound, NAMES[-1]], check=True)
        args = [program, "check", "--format"]

        junit = subprocess.run(args + ["junit", "--"] + NAMES + [sound], capture_output=True)
        if junit.returncode != 1:
            faults.append(f"junit: exit status {junit.returncode}")
        suite = ElementTree.fromstring(junit.stdout).find("testsuite")
        cases = suite.findall("testcase")
        if [c.get("name") for c in cases] != [shown(n) for n in NAMES + [sound]]:
            faults.append(f"junit names: {[c.get('name') for c in cases]!r}")
        if (suite.get("tests"), suite.get("failures"), suite.get("errors")) != (str(len(NAMES) + 1), str(len(NAMES)), "0"):
            faults.append(f"junit counts: {suite.attrib!r}")
        for case in cases[:-1]:
            failure = case.find("failure")
            if failure is None or failure.get("message") != "not encoded" or failure.text != "not encoded":
                faults.append(f"junit case {case.get('name')!r} has no failure 'not encoded'")
        if list(cases[-1]):
            faults.append("junit: the sound file has a failure")

        github = subprocess.run(args + ["github", "--"] + NAMES + [sound], capture_output=True)
        if github.returncode != 1:
            faults.append(f"github: exit status {github.returncode}")
        lines = github.stdout.decode("utf-8").split("\n")
        if lines[-1] != "" or len(lines) != len(NAMES) + 1:
            faults.append(f"github: {len(lines) - 1} lines for {len(NAMES)} failing files: {github.stdout!r}")
        for name, line in zip(NAMES, lines):
            command, _, message = line.partition("::")[2].partition("::")
            kind, _, properties = command.partition(" ")
            fields = dict(p.split("=", 1) for p in properties.split(","))
            if kind != "error" or github_unescaped(fields.get("file", "")) != shown(name) or \
                    github_unescaped(fields.get("title", "")) != "cfgcodec check":
                faults.append(f"github properties of {name!r}: {line!r}")
            if github_unescaped(message) != shown(name) + ": not encoded":
                faults.append(f"github message of {name!r}: {line!r}")
    for fault in faults:
        print("FAIL", fault, file=sys.stderr)
    if not faults:
        print("check --format junit and github: all names came back whole")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
