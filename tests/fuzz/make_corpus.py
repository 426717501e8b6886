#!/usr/bin/env python3
"""Writes the seed corpora under tests/fuzz/corpus/<target>/ from packets and files of the tests.

The packet handler targets read a stream of records (see fuzz_input.h): a length byte and that
many packet bytes, or 0 and an action code with its argument bytes. Run this after changing a
seed; the files it writes are checked in.
"""
import os
import shutil

HERE = os.path.dirname(os.path.abspath(__file__))


def check(*data):
    """A packet as the link delivers it: the bytes and their XOR check byte."""
    out = bytearray()
    for item in data:
        out += item.encode("latin-1") if isinstance(item, str) else bytes(item if isinstance(item, (list, tuple)) else [item])
    x = 0
    for b in out:
        x ^= b
    return bytes(out) + bytes([x])


def text_packet(head, text, zero=True):
    return check(head, text, [0] if zero else [])


def act(code, *args):
    """An action record: its code and argument bytes."""
    return ("action", bytes([code, *args]))


def stream(*records):
    out = bytearray()
    for r in records:
        if isinstance(r, tuple):
            out += b"\x00" + r[1]
        else:
            assert 0 < len(r) < 256
            out += bytes([len(r)]) + r
    return bytes(out)


def frame(packet, end=b"\x03"):
    """Frame text of packet bytes (check byte included), as the link carries it."""
    return b"\x02" + b" ".join(b"%02X" % b for b in packet) + end


def hex_record(kind, address, data, bad=0):
    body = bytes([len(data), address >> 8, address & 0xFF, kind]) + bytes(data)
    sum_ = (-sum(body) + bad) & 0xFF
    return b":" + body.hex().upper().encode() + b"%02X" % sum_ + b"\n"


HEX_EOF = b":00000001FF\n"

# ---- packets of the tests ----------------------------------------------------------------------

# room_core_test.cpp: room table entries, requests and command messages of the multiroom emulator.
ROOM_TABLE = [text_packet([0x7F, 0x05, 0x83, r, 255 if r in (1, 28) else 0], "R") for r in range(33)]
MULTIROOM = {
    "room_table_and_requests": stream(*ROOM_TABLE, check(0x10, 0x07, 0x06), check(0x7F, 0x07, 0x23),
                                      check(0xFF, 0x07, 0x14, 0x02, 0x90), act(0), act(0), act(0)),
    "command_messages": stream(*ROOM_TABLE, act(1, 2, 1), check(0x10, 0x05, 0x50, 1, 1, 2, 0x3F, 4),
                               check(0x10, 0x05, 0x50, 0, 1, 0, 0x0C, 0), check(0x10, 0x05, 0x50, 0, 1, 0, 0x10, 0),
                               check(0x10, 0x05, 0x50, 0, 1, 0x1E, 0x11, 0), act(0)),
    "name_requests": stream(*ROOM_TABLE, check(0x10, 0x07, 0x1E), check(0x10, 0x43, 0x1E), check(0x7F, 0x09, 0x1E),
                            act(0), act(2), act(0), act(3), check(0x10, 0x09, 0x06), act(0)),
    "short_packets": stream(text_packet([0x7F, 0x05, 0x83, 2, 0], "Bathroom", False), check(0x7F, 0x05, 0x83, 2),
                            text_packet([0x7F, 0x05, 0x83, 33, 255], "X"), check(0xFF, 0x05, 0x14, 0x02),
                            check(0x10, 0x05), b"\x00"),
}


def counters(block, kind, first):
    return check(0x7F, 0xFF, 0x09, 0x0A, block, kind, [first + i for i in range(16)])


