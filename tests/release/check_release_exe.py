"""Checks of the shipped Instalador.exe, read back from the file itself: its size, its version
resource, the PE header's protections and stack reserve, and that no build path is inside.

Usage: check_release_exe.py ASPECT EXE --edition N --version V --company C --product P
                            --copyright T --build-path DIR [--build-path DIR]...
ASPECT: size | version_resource | header | build_paths. Exits 1 with the differences found."""
import argparse
import sys

import pefile

SIZE_LIMIT = 1024 * 1024
STACK_RESERVE = 4 * 1024 * 1024
# Each edition's title on one line: what Explorer shows as the file's description.
DESCRIPTIONS = {
    -1: "Sistema OVILAR COMÉRCIO Para Representantes",
    0: "Emissor Gratuito de Nota Fiscal Eletrônica",
    1: "Demonstrativo Ovilar",
    2: "Demonstrativo Ovilar - Indústria",
    3: "Demonstrativo Ovilar - Conserto",
    4: "Demonstrativo Ovilar - Auto Center",
    5: "Demonstrativo Ovilar - Comércio",
}
PT_BR_UNICODE = "041604b0"


def check_size(path, args, pe):
    size = len(pe.__data__)
    return [] if size <= SIZE_LIMIT else ["%s is %d bytes, more than %d" % (path, size, SIZE_LIMIT)]


def version_strings(pe):
    tables, translations = {}, []
    for info in getattr(pe, "FileInfo", []):
        for entry in info:
            if entry.Key == b"StringFileInfo":
                for table in entry.StringTable:
                    tables[table.LangID.decode().lower()] = {
                        k.decode(): v.decode() for k, v in table.entries.items()}
            elif entry.Key == b"VarFileInfo":
                for var in entry.Var:
                    translations.append(var.entry.get(b"Translation"))
    return tables, translations


def check_version_resource(path, args, pe):
    tables, translations = version_strings(pe)
    if PT_BR_UNICODE not in tables:
        return ["no pt-BR Unicode string table (041604b0) in %s; found %s" % (path, sorted(tables))]
    expected = {
        "CompanyName": args.company, "FileDescription": DESCRIPTIONS[args.edition],
        "FileVersion": args.version, "ProductVersion": args.version, "ProductName": args.product,
        "OriginalFilename": "Instalador.exe", "LegalCopyright": args.copyright,
    }
    table = tables[PT_BR_UNICODE]
    problems = ["%s is %r, expected %r" % (key, table.get(key), value)
                for key, value in expected.items() if table.get(key) != value]
    if translations != ["0x0416 0x04b0"]:
        problems.append("Translation is %r, expected pt-BR with code page 1200" % translations)
    fixed = pe.VS_FIXEDFILEINFO[0]
    numbers = [int(n) for n in args.version.split(".")]
    binary = [fixed.FileVersionMS >> 16, fixed.FileVersionMS & 0xFFFF,
              fixed.FileVersionLS >> 16, fixed.FileVersionLS & 0xFFFF]
    product = [fixed.ProductVersionMS >> 16, fixed.ProductVersionMS & 0xFFFF,
               fixed.ProductVersionLS >> 16, fixed.ProductVersionLS & 0xFFFF]
    if binary != numbers or product != numbers:
        problems.append("binary versions %s / %s, expected %s" % (binary, product, numbers))
    return problems


def check_header(path, args, pe):
    problems = []
    flags = pe.OPTIONAL_HEADER.DllCharacteristics
    if not flags & pefile.DLL_CHARACTERISTICS["IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE"]:
        problems.append("no address-space layout randomisation (DYNAMIC_BASE)")
    if not flags & pefile.DLL_CHARACTERISTICS["IMAGE_DLLCHARACTERISTICS_NX_COMPAT"]:
        problems.append("data pages executable (no NX_COMPAT)")
    relocations = pe.OPTIONAL_HEADER.DATA_DIRECTORY[
        pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_BASERELOC"]]
    if relocations.Size == 0:
        problems.append("no relocations, so the program cannot be moved despite DYNAMIC_BASE")
    if pe.OPTIONAL_HEADER.SizeOfStackReserve != STACK_RESERVE:
        problems.append("stack reserve %d, expected %d" % (pe.OPTIONAL_HEADER.SizeOfStackReserve, STACK_RESERVE))
    if pe.FILE_HEADER.TimeDateStamp != 0:
        problems.append("link time %d in the header (builds would differ)" % pe.FILE_HEADER.TimeDateStamp)
    if pe.FILE_HEADER.PointerToSymbolTable or pe.FILE_HEADER.NumberOfSymbols:
        problems.append("symbol table present (not stripped)")
    debug = [s.Name.rstrip(b"\0").decode() for s in pe.sections if s.Name.startswith(b"/") or s.Name.startswith(b".debug")]
    if debug:
        problems.append("debug sections present: %s" % debug)
    return problems


def check_build_paths(path, args, pe):
    data = pe.__data__
    problems = []
    for folder in args.build_path:
        for encoding in ("utf-8", "utf-16-le"):
            if folder.encode(encoding) in data:
                problems.append("the build path %s is inside (%s)" % (folder, encoding))
    return problems


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("aspect", choices=["size", "version_resource", "header", "build_paths"])
    ap.add_argument("exe")
    ap.add_argument("--edition", type=int, required=True, choices=sorted(DESCRIPTIONS))
    ap.add_argument("--version", required=True)
    ap.add_argument("--company", required=True)
    ap.add_argument("--product", required=True)
    ap.add_argument("--copyright", required=True)
    ap.add_argument("--build-path", action="append", default=[])
    args = ap.parse_args()
    pe = pefile.PE(args.exe)
    problems = globals()["check_" + args.aspect](args.exe, args, pe)
    for problem in problems:
        print("FAIL:", problem)
    if not problems:
        print("ok: %s of %s (%d bytes)" % (args.aspect, args.exe, len(pe.__data__)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
