#!/usr/bin/env python3
"""Runs the examples of the README and the manual pages as a new user would.

The commands are read from the documents themselves: the indented blocks
of the README's usage sections, the EXAMPLES of wavry(1) and plugvet(1)
(whose transcript is compared with what plugvet prints) and the commands
zvplugin(7) names in bold. They run in order, in one new home, from a
directory that holds the bundled samples, with the build's programs
first on the PATH and the sound card replaced by ALSA's file plugin; the other machines of
the README's batch example are directories that an ssh of the test's own
logs in to.
Each has a check of what its text promises; a command without one, or a
check whose command is gone from the documents, fails the test. After
each command the setup file must hold the defaults unless the command is
one that says it saves a setting.

usage: examples_test.py SOURCE_DIR BIN_DIR
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import wave

SOURCE, BIN = (os.path.abspath(arg) for arg in sys.argv[1:3])
README_SECTIONS = ("Using wavry", "Converting a folder", "Checking plugins")
REMOTE = ("parallel --sshlogin 4/box1,4/box2,: --transferfile {} --return {.}.wav --cleanup "
          "--joblog joblog.txt wavry -nosetup -q -O {.}.wav {} ::: samples/*.flac")
# Logs in to a machine: runs the command in a directory of its own, as its home.
FAKE_SSH = """#!/bin/bash
while [[ $1 == -* ]]; do shift; done
machine=$MACHINES/$1
shift
[[ $1 == -- ]] && shift
mkdir -p "$machine" && cd "$machine" && HOME=$machine exec bash -c "$*"
"""


# ---------------------------------------------------------------- reading the documents

def sanitizer_options():
    """The sanitizers' settings of the build's tests, for the programs."""
    return {k: v for k, v in os.environ.items() if k.endswith("SAN_OPTIONS")}


def unescape_roff(line):
    return line.replace("\\-", "-").replace("\\&", "").replace("\\e", "\\")


def readme_commands():
    commands, section, block = [], None, []
    lines = open(os.path.join(SOURCE, "README.md"), encoding="utf-8").read().split("\n")
    for line in lines + [""]:
        if line.startswith("## "):
            section = line[3:]
        if section in README_SECTIONS and line.startswith("    "):
            block.append(line[4:])
            continue
        # A line ending in a backslash goes on in the next.
        commands += [c for c in "\n".join(block).replace("\\\n  ", "").split("\n") if c]
        block = []
    return commands


def man_examples(page):
    text = open(os.path.join(SOURCE, "docs", page), encoding="utf-8").read()
    section = text.split("\n.SH EXAMPLES\n", 1)[1].split("\n.SH ", 1)[0]
    lines, inside = [], False
    for line in section.split("\n"):
        if line == ".nf" or line == ".fi":
            inside = line == ".nf"
        elif inside:
            lines.append(unescape_roff(line))
    return lines


def transcript(lines):
    """Pairs of a command after "$ " and the lines it prints, up to a blank line."""
    pairs = []
    for line in lines:
        if line.startswith("$ "):
            pairs.append((line[2:], []))
        elif pairs:
            pairs[-1][1].append(line)
    return [(command, printed[:printed.index("")] if "" in printed else printed)
            for command, printed in pairs]


def bold_commands(page):
    text = open(os.path.join(SOURCE, "docs", page), encoding="utf-8").read()
    return [unescape_roff(m) for m in re.findall(r'^\.B "((?:wavry|plugvet) [^"]*)"$', text, re.M)]


# ---------------------------------------------------------------- what the results are

def fail(command, why):
    raise AssertionError(f"{command}: {why}")


def info(path):
    result = subprocess.run([os.path.join(BIN, "wavry"), "-nosetup", "-info", "-json", path],
                            capture_output=True, text=True)
    if result.returncode != 0:
        return None
    return json.loads(result.stdout)[0]


def wav_peak(path):
    with wave.open(path, "rb") as w:
        data = w.readframes(w.getnframes())
    samples = memoryview(data).cast("h")
    return max((abs(x) for x in samples), default=0)


def decoded_frames(path):
    """The frames wavry reads from path, where its header only estimates them."""
    decoded = path + ".decoded.wav"
    subprocess.run([os.path.join(BIN, "wavry"), "-nosetup", "-q", "-O", decoded, path],
                   capture_output=True, check=True)
    frames = info(decoded)["frames"]
    os.remove(decoded)
    return frames


def has(path, rate=None, channels=None, frames=None, seconds=None, type_word=None, loud=False,
        padded=0, lossy=False):
    """path as -info shows it; a lossy file's frames and seconds as decoded,
    with up to padded frames of a codec's end padding."""
    def check(command, result, work):
        found = info(os.path.join(work, path))
        if found is None:
            fail(command, f"{path} was not written or cannot be read")
        if lossy:
            found["frames"] = decoded_frames(os.path.join(work, path))
        for key, want in (("sampling_rate", rate), ("channels", channels)):
            if want is not None and found[key] != want:
                fail(command, f"{path} has {key} {found[key]}, not {want}")
        if frames is not None and not frames <= found["frames"] <= frames + padded:
            fail(command, f"{path} holds {found['frames']} frames, not {frames}")
        if seconds is not None and abs(found["frames"] / found["sampling_rate"] - seconds) > 0.001:
            fail(command, f"{path} holds {found['frames']} frames, not {seconds} s")
        if type_word is not None and type_word not in found["type"]:
            fail(command, f"{path} is {found['type']}, not {type_word}")
        if loud and wav_peak(os.path.join(work, path)) < 1000:
            fail(command, f"{path} holds silence")
    return check


