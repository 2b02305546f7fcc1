#!/usr/bin/env python3
"""Edition directives and function lengths of the shell's sources.

  code-shape.py editions ROOT   directives on edition macros in the widget
                                framework, and how many open inside a function
  code-shape.py longest ROOT [N] the N longest functions of the shell
  code-shape.py winheaders ROOT windows/ headers included from shared code
  code-shape.py inside ROOT     the functions edition directives open inside
  code-shape.py platform ROOT   shared sources more than a quarter inside
                                _WIN32 conditionals
  code-shape.py fragments ROOT  build files that name sources outside their
                                folder, glob sources or filter them
  code-shape.py welkara ROOT    lines of shared sources (outside windows/) that
                                name the earlier Windows build's macro

Sources are read as text with a brace counter (the first branch of each
conditional), so a figure is a guide, not a parse.
"""
import os, re, sys

EDITION = re.compile(r'\b(OB_TAVLET_LATER_EDITION|OB_TAVLET_SETUVO|OB_THEME_LATER_EDITION|WELKARA)\b')
WIDGETS = ['XmbGuiManager/Tavlet', 'XmbGuiManager/TavletCore', 'XmbGuiManager/TavletTheme',
           'windows/tavlet', 'include/Tavlet.h', 'include/TavletCore.h', 'include/TavletCoreFirst.h',
           'include/TavletCoreLater.h', 'include/TavletTheme.h', 'include/tavlet_edition.h']
SHELL_SKIP = ('plugin', 'tools', 'tests', 'bench', 'build', 'sample', 'docs', 'scripts', 'cmake')
SRC = ('.cpp', '.h', '.c', '.hpp')
NONFUNC = re.compile(r'\b(namespace|class|struct|union|enum)\b|extern\s*"C"|=\s*$|\]\s*$|\breturn\b')
CONTROL = {'if', 'for', 'while', 'switch', 'catch', 'do', 'else', 'try', 'sizeof', 'return'}


def files(root, parts):
    for p in parts:
        full = os.path.join(root, p)
        if os.path.isfile(full):
            yield p
            continue
        for d, dirs, names in os.walk(full):
            dirs[:] = sorted(x for x in dirs if not x.startswith('build'))
            for n in sorted(names):
                if n.endswith(SRC):
                    yield os.path.relpath(os.path.join(d, n), root)


