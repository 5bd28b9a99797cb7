#!/usr/bin/env python3
"""Independent implementation of the Mirvo SecureFile container, written from the format
description alone and used to cross-check the program's own implementation.

Nothing here shares code with the C++ library: Blowfish is written out from the published
algorithm, with its P-array and S-boxes computed from the hexadecimal digits of pi at start-up;
SHA-1, Base64 and zlib come from the Python standard library.

Command line (mirrors mirvoctl):
  securefile_ref.py [--passphrase P] seal [--zip] IN OUT
  securefile_ref.py [--passphrase P] open [--zip] IN OUT
  securefile_ref.py [--passphrase P] pack DIR OUT NAME...
  securefile_ref.py [--passphrase P] unpack PACK DIR
  securefile_ref.py [--passphrase P] seal-text TEXT
  securefile_ref.py [--passphrase P] unseal-text TEXT
Exit status 0 on success, 1 with a one-line message on failure.
"""

import base64
import codecs
import datetime
import hashlib
import os
import struct
import sys
import time
import zlib

BUILT_IN_PASSPHRASE = "Mirvo-K7q.Vx2Lp9Tz4Wn8Rb3Hd_"
DIGEST_LENGTH = 28
PICTURE_HEAD = 300
MASK32 = 0xFFFFFFFF

# ---------------------------------------------------------------------------------------------
# The hexadecimal digits of pi, by Machin's formula in big-integer fixed point:
#   pi = 16 arctan(1/5) - 4 arctan(1/239)