def status(code):
    def check(command, result, work):
        if result.returncode != code:
            fail(command, f"status {result.returncode}, not {code}: {result.stderr}")
    return check


def says(pattern, stream="out"):
    def check(command, result, work):
        text = result.stdout if stream == "out" else result.stderr
        if not re.search(pattern, text, re.M):
            fail(command, f"its {stream} lacks {pattern!r}: {text!r}")
    return check


def played(frames):
    def check(command, result, work):
        size = os.path.getsize(os.path.join(work, "played.raw"))
        if size != frames * 2:
            fail(command, f"played {size // 2} samples, not {frames}")
    return check


def came_back_from_another_machine(command, result, work):
    lines = open(os.path.join(work, "joblog.txt")).read().splitlines()[1:]
    hosts = {line.split("\t")[1] for line in lines}
    if not hosts or not hosts <= {"box1", "box2", ":"}:
        fail(command, f"ran on {hosts}")
    machines = os.path.join(work, "machines")
    # wavry's own cache of what it found of the plugins may stay; sound may not.
    left = [os.path.join(d, f) for d, _, files in os.walk(machines) for f in files
            if os.sep + os.path.join(".cache", "wavry") not in d]
    if left:
        fail(command, f"left {left} on the other machines")


def remove(path):
    return lambda work: os.path.exists(os.path.join(work, path)) and os.remove(
        os.path.join(work, path))


def faded(path):
    """path starts and ends on a silent frame, with sound between."""
    def check(command, result, work):
        with wave.open(os.path.join(work, path), "rb") as w:
            samples = memoryview(w.readframes(w.getnframes())).cast("h")
        if len(samples) == 0 or samples[0] != 0 or samples[-1] != 0:
            fail(command, f"{path} does not start and end silent")
        if wav_peak(os.path.join(work, path)) < 1000:
            fail(command, f"{path} holds silence")
    return check


def level_against(path, reference, ratio):
    def check(command, result, work):
        peak, full = wav_peak(os.path.join(work, path)), wav_peak(os.path.join(work, reference))
        if abs(peak - full * ratio) > 2:
            fail(command, f"{path} peaks at {peak}, not {ratio} of {reference}'s {full}")
    return check


SPEECH, TONE = 110095, 44100  # the frames of the bundled samples, mono at 22050 Hz
OK = status(0)
SAVES = {  # commands that leave a setting saved, as their text says
    "wavry -g 0.5 -O speech.wav samples/speech.flac",
    "wavry -i 1.0 -O both.wav samples/speech.flac samples/tone.wav",
    "wavry -o 1 -l 2 -O clip.wav samples/speech.flac",
    "wavry -g 0.5 -O quiet.wav samples/speech.flac",
    "wavry -O quiet-tone.wav samples/tone.wav",
    "wavry -g -6dB -O quieter.wav samples/speech.flac",
}

# What a command needs done first: its output gone, to be made anew.
BEFORE = {REMOTE: remove("samples/speech.wav")}

