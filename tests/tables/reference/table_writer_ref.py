"""An independent writer of table streams, made from the description of the stream layout alone.

It shares no code with the program: its own integer, string and 80-bit extended encoders (the
extended value is built with integer arithmetic), so that files it writes check the program's
reader, and the program's writer must reproduce them byte for byte.

Python 3 standard library only.
"""

import math
import struct

# Data type names in the order of their numbers.
TYPE_NAMES = [
    "Unknown", "String", "SmallInt", "Integer", "Word", "Boolean", "Float", "Currency", "BCD",
    "Date", "Time", "DateTime", "Bytes", "VarBytes", "AutoInc", "Blob", "Memo", "Graphic",
    "FmtMemo", "ParadoxOle", "dBaseOle", "TypedBinary", "Cursor", "FixedChar", "WideString",
    "LargeInt", "ADT", "Array", "Reference", "DataSet", "OraBlob", "OraClob", "Variant",
    "Interface", "Dispatch", "Guid",
]
TYPE_NUMBER = {name: n for n, name in enumerate(TYPE_NAMES)}

INTEGER_TYPES = {"SmallInt", "Integer", "Word", "AutoInc"}
FLOAT_TYPES = {"Float", "LargeInt", "Currency", "BCD", "Date", "Time", "DateTime"}
BOOLEAN_TYPES = {"Boolean"}
# Everything else is a string of bytes; these hold raw bytes rather than text.
BINARY_TYPES = {"Bytes", "VarBytes", "Blob", "Graphic", "ParadoxOle", "dBaseOle", "TypedBinary",
                "OraBlob"}


def value_kind(type_name):
    if type_name in INTEGER_TYPES:
        return "integer"
    if type_name in FLOAT_TYPES:
        return "float"
    if type_name in BOOLEAN_TYPES:
        return "boolean"
    return "string"


def enc_int(value):
    if -128 <= value <= 127:
        return b"\x02" + struct.pack("<b", value)
    if -32768 <= value <= 32767:
        return b"\x03" + struct.pack("<h", value)
    if -2**31 <= value < 2**31:
        return b"\x04" + struct.pack("<i", value)
    raise ValueError("integer out of range: %r" % value)


def enc_str(data):
    if isinstance(data, str):
        raise TypeError("stream strings are bytes")
    if len(data) <= 255:
        return b"\x06" + bytes([len(data)]) + data
    return b"\x0c" + struct.pack("<I", len(data)) + data


def enc_bool(value):
    return b"\x09" if value else b"\x08"


def extended_bytes(value):
    """The 10-byte 80-bit extended form of a Python float (exact: every double fits)."""
    if math.isnan(value):
        # The default quiet NaN: integer bit and quiet bit set.
        return struct.pack("<QH", 0xC000000000000000, 0x7FFF)
    sign = 0x8000 if math.copysign(1.0, value) < 0 else 0
    if math.isinf(value):
        return struct.pack("<QH", 1 << 63, 0x7FFF | sign)
    if value == 0:
        return struct.pack("<QH", 0, sign)
    num, den = abs(value).as_integer_ratio()  # den is a power of two
    # Find e with 2^e <= num/den < 2^(e+1).
    e = num.bit_length() - den.bit_length()
    if (num << max(0, -e)) < (den << max(0, e)):
        e -= 1
    # Significand with the integer bit at bit 63: num/den * 2^(63-e), exact for a double.
    shift = 63 - e
    if shift >= 0:
        top, rest = divmod(num << shift, den)
    else:
        top, rest = divmod(num, den << -shift)
    assert rest == 0 and (1 << 63) <= top < (1 << 64)
    exponent = e + 16383
    assert 0 < exponent < 0x7FFF
    return struct.pack("<QH", top, exponent | sign)


def enc_float(value):
    return b"\x05" + extended_bytes(float(value))


class Field:
    def __init__(self, name, type_name, size=0, label=b"", edit_mask=b"", display_width=0,
                 required=False, read_only=False, kind=b"Data", default_expression=b""):
        self.name = name
        self.type_name = type_name
        self.size = size
        self.label = label
        self.edit_mask = edit_mask
        self.display_width = display_width
        self.required = required
        self.read_only = read_only
        self.kind = kind
        self.default_expression = default_expression


class Index:
    def __init__(self, name, fields, display_name=b"", descending=False, case_insensitive=False,
                 not_maintained=False, unique=False):
        self.name = name
        self.fields = fields
        self.display_name = display_name
        self.descending = descending
        self.case_insensitive = case_insensitive
        self.not_maintained = not_maintained
        self.unique = unique


def write_stream(version, fields, records, indexes=(), statuses=None, type_names=None,
                 version_written=True):
    """The stream bytes. `records` hold one value per header type (None for null); the header
    types are the fields' types unless `type_names` gives others. `statuses` holds one record
    status per record (0 when omitted)."""
    if type_names is None:
        type_names = [f.type_name.decode("ascii") for f in fields]
    out = bytearray(b"TPF0")
    if version_written:
        out += enc_int(version)
    elif version != 100:
        raise ValueError("only version 100 may go without its number")

    out += b"\x01"
    for f in fields:
        out += enc_str(f.name) + enc_str(f.type_name) + enc_int(f.size)
        out += enc_str(f.label) + enc_str(f.edit_mask) + enc_int(f.display_width)
        out += enc_bool(f.required) + enc_bool(f.read_only)
        if version >= 250:
            out += enc_str(f.kind)
        if version >= 251:
            out += enc_str(f.default_expression)
    out += b"\x00"

    if version >= 200:
        out += b"\x01"
        for x in indexes:
            out += enc_str(x.name) + enc_str(x.fields) + enc_str(x.display_name)
            out += enc_bool(x.descending) + enc_bool(x.case_insensitive)
            out += enc_bool(x.not_maintained) + enc_bool(x.unique)
        out += b"\x00"
    elif indexes:
        raise ValueError("indexes need version 200")

    out += b"\x01" + enc_int(len(type_names))
    for name in type_names:
        out += enc_int(TYPE_NUMBER[name])
    out += b"\x00"

    out += b"\x01"
    for r, record in enumerate(records):
        if len(record) != len(type_names):
            raise ValueError("record %d has %d values for %d types" % (r, len(record), len(type_names)))
        out += b"\x01"
        status = statuses[r] if statuses else 0
        if version >= 230:
            out += enc_int(status)
        elif status:
            raise ValueError("record status needs version 230")
        for name, value in zip(type_names, record):
            if version >= 249:
                out += enc_bool(value is None)
                if value is None:
                    continue
            elif value is None:
                raise ValueError("null values need version 249")
            kind = value_kind(name)
            if kind == "integer":
                out += enc_int(value)
            elif kind == "float":
                out += enc_float(value)
            elif kind == "boolean":
                out += enc_bool(value)
            else:
                out += enc_str(value)
        out += b"\x00"
    out += b"\x00"
    return bytes(out)
