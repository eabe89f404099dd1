#!/usr/bin/env bash
# usage: check_imports.sh NM LIBRARY
# Memory and I/O are the host's: the library must import no allocator and no file function.
set -euo pipefail
imports=$("$1" -D --undefined-only --demangle "$2")
forbidden='malloc|calloc|realloc|aligned_alloc|posix_memalign|strdup|mmap|operator new|f?open(64)?|f?read|f?write|fclose'
if grep -wE "$forbidden" <<<"$imports"; then
  exit 1
fi
