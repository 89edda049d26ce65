"""Checks that the library exports exactly what the header declares, and that the DLL needs no runtime.

usage: check_library.py <objdump> <library> <header>
"""

import re
import subprocess
import sys
from pathlib import Path

FUNCTION_COUNT = 136
ALLOWED_IMPORTS = {"kernel32.dll", "msvcrt.dll", "winmm.dll", "wpcap.dll"}


def declared_functions(header):
    code = re.sub(r"/\*.*?\*/|^#[^\n]*", "", header.read_text(), flags=re.DOTALL | re.MULTILINE)
    return set(re.findall(r"(\w+)\s*\([^()]*\)\s*;", code))


def read_dll(objdump, library):
    dump = subprocess.check_output([objdump, "--private-headers", library], text=True)
    names = dump.partition("[Ordinal/Name Pointer] Table")[2].partition("\n\n")[0]
    imports = {name.lower() for name in re.findall(r"DLL Name: (\S+)", dump)}
    return set(re.findall(r"\] (\S+)", names)), imports


def read_shared_object(objdump, library):
    dump = subprocess.check_output([objdump, "--dynamic-syms", library], text=True)
    symbols = [line for line in dump.splitlines() if re.match(r"[0-9a-f]{8,} ", line)]
    return {line.split()[-1] for line in symbols if "*UND*" not in line}, set()


def main(objdump, library, header):
    declared = declared_functions(Path(header))
    exported, imports = (read_dll if library.endswith(".dll") else read_shared_object)(objdump, library)
    findings = {
        "declared but not exported": declared - exported,
        "exported but not declared": exported - declared,
        "imported but not part of Windows": imports - ALLOWED_IMPORTS,
    }
    faults = [f"{what}: {', '.join(sorted(names))}" for what, names in findings.items() if names]
    if len(declared) != FUNCTION_COUNT:
        faults.append(f"the header declares {len(declared)} functions, not {FUNCTION_COUNT}")
    return "\n".join(faults) or 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
