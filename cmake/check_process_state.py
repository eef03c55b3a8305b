#!/usr/bin/python3
"""Holds the tree's process-wide state to its folders' READMEs and to the
floors: what a lower floor needs from above comes in through the object
that uses it, not through a slot that a higher floor fills.

  cmake/check_process_state.py [--fail] [--only PREFIX] [--root DIR]

It finds, in library and program code (test, fuzz and bench folders aside):
- a setter from above: a free or static function of a folder's headers whose
  name says it sets, registers or installs something (Set..., ..._set_...,
  Register..., Install...) and which takes a function, a maker, a table or
  an interface, called from a folder of a higher floor; and a variable of a
  folder's headers that a higher floor's code assigns;
- a header with a side effect at static initialisation: a variable defined
  at namespace scope whose initialiser assigns, or calls a setter;
- a class that two folders define by the same namespace-qualified name
  (`aqe::CResample` and the global `CResample` are two names; at namespace
  scope, in headers or outside an unnamed namespace of a source);
- process-wide state that its folder's README does not list: each mutable
  variable at namespace scope (whatever its linkage) and each static data
  member must be named, as `name`, in the README's "Process-wide state"
  section.
A setter from above or a variable a higher floor assigns passes when the
lower folder's README lists it there too, with the reason a process-wide
slot is needed (a C entry point without a context, say). See cmake/README.md.
"""

import argparse
import collections
import os
import re
import sys

from check_class_floors import (CLASS_KEYS, HEADER_SUFFIXES, STATEMENT_END, class_head,
                                split_code, without_attributes)
from check_layers import CODE_SUFFIXES, InputError, folder_of, in_test_folder, read_floors, tree_files

SECTION = 'Process-wide state'
NAME = re.compile(r'[A-Za-z_]\w*')
TOKEN = re.compile(r'[A-Za-z_]\w*|::|->|==|!=|<=|>=|&&|\|\||\+=|-=|\|=|&=|\S')
# A name that says the function sets, registers or installs something.
SETTER_NAME = re.compile(r'(?:^|(?<=[A-Za-z0-9_]))(?:Set|Register|Install)(?=[A-Z_]|$)'
                         r'|(?:^|_)(?:set|register|install)_', re.X)
# A parameter that carries a function, a maker, a table or an interface.
CALLABLE_PARAM = re.compile(
    r'\(\s*\*|\bstd\s*::\s*function\b'
    r'|\b(?:PFN\w*|PF\w*|\w*(?:Fn|Func|Proc|Callback|Hook|Hooks|Maker|Table|Source|Drawer|Accessor'
    r'|Renderer|Sink|Handler|Blit|Wait|Tick))\b'
    r'|\bI[A-Z]\w*\s*[*&]')
ASSIGNMENT = re.compile(r'(?<![=!<>+\-*/%&|^\[])=(?![=])')
# Words that may stand in a variable's declaration before its type.
SPECIFIERS = {'static', 'extern', 'inline', 'const', 'constexpr', 'thread_local', 'volatile',
              'mutable', 'unsigned', 'signed', 'constinit', '__thread'}
NOT_A_DECLARATION = {'typedef', 'using', 'template', 'friend', 'static_assert', 'namespace',
                     'enum', 'return', 'public', 'private', 'protected', 'case', 'default', 'goto',
                     'operator', 'extern_template', 'concept', 'requires'}


class Statement(collections.namedtuple('Statement', 'text start mark scope follows space',
                                       defaults=(None, ''))):
    """A statement of a file's scope code: its text (before its ";" or
    "{"), the offset where it starts, the mark that ends it, the scope it
    stands in: 'ns' (namespace scope), 'anon' (inside an unnamed
    namespace), 'class' (a class body) or 'other'; for the statement that
    ends right after a class's or a typedef's body (`} *PNAME;`), the text
    that opened the body (`typedef struct tagName`), else None; and the
    named namespaces it stands in, outermost first (`a::b`, '' for the
    global namespace)."""


