#!/usr/bin/python3
"""Finds every forward declaration or use of a class that only folders of
higher floors declare: the includes may all go down while the code still
works in an upper floor's types, reached through a declaration of its own.

  cmake/check_class_floors.py [--fail] [--pending PREFIX]... [--pending-list FILE]
                              [--allowed-list FILE] [--only PREFIX]

The classes are those that each folder's headers (test code aside) define at
namespace scope: class, struct and union definitions, and the names a
typedef gives one. The floors are those of the top README's folder table,
read as check_layers.py reads it. See cmake/README.md for what counts and
for the output.
"""

import argparse
import bisect
import collections
import os
import re
import sys

from check_layers import CODE_SUFFIXES, InputError, folder_of, in_test_folder, read_floors, tree_files

HEADER_SUFFIXES = ('.h', '.hh', '.hpp', '.hxx')
CLASS_KEYS = ('class', 'struct', 'union')
NAME = re.compile(r'[A-Za-z_]\w*')
# Comments and literals, raw strings first (an encoding prefix stays a
# word before its literal, which names nothing).
COMMENT_OR_LITERAL = re.compile(r'''
    //[^\n]* | /\*.*?\*/
  | R"(?P<delim>[^()\\\s]{0,16})\(.*?\)(?P=delim)"
  | "(?:[^"\\\n]|\\.)*"
  | '(?:[^'\\\n]|\\.){1,8}'
''', re.S | re.X)
# A preprocessor directive with its continued lines.
DIRECTIVE = re.compile(r'^[ \t]*#[ \t]*(\w*)(?:[^\n\\]|\\.)*', re.M | re.S)
# Directives whose words name no code: what they hold is a path or a text.
WORDLESS = {'include', 'include_next', 'import', 'pragma', 'error', 'warning', 'line'}
# `class-key Name;`, a forward declaration when it begins a statement
# (after an optional friend; see begins_statement).
FORWARD = re.compile(r'\b(?:class|struct|union)\s+([A-Za-z_]\w*)\s*;')
STATEMENT_END = re.compile(r'[{};]')
HEAD_TOKEN = re.compile(r'[A-Za-z_]\w*|::|""|\S')
ATTRIBUTE_WORD = re.compile(r'\b(?:alignas|__attribute__|__declspec)\s*\(|\[\[')


def blank(text):
    """Spaces for text, its line ends kept: offsets stay those of the file."""
    return re.sub(r'[^\n]', ' ', text)


def split_code(text):
    """(code, scope code), both with the offsets of text: the text with its
    comments blanked and each literal made "", the first keeping the words
    of the preprocessor lines that may name code (a macro's body, a
    condition), the second without any directive, so that its braces are
    the code's own."""
    def literal(m):
        value = m.group(0)
        return blank(value) if value.startswith('/') else '""' + blank(value[2:])
    code = COMMENT_OR_LITERAL.sub(literal, text)

    def directive(m):
        return blank(m.group(0)) if m.group(1) in WORDLESS else m.group(0)
    code = DIRECTIVE.sub(directive, code)
    return code, DIRECTIVE.sub(lambda m: blank(m.group(0)), code)


def without_attributes(text):
    """text with its attributes (`__attribute__((...))`, `alignas(...)`,
    `[[...]]`) blanked."""
    while True:
        m = ATTRIBUTE_WORD.search(text)
        if not m:
            return text
        close, depth = (']', 2) if m.group(0) == '[[' else (')', 1)
        opening = '[' if close == ']' else '('
        end = m.end()
        while end < len(text) and depth:
            depth += {opening: 1, close: -1}.get(text[end], 0)
            end += 1
        text = text[:m.start()] + blank(text[m.start():end]) + text[end:]


def head_tokens(text):
    return HEAD_TOKEN.findall(without_attributes(text))


def strip_head(words):
    """The words of a statement after what may stand before its class key
    (template heads, typedef, friend, ...), and whether it was a typedef."""
    i, n, typedef = 0, len(words), False
    while i < n:
        w = words[i]
        if w == 'template' and i + 1 < n and words[i + 1] == '<':
            depth, i = 0, i + 1
            while i < n:
                depth += {'<': 1, '>': -1}.get(words[i], 0)
                i += 1
                if depth == 0:
                    break
        elif w in ('typedef', 'friend', 'export', 'inline', 'static', 'constexpr'):
            typedef = typedef or w == 'typedef'
            i += 1
        else:
            break
    return words[i:], typedef


