#!/usr/bin/env python3
"""Writes simulation/kernel/QelMathTables.inc: the sine, cosine and tangent tables of whole degrees,
each entry rounded to 5 decimal places and stored as the bit pattern of the nearest binary32 float.

Run once from the repository root (python3 tools/gen_math_tables.py) and commit the output; the
simulation never computes trigonometry at run time.
"""
import math
import struct
import sys
from decimal import Decimal, ROUND_HALF_EVEN
from fractions import Fraction


def rounded5(x):
    # Rounds the double x to 5 decimal places; refuses anything too close to a tie to be sure of.
    d = Decimal(x)
    r = d.quantize(Decimal("0.00001"), rounding=ROUND_HALF_EVEN)
    if abs(abs(d - r) - Decimal("0.000005")) < Decimal("1e-12"):
        sys.exit("entry %r lies too close to a rounding tie" % x)
    return r


def f32_bits(dec):
    # Nearest binary32 to the decimal value (round to nearest even): via the exact rational, so no
    # double rounding can creep in.
    exact = Fraction(dec)
    f = struct.unpack("<f", struct.pack("<f", float(exact)))[0]
    # float(exact) is the nearest double; check the binary32 neighbours against the exact value.
    bits = struct.unpack("<I", struct.pack("<f", f))[0]
    best = None
    for b in (bits - 1, bits, bits + 1):
        if b < 0:
            continue
        v = Fraction(struct.unpack("<f", struct.pack("<I", b))[0])
        err = abs(v - exact)
        if best is None or err < best[0] or (err == best[0] and b % 2 == 0):
            best = (err, b)
    return best[1]


def table(name, values, comment):
    lines = ["// %s" % comment, "inline constexpr uint32_t %s[%d] = {" % (name, len(values))]
    for i, dec in enumerate(values):
        lines.append("    0x%08Xu,  // %3d: %s" % (f32_bits(dec), i, dec.normalize() if dec else "0"))
    lines.append("};")
    return "\n".join(lines)


def main():
    sin = [rounded5(math.sin(math.radians(i))) for i in range(91)]
    tan = [rounded5(math.tan(math.radians(i))) for i in range(90)]
    cos = [sin[90 - i] for i in range(91)]
    out = [
        "// Sine, cosine and tangent of whole degrees, rounded to 5 decimal places, as the bit",
        "// patterns of binary32 floats. Written by tools/gen_math_tables.py; do not edit by hand.",
        "#pragma once",
        "",
        "#include <cstdint>",
        "",
        table("kQelSinTableBits", sin, "sin(i degrees), i = 0..90"),
        "",
        table("kQelCosTableBits", cos, "cos(i degrees) = sin((90 - i) degrees), i = 0..90"),
        "",
        table("kQelTanTableBits", tan, "tan(i degrees), i = 0..89"),
        "",
    ]
    path = "simulation/kernel/QelMathTables.inc"
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write("\n".join(out))
    print("wrote", path)


if __name__ == "__main__":
    main()