STATISTICS = {
    "room_names": stream(check(0x00, 0x12, 0xF6), act(0), text_packet([0x05, 0x10, 0x83, 9, 255], "Living"),
                         text_packet([0x05, 0x10, 0x83, 0, 0], "Main"), text_packet([0x05, 0x10, 0x83, 32, 3], "Attic"),
                         text_packet([0x05, 0x10, 0x83, 1, 0], "Hall", False), text_packet([0x05, 0x10, 0x83, 33, 0], "Nowhere")),
    "counters_sorted": stream(counters(0, 0, 1), counters(1, 1, 200), counters(4, 2, 7), act(3, 3), act(3, 3),
                              act(3, 4), counters(2, 0, 90), act(3, 0), act(1), act(2, 1)),
    "short_packets": stream(check(0x05, 0x10, 0x83), check(0x05, 0x10, 0x83, 9),
                            check(0x7F, 0xFF, 0x09, 0x0B, 0, 0, list(range(1, 17))), check(0x00, 0xFF, 0xF6)),
}


def screen(b0, b2, x, page, columns):
    return check(b0, 0x00, b2, x, page, columns)


Q310 = {
    "screen_data": stream(screen(0x60, 0x49, 8, 2, [0xFF] * 16), screen(0x60, 0x49, 112, 9, [0xFF] * 16),
                          screen(0x60, 0x49, 120, 0, [0xFF] * 16), screen(0x60, 0x49, 0, 255, [0xFF] * 16)),
    "not_screen_data": stream(screen(0x60, 0x48, 0, 0, [0xFF] * 16), screen(0x61, 0x49, 0, 0, [0xFF] * 16),
                              screen(0x60, 0x49, 0, 0, [0xFF] * 15)),
}

# log_core_test.cpp: received packets, echoes (type replaced by an echo code), bad check bytes,
# link error counts.
LOG = {
    "received_and_echoes": stream(check(0x43, 0x11, 0x00), check(0x00, 0x11, 0x00), check(0x02, 0x01, 0x00, 0x01, 0x10),
                                  bytes([0x56, 0x01, 0x00, 0x01, 0x10, 0x99]), act(2), check(0x01, 0x12), act(2),
                                  check(0x53, 0xA1, 0x00, 0x03, 0x01, 0x02, 0x41)),
    "times_and_counters": stream(act(1, *bytes.fromhex("000000000000e03f")), check(0x43, 0x13),
                                 act(1, *bytes.fromhex("000000000000f07f")), check(0x43, 0x13),
                                 act(0, 0xFF, 0xFF, 0x01, 3), act(0, 0xFF, 0xFF, 0x01, 3), act(4, 4), act(5)),
    "short_packets": stream(b"\x43", b"\x43\x11", act(3), check(0x43, 0x11)),
}

# qlib_engine_test.cpp: room table entries, source, status and report packets, panel commands.
QLIB_TABLE = [text_packet([0xFF, 0x05, 0x83, r, 255 if r == 3 else 0],
                          {3: "Kitchen", 9: "Hall", 32: "Loft"}.get(r, "")) for r in range(33)]
QLIB = {
    "room_table_select_and_keys": stream(check(0xFF, 0x05, 0xF6), act(0, 19), act(1, 19), *QLIB_TABLE,
                                         act(0, 12, 0), act(1, 12, 1), check(0xFF, 0x10, 0xA3, 0x10, 1, 0, 20, 0, 0, 0, 0, 0),
                                         check(0x05, 0x20, 0x2F, 0x20, 0x00, 0xFF), act(0, 9), act(0, 0, 2), act(0, 1, 3, 0),
                                         act(0, 11, ord("+")), act(0, 11, ord("5")), act(0, 18), act(0, 6), act(0, 4),
                                         act(0, 10, 40, 0, 40, 0)),
    "setup_key_and_short": stream(check(0x52, 0x50, 0x00, 0x04, 0x00, 0x01, 0x14, 0x35), check(0xFF, 0x05, 0x83, 32),
                                  check(0xFF, 0x10, 0xA3, 0x10, 1, 0), act(1, 3), act(1, 15), act(1, 16), act(0, 17, 1)),
}