def class_head(text):
    """What the statement text before a "{" opens: (True, name, typedef) for
    a class definition (name None for an unnamed, qualified or specialised
    class), (False, None, False) for anything else."""
    words, typedef = strip_head(head_tokens(text))
    if not words or words[0] not in CLASS_KEYS:
        return False, None, False
    name = None
    for i in range(1, len(words)):
        w = words[i]
        if w in (':', 'final'):
            break
        if w == '<':
            return True, None, typedef
        if NAME.fullmatch(w):
            name = None if words[i - 1] == '::' else w
        elif w != '::':
            # A "*", a "(", ...: a function that returns the class or a
            # variable of it, whose body or initialiser follows.
            return False, None, False
    return True, name, typedef


def namespace_classes(code):
    """(name, offset) of each class that the scope code defines at namespace
    scope, and of each name that a typedef of such a definition gives."""
    return namespace_names(code)[0]


def alias_names(stmt):
    """The names that a typedef or using statement gives to a type of the
    file's own: none for any other statement, for a typedef of a function or
    a function pointer, and for a name given to a type of the same name
    (`typedef struct Name Name;` declares the other one)."""
    words, typedef = strip_head(head_tokens(stmt))
    if words[:1] == ['using'] and len(words) > 2 and NAME.fullmatch(words[1]) and words[2] == '=':
        return [] if words[1] in words[3:] else [words[1]]
    if not typedef or '(' in words:
        return []
    declarators, depth, current = [], 0, []
    for w in words:
        depth += {'<': 1, '>': -1}.get(w, 0)
        if w == ',' and depth == 0:
            declarators.append(current)
            current = []
        else:
            current.append(w)
    declarators.append(current)
    names, type_words = [], None
    for d in declarators:
        while d and d[-1] == ']' and '[' in d:
            d = d[:len(d) - 1 - d[::-1].index('[')]  # an array's bounds
        if type_words is None:
            type_words = d[:-1]  # what the first declarator's type names
        if d and NAME.fullmatch(d[-1]) and d[-1] not in type_words:
            names.append(d[-1])
    return names


def namespace_names(code):
    """(classes, aliases): namespace_classes, and the names that the other
    typedef and using statements at namespace scope give (a file's own
    name for a class, whatever a higher floor calls its own)."""
    found, aliases = [], set()
    stack = []  # each open brace: (kind, whether it opened at namespace scope)
    start = 0
    typedef_from = None  # where the names after a typedef'd class's "}" begin
    for m in STATEMENT_END.finditer(code):
        mark, at = m.group(0), m.start()
        stmt = code[start:at]
        if mark == '{':
            at_namespace = all(k == 'ns' for k, _ in stack)
            words = NAME.findall(stmt)
            if 'namespace' in words or re.match(r'\s*extern\s*""\s*$', stmt):
                kind = 'ns'
            elif at_namespace and any(k in words for k in CLASS_KEYS):
                is_class, name, typedef = class_head(stmt)
                kind = ('typedef' if typedef else 'class') if is_class else 'other'
                if name:
                    found.append((name, start + _name_offset(stmt, name)))
            else:
                kind = 'other'
            stack.append((kind, at_namespace))
            typedef_from = None
        elif mark == '}':
            kind, at_namespace = stack.pop() if stack else ('other', False)
            typedef_from = m.end() if kind == 'typedef' and at_namespace else None
        else:
            if typedef_from is not None:
                names = code[typedef_from:at]
                for n in NAME.finditer(without_attributes(names)):
                    found.append((n.group(0), typedef_from + n.start()))
            elif all(k == 'ns' for k, _ in stack):
                aliases.update(alias_names(stmt))
            typedef_from = None
        start = m.end()
    return found, aliases


def _name_offset(stmt, name):
    """The offset in stmt of the class name, the last time it stands as a
    whole word before the bases or the brace."""
    head = re.split(r'(?<!:):(?!:)', without_attributes(stmt), maxsplit=1)[0]
    offsets = [m.start() for m in re.finditer(r'\b' + re.escape(name) + r'\b', head)]
    return offsets[-1] if offsets else 0


