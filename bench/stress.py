#!/usr/bin/env python3
"""The mutation drill: small real media files, damaged in many ways, each converted by
reelcast-cli through both decoders, in parallel, each run with a time limit. Reports crashes
(signals), hangs, and conversions that end with exit status 0 but an output holding no stream,
less than half of what ffmpeg decodes from the same damaged file, or more than twice both that
and the undamaged file's length. The damaged files behind every fault are kept, with a list of
what went wrong where.

Usage: stress.py CLI WORKDIR [COUNT] [--quick] [--jobs N] [--seed N]
  COUNT    damaged files (default 20000; 300 with --quick)
  --quick  short fixtures and time limits, for a first look
The same seed and count give the same damaged files.
"""
import argparse
import json
import os
import random
import shutil
import signal
import subprocess
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
PROFILE = os.path.join(HERE, "profiles", "mp4_mpeg4_aac.xml")
DECODERS = ("builtin", "directshow")
KEEP_PER_KIND = 40  # damaged files kept for each kind of fault and decoder

# Container, video encoder (sizes are multiples of 16 for RealVideo) (None: sound alone), sound encoder, sample rate.
FIXTURES = [
    ("avi", "mpeg4", "libmp3lame", 44100), ("mp4", "libx264", "aac", 44100),
    ("mkv", "libx264", "libvorbis", 44100), ("webm", "libvpx", "libopus", 48000),
    ("mpg", "mpeg2video", "mp2", 44100), ("ts", "mpeg2video", "mp2", 44100),
    ("flv", "flv", "libmp3lame", 44100), ("mov", "mjpeg", "pcm_s16le", 44100),
    ("wmv", "wmv2", "wmav2", 44100), ("ogg", "libtheora", "libvorbis", 44100),
    ("rm", "rv10", "ac3", 44100), ("3gp", "h263", "aac", 44100),
    ("mp3", None, "libmp3lame", 44100), ("wav", None, "pcm_s16le", 44100),
]

FAULTS = ["crash", "hang", "no stream", "far shorter", "far longer", "other exit"]
KINDS = FAULTS + ["refused", "converted"]


def make_fixtures(folder, seconds, size):
    os.makedirs(folder, exist_ok=True)
    made = []
    for ext, video, audio, rate in FIXTURES:
        path = os.path.join(folder, "clip." + ext)
        if not os.path.exists(path):
            # H.263 takes only its own picture sizes.
            frame = "128x96" if video == "h263" and size != "176x144" else size
            inputs = [] if video is None else [
                "-f", "lavfi", "-i", f"testsrc2=size={frame}:rate=25:duration={seconds}"]
            inputs += ["-f", "lavfi", "-i", f"sine=frequency=440:sample_rate={rate}:duration={seconds}"]
            codecs = [] if video is None else ["-c:v", video, "-g", "12"]
            codecs += ["-c:a", audio, "-ac", "1" if ext == "3gp" else "2"]
            made_path = os.path.join(folder, "new." + ext)
            subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-y", *inputs, *codecs, made_path],
                           check=True)
            os.rename(made_path, path)
        with open(path, "rb") as f:
            made.append((ext, f.read()))
    return made


# ---- damage ----

def flip_bits(data, rng):
    for _ in range(rng.randint(1, 16)):
        at = rng.randrange(len(data))
        data[at] ^= 1 << rng.randrange(8)
    return "flip"


def overwrite_run(data, rng):
    at = rng.randrange(len(data))
    n = rng.randint(1, 64)
    value = rng.choice([0x00, 0xff, None])
    for i in range(at, min(len(data), at + n)):
        data[i] = rng.randrange(256) if value is None else value
    return f"overwrite@{at}+{n}"


def truncate(data, rng):
    at = rng.randrange(1, len(data))
    del data[at:]
    return f"truncate@{at}"


def delete_run(data, rng):
    at = rng.randrange(len(data))
    n = rng.randint(1, 4096)
    del data[at:at + n]
    return f"delete@{at}+{n}"