CHECKS = {
    # README
    "wavry -info samples/speech.flac samples/tone.wav":
        [OK, says("^Type: FLAC"), says("^Frames: 110095$"), says("^Title: Two tones$")],
    "wavry -info -json samples/*.flac | python3 -m json.tool":
        [OK, says('"frames": 110095')],
    "wavry samples/speech.flac samples/tone.wav": [OK, played(TONE)],
    "wavry -O recording.m4a samples/speech.flac": [OK, has("recording.m4a", type_word="MPEG-4")],
    "wavry -O memo.wav recording.m4a":
        [OK, has("memo.wav", rate=22050, frames=SPEECH, padded=1024, lossy=True)],
    "wavry -g 0.5 -O speech.wav samples/speech.flac": [OK, has("speech.wav", frames=SPEECH)],
    "wavry -g 1 -O speech.wav samples/speech.flac":
        [OK, has("speech.wav", frames=SPEECH, loud=True)],
    "wavry -i 1.0 -O both.wav samples/speech.flac samples/tone.wav":
        [OK, has("both.wav", frames=SPEECH + TONE + 2 * 22050)],
    "wavry -i 0 -O speech.wav samples/speech.flac": [OK, has("speech.wav", frames=SPEECH)],
    "wavry -o 1 -l 2 -O clip.wav samples/speech.flac": [OK, has("clip.wav", seconds=2)],
    "wavry -o 0 -l 0 -O whole.wav samples/speech.flac": [OK, has("whole.wav", frames=SPEECH)],
    "wavry -g -6dB -O quieter.wav samples/speech.flac":
        [OK, level_against("quieter.wav", "whole.wav", 0.501187233627272)],
    "wavry -g 0dB -O speech.wav samples/speech.flac":
        [OK, has("speech.wav", frames=SPEECH, loud=True)],
    "wavry -nosetup -o 1 -l 2 -fade 0.1:0.5 -O faded.wav samples/speech.flac":
        [OK, has("faded.wav", seconds=2), faded("faded.wav")],
    "wavry -O tone.flac samples/tone.wav": [OK, has("tone.flac", frames=TONE, type_word="FLAC")],
    "wavry -OF help -O x.wav samples/tone.wav":
        [status(1), says(r"^Supported file types:$"), says(r"^  rf64 ")],
    "wavry -OF rf64 -O tone.rf64.wav samples/tone.wav":
        [OK, has("tone.rf64.wav", type_word="RF64")],
    "wavry -O tone.m4a samples/tone.wav":
        [OK, has("tone.m4a", frames=TONE, type_word="AAC", padded=1024, lossy=True)],
    "wavry -OF alac -O tone.m4a samples/tone.wav":
        [OK, has("tone.m4a", frames=TONE, type_word="ALAC")],
    "wavry -or 48000 -O tone.webm samples/tone.wav":
        [OK, has("tone.webm", rate=48000, seconds=2, type_word="Opus", lossy=True)],
    "wavry -O tone.opus samples/tone.wav":
        [OK, says(r"; writing at 24000 Hz$", "err"),
         has("tone.opus", rate=24000, seconds=2, type_word="Opus", lossy=True)],
    "wavry -or 48000 -ob 16 -O tone48.wav samples/tone.wav":
        [OK, has("tone48.wav", rate=48000, frames=96000)],
    "wavry -oc 1 -dither none -O mono.wav samples/tone.wav": [OK, has("mono.wav", channels=1)],
    "wavry -loudness -O speech.wav samples/speech.flac":
        [OK, has("speech.wav", frames=SPEECH),
         says(r"^Loudness: -\d+\.\d LUFS, range \d+\.\d LU, true peak -\d+\.\d dBTP, "
              r"sample peak -\d+\.\d dBFS$")],
    "wavry -norm -16LUFS -O loud.wav samples/speech.flac samples/tone.wav":
        [OK, has("loud.wav", frames=SPEECH + TONE),
         says(r"^Normalising Gain: [+-]\d+\.\d dB \(-16\.0 LUFS")],
    "wavry -q -O - samples/tone.wav | sox -t wav - -n stat":
        [OK, says(r"^Samples read: +44100$", "err")],
    "wavry -q -O - -OF flac samples/tone.wav | flac -t -": [OK, says(r"^-: ok *$", "err")],
    "cat samples/tone.wav | wavry -q -O copy.wav -": [OK, has("copy.wav", frames=TONE)],
    "wavry -nosetup -song -O speech.wav samples/speech.flac": [OK, says("Hello from wavry")],
    "wavry -q -O speech.wav samples/speech.flac": [OK, has("speech.wav", frames=SPEECH)],
    "head -c 88200 /dev/urandom > noise.raw": [OK],
    "wavry -nosetup -f 22050 -c 1 -b 16 -g 0.1 -O noise.wav noise.raw":
        [OK, has("noise.wav", rate=22050, channels=1, seconds=2)],
    "parallel --joblog joblog.txt wavry -nosetup -q -O {.}.wav {} ::: samples/*.flac":
        [OK, has("samples/speech.wav", frames=SPEECH)],
    "awk -F '\\t' 'NR > 1 && $7 != 0 { print $7, $9 }' joblog.txt": [OK, says(r"\A\Z")],
    REMOTE: [OK, has("samples/speech.wav", frames=SPEECH), came_back_from_another_machine],
    "plugvet output_wav": [OK, says("^Name: output_wav.so$")],
    "plugvet -list": [OK, says(r"^output_wav \S+/output_wav\.so: output 1\.3, .*; loaded$")],
    "plugvet -list -json": [OK, says('"name": "output_wav"')],
    # plugvet(1), besides its transcript
    "plugvet input_tonne": [status(1)],
    # wavry(1)
    "wavry samples/speech.flac": [OK, played(SPEECH)],
    "wavry -O quiet-tone.wav samples/tone.wav":
        [OK, level_against("quiet-tone.wav", "samples/tone.wav", 0.5)],
    "wavry -g 0.5 -O quiet.wav samples/speech.flac": [OK, has("quiet.wav", frames=SPEECH)],
    "wavry -g 1 -O tone.wav samples/tone.wav": [OK, has("tone.wav", frames=TONE, loud=True)],
    "wavry -nosetup -i 1.0 -O all.wav samples/speech.flac samples/tone.wav":
        [OK, has("all.wav", frames=SPEECH + TONE + 2 * 22050)],
    "wavry -nosetup -o 1 -l 2 -O clip.wav samples/speech.flac": [OK, has("clip.wav", seconds=2)],
    "wavry -nosetup -o 1 -l 2 -fade 0.1:0.5 -g -3dB -O soft.wav samples/speech.flac":
        [OK, has("soft.wav", seconds=2), faded("soft.wav")],
    "sox samples/tone.wav -r 44100 -c 2 -t raw capture.raw": [OK],
    "wavry -nosetup -f 44100 -c 2 -b 16 -O out.wav capture.raw":
        [OK, has("out.wav", rate=44100, channels=2, frames=2 * TONE, loud=True)],
    "wavry -nosetup -q -O - samples/speech.flac | sox -t wav - -n stat":
        [OK, says(r"^Samples read: +110095$", "err")],
    "cat samples/tone.wav | wavry -nosetup -q -O copy.wav -": [OK, has("copy.wav", frames=TONE)],
    # zvplugin(7), in the example reader's build directory
    "wavry -amp 0.25 -O out.wav a440.tone": [OK, has("out.wav", rate=8000, frames=2000)],
    "plugvet ./input_tone.so": [OK, says("^Name: input_tone.so$")],
}


