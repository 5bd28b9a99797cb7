"""Cross-check of table files between the independent reference writer and mirvoctl.

For each case the reference writer makes a table stream; mirvoctl seals it as a compressed
container, `table dump` must show every value as written, and `table build` of that dump must
give the same container (and so the same stream) byte for byte.

Usage: table_cross_check.py MIRVOCTL
"""

import base64
import json
import math
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import table_writer_ref as ref  # noqa: E402

PASSPHRASE = "Cross-check passphrase 1234!"

# Windows-1250 bytes without a character stay their own code point in the program's codec.
UNASSIGNED = {0x81, 0x83, 0x88, 0x90, 0x98}


def cp1250_text(data):
    return "".join(chr(b) if b in UNASSIGNED else bytes([b]).decode("cp1250") for b in data)


ALL_BYTES = bytes(range(256))
CZECH = "Příliš žluťoučký kůň úpěl ďábelské ódy".encode("cp1250")


def sample_value(type_name, row):
    """A value of the type that differs from row to row and exercises the encoding."""
    kind = ref.value_kind(type_name)
    if kind == "integer":
        return [0, 127, -128, 128, -32769, 2**31 - 1, -2**31][row % 7]
    if kind == "float":
        if type_name == "Currency":
            return [12.3456, -0.0001, 922337203685477.5807, 0.0][row % 4]
        if type_name in ("Date", "Time", "DateTime"):
            return [45291.75, 0.0, -693593.0, 0.5][row % 4]
        return [1.5, -0.0, 1e308, 5e-324, 0.1, float("inf"), 2.2250738585072014e-308][row % 7]
    if kind == "boolean":
        return row % 2 == 0
    if type_name in ref.BINARY_TYPES:
        return [ALL_BYTES, b"", b"\x00"][row % 3]
    return [CZECH, b"x" * 255, b"y" * 256, ALL_BYTES][row % 4]


def every_type_case(version, rows):
    fields = []
    for n, name in enumerate(ref.TYPE_NAMES):
        fields.append(ref.Field(("F%d_%s" % (n, name)).encode(), name.encode(),
                                size=40 if name == "String" else 0,
                                label=("Popis %s – č. %d" % (name, n)).encode("cp1250"),
                                edit_mask=b"!99;1;_" if name == "String" else b"",
                                display_width=n, required=n % 2 == 0, read_only=n % 3 == 0,
                                default_expression=b"'x'" if version >= 251 and n == 1 else b""))
    records = []
    for row in range(rows):
        record = []
        for n, name in enumerate(ref.TYPE_NAMES):
            null = version >= 249 and (row + n) % 5 == 4
            record.append(None if null else sample_value(name, row))
        records.append(record)
    indexes = []
    if version >= 200:
        indexes = [ref.Index(b"ixNazev", b"F1_String;F3_Integer", b"N\xe1zev", descending=True,
                             case_insensitive=True),
                   ref.Index(b"ixUnique", b"F3_Integer", unique=True, not_maintained=True)]
    statuses = [row % 3 for row in range(rows)] if version >= 230 else None
    return fields, records, indexes, statuses


def cases():
    out = []
    for version in (251, 249, 230):
        fields, records, indexes, statuses = every_type_case(version, 8)
        out.append(("every type, version %d" % version,
                    dict(version=version, fields=fields, records=records, indexes=indexes,
                         statuses=statuses)))
    fields, records, _, _ = every_type_case(100, 4)
    out.append(("every type, version 100 without its number",
                dict(version=100, fields=fields, records=records, version_written=False)))
    out.append(("version 100 with its number",
                dict(version=100, fields=fields[:3], records=[r[:3] for r in records])))
    # Strings of 255 and 256 bytes sit on the border of the two string forms.
    memo = [ref.Field(b"Kod", b"String", 20), ref.Field(b"Text", b"Memo")]
    out.append(("string forms",
                dict(version=251, fields=memo,
                     records=[[b"a" * 255, b"b" * 256], [b"", b"c" * 70000], [None, None]])))
    out.append(("no records", dict(version=251, fields=memo, records=[])))
    # The header may name other types than the definitions do.
    out.append(("header differs from the definitions",
                dict(version=251, fields=[ref.Field(b"A", b"Integer")],
                     type_names=["Integer", "Float"], records=[[1, 2.5]])))
    return out