def duplicate_run(data, rng):
    start = rng.randrange(len(data))
    piece = data[start:start + rng.randint(16, 8192)]
    at = rng.randrange(len(data))
    data[at:at] = piece
    return f"duplicate@{start}->{at}"


def header(data, rng):
    for _ in range(rng.randint(1, 8)):
        at = rng.randrange(min(len(data), 512))
        data[at] = rng.randrange(256)
    return "header"


def extreme_number(data, rng):
    # Sizes, counts and time stamps are where parsers trust their input most.
    at = rng.randrange(max(1, len(data) - 4))
    value = rng.choice([b"\x7f\xff\xff\xff", b"\x80\x00\x00\x00", b"\xff\xff\xff\xff",
                        b"\x00\x00\x00\x00", b"\x00\x00\x00\x01", b"\x40\x00\x00\x00"])
    data[at:at + 4] = value
    return f"number@{at}"


def splice(data, rng, fixtures):
    _, other = rng.choice(fixtures)
    cut = rng.randrange(1, len(data))
    data[cut:] = other[rng.randrange(len(other)):]
    return f"splice@{cut}"


MUTATIONS = [flip_bits, overwrite_run, truncate, delete_run, duplicate_run, header,
             extreme_number]


def damage(index, seed, fixtures):
    rng = random.Random(seed * 1000003 + index)
    ext, original = fixtures[index % len(fixtures)]
    data = bytearray(original)
    steps = []
    for _ in range(rng.choice([1, 1, 2, 3])):
        if len(data) < 2:
            break
        if rng.random() < 0.08:
            steps.append(splice(data, rng, fixtures))
        else:
            steps.append(rng.choice(MUTATIONS)(data, rng))
    return ext, bytes(data), "+".join(steps)


# ---- runs ----

def run(command, limit, env=None, cwd=None):
    """(status, stdout, stderr, timed out): status is negative for a signal."""
    p = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         stdin=subprocess.DEVNULL, env=env, cwd=cwd, start_new_session=True)
    try:
        out, err = p.communicate(timeout=limit)
        return p.returncode, out, err, False
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGKILL)
        out, err = p.communicate()
        return None, out, err, True


def decoded_seconds(path, limit):
    """How long ffmpeg decodes the file: the end of its last decoded frame, 0 for nothing."""
    status, out, _, timed_out = run(["ffmpeg", "-nostdin", "-v", "quiet", "-nostats",
                                     "-progress", "pipe:1", "-i", path, "-f", "null", "-"], limit)
    seconds = 0.0
    for line in out.decode(errors="replace").splitlines():
        if line.startswith("out_time_us="):
            try:
                seconds = max(seconds, int(line.split("=", 1)[1]) / 1e6)
            except ValueError:
                pass
    return seconds


def output_seconds(path):
    """(streams, seconds) of an output, as ffprobe reads it."""
    out = subprocess.run(["ffprobe", "-v", "error", "-show_streams", "-show_format", "-of", "json",
                          path], capture_output=True, text=True, timeout=60)
    facts = json.loads(out.stdout or "{}") if out.returncode == 0 else {}
    streams = facts.get("streams", [])
    seconds = 0.0
    for item in [facts.get("format", {})] + streams:
        try:
            seconds = max(seconds, float(item.get("duration", 0)))
        except (TypeError, ValueError):
            pass
    return len(streams), seconds


def convert(cli, source, decoder, folder, limit, env):
    os.makedirs(folder, exist_ok=True)
    status, _, err, timed_out = run([cli, "--quiet", "--decoder", decoder, "-p", PROFILE,
                                     "-o", folder, source], limit, env=env)
    outputs = [os.path.join(folder, n) for n in os.listdir(folder) if not n.startswith(".")]
    said = err.decode(errors="replace").strip().splitlines()
    return status, timed_out, outputs, said[-1] if said else ""


