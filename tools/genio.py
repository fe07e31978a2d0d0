"""Output of the generators: a file is rewritten only when its text changes,
so that an unchanged input rebuilds nothing."""

import os


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)


class MarkerError(Exception):
    pass


def replace_between(text, begin, end, block):
    """`text` with the part from the line `begin` to the line `end` replaced
    by `block` (which carries both markers)."""
    start, stop = text.find(begin), text.find(end)
    if start < 0 or stop < start:
        raise MarkerError(f"the markers {begin!r} ... {end!r} are missing")
    return text[:start] + block + text[stop + len(end):]


def committed_files_main(argv, doc, name, outputs, errors):
    """The command line of a generator whose output is committed:
    `NAME ROOT` rewrites the files that differ, `NAME --check ROOT` exits 1
    when one differs. `outputs(root)` maps each Path to its wanted text and
    may raise one of `errors`."""
    import sys
    from pathlib import Path
    check = "--check" in argv
    args = [a for a in argv if a != "--check"]
    if len(args) != 1:
        print(doc, file=sys.stderr)
        return 2
    try:
        wanted = outputs(Path(args[0]))
        stale = [p for p, text in wanted.items() if not p.exists() or p.read_text() != text]
    except (MarkerError, OSError) + tuple(errors) as e:
        print(f"{name}: {e}", file=sys.stderr)
        return 1
    if check:
        if stale:
            print(f"{name}: not what the generator writes today: {', '.join(map(str, stale))}; "
                  f"run tools/{name}.py", file=sys.stderr)
            return 1
        return 0
    for path in stale:
        path.write_text(wanted[path])
    return 0