def begins_statement(code, at):
    """Whether what stands at offset at begins a statement, perhaps after
    friend: the code before it ends a statement, opens or closes a brace,
    ends a label or a template head, or is empty."""
    i = at - 1
    while i >= 0 and code[i].isspace():
        i -= 1
    if code[max(0, i - 5):i + 1] == 'friend' and (i < 6 or not (code[i - 6].isalnum() or code[i - 6] == '_')):
        i -= 6
        while i >= 0 and code[i].isspace():
            i -= 1
    return i < 0 or code[i] in ';{}:>'


class Tree:
    def __init__(self, root, floors):
        self.root, self.floors = root, floors
        self.files = [p for p in tree_files(root, CODE_SUFFIXES) if self.floor(p) is not None]
        self.code, self.scope, self.forwards, self.newlines = {}, {}, {}, {}
        # name -> {folder: (path, line) of its first definition there}
        self.classes = collections.defaultdict(dict)
        aliases = collections.defaultdict(set)  # name -> the folders that alias it
        for path in self.files:
            with open(os.path.join(root, path), encoding='utf-8', errors='replace') as f:
                code, scope = split_code(f.read())
            self.code[path], self.scope[path] = code, scope
            self.newlines[path] = [m.start() for m in re.finditer('\n', code)]
            self.forwards[path] = {m.start(1): m.group(1) for m in FORWARD.finditer(scope)
                                   if begins_statement(scope, m.start())}
            if path.endswith(HEADER_SUFFIXES) and not in_test_folder(path):
                folder = self.folder(path)
                classes, own = namespace_names(scope)
                for name, offset in classes:
                    self.classes[name].setdefault(folder, (path, self.line(path, offset)))
                for name in own:
                    aliases[name].add(folder)
        # name -> (its lowest floor, the folders there)
        self.lowest = {}
        for name, defined in self.classes.items():
            # A folder that gives the name to a type of its own declares it too.
            folders = set(defined) | aliases.get(name, set())
            low = min(self.floors[f] for f in folders)
            self.lowest[name] = (low, tuple(sorted(f for f in folders if self.floors[f] == low)))

    def folder(self, path):
        return folder_of(self.floors, path)

    def floor(self, path):
        folder = self.folder(path)
        return None if folder is None else self.floors[folder]

    def line(self, path, offset):
        return bisect.bisect_left(self.newlines[path], offset) + 1

    def findings(self):
        """(path, line, word, name, folder, floor, upper folders, upper
        floor), sorted: each forward declaration of a class only higher
        floors declare, and each other line that names one (unless the file
        defines a class of that name itself)."""
        above = collections.defaultdict(set)  # floor -> the names declared only above it
        for name, (low, _) in self.lowest.items():
            for floor in set(self.floors.values()) - {None}:
                if low > floor:
                    above[floor].add(name)
        found = set()
        for path in self.files:
            folder, floor = self.folder(path), self.floor(path)
            code = self.code[path]
            names = set(NAME.findall(code)) & above[floor]
            if names:
                # A class of the file's own of the same name is not the upper one.
                classes, own = namespace_names(self.scope[path])
                names -= {name for name, _ in classes} | own
            if not names:
                continue
            pattern = re.compile(r'\b(?:' + '|'.join(map(re.escape, sorted(names))) + r')\b')
            declared = {}
            for offset, name in self.forwards[path].items():
                if name in names:
                    declared[offset] = name
            declared_lines = {(self.line(path, o), n) for o, n in declared.items()}
            for m in pattern.finditer(code):
                name = m.group(0)
                line = self.line(path, m.start())
                low, uppers = self.lowest[name]
                if m.start() in declared:
                    word = 'forward-declares'
                elif (line, name) in declared_lines:
                    continue
                else:
                    word = 'uses'
                found.add((path, line, word, name, folder, floor, uppers, low))
        return sorted(found, key=lambda f: (f[0], f[1], f[3], f[2]))


def describe(finding, pending):
    path, line, word, name, folder, floor, uppers, upper = finding
    where = ', '.join(f'{u}/' for u in uppers)
    text = f'{path}:{line}: {word} {name} ({folder}/ {floor} → {where} {upper})'
    return text + ' (pending)' if pending else text


