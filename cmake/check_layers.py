#!/usr/bin/python3
"""Holds every include of the tree against the libraries its file's target
links and against the floors of the folder table in the top README, and
every library's links against its includes and those floors.

  cmake/check_layers.py [--build build/test] [--pairs] [--only PREFIX]

See cmake/README.md for the rules, the floor column and the output.
"""

import argparse
import collections
import os
import re
import sys

SOURCE_SUFFIXES = ('.c', '.cc', '.cpp', '.cxx')
CODE_SUFFIXES = SOURCE_SUFFIXES + ('.h', '.hh', '.hpp', '.inl', '.ipp')
TEST_FOLDERS = {'tests', 'fuzz', 'bench'}
INCLUDE = re.compile(r'^\s*#\s*include(?:_next)?\s*([<"])([^>"]+)[>"]')
MACRO_INCLUDE = re.compile(r'^\s*#\s*include(?:_next)?\s+([A-Za-z_][A-Za-z0-9_]*)')
DEFINE = re.compile(r'^\s*#\s*(?:define|cmakedefine)\s+([A-Za-z_][A-Za-z0-9_]*)', re.M)
NAME = re.compile(r'[A-Za-z0-9_.+-]+')
# A CMake file as tokens: comments, quoted arguments, parentheses, the rest.
CMAKE_TOKEN = re.compile(r'#[^\n]*|"(?:[^"\\]|\\.)*"|[()]|[^\s()"#]+')
TEMPLATE_SUFFIXES = ('.in',)


class InputError(Exception):
    pass


class Violation(collections.namedtuple('Violation', 'path line what a b kinds header')):
    """One finding: where (a file and its line, 0 for none), what it does
    (includes X, links X, ...), from which library to which, the words that
    say what is wrong; header is the included file of an include."""

    def __new__(cls, path, line, what, a, b, kinds, header=''):
        return super().__new__(cls, path, line, what, a, b, kinds, header)


def read_floors(readme):
    """Folder -> floor (None for "-") from the first table of readme whose
    header row has a "folder" and a "floor" column."""
    try:
        with open(readme, encoding='utf-8') as f:
            lines = f.read().splitlines()
    except OSError as e:
        raise InputError(f'{readme}: {e.strerror}')
    floors = {}
    columns = None
    for line in lines:
        if not line.lstrip().startswith('|'):
            if floors:
                break
            columns = None
            continue
        cells = [c.strip() for c in line.strip().strip('|').split('|')]
        if columns is None:
            names = [c.lower() for c in cells]
            columns = ((names.index('folder'), names.index('floor'))
                       if 'folder' in names and 'floor' in names else ())
            continue
        if not columns or not set(''.join(cells)) - set('-: '):
            continue
        folder_cell, floor_cell = cells[columns[0]], cells[columns[1]]
        quoted = re.search(r'`([^`]+)`', folder_cell)
        folder = (quoted.group(1) if quoted else folder_cell).strip('/')
        if floor_cell in ('', '-'):
            floors[folder] = None
        elif floor_cell.isdigit():
            floors[folder] = int(floor_cell)
        else:
            raise InputError(f'{readme}: the floor "{floor_cell}" of {folder}/ is no number')
    if not floors:
        raise InputError(f'{readme}: no table with a "folder" and a "floor" column')
    return floors


def relative(path, root):
    path = os.path.normpath(path)
    if path == root:
        return ''
    return path[len(root) + 1:] if path.startswith(root + os.sep) else None


def folder_of(floors, path):
    """The longest folder of the table that holds path, or None."""
    best = None
    for folder in floors:
        if path.startswith(folder + '/') and (best is None or len(folder) > len(best)):
            best = folder
    return best


def in_test_folder(path):
    return any(part in TEST_FOLDERS for part in path.split('/')[:-1])


class Target:
    def __init__(self, name, kind, role, directory):
        self.name, self.kind, self.role, self.dir = name, kind, role, directory
        self.links = set()    # what it links, directly
        self.loads = set()    # what it loads at run time (add_dependencies)
        self.carries = set()  # what it links whole into itself
        self.elsewhere = set()  # links that another folder's CMakeLists adds
        self.sources = []
        self.test = False