def namespace_name(head):
    """The name a namespace's head gives (`namespace a::inline b` gives
    `a::b`, an inline namespace its own name), '' for an unnamed namespace
    or an `extern "C"` block."""
    m = re.search(r'\bnamespace\b([^{]*)$', head)
    words = NAME.findall(without_attributes(m.group(1))) if m else []
    return '::'.join(w for w in words if w != 'inline')


def statements(scope_code):
    """Every statement of the scope code that ends with ";" or opens a
    brace, with the scope it stands in; an initialiser's braces are the
    statement's own (`int a[] = {1, 2};` is one statement)."""
    stack = []  # the open braces: (kind, the statement they belong to, the namespace inside)
    start = 0
    out = []
    pending = None  # a statement whose initialiser braces are open
    closed = None  # the text that opened the body a "}" just closed

    def scope():
        kinds = [k for k, _, _ in stack]
        if not kinds or all(k in ('ns', 'anon') for k in kinds):
            return 'anon' if 'anon' in kinds else 'ns'
        return 'class' if kinds[-1] == 'class' else 'other'

    def space():
        return stack[-1][2] if stack else ''

    for m in STATEMENT_END.finditer(scope_code):
        mark, at = m.group(0), m.start()
        text = scope_code[start:at]
        if pending is not None:
            if mark == '{':
                stack.append(('init', None, space()))
            elif mark == '}':
                stack.pop()
            elif not any(k == 'init' for k, _, _ in stack):
                start_of, where, follows, outer = pending
                out.append(Statement(scope_code[start_of:at], start_of, ';', where, follows, outer))
                pending = None
                start = m.end()
            continue
        if mark == '{':
            here, outer = scope(), space()
            inner = outer
            words = NAME.findall(text)
            if 'namespace' in words:
                kind = 'anon' if re.search(r'\bnamespace\s*$', text) else 'ns'
                inner = '::'.join(n for n in (outer, namespace_name(text)) if n)
            elif re.match(r'\s*extern\s*""\s*$', text):
                kind = 'ns'
            elif here in ('ns', 'anon', 'class') and any(k in words for k in CLASS_KEYS) \
                    and class_head(text)[0]:
                kind = 'class'
            elif here in ('ns', 'anon', 'class') and _initialiser_brace(text):
                pending = (start, here, closed, outer)
                stack.append(('init', None, outer))
                closed = None
                continue
            else:
                kind = 'other'
            out.append(Statement(text, start, '{', here, space=outer))
            stack.append((kind, text, inner))
            start = m.end()
        elif mark == '}':
            kind, head, _ = stack.pop() if stack else (None, None, '')
            # Only a class's or a typedef's body may have declarators after it.
            closed = head if kind == 'class' or head and 'typedef' in tokens(head) else None
            start = m.end()
            continue
        else:
            out.append(Statement(text, start, ';', scope(), closed, space()))
            start = m.end()
        closed = None
    return out


ACCESS = ('public', 'private', 'protected')


def tokens(text):
    """The statement's tokens, without the access labels before it (a
    class body's `private: static int s_n;` is one statement)."""
    words = TOKEN.findall(without_attributes(text))
    while len(words) >= 2 and words[0] in ACCESS and words[1] == ':':
        words = words[2:]
    return words


def _initialiser_brace(text):
    """Whether a "{" after text opens an initialiser: text declares a
    variable (`T name`, `T name[]`, `T name =`) rather than a function, a
    class or a block."""
    words = tokens(text)
    if not words or words[0] in NOT_A_DECLARATION or words[0] in ('if', 'for', 'while',
                                                                   'switch', 'do', 'else', 'try'):
        return False
    if words[-1] == '=':
        return True
    if ')' in words:
        return False
    return bool(NAME.fullmatch(words[-1])) and len(words) >= 2 or words[-1] == ']'


