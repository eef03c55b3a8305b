#!/usr/bin/env python3
"""rvnplay over the shipped modules on damaged copies of three meetings,
and with each module library of the player taken away in turn: each case
on a private Xvfb of its own, ALSA's "default" the file plugin over "null".
The meetings: the meeting writer's (camera and speech), the sharing
meeting of appshare_meeting_writer (a classic and a key-frame session) and
the document-sharing meeting of rvndv_meeting_writer; --meetings picks
them ("animated", a document of slides animated by their timelines,
anim_meeting.py's, is a meeting of the damage table).

For every case, within 10 s of its window the player shows its problem
dialog (a viewable window of role "rvn-problem" in the X tree) whose text
(the framework's trace) names the cause; what is intact plays (the voice
reaches ALSA, the camera's pictures are decoded, the sharing view shows the
scene's picture of a group in an undamaged stretch at 30 dB PSNR or more);
no signal ends the player, which leaves at SIGTERM with status 0 and no
sanitizer report. A case without anything playable closes the recording
(connection state 3, "Loading failed") instead of loading for good.

The cases are one table: what a case names (says) holds for each way of
running the player, --modes picks them: "view", the player's window as
above; "convert", the meeting's window converted with no DISPLAY (rvnplay
starts its own X server), standard error naming each cause once, status 1
(or 3, nothing to convert) only where nothing converts, leaving no finished
pair, and the pictures where the damage does not
reach (the case's intact ranges) those of the undamaged meeting's
conversion, both decoded by ffmpeg, at 30 dB PSNR or more; "headless", the
player with no DISPLAY and no converter variable, which plays the sound to
the recording's end: the cause named (unless only a window would read the
damaged data), status 0, or 1 where nothing plays (the sharing meeting holds
no sound).

usage: damaged_meeting_test.py --rvnplay P --out DIR --writer W --trace-reader R [--meetings LIST] [--modes LIST]
           [--as-writer W --as-player P --as-scene S] [--dv-writer W --dv-pages P --dv-scene S]
"""
import argparse
import concurrent.futures
import json
import os
import random
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..", "..")
sys.path.insert(0, os.path.join(ROOT, "player", "framework", "tests"))
sys.path.insert(0, os.path.join(ROOT, "player", "provider", "tests"))
sys.path.insert(0, os.path.join(ROOT, "appshare", "viewer", "tests"))
# Last: its meeting_test is not the sharing one.
sys.path.append(os.path.join(ROOT, "docshare", "playback", "tests"))
from host_test import FAILURES, IV, KEY, check, read_trace, start_xvfb, stop  # noqa: E402
from real_meeting_test import wait_for  # noqa: E402
from video_panel_test import make_media, run  # noqa: E402

# The dialog comes within 10 s on an idle machine; a sanitizer build on a
# loaded one takes longer, but well within the engine's 30 s load time-out
# that kept a damaged meeting on "Loading ..." before. The time it took is
# printed.
DIALOG_WITHIN = 25.0
# Container tags of the writers' files: conference, voice and its index,
# the sharing data and index, the documents' index, cache index and cache.
CONFERENCE, VOICE, VOICE_INDEX = 0x112, 0x10E, 0x10F
SHARING, SHARING_INDEX = 0x10C, 0x10D
DOCUMENTS_INDEX, DOCUMENTS_CACHE_INDEX, DOCUMENTS_CACHE = 0x115, 0x10B, 0x10A
# The sharing scene's group that ends the classic session's key frame (at
# 10 s) and where its data end in the data file: the damage of some cases
# stays before it.
SHARING_REDRAWN = 60955 - 72


def files_of(svk):
    """Offset, length and entry position of each file of the container, by tag."""
    count = struct.unpack_from("<I", svk, 16)[0]
    out = {}
    for n in range(count):
        tag, kind, _, length, _, offset = struct.unpack_from("<HHIIII", svk, 24 + 32 * n)
        if kind == 7:
            out[tag] = (offset, length)
    return out


def random_conference_bytes(svk):
    """60 random bytes over the conference file's second record and the head
    of its third: the records before and after the damage are whole."""
    b = bytearray(svk)
    offset, _ = files_of(b)[CONFERENCE]
    rnd = random.Random(3)
    b[offset + 150:offset + 210] = bytes(rnd.randrange(256) for _ in range(60))
    return bytes(b)


def cut_inside(tag, fraction):
    """The container cut that far into the file: the rest of it and the
    files after it are gone."""
    def damage(svk):
        offset, length = files_of(svk)[tag]
        return svk[:offset + int(length * fraction)]
    return damage


def voice_offset_past_file(svk):
    """The voice index's first point (3 s into the recording) sent far past
    the voice file: the first data window starts there."""
    b = bytearray(svk)
    offset, _ = files_of(b)[VOICE_INDEX]
    struct.pack_into("<I", b, offset + 72 + 4, 50000000)
    return bytes(b)


def overwritten_conference(svk, seed):
    """60 bytes of the conference file overwritten at random places (not its
    file format version, bytes 8 to 11)."""
    b = bytearray(svk)
    offset, length = files_of(b)[CONFERENCE]
    rnd = random.Random(seed)
    places = [i for i in range(length) if not 8 <= i < 12]
    for at in rnd.sample(places, 60):
        b[offset + at] = rnd.randrange(256)
    return bytes(b)


def body_replaced(tag, make):
    """The file's bytes after its 72-byte header replaced by make(length)."""
    def damage(svk):
        b = bytearray(svk)
        offset, length = files_of(b)[tag]
        b[offset + 72:offset + length] = make(length - 72)
        return bytes(b)
    return damage


def resized(tag, keep):
    """The file cut to its first keep bytes (0: no bytes at all), the files
    after it moved up and the entries saying so."""
    def damage(svk):
        count = struct.unpack_from("<I", svk, 16)[0]
        offset, length = files_of(svk)[tag]
        out = bytearray(svk[:offset + keep] + svk[offset + length:])
        for n in range(count):
            at = 24 + 32 * n
            entry_tag, kind, _, _, _, entry_offset = struct.unpack_from("<HHIIII", out, at)
            if kind != 7:
                continue
            if entry_tag == tag:
                struct.pack_into("<I", out, at + 8, keep)
            elif entry_offset > offset:
                struct.pack_into("<I", out, at + 16, entry_offset - (length - keep))
        return bytes(out)
    return damage