def _arctan_inverse(x, scale):
    """arctan(1/x) * scale, by the alternating series, in integers."""
    total = term = scale // x
    x_squared = x * x
    k = 1
    sign = -1
    while term:
        term //= x_squared
        total += sign * (term // (2 * k + 1))
        sign = -sign
        k += 1
    return total


def pi_hex_fraction(digits):
    """The first `digits` hexadecimal digits of pi after the point."""
    guard = 16
    scale = 1 << (4 * (digits + guard))
    pi_scaled = 4 * (4 * _arctan_inverse(5, scale) - _arctan_inverse(239, scale))
    fraction = pi_scaled - 3 * scale  # drop the integer part
    text = format(fraction >> (4 * guard), "x").rjust(digits, "0")
    return text


def _initial_tables():
    words_needed = 18 + 4 * 256
    hex_digits = pi_hex_fraction(8 * words_needed)
    words = [int(hex_digits[8 * i:8 * i + 8], 16) for i in range(words_needed)]
    p_array = words[:18]
    s_boxes = [words[18 + 256 * i:18 + 256 * (i + 1)] for i in range(4)]
    return p_array, s_boxes


_P_INIT, _S_INIT = _initial_tables()
# Well-known first words of the tables: a wrong digit computation shows up at once.
assert _P_INIT[0] == 0x243F6A88 and _P_INIT[1] == 0x85A308D3 and _P_INIT[17] == 0x8979FB1B
assert _S_INIT[0][0] == 0xD1310BA6 and _S_INIT[3][255] == 0x3AC372E6

# ---------------------------------------------------------------------------------------------
# Blowfish (16 rounds, 64-bit blocks as two big-endian 32-bit halves)


class Blowfish:
    def __init__(self, key):
        if not 1 <= len(key) <= 72:
            raise ValueError("Blowfish key must be 1 to 72 bytes")
        self.p = list(_P_INIT)
        self.s = [list(box) for box in _S_INIT]
        # XOR the P-array with the key, taken cyclically as big-endian words.
        pos = 0
        for i in range(18):
            word = 0
            for _ in range(4):
                word = (word << 8) | key[pos]
                pos = (pos + 1) % len(key)
            self.p[i] ^= word
        left = right = 0
        for i in range(0, 18, 2):
            left, right = self.encrypt_words(left, right)
            self.p[i], self.p[i + 1] = left, right
        for box in self.s:
            for i in range(0, 256, 2):
                left, right = self.encrypt_words(left, right)
                box[i], box[i + 1] = left, right

    def _f(self, x):
        s0, s1, s2, s3 = self.s
        h = (s0[x >> 24] + s1[(x >> 16) & 0xFF]) & MASK32
        return ((h ^ s2[(x >> 8) & 0xFF]) + s3[x & 0xFF]) & MASK32

    def encrypt_words(self, left, right):
        p = self.p
        for i in range(16):
            left ^= p[i]
            right ^= self._f(left)
            left, right = right, left
        left, right = right, left
        right ^= p[16]
        left ^= p[17]
        return left, right

    def decrypt_words(self, left, right):
        p = self.p
        for i in range(17, 1, -1):
            left ^= p[i]
            right ^= self._f(left)
            left, right = right, left
        left, right = right, left
        right ^= p[1]
        left ^= p[0]
        return left, right

    def encrypt_block(self, block):
        left, right = struct.unpack(">II", block)
        return struct.pack(">II", *self.encrypt_words(left, right))

    def decrypt_block(self, block):
        left, right = struct.unpack(">II", block)
        return struct.pack(">II", *self.decrypt_words(left, right))


# Eric Young's ECB test vectors (key, plaintext, ciphertext).
_VECTORS = [
    ("0000000000000000", "0000000000000000", "4EF997456198DD78"),
    ("FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"),
    ("3000000000000000", "1000000000000001", "7D856F9A613063F2"),
    ("0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"),
    ("FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"),
]


def self_test():
    for key, plain, cipher in _VECTORS:
        bf = Blowfish(bytes.fromhex(key))
        if bf.encrypt_block(bytes.fromhex(plain)) != bytes.fromhex(cipher):
            raise AssertionError("Blowfish test vector failed for key " + key)
        if bf.decrypt_block(bytes.fromhex(cipher)) != bytes.fromhex(plain):
            raise AssertionError("Blowfish inverse failed for key " + key)


self_test()

# ---------------------------------------------------------------------------------------------
# The container's chaining mode and trailer


class ContainerCipher:
    """Key = SHA-1(prefix + passphrase), all 20 bytes; F0 = Blowfish_K(FF * 8)."""

    def __init__(self, key_string):
        self.bf = Blowfish(hashlib.sha1(key_string).digest())
        self.f0 = self.bf.encrypt_block(b"\xFF" * 8)

    def encrypt(self, data):
        out = bytearray()
        f = self.f0
        full = len(data) - len(data) % 8
        for i in range(0, full, 8):
            c = self.bf.encrypt_block(_xor(data[i:i + 8], f))
            out += c
            f = _xor(c, f)
        if full < len(data):
            out += _xor(data[full:], self.bf.encrypt_block(f))
        return bytes(out)

    def decrypt(self, data):
        out = bytearray()
        f = self.f0
        full = len(data) - len(data) % 8
        for i in range(0, full, 8):
            c = data[i:i + 8]
            out += _xor(self.bf.decrypt_block(c), f)
            f = _xor(c, f)
        if full < len(data):
            out += _xor(data[full:], self.bf.encrypt_block(f))
        return bytes(out)


def _xor(a, b):
    return bytes(x ^ y for x, y in zip(a, b))


def digest_trailer(payload):
    return base64.b64encode(hashlib.sha1(payload).digest())


class ContainerError(Exception):
    pass


def key_string(passphrase, prefix=""):
    """prefix + passphrase as the bytes that are hashed: Windows-1250 like every stored text."""
    return to_cp1250(prefix + passphrase)


def seal(payload, passphrase, prefix=""):
    cipher = ContainerCipher(key_string(passphrase, prefix))
    return cipher.encrypt(payload) + digest_trailer(payload)


def open_container(container, passphrase, prefix=""):
    if len(container) < DIGEST_LENGTH:
        raise ContainerError("container shorter than its digest")
    n = len(container) - DIGEST_LENGTH
    payload = ContainerCipher(key_string(passphrase, prefix)).decrypt(container[:n])
    if digest_trailer(payload) != container[n:]:
        raise ContainerError("digest mismatch")
    return payload


def compress(content):
    z = zlib.compressobj(-1, zlib.DEFLATED, 15, 8, zlib.Z_DEFAULT_STRATEGY)
    return z.compress(struct.pack("<I", len(content)) + content) + z.flush(zlib.Z_FINISH)


def decompress(payload):
    z = zlib.decompressobj(15)
    head = z.decompress(payload, 4)
    if len(head) < 4:
        raise ContainerError("compressed stream shorter than its length field")
    (length,) = struct.unpack("<I", head)
    if length == 0:
        return b""
    content = z.decompress(z.unconsumed_tail, length)
    if len(content) < length:
        raise ContainerError("compressed stream shorter than the length it announces")
    return content


# ---------------------------------------------------------------------------------------------
# Windows-1250 with the program's lossless treatment of the five unassigned bytes


_UNASSIGNED = {0x81, 0x83, 0x88, 0x90, 0x98}


def _cp1250_errors(error):
    if isinstance(error, UnicodeDecodeError):
        b = error.object[error.start]
        if b in _UNASSIGNED:
            return chr(b), error.start + 1
    elif isinstance(error, UnicodeEncodeError):
        ch = error.object[error.start]
        return (bytes([ord(ch)]) if ord(ch) in _UNASSIGNED else b"?"), error.start + 1
    raise error


codecs.register_error("mirvo-cp1250", _cp1250_errors)


def to_cp1250(text):
    return text.encode("cp1250", "mirvo-cp1250")


def from_cp1250(data):
    return data.decode("cp1250", "mirvo-cp1250")


# ---------------------------------------------------------------------------------------------
# Sealed short texts


def seal_text(text, passphrase):
    data = to_cp1250(text)
    encrypted = ContainerCipher(key_string(passphrase)).encrypt(data)
    return (base64.b64encode(encrypted) + digest_trailer(data)).decode("ascii")


_B64_ALPHABET = set(b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")


def _b64_decode_skipping(text):
    kept = bytes(c for c in text if c in _B64_ALPHABET)
    kept = kept[:len(kept) - len(kept) % 4] + (
        b"" if len(kept) % 4 in (0, 1) else kept[len(kept) - len(kept) % 4:] +
        b"=" * (4 - len(kept) % 4))
    return base64.b64decode(kept)


def unseal_text(sealed, passphrase):
    raw = sealed.encode("utf-8")
    if len(raw) < DIGEST_LENGTH:
        return ""
    body, digest = raw[:-DIGEST_LENGTH], raw[-DIGEST_LENGTH:]
    data = ContainerCipher(key_string(passphrase)).decrypt(_b64_decode_skipping(body))
    if digest_trailer(data) != digest:
        return ""
    return from_cp1250(data)


# ---------------------------------------------------------------------------------------------
# Multi-file packs


def to_dos_datetime(timestamp):
    t = time.localtime(timestamp)
    if t.tm_year < 1980:
        return (1 << 5) | 1  # 1.1.1980
    year = min(t.tm_year, 2107)
    date = ((year - 1980) << 9) | (t.tm_mon << 5) | t.tm_mday
    tod = (t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec // 2)
    return (date << 16) | tod


def from_dos_datetime(dos):
    date, tod = dos >> 16, dos & 0xFFFF
    try:
        moment = datetime.datetime(((date >> 9) & 0x7F) + 1980, (date >> 5) & 0x0F, date & 0x1F,
                                   (tod >> 11) & 0x1F, (tod >> 5) & 0x3F, (tod & 0x1F) * 2)
    except ValueError:
        return None
    return time.mktime(moment.timetuple())


def _is_plain_name(name):
    return (name not in ("", ".", "..") and "/" not in name and "\\" not in name and
            "\0" not in name and not (len(name) >= 2 and name[1] == ":"))


def build_pack(folder, names):
    directory = bytearray()
    members = bytearray()
    for name in names:
        if not _is_plain_name(name):
            raise ContainerError("not a plain name: " + name)
        path = os.path.join(folder, name)
        with open(path, "rb") as f:
            data = f.read()
        line = to_cp1250(name)
        if data:
            dos = to_dos_datetime(os.stat(path).st_mtime)
            if dos >= 1 << 31:
                dos -= 1 << 32  # written as a signed 32-bit number
            line += b"\xB6" + str(len(data)).encode() + b"\xB6" + str(dos).encode()
        directory += line + b"\r\n"
        members += data
    return struct.pack("<i", len(directory)) + bytes(directory) + bytes(members)


def _split_lines(text):
    lines, start, i = [], 0, 0
    while i < len(text):
        c = text[i]
        if c in (0x0D, 0x0A):
            lines.append(text[start:i])
            if c == 0x0D and i + 1 < len(text) and text[i + 1] == 0x0A:
                i += 1
            start = i + 1
        i += 1
    if start < len(text):
        lines.append(text[start:])
    return lines


def parse_pack(payload):
    if len(payload) < 4:
        raise ContainerError("pack without a directory length")
    (d,) = struct.unpack("<i", payload[:4])
    if d < 0 or 4 + d > len(payload):
        raise ContainerError("directory length outside the pack")
    data = payload[4 + d:]
    members = []
    for line in _split_lines(payload[4:4 + d]):
        fields = line.split(b"\xB6")
        name = from_cp1250(fields[0])
        if not _is_plain_name(name):
            raise ContainerError("not a plain member name: " + name)
        size = int(fields[1]) if len(fields) > 1 and fields[1] else 0
        if size < 0 or size > len(data):
            raise ContainerError("member size outside the pack: " + name)
        dos = None
        if size and len(fields) > 2 and fields[2]:
            dos = int(fields[2]) & 0xFFFFFFFF
        members.append((name, data[:size], dos))
        data = data[size:]
    return members


def unpack(payload, folder):
    for name, data, dos in parse_pack(payload):
        path = os.path.join(folder, name)
        with open(path, "wb") as f:
            f.write(data)
        when = from_dos_datetime(dos) if dos is not None else None
        if when is not None:
            os.utime(path, (when, when))


# ---------------------------------------------------------------------------------------------
# Command line


def _read(path):
    with open(path, "rb") as f:
        return f.read()


def _write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def main(argv):
    passphrase = None
    zipped = False
    words = []
    i = 0
    while i < len(argv):
        a = argv[i]
        if a == "--passphrase" and i + 1 < len(argv):
            passphrase = argv[i + 1]
            i += 2
            continue
        if a == "--zip":
            zipped = True
        else:
            words.append(a)
        i += 1
    if passphrase is None:
        passphrase = os.environ.get("MIRVO_PASSPHRASE") or BUILT_IN_PASSPHRASE
    if not words:
        raise ContainerError("no command")
    command, args = words[0], words[1:]
    if command == "seal" and len(args) == 2:
        content = _read(args[0])
        _write(args[1], seal(compress(content) if zipped else content, passphrase))
    elif command == "open" and len(args) == 2:
        payload = open_container(_read(args[0]), passphrase)
        _write(args[1], decompress(payload) if zipped else payload)
    elif command == "pack" and len(args) >= 2:
        _write(args[1], seal(build_pack(args[0], args[2:]), passphrase))
    elif command == "unpack" and len(args) == 2:
        unpack(open_container(_read(args[0]), passphrase), args[1])
    elif command == "seal-text" and len(args) == 1:
        print(seal_text(args[0], passphrase))
    elif command == "unseal-text" and len(args) == 1:
        print(unseal_text(args[0], passphrase))
    else:
        raise ContainerError("unknown command or wrong arguments: " + " ".join(words))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except (ContainerError, OSError, ValueError, zlib.error) as e:
        print("securefile_ref: " + str(e), file=sys.stderr)
        sys.exit(1)