def variable(stmt):
    """(name, mutable, linkage, initialiser) when the statement declares a
    variable at namespace scope or a static data member, else None;
    linkage is 'internal', 'extern' (a declaration), 'inline' or
    'external'."""
    if stmt.mark != ';':
        return None  # a class, a namespace, a function's body or a block
    words = tokens(stmt.text)
    if not words or words[0] in NOT_A_DECLARATION or 'operator' in words:
        return None
    if words[0] in CLASS_KEYS and len(words) <= 2:
        return None  # a forward declaration
    if stmt.follows is not None:
        if 'typedef' in tokens(stmt.follows):
            return None  # `typedef struct {...} NAME, *PNAME;` names types
        if words[0] not in ('=', '(', '[') and NAME.fullmatch(words[0]) or words[0] in ('*', '&'):
            # `struct {...} g_name;`: the body is the variable's type.
            words = ['struct'] + words
    if words[0] == 'extern' and len(words) > 1 and words[1] == '""':
        words = words[2:]
    if stmt.scope == 'class':
        if 'static' not in words:
            return None
    elif stmt.scope not in ('ns', 'anon'):
        return None
    head = words[:words.index('=')] if '=' in words else words
    init = ''
    if '=' in words:
        init = stmt.text[stmt.text.index('=') + 1:]
    elif '{' in head:
        init = stmt.text[stmt.text.index('{'):]
        head = head[:head.index('{')]
    name = None
    for i, w in enumerate(head):
        if w == '(':
            if head[i + 1:i + 2] in (['*'], ['&']) and NAME.fullmatch(''.join(head[i + 2:i + 3])) \
                    and head[i + 3:i + 4] == [')'] and head[i + 4:i + 5] in (['('], ['[']):
                name = head[i + 2]  # a pointer to a function or an array
                break
            if i >= 2 and NAME.fullmatch(head[i - 1]) and _arguments(head[i + 1:]):
                head = head[:i]  # `T name("text", 4);` constructs a variable
                break
            return None  # a function
    if name is None:
        while head and head[-1] == ']' and '[' in head:
            head = head[:len(head) - 1 - head[::-1].index('[')]
        if len(head) < 2 or not NAME.fullmatch(head[-1]) or head[-1] in SPECIFIERS:
            return None
        type_words = [w for w in head[:-1] if w not in SPECIFIERS or w in ('unsigned', 'signed')]
        if not type_words or type_words[-1] in ('::', ',', '.'):
            return None
        name = head[-1]
    stars = [i for i, w in enumerate(head) if w in ('*', '&')]
    const_at = [i for i, w in enumerate(head) if w in ('const', 'constexpr')]
    if 'constexpr' in head:
        mutable = False
    elif const_at:
        mutable = bool(stars) and max(const_at) < max(stars)
    else:
        mutable = True
    if '&' in head and not any(w == '*' for w in head):
        # A reference is never reseated: only a const before it, outside a
        # template's arguments (`const T&`, `T const&`, `const T (&name)[N]`),
        # says what it names cannot change.
        depth, const_before = 0, False
        for w in head[:head.index('&')]:
            depth += {'<': 1, '>': -1}.get(w, 0)
            const_before = const_before or depth == 0 and w in ('const', 'constexpr')
        mutable = not const_before
    if stmt.scope == 'class':
        linkage = 'member'
    elif 'extern' in head:
        linkage = 'extern'
    elif stmt.scope == 'anon' or 'static' in head or (not mutable and 'inline' not in head):
        linkage = 'internal'
    elif 'inline' in head:
        linkage = 'inline'
    else:
        linkage = 'external'
    return name, mutable, linkage, init


