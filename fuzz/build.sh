#!/bin/sh
# Builds the libFuzzer targets with clang, apart from the main build.
#
#   fuzz/build.sh [build-dir]      (default: build-fuzz at the repository's root)
#
# Gives <build-dir>/fuzz_expand and <build-dir>/fuzz_parse, built with
# -fsanitize=fuzzer,address,undefined. CXX picks the compiler (default clang++);
# JOBS the parallel compile jobs (default 6).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-"$root/build-fuzz"}
cxx=${CXX:-clang++}
jobs=${JOBS:-6}
flags="-std=c++20 -g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -I$root/vexil-attributes/engine"
mkdir -p "$out/obj/engine"
# The engine's sources, compiled in parallel (only the ones newer than their object).
find "$root/vexil-attributes/engine" -name '*.cpp' | sort | while read -r source; do
    object="$out/obj/engine/$(echo "${source#"$root/vexil-attributes/engine/"}" | tr '/' '_' | sed 's/\.cpp$/.o/')"
    if [ ! -f "$object" ] || [ "$source" -nt "$object" ] || [ -n "$(find "$root/vexil-attributes/engine" -name '*.h' -newer "$object" | head -1)" ]; then
        echo "$source $object"
    fi
done | xargs -r -P "$jobs" -n 2 sh -c "$cxx $flags -c \"\$0\" -o \"\$1\""
for target in fuzz_expand fuzz_parse; do
    $cxx $flags -fsanitize=fuzzer -c "$root/fuzz/$target.cpp" -o "$out/obj/$target.o"
    $cxx -fsanitize=fuzzer,address,undefined "$out/obj/$target.o" "$out"/obj/engine/*.o -o "$out/$target"
done
echo "built $out/fuzz_expand and $out/fuzz_parse"