def removed(tag):
    """The container without the file's entry (its bytes stay, unnamed)."""
    def damage(svk):
        count = struct.unpack_from("<I", svk, 16)[0]
        entries = [svk[24 + 32 * n:56 + 32 * n] for n in range(count)]
        kept = [e for e in entries if struct.unpack_from("<H", e)[0] != tag]
        shift = 32 * (len(entries) - len(kept))
        table = bytearray(b"".join(kept))
        for n in range(len(kept)):
            kind, entry_offset = struct.unpack_from("<H", table, 32 * n + 2)[0], struct.unpack_from(
                "<I", table, 32 * n + 16)[0]
            if kind == 7:
                struct.pack_into("<I", table, 32 * n + 16, entry_offset - shift)
        head = bytearray(svk[:24])
        struct.pack_into("<I", head, 16, len(kept))
        return bytes(head) + bytes(table) + svk[24 + 32 * count:]
    return damage


def records_of(svk, tag):
    """Where each record of the file lies and its payload length."""
    offset, length = files_of(svk)[tag]
    at, out = offset + 72, []
    while at + 10 <= offset + length:
        size = struct.unpack_from("<I", svk, at)[0]
        out.append((at, size))
        at += 10 + size
    return out


def lying_sharing_lengths(svk):
    """Every ninth sharing record claims 700 bytes more than it holds."""
    b = bytearray(svk)
    for k, (at, size) in enumerate(records_of(svk, SHARING)):
        if k % 9 == 4:
            struct.pack_into("<I", b, at, size + 700)
    return bytes(b)


def zeroed_sharing(svk):
    """8 KiB of zeros in the sharing data ending 2000 bytes before the classic
    session's key frame (about a third into the data)."""
    b = bytearray(svk)
    offset, _ = files_of(b)[SHARING]
    start = offset + 72 + SHARING_REDRAWN - 8192 - 2000
    b[start:start + 8192] = bytes(8192)
    return bytes(b)


def garbage_sharing_tail(svk):
    """Random bytes over the last 40 % of the sharing data."""
    b = bytearray(svk)
    offset, length = files_of(b)[SHARING]
    rnd = random.Random(7)
    start = offset + int(length * 0.6)
    b[start:offset + length] = bytes(rnd.randrange(256) for _ in range(offset + length - start))
    return bytes(b)


def flipped_first_sharing(svk):
    """The player test's damaged packages (bytes flipped in the protocol
    data, first packets claiming more than their package holds), only in
    the records before the classic session's key frame."""
    import player_test
    offset, _ = files_of(svk)[SHARING]
    damaged = player_test.damage(svk)
    cut = offset + 72 + SHARING_REDRAWN
    return damaged[:cut] + svk[cut:]


def document_blocks_flipped(svk):
    """16 bytes flipped in the middle of each page's block in the cache."""
    b = bytearray(svk)
    for k, (at, size) in enumerate(records_of(svk, DOCUMENTS_CACHE)):
        if k == 0:
            continue  # the font's shared table
        middle = at + 10 + size // 2
        for j in range(16):
            b[middle + j] ^= 0xFF
    return bytes(b)


