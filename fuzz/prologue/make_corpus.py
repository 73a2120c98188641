#!/usr/bin/env python3
"""Writes the seed corpora of the prologue fuzzers into corpus/<fuzzer>/."""
import io
import os
import struct
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
MAIN, SUB = 80, 206


def record(name=b"Init Program", **changes):
    data = bytearray(336)
    data[0:4] = b"PROG"
    data[332:336] = b"PRED"
    data[4:4 + len(name)] = name
    for t in (MAIN, SUB):
        for offset, value in ((10, 2), (11, 1), (19, 2), (20, 1), (25, 1), (30, 1), (70, 1), (71, 1), (76, 2)):
            data[t + offset] = value
        for offset, value in ((12, 512), (17, 512), (21, 512), (38, 1023), (44, 1023), (48, 512), (58, 1023), (72, 512)):
            data[t + offset] = value & 0xff
            data[t + offset + 1] = value >> 8
    for offset, value in changes.get("bytes", {}).items():
        data[offset] = value
    return bytes(data)


def metadata(count, listed):
    programs = "".join(
        "    <ProgramData>\n      <Information>Prog_%03d.prog_info</Information>\n"
        "      <ProgramBinary>Prog_%03d.prog_bin</ProgramBinary>\n    </ProgramData>\n" % (i, i)
        for i in range(listed))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<KorgMSLibrarian_Data>\n  <Product>prologue</Product>\n'
            '  <Contents NumProgramData="%d">\n%s  </Contents>\n</KorgMSLibrarian_Data>\n' % (count, programs)).encode()


def archive(records, compression):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", compression) as z:
        # A fixed time, so that the seeds come out the same at every run.
        def add(name, data):
            z.writestr(zipfile.ZipInfo(name, (2024, 1, 1, 12, 0, 0)), data, compression)
        add("FileInformation.xml", metadata(len(records), len(records)))
        for i, r in enumerate(records):
            add("Prog_%03d.prog_bin" % i, r)
    return out.getvalue()


def flip_crc(data, name, bits):
    """The archive with bits flipped in the CRC-32 that its headers store for the entry."""
    data = bytearray(data)
    end = data.rindex(b"PK\x05\x06")
    count, _, start = struct.unpack_from("<HII", data, end + 10)
    pos = start
    for _ in range(count):
        name_length, extra_length, comment_length = struct.unpack_from("<HHH", data, pos + 28)
        local = struct.unpack_from("<I", data, pos + 42)[0]
        if data[pos + 46:pos + 46 + name_length] == name.encode():
            for offset in (pos + 16, local + 14):
                crc = struct.unpack_from("<I", data, offset)[0]
                struct.pack_into("<I", data, offset, crc ^ bits)
        pos += 46 + name_length + extra_length + comment_length
    return bytes(data)


def write(fuzzer, name, data):
    folder = os.path.join(HERE, "corpus", fuzzer)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


featured = record(b"Featured", bytes={MAIN + 6: 2, MAIN + 29: 1, MAIN + 32: 13, MAIN + 71: 2, MAIN + 25: 0, MAIN + 50: 1,
                                      41: 1, 62: 1, 63: 200, 65: 100, 71: 1, 72: 1, 73: 1})
write("tavu_fuzz_prologue_decode", "zero.bin", b"PROG" + bytes(328) + b"PRED")
write("tavu_fuzz_prologue_decode", "init.bin", record())
write("tavu_fuzz_prologue_decode", "featured.bin", featured)
write("tavu_fuzz_prologue_decode", "short.bin", record()[:100])

write("tavu_fuzz_prologue_archive", "program-deflated.bin", b"\x00" + archive([record()], zipfile.ZIP_DEFLATED))
write("tavu_fuzz_prologue_archive", "library-stored.bin", b"\x00" + archive([record(), featured], zipfile.ZIP_STORED))
write("tavu_fuzz_prologue_archive", "metadata.bin", b"\x01" + metadata(1, 1))
write("tavu_fuzz_prologue_archive", "metadata-library.bin", b"\x01" + metadata(3, 2))
write("tavu_fuzz_prologue_archive", "record.bin", b"\x02" + featured)
# Entries whose content does not match the CRC-32 their headers store.
for compression, kind in ((zipfile.ZIP_STORED, "stored"), (zipfile.ZIP_DEFLATED, "deflated")):
    good = archive([record(), featured], compression)
    write("tavu_fuzz_prologue_archive", "crc-metadata-%s.bin" % kind, b"\x00" + flip_crc(good, "FileInformation.xml", 1))
    write("tavu_fuzz_prologue_archive", "crc-program-%s.bin" % kind, b"\x00" + flip_crc(good, "Prog_001.prog_bin", 0x80000000))
damaged = bytearray(archive([record()], zipfile.ZIP_STORED))
damaged[damaged.index(b"PROGInit") + 4] ^= 0x20
write("tavu_fuzz_prologue_archive", "damaged-record.bin", b"\x00" + bytes(damaged))
# Metadata the parser cannot read safely: a loop, deep nesting, a reference at the end.
write("tavu_fuzz_prologue_archive", "pi-before-text.bin", b"\x01<Data><Product>prologue</Product><Contents NumProgramData=\"1\"><?pi?>x</Contents></Data>")
write("tavu_fuzz_prologue_archive", "nested.bin", b"\x01<Data>" + b"<a>" * 200)
write("tavu_fuzz_prologue_archive", "hex-reference.bin", b"\x01<Data><Product>prologue&#x")
