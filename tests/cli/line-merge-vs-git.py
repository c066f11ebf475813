#!/usr/bin/python3
"""Texts with no section, made at random from a few lines (fixed seeds, so
every run tries the same cases), merged by `cfgcodec merge-driver` and by
`git merge-file`: the same status, and the same bytes when clean. Where two
edit scripts are equally short the merge depends on which one the diff
picks; a few in a thousand of these texts show it, so each seed makes
thousands of them.

    line-merge-vs-git.py CFGCODEC [CASES [SEED...]]
"""
import concurrent.futures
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


def cases_of(seed, count):
    rng = random.Random(seed)
    for _ in range(count):
        base = [rng.choice(LINES) for _ in range(rng.randint(0, 8))]
        yield {"base": "".join(base), "ours": "".join(changed(base, rng)), "theirs": "".join(changed(base, rng))}


def differs(cli, env, folder, texts):
    """Why the driver's merge of `texts` differs from git's, or None."""
    paths = {side: os.path.join(folder, side) for side in texts}
    for side, text in texts.items():
        with open(paths[side], "w", newline="") as out:
            out.write(text)
    git = subprocess.run(["git", "merge-file", "-p", "-L", "ours", "-L", "base", "-L", "theirs",
                          paths["ours"], paths["base"], paths["theirs"]],
                         capture_output=True, env=env, cwd=folder)
    ours = subprocess.run([cli, "merge-driver", "--no-sync", "--", paths["base"], paths["ours"], paths["theirs"]],
                          capture_output=True, env=env, cwd=folder)
    with open(paths["ours"], "rb") as merged_file:
        merged = merged_file.read()
    wanted = min(git.returncode, 1)
    if ours.returncode == wanted and (wanted != 0 or merged == git.stdout):
        return None
    return (f"differs from git merge-file: {texts!r}: status {ours.returncode} (git {wanted}),"
            f" {merged!r} (git {git.stdout!r})")


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    cli, count = os.path.abspath(sys.argv[1]), int(sys.argv[2]) if len(sys.argv) > 2 else 2000
    seeds = [int(seed) for seed in sys.argv[3:]] or [7, 1, 2, 3]
    env = dict(os.environ, GIT_CONFIG_NOSYSTEM="1", GIT_CONFIG_GLOBAL=os.devnull)
    # A few workers, each with a folder of its own: the time goes into
    # starting programs, not into the merges.
    workers = min(4, len(os.sched_getaffinity(0)))
    cases = [texts for seed in seeds for texts in cases_of(seed, count)]
    with tempfile.TemporaryDirectory() as folder:
        folders = [os.path.join(folder, str(worker)) for worker in range(workers)]
        for each in folders:
            os.mkdir(each)
        shares = [cases[worker::workers] for worker in range(workers)]
        with concurrent.futures.ThreadPoolExecutor(workers) as pool:
            found = pool.map(lambda worker: [why for texts in shares[worker]
                                             if (why := differs(cli, env, folders[worker], texts))],
                             range(workers))
            faults = [why for share in found for why in share]
    for why in faults:
        print(why)
    print(f"{len(cases)} texts with no section: {len(faults)} merged otherwise than git merge-file merges them")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