def document_page_header_flipped(svk):
    """16 bytes flipped where the second page's record (its header) begins,
    behind the cache PDU's head: the first block of its cipher text."""
    b = bytearray(svk)
    at, size = records_of(svk, DOCUMENTS_CACHE)[2]
    # The page record of 4312 bytes behind its length, in whole cipher
    # blocks, ends the record.
    start = at + 10 + size - ((4312 + 4 + 15) // 16) * 16
    for j in range(16):
        b[start + j] ^= 0xFF
    return bytes(b)


def page_record_head_flipped(svk):
    """Page 2's record in the documents' cache with its head (all but its
    length) and its cache PDU's head flipped, as the damage table does."""
    at, size = records_of(svk, DOCUMENTS_CACHE)[2]
    return damage_record(svk, DOCUMENTS_CACHE, at, DATA_HEAD, size, "header flipped")


def page_record_length_past_the_end(svk):
    """Page 2's record in the documents' cache with a length 1000 bytes past
    its file's end, as the damage table does: read up to where the next
    records begin, the page is whole."""
    at, size = records_of(svk, DOCUMENTS_CACHE)[2]
    return damage_record(svk, DOCUMENTS_CACHE, at, DATA_HEAD, size, "length past the end")


class Case:
    """meeting: "camera", "sharing" or "documents"; damage: bytes -> bytes,
    or None; without: the library taken away; path: how the recording is
    named (with its folder made unreadable when locked); says: words of the
    dialog's text (one text holds them all), and of a line on standard
    error converting and without a display; plays: what must play ("voice",
    "video", "sharing:GROUP" for the view showing the sharing scene's
    picture of that group), or "closes" when nothing can.
    The converter's and the headless player's columns (the sharing and
    document meetings): intact, the index-time ranges (ms, both ends in)
    where the conversion's pictures are those of the undamaged meeting's
    (an empty list: nothing converts, status 1, or nothing_status where the
    converter names the window as holding nothing to convert, 3), with no
    finished pair left behind; unsaid, words no line on standard error may
    hold (a cut's record named again as damaged); unread, a damage in data
    only a window shows, which the player without a display never reads
    and so does not name; plays_nothing, nothing plays without a display
    either (status 1)."""

    def __init__(self, name, says, plays, damage=None, without=None, path=None, locked=False, voice_wait=20,
                 window=True, meeting="camera", intact=None, unread=False, plays_nothing=False, nothing_status=1,
                 unsaid=None):
        self.name, self.says, self.plays = name, says, plays
        self.damage, self.without, self.path, self.locked = damage, without, path, locked
        self.voice_wait, self.window, self.meeting = voice_wait, window, meeting
        self.intact, self.unread, self.plays_nothing = intact, unread, plays_nothing or "closes" in plays
        self.nothing_status, self.unsaid = nothing_status, unsaid


# The whole conversion window.
ALL = [(0, 99999)]


CASES = [
    Case("random bytes in the conference file", ["conference data (file 100", "damaged"], ["voice", "video"],
         damage=random_conference_bytes),
    # Cut a third into the voice: the camera's and the documents' files
    # after it are gone.
    Case("a cut container", ["camera video (file 21", "missing"], ["voice"], damage=cut_inside(VOICE, 1 / 3)),
    # The first voice window (12 s) is lost with its bad start; the next
    # one plays.
    Case("a voice offset past the file", ["voice (file 20", "points past its end"], ["voice", "video"],
         damage=voice_offset_past_file, voice_wait=40),
    Case("no provider", ["libfeeder.so", "cannot be loaded"], ["closes"], without="libfeeder.so"),
    Case("no conference reader", ["librvnarm.so", "cannot be loaded"], ["closes"], without="librvnarm.so"),
    Case("no session reader", ["librvnsess.so", "cannot be loaded"], [], without="librvnsess.so"),
    Case("no audio module", ["librvnaud.so", "cannot be loaded"], ["video"], without="librvnaud.so"),
    Case("no video module", ["librvnvid.so", "cannot be loaded"], ["voice"], without="librvnvid.so"),
    # Without the engine or the framework nothing can play: the dialog comes
    # alone, before any player window, and stays until it is closed.
    Case("no playback engine", ["rvnpse.so", "cannot be loaded"], [], without="rvnpse.so", window=False),
    Case("no player framework", ["libplayerframe.so", "cannot load"], [], without="libplayerframe.so",
         window=False),
    Case("a missing file", ["does not exist"], ["closes"], path="gone/meeting.svk"),
    Case("an unreadable folder", ["permission", "was denied"], ["closes"], path="locked/meeting.svk", locked=True),
] + [
    # 60 bytes overwritten over the whole conference file: some seeds leave
    # nothing playable (the engine closes the recording from inside the
    # provider's answer, which once crashed the provider).
    Case("conference bytes overwritten, seed %d" % seed, ["conference data", "damaged"], [],
         damage=lambda svk, seed=seed: overwritten_conference(svk, seed)) for seed in range(1, 7)
] + [
    Case("a sharing index of random bytes", ["index of the application sharing (file 4", "damaged"], ["closes"],
         meeting="sharing", intact=[],
         damage=body_replaced(SHARING_INDEX, lambda n: bytes(random.Random(1).randrange(256) for _ in range(n)))),
    Case("a sharing index of zeros", ["index of the application sharing (file 4", "damaged"], ["closes"],
         meeting="sharing", intact=[], damage=body_replaced(SHARING_INDEX, bytes)),
    Case("a sharing index emptied to its header", ["index of the application sharing (file 4", "no records"],
         ["closes"], meeting="sharing", intact=[], damage=resized(SHARING_INDEX, 72)),
    Case("a sharing index emptied", ["index of the application sharing (file 4", "no records"], ["closes"],
         meeting="sharing", intact=[], damage=resized(SHARING_INDEX, 0)),
    Case("a sharing index of random bytes, its header too", ["index of the application sharing"], ["closes"],
         meeting="sharing", intact=[],
         damage=lambda svk: resized(SHARING_INDEX, files_of(svk)[SHARING_INDEX][1])(
             body_replaced(SHARING_INDEX, lambda n: bytes(random.Random(2).randrange(256) for _ in range(n)))(svk))),
    Case("sharing record lengths that lie", ["application sharing of the recording is damaged", "wrong length"],
         ["sharing:afterkey", "sharing:more"], meeting="sharing", damage=lying_sharing_lengths, intact=ALL,
         unread=True),
    # The span the lost picture covers: from the loss until that part is
    # drawn again, at the latest the classic session's key frame at 10 s
    # (0:09 of the recording).
    Case("8 KiB of the sharing data zeroed", ["application sharing of the recording is damaged", "left out",
                                              "missing from about 0:03", "at the latest 0:09"],
         ["sharing:afterkey", "sharing:more"], meeting="sharing", damage=zeroed_sharing,
         intact=[(0, 3900), (10000, 99999)], unread=True),
    Case("garbage over the last 40 % of the sharing data", ["application sharing of the recording is damaged"],
         ["sharing:text"], meeting="sharing", damage=garbage_sharing_tail, intact=[(0, 9900)], unread=True),
    Case("flipped bytes in the first sharing session", ["application sharing", "cannot be read"],
         ["sharing:afterkey", "sharing:more"], meeting="sharing", damage=flipped_first_sharing,
         intact=[(10000, 99999)], unread=True),
    # Cut 60 % into the sharing data, inside the classic session's key
    # frame: what came before plays, the rest is named as missing from there
    # (the record the cut goes through not again as damaged).
    Case("a cut container, in the sharing data", ["application sharing (file 4", "cut short"], ["sharing:text"],
         meeting="sharing", damage=cut_inside(SHARING, 0.6), intact=[(0, 9900)], unread=True,
         unsaid="wrong length"),
] + [
    # Until the first page shows (3.76 s) the conversion is the meeting's
    # information page.
    Case("16 bytes flipped in each page block", ["Page 1 of a shared document", "damaged"], [], meeting="documents",
         damage=document_blocks_flipped, intact=[(0, 3500)], unread=True),
    # Page 2 shows from 11.26 s to 14.26 s.
    Case("a page record's header flipped", ["Page 2 of a shared document", "damaged"], [], meeting="documents",
         damage=document_page_header_flipped, intact=[(0, 11000), (14500, 99999)], unread=True),
    # The head of page 2's cache record flipped (its time, its type and the
    # PDU's head with the block's handle): the page is named by the block
    # the player asked for and did not get.
    Case("a page record's cache head flipped", ["Page 2 of a shared document", "damaged"], [],
         meeting="documents", damage=page_record_head_flipped, intact=[(0, 11000), (14500, 99999)], unread=True),
    # Nothing of the page is lost: it once said that what does not belong
    # to the record cannot be shown, the pictures the intact meeting's.
    Case("a page record's length past its file's end", ["shared documents of the recording",
                                                         "runs past the end of its data", "nothing of it is lost"],
         [], meeting="documents",
         damage=page_record_length_past_the_end, intact=ALL, unread=True, unsaid="cannot be shown"),
    Case("the documents' cache index removed", ["index of the shared documents' cache (file 99", "missing"], [],
         meeting="documents", damage=removed(DOCUMENTS_CACHE_INDEX), intact=[(0, 3500)]),
    # Without their own index no page of the documents can be shown: the
    # window holds nothing to convert (it once gave the meeting's
    # information page throughout, status 0). The voice and camera play.
    Case("the documents' index removed", ["index of the shared documents is missing"], [], meeting="documents",
         damage=removed(DOCUMENTS_INDEX), intact=[], nothing_status=3),
    Case("the documents' index of random bytes", ["index of the shared documents (file 6", "damaged"], [],
         meeting="documents", intact=[], nothing_status=3,
         damage=body_replaced(DOCUMENTS_INDEX, lambda n: bytes(random.Random(1).randrange(256) for _ in range(n)))),
    # Cut at the head of the documents' index: it and the cache are gone.
    Case("a cut container, at the documents' index", ["index of the shared documents (file 6", "missing"], [],
         meeting="documents", damage=cut_inside(DOCUMENTS_INDEX, 0.01), intact=[], nothing_status=3),
    # Cut inside page 2's record, the last file's: page 1 is whole (pages 2
    # and 3 show from 11.26 s to 17 s). The record the cut goes through is
    # the cut's, not named again as damaged.
    Case("a cut container, in the documents' cache", ["shared documents' cache (file 99", "cut short"], [],
         meeting="documents", damage=cut_inside(DOCUMENTS_CACHE, 0.9), intact=[(0, 11000), (17250, 99999)],
         unread=True, unsaid="wrong length"),
    # The conference data of the documents meeting left with no record of
    # the meeting (seed 9): nothing plays or converts.
    Case("conference bytes overwritten, documents, seed 9", ["conference data (file 100", "damaged"], [],
         meeting="documents", damage=lambda svk: overwritten_conference(svk, 9), intact=[], plays_nothing=True),
    # Cut in the voice: the camera's and the documents' files are gone;
    # the first half of the voice plays, nothing converts.
    Case("a cut container, in the voice", ["index of the shared documents (file 6", "missing"], ["voice"],
         meeting="documents", damage=cut_inside(VOICE, 0.5), intact=[]),
]


def make_meeting(tmp, writer):
    cam, speech = make_media(tmp)
    svk = os.path.join(tmp, "meeting.svk")
    run([writer, svk, cam, speech])
    with open(svk, "rb") as f:
        return f.read()


def make_sharing_meeting(tmp, args):
    """The sharing meeting of the scene, and the scene's pictures after
    each group (texts as Xlib draws them in the viewer's fonts, on a display
    of the player's depth)."""
    import appshare_scene as sc
    import meeting_test as mt
    scene = os.path.join(tmp, "meeting.scene")
    shutil.copy(args.as_scene, scene)
    sc.write_jpeg(tmp)
    svk = os.path.join(tmp, "sharing.svk")
    run([args.as_writer, scene, svk])
    xvfb, display = start_xvfb(SHARING_SCREEN)
    try:
        folder = os.path.join(tmp, "texts")
        os.makedirs(folder)
        r = subprocess.run([args.as_player, "-", "-", "-", folder, "--text", scene], env=dict(
            os.environ, DISPLAY=display), stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=120)
        check(r.returncode == 0, "the sharing scene's texts are drawn (%s)" % r.stderr[-500:])
        texts = mt.read_texts([json.loads(x) for x in r.stdout.splitlines() if x.startswith("{")], folder)
    finally:
        stop(xvfb)
    with open(svk, "rb") as f:
        return f.read(), sc.draw(sc.Scene(scene), texts, window=True)


def make_animated_meeting(tmp, args):
    """The slide of the animation replay played with clicks, away to a plain
    page and back (anim_meeting.py's), from 9 s on."""
    import anim_meeting
    folder = os.path.join(tmp, "animated")
    anim_meeting.write(anim_meeting.issue_meeting(), folder, 9000)
    svk = os.path.join(tmp, "animated.svk")
    run([args.dv_writer, svk, folder, "8500", "20000"])
    with open(svk, "rb") as f:
        return f.read()


def make_documents_meeting(tmp, args):
    """The document sharing of the documents scene (2.5 times slower, from
    2.6 s on), as rvnplay_meeting_test.py writes it."""
    import meeting_scene
    with open(args.dv_scene) as f:
        scene = meeting_scene.stretched(json.load(f), 2.5)
    folder = os.path.join(tmp, "documents")
    meeting_scene.write(scene, folder, start=2600, tool=args.dv_pages)
    svk = os.path.join(tmp, "documents.svk")
    run([args.dv_writer, svk, folder, "2500", "19000"])
    with open(svk, "rb") as f:
        return f.read()


# The screen of a player that shows the whole shared desktop and its table
# of contents beside it.
SHARING_SCREEN = "1600x1024x24"


class SharingWatch:
    """Watches the sharing view for the pictures of the scene's groups (30 dB
    PSNR or more), from the main window's coming up: a group shows only until
    the next one is drawn, and the last one before a damaged key frame only
    until that key frame clears the screen (2 s for the text group before the
    key frame at 10 s), while the problem dialog comes when reading reaches
    the damage, 8 to 9 s after the window and later on a loaded machine.
    Looking only once the dialog is there missed the text group under load.
    The main window is made large enough for the whole shared desktop."""

    def __init__(self, env, pictures, groups):
        import appshare_scene as sc
        self.env = env
        self.wanted = {group: sc.at_depth(pictures[group], 24) for group in groups}
        self.best = {group: None for group in groups}
        self.main = self.wid = None
        self.done = threading.Event()
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.watch, daemon=True)
        self.thread.start()

    def fit(self):
        """Whether the main window is there, moved and sized for the view."""
        if not self.main:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Lumora-"], env=self.env,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout.split()
            if not found:
                return False
            self.main = found[0]
        subprocess.run(["xdotool", "windowmove", self.main, "0", "0", "windowsize", self.main, "1150", "1000"],
                       env=self.env)
        return True

    def find_view(self):
        import player_test
        # Fitted again each time the view is not found: the player may still
        # be sizing its window when the watch first fits it.
        if self.fit():
            self.wid = player_test.view_window(self.env, self.main)

    def look(self):
        import meeting_test as mt
        import player_test
        if not self.wid:
            self.find_view()
        got = player_test.shot(self.env, self.wid) if self.wid else None
        if got is None:
            # Gone or not yet shown: found again at the next look.
            self.wid = None
            return
        for group, want in self.wanted.items():
            if self.best[group] is None or self.best[group] < 30:
                db = mt.psnr(got, want)
                self.best[group] = db if self.best[group] is None else max(self.best[group], db)
        if all(db is not None and db >= 30 for db in self.best.values()):
            self.done.set()

    def watch(self):
        # A tenth of a second between looks, as the other waits poll.
        while not self.done.is_set() and not self.stop.wait(0.1):
            self.look()

    def wait(self, timeout):
        """The best PSNR of each group, once all are shown or at the time-out."""
        self.done.wait(timeout)
        self.stop.set()
        self.thread.join()
        return dict(self.best)