def declarators(stmt):
    """The statement as one statement per declarator: `int a, *b = 0;`
    stands for `int a` and `int *b = 0`, each with the offset that keeps its
    name's line; any other statement as it is."""
    text = stmt.text
    cuts, depth, angle = [], 0, 0
    for i, c in enumerate(text):
        if c in '([{':
            depth += 1
        elif c in ')]}':
            depth -= 1
        elif c == '<' and depth == 0 and '=' not in text[:i]:
            angle += 1
        elif c == '>' and depth == 0 and angle:
            angle -= 1
        elif c == ',' and depth == 0 and angle == 0:
            cuts.append(i)
    if not cuts:
        return [stmt]
    first = stmt._replace(text=text[:cuts[0]])
    v = variable(first)
    if not v:
        return [stmt]
    m = re.search(r'[*&\s]*\b' + re.escape(v[0]) + r'\b', first.text)
    prefix = first.text[:m.start()] if m else ''
    out = [first]
    for at, end in zip(cuts, cuts[1:] + [len(text)]):
        piece = text[at + 1:end]
        out.append(stmt._replace(text=prefix + piece, start=stmt.start + at + 1 - len(prefix)))
    return out


def _arguments(words):
    """Whether the words after a "(" are a constructor's arguments rather
    than a function's parameters: a literal or an address stands among them
    outside nested brackets, where a parameter has only its type and name
    (a default value follows an "=")."""
    depth = 0
    for i, w in enumerate(words):
        if w in ('(', '[', '<'):
            depth += 1
        elif w in (')', ']', '>'):
            if depth == 0:
                return False
            depth -= 1
        elif depth == 0:
            if w == '=':
                return False
            if w == '"' or w in ('nullptr', 'true', 'false') or w.isdigit():
                return True
            if w == '&' and (i == 0 or words[i - 1] == ','):
                return True
    return False


def function(stmt):
    """(name, parameters, static) when the statement declares or defines a
    function at namespace scope or in a class body, else None."""
    if stmt.scope not in ('ns', 'anon', 'class'):
        return None
    words = tokens(stmt.text)
    if not words or words[0] in NOT_A_DECLARATION or '(' not in words:
        return None
    i = words.index('(')
    if i == 0 or not NAME.fullmatch(words[i - 1]) or (i + 1 < len(words) and words[i + 1] == '*'):
        return None
    if '=' in words[:i]:
        return None
    text = without_attributes(stmt.text)
    open_at = text.find('(')
    depth, end = 0, open_at
    for end in range(open_at, len(text)):
        depth += {'(': 1, ')': -1}.get(text[end], 0)
        if depth == 0:
            break
    return words[i - 1], text[open_at + 1:end], 'static' in words[:i] or stmt.scope != 'class'


class Source:
    def __init__(self, root, path):
        self.path = path
        with open(os.path.join(root, path), encoding='utf-8', errors='replace') as f:
            self.code, self.scope = split_code(f.read())
        self.newlines = [m.start() for m in re.finditer('\n', self.code)]
        self.statements = [d for stmt in statements(self.scope) for d in declarators(stmt)]

    def line(self, offset):
        lo, hi = 0, len(self.newlines)
        while lo < hi:
            mid = (lo + hi) // 2
            if self.newlines[mid] < offset:
                lo = mid + 1
            else:
                hi = mid
        return lo + 1

    def at(self, stmt, name):
        """The line of name in the statement (its first whole word)."""
        m = re.search(r'\b' + re.escape(name) + r'\b', stmt.text)
        return self.line(stmt.start + (m.start() if m else 0))

    @property
    def header(self):
        return self.path.endswith(HEADER_SUFFIXES)


def readme_listed(root, folder):
    """The names a folder's README lists, as `name`, in its process-wide
    state section; None when it has no README."""
    path = os.path.join(root, folder, 'README.md')
    try:
        with open(path, encoding='utf-8') as f:
            lines = f.read().splitlines()
    except OSError:
        return None
    names, inside = set(), False
    for line in lines:
        if line.startswith('## '):
            inside = line[3:].strip() == SECTION
            continue
        if inside:
            for span in re.findall(r'`([^`]+)`', line):
                # `Class::member`, `name()` and `name[]` name the member or variable too.
                for word in NAME.findall(span):
                    names.add(word)
    return names