def read_targets(path, root):
    """The targets of layers.tsv with their links reduced to the tree's own
    targets and their sources to paths under root."""
    try:
        with open(path, encoding='utf-8') as f:
            rows = [line.rstrip('\n').split('\t') for line in f if line.strip()]
    except OSError as e:
        raise InputError(f'{path}: {e.strerror} (configure the build tree first)')
    targets, raw = {}, {}
    for row in rows:
        if len(row) != 7:
            raise InputError(f'{path}: a line of {len(row)} fields, not 7')
        name, kind, role, directory, links, loads, sources = row
        targets[name] = Target(name, kind, role, relative(directory, root) or '')
        raw[name] = [[x for x in v.split(';') if x] for v in (links, loads, sources)]
    for name, t in targets.items():
        links, loads, sources = raw[name]

        def names(item):
            if '$<' not in item and '::' in item:
                return set()
            return {n for n in NAME.findall(item) if n in targets and n != name}

        # CMake brackets the links that target_link_libraries adds from
        # another folder with "::@(<folder>)" and "::@".
        outside = False
        for item in links + [s for s in sources if '$<' in s]:
            if item.startswith('::@'):
                outside = item != '::@'
                continue
            t.links |= names(item)
            if outside:
                t.elsewhere |= names(item)
            if item.startswith('$<LINK_LIBRARY:WHOLE_ARCHIVE,'):
                t.carries |= names(item)
        for item in loads:
            t.loads |= names(item)
        t.sources = [p for p in (relative(s, root) for s in sources if '$<' not in s) if p]
        own = [p for p in t.sources if p.endswith(CODE_SUFFIXES)]
        t.test = t.role == 'test' or (bool(own) and all(in_test_folder(p) for p in own))
    return targets


def reachable(targets):
    """Target -> every target it reaches through links and loads. Static
    libraries may link in a circle, so each target's set is walked whole
    rather than built from sets still being filled."""
    reach = {}
    for name in targets:
        found = set()
        todo = [name]
        while todo:
            t = targets[todo.pop()]
            for dep in t.links | t.loads:
                if dep not in found:
                    found.add(dep)
                    todo.append(dep)
        reach[name] = found
    return reach


def tree_files(root, suffixes):
    for directory, subdirs, files in os.walk(root):
        here = relative(directory, root)
        subdirs[:] = sorted(d for d in subdirs
                            if not d.startswith('.') and not (here == '' and d == 'build'))
        for f in sorted(files):
            if f.endswith(suffixes):
                yield f'{here}/{f}' if here else f


def code_files(root):
    return tree_files(root, CODE_SUFFIXES)


def read_includes(root, path):
    """(line, included file) for every include that names a file of the
    tree, by its normalised path: from the root, or, quoted, beside the
    includer; and (line, macro) for every include of a macro."""
    found, macros = [], []
    with open(os.path.join(root, path), encoding='utf-8', errors='replace') as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if not m:
                m = MACRO_INCLUDE.match(line)
                if m:
                    macros.append((number, m.group(1)))
                continue
            name = m.group(2).strip()
            candidates = [os.path.normpath(name)]
            if m.group(1) == '"':
                candidates.append(os.path.normpath(os.path.join(os.path.dirname(path), name)))
            for c in candidates:
                if not c.startswith('..') and not os.path.isabs(c) \
                        and os.path.isfile(os.path.join(root, c)):
                    found.append((number, c))
                    break
    return found, macros


def read_cmake_commands(root):
    """(file, line, command, [(argument, line)]) for every command of the
    tree's CMake files, quotes taken off the arguments."""
    commands = []
    for path in tree_files(root, ('CMakeLists.txt', '.cmake')):
        with open(os.path.join(root, path), encoding='utf-8', errors='replace') as f:
            text = f.read()
        line, at = 1, 0
        command, args, depth = None, None, 0
        previous = None
        for m in CMAKE_TOKEN.finditer(text):
            line += text.count('\n', at, m.start())
            at = m.start()
            token = m.group(0)
            if token.startswith('#'):
                continue
            if args is None:
                if token == '(' and previous and re.fullmatch(r'[A-Za-z_][A-Za-z0-9_]*', previous[0]):
                    command, args, depth = previous, [], 1
                previous = (token, line)
                continue
            if token == '(':
                depth += 1
            elif token == ')':
                depth -= 1
                if depth == 0:
                    commands.append((path, command[1], command[0].lower(), args))
                    args, previous = None, None
                    continue
            else:
                args.append((token[1:-1] if token.startswith('"') else token, line))
    return commands


