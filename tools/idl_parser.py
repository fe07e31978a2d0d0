"""Reader for the MIDL-style subset that core/Kelvix.idl is written in.

Only what the driver's type library uses is understood: typedef'd enums,
typedef'd structs of scalar and pointer fields, IUnknown-rooted interfaces
with methods and properties, and a library block of coclasses. Enums,
structs and interfaces marked [local] are the module's own: they are
declared in C++ but kept out of the type library and its tables. Anything else is an error with a line number, so that a typo in
the IDL stops the build instead of silently dropping a member.
"""

import re
from dataclasses import dataclass, field

_TOKEN = re.compile(r"""
    (?P<ws>\s+)
  | (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<string>"(?:[^"\\]|\\.)*")
  | (?P<guid>[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12})
  | (?P<number>-?0[xX][0-9A-Fa-f]+|-?\d+(?:\.\d+)?)
  | (?P<ident>[A-Za-z_][A-Za-z0-9_]*)
  | (?P<punct>[\[\](){},;:=*])
""", re.VERBOSE | re.DOTALL)


class IdlError(Exception):
    pass


@dataclass
class Token:
    kind: str
    text: str
    line: int


def tokenize(text):
    pos, line, out = 0, 1, []
    while pos < len(text):
        m = _TOKEN.match(text, pos)
        if not m:
            raise IdlError(f"line {line}: unexpected character {text[pos]!r}")
        kind = m.lastgroup
        if kind not in ("ws", "comment"):
            out.append(Token(kind, m.group(), line))
        line += m.group().count("\n")
        pos = m.end()
    return out


@dataclass
class Param:
    name: str
    base: str            # "long", "BSTR", "KelvixDetectionEnum", "IKelvixArm", ...
    ptr: int             # number of '*' after the type (SAFEARRAY counts its own)
    array: bool          # SAFEARRAY(base)
    direction: str       # "in", "out", "inout"
    retval: bool
    default: str = None


@dataclass
class Method:
    name: str            # as declared ("ArmCount")
    kind: str            # "method", "propget", "propput"
    params: list

    @property
    def cxx_name(self):
        return {"propget": "get_", "propput": "put_"}.get(self.kind, "") + self.name


@dataclass
class Interface:
    name: str
    uuid: str
    base: str
    methods: list
    help: str = ""
    local: bool = False


@dataclass
class Enum:
    name: str
    values: list         # (name, int)
    help: str = ""
    local: bool = False


@dataclass
class Struct:
    name: str
    fields: list         # (C++ type text, name)
    help: str = ""


@dataclass
class Coclass:
    name: str
    uuid: str
    attrs: dict
    interfaces: list     # (name, is_default)


@dataclass
class Library:
    name: str
    uuid: str
    attrs: dict
    coclasses: list = field(default_factory=list)


@dataclass
class Idl:
    enums: list
    interfaces: list
    library: Library
    structs: list = field(default_factory=list)

    def interface(self, name):
        for i in self.interfaces:
            if i.name == name:
                return i
        return None


