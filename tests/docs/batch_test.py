#!/usr/bin/env python3
"""Converts a folder of 200 FLAC files with GNU parallel, as the README's
"Converting a folder" shows, and checks every output and every status in
the job log. Each file holds its own short tone, so an output that got
another's samples, or none, is told apart. Two of the inputs are no sound
files: their status is 2 and the README's awk line names them, and no
output is left for them. The runs share a home, and none may save a setting.

usage: batch_test.py SOURCE_DIR BIN_DIR
"""
import array
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import wave

SOURCE, BIN = (os.path.abspath(arg) for arg in sys.argv[1:3])
FILES, BROKEN = 200, ("broken-000.flac", "broken-001.flac")


def sanitizer_options():
    """The sanitizers' settings of the build's tests, for the programs."""
    return {k: v for k, v in os.environ.items() if k.endswith("SAN_OPTIONS")}


def readme_lines():
    text = open(os.path.join(SOURCE, "README.md"), encoding="utf-8").read()
    section = text.split("\n## Converting a folder\n", 1)[1].split("\n## ", 1)[0]
    blocks = [line[4:] for line in section.split("\n") if line.startswith("    ")]
    convert = next(line for line in blocks if line.startswith("parallel --joblog"))
    failed = next(line for line in blocks if line.startswith("awk "))
    return convert, failed


def tone(index):
    """Index's own samples: 100 + index frames of a tone at 40 + index Hz."""
    return array.array("h", (int(8000 * math.sin(2 * math.pi * (40 + index) * n / 8000))
                             for n in range(100 + index)))


def make_inputs(folder):
    for index in range(FILES):
        with wave.open(os.path.join(folder, f"take-{index:03}.wav"), "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(8000)
            w.writeframes(tone(index).tobytes())
    # One encoder run makes them all, and the WAV files go.
    subprocess.run(["flac", "-s", "--delete-input-file"] +
                   [f"take-{index:03}.wav" for index in range(FILES)], cwd=folder, check=True)
    for name in BROKEN:
        with open(os.path.join(folder, name), "w") as broken:
            broken.write("not a sound file\n")


def problems_with_outputs(folder):
    problems = []
    for index in range(FILES):
        name = os.path.join(folder, f"take-{index:03}.wav")
        try:
            with wave.open(name, "rb") as w:
                got = array.array("h", w.readframes(w.getnframes()))
        except (OSError, EOFError, wave.Error) as error:
            problems.append(f"{name}: {error}")
            continue
        if got != tone(index):
            problems.append(f"{name} does not hold the samples of its input")
    for name in BROKEN:
        if os.path.exists(os.path.join(folder, name[:-5] + ".wav")):
            problems.append(f"{name} left an output")
    return problems


def problems_with_log(work):
    lines = open(os.path.join(work, "joblog.txt")).read().splitlines()[1:]
    status = {}
    for line in lines:
        fields = line.split("\t")
        status[fields[8].rsplit(" ", 1)[1]] = int(fields[6])
    want = {f"samples/take-{index:03}.flac": 0 for index in range(FILES)}
    want.update({f"samples/{name}": 2 for name in BROKEN})
    return [f"joblog: {name} ended with {status.get(name)}, not {code}"
            for name, code in sorted(want.items()) if status.get(name) != code]


def main():
    convert, failed = readme_lines()
    work = tempfile.mkdtemp(prefix="batch_test.")
    try:
        # The README's command lines name the folder samples/.
        folder = os.path.join(work, "samples")
        os.makedirs(folder)
        home = os.path.join(work, "home")
        os.makedirs(home)
        make_inputs(folder)
        env = {"HOME": home, "PATH": f"{BIN}:/usr/bin:/bin", "LANG": "C.UTF-8",
               "SHELL": "/bin/bash",
               **sanitizer_options()}
        ran = subprocess.run(["bash", "-c", convert], cwd=work, env=env, capture_output=True,
                             text=True, timeout=120)
        problems = []
        if ran.returncode != len(BROKEN):  # parallel's status counts the jobs that failed
            problems.append(f"parallel ended with {ran.returncode}: {ran.stderr}")
        problems += problems_with_outputs(folder) + problems_with_log(work)
        listed = subprocess.run(["bash", "-c", failed], cwd=work, env=env, capture_output=True,
                                text=True).stdout
        if sorted(re.findall(r"^2 .* (samples/broken-\d+\.flac)$", listed, re.M)) != \
                [f"samples/{name}" for name in BROKEN]:
            problems.append(f"the README's awk line lists:\n{listed}")
        if os.path.exists(os.path.join(home, ".config", "wavry")):
            problems.append("a run saved its settings")
        for problem in problems:
            print("batch_test:", problem, file=sys.stderr)
        print(f"batch_test: {FILES + len(BROKEN)} files, {len(problems)} problems")
        return 1 if problems else 0
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    sys.exit(main())