def judge(status, timed_out, outputs, reference, original):
    """reference: what ffmpeg decodes of the damaged file; original: the undamaged file's length,
    which no damage can make longer (ffmpeg may decode nothing of a file the decoders still
    read)."""
    if timed_out:
        return "hang", ""
    if status < 0:
        return "crash", signal.Signals(-status).name if -status in signal.valid_signals() else str(status)
    if status == 1:
        return "refused", ""
    if status != 0:
        return "other exit", f"status {status}"
    if not outputs:
        return "no stream", "no output file"
    streams, seconds = output_seconds(outputs[0])
    if streams == 0:
        return "no stream", f"{os.path.getsize(outputs[0])} bytes"
    if reference > 0.5 and seconds < reference * 0.5:
        return "far shorter", f"{seconds:.2f} s of {reference:.2f} s"
    if seconds > 2 * max(reference, original) + 1:
        return "far longer", f"{seconds:.2f} s of {reference:.2f} s"
    return "converted", ""


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("cli")
    parser.add_argument("work")
    parser.add_argument("count", nargs="?", type=int)
    parser.add_argument("--quick", action="store_true")
    parser.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) // 2))
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    count = args.count if args.count is not None else (300 if args.quick else 20000)
    seconds, size, limit = (1, "96x64", 30) if args.quick else (2, "176x144", 90)

    work = os.path.abspath(args.work)
    findings = os.path.join(work, "findings")
    shutil.rmtree(findings, ignore_errors=True)
    os.makedirs(findings)
    fixtures = make_fixtures(os.path.join(work, "fixtures", f"{seconds}s"), seconds, size)
    env = dict(os.environ, HOME=os.path.join(work, "home"))  # read, never written
    os.makedirs(env["HOME"], exist_ok=True)

    counts = {(k, d): 0 for k in KINDS for d in DECODERS}
    lock = threading.Lock()
    report = open(os.path.join(findings, "cases.tsv"), "w")
    report.write("case\tdamage\tdecoder\tfault\tdetail\tffmpeg seconds\tmessage\n")
    started = time.monotonic()
    done = [0]

    def one(index):
        ext, data, steps = damage(index, args.seed, fixtures)
        place = os.path.join(work, "runs", f"{index:05d}")
        os.makedirs(place, exist_ok=True)
        source = os.path.join(place, f"case{index:05d}.{ext}")
        with open(source, "wb") as f:
            f.write(data)
        reference = decoded_seconds(source, limit)
        for decoder in DECODERS:
            status, timed_out, outputs, said = convert(
                args.cli, source, decoder, os.path.join(place, decoder), limit, env)
            kind, detail = judge(status, timed_out, outputs, reference, seconds)
            with lock:
                counts[(kind, decoder)] += 1
                if kind in FAULTS:
                    report.write(f"{os.path.basename(source)}\t{steps}\t{decoder}\t{kind}\t{detail}"
                                 f"\t{reference:.2f}\t{said}\n")
                    report.flush()
                    keep = os.path.join(findings, kind.replace(" ", "-"), decoder)
                    os.makedirs(keep, exist_ok=True)
                    if len(os.listdir(keep)) < KEEP_PER_KIND:
                        shutil.copy(source, keep)
        shutil.rmtree(place, ignore_errors=True)
        with lock:
            done[0] += 1
            if done[0] % 100 == 0 or done[0] == count:
                faults = sum(counts[(k, d)] for k in FAULTS for d in DECODERS)
                print(f"  {done[0]}/{count} files, {faults} faults, "
                      f"{time.monotonic() - started:.0f} s", flush=True)

    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for future in [pool.submit(one, i) for i in range(count)]:
            future.result()
    report.close()
    shutil.rmtree(os.path.join(work, "runs"), ignore_errors=True)

    print(f"\n{count} damaged files from {len(fixtures)} fixtures ({seconds} s, {size}), "
          f"seed {args.seed}, each through both decoders:")
    print(f"  {'':<12}" + "".join(f"{d:>12}" for d in DECODERS))
    for kind in KINDS:
        print(f"  {kind:<12}" + "".join(f"{counts[(kind, d)]:>12}" for d in DECODERS))
    faults = sum(counts[(k, d)] for k in FAULTS for d in DECODERS)
    print(f"Damaged files behind the faults: {findings}/ (cases.tsv says which and how)")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