class _Parser:
    def __init__(self, tokens):
        self.t = tokens
        self.i = 0

    def peek(self, text=None):
        if self.i >= len(self.t):
            return None
        tok = self.t[self.i]
        if text is not None and tok.text != text:
            return None
        return tok

    def take(self, text=None, kind=None):
        if self.i >= len(self.t):
            raise IdlError("unexpected end of file")
        tok = self.t[self.i]
        if (text is not None and tok.text != text) or (kind is not None and tok.kind != kind):
            want = text or kind
            raise IdlError(f"line {tok.line}: expected {want!r}, found {tok.text!r}")
        self.i += 1
        return tok

    def attrs(self):
        out = {}
        if not self.peek("["):
            return out
        self.take("[")
        while True:
            name = self.take(kind="ident").text
            value = True
            if self.peek("("):
                self.take("(")
                parts, depth = [], 1
                while True:
                    tok = self.take()
                    if tok.text == "(":
                        depth += 1
                    elif tok.text == ")":
                        depth -= 1
                        if depth == 0:
                            break
                    parts.append(tok.text)
                value = "".join(parts)
            out[name] = value
            if self.peek(","):
                self.take(",")
                continue
            self.take("]")
            return out

    def parse(self):
        enums, interfaces, structs, library = [], [], [], None
        while self.peek() is not None:
            if self.peek("typedef"):
                item = self.typedef()
                (structs if isinstance(item, Struct) else enums).append(item)
                continue
            attrs = self.attrs()
            tok = self.peek()
            if tok is None:
                raise IdlError("attributes at end of file")
            if tok.text == "interface":
                interfaces.append(self.interface(attrs))
            elif tok.text == "library":
                if library is not None:
                    raise IdlError(f"line {tok.line}: second library block")
                library = self.library(attrs)
            else:
                raise IdlError(f"line {tok.line}: unexpected {tok.text!r}")
        if library is None:
            raise IdlError("no library block")
        return Idl(enums, interfaces, library, structs)

    def typedef(self):
        self.take("typedef")
        attrs = self.attrs()
        if self.peek("struct"):
            return self.struct(attrs)
        return self.enum(attrs)

    def struct(self, attrs):
        self.take("struct")
        name = self.take(kind="ident").text
        self.take("{")
        fields = []
        while not self.peek("}"):
            ftype = self.take(kind="ident").text
            while self.peek("*"):
                self.take("*")
                ftype += "*"
            fields.append((ftype, self.take(kind="ident").text))
            self.take(";")
        self.take("}")
        alias = self.take(kind="ident")
        if alias.text != name:
            raise IdlError(f"line {alias.line}: typedef name {alias.text} differs from struct {name}")
        self.take(";")
        return Struct(name, fields, str(attrs.get("helpstring", "")).strip('"'))

    def enum(self, attrs):
        self.take("enum")
        name = self.take(kind="ident").text
        self.take("{")
        values, nxt = [], 0
        while not self.peek("}"):
            vname = self.take(kind="ident").text
            if self.peek("="):
                self.take("=")
                nxt = int(self.take(kind="number").text, 0)
            values.append((vname, nxt))
            nxt += 1
            if self.peek(","):
                self.take(",")
        self.take("}")
        alias = self.take(kind="ident")
        if alias.text != name:
            raise IdlError(f"line {alias.line}: typedef name {alias.text} differs from enum {name}")
        self.take(";")
        return Enum(name, values, attrs.get("helpstring", "").strip('"'), "local" in attrs)

    def interface(self, attrs):
        self.take("interface")
        name_tok = self.take(kind="ident")
        self.take(":")
        base = self.take(kind="ident").text
        if "uuid" not in attrs:
            raise IdlError(f"line {name_tok.line}: interface {name_tok.text} has no uuid")
        self.take("{")
        methods = []
        while not self.peek("}"):
            methods.append(self.method())
        self.take("}")
        self.take(";")
        return Interface(name_tok.text, attrs["uuid"].upper(), base, methods,
                         str(attrs.get("helpstring", "")).strip('"'), "local" in attrs)

    def method(self):
        attrs = self.attrs()
        kind = "propget" if "propget" in attrs else "propput" if "propput" in attrs else "method"
        self.take("HRESULT")
        name = self.take(kind="ident").text
        self.take("(")
        params = []
        while not self.peek(")"):
            params.append(self.param())
            if self.peek(","):
                self.take(",")
        self.take(")")
        self.take(";")
        return Method(name, kind, params)

    def param(self):
        line = self.peek().line
        attrs = self.attrs()
        array = False
        if self.peek("SAFEARRAY"):
            self.take("SAFEARRAY")
            self.take("(")
            base = self.take(kind="ident").text
            self.take(")")
            array = True
        else:
            base = self.take(kind="ident").text
        ptr = 0
        while self.peek("*"):
            self.take("*")
            ptr += 1
        name = self.take(kind="ident").text
        is_in, is_out = "in" in attrs, "out" in attrs
        if not (is_in or is_out):
            raise IdlError(f"line {line}: parameter {name} has no direction")
        direction = "inout" if is_in and is_out else "in" if is_in else "out"
        default = attrs.get("defaultvalue")
        return Param(name, base, ptr, array, direction, "retval" in attrs,
                     default if isinstance(default, str) else None)

    def library(self, attrs):
        self.take("library")
        name = self.take(kind="ident").text
        lib = Library(name, str(attrs.get("uuid", "")).upper(), attrs)
        self.take("{")
        while not self.peek("}"):
            cattrs = self.attrs()
            self.take("coclass")
            cname = self.take(kind="ident").text
            self.take("{")
            itfs = []
            while not self.peek("}"):
                iattrs = self.attrs()
                self.take("interface")
                itfs.append((self.take(kind="ident").text, "default" in iattrs))
                self.take(";")
            self.take("}")
            self.take(";")
            lib.coclasses.append(Coclass(cname, str(cattrs.get("uuid", "")).upper(), cattrs, itfs))
        self.take("}")
        self.take(";")
        return lib


def parse(text):
    return _Parser(tokenize(text)).parse()
