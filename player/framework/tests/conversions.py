"""rvnplay as a converter for the acceptance tests: one conversion in a
folder of its own (its home, trace key, ALSA's null device and its pairs),
on a display given or with no DISPLAY at all (rvnplay then starts an X
server of its own, its folder in the conversion's), several side by side,
and the pairs read back: ffprobe's count of each stream against its index,
ffmpeg's decoding of its pictures, and the digests that tell two runs
apart."""
import glob
import hashlib
import os
import subprocess

from host_test import player_env


class Job:
    """One conversion of svk into folder/pairs/<stem>_*.avc and .off; on
    the display, or with display None without one; with closed, started
    with its standard input, output and error closed (as a daemon's child
    may be)."""

    def __init__(self, args, display, folder, svk, variables, stem="conv", closed=False):
        self.folder, self.stem = folder, stem
        self.home = os.path.join(folder, "home")
        self.pairs = os.path.join(folder, "pairs")
        # Where rvnplay makes the folder of its own X server.
        self.tmp = os.path.join(folder, "tmp")
        for sub in ("logs", "conf"):
            os.makedirs(os.path.join(self.home, sub), mode=0o700, exist_ok=True)
        os.makedirs(self.pairs, exist_ok=True)
        os.makedirs(self.tmp, exist_ok=True)
        with open(os.path.join(self.home, ".asoundrc"), "w") as f:
            f.write('pcm.!default {\n  type file\n  slave.pcm "null"\n  file "/dev/null"\n  format "raw"\n}\n')
        env = player_env(args, display or "", self.home)
        if display is None:
            for var in ("DISPLAY", "XAUTHORITY"):
                env.pop(var, None)
            env["TMPDIR"] = self.tmp
        env["ASAN_OPTIONS"] = env["ASAN_OPTIONS"].replace("detect_leaks=1", "detect_leaks=0")
        # Under the sanitizers the modules' own loads go through the
        # sanitizer, which does not search the module's run path.
        env["LD_LIBRARY_PATH"] = args.out
        env.update(variables)
        env["H264_FILE"] = os.path.join(self.pairs, stem)
        self.out = open(os.path.join(folder, "rvnplay.out"), "wb")
        self.err = open(os.path.join(folder, "rvnplay.err"), "wb")
        command = [args.rvnplay, svk]
        if closed:
            command = ["/bin/sh", "-c", 'exec "$0" "$@" <&- >&- 2>&-'] + command
        self.proc = subprocess.Popen(command, env=env, cwd=self.home, stdout=self.out, stderr=self.err)

    def wait(self, timeout):
        """The exit status (None when it had to be killed) and standard error."""
        try:
            code = self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            code = None
        self.out.close()
        self.err.close()
        with open(os.path.join(self.folder, "rvnplay.err"), errors="replace") as f:
            return code, f.read()

    def digests(self):
        """{file name: sha256} of the pairs written."""
        out = {}
        for path in sorted(glob.glob(os.path.join(self.pairs, "*"))):
            with open(path, "rb") as f:
                out[os.path.basename(path)] = hashlib.sha256(f.read()).hexdigest()
        return out


def run(args, display, folder, svk, variables, timeout, stem="conv"):
    job = Job(args, display, folder, svk, variables, stem)
    code, err = job.wait(timeout)
    return job, code, err


def side_by_side(args, display, folders, svk, variables, timeout, stem="conv"):
    """Conversions started together, one a folder: [(job, status, stderr)]."""
    jobs = [Job(args, display, folder, svk, variables, stem) for folder in folders]
    return [(job,) + job.wait(timeout) for job in jobs]