def problem_dialog(env):
    """The viewable window of the player's problem dialog (its window role
    "rvn-problem"), or None."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Lumora$"], env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout.split()
    for wid in found:
        role = subprocess.run(["xprop", "-id", wid, "WM_WINDOW_ROLE"], env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True).stdout
        if '"rvn-problem"' in role:
            return wid
    return None


class VoiceWatch:
    """Whether a sample above zero reached the file plugin's output; each
    look reads only what came since the last one."""

    def __init__(self, path):
        self.path, self.seen = path, 0

    def played(self):
        if not os.path.exists(self.path):
            return False
        with open(self.path, "rb") as f:
            f.seek(self.seen)
            while True:
                data = f.read(1 << 22)
                if not data:
                    return False
                whole = len(data) & ~1
                self.seen += whole
                if data[:whole].strip(b"\0"):
                    return True
                f.seek(self.seen)


def run_case(case, args, meetings):
    """One case in the player's window; meetings: {name: container bytes},
    with "sharing-pictures" the sharing scene's pictures by group."""
    meeting = meetings[case.meeting]
    tmp = tempfile.mkdtemp(prefix="rvndmg")
    home = os.path.join(tmp, "home")
    for sub in ("logs", "conf"):
        os.makedirs(os.path.join(home, sub), mode=0o700)
    play_raw = os.path.join(home, "play.raw")
    with open(os.path.join(home, ".asoundrc"), "w") as f:
        f.write('pcm.!default {\n  type file\n  slave.pcm "null"\n  file "%s"\n  format "raw"\n}\n' % play_raw)
    out = args.out
    if case.without:
        # The shipped libraries in a folder of the case's own, less one.
        out = os.path.join(tmp, "out")
        os.makedirs(out)
        for name in os.listdir(args.out):
            if name.endswith(".so") and name != case.without:
                shutil.copy(os.path.join(args.out, name), out)
    path = os.path.join(tmp, case.path or "meeting.svk")
    if not case.path or case.locked:
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(case.damage(meeting) if case.damage else meeting)
    trace_file = os.path.join(tmp, "trace.txt")
    xvfb, display = start_xvfb(SHARING_SCREEN if case.meeting == "sharing" else "1280x800x24")
    wm = None
    if case.meeting == "sharing":
        # The main window is made large enough for the whole shared desktop.
        wm = subprocess.Popen(["openbox", "--sm-disable"], env=dict(os.environ, DISPLAY=display),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    env = dict(os.environ)
    env.pop("LD_LIBRARY_PATH", None)
    env.update({"DISPLAY": display, "HOME": home, "TORVA_MS_HOME": home, "TORVA_VDQ_HOME": home,
                "TORVA_TRACE_KEY": KEY, "TORVA_TRACE_IV": IV, "TRVTRACE_FILE": trace_file,
                "RVNPLAY_FRAMEWORK": os.path.join(out, "libplayerframe.so")})
    asan = env.get("ASAN_OPTIONS", "")
    env["ASAN_OPTIONS"] = (asan + ":" if asan else "") + "intercept_tls_get_addr=0"
    # Under a sanitizer its runtime makes the sharing module's loads of the
    # gzip and JPEG modules by bare name, which then miss the module's run path.
    if re.search(rb"lib[at]san", subprocess.run(["ldd", args.rvnplay], capture_output=True).stdout):
        env["LD_LIBRARY_PATH"] = out
    command = [args.rvnplay, path]
    if case.locked:
        # The folder is closed to the player's user; one who is not root in a
        # user namespace of its own, since root reads it all the same.
        os.chmod(os.path.dirname(path), 0)
        command = ["unshare", "--user", "--map-user=%d" % (os.getuid() or 1000),
                   "--map-group=%d" % (os.getgid() or 1000)] + command
    log = open(os.path.join(tmp, "rvnplay.out"), "w")
    proc = subprocess.Popen(command, env=env, cwd=tmp, stdout=log, stderr=subprocess.STDOUT)
    what = case.name
    watch = None
    try:
        # Counted from the main window: a sanitizer build on a loaded machine
        # takes seconds to come up at all.
        if case.window:
            shown = wait_for(lambda: subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Lumora"],
                                                    env=env, stdout=subprocess.PIPE,
                                                    stderr=subprocess.DEVNULL).stdout.strip(), 30)
            check(shown, "%s: the player's window comes up" % what)
        started = time.time()
        groups = [p.split(":", 1)[1] for p in case.plays if p.startswith("sharing:")]
        if groups:
            watch = SharingWatch(env, meetings["sharing-pictures"], groups)
        dialog = wait_for(lambda: problem_dialog(env) or (proc.poll() is not None and "gone"), DIALOG_WITHIN + 5)
        print("%s: the problem dialog %.1f s after the window" % (what, time.time() - started))
        check(dialog and dialog != "gone" and time.time() - started <= DIALOG_WITHIN + 0.5,
              "%s: the problem dialog within %.0f s of the window (%r after %.1f s)" %
              (what, DIALOG_WITHIN, dialog, time.time() - started))
        if "voice" in case.plays:
            check(wait_for(VoiceWatch(play_raw).played, case.voice_wait), "%s: the voice plays" % what)
        if watch:
            # The dialog, read, goes beside the view rather than over it;
            # the main window, placed once the player is under way, stays
            # where the view shows whole.
            if dialog and dialog != "gone":
                subprocess.run(["xdotool", "windowmove", dialog, "1160", "0"], env=env)
            watch.fit()
            best = watch.wait(90)
            for group in groups:
                check(best[group] is not None and best[group] >= 30,
                      "%s: the sharing view shows the group %s (best %s dB)" % (what, group, best[group]))
        if "video" in case.plays:
            def pictured():
                if not os.path.exists(trace_file):
                    return False
                with open(trace_file, errors="replace") as f:
                    return "CRvnVidPanel, picture size" in f.read()
            check(wait_for(pictured, 20), "%s: the camera's pictures are decoded" % what)
        check(proc.poll() is None, "%s: the player runs on" % what)
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(timeout=60)
        except subprocess.TimeoutExpired:
            check(False, "%s: the player leaves at SIGTERM" % what)
        log.flush()
        with open(os.path.join(tmp, "rvnplay.out"), errors="replace") as f:
            said = f.read()
        check("AddressSanitizer" not in said and "ThreadSanitizer" not in said and "runtime error" not in said,
              "%s: no sanitizer report (%s)" % (what, said[-800:]))
        check(proc.returncode is not None and proc.returncode >= 0, "%s: no signal ends the player (%r)" %
              (what, proc.returncode))
        if case.window:
            check(proc.returncode == 0, "%s: the player leaves with status 0 (%r)" % (what, proc.returncode))
        texts = read_trace(args.trace_reader, home) if os.path.isdir(os.path.join(home, "logs")) else []
        shown = [t for t in texts if t.startswith("CRVNMainFrame::ReportProblem, ")]
        if not case.window:
            # Without the framework the host program's own dialog says it,
            # as its standard error does.
            log.flush()
            with open(os.path.join(tmp, "rvnplay.out"), errors="replace") as f:
                shown += [l for l in f if l.startswith("rvnplay: ")]
        check(any(all(word in t for word in case.says) for t in shown),
              "%s: the dialog names the cause %r (%r)" % (what, case.says, shown))
        if "closes" in case.plays:
            check(any("connection state 3" in t for t in texts) or any("error 10" in t for t in texts),
                  "%s: the recording closes (%r)" % (what, texts[-5:]))
    finally:
        if watch:
            watch.wait(0)
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        log.close()
        if wm:
            stop(wm)
        stop(xvfb)
        if case.locked:
            os.chmod(os.path.dirname(path), 0o700)
        if not FAILURES:
            shutil.rmtree(tmp, ignore_errors=True)
        else:
            print("%s: kept %s" % (what, tmp), file=sys.stderr)


