#!/usr/bin/env python3
"""The shell examples of README.md and docs/*.md, run as a reader would.

Every ```sh, ```bash or ```console block must be marked by an HTML comment on
the line before it (blank lines between are allowed):

  <!-- example -->              run it; it must succeed
  <!-- example: exit N -->      run it; its last command must exit with N
  <!-- example: skip REASON --> not run here (Windows, a display, root, a build)

A ```sh block runs as one bash script with `set -eo pipefail`. In a
```console block each line starting with `$ ` is a command (a trailing `\\`
continues it on the next line), and the lines up to the next command are its
output, standard output and error together, compared exactly. Each block runs
in a scratch copy of a small fixture folder (a git repository holding plain
and encoded files, and docs/git.md's local pre-commit configuration) with the build's programs first on PATH, `true` as the
editor and no CFGCODEC_KEY.

A ```c block, marked the same way, is a whole C program: it is compiled as an
outside project compiles one, `cc -std=c99 -Wall -Wextra -pedantic -Werror`
with pkg-config's flags for cfgcodec, against the library staged from
BUILD_DIR's install rules (`--library BUILD_DIR`), and run in the fixture
folder; it must exit with 0 (or N). Without --library such blocks are
skipped.

The relative links and images of the same files must lead to a file, and a
link's #anchor to a heading in it.

  run-examples.py [--library BUILD_DIR] SOURCE_DIR BIN_DIR [FILE.md...]
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

SHELL_LANGUAGES = {"sh", "bash", "console"}
# Blocks that are whole programs, compiled against the staged library.
PROGRAM_LANGUAGES = {"c"}
MARKER = re.compile(r"^<!--\s*example(?::\s*(.*?))?\s*-->$")
FENCE = re.compile(r"^```\s*([A-Za-z0-9_-]*)\s*$")
LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)\)")
COMMAND_SECONDS = 60

PLAIN_SETTINGS = "[Network]\nTimeout=30\nProxy=none\n[Log]\nLevel=info\n"
OLD_SETTINGS = "[Network]\nTimeout=5\nRetries=3\n[Debug]\nTrace=1\n"
# The repo: local form docs/git.md shows, for its pre-commit examples.
PRE_COMMIT_CONFIG = """repos:
  - repo: local
    hooks:
      - id: cfgcodec-check
        name: encoded configuration files are sound
        entry: cfgcodec check --quiet --
        language: system
        files: \\.(cfg|ini)$
