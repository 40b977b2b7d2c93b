#!/usr/bin/env python3
"""A second, independent computation of the score statistics in exact
rational arithmetic: every extended (64-bit mantissa) and double (53-bit)
rounding is made explicitly, so nothing depends on the machine's floating
point. The differential test feeds the same random lists to this module and
to tallimer-report and demands identical texts."""

from fractions import Fraction
import math

EXT_BITS = 64
DBL_BITS = 53
EXT_MAX = Fraction((1 << 64) - 1) * Fraction(2) ** (16383 - 63)
DBL_MAX = Fraction((1 << 53) - 1) * Fraction(2) ** (1023 - 52)
DBL_MIN_EXP = -1022  # below 2^-1022 doubles lose precision (subnormals)


class Invalid(Exception):
    pass


class Overflow(Exception):
    pass


class InvalidOp(Exception):
    pass


def _floor_log2(a):
    e = a.numerator.bit_length() - a.denominator.bit_length()
    if Fraction(2) ** e > a:
        e -= 1
    if Fraction(2) ** (e + 1) <= a:
        e += 1
    return e


def round_bits(x, bits, min_exp=None):
    """x rounded to nearest, ties to even, on a mantissa of `bits` bits."""
    if x == 0:
        return Fraction(0)
    sign = -1 if x < 0 else 1
    a = abs(x)
    e = _floor_log2(a)
    if min_exp is not None and e < min_exp:
        e = min_exp
    unit = Fraction(2) ** (e - bits + 1)
    q, r = divmod(a / unit, 1)
    q = int(q)
    if r > Fraction(1, 2) or (r == Fraction(1, 2) and q % 2 == 1):
        q += 1
    return sign * q * unit


def ext(x):
    return round_bits(x, EXT_BITS)


def dbl(x):
    return round_bits(x, DBL_BITS, DBL_MIN_EXP)


def _table(e):
    return ext(Fraction(10) ** e)


def scale(value, exponent):
    """value * 10^exponent through the three-level table of powers."""
    if exponent == 0:
        return value
    divide = exponent < 0
    e = -exponent if divide else exponent
    if e >= 5120:
        if divide:
            return Fraction(0)
        raise Invalid()
    factors = [_table(e & 31)]
    e >>= 5
    if e & 15:
        factors.append(_table(32 * (e & 15)))
    e >>= 4
    if e:
        factors.append(_table(512 * e))
    for f in factors:
        value = ext(value / f) if divide else ext(value * f)
    return value


def parse(text, mark):
    i, n = 0, len(text)
    while i < n and text[i] == " ":
        i += 1
    negative = False
    if i < n and text[i] in "+-":
        negative = text[i] == "-"
        i += 1
    m = Fraction(0)
    seen = False
    while i < n and text[i].isdigit() and text[i] in "0123456789":
        m = ext(ext(m * 10) + int(text[i]))
        seen = True
        i += 1
    frac = 0
    if i < n and text[i] == mark:
        seen = True
        i += 1
        while i < n and text[i] in "0123456789":
            m = ext(ext(m * 10) + int(text[i]))
            frac += 1
            i += 1
    if not seen:
        raise Invalid()
    exp = 0
    if i < n and text[i] in "Ee":
        i += 1
        eneg = False
        if i < n and text[i] in "+-":
            eneg = text[i] == "-"
            i += 1
        while i < n and text[i] in "0123456789" and exp < 500:
            exp = exp * 10 + int(text[i])
            i += 1
        if eneg:
            exp = -exp
    while i < n and text[i] == " ":
        i += 1
    if i != n or m > EXT_MAX:
        raise Invalid()
    value = scale(m, exp - frac)
    if abs(value) > EXT_MAX:
        raise Invalid()
    return -value if negative else value


def score(text, mark):
    x = dbl(parse(text, mark))
    if abs(x) > DBL_MAX:
        raise Overflow()
    if abs(x) >= 2 ** 63:
        raise InvalidOp()
    return x


