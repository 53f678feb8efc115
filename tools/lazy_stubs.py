#!/usr/bin/env python3
"""Writes the stubs through which a program calls shared libraries that it loads only on
their first use (x86-64).

For every function of the given libraries that the given archives call, the output has a
hidden function of that name that jumps through a slot. A slot starts at a thunk that has
the library loaded and the symbol looked up (platform::lazy::Resolve) and then goes on to
it; from then on the jump goes straight there. The program links the output and not the
libraries, so they are not loaded at start. Called by the build (platform/CMakeLists.txt).

A library's variable that holds a function its callers read and call (such as libxml2's
xmlFree) may be named with --function-pointers: the output then has a hidden variable of
that name holding a thunk that calls whatever the library's variable holds at the time.
Callers must only read it. Any other variable a library gives the archives is refused.

Usage: lazy_stubs.py --nm NM --objdump OBJDUMP --out FILE.cpp
                     --archives A.a ... --libraries LIB.so ... [--function-pointers NAME ...]
"""
import argparse
import subprocess
import sys


def run(*cmd):
    return subprocess.run(cmd, check=True, capture_output=True, text=True).stdout


def undefined_symbols(nm, archives):
    names = set()
    for archive in archives:
        for line in run(nm, "--undefined-only", "--format=posix", archive).splitlines():
            parts = line.split()
            if len(parts) >= 2 and parts[1] == "U":
                names.add(parts[0])
    return names


def library_functions(nm, library):
    funcs, data = set(), set()
    for line in run(nm, "-D", "--defined-only", "--format=posix", library).splitlines():
        parts = line.split()
        if len(parts) < 2:
            continue
        name = parts[0].split("@")[0]
        (funcs if parts[1] in ("T", "W", "i") else data).add(name)
    return funcs, data


def soname(objdump, library):
    for line in run(objdump, "-p", library).splitlines():
        parts = line.split()
        if len(parts) == 2 and parts[0] == "SONAME":
            return parts[1]
    sys.exit(f"lazy_stubs.py: {library} has no SONAME")


def common(label, finish):
    # Entered with the symbol's index pushed over the caller's return address: every register
    # that may carry an argument is kept across the lookup, then the call goes on as made.
    out = [f'{label}:']
    out += [f'  pushq %{r}' for r in ('rdi', 'rsi', 'rdx', 'rcx', 'r8', 'r9', 'rax')]
    out += ['  subq $136, %rsp']
    out += [f'  movdqu %xmm{i}, {16 * i}(%rsp)' for i in range(8)]
    out += ['  movq 192(%rsp), %rdi', '  call qm_lazy_resolve', '  movq %rax, %r11']
    out += [f'  movdqu {16 * i}(%rsp), %xmm{i}' for i in range(8)]
    out += ['  addq $136, %rsp']
    out += [f'  popq %{r}' for r in ('rax', 'r9', 'r8', 'rcx', 'rdx', 'rsi', 'rdi')]
    return out + ['  addq $8, %rsp', finish]


def assembly(symbols, pointers):
    # Sections are pushed and popped: the compiler's own output goes on where it was.
    out = ['.pushsection .text', '.p2align 4']
    for i, (name, _) in enumerate(symbols):
        if name in pointers:
            # The slot holds the address of the library's variable once looked up (0 before);
            # the call goes to what the variable holds then.
            out += [f'qm_lazy_pointer_{i}:', f'  movq qm_lazy_slots+{8 * i}(%rip), %r11', '  testq %r11, %r11',
                    f'  jz qm_lazy_thunk_{i}', '  jmp *(%r11)',
                    f'qm_lazy_thunk_{i}:', f'  pushq ${i}', '  jmp qm_lazy_common_pointer']
        else:
            out += [f'.globl {name}', f'.hidden {name}', f'.type {name}, @function',
                    f'{name}:', f'  jmp *qm_lazy_slots+{8 * i}(%rip)', f'.size {name}, .-{name}',
                    f'qm_lazy_thunk_{i}:', f'  pushq ${i}', '  jmp qm_lazy_common']
    out += common('qm_lazy_common', '  jmp *%r11')
    out += common('qm_lazy_common_pointer', '  jmp *(%r11)')
    out += ['.popsection', '.pushsection .data', '.p2align 3', '.globl qm_lazy_slots', '.hidden qm_lazy_slots',
            'qm_lazy_slots:']
    out += [f'  .quad {0 if name in pointers else f"qm_lazy_thunk_{i}"}' for i, (name, _) in enumerate(symbols)]
    for i, (name, _) in enumerate(symbols):
        if name in pointers:
            out += [f'.globl {name}', f'.hidden {name}', f'.type {name}, @object', f'.size {name}, 8',
                    f'{name}:', f'  .quad qm_lazy_pointer_{i}']
    out += ['.popsection']
    return "\n".join(out)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--nm", required=True)
    ap.add_argument("--objdump", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--archives", nargs="+", required=True)
    ap.add_argument("--libraries", nargs="+", required=True)
    ap.add_argument("--function-pointers", nargs="*", default=[])
    args = ap.parse_args()
    pointers = set(args.function_pointers)

    wanted = undefined_symbols(args.nm, args.archives)
    libraries, symbols, taken = [], [], set()
    for library in args.libraries:
        funcs, data = library_functions(args.nm, library)
        used_data = sorted((wanted & data) - pointers)
        if used_data:
            sys.exit(f"lazy_stubs.py: {library} is used for data ({', '.join(used_data)}); link it directly")
        used = sorted((wanted & (funcs | (data & pointers))) - taken)
        if not used:
            continue
        taken.update(used)
        symbols += [(name, len(libraries)) for name in used]
        libraries.append(soname(args.objdump, library))

    lines = ["// Generated by tools/lazy_stubs.py: do not edit.", '#include "platform/LazyLibraries.h"', "",
             "namespace {", "const char* const kLibraries[] = {"]
    lines += [f'  "{name}",' for name in libraries] or ['  nullptr,']
    lines += ["};", "const char* const kSymbols[] = {"]
    lines += [f'  "{name}",' for name, _ in symbols] or ['  nullptr,']
    lines += ["};", "const unsigned char kLibraryOf[] = {"]
    lines += [f"  {lib}," for _, lib in symbols] or ['  0,']
    lines += ["};", "}  // namespace", ""]
    lines += ['extern "C" __attribute__((visibility("hidden"))) void* qm_lazy_slots[];']
    lines += ["", 'extern "C" __attribute__((visibility("hidden"), used)) void* qm_lazy_resolve(unsigned long index)',
              "{", "  static const platform::lazy::Table table{qm_lazy_slots, kSymbols, kLibraryOf, kLibraries,",
              f"                                            {len(symbols)}, {len(libraries)}}};",
              "  return platform::lazy::Resolve(table, (unsigned)index);", "}", ""]
    lines += ["asm(R\"(", assembly(symbols, pointers), ")\");", ""]
    with open(args.out, "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
