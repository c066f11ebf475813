#!/usr/bin/python3
"""Texts with no section, made at random from a few lines (a fixed seed, so
every run tries the same cases), merged by `cfgcodec merge-driver` and by
`git merge-file`: the same status, and the same bytes when clean.

    line-merge-vs-git.py CFGCODEC [CASES]
"""
import os
import random
import subprocess
import sys
import tempfile

LINES = ["a\n", "b\n", "c\n", "d\n", "e\n", "\n", "x\n", "a\r\n"]


def changed(lines, rng):
    lines = list(lines)
    for _ in range(rng.randint(0, 3)):
        at = rng.randint(0, len(lines))
        step = rng.random()
        if step < 0.4 and lines:
            lines[min(at, len(lines) - 1)] = rng.choice(LINES)
        elif step < 0.7:
            lines.insert(at, rng.choice(LINES))
        elif lines:
            del lines[min(at, len(lines) - 1)]
    return lines


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    cli, cases = os.path.abspath(sys.argv[1]), int(sys.argv[2]) if len(sys.argv) > 2 else 300
    rng = random.Random(7)
    env = dict(os.environ, GIT_CONFIG_NOSYSTEM="1", GIT_CONFIG_GLOBAL=os.devnull)
    faults = 0
    with tempfile.TemporaryDirectory() as folder:
        paths = {side: os.path.join(folder, side) for side in ("base", "ours", "theirs")}
        for _ in range(cases):
            base = [rng.choice(LINES) for _ in range(rng.randint(0, 8))]
            texts = {"base": "".join(base), "ours": "".join(changed(base, rng)),
                     "theirs": "".join(changed(base, rng))}
            for side, text in texts.items():
                with open(paths[side], "w", newline="") as out:
                    out.write(text)
            git = subprocess.run(["git", "merge-file", "-p", "-L", "ours", "-L", "base", "-L", "theirs",
                                  paths["ours"], paths["base"], paths["theirs"]],
                                 capture_output=True, env=env, cwd=folder)
            ours = subprocess.run([cli, "merge-driver", "--no-sync", "--", paths["base"], paths["ours"],
                                   paths["theirs"]], capture_output=True, env=env, cwd=folder)
            with open(paths["ours"], "rb") as merged_file:
                merged = merged_file.read()
            wanted = min(git.returncode, 1)
            if ours.returncode != wanted or (wanted == 0 and merged != git.stdout):
                faults += 1
                print(f"differs from git merge-file: {texts!r}: status {ours.returncode} (git {wanted}),"
                      f" {merged!r} (git {git.stdout!r})")
    print(f"{cases} texts with no section: {faults} merged otherwise than git merge-file merges them")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