def read_list(path, with_reason=False):
    """{(file, class name): line number} of a list: one "file Name" a line
    (a list of findings still being mended), or with with_reason one
    "header Name reason" a line (the classes of higher floors that a lower
    floor's interface names by design, the reason required); "#" comments
    and blank lines aside."""
    form = 'header ClassName reason' if with_reason else 'file ClassName'
    entries = {}
    try:
        with open(path, encoding='utf-8') as f:
            lines = f.read().splitlines()
    except OSError as e:
        raise InputError(f'cannot read {path}: {e.strerror}')
    for n, text in enumerate(lines, 1):
        words = text.split('#', 1)[0].split()
        if not words:
            continue
        if with_reason:
            fits = len(words) >= 3 and words[0].endswith(HEADER_SUFFIXES)
        else:
            fits = len(words) == 2
        if not fits or not NAME.fullmatch(words[1]):
            raise InputError(f'{path}:{n}: expected "{form}", found "{text.strip()}"')
        entries.setdefault((words[0], words[1]), n)
    return entries


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(
        description='Find forward declarations and uses of classes of higher floors.')
    parser.add_argument('--root', default=os.path.dirname(here), help='the source tree')
    parser.add_argument('--readme', help='the README with the folder table (default ROOT/README.md)')
    parser.add_argument('--only', default='', help='report only files under this path')
    parser.add_argument('--pending', action='append', default=[], metavar='PREFIX',
                        help='findings under this path are printed but do not fail (repeatable)')
    parser.add_argument('--pending-list', metavar='FILE',
                        help='findings of a file and class this list names ("file Name" a line) '
                             'are printed but do not fail; a line nothing matches fails')
    parser.add_argument('--allowed-list', metavar='FILE',
                        help='findings of a header and class this list names ("header Name reason" a '
                             'line) are neither printed nor failed; a line nothing matches fails')
    parser.add_argument('--fail', action='store_true',
                        help='exit with status 1 when a finding is not pending or a list line is stale')
    args = parser.parse_args(argv)
    root = os.path.abspath(args.root)
    try:
        floors = read_floors(args.readme or os.path.join(root, 'README.md'))
        listed = read_list(args.pending_list) if args.pending_list else {}
        allowed = read_list(args.allowed_list, with_reason=True) if args.allowed_list else {}
    except InputError as e:
        print(f'check_class_floors: {e}', file=sys.stderr)
        return 2
    tree = Tree(root, floors)
    found = [f for f in tree.findings() if f[0].startswith(args.only)]
    allowed_found = {(f[0], f[3]) for f in found if (f[0], f[3]) in allowed}
    n_allowed = sum((f[0], f[3]) in allowed for f in found)
    found = [f for f in found if (f[0], f[3]) not in allowed]
    failing = 0
    for f in found:
        pending = (f[0], f[3]) in listed or any(f[0].startswith(p) for p in args.pending)
        failing += not pending
        print(describe(f, pending))
    # A line of the list that no finding matches any more: its mend landed.
    matched = {(f[0], f[3]) for f in found}
    stale = sorted((n, entry) for entry, n in listed.items()
                   if entry not in matched and entry[0].startswith(args.only))
    for n, (path, name) in stale:
        print(f'{args.pending_list}:{n}: stale: {path} names no {name} of a higher floor now '
              '(remove the line)')
    stale_allowed = sorted((n, entry) for entry, n in allowed.items()
                           if entry not in allowed_found and entry[0].startswith(args.only))
    for n, (path, name) in stale_allowed:
        print(f'{args.allowed_list}:{n}: stale: {path} names no {name} of a higher floor now '
              '(remove the line)')
    words = collections.Counter(f[2] for f in found)
    summary = ', '.join(f'{n} {w}' for w, n in sorted(words.items())) or 'none'
    files = len({f[0] for f in found})
    line = f'check_class_floors: {len(found)} findings ({summary}) in {files} of {len(tree.files)} files'
    if args.pending or listed:
        sources = args.pending + ([args.pending_list] if args.pending_list else [])
        line += f', {len(found) - failing} of them pending ({", ".join(sources)})'
    if allowed:
        line += f', {n_allowed} more allowed ({args.allowed_list})'
    if stale or stale_allowed:
        line += f', {len(stale) + len(stale_allowed)} stale lines'
    print(line)
    return 1 if args.fail and (failing or stale or stale_allowed) else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