def strip(text):
    """Comments and literals blanked, line breaks kept."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith('//', i):
            j = text.find('\n', i)
            j = n if j < 0 else j
            out.append(' ' * (j - i)); i = j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r'[^\n]', ' ', text[i:j])); i = j
        elif c in '"\'':
            j = i + 1
            while j < n and text[j] != c and text[j] != '\n':
                j += 2 if text[j] == '\\' else 1
            out.append(c + ' ' * (j - i - 1) + c); i = j + 1
        else:
            out.append(c); i += 1
    return ''.join(out)


def scan(path):
    """Yields ('func', name, first, last) and ('dir', kind, line, in_function, text)."""
    lines = strip(open(path, encoding='utf-8', errors='replace').read()).split('\n')
    stack = []          # one entry per open brace: 'func', 'block' or 'scope'
    func = None         # (name, first line)
    pending = ''        # text since the last ; { }
    cond = []           # per open #if: True while its later branches are skipped
    skipping = 0
    for no, line in enumerate(lines, 1):
        s = line.strip()
        if s.startswith('#'):
            m = re.match(r'#\s*(\w+)', s)
            kind = m.group(1) if m else ''
            infn = any(k == 'func' for k in stack)
            if kind in ('if', 'ifdef', 'ifndef'):
                cond.append(False)
                yield ('dir', kind, no, infn, s)
            elif kind in ('else', 'elif'):
                if cond and not cond[-1]:
                    cond[-1] = True; skipping += 1
                yield ('dir', kind, no, infn, s)
            elif kind == 'endif':
                if cond and cond.pop():
                    skipping -= 1
                yield ('dir', kind, no, infn, s)
            continue
        if skipping:
            continue
        for ch in line:
            if ch == '{':
                head = ' '.join(pending.split())
                if 'func' in stack:
                    stack.append('block')
                elif NONFUNC.search(head) or ')' not in head:
                    stack.append('scope')
                else:
                    pre = head.split('(')[0].split()
                    name = pre[-1] if pre else '?'
                    if name in CONTROL:
                        stack.append('block')
                    else:
                        stack.append('func'); func = (name, no)
                pending = ''
            elif ch == '}':
                if stack:
                    kind = stack.pop()
                    if kind == 'func' and func:
                        yield ('func', func[0], func[1], no)
                        func = None
                pending = ''
            elif ch == ';':
                pending = ''
            else:
                pending += ch
        pending += ' '


def edition_directives(root):
    total = inside = 0
    opened = []   # per #if: whether it is an edition condition
    per_file = {}
    for f in files(root, WIDGETS):
        for item in scan(os.path.join(root, f)):
            if item[0] != 'dir':
                continue
            _, kind, no, infn, text = item
            if kind in ('if', 'ifdef', 'ifndef'):
                ed = bool(EDITION.search(text))
                opened.append(ed)
                if ed:
                    total += 1; per_file[f] = per_file.get(f, 0) + 1
                    inside += infn
            elif kind == 'elif':
                ed = bool(EDITION.search(text)) or (opened and opened[-1])
                if ed:
                    total += 1; per_file[f] = per_file.get(f, 0) + 1
            elif kind in ('else', 'endif') and opened and opened[-1]:
                total += 1; per_file[f] = per_file.get(f, 0) + 1
                if kind == 'endif':
                    opened.pop()
            elif kind == 'endif' and opened:
                opened.pop()
    opening = sum(1 for f in files(root, WIDGETS) for it in scan(os.path.join(root, f))
                  if it[0] == 'dir' and it[1] in ('if', 'ifdef', 'ifndef') and EDITION.search(it[4]))
    print(f'edition directive lines: {total} in {len(per_file)} files; opening: {opening}; '
          f'opening inside a function body: {inside}')
    for f, c in sorted(per_file.items(), key=lambda x: -x[1]):
        print(f'  {c:4d} {f}')


def shell_files(root):
    tops = sorted(x for x in os.listdir(root) if not x.startswith('.') and not x.startswith(SHELL_SKIP))
    return files(root, tops)


def longest(root, count):
    found = []
    for f in shell_files(root):
        for item in scan(os.path.join(root, f)):
            if item[0] == 'func':
                found.append((item[3] - item[2] + 1, item[1], f, item[2]))
    for length, name, f, line in sorted(found, reverse=True)[:count]:
        print(f'{length:5d}  {name}  {f}:{line}')


def winheaders(root):
    inc = re.compile(r'#\s*include\s*"([^"]+)"')
    names = {}
    for f in files(root, ['windows']):
        if f.endswith('.h'):
            names.setdefault(os.path.basename(f), f)
    # A header with a twin in a posix/ folder is a platform half the build's
    # include path picks; shared code names neither half.
    for f in shell_files(root):
        if '/posix/' in '/' + f:
            names.pop(os.path.basename(f), None)
    hits = set()
    for f in shell_files(root):
        if f.startswith('windows') or os.path.basename(f).endswith(('_win.cpp', '_win.h', '_gdi.cpp')):
            continue
        for line in open(os.path.join(root, f), encoding='utf-8', errors='replace'):
            m = inc.search(line)
            if m:
                base = os.path.basename(m.group(1))
                if base in names and not os.path.exists(os.path.join(root, os.path.dirname(f), m.group(1))):
                    hits.add((names[base], f))
    for h, f in sorted(hits):
        print(f'  {h}  <-  {f}')
    print(f'windows/ headers included from shared code: {len({h for h, _ in hits})} headers, {len(hits)} includes')


def infunc_by_function(root):
    import collections
    c = collections.Counter()
    for f in files(root, WIDGETS):
        cur = None
        items = list(scan(os.path.join(root, f)))
        funcs = [(it[2], it[3], it[1]) for it in items if it[0] == 'func']
        for it in items:
            if it[0] == 'dir' and it[1] in ('if', 'ifdef', 'ifndef') and it[3] and EDITION.search(it[4]):
                name = next((n for a, b, n in funcs if a <= it[2] <= b), '?')
                c[(f, name)] += 1
    for (f, n), k in c.most_common(40):
        print(f'{k:3d} {n} {f}')


PLATFORM = re.compile(r'\b_?WIN32\b|\b_WIN64\b|\b__MINGW')
PLATFORM_FILE = ('_win.cpp', '_win.h', '_gdi.cpp', '_posix.cpp', '_posix.h', '_dfb.cpp', '_dfb.h')


def platform_share(root):
    """Non-blank lines inside either branch of a _WIN32 conditional, per shared file."""
    found = []
    for f in shell_files(root):
        if f.startswith('windows') or '/posix/' in f or os.path.basename(f).endswith(PLATFORM_FILE):
            continue
        inside = total = 0
        stack = []
        for line in open(os.path.join(root, f), encoding='utf-8', errors='replace'):
            s = line.strip()
            if not s:
                continue
            m = re.match(r'#\s*(if|ifdef|ifndef|elif|else|endif)\b(.*)', s)
            if m:
                kind = m.group(1)
                if kind in ('if', 'ifdef', 'ifndef'):
                    stack.append(bool(PLATFORM.search(m.group(2))))
                elif kind == 'elif' and stack:
                    stack[-1] = stack[-1] or bool(PLATFORM.search(m.group(2)))
                elif kind == 'endif' and stack:
                    stack.pop()
                    inside += 1
                    total += 1
                    continue
            total += 1
            inside += any(stack)
        if total and inside * 4 > total:
            found.append((inside / total, inside, total, f))
    for share, inside, total, f in sorted(found, reverse=True):
        print(f'{share * 100:4.0f}%  {inside:4d}/{total:<4d} {f}')
    print(f'shared sources more than a quarter inside _WIN32: {len(found)}')


def fragments(root):
    """Sources a build file names outside its own folder, and globbed or filtered lists."""
    source = re.compile(r'[^\s()"]+\.(?:cpp|c|cc|h|proto)\b')
    own = re.compile(r'^\$\{CMAKE_CURRENT_(LIST|SOURCE)_DIR\}/')
    # Build outputs and the fetched expat sources are no folder's.
    outside_tree = re.compile(r'^\$\{(CMAKE_CURRENT_BINARY_DIR|menu_generated|OB_EXPAT_DIR|ob_expat_config)\}')
    hits = []
    for d, dirs, names in os.walk(root):
        dirs[:] = sorted(x for x in dirs if not x.startswith(('build', '.')))
        for n in sorted(names):
            if n != 'CMakeLists.txt' and not n.endswith('.cmake'):
                continue
            path = os.path.join(d, n)
            rel = os.path.relpath(path, root)
            for no, line in enumerate(open(path, encoding='utf-8', errors='replace'), 1):
                code = line.split('#')[0]
                if re.search(r'file\s*\(\s*GLOB|list\s*\(\s*FILTER', code):
                    hits.append(f'{rel}:{no}: globs or filters: {code.strip()}')
                    continue
                for m in source.finditer(code):
                    name = m.group(0)
                    if outside_tree.match(name):
                        continue
                    local = own.sub('', name)
                    if '..' in local or '/' in local:
                        hits.append(f'{rel}:{no}: {name}')
    for h in hits:
        print('  ' + h)
    print(f'build-file lines naming sources outside their folder, or globbing: {len(hits)}')

def welkara(root):
    """Lines naming WELKARA in the shell's sources outside windows/."""
    per_file = {}
    for f in shell_files(root):
        if f.startswith('windows'):
            continue
        for line in open(os.path.join(root, f), encoding='utf-8', errors='replace'):
            if re.search(r'\bWELKARA\b', line):
                per_file[f] = per_file.get(f, 0) + 1
    for f, c in sorted(per_file.items(), key=lambda x: (-x[1], x[0])):
        print(f'  {c:4d} {f}')
    print(f'lines naming WELKARA outside windows/: {sum(per_file.values())} in {len(per_file)} files')


if __name__ == '__main__':
    what, root = sys.argv[1], sys.argv[2]
    if what == 'editions':
        edition_directives(root)
    elif what == 'inside':
        infunc_by_function(root)
    elif what == 'platform':
        platform_share(root)
    elif what == 'fragments':
        fragments(root)
    elif what == 'welkara':
        welkara(root)
    elif what == 'longest':
        longest(root, int(sys.argv[3]) if len(sys.argv) > 3 else 10)
    else:
        winheaders(root)
