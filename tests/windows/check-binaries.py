#!/usr/bin/env python3
"""Reads the Windows binaries from this machine, as Windows and hosts will:
subsystem, imported DLLs, exports, version resource, manifest and icons.

usage: check-binaries.py Janglebolt.exe Janglebolt.vst3(module file)
                         [janglebolt-render.exe [SETUP.exe]]
"""

import re
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

failures = 0


def check(passed, what):
    global failures
    print(("ok   " if passed else "FAIL ") + what)
    if not passed:
        failures += 1


def objdump(path):
    return subprocess.run(["x86_64-w64-mingw32-objdump", "-p", str(path)],
                          check=True, capture_output=True, text=True).stdout


def resources(path, type_id):
    """Every resource of the given numeric type: {name: bytes}."""
    found = {}
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run(["wrestool", "-x", "--raw", f"--type={type_id}", "-o", folder, str(path)],
                       check=True, capture_output=True)
        for item in Path(folder).iterdir():
            found[item.name] = item.read_bytes()
    return found


def resource_types(path):
    listing = subprocess.run(["wrestool", "-l", str(path)], check=True, capture_output=True, text=True).stdout
    return set(re.findall(r"--type=(\S+)", listing))


def version_blocks(data, offset=0, end=None):
    """Walks a VS_VERSIONINFO tree: yields (key, value bytes, is_text, children)."""
    end = len(data) if end is None else end
    while offset + 6 <= end:
        length, value_length, is_text = struct.unpack_from("<HHH", data, offset)
        if length == 0:
            break
        key_end = offset + 6
        while data[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        key = data[offset + 6:key_end].decode("utf-16-le")
        value_start = (key_end + 2 + 3) & ~3
        value_size = value_length * 2 if is_text else value_length
        value = data[value_start:value_start + value_size]
        children_start = (value_start + value_size + 3) & ~3
        yield key, value, is_text, list(version_blocks(data, children_start, offset + length))
        offset = (offset + length + 3) & ~3


def read_version_resource(label, path):
    """(fixed file version, fixed product version, strings, string table keys, translation)."""
    found = resources(path, 16)
    check(len(found) == 1, f"{label}: one version resource")
    if not found:
        return None
    ((key, fixed, _, children),) = list(version_blocks(next(iter(found.values()))))
    check(key == "VS_VERSION_INFO", f"{label}: version resource is VS_VERSION_INFO")
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<IIIIII", fixed)
    check(signature == 0xFEEF04BD, f"{label}: fixed file info present")
    file_version = (file_ms >> 16, file_ms & 0xFFFF, file_ls >> 16, file_ls & 0xFFFF)
    product_version = (product_ms >> 16, product_ms & 0xFFFF, product_ls >> 16, product_ls & 0xFFFF)

    strings, tables, translation = {}, [], None
    for block_key, _, _, block_children in children:
        if block_key == "StringFileInfo":
            for table_key, _, _, entries in block_children:
                tables.append(table_key.upper())
                for name, value, _, _ in entries:
                    strings[name] = value.decode("utf-16-le").rstrip("\0")
        elif block_key == "VarFileInfo":
            for var_key, value, _, _ in block_children:
                if var_key == "Translation":
                    translation = struct.unpack_from("<HH", value)
    return file_version, product_version, strings, tables, translation


def check_version_resource(label, path, description="Janglebolt"):
    read = read_version_resource(label, path)
    if read is None:
        return
    file_version, product_version, strings, tables, translation = read
    check(file_version == (0, 1, 1, 0), f"{label}: fixed file version {file_version}")
    check(product_version == (0, 0, 0, 0), f"{label}: fixed product version {product_version}")
    check(tables == ["040904E4"], f"{label}: string tables {tables}")
    expected = {
        "CompanyName": "Pellmoor Works",
        "FileDescription": description,
        "ProductName": "Janglebolt",
        "FileVersion": "0.1.1",
        "ProductVersion": "0.1.1",
    }
    for name, value in expected.items():
        check(strings.get(name) == value, f'{label}: {name} "{strings.get(name)}"')
    check(translation == (0x0409, 1252), f"{label}: translation {translation} (US English, code page 1252)")


def check_installer(label, path):
    """The setup program: 64-bit, its own file properties, the product icon,
    and a manifest that asks for administrator rights up front."""
    dump = objdump(path)
    check("file format pei-x86-64" in dump, f"{label}: a 64-bit program")
    check("(Windows GUI)" in dump, f"{label}: GUI subsystem")
    read = read_version_resource(label, path)
    if read is not None:
        file_version, _, strings, _, _ = read
        check(file_version == (0, 1, 1, 0), f"{label}: fixed file version {file_version}")
        for name, value in {"CompanyName": "Pellmoor Works", "ProductName": "Janglebolt",
                            "ProductVersion": "0.1.1", "FileVersion": "0.1.1"}.items():
            check(strings.get(name) == value, f'{label}: {name} "{strings.get(name)}"')
    check(bool({"14", "group_icon"} & resource_types(path)), f"{label}: has an icon")
    manifests = list(resources(path, 24).values())
    check(len(manifests) == 1 and re.search(rb'requestedExecutionLevel\s+level="requireAdministrator"', manifests[0]),
          f"{label}: manifest asks for administrator rights")


def check_manifest(label, path, resource_id):
    found = resources(path, 24)
    names = [name for name in found if re.search(rf"_24_{resource_id}(_|\.|$)", name)]
    check(len(found) == 1 and len(names) == 1, f"{label}: one manifest, resource {resource_id} ({sorted(found)})")
    if not names:
        return
    manifest = found[names[0]].decode("utf-8")
    check(re.search(r'requestedExecutionLevel\s+level="asInvoker"', manifest) is not None,
          f"{label}: manifest asks for the invoker's execution level")
    check(re.search(r'name="Microsoft\.Windows\.Common-Controls"\s+version="6\.0\.0\.0"', manifest) is not None,
          f"{label}: manifest depends on common controls 6.0.0.0")


def check_imports(label, dump):
    imported = sorted(set(name.lower() for name in re.findall(r"DLL Name: (\S+)", dump)))
    foreign = [name for name in imported if not re.match(
        r"(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|comdlg32|comctl32|winmm|ws2_32|wsock32|"
        r"wininet|version|imm32|shlwapi|rpcrt4|msvcrt|opengl32|dwmapi|uuid|api-ms-win-.*|dxgi|d2d1|"
        r"dwrite|d3d11|dbghelp|setupapi|iphlpapi|crypt32|bcrypt|shcore|uxtheme|winhttp|userenv)\.dll$", name)]
    print(f"     {label} imports: {', '.join(imported)}")
    check(not foreign, f"{label}: needs only system DLLs (others: {foreign})")


def main():
    if not 3 <= len(sys.argv) <= 5:
        sys.exit(__doc__)
    program, module = Path(sys.argv[1]), Path(sys.argv[2])

    program_dump = objdump(program)
    check("(Windows GUI)" in program_dump, "Janglebolt.exe: GUI subsystem")
    check_imports("Janglebolt.exe", program_dump)
    check_version_resource("Janglebolt.exe", program)
    check_manifest("Janglebolt.exe", program, 1)
    check(not ({"3", "14", "icon", "group_icon"} & resource_types(program)), "Janglebolt.exe: no icon resource")

    module_dump = objdump(module)
    check(module.name == "Janglebolt.vst3" and module.parent.name == "x86_64-win"
          and module.parent.parent.name == "Contents" and module.parent.parent.parent.name == "Janglebolt.vst3",
          "module sits at Janglebolt.vst3/Contents/x86_64-win/Janglebolt.vst3")
    characteristics = re.search(r"^Characteristics 0x[0-9a-f]+\n((?:\t.*\n)*)", module_dump, re.M)
    check(characteristics is not None and "\tDLL" in characteristics.group(1), "Janglebolt.vst3: is a DLL")
    export_table = module_dump.split("[Ordinal/Name Pointer] Table")[-1].split("\n\n")[0]
    exports = set(re.findall(r"\[\s*\d+\]\s+(\w+)", export_table))
    print(f"     Janglebolt.vst3 exports: {', '.join(sorted(exports))}")
    for name in ("GetPluginFactory", "InitDll", "ExitDll"):
        check(name in exports, f"Janglebolt.vst3: exports {name} by name")
    check_imports("Janglebolt.vst3", module_dump)
    check_version_resource("Janglebolt.vst3", module)
    check_manifest("Janglebolt.vst3", module, 2)
    check(not ({"3", "14", "icon", "group_icon"} & resource_types(module)), "Janglebolt.vst3: no icon resource")

    if len(sys.argv) > 3:
        renderer = Path(sys.argv[3])
        renderer_dump = objdump(renderer)
        check("(Windows CUI)" in renderer_dump, "janglebolt-render.exe: console subsystem")
        check_imports("janglebolt-render.exe", renderer_dump)
        check_version_resource("janglebolt-render.exe", renderer, "Janglebolt command-line renderer")
        check_manifest("janglebolt-render.exe", renderer, 1)
    if len(sys.argv) > 4:
        check_installer(Path(sys.argv[4]).name, Path(sys.argv[4]))

    print(("PASSED" if failures == 0 else "FAILED") + f": {failures} check(s) failed")
    sys.exit(0 if failures == 0 else 1)


if __name__ == "__main__":
    main()