# scene_model_test.cpp: scene words and names.
SCENE = {
    "words_and_names": stream(check(0xFF, 0x10, 0x9B, 0x12, 0x80, 0, 0, 0), check(0xFF, 0x10, 0x9B, 0x47, 1, 2, 3, 0x84),
                              check(0x7F, 0x10, 0x9A, 15, " Eve\t", 0, "x"), check(0x7F, 0x10, 0x9A, 0, "Party"),
                              check(0x7F, 0x10, 0x9A, 16, "A", 0), act(0, 4), act(1, 4, 1), act(1, 0, 1), act(2)),
    "short_packets": stream(check(0xFF, 0x10, 0x9B, 0x10, 1, 2, 3), check(0x7F, 0x10, 0x9A, 3), check(0x7F, 0x10, 0x9A)),
}


# boot_manager_test.cpp and bootloader_test.cpp: version replies, geometry replies, acknowledgements.
def reply(slot, text):
    return check(0x56, slot, 0x10, len(text) + 1, text, 0)


def ack(address):
    return check(0x55, 0xC3, 0x00, 0x02, address >> 8, address & 0xFF)


GEOMETRY = check(0x55, 0xC1, 0x00, 0x02, 128, 8)
BOOT_MANAGER = {
    "versions_resolved": stream(reply(0x20, "K12+4 1.00"), reply(0x05, "K30+1 2.00"), reply(0x11, "K12+4 1.09"),
                                reply(0x21, "K12*4 1.00"), reply(0x22, "3AB+C 0.1"), act(1), act(1), act(1), act(1), act(1),
                                act(9), act(3, 2), act(3, 1), act(2, 2), act(4, 3), act(7, 4)),
    "download": stream(reply(0x21, "K12+4 1.00"), act(1), act(2, 2), act(5), act(0), GEOMETRY, ack(0), ack(16), ack(32),
                       ack(0x100), act(0), reply(0x21, "K12+4 1.05"), act(9)),
    "short_replies": stream(check(0x56, 0x05, 0x10), check(0x55, 0x05, 0x10, 0x01, "K"), check(0x56, 0x07, 0x10, 0x05, "K12", 0, "X"),
                            check(0x56, 0x08, 0x10, 0x05, "KAB")),
}
BOOTLOADER = {
    "download_and_verify": stream(GEOMETRY, ack(0), ack(16), ack(32), ack(0x100), ack(0x180), act(0),
                                  reply(0x21, "K12-4 1.05"), reply(0x21, "K12+4 1.05")),
    "duplicates_and_retries": stream(GEOMETRY, ack(0), ack(0), ack(48), ack(16), act(0), act(0), act(0)),
    "odd_geometry": stream(check(0x55, 0xC1, 0x00, 0x02, 0, 0), act(1, 0x21), act(0), check(0x55, 0xC1, 0x00, 0x02, 1, 2),
                           act(1, 0x21), act(0), check(0x55, 0xC1, 0x00, 0x02, 3, 1), ack(0), ack(3), act(2, 1)),
}

# speaker_equalizer_test.cpp, speaker_form_test.cpp: the speaker's requests for the next band.
SPEAKER = {
    "band_burst": stream(act(0, 8, 1, 60, 31, 200), act(0, 5, 1, 68, 31, 30), act(0, 0, 0, 10, 20, 0), act(1, 18),
                         check(0x09, 0xFF, 0x09, 0x10, 0x00)),
    "requests": stream(act(0, 1, 1, 1, 1, 1), check(0x12, 0x34, 0x09, 0x10), bytes([0x09, 0xFF, 0x09]), check(0x09, 0xFF, 0x09, 0x14, 28)),
}

PACKET_NAMES = {
    "named": stream(reply(0x05, "K12+4 1.00"), text_packet([0xFF, 0x05, 0x83, 3, 0], "Kitchen"), check(0x56, 0x01, 0x00, 0x01, 0x10)),
}

