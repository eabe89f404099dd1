#!/usr/bin/env python3
"""PGM and PPM files, for the demo and for the tests of the tools.

usage: pictures.py draw OUTPUT
       pictures.py compare ORIGINAL OTHER
"""
import array
import collections
import math
import operator
import pathlib
import random
import re
import sys

Picture = collections.namedtuple("Picture", "width height channels maxval samples")

_FIELD = rb"(?:\s|#[^\r\n]*[\r\n])+(\d+)"
_HEADER = re.compile(rb"P([2356])" + _FIELD * 3 + rb"(?:#[^\r\n]*)?\s")


def _file_order(samples, maxval):
    """Samples as they lie in a file from samples as numbers, or the reverse."""
    samples = array.array("H" if maxval > 255 else "B", samples)
    if sys.byteorder == "little":
        samples.byteswap()
    return samples


def read(path):
    data = pathlib.Path(path).read_bytes()
    header = _HEADER.match(data)
    kind, width, height, maxval = map(int, header.groups())
    channels = 3 if kind in (3, 6) else 1
    body = data[header.end():]
    count = width * height * channels
    if kind in (2, 3):
        samples = [int(word) for word in re.sub(rb"#.*", b"", body).split()[:count]]
    else:
        samples = _file_order(body[:count * (2 if maxval > 255 else 1)], maxval).tolist()
    return Picture(width, height, channels, maxval, samples)


def to_bytes(picture):
    header = b"P%d\n%d %d\n%d\n" % (6 if picture.channels == 3 else 5, picture.width, picture.height, picture.maxval)
    return header + _file_order(picture.samples, picture.maxval).tobytes()


def compare(original, other):
    """The largest difference between two samples, and the PSNR in decibels."""
    if original[:4] != other[:4]:
        raise ValueError("the pictures differ in shape")
    errors = collections.Counter(map(operator.sub, original.samples, other.samples))
    mean_square = sum(error * error * count for error, count in errors.items()) / len(original.samples)
    return max(map(abs, errors)), 10 * math.log10(original.maxval**2 / mean_square) if mean_square else math.inf


def _mix(a, b, share):
    share = min(max(share, 0), 1)
    return [x + (y - x) * share for x, y in zip(a, b)]


def _ridge(width, base, roughness, chance):
    """The height of a range of mountains above each column, as a share of the picture's."""
    waves = [(1.9**octave * 5, chance.uniform(0, math.tau), roughness / 2**octave) for octave in range(7)]
    return [base - sum(size * abs(math.sin(pace * x / width + phase)) for pace, phase, size in waves)
            for x in range(width)]


def draw(width=768, height=512, channels=3, maxval=255):
    """Sunset over a mountain lake: smooth shades, sharp edges, ripples and a little grain."""
    chance = random.Random(7)
    shore = 0.66
    ranges = [(_ridge(width, 0.70, 0.075, chance), (0.10, 0.10, 0.20)),
              (_ridge(width, 0.65, 0.095, chance), (0.30, 0.20, 0.36)),
              (_ridge(width, 0.60, 0.115, chance), (0.58, 0.36, 0.48))]

    def above_water(x, v):
        for ridge, color in ranges:
            if v > ridge[x]:
                return _mix(color, (0.95, 0.62, 0.52), (v - ridge[x]) * 1.6)
        from_sun = math.hypot((x - 0.68 * width) / height, v - 0.33)
        sky = _mix(_mix((0.13, 0.20, 0.48), (0.90, 0.48, 0.48), v * 2.8), (1.0, 0.78, 0.45), v * 4 - 1.2)
        return _mix(sky, (1.0, 0.96, 0.80), max(0.8 * math.exp(-7 * from_sun), (0.055 - from_sun) * 300))

    def color_at(x, v):
        if v < shore:
            return above_water(x, v)
        near = v - shore
        ripple = math.sin(38 / (near + 0.12) + 2 * math.sin(x / width * 23 + near * 90))
        mirrored = above_water(min(max(round(x + ripple * near * width / 25), 0), width - 1), shore - near * 1.25)
        return _mix(mirrored, (0.05, 0.10, 0.25), 0.25 + near + 0.04 * ripple)

    samples = []
    for y in range(height):
        for x in range(width):
            grain = chance.gauss(0, 0.006)
            samples += [round(min(max(value + grain, 0), 1) * maxval) for value in color_at(x, y / height)[:channels]]
    return Picture(width, height, channels, maxval, samples)


def main(command=None, *paths):
    if command == "draw" and len(paths) == 1:
        pathlib.Path(paths[0]).write_bytes(to_bytes(draw()))
    elif command == "compare" and len(paths) == 2:
        peak, psnr = compare(*map(read, paths))
        print(f"largest error {peak}, PSNR {psnr:.1f} dB" if peak else "no error: every sample is the same")
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(*sys.argv[1:])
