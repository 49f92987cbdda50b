#!/usr/bin/env python3
"""Every catalogue entry, a batch, a split and --jobs: reelcast-cli against the ffmpeg command line
with the same settings, in alternating runs. Prints one table of median wall-time, CPU-time
(user + system) and peak-memory ratios (ffmpeg = 1.00) and checks every output with ffprobe, so a
fast wrong path cannot look good.

Usage: compare.py CLI WORKDIR RUNS   (ONLY=TEXT runs only the rows whose case holds TEXT;
LENGTH=SECONDS sets the sources' length, default 40)
"""
import json
import math
import os
import shutil
import statistics
import subprocess
import sys
import xml.etree.ElementTree as ET

from measure import cores, run_once

CLI, WORK, RUNS = sys.argv[1], sys.argv[2], int(sys.argv[3])
PROFILES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "profiles")
SECONDS = int(os.environ.get("LENGTH", "40"))  # length of the source of the catalogue rows
ONLY = os.environ.get("ONLY", "")


def wanted(case):
    return ONLY in case

# Profile keys that are not encoder options of the ffmpeg command line, or are given otherwise.
PLAIN = {"vcodec", "acodec", "b", "ab", "s", "r", "ar", "ac", "vn", "an", "aspect", "bufsize", "f",
         "ratecontrol", "crf"}
# Option names the command line spells differently.
SPELLED = {"profile": "profile:v", "level": "level:v", "vtag": "tag:v", "preset": "preset"}
# Encoders of what the plug-ins write, by the codec ffprobe names.
ENCODER_OF = {"wmv2": "wmv2", "wmv1": "wmv1", "wmav2": "wmav2", "wmav1": "wmav1",
              "rv10": "rv10", "rv20": "rv20", "ac3": "ac3", "aac": "aac", "mp3": "libmp3lame",
              "cook": "ac3"}


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-y", *args], check=True)


# Pictures that cost to decode and encode: a moving pattern under fresh noise in every frame, and
# a zoom into a fractal (fine detail, real motion everywhere); pink noise for the sound.
PICTURES = {
    "noisy pattern": "testsrc2=size=640x480:rate=30000/1001:duration={s},"
                     "noise=alls=14:allf=t+u",
    "fractal zoom": "mandelbrot=size=640x480:rate=30000/1001:end_scale=0.05:inner=period,"
                    "trim=duration={s},noise=alls=6:allf=t",
}


def make_source(path, seconds, pictures="noisy pattern", size="640x480", rate="30000/1001",
                video=("-c:v", "mpeg4", "-b:v", "2000k")):
    picture = PICTURES[pictures].format(s=seconds).replace("640x480", size)
    picture = picture.replace("30000/1001", rate)
    ffmpeg("-f", "lavfi", "-i", picture, "-f", "lavfi", "-i",
           f"anoisesrc=color=pink:sample_rate=44100:amplitude=0.25:duration={seconds}",
           *video, "-c:a", "libmp3lame", "-b:a", "128k", "-ac", "2", path)


def probe(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-show_streams", "-show_format", "-of", "json",
                          path], capture_output=True, text=True)
    return json.loads(out.stdout or "{}") if out.returncode == 0 else {}


def measure(entries, hold=None):
    """entries: (command, before) pairs, the first the reference; medians (wall, cpu, rss).
    hold: in a cpuset as well (x265, which leaves its affinity)."""
    figures = [([], [], []) for _ in entries]
    for _ in range(RUNS):
        for (command, before), lists in zip(entries, figures):
            before()
            for values, value in zip(lists, run_once(command, hold)):
                values.append(value)
    return [tuple(statistics.median(v) for v in lists) for lists in figures]


def fresh(folder):
    def clean():
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
    return clean


def streams(info, kind):
    return [s for s in info.get("streams", []) if s.get("codec_type") == kind]


def check(ours, theirs, seconds, video=True):
    """Whether both outputs hold what they should, and the same kinds of streams."""
    problems = []
    for name, info in (("ours", ours), ("ffmpeg", theirs)):
        if not info:
            problems.append(f"{name}: unreadable")
            continue
        length = float(info.get("format", {}).get("duration", 0))
        if abs(length - seconds) > max(1.0, 0.1 * seconds):
            problems.append(f"{name}: {length:.2f} s")
        if video and not streams(info, "video"):
            problems.append(f"{name}: no video")
        if not streams(info, "audio"):
            problems.append(f"{name}: no sound")
    if ours and theirs and video:
        a, b = streams(ours, "video"), streams(theirs, "video")
        if a and b and (a[0]["codec_name"], a[0]["width"], a[0]["height"]) != (
                b[0]["codec_name"], b[0]["width"], b[0]["height"]):
            problems.append(f"{a[0]['codec_name']} {a[0]['width']}x{a[0]['height']} against "
                            f"{b[0]['codec_name']} {b[0]['width']}x{b[0]['height']}")
    return "ok" if not problems else "BAD " + "; ".join(problems)