# The conversion windows (ms from the meeting's start, as H264_BEGIN_TIME
# and H264_END_TIME take them): both sharing sessions at the desktop's
# size; the document session at the default size.
CONVERSIONS = {
    "sharing": ({"H264_BEGIN_TIME": "2000", "H264_END_TIME": "40000", "H264_WIDTH": "1024", "H264_HEIGHT": "768"},
                1024, 768),
    "documents": ({"H264_BEGIN_TIME": "1500", "H264_END_TIME": "18000"}, 768, 576),
    "animated": ({"H264_BEGIN_TIME": "7500", "H264_END_TIME": "19000", "H264_WIDTH": "320", "H264_HEIGHT": "240",
                  "H264_FPS": "10"}, 320, 240),
}


def convert_only(args, folder, svk, kind):
    """svk converted with no DISPLAY (rvnplay starts its own X server): the
    job, the status and standard error."""
    import conversions
    return conversions.run(args, None, folder, svk, CONVERSIONS[kind][0], 300)


def converted_pictures(job, kind, checks):
    """{index time: picture} of a conversion as ffmpeg decodes its pairs
    (checked as they are read)."""
    import conversions
    _, width, height = CONVERSIONS[kind]
    return dict(conversions.pictures(job, width, height, checks))


def convert(args, folder, svk, kind, checks):
    """svk converted with no DISPLAY: the status, standard error and, for a
    run that ended well, its pictures."""
    job, code, err = convert_only(args, folder, svk, kind)
    return code, err, converted_pictures(job, kind, checks) if code == 0 else {}