def tree_macros(root, names):
    """The names among names that the tree defines: a #define in its code or
    templates, or a compile definition with a value in its CMake files."""
    defined = set()
    if not names:
        return defined
    for path in tree_files(root, CODE_SUFFIXES + TEMPLATE_SUFFIXES):
        with open(os.path.join(root, path), encoding='utf-8', errors='replace') as f:
            defined |= set(DEFINE.findall(f.read())) & names
    for path in tree_files(root, ('CMakeLists.txt', '.cmake')):
        with open(os.path.join(root, path), encoding='utf-8', errors='replace') as f:
            text = f.read()
        defined |= {n for n in names
                    if re.search(r'(?<![A-Za-z0-9_])' + n + r'\s*=', text)}
    return defined


class Layers:
    def __init__(self, root, targets, floors):
        self.targets = targets
        self.floors = floors
        self.reach = reachable(targets)
        self.files = list(code_files(root))
        self.includes, self.macros = {}, {}
        for p in self.files:
            self.includes[p], self.macros[p] = read_includes(root, p)
        self.tree_macros = tree_macros(
            root, {name for found in self.macros.values() for _, name in found})
        self.commands = read_cmake_commands(root)
        self.listed = collections.defaultdict(list)
        for t in targets.values():
            for p in t.sources:
                self.listed[p].append(t.name)
        self.listed_in = collections.defaultdict(set)
        for path, names in self.listed.items():
            self.listed_in[os.path.dirname(path)].update(names)
        self.test = {p for p in self.files if self._is_test(p)}
        self.home = {n: self._home_folder(t) for n, t in targets.items()}
        self.owners = {}      # library code -> the libraries it belongs to
        self.compiled = set()  # library code that each of its owners compiles
        self.borrowers = {}   # source -> libraries of other folders that compile it
        self._own_sources()
        self._own_headers()
        self.contexts = {p: self._test_context(p) for p in self.test}
        self.code_home = {n: self._code_folder(n) for n in targets}

    def _is_test(self, path):
        listed = self.listed.get(path, [])
        return in_test_folder(path) or (bool(listed) and all(self.targets[n].test for n in listed))

    def folder(self, path):
        return folder_of(self.floors, path)

    def _home_folder(self, t):
        """The folder of a target's CMakeLists, else that of most of its
        sources."""
        if self.floors.get(self.folder(t.dir + '/')) is not None:
            return self.folder(t.dir + '/')
        folders = collections.Counter(self.folder(p) for p in t.sources)
        folders.pop(None, None)
        return folders.most_common(1)[0][0] if folders else None

    def _code_folder(self, name):
        """The folder of most of the code a library owns (a library of
        docshare/gdi/gdiplus/ may be declared in docshare/gdi/), else its
        home."""
        folders = collections.Counter(self.folder(p) for p in self.targets[name].sources
                                      if name in self.owners.get(p, ()))
        folders.pop(None, None)
        return folders.most_common(1)[0][0] if folders else self.home[name]

    def _own_sources(self):
        for path in self.files:
            names = [n for n in self.listed.get(path, []) if not self.targets[n].test]
            folder = self.folder(path)
            if path in self.test or not names or self.floors.get(folder) is None:
                continue
            home = [n for n in names if self.home[n] == folder]
            self.owners[path] = tuple(sorted(home or names))
            self.compiled.add(path)
            others = sorted(set(names) - set(home)) if home else []
            if others:
                self.borrowers[path] = others

    def _own_headers(self):
        """A file no library compiles belongs to the library of the source
        of its name beside it, else to every library of its folder."""
        by_dir = collections.defaultdict(set)
        for path, names in self.owners.items():
            by_dir[os.path.dirname(path)].update(names)
        for path in self.files:
            if path in self.owners or path in self.test:
                continue
            stem = os.path.splitext(path)[0]
            named = [stem + s for s in SOURCE_SUFFIXES if stem + s in self.owners]
            if named:
                self.owners[path] = self.owners[named[0]]
                continue
            names = self._folder_libraries(path, by_dir)
            if names:
                self.owners[path] = tuple(sorted(names))

    def _folder_libraries(self, path, by_dir):
        top = self.folder(path)
        directory = os.path.dirname(path)
        while True:
            if by_dir.get(directory):
                return set(by_dir[directory])
            if not directory or directory == top:
                return set()
            directory = os.path.dirname(directory)

    def _test_context(self, path):
        """(targets, whether each must reach) for test code: the programs
        that compile it, else those that compile the test code of its folder
        (or the nearest one above); none when no configured target does."""
        if self.listed.get(path):
            return set(self.listed[path]), True
        top = self.folder(path)
        directory = os.path.dirname(path)
        while True:
            near = self.listed_in.get(directory)
            if near:
                return near, False
            if not directory or directory == top:
                return set(), False
            directory = os.path.dirname(directory)

    def context(self, path):
        if path in self.owners:
            return set(self.owners[path]), path in self.compiled
        return self.contexts.get(path, (set(), False))

    def reaches(self, name, others):
        return any(o == name or o in self.reach[name] for o in others)

    def declared(self, path, others):
        names, every = self.context(path)
        if not names or not others:
            return True
        test = all if every else any
        return test(self.reaches(n, others) for n in names)

    def main_library(self, names):
        return max(names, key=lambda n: (len(self.targets[n].sources), n))

    def label(self, path):
        if path in self.owners:
            return self.main_library(self.owners[path])
        if path not in self.test:
            return '(no library)'
        names, listed = self.contexts[path]
        if listed and len(names) == 1:
            return next(iter(names))
        return f'tests of {self.folder(path)}'

    def judge(self, path, header, others):
        """What is wrong with path reaching header, of library others."""
        src, dst = self.folder(path), self.folder(header)
        if dst is None:
            return ['folder not in the table']
        src_floor, dst_floor = self.floors[src], self.floors[dst]
        if src_floor is None:
            return []
        if dst_floor is None:
            return [] if path in self.test else ['build helper']
        kinds = []
        if header in self.test and path not in self.test:
            kinds.append('test code')
        if not self.declared(path, others):
            kinds.append('undeclared')
        if src != dst and dst_floor > src_floor:
            kinds.append('upward')
        elif src != dst and dst_floor == src_floor:
            kinds.append('sideways')
        return kinds

    def violations(self):
        """Every violation of the includes and the links, sorted."""
        found = []
        for path in self.files:
            if self.folder(path) is None:
                found.append(Violation(path, 0, '', '', '', ['folder not in the table']))
                continue
            for number, header in self.includes[path]:
                kinds = self.judge(path, header, self.owners.get(header, ()))
                if kinds:
                    found.append(Violation(path, number, f'includes {header}', self.label(path),
                                           self.label(header), kinds, header))
            for number, macro in self.macros[path]:
                if macro in self.tree_macros:
                    found.append(Violation(path, number, f'includes {macro}', self.label(path),
                                           'a macro of the tree', ['macro include']))
        for path, names in self.borrowers.items():
            for name in names:
                probe = next((p for p in self.targets[name].sources
                              if name in self.owners.get(p, ())), None)
                kinds = self.judge(probe, path, self.owners[path]) if probe else []
                if kinds:
                    found.append(Violation(path, 0, f'compiled into {name}', name,
                                           self.label(path), kinds, path))
        found += self.link_violations()
        return sorted(found, key=lambda v: (v.path, v.line, v.what))

    def link_violations(self):
        """Per library (and program): the libraries it includes without
        naming them among its own links, (for the static libraries, which
        are the layers) the links it includes nothing of, the links other
        folders give it, and the links to a higher floor or another folder
        of its own floor. A link to a target that carries others whole names
        those too; a header that may belong to several libraries of its
        folder is taken as one the library names, or reaches through one it
        names, and speaks for its folder's main library."""
        uses = collections.defaultdict(set)
        for path, names in self.owners.items():
            if path not in self.compiled:
                names = (self.main_library(names),)
            for _, header in self.includes[path]:
                others = self.owners.get(header, ())
                for name in names:
                    if others and name not in others:
                        uses[name].add(self._used(name, others))
        owning = {o for names in self.owners.values() for o in names}
        found = []
        for name in sorted(self.targets):
            t = self.targets[name]
            if t.test or not any(name in self.owners.get(p, ()) for p in t.sources):
                continue
            folder = self.code_home[name]
            # What it does not reach at all, its includes say (undeclared).
            for missing in sorted(d for d in uses[name] - self._named(t) if d in self.reach[name]):
                found.append(self._link(name, None, f'does not link {missing}', missing,
                                        ['undeclared link']))
            unused = set()
            if t.kind in ('STATIC_LIBRARY', 'OBJECT_LIBRARY', 'INTERFACE_LIBRARY'):
                unused = {d for d in t.links - t.carries
                          if d in owning and not ({d} | self.targets[d].carries) & uses[name]}
            for d in sorted(t.links):
                kinds = ['unused link'] if d in unused else []
                other = self.code_home[d]
                if not self.targets[d].test and other != folder \
                        and self.floors.get(folder) is not None \
                        and self.floors.get(other) is not None:
                    if self.floors[other] > self.floors[folder]:
                        kinds.append('upward link')
                    elif self.floors[other] == self.floors[folder]:
                        kinds.append('sideways link')
                if kinds:
                    found.append(self._link(name, d, f'links {d}', d, kinds))
            for d in sorted(t.elsewhere):
                found.append(self._link(name, d, f'gives {name} a link to {d}', d,
                                        ['link from another folder'], elsewhere=True))
        return found

    def _link(self, name, dep, what, other, kinds, elsewhere=False):
        path, line = self._cmake_place(name, dep, elsewhere)
        return Violation(path, line, what, name, other, kinds)

    def _cmake_place(self, name, dep, elsewhere):
        """Where a CMake file says what a target links: the argument that
        names dep in a command on the target (one in another folder's files
        when elsewhere), else the target's first command; the target's
        CMakeLists when none is found."""
        own = self.targets[name].dir
        fallback = f'{own}/CMakeLists.txt' if own else 'CMakeLists.txt'

        def mine(path):
            directory = os.path.dirname(path)
            return directory == own or (path.endswith('.cmake')
                                        and (own == '' or directory.startswith(own + '/')))

        on = [c for c in self.commands if c[3] and c[3][0][0] == name]
        ranked = sorted(on, key=lambda c: mine(c[0]) == elsewhere)
        if dep is not None:
            for path, _, _, args in ranked:
                for arg, line in args[1:]:
                    if dep in NAME.findall(arg):
                        return path, line
        if ranked and not elsewhere:
            return ranked[0][0], ranked[0][1]
        return fallback, 0

    def _named(self, t):
        named = t.links | t.loads
        for d in t.links | t.loads:
            named |= self.targets[d].carries
        return named

    def _used(self, name, others):
        if len(others) == 1:
            return others[0]
        named = self._named(self.targets[name])
        for o in others:
            if o in named:
                return o
        for d in sorted(named):
            if any(o in self.reach[d] for o in others):
                return d
        return self.main_library(others)


