"""jp2k-encode and jp2k-decode from end to end. CTest sets JP2K_TOOLS_DIR, and puts scripts/ on the module path."""
import os
import pathlib
import pty
import re
import resource
import stat
import struct
import subprocess
import tempfile
import unittest

import pictures
from pictures import Picture

TOOLS = pathlib.Path(os.environ["JP2K_TOOLS_DIR"])
CONFORMANCE = os.environ.get("JP2K_CONFORMANCE_DIR")
SRGB, GREY, SYCC = 16, 17, 18


def crop(picture, x, y, width, height):
    starts = [((y + row) * picture.width + x) * picture.channels for row in range(height)]
    samples = [sample for start in starts for sample in picture.samples[start:start + width * picture.channels]]
    return picture._replace(width=width, height=height, samples=samples)


def box(kind, contents):
    return struct.pack(">I", len(contents) + 8) + kind + contents


def palette_box(depths, entries):
    """`depths` are as in the box: less 1, and 128 more if signed."""
    sizes = [depth % 128 // 8 + 1 for depth in depths]
    values = b"".join(value.to_bytes(size, "big") for entry in entries for value, size in zip(entry, sizes))
    return box(b"pclr", struct.pack(">HB", len(entries), len(depths)) + bytes(depths) + values)


def mapping_box(*mappings):
    """Each mapping is a component and a palette column, or None for none."""
    return box(b"cmap", b"".join(struct.pack(">HBB", c, column is not None, column or 0) for c, column in mappings))


def channel_box(*channels):
    """The type and the association of each channel."""
    entries = b"".join(struct.pack(">3H", index, *channel) for index, channel in enumerate(channels))
    return box(b"cdef", struct.pack(">H", len(channels)) + entries)


def segment(marker, contents):
    return struct.pack(">2H", marker, len(contents) + 2) + contents


def patched(file, at, value):
    return file[:at] + bytes([value]) + file[at + 1:]


def inserted(file, at, segments):
    """More segments in the codestream of a JP2 file; a tile-part that takes them is told it is longer."""
    start = file.index(b"jp2c") - 4
    (box_length,) = struct.unpack_from(">I", file, start)
    first = file.index(b"\xff\x90")
    (part_length,) = struct.unpack_from(">I", file, first + 6)
    file = bytearray(file[:at] + segments + file[at:])
    struct.pack_into(">I", file, start, box_length + len(segments))
    if first < at < first + part_length:
        struct.pack_into(">I", file, first + 6, part_length + len(segments))
    return bytes(file)


def read_all(terminal):
    # A terminal hands over what the tool wrote in pieces; once the tool has
    # closed its side, reading ends with EIO rather than with an empty read.
    data = b""
    while True:
        try:
            piece = os.read(terminal, 4096)
        except OSError:
            return data
        if not piece:
            return data
        data += piece


def tile_numbers(file):
    """The tile of each tile-part, in the order of the file."""
    start, tiles = file.index(b"\xff\x90"), []
    while file[start:start + 2] == b"\xff\x90":
        tile, length = struct.unpack(">HI", file[start + 4:start + 10])
        tiles.append(tile)
        start += length
    return tiles


def without_header_length(file):
    """The same file with the length of its header box left open."""
    start = file.index(b"jp2h") - 4
    return file[:start] + bytes(4) + file[start + 4:]


def with_header(file, space, boxes):
    """The same codestream under another colour space, and with more header boxes."""
    start = file.index(b"ihdr") - 4
    header = file[start:start + 22] + box(b"colr", struct.pack(">3BI", 1, 0, 0, space)) + boxes
    return file[:file.index(b"jp2h") - 4] + box(b"jp2h", header) + file[file.index(b"jp2c") - 4:]


class ToolTest(unittest.TestCase):
    """Runs each test in an empty folder."""

    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.folder = pathlib.Path(folder.name)

    def run_tool(self, tool, *arguments, **how):
        how = {"stdout": subprocess.PIPE, "stderr": subprocess.PIPE, **how}
        return subprocess.run([TOOLS / f"jp2k-{tool}", *map(str, arguments)], cwd=self.folder, check=False, **how)

    def succeed(self, tool, *arguments, **how):
        result = self.run_tool(tool, *arguments, **how)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        return result.stdout

    def encode(self, picture, *options):
        (self.folder / "in.pnm").write_bytes(picture if isinstance(picture, bytes) else pictures.to_bytes(picture))
        self.succeed("encode", *options, "in.pnm", "out.jp2")
        return (self.folder / "out.jp2").read_bytes()

    def decode(self, file, *options):
        (self.folder / "in.jp2").write_bytes(file)
        self.succeed("decode", *options, "in.jp2", "out.pnm")
        return pictures.read(self.folder / "out.pnm")

    def assert_same(self, picture, expected):
        self.assertEqual(picture[:4], expected[:4])
        self.assertEqual(pictures.compare(expected, picture)[0], 0)

    def assert_refused(self, words, tool, *arguments, **how):
        """One line with these words, a non-zero exit, and no file made or changed."""
        def contents():
            return {path: path.read_bytes() for path in self.folder.iterdir()}

        before = contents()
        result = self.run_tool(tool, *arguments, **how)
        self.assertEqual(result.returncode, 1)
        self.assertRegex(result.stderr.decode(), rf"\Ajp2k-{tool}: .*{words}.*\n\Z")
        self.assertTrue(contents() == before, "files have changed")


class RoundTrips(ToolTest):
    def test_any_maxval_comes_back(self):
        for channels, maxval in [(1, 1), (3, 31), (1, 100), (1, 255), (3, 255), (1, 256), (3, 1000), (1, 4095),
                                 (3, 40000), (3, 65535)]:
            with self.subTest(channels=channels, maxval=maxval):
                picture = pictures.draw(45, 31, channels, maxval)
                picture.samples[:2] = 0, maxval
                self.assert_same(self.decode(self.encode(picture)), picture)

    def test_tiles(self):
        picture = pictures.draw(75, 50, 3, 1023)
        for size, tiles in [("32", b"6 of 32 x 32"), ("17x40", b"10 of 17 x 40"), ("1000", b"1 of 75 x 50")]:
            with self.subTest(size):
                self.assert_same(self.decode(self.encode(picture, "--tile", size)), picture)
                self.assertIn(tiles, self.succeed("decode", "--info", "in.jp2"))

    def test_comments_and_text_samples(self):
        expected = Picture(2, 1, 1, 255, [ord("\n"), ord("#")])
        for file in b"P5 # one\n#two\r2\t1# three\n255\n\n#", b"P2\n2 1 255\n10 # four\n35":
            self.assert_same(self.decode(self.encode(file)), expected)

    def test_pipes(self):
        source = pictures.to_bytes(pictures.draw(75, 50))
        file = self.succeed("encode", "--tile", 32, "/dev/stdin", "/dev/stdout", input=source)
        self.assertEqual(self.succeed("decode", "/dev/stdin", "/dev/stdout", input=file), source)
        with tempfile.TemporaryFile() as nameless:
            self.succeed("decode", "/dev/stdin", "/dev/stdout", input=file, stdout=nameless)
            self.assertEqual(nameless.read(), source)

    def test_rows_of_tiles_from_a_file_and_from_a_pipe(self):
        # The encoder reads a row of tiles at a time, forward, whether it writes tile by tile (losslessly) or as a whole
        # (under rate control). The last row and column of tiles are narrower.
        for channels, maxval, options in [(3, 255, ()), (1, 255, ()), (3, 65535, ()), (1, 1000, ()),
                                          (3, 255, ("--psnr", 35)), (1, 65535, ("--size", 2500))]:
            with self.subTest(channels=channels, maxval=maxval, options=options):
                picture = pictures.draw(45, 31, channels, maxval)
                source = pictures.to_bytes(picture)
                file = self.encode(source, "--tile", "16x8", *options)
                self.succeed("encode", "--tile", "16x8", *options, "/dev/stdin", "piped.jp2", input=source)
                self.assertEqual((self.folder / "piped.jp2").read_bytes(), file)
                if not options:
                    self.assert_same(self.decode(file), picture)

    def test_output_keeps_its_link_and_its_mode(self):
        target = self.folder / "target"
        target.touch(0o600)
        (self.folder / "out.jp2").symlink_to("target")
        self.assertEqual(self.encode(pictures.draw(1, 1)), target.read_bytes())
        self.assertEqual(stat.S_IMODE(target.stat().st_mode), 0o600)

    def test_lossless_tiles_are_written_one_after_another(self):
        # So the encoder holds the coded data of one tile at a time, not of all.
        tiles = tile_numbers(self.encode(pictures.draw(45, 31), "--tile", 16))
        self.assertEqual(tiles, sorted(tiles))
        self.assertEqual(set(tiles), set(range(6)))

    def test_a_terminal_sees_progress(self):
        self.encode(pictures.draw(20, 20))
        for options in (), ("--tile", 8):
            with self.subTest(options=options):
                ours, theirs = pty.openpty()
                self.assertEqual(self.run_tool("encode", *options, "in.pnm", "/dev/null", stderr=theirs).returncode, 0)
                os.close(theirs)
                self.assertIn(b"100%", read_all(ours))
                os.close(ours)


class Targets(ToolTest):
    def test_size(self):
        picture = pictures.draw(300, 200)
        small, large = self.encode(picture, "--size", 3000), self.encode(picture, "--size", "12k", "--tile", 128)
        self.assertAlmostEqual(len(small), 3000, delta=150)
        self.assertAlmostEqual(len(large), 12288, delta=300)
        psnr = [pictures.compare(picture, self.decode(file))[1] for file in (small, large)]
        self.assertTrue(30 < psnr[0] < psnr[1], psnr)

    def test_a_size_below_the_smallest_file_is_refused(self):
        # In small tiles the tile-parts and packet headers alone outweigh the target: the smallest file is named instead.
        self.encode(pictures.draw(300, 200))
        result = self.run_tool("encode", "--tile", 32, "--size", 8000, "in.pnm", "new")
        least = int(re.search(rb"too small: in these tiles .* needs about (\d+) bytes", result.stderr)[1])
        self.assertFalse((self.folder / "new").exists())
        self.assertGreater(least, 8000)
        self.assertLessEqual(len(self.encode(pictures.draw(300, 200), "--tile", 32, "--size", least)), least * 1.02)

    def test_psnr(self):
        for channels, maxval, target in (3, 255, 38), (1, 600, 42.5), (3, 65535, 45):
            with self.subTest(maxval=maxval):
                picture = pictures.draw(300, 200, channels, maxval)
                decoded = self.decode(self.encode(picture, "--psnr", target))
                self.assertAlmostEqual(pictures.compare(picture, decoded)[1], target, delta=1.5)


class Parts(ToolTest):
    def test_regions_are_parts_of_their_level(self):
        picture = pictures.draw(300, 200)
        for tile in 300, 75:
            with self.subTest(tile=tile):
                file = self.encode(picture, "--tile", tile)
                self.assert_same(self.decode(file, "--region", "70,33,101,90"), crop(picture, 70, 33, 101, 90))
                self.assert_same(self.decode(file, "--region", "290,0,50,999"), crop(picture, 290, 0, 10, 200))
                quarter = self.decode(file, "--level", 3)
                self.assertEqual(quarter[:2], (75, 50))
                self.assert_same(self.decode(file, "--level", 3, "--region", "70,33,101,90"),
                                 crop(quarter, 18, 9, 25, 22))

    def test_a_budget_changes_no_sample(self):
        picture = pictures.draw(600, 400, 1)
        self.assert_same(self.decode(self.encode(picture), "--budget", "1M"), picture)

    def test_a_budget_too_small_is_refused_with_the_least_that_works(self):
        picture = pictures.draw(600, 400, 1)
        least = {}
        for tile in 600, 128:
            with self.subTest(tile=tile):
                self.encode(picture, "--tile", tile)
                refusal = self.run_tool("decode", "--budget", 100, "out.jp2", "new").stderr.decode()
                least[tile] = int(re.fullmatch(r"jp2k-decode: out\.jp2: .* needs at least (\d+)\n", refusal)[1])
                self.assert_refused(rf"a budget of {least[tile] - 1} bytes .* needs at least {least[tile]}\b", "decode",
                                    "--budget", least[tile] - 1, "out.jp2", "new")
                self.assert_same(self.decode(self.folder.joinpath("out.jp2").read_bytes(), "--budget", least[tile]),
                                 picture)
        self.assertLess(least[128], least[600])

    def test_info(self):
        self.encode(pictures.draw(45, 31, 1, 4095), "--psnr", 40)
        text = self.succeed("decode", "--info", "out.jp2").decode()
        for line in "size +45 x 31", "component 0 +12 bits", "colour +greyscale", "wavelet +9/7", "level 4 +23 x 16":
            self.assertRegex(text, line)


class Colors(ToolTest):
    def setUp(self):
        super().setUp()
        self.indices = self.encode(Picture(4, 1, 1, 7, [0, 1, 2, 7]))
        self.triples = self.encode(Picture(2, 1, 3, 255, [76, 85, 255, 1, 128, 128]))

    def test_channels(self):
        for name, space, boxes, expected in [
            ("reversed", SRGB, channel_box((0, 3), (0, 2), (0, 1)), [255, 85, 76, 128, 128, 1]),
            ("grey between opacity and another", GREY, channel_box((1, 0), (0, 1), (65535, 65535)), [85, 128]),
            ("grey and opacity of the whole image", GREY, channel_box((0, 0), (1, 0), (65535, 65535)), [76, 1]),
        ]:
            with self.subTest(name):
                self.assertEqual(self.decode(with_header(self.triples, space, boxes)).samples, expected)

    def test_palettes(self):
        rgb = palette_box([7, 7, 7], [(1, 2, 3), (4, 5, 6), (7, 8, 9)])
        mixed = palette_box([128 + 11, 3, 37], [(0xF800, 15, 1 << 37), (0x07FF, 0, (1 << 38) - 1)])
        straight = mapping_box((0, 0), (0, 1), (0, 2))
        for name, space, boxes, expected in [
            ("an index beyond the last", SRGB, rgb + straight, [1, 2, 3, 4, 5, 6, 7, 8, 9, 7, 8, 9]),
            ("no mapping", SRGB, rgb, [1, 2, 3, 4, 5, 6]),
            ("permuted", SRGB, rgb + mapping_box((0, 2), (0, 0), (0, 1)), [3, 1, 2, 6, 4, 5]),
            ("a direct channel", SRGB, rgb + mapping_box((0, 0), (0, None), (0, 2)), [1, 0, 3, 4, 36, 6]),
            ("defined channels", SRGB, rgb + straight + channel_box((0, 3), (0, 2), (0, 1)), [3, 2, 1, 6, 5, 4]),
            ("grey", GREY, rgb + mapping_box((0, 1)), [2, 5, 8, 8]),
            ("signed, shallow and deep", SRGB, mixed + straight, [0, 65535, 32768, 65535, 0, 65535]),
        ]:
            with self.subTest(name):
                samples = self.decode(with_header(self.indices, space, boxes)).samples
                self.assertEqual(samples[:len(expected)], expected)

    def test_a_header_box_without_a_length_keeps_its_palette(self):
        rgb = palette_box([7, 7, 7], [(1, 2, 3), (4, 5, 6), (7, 8, 9)]) + mapping_box((0, 0), (0, 1), (0, 2))
        file = without_header_length(with_header(self.indices, SRGB, rgb))
        self.assertEqual(self.decode(file).samples[:6], [1, 2, 3, 4, 5, 6])

    def test_a_display_resolution_is_no_capture_resolution(self):
        display = box(b"res ", box(b"resd", struct.pack(">4H2b", 72, 1, 72, 1, 0, 0)))
        capture = box(b"res ", box(b"resc", struct.pack(">4H2b", 3000, 1, 11811, 1, 0, 0)))
        (self.folder / "in.jp2").write_bytes(with_header(self.indices, GREY, display))
        self.assertNotIn(b"resolution", self.succeed("decode", "--info", "in.jp2"))
        (self.folder / "in.jp2").write_bytes(with_header(self.indices, GREY, capture))
        text = self.succeed("decode", "--info", "in.jp2").decode()
        self.assertRegex(text, r"resolution +299\.99\d* x 76\.2 pixels per inch")

    def test_a_lower_level_does_not_average_indices(self):
        file = with_header(self.indices, GREY, palette_box([7], [(9,), (200,), (30,)]) + mapping_box((0, 0)))
        self.assertEqual(self.decode(file, "--level", 4).samples, [9, 30])

    def test_boxes_that_do_not_fit(self):
        one_column = palette_box([7], [(1,)]) + mapping_box((0, 0))
        for name, boxes in [
            ("no entries", palette_box([7], []) + mapping_box((0, 0))),
            ("no columns", palette_box([], [()])),
            ("more channels than columns", one_column + channel_box((0, 1), (0, 2), (0, 3))),
            ("a missing component", palette_box([7], [(1,)]) + mapping_box((5, 0))),
            ("more channels than components", channel_box((0, 1), (0, 2), (0, 3))),
        ]:
            with self.subTest(name):
                (self.folder / "bad.jp2").write_bytes(with_header(self.indices, SRGB, boxes))
                self.assert_refused("(do not fit|damaged)", "decode", "bad.jp2", "new")

    def test_sycc(self):
        # Three components without a component transform: the flag in COD is cleared, which reveals the RCT's outputs.
        file = bytearray(self.encode(Picture(1, 1, 3, 255, [180, 80, 40])))
        file[file.index(b"\xff\x52") + 8] = 0
        self.assertEqual(self.decode(file).samples, [95, 88, 228])
        self.assertEqual(self.decode(with_header(file, SYCC, b"")).samples, [235, 37, 24])


class Errors(ToolTest):
    def setUp(self):
        super().setUp()
        self.file = self.encode(pictures.draw(300, 200))
        (self.folder / "old").write_bytes(b"kept")

    def test_arguments(self):
        for words, line in [
            ("are needed", "encode"),
            ("are needed", "decode out.jp2"),
            ("too many", "encode in.pnm new newer"),
            ("unknown option", "decode --fast out.jp2 new"),
            ("needs a value", "encode in.pnm new --size"),
            ("count of bytes", "encode --size 12kg in.pnm new"),
            ("count of bytes", "encode --size 4096M in.pnm new"),
            ("too small", "encode --size 10 in.pnm old"),
            ("decibels", "encode --psnr nan in.pnm new"),
            ("exclude", "encode --size 5000 --psnr 40 in.pnm new"),
            ("needs a size", "encode --tile 0 in.pnm new"),
            ("needs a number", "decode --level -1 out.jp2 new"),
            ("no level 6", "decode --level 6 out.jp2 new"),
            ("--region needs", "decode --region 1,2,3 out.jp2 new"),
            ("outside", "decode --region 300,0,5,5 out.jp2 new"),
            ("no pixel", "decode --level 0 --region 1,1,5,5 out.jp2 new"),
            ("too small", "decode --budget 100 out.jp2 old"),
            ("No such file", "encode absent new"),
            ("No such file", "decode out.jp2 absent/new"),
            ("directory", "decode . new"),
            ("directory", "encode in.pnm ."),
            ("overwrite", "encode in.pnm ./in.pnm"),
            ("overwrite", "decode out.jp2 out.jp2"),
        ]:
            with self.subTest(line):
                self.assert_refused(words, *line.split())

    def test_bad_files(self):
        depth = self.file.index(b"\xff\x51") + 40
        for words, tool, contents in [
            ("not a PGM", "encode", self.file),
            ("header", "encode", b"P5 0 1 255\n"),
            ("header", "encode", b"P5 1 99999999999 255\n"),
            ("longer", "encode", b"P5 32767 1 255\n"),
            ("end before", "encode", b"P5 2 1 256\n\0\0\0"),
            ("larger", "encode", b"P5 1 1 100\n\xff"),
            ("(empty|not a JPEG 2000)", "decode", b""),
            ("not a JPEG 2000", "decode", b"P5 4 4 255\n" + bytes(16)),
            ("damaged", "decode", self.file[:depth]),
            ("not supported", "decode", self.file[:depth] + b"\x87" + self.file[depth + 1:]),
        ]:
            with self.subTest(words):
                (self.folder / "bad").write_bytes(contents)
                self.assert_refused(words, tool, "bad", "old")

    def test_tools_of_later_parts_are_named(self):
        cod = self.file.index(b"\xff\x52")
        after_cod = cod + 2 + struct.unpack_from(">H", self.file, cod + 2)[0]
        for words, contents in [
            ("the HT block coder of ISO/IEC 15444-15", patched(self.file, cod + 12, 0x40)),
            ("code-block style 0x80", patched(self.file, cod + 12, 0x80)),
            ("a wavelet kernel of ISO/IEC 15444-2", patched(self.file, cod + 13, 2)),
            ("a multiple component transform of ISO/IEC 15444-2", patched(self.file, cod + 8, 2)),
            ("the DCO segment of ISO/IEC 15444-2, the ATK segment",
             inserted(self.file, after_cod, segment(0xFF79, b"\0\0") + segment(0xFF70, b"\0"))),
            ("code-block style 0x80", without_header_length(patched(self.file, cod + 12, 0x80))),
        ]:
            with self.subTest(words):
                (self.folder / "bad.jp2").write_bytes(contents)
                self.assert_refused(f"not supported: {words}", "decode", "bad.jp2", "new")
                self.assert_refused(f"not supported: {words}", "decode", "--info", "bad.jp2")

    def test_a_tool_of_a_later_part_in_a_tile_part_is_named(self):
        tile_part = self.file.index(b"\xff\x90") + 12
        (self.folder / "bad.jp2").write_bytes(inserted(self.file, tile_part, segment(0xFF74, b"\0\0\0")))
        self.assertIn(b"unsupported  the MCT segment of ISO/IEC 15444-2\n", self.succeed("decode", "--info", "bad.jp2"))
        self.assert_refused("not supported: the MCT segment of ISO/IEC 15444-2", "decode", "bad.jp2", "new")

    def test_samples_that_end_in_a_later_row_of_tiles(self):
        (self.folder / "bad").write_bytes(pictures.to_bytes(pictures.draw(45, 31))[:-100])
        self.assert_refused("end before", "encode", "--tile", 8, "bad", "old")

    def test_a_full_disk(self):
        def limited_to(size):
            return lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))

        for tool, source, result in ("encode", "in.pnm", "out.jp2"), ("decode", "out.jp2", "in.pnm"):
            with self.subTest(tool):
                for room in 0, 10000, (self.folder / result).stat().st_size - 1:
                    self.assert_refused("old: File too large", tool, source, "old", preexec_fn=limited_to(room))
                if pathlib.Path("/dev/full").is_char_device():
                    self.assert_refused("No space", tool, source, "/dev/full")
                    self.assertTrue(pathlib.Path("/dev/full").is_char_device())

    def test_help_is_no_error(self):
        for tool in "encode", "decode":
            self.assertIn(b"usage: jp2k-" + tool.encode(), self.succeed(tool, "--help"))


