"""Reader of core/frame_rules.txt: which members the entry frame treats
specially, checked against the declarations of Kelvix.idl."""

from dataclasses import dataclass, field


class RuleError(Exception):
    pass


@dataclass
class MemberRules:
    preinit: bool = False
    child: bool = False
    stored: bool = False
    fixed: str = None
    noeffect: bool = False
    range: tuple = None
    collection: str = None   # RepCapKind whose instances Count/Name/Item answer
    runsas: tuple = None     # (param, [(enum value, interface, member)]) of a road into other members


@dataclass
class Rules:
    by_member: dict = field(default_factory=dict)   # (interface, cxx_name) -> MemberRules

    def get(self, interface, cxx_name):
        return self.by_member.get((interface, cxx_name), MemberRules())


def _targets(idl, target, line):
    if "." not in target:
        raise RuleError(f"frame rules line {line}: {target!r} is not Interface.Member")
    itf_name, member = target.split(".", 1)
    itf = idl.interface(itf_name)
    if itf is None:
        raise RuleError(f"frame rules line {line}: no interface {itf_name}")
    if member.startswith(("get_", "put_")):
        found = [m for m in itf.methods if m.cxx_name == member]
    else:
        found = [m for m in itf.methods if m.name == member]
    if not found:
        raise RuleError(f"frame rules line {line}: {itf_name} declares no {member}")
    return itf, found


def _retval(method):
    for p in method.params:
        if p.retval:
            return p
    return None


def _collection(idl, rules, target, args, line):
    """`collection Interface Kind`: the interface's Count, Name and Item are
    the generic members over the instances of repeated-capability kind Kind."""
    itf = idl.interface(target)
    if itf is None:
        raise RuleError(f"frame rules line {line}: no interface {target}")
    if len(args) != 1:
        raise RuleError(f"frame rules line {line}: collection needs Interface Kind")
    shapes = {"get_Count": 1, "get_Name": 2, "get_Item": 2}
    members = {m.cxx_name: m for m in itf.methods}
    for name, count in shapes.items():
        m = members.get(name)
        if m is None or len(m.params) != count:
            raise RuleError(f"frame rules line {line}: {target} has no collection member {name}")
        rules.by_member.setdefault((itf.name, name), MemberRules()).collection = args[0]


def _runsas(idl, method, args, line):
    if not args:
        raise RuleError(f"frame rules line {line}: runsas needs PARAM VALUE=Interface.Member...")
    param = next((p for p in method.params if p.name == args[0]), None)
    enum = next((e for e in idl.enums if param is not None and e.name == param.base), None)
    if enum is None or param.direction != "in":
        raise RuleError(f"frame rules line {line}: {args[0]} is not an [in] enumeration parameter")
    cases = []
    for arg in args[1:]:
        value, _, target = arg.partition("=")
        if value not in {n for n, _v in enum.values}:
            raise RuleError(f"frame rules line {line}: {enum.name} has no {value}")
        itf, found = _targets(idl, target, line)
        cases.append((value, itf, found[0]))
    return (param.name, cases)


def load(path, idl):
    rules = Rules()
    enum_names = {e.name for e in idl.enums}
    itf_names = {i.name for i in idl.interfaces}
    with open(path, encoding="utf-8") as f:
        for n, raw in enumerate(f, 1):
            text = raw.split("#", 1)[0].strip()
            if not text:
                continue
            words = text.split()
            verb, target, args = words[0], words[1] if len(words) > 1 else "", words[2:]
            if verb == "collection":
                _collection(idl, rules, target, args, n)
                continue
            itf, methods = _targets(idl, target, n)
            for m in methods:
                r = rules.by_member.setdefault((itf.name, m.cxx_name), MemberRules())
                rv = _retval(m)
                if verb == "preinit":
                    r.preinit = True
                elif verb == "child":
                    if m.kind != "propget" or rv is None or rv.base not in itf_names or len(m.params) != 1:
                        raise RuleError(f"frame rules line {n}: {target} is not an interface-valued property")
                    r.child = True
                    r.preinit = True
                elif verb in ("stored", "fixed", "noeffect"):
                    if m.kind == "method":
                        raise RuleError(f"frame rules line {n}: {target} is not a property")
                    value_param = rv if m.kind == "propget" else m.params[0]
                    if verb == "stored":
                        if value_param.array or value_param.base not in ("long", "short", "double", "VARIANT_BOOL") + tuple(enum_names):
                            raise RuleError(f"frame rules line {n}: {target} has no storable type")
                        r.stored = True
                    elif verb == "fixed":
                        if m.kind != "propget" or len(args) != 1:
                            raise RuleError(f"frame rules line {n}: fixed needs a get and one value")
                        r.fixed = args[0]
                    else:
                        if m.kind != "propput":
                            raise RuleError(f"frame rules line {n}: noeffect needs a put")
                        r.noeffect = True
                elif verb == "runsas":
                    r.runsas = _runsas(idl, m, args, n)
                elif verb == "range":
                    if m.kind != "propput" or len(args) != 2 or m.params[0].base != "long":
                        raise RuleError(f"frame rules line {n}: range needs an integer put and MIN MAX")
                    r.range = (int(args[0]), int(args[1]))
                else:
                    raise RuleError(f"frame rules line {n}: unknown rule {verb!r}")
    return rules