def describe(v):
    if not v.what:
        return f'{v.path}: {" ".join(v.kinds)}'
    place = f'{v.path}:{v.line}' if v.line else v.path
    return f'{place}: {v.what} ({v.a} → {v.b}): {" ".join(v.kinds)}'


def print_pairs(layers, found):
    groups = collections.defaultdict(list)
    for v in found:
        if v.header:
            groups[(v.a, v.b)].append(v)
    print('\nby library pair:')
    for (a, b), items in sorted(groups.items(), key=lambda g: (-len(g[1]), g[0])):
        kinds = collections.Counter(' '.join(v.kinds) for v in items)
        headers = collections.Counter(v.header for v in items)
        folders = f'{layers.folder(items[0].path)} → {layers.folder(items[0].header)}'
        print(f'{a} → {b} ({folders}): {len(items)}; '
              + ', '.join(f'{k} {n}' for k, n in kinds.most_common()))
        print('    ' + ', '.join(f'{h} {n}' if n > 1 else h for h, n in headers.most_common()))


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(
        description='Check that every include and every link goes down.')
    parser.add_argument('--root', default=os.path.dirname(here), help='the source tree')
    parser.add_argument('--build', help='the configured build tree (default ROOT/build/test)')
    parser.add_argument('--readme', help='the README with the folder table (default ROOT/README.md)')
    parser.add_argument('--only', default='', help='report only files under this path')
    parser.add_argument('--pairs', action='store_true', help='group the violations by library pair')
    args = parser.parse_args(argv)
    root = os.path.abspath(args.root)
    build = os.path.abspath(args.build or os.path.join(root, 'build', 'test'))
    try:
        floors = read_floors(args.readme or os.path.join(root, 'README.md'))
        targets = read_targets(os.path.join(build, 'layers.tsv'), root)
    except InputError as e:
        print(f'check_layers: {e}', file=sys.stderr)
        return 2
    layers = Layers(root, targets, floors)
    found = [v for v in layers.violations() if v.path.startswith(args.only)]
    for v in found:
        print(describe(v))
    if args.pairs:
        print_pairs(layers, found)
    kinds = collections.Counter(k for v in found for k in v.kinds)
    summary = ', '.join(f'{n} {k}' for k, n in sorted(kinds.items())) or 'none'
    print(f'check_layers: {len(found)} violations ({summary}) in {len(layers.files)} files')
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
