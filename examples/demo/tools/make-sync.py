#!/usr/bin/env python3
"""Wrote the first keys of the example demo's GNU Rocket tracks (data/sync/sync_<track>.track).

The tracks are the demo's own data now: edit them live with the GNU Rocket editor while the
engine runs in tool mode, and save them from the editor. Running this again overwrites those
edits with the keys below.

A track file is the key count (int32) then, per key, the row (int32), the value (float32) and
the interpolation to the next key (uint8: 0 step, 1 linear, 2 smooth, 3 ramp), little-endian.
At 120 BPM and 8 rows per beat (script.json) a row is 1/16 s and a bar (four beats) 32 rows.
"""

import os
import struct
import sys

STEP, LINEAR, SMOOTH, RAMP = 0, 1, 2, 3
ROWS_PER_SECOND = 16


def bar(n, beat=0.0):
    """Seconds at the start of bar n (1-based) plus `beat` beats."""
    return (n - 1) * 2.0 + beat * 0.5


def shots(*segments):
    """Camera moves: each (from bar, to bar, from value, to value) eases smoothly between its
    values; a move that starts elsewhere than the previous one ended is a cut."""
    keys = []
    for first, last, begin, finish in segments:
        keys += [(bar(first), begin, SMOOTH), (bar(last) - 1.0 / ROWS_PER_SECOND, finish, STEP)]
    return keys


# Shots: the stage from high up (bars 8-12), low and close inside the ring of pillars (13-18),
# again (25-26), pulling back for the credits (27-32).
TRACKS = {
    # The camera circling the stage, in degrees around it.
    "camAngle": shots((8, 13, 20, 110), (13, 19, 5, 75), (25, 27, -40, 0), (27, 33, 30, 150)),
    # Its distance from the knot and its height over the floor.
    "camDist": shots((8, 13, 9.0, 6.5), (13, 19, 3.9, 3.5), (25, 27, 4.0, 3.6), (27, 33, 6.5, 10.5)),
    "camHeight": shots((8, 13, 4.5, 2.8), (13, 19, 0.6, 1.1), (25, 27, 2.6, 2.0), (27, 33, 3.2, 6.5)),
    # How strongly the post-processing glow blooms the bright parts.
    "glow": [(0, 0.6, SMOOTH), (bar(5), 0.3, STEP), (bar(17), 0.5, SMOOTH), (bar(25), 0.25, SMOOTH),
             (bar(31), 0.7, STEP)],
    # A white flash that dies away over a beat, on each phrase start.
    "flash": [(0, 0.0, STEP)] + [key for start in (bar(5), bar(9), bar(17), bar(25))
                                 for key in ((start, 0.7, LINEAR), (start + 0.5, 0.0, STEP))],
    # Colour fringes at the cuts between scenes.
    "aberration": [(0, 0.0, STEP)] + [(t, v, LINEAR) for start in (bar(8, 3), bar(17), bar(25))
                                       for t, v in ((start, 0.0), (start + 0.5, 1.0), (start + 1.5, 0.0))],
    # The tunnel's walls winding up and back.
    "tunnelTwist": [(bar(18), 0.0, SMOOTH), (bar(21), 0.8, SMOOTH), (bar(23), -0.5, SMOOTH), (bar(25), 0.2, STEP)],
    # The whole picture's brightness: up from black at the start, down at the end.
    "fade": [(0, 0.0, SMOOTH), (1.5, 1.0, STEP), (bar(31, 2), 1.0, SMOOTH), (bar(33), 0.0, STEP)],
}


def write_track(path, keys):
    rows = {}
    for seconds, value, interpolation in keys:
        # A later key on the same row replaces the earlier one, as in the editor.
        rows[int(round(seconds * ROWS_PER_SECOND))] = (value, interpolation)
    with open(path, "wb") as out:
        out.write(struct.pack("<i", len(rows)))
        for row in sorted(rows):
            value, interpolation = rows[row]
            out.write(struct.pack("<ifB", row, value, interpolation))


def main():
    sync = os.path.join(sys.argv[1], "sync")
    os.makedirs(sync, exist_ok=True)
    for name, keys in TRACKS.items():
        write_track(os.path.join(sync, "sync_%s.track" % name), keys)


if __name__ == "__main__":
    main()