def ext_sqrt(a):
    if a == 0:
        return Fraction(0)
    e = _floor_log2(a) // 2
    # r ~ sqrt(a) * 2^(63 - e), a 64-bit integer
    shift = 2 * (EXT_BITS - 1 - e)
    scaled = a * Fraction(2) ** shift
    r = math.isqrt(scaled.numerator // scaled.denominator)
    while (r + 1) ** 2 <= scaled:
        r += 1
    if r.bit_length() > EXT_BITS:
        return ext(Fraction(r) / Fraction(2) ** (EXT_BITS - 1 - e))
    if Fraction(2 * r + 1, 2) ** 2 < scaled:
        r += 1
    return ext(Fraction(r) / Fraction(2) ** (EXT_BITS - 1 - e))


def format_real(x, mark):
    if x == 0:
        return "0"
    negative = x < 0
    a = abs(x)
    k = len(str(a.numerator)) - len(str(a.denominator))
    while Fraction(10) ** k > a:
        k -= 1
    while Fraction(10) ** (k + 1) <= a:
        k += 1
    for _ in range(4):
        v = scale(a, 17 - k)
        q, r = divmod(v, 1)
        q = int(q)
        if r > Fraction(1, 2) or (r == Fraction(1, 2) and q % 2 == 1):
            q += 1
        if q >= 10 ** 18:
            k += 1
        elif q < 10 ** 17:
            k -= 1
        else:
            break
    d15 = q // 1000
    if (q // 100) % 10 >= 5:
        d15 += 1
    E = k + 1
    if d15 == 10 ** 15:
        d15 = 10 ** 14
        E += 1
    return layout(negative, d15, E, mark)


def layout(negative, d15, E, mark):
    """0.d1..d15 * 10^E in the general notation."""
    digits = str(d15).rstrip("0") or "0"
    out = "-" if negative else ""
    if E > 15 or E < -3:
        out += digits[0]
        if len(digits) > 1:
            out += mark + digits[1:]
        out += "E" + ("-" if E - 1 < 0 else "") + str(abs(E - 1))
    elif E <= 0:
        out += "0" + mark + "0" * (-E) + digits
    elif len(digits) <= E:
        out += digits + "0" * (E - len(digits))
    else:
        out += digits[:E] + mark + digits[E:]
    return out


def format_exact(x, mark="."):
    """A fraction rounded half up to 15 significant digits, exactly."""
    if x == 0:
        return "0"
    negative = x < 0
    a = abs(Fraction(x))
    E = len(str(a.numerator)) - len(str(a.denominator))
    while Fraction(10) ** (E - 1) > a:
        E -= 1
    while Fraction(10) ** E <= a:
        E += 1
    d15 = int(a * Fraction(10) ** (15 - E) + Fraction(1, 2))
    if d15 == 10 ** 15:
        d15 = 10 ** 14
        E += 1
    return layout(negative, d15, E, mark)


NAMES = ["ckrs", "zf", "pjf", "jgl", "zgf", "zdf", "fangcha", "pingjuncha",
         "Labela", "Labelb", "Labelc", "Labeld", "Labele", "Labelf"]


def results(items, mark="."):
    """The fourteen texts of a list, keyed by label name."""
    if not items:
        return {name: "" for name in NAMES}
    xs = [score(t, mark) for t in items]
    n = len(xs)
    total = Fraction(0)
    bands = [0] * 6
    for x in xs:
        # Formed at extended precision, then stored: two roundings.
        total = dbl(ext(total + x))
        key = int(x)  # truncation toward zero
        for b, (lo, hi) in enumerate([(100, 100000), (90, 99), (80, 89),
                                      (70, 79), (60, 69), (0, 59)]):
            if lo <= key <= hi:
                bands[b] += 1
    mean = dbl(ext(total / n))
    sq = Fraction(0)
    for x in xs:
        d = ext(x - mean)
        sq = dbl(ext(sq + ext(d * d)))
    var = ext(sq / n)
    rate = ext(ext(Fraction(sum(bands[:5])) / n) * 100)
    out = {
        "ckrs": str(n), "zf": format_real(total, mark), "pjf": format_real(mean, mark),
        "jgl": format_real(rate, mark), "zgf": format_real(max(xs), mark),
        "zdf": format_real(min(xs), mark), "fangcha": format_real(var, mark),
        "pingjuncha": format_real(ext_sqrt(var), mark),
    }
    for name, count in zip(NAMES[8:], bands):
        out[name] = str(count)
    return out


KEYS = ["count", "total", "mean", "pass_rate", "highest", "lowest", "variance", "std_dev"]
LIMITS = [(100, None), (90, 100), (80, 90), (70, 80), (60, 70), (None, 60)]


def as_json(texts):
    """The fourteen texts as tallimer-report --json gives them, for a paper
    out of 100: counts as numbers, figures as texts (None with no scores),
    the bands as a list of their limits and counts."""
    out = {"count": int(texts["ckrs"] or 0)}
    for key, name in zip(KEYS[1:], NAMES[1:8]):
        out[key] = texts[name] or None
    out["bands"] = [{"from": lo, "to": hi, "count": int(texts[name] or 0)}
                    for (lo, hi), name in zip(LIMITS, NAMES[8:])]
    return out


if __name__ == "__main__":
    import sys
    print(results(sys.argv[1:]))