def run(mirvoctl, *args, capture=False):
    result = subprocess.run([mirvoctl, "--passphrase", PASSPHRASE] + list(args),
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if result.returncode != 0:
        raise AssertionError("mirvoctl %s failed: %s" % (" ".join(args),
                                                         result.stderr.decode("utf-8", "replace")))
    return result.stdout if capture else None


def same_float(got, want):
    if isinstance(got, str):
        if math.isnan(want):
            return got == "NaN"
        if math.isinf(want):
            return got == ("Infinity" if want > 0 else "-Infinity")
        return False
    if isinstance(got, bool) or not isinstance(got, (int, float)):
        return False
    got = float(got)
    return got == want and math.copysign(1.0, got) == math.copysign(1.0, want)


def expected_json_value(type_name, value):
    if value is None:
        return None
    kind = ref.value_kind(type_name)
    if kind in ("integer", "boolean", "float"):
        return value
    if type_name in ref.BINARY_TYPES:
        return base64.b64encode(value).decode("ascii")
    return cp1250_text(value)


def check_dump(name, spec, dump):
    problems = []

    def expect(what, got, want):
        if got != want:
            problems.append("%s: %s: got %r, want %r" % (name, what, got, want))

    version = spec["version"]
    fields = spec["fields"]
    type_names = spec.get("type_names") or [f.type_name.decode() for f in fields]
    expect("version", dump.get("version"), version)
    expect("version_written", dump.get("version_written", True), spec.get("version_written", True))
    expect("field count", len(dump.get("fields", [])), len(fields))
    for i, (f, d) in enumerate(zip(fields, dump.get("fields", []))):
        want = {"name": cp1250_text(f.name), "type": f.type_name.decode(), "size": f.size,
                "label": cp1250_text(f.label), "edit_mask": cp1250_text(f.edit_mask),
                "display_width": f.display_width, "required": f.required,
                "read_only": f.read_only, "kind": "Data",
                "default_expression": cp1250_text(f.default_expression)}
        for key, value in want.items():
            expect("field %d %s" % (i, key), d.get(key), value)
    indexes = spec.get("indexes", [])
    expect("index count", len(dump.get("indexes", [])), len(indexes))
    for i, (x, d) in enumerate(zip(indexes, dump.get("indexes", []))):
        want = {"name": cp1250_text(x.name), "fields": cp1250_text(x.fields),
                "display_name": cp1250_text(x.display_name), "descending": x.descending,
                "case_insensitive": x.case_insensitive, "not_maintained": x.not_maintained,
                "unique": x.unique}
        for key, value in want.items():
            expect("index %d %s" % (i, key), d.get(key), value)
    if "type_names" in spec:
        expect("type_numbers", dump.get("type_numbers"),
               [ref.TYPE_NUMBER[t] for t in type_names])
    records = spec["records"]
    expect("record count", len(dump.get("records", [])), len(records))
    statuses = spec.get("statuses") or [0] * len(records)
    expect("record_status", dump.get("record_status", [0] * len(records)), statuses)
    for r, (record, got) in enumerate(zip(records, dump.get("records", []))):
        expect("record %d length" % r, len(got), len(record))
        for i, (type_name, value, g) in enumerate(zip(type_names, record, got)):
            where = "record %d value %d (%s)" % (r, i, type_name)
            if value is not None and ref.value_kind(type_name) == "float":
                if not same_float(g, value):
                    problems.append("%s: %s: got %r, want %r" % (name, where, g, value))
            elif value is not None and isinstance(g, bool) != isinstance(value, bool):
                problems.append("%s: %s: got %r, want %r" % (name, where, g, value))
            else:
                expect(where, g, expected_json_value(type_name, value))
    return problems


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    mirvoctl = sys.argv[1]
    problems = []
    with tempfile.TemporaryDirectory(prefix="mirvo_tables_") as tmp:
        for n, (name, spec) in enumerate(cases()):
            stream = ref.write_stream(**spec)
            raw = os.path.join(tmp, "case%d.bin" % n)
            sealed = os.path.join(tmp, "case%d.dez" % n)
            opened = os.path.join(tmp, "case%d.opened" % n)
            dumped = os.path.join(tmp, "case%d.json" % n)
            rebuilt = os.path.join(tmp, "case%d.rebuilt.dez" % n)
            rebuilt_opened = os.path.join(tmp, "case%d.rebuilt.opened" % n)
            with open(raw, "wb") as f:
                f.write(stream)
            try:
                run(mirvoctl, "seal", "--zip", raw, sealed)
                run(mirvoctl, "open", "--zip", sealed, opened)
                with open(opened, "rb") as f:
                    if f.read() != stream:
                        problems.append("%s: the container does not give the stream back" % name)
                text = run(mirvoctl, "table", "dump", sealed, capture=True)
                with open(dumped, "wb") as f:
                    f.write(text)
                problems += check_dump(name, spec, json.loads(text.decode("utf-8")))
                run(mirvoctl, "table", "build", dumped, rebuilt)
                run(mirvoctl, "open", "--zip", rebuilt, rebuilt_opened)
                with open(rebuilt_opened, "rb") as f:
                    again = f.read()
                if again != stream:
                    at = next((i for i, (a, b) in enumerate(zip(again, stream)) if a != b),
                              min(len(again), len(stream)))
                    problems.append("%s: the rebuilt stream differs from byte %d (%d vs %d bytes)"
                                    % (name, at, len(again), len(stream)))
                with open(sealed, "rb") as a, open(rebuilt, "rb") as b:
                    if a.read() != b.read():
                        problems.append("%s: the rebuilt container differs" % name)
            except AssertionError as e:
                problems.append("%s: %s" % (name, e))
            print("%-45s %d bytes" % (name, len(stream)))
    for p in problems[:50]:
        print("FAIL", p)
    if problems:
        print("%d problem(s)" % len(problems))
        return 1
    print("all cases agree")
    return 0


if __name__ == "__main__":
    sys.exit(main())