def run_without_display(case, args, meetings, mode):
    """One case with no DISPLAY: mode "convert", the meeting's window
    converted; "headless", the player without windows to the recording's
    end. Standard error names the cause, one line a cause; the status is
    0 unless nothing could be converted or played; the conversion's
    pictures in the case's intact ranges are the undamaged meeting's at 30
    dB PSNR or more."""
    import conversions
    what = "%s (%s)" % (case.name, mode)
    tmp = tempfile.mkdtemp(prefix="rvndmg")
    svk = os.path.join(tmp, "meeting.svk")
    with open(svk, "wb") as f:
        f.write(case.damage(meetings[case.meeting]))
    try:
        started = time.time()
        if mode == "convert":
            code, err, pictures = convert(args, tmp, svk, case.meeting,
                                          lambda ok, text: check(ok, "%s: %s" % (what, text)))
        else:
            job, code, err = conversions.run(args, None, tmp, svk, {}, 180)
        lines = [line for line in err.splitlines() if line.startswith("rvnplay: ") and " converting " not in line]
        print("%s: status %r\n  %s" % (what, code, "\n  ".join(lines)))
        check("AddressSanitizer" not in err and "ThreadSanitizer" not in err and "runtime error" not in err,
              "%s: no sanitizer report (%s)" % (what, err[-800:]))
        check(code is not None and code >= 0, "%s: the run ends by itself, no signal (%r)" % (what, code))
        check(len(lines) == len(set(lines)), "%s: each line once %r" % (what, lines))
        if mode == "convert" and case.intact == []:
            # Nothing to wait for: it once waited out the engine's 30 s
            # hold on the provider.
            check(time.time() - started < DIALOG_WITHIN, "%s: ends within %.0f s (%.1f)" %
                  (what, DIALOG_WITHIN, time.time() - started))
        if mode == "headless":
            # Without a display the player plays the sound: the sharing
            # meeting has none, so nothing of it plays.
            expected = 1 if case.meeting == "sharing" or case.plays_nothing else 0
            says = case.says
            if case.unread:
                says = ["nothing of this recording plays without a display"] if expected else None
        else:
            expected = 0 if case.intact else case.nothing_status
            says = case.says
        check(code == expected, "%s: status %d (%r, %s)" % (what, expected, code, lines[-3:]))
        if says:
            check(any(all(word in line for word in says) for line in lines),
                  "%s: standard error names the cause %r (%r)" % (what, says, lines))
        if case.unsaid:
            check(not any(case.unsaid in line for line in lines), "%s: no line says %r (%r)" % (what, case.unsaid,
                                                                                               lines))
        if mode == "convert" and code != 0:
            pairs = os.path.join(tmp, "pairs")
            left = [n for n in os.listdir(pairs) if re.search(r"_\d+_\d+\.(avc|off)$", n)] if os.path.isdir(
                pairs) else []
            check(not left, "%s: no finished pair is left %r" % (what, left))
        if mode != "convert" or not case.intact:
            return
        reference = meetings[case.meeting + "-converted"]
        compared, low = 0, []
        for t, picture in sorted(reference.items()):
            if not any(begin <= t <= end for begin, end in case.intact):
                continue
            got = pictures.get(t)
            db = conversions.psnr(got, picture) if got is not None else 0
            compared += 1
            if db < 30:
                low.append((t, round(db, 1)))
        print("%s: %d pictures of the intact stretches compared" % (what, compared))
        check(compared >= 4, "%s: pictures in the intact stretches: %d" % (what, compared))
        check(not low, "%s: the intact stretches' pictures at 30 dB against the undamaged meeting's: below at %r"
              % (what, low[:10]))
    finally:
        if not FAILURES:
            shutil.rmtree(tmp, ignore_errors=True)
        else:
            print("%s: kept %s" % (what, tmp), file=sys.stderr)