# ---------------------------------------------------------------- running them

def transcript_pattern(printed):
    """The printed lines as a pattern, from the start of a line: "..."
    stands for anything, and the page's installed paths for the build's."""
    parts = []
    for line in printed:
        if line == "...":
            parts.append(r"(?:.*\n)*")
            continue
        pattern = re.escape(line).replace(re.escape("..."), ".*")
        for installed in ("/usr/lib/zv/plugins/", "/usr/bin"):
            pattern = pattern.replace(re.escape(installed), r"\S+")
        parts.append(pattern + r"\n")
    # The blank line that ends a report is where the page's transcript
    # goes on to the next command.
    return re.compile("^" + "".join(parts) + r"\n?\Z", re.M)


def setup_text(home):
    path = os.path.join(home, ".config", "wavry", ".wavry")
    return open(path).read() if os.path.exists(path) else None


def run(command, cwd, env):
    return subprocess.run(["bash", "-c", "set -o pipefail; " + command], cwd=cwd, env=env,
                          capture_output=True, text=True, timeout=60)


def main():
    work = tempfile.mkdtemp(prefix="examples_test.")
    try:
        return run_all(work)
    finally:
        shutil.rmtree(work)


def prepare(work):
    home = os.path.join(work, "home")
    os.makedirs(home)
    shutil.copytree(os.path.join(SOURCE, "samples"), os.path.join(work, "samples"))
    with open(os.path.join(work, "asound.conf"), "w") as conf:
        conf.write('pcm.!default {\n type file\n slave.pcm "sink"\n'
                   f' file "{work}/played.raw"\n format "raw"\n}}\npcm.sink {{ type null }}\n')
    # parallel runs a job on another machine through $SHELL; without one,
    # it runs nothing there and reports success.
    env = {"HOME": home, "PATH": f"{BIN}:/usr/bin:/bin", "LANG": "C.UTF-8", "SHELL": "/bin/bash",
           "ALSA_CONFIG_PATH": os.path.join(work, "asound.conf"),
           **sanitizer_options()}
    ssh = os.path.join(work, "ssh")
    with open(ssh, "w") as script:
        script.write(FAKE_SSH)
    os.chmod(ssh, 0o755)
    env.update(PARALLEL_SSH=ssh, MACHINES=os.path.join(work, "machines"))
    # The example reader, built where plugvet(1) and zvplugin(7) have it.
    tone = os.path.join(home, "src", "tone", "build")
    os.makedirs(tone)
    subprocess.run(["cc", "-std=c11", "-fPIC", "-shared", "-fvisibility=hidden",
                    "-I", os.path.join(SOURCE, "include"),
                    "-o", os.path.join(tone, "input_tone.so"),
                    os.path.join(SOURCE, "examples", "tone", "input_tone.c"), "-lm"], check=True)
    shutil.copy(os.path.join(SOURCE, "examples", "tone", "a440.tone"), tone)
    # Installed where the programs look, as zvplugin(7)'s wavry example has it.
    os.makedirs(os.path.join(home, "zv_plugins"))
    shutil.copy(os.path.join(tone, "input_tone.so"), os.path.join(home, "zv_plugins"))
    return home, env, tone


