"""Writes the seed photos of the embedded preview fuzz target: small JPEG
structures with an EXIF thumbnail, Multi-Picture large thumbnails, turned
and plain, made here so that no binary file is kept in the tree."""

import pathlib
import struct
import sys


def segment(marker, data):
    return bytes([0xFF, marker]) + struct.pack(">H", len(data) + 2) + data


def jpeg(width, height, segments=b""):
    frame = segment(0xC0, bytes([8]) + struct.pack(">HH", height, width) +
                    bytes([1, 1, 0x11, 0]))
    return (b"\xff\xd8" + segments + frame +
            segment(0xDA, bytes([1, 1, 0, 0, 63, 0])) + b"data\xff\xd9")


def entry(tag, kind, value, big=False):
    order = ">" if big else "<"
    packed = (struct.pack(order + "HH", value, 0) if kind == 3
              else struct.pack(order + "I", value))
    return struct.pack(order + "HHI", tag, kind, 1) + packed


def exif(orientation, thumbnail, big=False):
    order = ">" if big else "<"
    first = struct.pack(order + "H", 1) + entry(0x112, 3, orientation, big)
    second_at = 8 + len(first) + 4
    data_at = second_at + 2 + 2 * 12 + 4
    second = (struct.pack(order + "H", 2) +
              entry(0x201, 4, data_at, big) +
              entry(0x202, 4, len(thumbnail), big))
    tiff = ((b"MM\0*" if big else b"II*\0") + struct.pack(order + "I", 8) +
            first + struct.pack(order + "I", second_at) + second +
            struct.pack(order + "I", 0) + thumbnail)
    return segment(0xE1, b"Exif\0\0" + tiff)


def multi_picture(width, height, preview):
    table_at = 8 + 2 + 12 + 4
    block_size = 4 + table_at + 32
    photo = jpeg(width, height)
    data_at = 2 + 4 + block_size + len(photo) - 2
    table = struct.pack("<IIIHH", 0x20030000, 0, 0, 0, 0)
    table += struct.pack("<IIIHH", 0x010001, len(preview), data_at - 10, 0, 0)
    block = (b"MPF\0II*\0" + struct.pack("<IH", 8, 1) +
             struct.pack("<HHII", 0xB002, 7, 32, table_at) +
             struct.pack("<I", 0) + table)
    return photo[:2] + segment(0xE2, block) + photo[2:] + preview


SEEDS = {
    "exif_thumbnail.jpg": jpeg(5120, 2880, exif(1, jpeg(640, 360))),
    "exif_thumbnail_turned_big_endian.jpg":
        jpeg(4000, 3000, exif(6, jpeg(640, 480), big=True)),
    "multi_picture.jpg": multi_picture(5120, 2880, jpeg(1920, 1080)),
    "plain.jpg": jpeg(64, 48),
}

folder = pathlib.Path(sys.argv[1])
folder.mkdir(parents=True, exist_ok=True)
for name, data in SEEDS.items():
    (folder / name).write_bytes(data)