# The generated damage table (--modes table): in every file of the meeting's
# container, one record of each kind (the largest of its kind, where most is
# lost) damaged in each of four ways, and the meeting converted with no
# DISPLAY. Each run either names a loss on standard error, in a line about
# what the damaged file holds, or shows the undamaged meeting's pictures:
# no case is silent. A failed run (status not 0) always names its cause.
CAMERA, CAMERA_INDEX = 0x110, 0x111
INDEX_FILES = {SHARING_INDEX, VOICE_INDEX, CAMERA_INDEX, DOCUMENTS_INDEX, DOCUMENTS_CACHE_INDEX}
# What a line about each file names.
SUBJECTS = {CONFERENCE: "conference", VOICE: "voice", VOICE_INDEX: "voice", CAMERA: "camera", CAMERA_INDEX: "camera",
            SHARING: "application sharing", SHARING_INDEX: "application sharing", DOCUMENTS_INDEX: "document",
            DOCUMENTS_CACHE_INDEX: "document", DOCUMENTS_CACHE: "document"}
# An index record: its length (itself included), data offset, flag and time,
# then its payload; a data record: its payload's length, time and type word.
INDEX_HEAD, DATA_HEAD = 14, 10
# Bytes at a payload's start taken as its header (the PDU's own head).
PAYLOAD_HEAD = 16
DAMAGES = ("header flipped", "body zeroed", "length past the end", "cut")
# A picture is the intact one when at most this share of its pixels is more
# than 24 levels off the undamaged conversion's (both are the same encoder's
# output of the same drawing; a lost text line is about 0.5 %).
INTACT_SHARE = 0.001
# What the line of a record read whole in spite of its wrong length says.
NOTHING_LOST = "nothing of it is lost"


def record_kind(tag, svk, at, head, size):
    """What kind of record this is: an index record by its event type, a
    conference record by its GCC PDU, a sharing record by its MCS PDU, a
    document cache record by what it holds (the shared objects' table has
    the writer's id 2000 and up, pages below), media records by their type
    word."""
    payload = svk[at + head:at + head + size]
    if tag in INDEX_FILES:
        return "event %d" % payload[4] if size > 4 else "short"
    if tag == CONFERENCE:
        return "GCC PDU %d" % payload[5] if size > 5 else "short"
    if tag == SHARING:
        return "MCS PDU %d" % payload[1] if size > 1 else "short"
    if tag == DOCUMENTS_CACHE:
        return "shared objects" if size >= 4 and struct.unpack_from(">I", payload)[0] >= 2000 else "page block"
    return "type %d" % struct.unpack_from("<H", svk, at + 8)[0]


def table_records(svk):
    """[(tag, kind, at, head, size)]: the largest record of each kind of
    each file."""
    picked = {}
    for tag, (offset, length) in sorted(files_of(svk).items()):
        head = INDEX_HEAD if tag in INDEX_FILES else DATA_HEAD
        at, end = offset + 72, offset + length
        while at + head <= end:
            n = struct.unpack_from("<I", svk, at)[0]
            size = n - head if tag in INDEX_FILES else n
            if size < 0 or at + head + size > end:
                break
            kind = record_kind(tag, svk, at, head, size)
            if (tag, kind) not in picked or size > picked[(tag, kind)][2]:
                picked[(tag, kind)] = (at, head, size)
            at += head + size
    return [(tag, kind) + place for (tag, kind), place in sorted(picked.items())]


