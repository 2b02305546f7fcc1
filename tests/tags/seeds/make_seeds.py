#!/usr/bin/env python3
"""Writes the seed corpora of the tag fuzzers (id3/, wav/, asf/, cover/):
short files made by ffmpeg, with tags of our own around them. Every seed
stays below the fuzzers' 8 KiB input limit."""
import os
import struct
import subprocess
import tempfile

here = os.path.dirname(os.path.abspath(__file__))


def ffmpeg(args, out):
    subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y"] + args + [out], check=True)
    with open(out, "rb") as f:
        return f.read()


def syncsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])


def frame(fid, body):
    return fid.encode() + struct.pack(">I", len(body)) + b"\0\0" + body


def id3v2(frames, flags=0):
    body = b"".join(frames)
    return b"ID3\x03\x00" + bytes([flags]) + syncsafe(len(body)) + body


def id3v1(title, artist, album, year, track, genre):
    comment = b"seed".ljust(28, b"\0") + b"\0" + bytes([track])
    return b"TAG" + title.ljust(30, b"\0") + artist.ljust(30, b"\0") + album.ljust(30, b"\0") + year + comment + bytes([genre])


def lyrics3(fields):
    block = b"LYRICSBEGIN" + b"".join(k + b"%05d" % len(v) + v for k, v in fields)
    return block + b"%06d" % len(block) + b"LYRICS200"


def guid(d1, d2, d3, d4):
    return struct.pack("<IHH", d1, d2, d3) + bytes(d4)


HEADER = guid(0x75B22630, 0x668E, 0x11CF, [0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C])
FILEPROPS = guid(0x8CABDCA1, 0xA947, 0x11CF, [0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65])
EXTENSION = guid(0x5FBF03B5, 0xA92E, 0x11CF, [0x8E, 0xE3, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65])
CONTENT = guid(0x75B22633, 0x668E, 0x11CF, [0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C])
EXTCONTENT = guid(0xD2D0A440, 0xE307, 0x11D2, [0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50])
LIBRARY = guid(0x44231C94, 0x9498, 0x49D1, [0xA1, 0x41, 0x1D, 0x13, 0x4E, 0x45, 0x70, 0x54])
RESERVED1 = guid(0xABD3D211, 0xA9BA, 0x11CF, [0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65])


def obj(g, payload):
    return g + struct.pack("<Q", 24 + len(payload)) + payload


def u16(s):
    return s.encode("utf-16-le") + b"\0\0"


def asf(objects, count=None):
    body = struct.pack("<I", len(objects) if count is None else count) + b"\x01\x02" + b"".join(objects)
    return obj(HEADER, body)


def fileprops(duration, preroll):
    return obj(FILEPROPS, b"\x07" * 16 + struct.pack("<QQQQQQIIII", 1000, 0, 1, duration, duration, preroll, 2, 2048,
                                                     2048, 64000))


def content(title, author):
    t, a = u16(title), u16(author)
    return obj(CONTENT, struct.pack("<5H", len(t), len(a), 0, 0, 0) + t + a)


def descriptors(items):
    return obj(EXTCONTENT, struct.pack("<H", len(items)) + b"".join(
        struct.pack("<H", len(n)) + n + struct.pack("<HH", t, len(v)) + v for n, v, t in items))


def library(items):
    return obj(LIBRARY, struct.pack("<H", len(items)) + b"".join(
        struct.pack("<HHHHI", 0, 0, len(n), t, len(v)) + n + v for n, v, t in items))


def extension(objects):
    data = b"".join(objects)
    return obj(EXTENSION, RESERVED1 + struct.pack("<HI", 6, len(data)) + data)


def wm_picture(mime, data):
    return b"\x03" + struct.pack("<I", len(data)) + u16(mime) + u16("") + data


def write(folder, name, data):
    os.makedirs(os.path.join(here, folder), exist_ok=True)
    assert len(data) <= 8192, (name, len(data))
    with open(os.path.join(here, folder, name), "wb") as f:
        f.write(data)