class Tree:
    def __init__(self, root, floors):
        self.root, self.floors = root, floors
        self.sources = {}
        for path in tree_files(root, CODE_SUFFIXES):
            folder = folder_of(floors, path)
            if folder is None or floors[folder] is None or in_test_folder(path):
                continue
            self.sources[path] = Source(root, path)
        self.listed = {}

    def folder(self, path):
        return folder_of(self.floors, path)

    def floor(self, path):
        return self.floors[self.folder(path)]

    def listed_in(self, folder):
        if folder not in self.listed:
            self.listed[folder] = readme_listed(self.root, folder)
        return self.listed[folder] or set()

    def findings(self):
        found = []
        found += self.setters_from_above()
        found += self.header_side_effects()
        found += self.classes_in_two_folders()
        found += self.unlisted_state()
        return sorted(set(found))

    # -- setters and slots that a higher floor fills --

    def slots(self):
        """(name, qualified, path, line, what) of each setter and each
        mutable variable that a folder's headers declare."""
        out = []
        for path, src in self.sources.items():
            if not src.header:
                continue
            classes = []  # the class each statement in a class body belongs to
            for stmt in src.statements:
                f = function(stmt)
                if f:
                    name, params, static = f
                    if static and SETTER_NAME.search(name) and CALLABLE_PARAM.search(params):
                        owner = _owner(src, stmt) if stmt.scope == 'class' else None
                        out.append((name, owner, path, src.at(stmt, name), 'setter'))
                    continue
                v = variable(stmt)
                if v and v[1] and v[2] in ('extern', 'inline', 'external', 'member'):
                    owner = _owner(src, stmt) if stmt.scope == 'class' else None
                    out.append((v[0], owner, path, src.at(stmt, v[0]), 'variable'))
        return out

    def setters_from_above(self):
        found = []
        slots = self.slots()
        if not slots:
            return found
        by_name = collections.defaultdict(list)
        for slot in slots:
            by_name[slot[0]].append(slot)
        pattern = re.compile(r'\b(' + '|'.join(map(re.escape, sorted(by_name))) + r')\b')
        own = self.functions_by_folder()
        for path, src in self.sources.items():
            floor = self.floor(path)
            for m in pattern.finditer(src.code):
                for name, owner, where, line, what in by_name[m.group(1)]:
                    low_folder = self.folder(where)
                    if self.floors[low_folder] >= floor:
                        continue
                    before = src.code[max(0, m.start() - 200):m.start()]
                    after = src.code[m.end():m.end() + 200]
                    if not owner and m.group(1) in own[self.folder(path)]:
                        continue  # the caller's folder has a function of that name itself
                    if owner and not re.search(r'\b' + re.escape(owner) + r'\s*::\s*$', before):
                        continue
                    if what == 'setter' and not re.match(r'\s*\(', after):
                        continue
                    if what == 'variable' and not re.match(r'\s*=(?!=)', after):
                        continue
                    if name in self.listed_in(low_folder):
                        continue
                    shown = f'{owner}::{name}' if owner else name
                    verb = 'calls' if what == 'setter' else 'assigns'
                    found.append((path, src.line(m.start()),
                                  f'{verb} {shown} ({low_folder}/ {self.floors[low_folder]}, '
                                  f'{where}:{line}) from floor {floor}, and {low_folder}/README.md '
                                  f'does not list it under "{SECTION}"'))
        return found

    def functions_by_folder(self):
        """Folder -> the names of the free functions its code declares."""
        names = collections.defaultdict(set)
        for path, src in self.sources.items():
            for stmt in src.statements:
                f = function(stmt) if stmt.scope in ('ns', 'anon') else None
                if f:
                    names[self.folder(path)].add(f[0])
        return names

    # -- headers with side effects at static initialisation --

    def header_side_effects(self):
        found = []
        for path, src in self.sources.items():
            if not src.header:
                continue
            for stmt in src.statements:
                if stmt.scope not in ('ns', 'anon'):
                    continue
                v = variable(stmt)
                if not v or v[2] == 'extern' or not v[3].strip():
                    continue
                init = v[3]
                calls = [m.group(1) for m in re.finditer(r'\b([A-Za-z_]\w*)\s*\(', init)]
                if ASSIGNMENT.search(_without_lambdas(init)) or any(SETTER_NAME.search(c) for c in calls):
                    found.append((path, src.at(stmt, v[0]),
                                  f'{v[0]} is initialised with a side effect (an assignment or a '
                                  'setter\'s call) in a header: every unit that includes it runs it'))
        return found

    # -- class names that two folders define --

    def classes_in_two_folders(self):
        # The namespace-qualified name (`aqe::CResample`, or `CResample` in the
        # global namespace) -> {folder: (path, line)}: the same name in two
        # namespaces is two classes, which the linker keeps apart.
        defined = collections.defaultdict(dict)
        for path, src in self.sources.items():
            for stmt in src.statements:
                if stmt.mark != '{' or stmt.scope != 'ns':
                    continue
                words = NAME.findall(stmt.text)
                if not any(k in words for k in CLASS_KEYS):
                    continue
                is_class, name, _ = class_head(stmt.text)
                if is_class and name:
                    qualified = f'{stmt.space}::{name}' if stmt.space else name
                    defined[qualified].setdefault(self.folder(path), (path, src.at(stmt, name)))
        found = []
        for name, folders in defined.items():
            if len(folders) < 2:
                continue
            places = sorted(folders.values())
            for path, line in places:
                others = ', '.join(f'{p}:{n}' for p, n in places if p != path)
                found.append((path, line, f'defines class {name}, which {others} defines too'))
        return found

    # -- process-wide state each folder's README lists --

    def unlisted_state(self):
        found = []
        for path, src in self.sources.items():
            folder = self.folder(path)
            listed = self.listed_in(folder)
            for stmt in src.statements:
                v = variable(stmt)
                if not v or not v[1] or v[0] in listed:
                    continue
                if v[2] == 'extern' and not src.header:
                    continue
                # A static member defined out of its class is told at its declaration.
                words = tokens(stmt.text)
                if v[0] in words and words[max(0, words.index(v[0]) - 1)] == '::':
                    continue
                readme = f'{folder}/README.md'
                found.append((path, src.at(stmt, v[0]),
                              f'keeps process-wide state {v[0]}, which {readme} does not list '
                              f'under "{SECTION}"'))
        return found


