#!/usr/bin/env bash
# startup_isa.sh BINARY: fails when code that runs at start-up on every
# processor (static initialisers, main) holds an AVX instruction (a VEX
# mnemonic, or a ymm or zmm register). Only the paths chosen after asking
# the processor may use them; a constructor built for AVX2 would end the
# program with SIGILL on an x86-64 without it, before its first line.
set -euo pipefail
binary=$1
objdump -d --no-show-raw-insn "$binary" | awk '
    /^[0-9a-f]+ <.*>:$/ {
        name = $2
        atStartUp = name ~ /^<(_GLOBAL__sub_I_|_sub_I_|main>|_init>|frame_dummy>)/
        next
    }
    atStartUp && ($2 ~ /^v/ || /%[yz]mm/) { print name ": " $0; bad = 1 }
    END { exit bad }
' && echo "no AVX instruction in the start-up code of $binary"