def profile_of(file):
    root = ET.parse(os.path.join(PROFILES, file)).getroot()
    main = root.find("Main").attrib
    values = {}
    for item in root.find("Parameter"):
        values[item.tag] = item.attrib.get("DefaultValue", "")
    return main, values


def ffmpeg_settings(main, values, ours):
    """The command line's options for what a profile makes."""
    args = []
    if main.get("ProfileType", "avcodec") != "avcodec":
        # The plug-ins choose their codecs themselves: the same ones, at the profile's rates,
        # with the rate control and effort the plug-in gives them.
        v, a = streams(ours, "video"), streams(ours, "audio")
        if v:
            args += ["-c:v", ENCODER_OF.get(v[0]["codec_name"], v[0]["codec_name"]),
                     "-b:v", values.get("b", "500") + "k"]
            args += plugin_video_settings(main, values, v[0])
        if a:
            args += ["-c:a", ENCODER_OF.get(a[0]["codec_name"], a[0]["codec_name"]),
                     "-ar", a[0]["sample_rate"], "-ac", str(a[0]["channels"])]
            if a[0].get("bit_rate"):
                args += ["-b:a", a[0]["bit_rate"]]
        return args + ["-f", main["Format"]]
    if values.get("vn") == "1":
        args.append("-vn")
    else:
        args += ["-c:v", values["vcodec"]]
        # A constant quality spends no set bit rate: the quality number alone, as Reelcast does.
        if values.get("ratecontrol") == "cq":
            args += ["-crf", values.get("crf", "23")]
            if values["vcodec"] == "libvpx-vp9":
                args += ["-b:v", "0"]
        elif values.get("b"):
            args += ["-b:v", values["b"] + "k"]
        if values.get("r", "auto") != "auto":
            args += ["-r", values["r"]]
    args += ["-c:a", values["acodec"]]
    if values.get("ab"):
        args += ["-b:a", values["ab"] + "k"]
    for key in ("ar", "ac"):
        if values.get(key):
            args += [f"-{key}", values[key]]
    for key, value in values.items():
        if key in PLAIN or "--" in key or value in ("", "auto"):
            continue
        if values.get("vn") == "1" and key != "compression_level":
            continue
        args += [f"-{SPELLED.get(key, key)}", value]
    return args + ["-f", main["Format"]]