"""


class Block:
    def __init__(self, path, line, language, marker, lines):
        self.path, self.line, self.language = path, line, language
        self.marker, self.lines = marker, lines

    def where(self):
        return f"{self.path}:{self.line}"


def read_blocks(path, shown_path):
    """Every fenced block of a shell language in the file, with its marker
    (None when unmarked)."""
    blocks, pending, open_fence = [], None, None
    for number, text in enumerate(path.read_text(encoding="utf-8").split("\n"), 1):
        if open_fence is not None:
            if text.strip() == "```":
                if open_fence[1] in SHELL_LANGUAGES | PROGRAM_LANGUAGES:
                    blocks.append(Block(shown_path, open_fence[0], open_fence[1], open_fence[2], open_fence[3]))
                open_fence = None
            else:
                open_fence[3].append(text)
            continue
        fence = FENCE.match(text)
        if fence:
            open_fence = (number, fence.group(1), pending, [])
            pending = None
            continue
        marker = MARKER.match(text.strip())
        if marker:
            pending = marker.group(1) or ""
        elif text.strip():
            pending = None
    if open_fence is not None:
        raise SystemExit(f"{shown_path}:{open_fence[0]}: a fenced block that never ends")
    return blocks


def make_fixtures(folder, bin_dir, env):
    """The files the examples name: plain INI files, encoded ones made by the
    build's cfgcodec, a few folders for the batch examples; all in a fresh git
    repository for the git examples."""
    def write(name, text):
        target = folder / name
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_text(text, encoding="utf-8")

    def encode(plain, encoded):
        (folder / encoded).parent.mkdir(parents=True, exist_ok=True)
        subprocess.run([str(bin_dir / "cfgcodec"), "encode", "-o", encoded, plain],
                       cwd=folder, env=env, check=True)

    write("settings.ini", PLAIN_SETTINGS)
    write("notes.ini", "; copied from the board's sheet\n[Network]\nTimeout=10\n")
    write("old.ini", OLD_SETTINGS)
    encode("settings.ini", "device.cfg")
    encode("old.ini", "old.cfg")
    (folder / "old.ini").unlink()
    for name in ("a", "b", "c"):
        write(f"{name}.ini", f"[Board]\nName={name}\n")
    write("boards/a.ini", "[Board]\nName=A\n")
    write("boards/rev2/b.ini", "[Board]\nName=B\n")
    encode("boards/a.ini", "configs/one.cfg")
    write("configs/two.cfg", "[Board]\nName=plain\n")
    encode("settings.ini", "backup/device.cfg")
    write(".pre-commit-config.yaml", PRE_COMMIT_CONFIG)
    subprocess.run(["git", "init", "-q", "."], cwd=folder, env=env, check=True)


def console_steps(block):
    """(command, expected output lines) pairs of a console block."""
    steps, lines = [], iter(block.lines)
    for text in lines:
        if text.startswith("$ "):
            command = text[2:]
            while command.endswith("\\"):
                command = command[:-1] + "\n" + next(lines, "")
            steps.append((command, []))
        elif steps:
            steps[-1][1].append(text)
        else:
            return None
    return steps


def run(command, folder, env):
    return subprocess.run(["bash", "-c", command], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          timeout=COMMAND_SECONDS)


def stage_library(build, prefix):
    """The library's install components of BUILD under PREFIX; the folder of
    its cfgcodec.pc."""
    for component in ("library", "library-dev"):
        subprocess.run(["cmake", "--install", str(build), "--prefix", str(prefix), "--component", component],
                       check=True, stdout=subprocess.DEVNULL)
    found = sorted(prefix.rglob("cfgcodec.pc"))
    if not found:
        raise SystemExit(f"{build}: its install rules put no cfgcodec.pc under {prefix}")
    return found[0].parent


def check_program(block, folder, env, expected_exit, pkgconfig_dir):
    """A C block compiled against the staged library and run in FOLDER."""
    source = folder / "example.c"
    source.write_text("\n".join(block.lines) + "\n", encoding="utf-8")
    program_env = dict(env, PKG_CONFIG_PATH=str(pkgconfig_dir))
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "cfgcodec"], env=program_env,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, check=False)
    if flags.returncode != 0:
        return "pkg-config: " + flags.stdout.decode("utf-8", "replace")
    libdir = subprocess.run(["pkg-config", "--variable=libdir", "cfgcodec"], env=program_env,
                            stdout=subprocess.PIPE, check=True).stdout.decode().strip()
    built = subprocess.run(["cc", "-std=c99", "-Wall", "-Wextra", "-pedantic", "-Werror", "-o",
                            str(folder / "example"), str(source)] + flags.stdout.decode().split(),
                           cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, check=False)
    source.unlink()
    if built.returncode != 0:
        return "it does not compile:\n" + built.stdout.decode("utf-8", "replace")
    done = subprocess.run([str(folder / "example")], cwd=folder, env=dict(env, LD_LIBRARY_PATH=libdir),
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          timeout=COMMAND_SECONDS)
    if done.returncode != expected_exit:
        return (f"exit status {done.returncode}, expected {expected_exit}; output:\n"
                + done.stdout.decode("utf-8", "replace"))
    return None


def check_block(block, folder, env, expected_exit):
    """None when the block ran as shown, else what went wrong."""
    if block.language in ("sh", "bash"):
        script = "set -eo pipefail\n" + "\n".join(block.lines) + "\n"
        done = run(script, folder, env)
        if done.returncode != expected_exit:
            return (f"exit status {done.returncode}, expected {expected_exit}; output:\n"
                    + done.stdout.decode("utf-8", "replace"))
        return None
    steps = console_steps(block)
    if not steps:
        return "a console block must start with a `$ ` command"
    for index, (command, expected) in enumerate(steps):
        want = expected_exit if index == len(steps) - 1 else 0
        done = run(command, folder, env)
        shown = done.stdout.decode("utf-8", "replace").rstrip("\n").split("\n")
        shown = [] if shown == [""] else shown
        while expected and expected[-1] == "":
            expected = expected[:-1]
        if done.returncode != want:
            return (f"$ {command}\nexit status {done.returncode}, expected {want}; output:\n"
                    + "\n".join(shown))
        if shown != expected:
            return (f"$ {command}\nshown in the document:\n" + "\n".join(expected)
                    + "\nwhat it printed:\n" + "\n".join(shown))
    return None


def slug(heading):
    """The anchor a Markdown renderer gives a heading."""
    text = re.sub(r"[^\w\- ]", "", heading.strip().lower())
    return text.replace(" ", "-")


def check_links(path, shown_path):
    faults, in_fence = [], False
    for number, text in enumerate(path.read_text(encoding="utf-8").split("\n"), 1):
        if text.startswith("```"):
            in_fence = not in_fence
        if in_fence:
            continue
        for target in LINK.findall(re.sub(r"`[^`]*`", "", text)):
            if re.match(r"^[a-z]+:", target):
                continue
            name, _, anchor = target.partition("#")
            linked = (path.parent / name) if name else path
            if not linked.is_file():
                faults.append(f"{shown_path}:{number}: {target}: no such file")
            elif anchor and linked.suffix == ".md":
                headings = [slug(h) for h in re.findall(r"^#+ (.*)$", linked.read_text(encoding="utf-8"), re.M)]
                if anchor not in headings:
                    faults.append(f"{shown_path}:{number}: {target}: no such heading")
    return faults


def main():
    arguments = sys.argv[1:]
    library_build = None
    if arguments[:1] == ["--library"] and len(arguments) > 1:
        library_build, arguments = Path(arguments[1]).resolve(), arguments[2:]
    if len(arguments) < 2:
        raise SystemExit(__doc__)
    source, bin_dir = Path(arguments[0]).resolve(), Path(arguments[1]).resolve()
    files = [Path(f).resolve() for f in arguments[2:]] or \
        [source / "README.md"] + sorted((source / "docs").glob("*.md"))

    env = {k: v for k, v in os.environ.items()
           if k not in ("CFGCODEC_KEY", "EDITOR", "CDPATH", "BASH_ENV", "ENV") and not k.startswith("GIT_")}
    env.update(PATH=f"{bin_dir}{os.pathsep}{env.get('PATH', '/usr/bin:/bin')}", VISUAL="true",
               LC_ALL="C.UTF-8", GIT_CONFIG_NOSYSTEM="1", GIT_CONFIG_GLOBAL=os.devnull,
               GIT_AUTHOR_NAME="docs", GIT_AUTHOR_EMAIL="docs@example.org",
               GIT_COMMITTER_NAME="docs", GIT_COMMITTER_EMAIL="docs@example.org")

    faults, ran, skipped = [], 0, 0
    with tempfile.TemporaryDirectory(prefix="cfgcodec-docs-") as scratch:
        scratch = Path(scratch)
        env.update(HOME=str(scratch), TMPDIR=str(scratch))
        fixtures = scratch / "fixtures"
        fixtures.mkdir()
        make_fixtures(fixtures, bin_dir, env)
        pkgconfig_dir = stage_library(library_build, scratch / "stage") if library_build else None
        for number, path in enumerate(files):
            shown_path = path.relative_to(source) if path.is_relative_to(source) else path
            faults += check_links(path, shown_path)
            for index, block in enumerate(read_blocks(path, shown_path)):
                marker = block.marker
                if marker is None:
                    faults.append(f"{block.where()}: unmarked {block.language} block: put <!-- example --> "
                                  "or <!-- example: skip REASON --> on the line before it")
                    continue
                skip = re.fullmatch(r"skip\s+(\S.*)", marker)
                status = re.fullmatch(r"exit\s+(\d+)", marker)
                if skip:
                    print(f"SKIP {block.where()}: {skip.group(1)}")
                    skipped += 1
                    continue
                if block.language in PROGRAM_LANGUAGES and pkgconfig_dir is None:
                    print(f"SKIP {block.where()}: no library staged (--library BUILD_DIR)")
                    skipped += 1
                    continue
                if marker and not status:
                    faults.append(f"{block.where()}: unknown marker '{marker}' (example, example: exit N, "
                                  "example: skip REASON)")
                    continue
                folder = scratch / f"run-{number}-{index}"
                shutil.copytree(fixtures, folder, symlinks=True)
                try:
                    expected_exit = int(status.group(1)) if status else 0
                    if block.language in PROGRAM_LANGUAGES:
                        fault = check_program(block, folder, env, expected_exit, pkgconfig_dir)
                    else:
                        fault = check_block(block, folder, env, expected_exit)
                except subprocess.TimeoutExpired:
                    fault = f"still running after {COMMAND_SECONDS} s"
                ran += 1
                if fault:
                    faults.append(f"{block.where()}: {fault}")
                else:
                    print(f"PASS {block.where()}")
    sys.stdout.flush()
    for fault in faults:
        print(f"FAIL {fault}", file=sys.stderr)
    if ran == 0:
        print("FAIL no runnable example found", file=sys.stderr)
        return 1
    print(f"{ran} examples run, {skipped} skipped, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