# frame_codec_test.cpp: frames, echoes, "!" and split text.
FRAMES = {
    "frames": b"\x02" b"12 34 26\x03" + frame(check(0x43, 0x11, 0x00)) + frame(check(0x55, 0xC3, 0, 2, 0, 16)),
    "split_and_restart": b"x\x02" b"12 3" b"4 26\x03" b"\x02" b"11 22\x02" b"33\x03" b"\x02" b"1 2\r\n3 4\x03",
    "keep_alive_and_eot": b"!\x02" b"12!34\x03!" + frame(bytes([1, 2, 3]), b"\x04"),
    "answered": frame(check(0x53, 0xA1, 0x00)) + frame(check(0xA5, 0x01)) + frame(check(0x57, 0x02, 0x03)),
    "long": frame(bytes(range(256)) + bytes([0x80])),
}

DATA_STRINGS = {
    "hex": b"55 01 02", "decimal": b"(16)", "mixed": b"\"AB\" 0d (10)", "joined": b"0A(11)\"B\"",
    "quotes": b"\"a b\"\"\"(0)", "open_quote": b"\"abc", "long_zeros": b"(000000000000000000000000255)",
    "wait": b" -2147483648", "too_big": b"(4294967296)",
}

HEX_FILES = {
    "records": hex_record(0, 0x0010, [0xAB]) + hex_record(2, 0, [0x10, 0x00]) + hex_record(0, 0, [1, 2]) + HEX_EOF,
    "version_text": hex_record(0, 0x100, list(b"K12+4 1.00\x00")) + hex_record(0, 0x200, list(b"K12*4 0.9\x00")) + HEX_EOF,
    "capacity_edge": hex_record(2, 0, [0x30, 0x00]) + hex_record(0, 0xFFFF, [9, 10]),
    "remarks_and_cut": b"remark line\r\n\r\n" + hex_record(0, 0, [1]) + b"\n  -- another\n" + b":0400000001",
    "bad_checksum": hex_record(0, 0, [1]) + hex_record(2, 0, [0x10, 0], 5) + hex_record(4, 0, [0, 1]),
}

INI_FILES = {
    # ini_file_test.cpp
    "values_and_defaults": b"; comment\nORPHAN=1\n[S]\nHEX=$1F\nHEX2=0x10\nNEG=-2147483648\nBIG=2147483648\nBAD=12abc\n"
                           b"EMPTY=\nSPACED= a b \nTRUE=1\nFALSE=0\nDUP=first\ndup=second\n  KEY  =v\n",
    "workspace": b"[MAIN]\nSTATE=2\nLEFT=-4\nWIDTH=$400\nHEIGHT=0x300\n[0]\nTYPE=TLoggerForm\nNAME=B\xe4nder \xb0C\nMARK=1\n",
    "case_and_blanks": b"\xef\xbb\xbf; comment\r\n[S]\r\n Key = value \r\n[s]\nkey=again\n[T\n=x\nX=-2147483648\n",
    "connection": b"[MAIN]\nCOM=1\nCOMPortName=\nTCPPort=10001\nSNAP=1\n\n[1]\nTYPE=TBootManagerForm\nLEFT=8\n",
}

VSE_FILES = {
    "bands": b"[MAIN]\nNAME=Kitchen \xe9\nMAXV=12V\nADJUSTMENT=Close to a Wall\n"
             b"[0]\nTYPE=1\nENABLED=0\nF_POSITION=0\nQ_POSITION=31\nG_POSITION=0\nF=10\nQ=2.1835310459137\nG=0\n"
             b"[5]\nTYPE=0\nENABLED=1\nF_POSITION=68\nQ_POSITION=31\nG_POSITION=-30\nF=742.307189941406\nQ=2.18\nG=3\n",
    "odd_values": b"[3]\nTYPE=1\nENABLED=0\nF_POSITION=85\nQ_POSITION=12\nG_POSITION=-25\nF=1\n"
                  b"[4]\nF_POSITION=2.5\nQ_POSITION=abc\nG_POSITION=$7FFFFFFF\n",
    "junk": b"junk\n\x01\x02",
}

