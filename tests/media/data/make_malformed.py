#!/usr/bin/env python3
"""Writes the small malformed media files of the tests into this folder."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def guid(text):
    a, b, c, d, e = text.split("-")
    return struct.pack("<IHH", int(a, 16), int(b, 16), int(c, 16)) + bytes.fromhex(d + e)


HEADER = guid("75B22630-668E-11CF-A6D9-00AA0062CE6C")
FILE_PROPS = guid("8CABDCA1-A947-11CF-8EE4-00C00C205365")
STREAM_PROPS = guid("B7DC0791-A9B7-11CF-8EE6-00C00C205365")
DATA = guid("75B22636-668E-11CF-A6D9-00AA0062CE6C")
VIDEO = guid("BC19EFC0-5B4D-11CF-A8FD-00805F5C442B")
AUDIO = guid("F8699E40-5B4D-11CF-A8FD-00805F5C442B")
NO_EC = guid("20FB5700-5B55-11CF-A8FD-00805F5C442B")


def wav(fmt_tag=1, channels=2, rate=44100, bits=16, chunks=b"", data=b"\0" * 400, data_size=None):
    align = channels * bits // 8
    fmt = struct.pack("<HHIIHH", fmt_tag, channels, rate, rate * align, align, bits)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + chunks
    body += b"data" + struct.pack("<I", len(data) if data_size is None else data_size) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def asf(first_stream_type, object_size_bug=False):
    file_id = bytes(range(16))
    props = FILE_PROPS + struct.pack("<Q", 104) + file_id + struct.pack("<QQQQQQIIII", 0, 0, 1, 0, 0, 0, 2, 64, 64, 0)
    wfx = struct.pack("<HHIIHHH", 0x161, 2, 44100, 16000, 32, 16, 0)
    stream = (STREAM_PROPS + struct.pack("<Q", 78 + len(wfx)) + first_stream_type + NO_EC +
              struct.pack("<QIIHI", 0, len(wfx), 0, 1, 0) + wfx)
    children = props + stream
    if object_size_bug:
        children += guid("1806D474-CADF-4509-A4BA-9AABCB96AAE8") + struct.pack("<Q", 0)
    header = HEADER + struct.pack("<QIBB", 30 + len(children), 3, 1, 2) + children
    packet = bytes([0x82, 0, 0, 0x00, 0x5D]) + bytes(59)
    data = DATA + struct.pack("<Q", 50 + len(packet)) + file_id + struct.pack("<QH", 1, 0x101) + packet
    return header + data


# MP3: no frame sync at all; a lone sync with nothing after it; a tag that
# claims far more bytes than the file has; a header that is cut short.
write("no_sync.mp3", b"This is no audio at all. " * 200)
write("lone_sync.mp3", b"\xff\xfb\x90\x64" + b"\x00" * 40)
write("oversized_id3.mp3", b"ID3\x04\x00\x00\x7f\x7f\x7f\x7f" + b"\xff\xfb\x90\x64" * 8)
write("cut_header.mp3", b"\xff\xfb")

# WAV: a LIST chunk before the data; 32-bit and six-channel PCM; no channels;
# a PAD chunk of a size near 4 GB; a compressed format tag.
write("list_chunk.wav", wav(chunks=b"LIST" + struct.pack("<I", 4) + b"INFO"))
write("pcm32.wav", wav(bits=32))
write("six_channels.wav", wav(channels=6))
write("no_channels.wav", wav(channels=0))
write("huge_pad.wav", wav(chunks=b"PAD " + struct.pack("<I", 0xFFFFFFF0)))
write("adpcm.wav", wav(fmt_tag=2))

# WMA: a video stream first; an object of size 0 inside the header; not ASF.
write("video_first.wma", asf(VIDEO))
write("zero_size_object.wma", asf(AUDIO, object_size_bug=True))
write("riff.wma", wav())