def defaults_of(work, env):
    """The setup file a run with no settings given saves."""
    scratch = dict(env, HOME=os.path.join(work, "scratch"))
    os.makedirs(scratch["HOME"])
    run(f"wavry -q -O {work}/scratch/x.wav samples/tone.wav", work, scratch)
    return setup_text(scratch["HOME"])


def all_examples(work, tone):
    """(command, the lines its page shows it printing or None, directory)."""
    return ([(c, None, work) for c in readme_commands()] +
            [(c, None, work) for c in man_examples("wavry.1")] +
            [(c, p, work) for c, p in transcript(man_examples("plugvet.1"))] +
            [(c, None, tone) for c in bold_commands("zvplugin.7")])


def check_example(command, printed, cwd, env, defaults):
    if command in BEFORE:
        BEFORE[command](cwd)
    result = run(command, cwd, env)
    for check in CHECKS.get(command, [OK]):
        check(command, result, cwd)
    shown = result.stdout + result.stderr
    if printed is not None and not transcript_pattern(printed).search(shown):
        fail(command, f"prints\n{shown}where the page shows\n" + "\n".join(printed))
    saved = setup_text(env["HOME"])
    if command not in SAVES and saved not in (None, defaults):
        fail(command, "leaves settings saved:\n" + saved)
    if command in SAVES and saved in (None, defaults):
        fail(command, "saves no setting, though its text says it does")


def run_all(work):
    _, env, tone = prepare(work)
    defaults = defaults_of(work, env)
    examples = all_examples(work, tone)
    failures, seen = [], set()
    for command, printed, cwd in examples:
        seen.add(command)
        if command not in CHECKS and printed is None:
            failures.append(f"{command}: no check for this example")
            continue
        try:
            check_example(command, printed, cwd, env, defaults)
        except (AssertionError, OSError, wave.Error) as error:
            failures.append(str(error))
    failures += [f"{c}: checked, but no longer among the examples" for c in CHECKS if c not in seen]
    for failure in failures:
        print("examples_test:", failure, file=sys.stderr)
    print(f"examples_test: {len(examples)} examples, {len(failures)} failures")
    return 1 if failures else 0

if __name__ == "__main__":
    sys.exit(main())