def _owner(src, stmt):
    """The name of the class whose body holds the statement."""
    depth, i = 0, stmt.start
    code = src.scope
    while i > 0:
        i -= 1
        c = code[i]
        if c == '}':
            depth += 1
        elif c == '{':
            if depth == 0:
                j = i
                while j > 0 and code[j - 1] not in ';{}':
                    j -= 1
                is_class, name, _ = class_head(code[j:i])
                return name if is_class else None
            depth -= 1
    return None


def _without_lambdas(text):
    """text with lambda captures blanked, whose "=" is no assignment."""
    return re.sub(r'\[[^\]]*\]', ' ', text)


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(
        description='Hold process-wide state to the folder READMEs and to the floors.')
    parser.add_argument('--root', default=os.path.dirname(here), help='the source tree')
    parser.add_argument('--only', default='', help='report only files under this path')
    parser.add_argument('--fail', action='store_true', help='exit with status 1 on a finding')
    args = parser.parse_args(argv)
    root = os.path.abspath(args.root)
    try:
        floors = read_floors(os.path.join(root, 'README.md'))
    except InputError as e:
        print(f'check_process_state: {e}', file=sys.stderr)
        return 2
    tree = Tree(root, floors)
    found = [f for f in tree.findings() if f[0].startswith(args.only)]
    for path, line, what in found:
        print(f'{path}:{line}: {what}')
    print(f'check_process_state: {len(found)} findings in {len({f[0] for f in found})} of '
          f'{len(tree.sources)} files')
    return 1 if args.fail and found else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