FILTER_TEXTS = {
    "rew": b"Filter Settings file\n\nRoom EQ V5.20\nNotes:\n\nEqualiser: Generic\n"
           b"Filter  1: ON  PK       Fc   62,5 Hz  Gain  -7,0 dB  Q  4,00\n"
           b"Filter  2: ON  PK       Fc    125 Hz  Gain   3,5 dB  Q  2,10\n"
           b"Filter  3: OFF PK       Fc   1000 Hz  Gain  -2,0 dB  Q  1,41\n"
           b"Filter  4: ON  LS 12dB  Fc    100 Hz  Gain   5,0 dB\n"
           b"Filter  5: ON  None\n",
    "apo": b"Preamp: -6 dB\n# comment\nFilter 1: ON PK Fc 120 Hz Gain -3.5 dB Q 2.10\n"
           b"Filter 2: OFF PK Fc 3000 Hz Gain 1.5 dB BW Oct 1.0\nFilter: ON HP Fc 40 Hz Q 0.71\n",
}

MEASUREMENTS = {
    "tabs": b"20\t70.5\n40\t71\t-3\n",
    "rew_export": b"* Measurement data\n* Frequency (Hz)\tLevel (dB)\n10.00\t6.780\n1000.50\t0.000\n20000.00\t-3.142\n",
    "commas": b"Freq;SPL;Phase\n20;70,5;10\n100;72,25;-4\n1e4;69;0\n",
    # Once overflowed an int while counting the decimals.
    "exponent_beyond_int": b"0e-2147483648 1\n1 1\n2 2\n",
}

# All panels on one bus; the first byte picks the panel that gets a packet first (0: the log).
BUS = {
    "rooms_log_first": bytes([0]) + MULTIROOM["command_messages"] + stream(check(0xFF, 0x05, 0xF6), act(3), act(7), act(8, 1)),
    "rooms_log_last": bytes([1]) + MULTIROOM["command_messages"] + stream(act(1, 28), check(0x43, 0x05, 0x50, 0, 1, 0, 0x3F, 0)),
    "downloads": bytes([6]) + BOOT_MANAGER["download"],
    "equalizer": bytes([7]) + SPEAKER["band_burst"] + stream(act(11, 3), act(11, 4), check(0x09, 0xFF, 0x09, 0x10, 0x00)),
    "scenes_and_screen": bytes([4]) + SCENE["words_and_names"] + Q310["screen_data"],
}

CORPORA = {
    "bus_fuzzer": BUS,
    "frame_decoder_fuzzer": FRAMES,
    "data_string_fuzzer": DATA_STRINGS,
    "hex_image_fuzzer": HEX_FILES,
    "ini_file_fuzzer": INI_FILES,
    "vse_file_fuzzer": VSE_FILES,
    "log_model_fuzzer": LOG,
    "statistics_table_fuzzer": STATISTICS,
    "multiroom_emulator_fuzzer": MULTIROOM,
    "q310_screen_fuzzer": Q310,
    "qlib_engine_fuzzer": QLIB,
    "scene_model_fuzzer": SCENE,
    "boot_manager_fuzzer": BOOT_MANAGER,
    "bootloader_fuzzer": BOOTLOADER,
    "speaker_equalizer_fuzzer": SPEAKER,
    "packet_names_fuzzer": PACKET_NAMES,
    "filter_text_fuzzer": FILTER_TEXTS,
    "measurement_fuzzer": MEASUREMENTS,
}


def main():
    root = os.path.join(HERE, "corpus")
    for target, seeds in CORPORA.items():
        folder = os.path.join(root, target)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        for name, data in seeds.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