def main():
    with tempfile.TemporaryDirectory() as tmp:
        raw = ffmpeg(["-f", "lavfi", "-i", "sine=d=0.2", "-ac", "1", "-c:a", "libmp3lame", "-b:a", "32k", "-write_xing",
                      "0", "-id3v2_version", "0", "-fflags", "+bitexact", "-f", "mp3"], os.path.join(tmp, "raw.mp3"))
        vbr = ffmpeg(["-f", "lavfi", "-i", "sine=d=0.2", "-ac", "1", "-ar", "22050", "-c:a", "libmp3lame", "-q:a", "6",
                      "-id3v2_version", "3", "-metadata", "title=Seed"], os.path.join(tmp, "vbr.mp3"))
        png = ffmpeg(["-f", "lavfi", "-i", "color=c=red:s=8x8", "-frames:v", "1", "-c:v", "png", "-f", "image2"],
                     os.path.join(tmp, "p.png"))
        wav = ffmpeg(["-f", "lavfi", "-i", "sine=d=0.05", "-ar", "8000", "-c:a", "pcm_u8", "-fflags", "+bitexact"],
                     os.path.join(tmp, "a.wav"))
        wav24 = ffmpeg(["-f", "lavfi", "-i", "sine=d=0.01", "-ar", "48000", "-ac", "2", "-c:a", "pcm_s24le", "-fflags",
                        "+bitexact"], os.path.join(tmp, "b.wav"))
        wma = ffmpeg(["-f", "lavfi", "-i", "sine=d=0.05", "-c:a", "wmav2", "-b:a", "32k", "-metadata", "title=Seed",
                      "-metadata", "WM/Year=2001"], os.path.join(tmp, "c.wma"))
    raw = raw[:3000]

    text = [frame("TIT2", b"\x00Title"), frame("TPE1", b"\x01\xff\xfeA\x00r\x00"), frame("TCON", b"\x00(17)Rock"),
            frame("TLEN", b"\x00" + b"215000"), frame("TYER", b"\x032004")]
    write("id3", "tagged.mp3", id3v2(text) + raw + id3v1(b"T", b"A", b"B", b"1999", 7, 17))
    write("id3", "lyrics.mp3", raw + lyrics3([(b"IND", b"00"), (b"EAR", b"Artist"), (b"ETT", b"Title")])
          + id3v1(b"T", b"A", b"B", b"2000", 0, 255))
    write("id3", "vbr.mp3", vbr[:8192])
    write("id3", "extended.mp3", id3v2([struct.pack(">I", 6) + b"\0" * 6, frame("TIT2", b"\x00x")], 0x40) + raw[:2000])

    write("wav", "pcm.wav", wav)
    write("wav", "extensible.wav", wav24)
    write("wav", "fact_pad.wav", wav[:36] + b"fact" + struct.pack("<II", 4, 100) + b"PAD " + struct.pack("<I", 6)
          + b"\0" * 6 + wav[36:])

    write("asf", "ffmpeg.wma", wma[:8192])
    write("asf", "values.wma", asf([fileprops(2000000000, 3000), content("Title", "Author"),
                                    descriptors([(u16("WM/AlbumTitle"), u16("Album"), 0), (b"A\0B\0", b"x", 0)]),
                                    extension([library([(u16("WM/Year"), u16("2008"), 0)]),
                                               extension([library([(u16("Deep"), b"d", 0)])])])]))

    write("cover", "apic.mp3", id3v2([frame("APIC", b"\x01image/png\x00\x03\xff\xfeF\x00\x00\x00" + png)]) + raw[:1000])
    write("cover", "picture.wma", asf([fileprops(10000000, 0),
                                       descriptors([(u16("WM/Picture"), wm_picture("image/png", png), 1)])]))


if __name__ == "__main__":
    main()