def damage_record(svk, tag, at, head, size, how):
    """The container with the record damaged: its head (all but its length)
    and its payload's head flipped; its payload after that head zeroed; its
    length claiming 1000 bytes past its file's end; the container cut in
    the middle of it."""
    if how == "cut":
        return svk[:at + head + size // 2]
    b = bytearray(svk)
    if how == "header flipped":
        for i in range(at + 4, at + head + min(PAYLOAD_HEAD, size)):
            b[i] ^= 0xFF
    elif how == "body zeroed":
        start = at + head + (PAYLOAD_HEAD if size > 2 * PAYLOAD_HEAD else size // 2)
        b[start:at + head + size] = bytes(at + head + size - start)
    else:
        offset, length = files_of(svk)[tag]
        past = offset + length - (at + head) + 1000
        struct.pack_into("<I", b, at, past + (head if tag in INDEX_FILES else 0))
    return bytes(b)


def intact(got, want):
    """Whether the conversion's pictures are the undamaged one's."""
    if sorted(got) != sorted(want):
        return False
    for t, picture in want.items():
        mine = got[t]
        if np.array_equal(mine, picture):
            continue
        # |a - b| in bytes, without widening whole pictures.
        off = ((np.maximum(mine, picture) - np.minimum(mine, picture)).max(axis=2) > 24).mean()
        if off > INTACT_SHARE:
            return False
    return True


def run_table_case(args, meetings, kind, tag, what, at, head, size, how):
    """One row of the table: the damaged meeting converted."""
    name = "%s: file 0x%x, %s record at %d (%d bytes), %s" % (kind, tag, what, at, size, how)
    tmp = tempfile.mkdtemp(prefix="rvndmgtable")
    svk = os.path.join(tmp, "meeting.svk")
    with open(svk, "wb") as f:
        f.write(damage_record(meetings[kind], tag, at, head, size, how))
    failed = []

    def expect(ok, text):
        if not ok:
            failed.append(text)
        check(ok, "%s: %s" % (name, text))

    try:
        job, code, err = convert_only(args, tmp, svk, kind)
        lines = [line for line in err.splitlines() if line.startswith("rvnplay: ") and " converting " not in line]
        expect("AddressSanitizer" not in err and "runtime error" not in err, "no sanitizer report (%s)" % err[-800:])
        expect(code is not None and code >= 0, "the run ends by itself (%r)" % code)
        # A cut takes the files after it along; the conference data hold the
        # others' keys and sessions, so what its damage loses may be theirs.
        files = files_of(meetings[kind])
        subjects = {SUBJECTS[t] for t, (o, _) in files.items()
                    if t == tag or tag == CONFERENCE or (how == "cut" and o > files[tag][0])}
        # A line that says nothing of its record is lost names no loss: the
        # pictures must then be the intact ones.
        named = [line for line in lines if any(s in line.lower() for s in subjects) and NOTHING_LOST not in line]
        # The pictures are the test only where no line names the loss.
        shown = not named and code == 0 and intact(converted_pictures(job, kind, lambda ok, text: None),
                                                   meetings[kind + "-converted"])
        print("%s: status %r, %s\n  %s" % (name, code, "the intact pictures" if shown else "%d lines" % len(lines),
                                          "\n  ".join(lines)))
        expect(code == 0 or lines, "status %r names its cause" % code)
        expect(named or shown, "a line names the loss (%s) or the pictures are the intact ones: %r" %
               (" or ".join(sorted(subjects)), lines))
    finally:
        if not failed:
            shutil.rmtree(tmp, ignore_errors=True)
        else:
            print("%s: kept %s" % (name, tmp), file=sys.stderr)


def main():
    parser = argparse.ArgumentParser()
    for name in ("rvnplay", "out", "writer", "trace-reader"):
        parser.add_argument("--" + name, required=True)
    for name in ("as-writer", "as-player", "as-scene", "dv-writer", "dv-pages", "dv-scene"):
        parser.add_argument("--" + name)
    parser.add_argument("--meetings", default="camera",
                        help="comma-separated: camera, sharing, documents, animated")
    parser.add_argument("--modes", default="view",
                        help="comma-separated: view (on a display), convert and headless (no DISPLAY; the sharing "
                             "and document meetings), table (the generated damage table, no DISPLAY; the same "
                             "meetings)")
    args = parser.parse_args()
    kinds = args.meetings.split(",")
    modes = args.modes.split(",")
    for name in ("rvnplay", "out", "writer", "trace_reader", "as_writer", "as_player", "as_scene", "dv_writer",
                 "dv_pages", "dv_scene"):
        if getattr(args, name):
            setattr(args, name, os.path.abspath(getattr(args, name)))
    needed = {"sharing": ("as_writer", "as_player", "as_scene"), "documents": ("dv_writer", "dv_pages", "dv_scene"),
              "animated": ("dv_writer",)}
    for kind in kinds:
        for name in needed.get(kind, ()):
            if not getattr(args, name):
                print("--%s is needed for the %s meeting" % (name.replace("_", "-"), kind), file=sys.stderr)
                return 1
    for tool in ("Xvfb", "xdotool", "xprop", "ffmpeg", "ffprobe", "espeak-ng", "unshare", "openbox", "xwininfo", "xwd",
                 "convert"):
        if not shutil.which(tool):
            print("missing " + tool, file=sys.stderr)
            return 1
    tmp = tempfile.mkdtemp(prefix="rvndmgmeeting")
    meetings = {}
    try:
        if "camera" in kinds:
            meetings["camera"] = make_meeting(tmp, args.writer)
        if "sharing" in kinds:
            meetings["sharing"], meetings["sharing-pictures"] = make_sharing_meeting(tmp, args)
        if "documents" in kinds:
            meetings["documents"] = make_documents_meeting(tmp, args)
        if "animated" in kinds:
            meetings["animated"] = make_animated_meeting(tmp, args)
        if "convert" in modes or "table" in modes:
            # The undamaged meetings' conversions: the pictures a damaged
            # one shows where the damage does not reach.
            for kind in CONVERSIONS:
                if kind in kinds:
                    svk = os.path.join(tmp, kind + ".svk")
                    with open(svk, "wb") as f:
                        f.write(meetings[kind])
                    code, err, meetings[kind + "-converted"] = convert(
                        args, os.path.join(tmp, kind + "-converted"), svk, kind,
                        lambda ok, text, kind=kind: check(ok, "the undamaged %s meeting: %s" % (kind, text)))
                    check(code == 0 and "rvnplay: " not in err.replace("rvnplay: converting", ""),
                          "the undamaged %s meeting converts without a line (%r, %s)" % (kind, code, err[-500:]))
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    if FAILURES:
        print("%d failures" % len(FAILURES), file=sys.stderr)
        return 1
    # A few players side by side: each case waits on its player far more
    # than it computes. A player without windows plays the recording at its
    # own pace and computes next to nothing: more of those at once.
    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool, \
            concurrent.futures.ThreadPoolExecutor(max_workers=5) as listeners:
        # RVN_DAMAGE_CASES picks cases by name (a regular expression).
        picked = [c for c in CASES if c.meeting in kinds and re.search(os.environ.get("RVN_DAMAGE_CASES", ""), c.name)]
        runs = [pool.submit(run_case, c, args, meetings) for c in picked if "view" in modes]
        runs += [(listeners if mode == "headless" else pool).submit(run_without_display, c, args, meetings, mode)
                 for mode in ("convert", "headless") if mode in modes for c in picked if c.intact is not None]
        if "table" in modes:
            runs += [pool.submit(run_table_case, args, meetings, kind, *row, how) for kind in CONVERSIONS
                     if kind in kinds for row in table_records(meetings[kind]) for how in DAMAGES]
        for future in runs:
            future.result()
    if FAILURES:
        print("%d failures" % len(FAILURES), file=sys.stderr)
        return 1
    print("damaged meeting checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
