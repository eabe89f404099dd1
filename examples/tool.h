/* What the two command-line tools share: errors, arguments, and an output file that is whole or absent. */
#ifndef TOOL_H
#define TOOL_H

#include <stdio.h>

#ifdef __GNUC__
#define TOOL_FAILS __attribute__((noreturn, format(printf, 1, 2)))
#else
#define TOOL_FAILS
#endif

/* Each tool defines these. */
extern const char kToolName[];
extern const char kToolUsage[];

/* Prints one line, discards the unfinished output and ends the program. */
TOOL_FAILS void Fail(const char* format, ...);
/* Fails with the text of `error`, an errno, unless that is 0. */
void CheckFile(const char* path, int error);
/* realloc that fails the program. */
void* Resize(void* block, size_t size);

/* ---- Arguments ---- */

/* An option's value is stored in `*value`. One that takes none stores its own name. */
typedef struct Option {
  const char* name;
  const char** value;
  int takesValue;
} Option;

/* Sorts the arguments into `options`, which end with a NULL name, and the paths, which stay NULL if they are not given.
 * Answers --help and --version itself. */
void ParseArguments(char** argv, const Option* options, const char** input, const char** output);
/* A whole number within limits. */
int ParseNumber(const char* option, const char* text, int least, int most);
/* Up to `most` whole numbers with a separator between them; returns how many, or 0 if the text is anything else. */
int ParseList(const char* text, char separator, int* numbers, int most);
/* A count of bytes, which may end in k (1024) or M (1024 k). */
int ParseBytes(const char* option, const char* text);

/* ---- Files ---- */

FILE* OpenInput(const char* path);
/* The same, but a pipe is first copied into a temporary file. */
FILE* OpenSeekableInput(const char* path);
/* A regular file is written under another name, and takes the place of `path` only in FinishOutput. Devices and pipes
 * are written directly. */
FILE* BeginOutput(const char* path, const char* inputPath);
void FinishOutput(FILE* file, const char* path);
int IsTerminal(FILE* file);

#endif
