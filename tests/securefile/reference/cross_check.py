#!/usr/bin/env python3
"""Cross-check of the program's SecureFile implementation against the independent reference.

Usage: cross_check.py MIRVOCTL

For many payload sizes and both variants, for packs and for sealed texts, each side seals and the
other opens; where sealing is deterministic the two sides must also produce the same bytes.
Exits 0 when everything agrees, 1 with the list of disagreements otherwise.
"""

import os
import random
import struct
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # keep the source tree clean when run from ctest
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import securefile_ref as ref  # noqa: E402

PASSPHRASES = [ref.BUILT_IN_PASSPHRASE, "Jine-heslo 2024!"]
SIZES = list(range(0, 10)) + [15, 16, 17, 300, 4095, 4096, 4097, 6543, 9000]

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL: " + what, file=sys.stderr)


class Program:
    def __init__(self, path):
        self.path = path
        self.env = dict(os.environ)
        self.env.pop("MIRVO_PASSPHRASE", None)

    def run(self, passphrase, *args):
        cmd = [self.path]
        if passphrase is not None:
            cmd += ["--passphrase", passphrase]
        cmd += list(args)
        return subprocess.run(cmd, capture_output=True, env=self.env, timeout=120)


def contents(size, seed):
    rng = random.Random(seed)
    yield "random", bytes(rng.getrandbits(8) for _ in range(size))
    text = b"".join(b"%d;Zbo\x9e\xed %d;%d,%02d\r\n" % (i, i % 17, i * 3, i % 100)
                    for i in range(size // 10 + 1))
    yield "text", text[:size]


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def check_containers(program, work):
    for passphrase in PASSPHRASES:
        for zipped in (False, True):
            variant = "compressed" if zipped else "plain"
            zip_args = ["--zip"] if zipped else []
            for size in SIZES:
                for kind, content in contents(size, size * 31 + zipped):
                    what = "%s %s %d bytes (%s)" % (variant, kind, size, passphrase)
                    src = os.path.join(work, "content")
                    write(src, content)
                    # Program seals, reference opens.
                    sealed_by_program = os.path.join(work, "program.dez")
                    r = program.run(passphrase, "seal", *zip_args, src, sealed_by_program)
                    check(r.returncode == 0, what + ": program failed to seal: " + r.stderr.decode())
                    if r.returncode != 0:
                        continue
                    raw = read(sealed_by_program)
                    try:
                        payload = ref.open_container(raw, passphrase)
                        opened = ref.decompress(payload) if zipped else payload
                        check(opened == content, what + ": reference opened other bytes")
                    except ref.ContainerError as e:
                        check(False, what + ": reference cannot open the program's file: " + str(e))
                    # Reference seals, program opens; same zlib settings give the same bytes.
                    mine = ref.seal(ref.compress(content) if zipped else content, passphrase)
                    check(mine == raw, what + ": sealed bytes differ between the two sides")
                    sealed_by_ref = os.path.join(work, "ref.dez")
                    write(sealed_by_ref, mine)
                    out = os.path.join(work, "opened")
                    r = program.run(passphrase, "open", *zip_args, sealed_by_ref, out)
                    check(r.returncode == 0 and read(out) == content,
                          what + ": program cannot open the reference's file: " + r.stderr.decode())
                    # The reference's command line agrees with its library (a few sizes: each
                    # run computes the digits of pi again).
                    if size not in (0, 9, 4097) or kind != "random":
                        continue
                    r = subprocess.run([sys.executable, ref.__file__, "--passphrase", passphrase,
                                        "open", *zip_args, sealed_by_program, out],
                                       capture_output=True)
                    check(r.returncode == 0 and read(out) == content,
                          what + ": reference command line cannot open the program's file")
                    # A file damaged by one bit is refused by both sides.
                    damaged = bytearray(read(sealed_by_program))
                    damaged[len(damaged) // 2] ^= 0x04
                    write(sealed_by_program, bytes(damaged))
                    r = program.run(passphrase, "open", *zip_args, sealed_by_program, out)
                    check(r.returncode == 1, what + ": program opened a damaged file")
                    try:
                        ref.open_container(bytes(damaged), passphrase)
                        check(False, what + ": reference opened a damaged file")
                    except ref.ContainerError:
                        pass


def tree(folder):
    """Names, bytes and DOS-resolution dates; an empty member carries no date."""
    found = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        data = read(path)
        found[name] = (data, int(os.stat(path).st_mtime) // 2 if data else None)
    return found


def check_packs(program, work):
    src = os.path.join(work, "src")
    os.mkdir(src)
    files = {
        "cenik.csv": b"".join(b"%d;Polo\x9eka %d;%d,50\r\n" % (i, i, i) for i in range(700)),
        "prázdný.txt": b"",
        "obrázek.jpg": bytes(random.Random(5).getrandbits(8) for _ in range(4097)),
        "z.dez": b"\x00\xB6\r\n",
    }
    for i, (name, data) in enumerate(files.items()):
        path = os.path.join(src, name)
        write(path, data)
        moment = 1_600_000_000 + 86_400 * 37 * i + 2 * i
        os.utime(path, (moment, moment))
    names = list(files)
    expected = tree(src)
    for passphrase in PASSPHRASES:
        what = "pack (%s)" % passphrase
        # Program packs, reference unpacks.
        pack = os.path.join(work, "program.pack")
        r = program.run(passphrase, "pack", src, pack, *names)
        check(r.returncode == 0, what + ": program failed to pack: " + r.stderr.decode())
        out = tempfile.mkdtemp(dir=work)
        try:
            ref.unpack(ref.open_container(read(pack), passphrase), out)
            check(tree(out) == expected, what + ": reference unpacked other files or dates")
        except ref.ContainerError as e:
            check(False, what + ": reference cannot unpack the program's pack: " + str(e))
        mine = ref.seal(ref.build_pack(src, names), passphrase)
        check(mine == read(pack), what + ": packs differ between the two sides")
        # Reference packs, program unpacks.
        pack = os.path.join(work, "ref.pack")
        write(pack, mine)
        out = tempfile.mkdtemp(dir=work)
        r = program.run(passphrase, "unpack", pack, out)
        check(r.returncode == 0, what + ": program cannot unpack the reference's pack: " +
              r.stderr.decode())
        check(tree(out) == expected, what + ": program unpacked other files or dates")
    # A pack whose member would climb out of the folder is refused, and nothing is written.
    directory = b"../evil\xB61\xB60\r\n"
    evil = ref.seal(struct.pack("<i", len(directory)) + directory + b"x", ref.BUILT_IN_PASSPHRASE)
    pack = os.path.join(work, "evil.pack")
    write(pack, evil)
    out = tempfile.mkdtemp(dir=work)
    r = program.run(None, "unpack", pack, out)
    check(r.returncode == 1, "program unpacked a member named ../evil")
    check(os.listdir(out) == [] and not os.path.exists(os.path.join(work, "evil")),
          "program wrote something for a member named ../evil")


TEXTS = ["", "a", "heslo123", "Příliš žluťoučký kůň úpěl ďábelské ódy", "x" * 100,
         "Žena¶muž; „uvozovky“ — €"]


def check_texts(program):
    for passphrase in PASSPHRASES:
        for text in TEXTS:
            what = "sealed text %r (%s)" % (text, passphrase)
            r = program.run(passphrase, "seal-text", text)
            check(r.returncode == 0, what + ": program failed to seal")
            sealed = r.stdout.decode("utf-8").rstrip("\n")
            check(ref.unseal_text(sealed, passphrase) == text,
                  what + ": reference cannot unseal the program's text")
            mine = ref.seal_text(text, passphrase)
            check(mine == sealed, what + ": sealed texts differ between the two sides")
            r = program.run(passphrase, "unseal-text", mine)
            check(r.returncode == 0 and r.stdout.decode("utf-8").rstrip("\n") == text,
                  what + ": program cannot unseal the reference's text")
        # Tampered and short texts give nothing on either side.
        sealed = ref.seal_text("tajné", passphrase)
        for bad in (sealed[1:], sealed[:-1], "A" + sealed[1:], sealed[-27:]):
            if bad == sealed:
                continue
            r = program.run(passphrase, "unseal-text", bad)
            check(r.stdout.decode("utf-8").strip() == "",
                  "program unsealed a tampered text %r" % bad)
            check(ref.unseal_text(bad, passphrase) == "",
                  "reference unsealed a tampered text %r" % bad)


def main():
    if len(sys.argv) != 2:
        print("usage: cross_check.py MIRVOCTL", file=sys.stderr)
        return 2
    program = Program(sys.argv[1])
    with tempfile.TemporaryDirectory(prefix="mirvo-cross-") as work:
        check_containers(program, work)
        check_packs(program, work)
        check_texts(program)
    if failures:
        print("%d disagreement(s)" % len(failures), file=sys.stderr)
        return 1
    print("SecureFile cross-check: program and reference agree")
    return 0


if __name__ == "__main__":
    sys.exit(main())