def plugin_video_settings(main, values, video):
    """What the Windows Media and RealMedia plug-ins set on their picture codec for a profile's
    constant-bitrate settings (components/wexmoor, components/rathlin)."""
    num, den = (int(x) for x in video.get("avg_frame_rate", "0/1").split("/"))
    fps = num / den if den and num else 30000 / 1001
    kbit = int(values.get("b", "500"))
    if main["Format"] == "asf" and values.get("vbrmode", "0") == "0":
        args = ["-maxrate", f"{kbit}k", "-bufsize", f"{kbit * int(values.get('vbufwin', '3000'))}",
                "-qmax", str(31 - min(max(int(values.get("quality", "90")), 0), 100) * 15 // 100)]
        if float(values.get("secskeyframe", "0")) > 0:
            args += ["-g", str(max(1, int(float(values["secskeyframe"]) * fps)))]
        return args
    if main["Format"] == "rm" and values.get("usepreset", "0") == "0" and \
            values.get("vbr", "0") == "0":
        complexity = int(values.get("complexity", "0"))
        args = ["-mbd", "0" if complexity < 34 else "1" if complexity < 67 else "2"]
        latency = float(values.get("maxstartuplatency", "0"))
        if latency > 0:
            args += ["-maxrate", f"{kbit}k", "-bufsize", str(int(kbit * 1000 * latency))]
        return args
    return []


def row(name, figures, verdict):
    (rw, rc, rm), (ow, oc, om) = figures
    print(f"| {name:<44} | {ow / rw:5.2f} | {oc / rc:5.2f} | {om / rm:5.2f} | {rw:7.2f} | {verdict}",
          flush=True)


def main():
    os.makedirs(WORK, exist_ok=True)
    source = os.path.join(WORK, "source.avi")
    make_source(source, SECONDS)
    fractal = os.path.join(WORK, "fractal", "source.avi")
    os.makedirs(os.path.dirname(fractal), exist_ok=True)
    make_source(fractal, SECONDS, "fractal zoom")
    print(f"{RUNS} alternating runs each on {len(cores())} cores; "
          f"load before: {os.getloadavg()[0]:.2f}")
    print("| case                                         |  wall |   cpu |  peak |    ref s | output"
          " | video size")
    print("|----------------------------------------------|-------|-------|-------|----------|-------"
          "|-----------")
    entries = subprocess.run([CLI, "--list-profiles"], capture_output=True, text=True,
                             check=True).stdout.splitlines()
    avi = "General Video/AVI/AVI Video (MPEG-4 + MP3)"
    wmv = next((line.split("\t")[0] for line in entries if "\tWMV" in line), None)
    # The rows that are not one entry first, and the slowest entries last.
    if wanted("split by time"):
        split(avi, source)
        # Sound that an encoder carries across the cuts, with and without pictures that do, and
        # the encoders that are opened again for each piece.
        for entry in ("Audio Only/AAC/AAC Audio (M4A)", "General Video/MP4/MP4 Video (MPEG-4 + AAC)",
                      "General Video/MP4/MP4 Video (H.264 + AAC)",
                      "General Video/MKV/MKV Video (H.264 + AAC)",
                      "General Video/MPEG-2/MPEG-2 Video (DVD, NTSC)",
                      "Web Video/WebM/WebM Video (VP8 + Vorbis)",
                      "Web Video/OGG/OGG Video (Theora + Vorbis)",
                      "Web Video/FLV/Flash Video (FLV1 + MP3)",
                      "Web Video/WMV/WMV Video (Windows Media Video 8)",
                      "Web Video/RM/RM Video (RealVideo)", "Audio Only/MP3/MP3 Audio"):
            if entry in (line.split("\t")[0] for line in entries):
                split_against_whole(entry, source)
    if wanted("batch") or wanted("100 files"):
        batches(avi)
    if wanted("read back"):
        read_back(avi)
    if wmv and wanted("WMV, --jobs 2"):
        jobs(wmv, source)
    # Every entry on the noisy pattern; a few of the commonest also on the fractal zoom.
    on_fractal = ("General Video/MP4/MP4 Video (H.264 + AAC)",
                  "General Video/AVI/AVI Video (MPEG-4 + MP3)",
                  "Web Video/WebM/WebM Video (VP8 + Vorbis)")
    for line in sorted(entries, key=lambda line: line.startswith("HD ")):
        entry, file, ext = line.split("\t")
        for picture, path in (("", source), ("fractal zoom: ", fractal)):
            if picture and entry not in on_fractal:
                continue
            if wanted(picture + entry):
                catalogue_row(picture + entry, entry, file, ext, path)

    print(f"load after: {os.getloadavg()[0]:.2f}")


def catalogue_row(name, entry, file, ext, source):
    main_, values = profile_of(file)
    rc_dir, ff_dir = os.path.join(WORK, "rc"), os.path.join(WORK, "ff")
    ours = [CLI, "--quiet", "-p", entry, "-o", rc_dir, source]
    # Our output first, to learn what the plug-ins make and the geometry a kept aspect gives.
    fresh(rc_dir)()
    subprocess.run(ours, check=True)
    mine = os.path.join(rc_dir, f"source.{ext}")
    made = probe(mine)
    settings = ffmpeg_settings(main_, values, made)
    if values.get("vn") != "1":
        settings += geometry(mine, made)
    theirs = ["ffmpeg", "-v", "error", "-nostdin", "-y", "-i", source, *settings,
              os.path.join(ff_dir, f"source.{ext}")]
    figures = measure([(theirs, fresh(ff_dir)), (ours, fresh(rc_dir))],
                      True if values.get("vcodec") == "libx265" else None)
    theirs_made = os.path.join(ff_dir, f"source.{ext}")
    verdict = check(probe(mine), probe(theirs_made), SECONDS, values.get("vn") != "1")
    size = same_work(mine, theirs_made) if values.get("vn") != "1" else "no video"
    row(name, figures, f"{verdict} | {size}")


def geometry(path, info):
    """The picture Reelcast made, for ffmpeg to make the same: the source scaled into the bars a
    kept aspect leaves, found in our output (the picture itself is noisy, the bars black)."""
    v = streams(info, "video")
    if not v:
        return []
    width, height = v[0]["width"], v[0]["height"]
    out = subprocess.run(["ffmpeg", "-v", "info", "-nostdin", "-i", path, "-t", "4", "-vf",
                          "cropdetect=limit=24:round=2:reset=0", "-f", "null", "-"],
                         capture_output=True, text=True).stderr
    found = [line.split("crop=")[-1].strip() for line in out.splitlines() if "crop=" in line]
    inner = (width, height, 0, 0)
    if found:
        w, h, x, y = (int(n) for n in statistics.mode(found).split(":"))
        if 0 < w <= width and 0 < h <= height:
            inner = (w, h, x, y)
    w, h, x, y = inner
    pad = f",pad={width}:{height}:{x}:{y}:black" if (w, h) != (width, height) else ""
    return ["-vf", f"scale={w}:{h}{pad},setsar=1"]


def video_bytes(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                          "packet=size", "-of", "csv=p=0", path], capture_output=True, text=True)
    return sum(int(n) for n in out.stdout.split() if n.isdigit())


def same_work(ours, theirs):
    """With the same settings and the same pictures, both encoders spend the same bytes: a
    difference beyond half a per cent means the two sides did not do the same work."""
    a, b = video_bytes(ours), video_bytes(theirs)
    if not a or not b:
        return "NOT THE SAME WORK (no video packets)"
    difference = (a - b) / b
    return (f"{difference:+.1%} same" if abs(difference) <= 0.005 else
            f"{difference:+.1%} NOT THE SAME WORK")

    print(f"load after: {os.getloadavg()[0]:.2f}")


def read_back(avi):
    """A long output read back against the same conversion with --no-verify: the check decodes
    only the first and last second, so it must cost a small part of the conversion."""
    source = os.path.join(WORK, "long.avi")
    ffmpeg("-f", "lavfi", "-i", "testsrc2=size=640x480:rate=25:duration=600",
           "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=600",
           "-c:v", "mpeg4", "-b:v", "1500k", "-c:a", "libmp3lame", "-b:a", "128k", "-ac", "2",
           source)
    rc_dir = os.path.join(WORK, "rc")
    unchecked = [CLI, "--quiet", "--no-verify", "-p", avi, "-o", rc_dir, source]
    checked = [CLI, "--quiet", "-p", avi, "-o", rc_dir, source]
    figures = measure([(unchecked, fresh(rc_dir)), (checked, fresh(rc_dir))])
    out = probe(os.path.join(rc_dir, "long.avi"))
    verdict = "ok" if abs(float(out.get("format", {}).get("duration", 0)) - 600) < 1 else "WRONG"
    row("read back: 10 min AVI, against --no-verify", figures, verdict)


def split(avi, source):
    rc_dir, ff_dir = os.path.join(WORK, "rc"), os.path.join(WORK, "ff")
    whole_dir = os.path.join(WORK, "whole")
    # A split by time against the segment muxer, which cuts only at key frames: it is given one
    # every two seconds so that it makes the same pieces.
    ours = [CLI, "--quiet", "-p", avi, "--split-time", "2", "-o", rc_dir, source]
    theirs = ["ffmpeg", "-v", "error", "-nostdin", "-y", "-i", source, "-c:v", "mpeg4", "-b:v",
              "1200k", "-g", "250", "-force_key_frames", "expr:gte(t,n_forced*2)", "-tag:v",
              "XVID", "-c:a", "libmp3lame", "-b:a", "128k", "-ar", "44100", "-ac", "2", "-f",
              "segment", "-segment_time", "2", "-reset_timestamps", "1",
              os.path.join(ff_dir, "source_%d.avi")]
    whole = [CLI, "--quiet", "-p", avi, "-o", whole_dir, source]
    (ff, mine, one) = measure([(theirs, fresh(ff_dir)), (ours, fresh(rc_dir)),
                               (whole, fresh(whole_dir))])
    verdict = split_verdict(rc_dir, source)
    theirs_made = len(os.listdir(ff_dir))
    row(f"split by time, 2 s pieces of {SECONDS} s", (ff, mine),
        verdict + f" ({len(os.listdir(rc_dir))} pieces; ffmpeg {theirs_made})")
    row("split by time against our whole conversion", (one, mine), verdict)


def content_length(info):
    """A file's length from where all its streams have begun: ASF shifts its pictures by the
    sound codec's delay, in every piece."""
    fmt = info.get("format", {})
    start = float(fmt.get("start_time", 0))
    starts = [float(s["start_time"]) for s in info.get("streams", []) if "start_time" in s]
    return float(fmt.get("duration", 0)) - max([start] + starts) + start


def split_verdict(rc_dir, source):
    pieces = sorted(os.listdir(rc_dir))
    total = sum(content_length(probe(os.path.join(rc_dir, p))) for p in pieces)
    # A source a little longer than its whole seconds has a short last piece; an AVI lists the
    # frame its encoder's delay leaves empty, so each piece may be a frame or two longer.
    length = float(probe(source).get("format", {}).get("duration", 0))
    return ("ok" if len(pieces) == math.ceil(length / 2) and
            abs(total - length) < 0.1 * len(pieces) else
            f"BAD {len(pieces)} pieces, {total:.2f} s of {length:.2f} s")


def split_against_whole(entry, source):
    rc_dir, whole_dir = os.path.join(WORK, "rc"), os.path.join(WORK, "whole")
    ours = [CLI, "--quiet", "-p", entry, "--split-time", "2", "-o", rc_dir, source]
    whole = [CLI, "--quiet", "-p", entry, "-o", whole_dir, source]
    figures = measure([(whole, fresh(whole_dir)), (ours, fresh(rc_dir))])
    row(f"split against whole: {entry.split('/')[-1]}", figures, split_verdict(rc_dir, source))


def batches(avi):
    rc_dir, ff_dir = os.path.join(WORK, "rc"), os.path.join(WORK, "ff")
    # A batch of one-second files: one run against ffmpeg started per file.
    short = os.path.join(WORK, "short.avi")
    make_source(short, 1, size="320x240", rate="25", video=("-c:v", "mpeg4"))
    batch = []
    for n in range(100):
        batch.append(os.path.join(WORK, "batch", f"part{n:03}.avi"))
    os.makedirs(os.path.join(WORK, "batch"), exist_ok=True)
    for path in batch:
        shutil.copyfile(short, path)
    forty = batch[:40]
    loop = " ; ".join(f"ffmpeg -v error -nostdin -y -i {p} -c:v mpeg4 -b:v 1200k -g 250 "
                      f"-tag:v XVID -c:a libmp3lame "
                      f"-b:a 128k -ar 44100 -ac 2 {ff_dir}/{os.path.basename(p)}" for p in forty)
    figures = measure([(["sh", "-c", loop], fresh(ff_dir)),
                       ([CLI, "--quiet", "-p", avi, "-o", rc_dir, *forty], fresh(rc_dir))])
    made = sorted(os.listdir(rc_dir))
    good = all(abs(float(probe(os.path.join(rc_dir, m)).get("format", {}).get("duration", 0)) - 1)
               < 0.2 for m in made)
    row("batch of 40 one-second files", figures,
        "ok" if len(made) == 40 and good else f"BAD {len(made)} outputs")

    # Memory across a batch: a hundred files against one (reference: one file).
    figures = measure([([CLI, "--quiet", "-p", avi, "-o", rc_dir, batch[0]], fresh(rc_dir)),
                       ([CLI, "--quiet", "-p", avi, "-o", rc_dir, *batch], fresh(rc_dir))])
    (_, _, one), (_, _, hundred) = figures
    row("100 files against 1 file (reelcast-cli both)", figures,
        f"{(hundred - one) / 1024:+.1f} MiB" + (" ok" if hundred - one < 4096 else " BAD"))



def jobs(wmv, source):
    rc_dir, ff_dir = os.path.join(WORK, "rc"), os.path.join(WORK, "ff")
    # Four WMV conversions, two at a time, against ffmpeg's four one after another.
    fresh(rc_dir)()
    subprocess.run([CLI, "--quiet", "-p", wmv, "-o", rc_dir, source], check=True)
    made = probe(os.path.join(rc_dir, "source.wmv"))
    _, values = profile_of("WMV_WMV8.xml")
    settings = " ".join(ffmpeg_settings({"ProfileType": "wmv", "Format": "asf"}, values, made))
    copies = []
    for n in range(4):
        copies.append(os.path.join(WORK, "four", f"copy{n}.avi"))
    os.makedirs(os.path.join(WORK, "four"), exist_ok=True)
    for path in copies:
        shutil.copyfile(source, path)
    loop = " ; ".join(f"ffmpeg -v error -nostdin -y -i {p} {settings} "
                      f"{ff_dir}/{os.path.splitext(os.path.basename(p))[0]}.wmv" for p in copies)
    figures = measure([(["sh", "-c", loop], fresh(ff_dir)),
                       ([CLI, "--quiet", "--jobs", "2", "-p", wmv, "-o", rc_dir, *copies],
                        fresh(rc_dir))])
    made = sorted(os.listdir(rc_dir))
    verdicts = [check(probe(os.path.join(rc_dir, m)), probe(os.path.join(ff_dir, m)), SECONDS)
                for m in made]
    row("4 x WMV, --jobs 2 against 4 one after another", figures,
        "ok" if len(made) == 4 and all(v == "ok" for v in verdicts) else
        f"BAD {len(made)} outputs {verdicts}")


if __name__ == "__main__":
    main()
