#!/usr/bin/python3
"""The two halves of the link-alone check (cmake/LinkAlone.cmake).

  link_alone.py link RECORD -- LINK COMMAND...
      runs the link of one library's program and writes its status and
      output to RECORD; exits 0 whatever the link did, so that the build
      goes on. The program is linked to a file of its own and removed; an
      empty file stands in its place.
  link_alone.py check RECORD LIBRARY
      exits 0 when RECORD holds a link that succeeded; else prints what the
      linker found missing, one line per symbol, and exits 1.
"""

import os
import re
import subprocess
import sys

# lld: "error: undefined symbol: NAME" then ">>> referenced by ..." lines;
# GNU ld: "FILE: ... undefined reference to `NAME'".
LLD_UNDEFINED = re.compile(r'error: undefined symbol: (.+)$')
LLD_REFERENCE = re.compile(r'^>>> referenced by (.+)$')
BFD_UNDEFINED = re.compile(r"^(.*?): .*undefined reference to [`'](.+)'$")


def output_path(command):
    for i, arg in enumerate(command[:-1]):
        if arg == '-o':
            return command[i + 1]
    return None


def link(record, command):
    target = output_path(command)
    if target:
        # The linked program is only looked at by its status: it goes, and
        # an empty file stands for it.
        temp_program = target + '.linking'
        command = [temp_program if (i > 0 and command[i - 1] == '-o') else a
                   for i, a in enumerate(command)]
    try:
        result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                errors='replace')
        status, text = result.returncode, result.stdout
    except OSError as e:
        status, text = 127, f'{command[0]}: {e.strerror}\n'
    if target:
        if os.path.exists(temp_program):
            os.remove(temp_program)
        open(target, 'wb').close()
    temp = record + '.tmp'
    with open(temp, 'w', encoding='utf-8') as f:
        f.write(f'status {status}\n{text}')
    os.replace(temp, record)
    return 0


def missing_symbols(text):
    """(symbol, first place that needs it, how many places) in the order the
    linker named them."""
    found = {}
    symbol = None
    for line in text.splitlines():
        m = LLD_UNDEFINED.search(line)
        if m:
            symbol = m.group(1).strip()
            found.setdefault(symbol, [None, 0])
            continue
        m = LLD_REFERENCE.match(line)
        if m and symbol:
            entry = found[symbol]
            entry[0] = entry[0] or m.group(1).strip()
            entry[1] += 1
            continue
        if not line.startswith('>>>'):
            symbol = None
        m = BFD_UNDEFINED.match(line)
        if m:
            entry = found.setdefault(m.group(2), [None, 0])
            entry[0] = entry[0] or m.group(1)
            entry[1] += 1
    return [(s, where, n) for s, (where, n) in found.items()]


def check(record, library):
    try:
        with open(record, encoding='utf-8', errors='replace') as f:
            first, _, text = f.read().partition('\n')
    except OSError:
        print(f'{library}: no link recorded in {record} (build the tree first)')
        return 1
    if first == 'status 0':
        print(f'{library} links alone with its declared dependencies')
        return 0
    symbols = missing_symbols(text)
    if symbols:
        print(f'{library} does not link alone with its declared dependencies: '
              f'{len(symbols)} undefined symbols')
        for symbol, where, count in symbols:
            more = f' and {count - 1} more places' if count > 1 else ''
            print(f'  {symbol}  (needed by {where or "?"}{more})')
    else:
        print(f'{library}: the link failed ({first}):')
        print(text, end='')
    return 1


def main(argv):
    if len(argv) >= 4 and argv[0] == 'link' and argv[2] == '--':
        return link(argv[1], argv[3:])
    if len(argv) == 3 and argv[0] == 'check':
        return check(argv[1], argv[2])
    print(__doc__.strip(), file=sys.stderr)
    return 2


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
