#!/usr/bin/env python3
"""Every member that an exported class of Skinwork.dll declares in its public header is in the
DLL's export table.

GCC exports only what it compiles out of line for a dllexport class: a member defined in the
class body, or defaulted there, is silently left out. This reads the classes marked SKINWORK_API
in the headers under ui/, lists their member functions and static data members (deleted, pure,
template and constexpr ones aside), and checks that the export table of the i686 Skinwork.dll
holds at least as many distinct signatures of each name as the class declares.

usage: skinwork_exports.py <ui folder> <Skinwork.dll> <objdump> <c++filt>
"""
import os
import re
import subprocess
import sys


def fail(message):
    print("skinwork_exports: " + message, file=sys.stderr)
    sys.exit(1)


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r"//[^\n]*", " ", text)
    text = re.sub(r'"(\\.|[^"\\])*"', '""', text)
    text = re.sub(r"'(\\.|[^'\\])*'", "''", text)
    return re.sub(r"^\s*#[^\n]*", " ", text, flags=re.M)


def class_bodies(text):
    """(class name, body text) of each class marked SKINWORK_API."""
    for match in re.finditer(r"\bclass\s+SKINWORK_API\s+(\w+)[^;{]*\{", text):
        depth, start = 1, match.end()
        end = start
        while depth:
            if end >= len(text):
                fail("unbalanced braces after class " + match.group(1))
            depth += {"{": 1, "}": -1}.get(text[end], 0)
            end += 1
        yield match.group(1), text[start:end - 1]


def declarations(body):
    """The top-level declarations of a class body, each without its function body."""
    body = re.sub(r"\b(public|protected|private)\s*:(?!:)", ";", body)
    current, depth = [], 0
    for char in body:
        if char == "{":
            depth += 1
            if depth == 1:
                head = "".join(current).strip()
                # A member function's body ends the declaration; a nested type's does not
                # (its name and the ';' follow).
                if not re.match(r"(enum|struct|class|union)\b", head):
                    yield head
                    current = []
            continue
        if char == "}":
            depth -= 1
            continue
        if depth:
            continue
        if char == ";":
            head = "".join(current).strip()
            if head:
                yield head
            current = []
        else:
            current.append(char)


def member_key(declaration):
    """(kind, name) of a declaration that must be exported, or None."""
    text = " ".join(declaration.split())
    if not text or re.match(r"(friend|using|typedef|enum|struct|class|union|template|"
                            r"static_assert)\b", text):
        return None
    if re.search(r"=\s*(delete|0)\s*$", text) or re.search(r"\bconstexpr\b", text):
        return None
    # A constructor's initialiser list comes after the closing parenthesis of its parameters.
    operator = re.search(r"\boperator\s*(\(\)|[^\s(]+|\s\w[\w\s:*&<>]*?)\s*\(", text)
    if operator:
        name = operator.group(1).strip()
        return ("function", "operator" + name if not name[0].isalpha() and name[0] != "_"
                else "operator <conversion>")
    call = re.search(r"([~\w]+)\s*\(", text)
    if call and "=" not in text[:call.start()]:
        return ("function", call.group(1))
    if re.match(r"static\b", text):
        name = re.search(r"(\w+)\s*(\[[^\]]*\]\s*)*(=.*)?$", text)
        return ("data", name.group(1)) if name else None
    return None  # an instance data member: nothing to export


def declared_members(ui_folder):
    headers = []
    for folder, _, files in os.walk(ui_folder):
        headers += [os.path.join(folder, f) for f in files if f.endswith(".h")]
    members = {}
    for header in sorted(headers):
        with open(header, encoding="utf-8") as stream:
            text = strip_comments(stream.read())
        for class_name, body in class_bodies(text):
            counts = members.setdefault(class_name, {})
            for declaration in declarations(body):
                key = member_key(declaration)
                if key:
                    counts[key] = counts.get(key, 0) + 1
    return members


def split_export(name):
    """(class, kind, member, signature) of a demangled export, or None."""
    if re.match(r"(vtable|typeinfo|VTT|guard variable|construction vtable|"
                r"(non-)?virtual thunk)", name):
        return None
    angle, index = 0, 0
    while index < len(name):
        char = name[index]
        if char == "<":
            angle += 1
        elif char == ">":
            angle -= 1
        elif char == "(" and angle == 0:
            if name[:index].endswith("operator"):
                index += 2
                continue
            break
        index += 1
    qualified = name[:index]
    kind = "function" if index < len(name) else "data"
    parts = qualified.split("::")
    if len(parts) < 2:
        return None
    member = re.sub(r"\[abi:\w+\]", "", parts[-1])
    if member.startswith("operator") and (member[8:9].isalpha() or member[8:9] == " "):
        member = "operator <conversion>"
    elif member.startswith("operator"):
        member = "operator" + member[8:].strip()
    return parts[-2], kind, member, name


def exported_members(dll, objdump, cxxfilt):
    dump = subprocess.run([objdump, "-p", dll], capture_output=True, text=True, check=True).stdout
    table = re.search(r"\[Ordinal/Name Pointer\] Table\n(.*?)(\n\s*\n|$)", dump, re.S)
    if not table:
        fail("no export table in " + dll)
    mangled = re.findall(r"\]\s+(\S+)", table.group(1))
    demangled = subprocess.run([cxxfilt, "-n"], input="\n".join(mangled), capture_output=True,
                               text=True, check=True).stdout.splitlines()
    exports = {}
    for name in demangled:
        parts = split_export(name)
        if parts:
            class_name, kind, member, signature = parts
            exports.setdefault(class_name, {}).setdefault((kind, member), set()).add(signature)
    return exports


def main():
    if len(sys.argv) != 5:
        fail("usage: skinwork_exports.py <ui folder> <Skinwork.dll> <objdump> <c++filt>")
    ui_folder, dll, objdump, cxxfilt = sys.argv[1:]
    if not os.path.isfile(dll):
        fail(dll + " not found: build the i686 tree first (tools/test.sh builds both)")
    declared = declared_members(ui_folder)
    if not declared:
        fail("no class marked SKINWORK_API under " + ui_folder)
    exports = exported_members(dll, objdump, cxxfilt)
    if not exports:
        fail("no C++ export in " + dll)
    missing = []
    for class_name, members in sorted(declared.items()):
        for (kind, member), count in sorted(members.items()):
            names = exports.get(class_name, {})
            # windows.h renames some names (DrawState is a macro for DrawStateW), for the
            # DLL and its hosts alike.
            found = len(names.get((kind, member), ()) or names.get((kind, member + "W"), ()))
            if found < count:
                missing.append("%s::%s: %d declared, %d exported" % (class_name, member, count,
                                                                     found))
    print("%d exported classes, %d declared members checked"
          % (len(declared), sum(len(m) for m in declared.values())))
    if missing:
        fail("members declared in the headers but not exported by %s:\n  %s"
             % (os.path.basename(dll), "\n  ".join(missing)))


if __name__ == "__main__":
    main()
