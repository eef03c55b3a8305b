#!/usr/bin/env python3
"""Prints 500 arithmetic formulas, one a line as "formula<TAB>value", with
the value from Python's own evaluation: integers and decimals joined by
+, -, * and /, some in brackets, some with a unary minus."""
import random

rng = random.Random(74)


def operand():
    if rng.random() < 0.5:
        return str(rng.randint(1, 99))
    return "%d.%d" % (rng.randint(0, 9), rng.randint(1, 9))


def term(depth):
    parts = [factor(depth)]
    for _ in range(rng.randint(0, 2)):
        parts.append(rng.choice("*/"))
        parts.append(factor(depth))
    return "".join(parts)


def factor(depth):
    r = rng.random()
    if depth < 2 and r < 0.2:
        return "(" + expr(depth + 1) + ")"
    if r < 0.3:
        return "-" + operand()
    return operand()


def expr(depth):
    parts = [term(depth)]
    for _ in range(rng.randint(0, 3)):
        parts.append(rng.choice("+-"))
        parts.append(term(depth))
    text = "".join(parts)
    if depth == 0 and rng.random() < 0.15:
        text = "-" + text
    return text


count = 0
while count < 500:
    f = expr(0)
    if len(f) > 126 or "--" in f or "+-" in f:
        continue
    try:
        v = eval(f)
    except ZeroDivisionError:
        continue
    if abs(v) > 1e5:
        continue
    print("%s\t%.9g" % (f, v))
    count += 1
