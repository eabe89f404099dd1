#!/usr/bin/env bash
# usage: check_imports.sh NM LIBRARY
#        check_imports.sh --self-test
# Memory and I/O are the host's: the library must import no allocator and no file function. The self-test feeds the
# check a listing of each forbidden import, and of imports that are allowed, and fails unless every one is judged right.
set -euo pipefail

allocators='(__libc_)?(malloc|calloc|realloc|reallocarray|valloc|pvalloc|memalign|aligned_alloc|posix_memalign|strdup|strndup|mmap(64)?|sbrk|brk)|operator new.*'
streams='(__)?(fopen|fdopen|freopen|tmpfile|fclose|fcloseall|fflush|fflush_unlocked|fread|fread_unlocked|fwrite|fwrite_unlocked|fgetc|getc|fgets|fputc|putc|_IO_putc|fputs|fprintf|vfprintf|fscanf|fseek|fseeko|ftell|ftello|rewind|fgetpos|fsetpos|setvbuf)(64)?(_chk)?'
descriptors='(__)?(open|openat|creat|close|read|write|lseek|pread|pwrite|readv|writev|remove|rename|unlink|ftruncate|fsync)(64)?(_2|_chk)?'
forbidden="$allocators|$streams|$descriptors"

# The names of the undefined symbols in `nm -D --undefined-only --demangle` output, without their versions.
imported_names() { sed -E 's/^ *U +//; s/@.*//'; }

forbidden_imports() { imported_names | grep -xE "$forbidden" || true; }

self_test() {
  local failures=0 name
  for name in malloc calloc realloc aligned_alloc posix_memalign strdup mmap64 'operator new(unsigned long)' \
    'operator new[](unsigned long, std::align_val_t)' fopen64 fdopen fclose fflush fread fwrite fputc putc fputs \
    fprintf __fprintf_chk fseeko64 ftell open __open_2 openat close read __read_chk write lseek64 pwrite64 unlink; do
    if [[ -z $(printf '                 U %s@GLIBC_2.2.5\n' "$name" | forbidden_imports) ]]; then
      echo "not caught: $name"
      failures=1
    fi
  done
  for name in memcpy memset memmove memcmp puts log pow __cxa_throw 'operator delete(void*)' readdir freeze; do
    if [[ -n $(printf '                 U %s@GLIBC_2.2.5\n' "$name" | forbidden_imports) ]]; then
      echo "refused although allowed: $name"
      failures=1
    fi
  done
  return $failures
}

if [[ ${1:-} == --self-test ]]; then
  self_test
  exit
fi

found=$("$1" -D --undefined-only --demangle "$2" | forbidden_imports)
if [[ -n $found ]]; then
  echo "$found"
  exit 1
fi