@unittest.skipUnless(CONFORMANCE, "JP2K_CONFORMANCE_DIR is not set")
class Conformance(ToolTest):
    def decode_named(self, name, *options):
        return self.decode(pathlib.Path(CONFORMANCE, name).read_bytes(), *options)

    def test_reference_images_by_tile_and_by_region(self):
        for name in "a2_colr", "a5_mono", "b1_mono", "e1_colr":
            with self.subTest(name):
                reference = pictures.read(pathlib.Path(CONFORMANCE, name + ".ppm"))
                self.assert_same(self.decode_named(name + ".j2c"), reference)
                self.assert_same(self.decode_named(name + ".j2c", "--region", "9,20,200,99"),
                                 crop(reference, 9, 20, 200, 99))

    def test_sycc_and_palette_files_keep_their_colours(self):
        for name, shape, means in [("file2.jp2", (480, 640, 3, 255), (112.5, 104.9, 105.6)),
                                   ("file3.jp2", (480, 640, 3, 255), (112.5, 104.9, 105.6)),
                                   ("file9.jp2", (768, 512, 3, 255), (75.0, 118.7, 134.6))]:
            with self.subTest(name):
                picture = self.decode_named(name)
                self.assertEqual(picture[:4], shape)
                for channel, mean in enumerate(means):
                    samples = picture.samples[channel::3]
                    self.assertAlmostEqual(sum(samples) / len(samples), mean, delta=0.5)


if __name__ == "__main__":
    unittest.main()