def check_repeatable(args, display, tmp, svk, variables, first, check, crowd=9):
    """first ran with no DISPLAY: the same conversion again on the display
    (where rvnplay starts no X server), then crowd of them side by side
    without one (each with its own X server): every run's pairs byte for
    byte those of the first, and nothing of a run's X server left."""
    check(not os.listdir(first.tmp), "the first run's X server folder is removed: %r" % os.listdir(first.tmp))
    again, code, _ = run(args, display, os.path.join(tmp, "again"), svk, variables, 300, first.stem)
    check(code == 0 and again.digests() == first.digests(),
          "the run on a display gives the same bytes: %r against %r" % (again.digests(), first.digests()))
    jobs = side_by_side(args, None, [os.path.join(tmp, "crowd%d" % i) for i in range(crowd)], svk, variables,
                        600, first.stem)
    differ = [job.folder for job, code, _ in jobs if code != 0 or job.digests() != first.digests()]
    check(not differ, "%d conversions side by side give the same bytes: %r differ" % (crowd, differ))
    left = [job.folder for job, _, _ in jobs if os.listdir(job.tmp)]
    check(not left, "the X server folders of the runs side by side are removed: %r" % left)


def holds_picture(chunk):
    """Whether an Annex-B chunk holds a coded picture's NAL unit (type 1 or
    5); parameter sets and SEI alone do not."""
    at = chunk.find(b"\0\0\1")
    while at >= 0 and at + 3 < len(chunk):
        if (chunk[at + 3] & 0x1F) in (1, 5):
            return True
        at = chunk.find(b"\0\0\1", at + 3)
    return False


def index(avc):
    """The index lines of a pair, the stream walked by their sizes:
    [(input stamp, engine stamp, size, whether its chunk holds a picture)],
    and whether the sizes add up to the stream (a line the stream cannot
    hold reads as no picture)."""
    with open(avc, "rb") as f:
        stream = f.read()
    with open(avc[:-4] + ".off") as f:
        lines = [[int(x) for x in line.split()] for line in f if line.strip()]
    out, at = [], 0
    for stamp, engine, size in lines:
        out.append((stamp, engine, size, at + size <= len(stream) and holds_picture(stream[at:at + size])))
        at += size
    return out, at == len(stream)


def picture_stamps(avc, check):
    """The input stamps of a pair's picture lines in order (the index must
    walk the stream whole)."""
    lines, whole = index(avc)
    check(whole, "%s: the index's sizes add up to the stream" % os.path.basename(avc))
    return [line[0] for line in lines if line[3]]


def pictures(job, width, height, check):
    """The pairs' pictures in order: [(index time, RGB picture)]; each
    stream must decode whole at width x height with one picture per picture
    line of its index (the checks go to check)."""
    # numpy for the pictures only: the index readers go without it.
    import numpy as np
    out = []
    pairs = sorted(glob.glob(os.path.join(job.pairs, job.stem + "_*_*.avc")))
    check(pairs, "the conversion writes a renamed pair %r" % os.listdir(job.pairs))
    for avc in pairs:
        stamps = picture_stamps(avc, check)
        # Read as raw H.264: a short stream has too few pictures for
        # ffprobe to tell its kind by looking.
        probe = subprocess.run(["ffprobe", "-v", "error", "-f", "h264", "-count_frames", "-show_entries",
                                "stream=codec_name,width,height,nb_read_frames", "-of", "csv=p=0", avc],
                               stdout=subprocess.PIPE, text=True).stdout.strip()
        check(probe == "h264,%d,%d,%d" % (width, height, len(stamps)) and stamps,
              "%s: ffprobe reads %d pictures at %dx%d: %r" % (os.path.basename(avc), len(stamps), width, height, probe))
        raw = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-f", "h264", "-i", avc, "-f", "rawvideo",
                              "-pix_fmt", "rgb24", "-"], stdout=subprocess.PIPE, check=True).stdout
        decoded = np.frombuffer(raw, np.uint8).reshape(-1, height, width, 3)
        check(len(decoded) == len(stamps), "%s: ffmpeg decodes %d pictures for %d picture lines"
              % (os.path.basename(avc), len(decoded), len(stamps)))
        out += list(zip(stamps, decoded))
    return out


def psnr(a, b):
    import numpy as np
    if np.array_equal(a, b):
        return 10 * np.log10(255.0 ** 2 / 1e-9)
    mse = float(((a.astype(np.float32) - b.astype(np.float32)) ** 2).mean())
    return 10 * np.log10(255.0 ** 2 / max(mse, 1e-9))
