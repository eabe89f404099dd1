/* Reports errors, parses arguments and manages the output file. The static paths and the flag
   describe one partial file, shared by Fail, the signal handler and FinishOutput, so only one such
   output can be under way. BeginOutput sets them up, and FinishOutput must follow once everything
   is written. */
#define _XOPEN_SOURCE 700

#include "tool.h"

#include <ctype.h>
#include <errno.h>
#include <jp2k/jp2k.h>
#include <limits.h>
#include <signal.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static char gFinalPath[PATH_MAX];
/* sizeof counts the closing NUL too, so the longest final path still fits with its suffix. */
static char gPartialPath[PATH_MAX + sizeof ".XXXXXX"];
/* A signal handler reads this, hence the type. It is 1 only while gPartialPath names a file to be
   removed. */
static volatile sig_atomic_t gHasPartialFile;

void Fail(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  fprintf(stderr, "%s: ", kToolName);
  vfprintf(stderr, format, arguments);
  fputc('\n', stderr);
  va_end(arguments);
  if (gHasPartialFile) unlink(gPartialPath);
  _Exit(EXIT_FAILURE); /* Unlike exit, this sends no more of the output down a pipe. */
}

void CheckFile(const char* path, int error) {
  if (error != 0) Fail("%s: %s", path, strerror(error));
}

/* The size should be above 0, since realloc may return NULL for 0, which would read as a lack of
   memory. */
void* Resize(void* block, size_t size) {
  block = realloc(block, size);
  if (block == NULL) Fail("out of memory");
  return block;
}

/* ---- Arguments ---- */

static void AnswerStandardOption(const char* argument) {
  if (strcmp(argument, "--help") == 0 || strcmp(argument, "-h") == 0) {
    fputs(kToolUsage, stdout);
    exit(EXIT_SUCCESS);
  }
  if (strcmp(argument, "--version") == 0) {
    printf("%s %s\n", kToolName, JP2KLibVersion());
    exit(EXIT_SUCCESS);
  }
}

/* The caller sets both paths to NULL beforehand, because that is how the first free place is
   found. If an option is repeated, the last value stays. */
void ParseArguments(char** argv, const Option* options, const char** input, const char** output) {
  while (*++argv != NULL) {
    const char* argument = *argv;
    /* A lone "-" also starts with a dash, so it is looked up as an option and not taken as a path. */
    if (argument[0] != '-') {
      if (*output != NULL) Fail("too many file names (try --help)");
      *(*input == NULL ? input : output) = argument;
      continue;
    }
    AnswerStandardOption(argument);
    const Option* option = options;
    while (option->name != NULL && strcmp(option->name, argument) != 0) ++option;
    if (option->name == NULL) Fail("unknown option %s (try --help)", argument);
    *option->value = option->takesValue ? *++argv : argument;
    /* A missing value is the NULL that ends argv. Failing here keeps the loop from stepping past
       it. */
    if (*option->value == NULL) Fail("%s needs a value", argument);
  }
}

/* Reads digits and moves past them; -1 if there are none, or too many. */
static int TakeNumber(const char** text) {
  /* strtoll would also accept leading blanks and a sign, so the first character must be a digit. */
  if (!isdigit((unsigned char)**text)) return -1;
  char* end;
  const long long number = strtoll(*text, &end, 10);
  *text = end;
  return number <= INT_MAX ? (int)number : -1;
}

/* With a comma and room for 2, "64,32" gives 2, while "64," and "64,32,16" give 0. `numbers` needs
   room for `most` entries, and some may be filled even when the result is 0. */
int ParseList(const char* text, char separator, int* numbers, int most) {
  for (int count = 1; count <= most; ++count) {
    if ((*numbers++ = TakeNumber(&text)) < 0) return 0;
    if (*text == '\0') return count;
    if (*text++ != separator) return 0;
  }
  return 0;
}

int ParseNumber(const char* option, const char* text, int least, int most) {
  const int number = TakeNumber(&text);
  /* A number that is too long arrives as -1 with the text used up, so `least` must not be negative
     for it to be caught. */
  if (*text != '\0' || number < least || number > most) Fail("%s needs a number from %d to %d", option, least, most);
  return number;
}

int ParseBytes(const char* option, const char* text) {
  const int number = TakeNumber(&text);
  const int unit = *text == 'M' ? 1024 * 1024 : *text == 'k' || *text == 'K' ? 1024 : 1;
  if (unit > 1) ++text;
  /* Dividing the limit avoids an overflow in the product: INT_MAX / 1048576 is 2047, so 2047M
     passes and 2048M does not. */
  if (*text != '\0' || number < 1 || number > INT_MAX / unit) {
    Fail("%s needs a count of bytes below 2048M, such as 50000, 200k or 16M", option);
  }
  return number * unit;
}

/* ---- Files ---- */

static FILE* OpenOrFail(const char* path, const char* mode) {
  FILE* file = fopen(path, mode);
  if (file == NULL) CheckFile(path, errno);
  return file;
}

FILE* OpenInput(const char* path) { return OpenOrFail(path, "rb"); }

FILE* OpenSeekableInput(const char* path) {
  FILE* file = OpenInput(path);
  /* Seeking fails on a pipe, and that decides whether a copy is needed. */
  if (fseek(file, 0, SEEK_SET) == 0) return file;
  FILE* copy = tmpfile();
  if (copy == NULL) CheckFile("temporary file", errno);
  for (int c; (c = getc_unlocked(file)) != EOF;) putc_unlocked(c, copy);
  if (ferror(file)) CheckFile(path, errno);
  /* Flushing brings out a full disk here, not as a short file later on. */
  if (fflush(copy) != 0 || ferror(copy)) CheckFile("temporary file", errno);
  fclose(file);
  rewind(copy);
  return copy;
}

static void DiscardOutputAndDie(int signalNumber) {
  if (gHasPartialFile) unlink(gPartialPath);
  /* With the default action restored, the raised signal ends the program, and the parent sees
     which signal it was. */
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

static void HandleSignals(void) {
  const int endings[] = {SIGHUP, SIGINT, SIGTERM};
  for (size_t i = 0; i < sizeof endings / sizeof *endings; ++i) {
    /* A signal that was ignored at the start, as SIGHUP is under nohup, goes back to being
       ignored. */
    if (signal(endings[i], DiscardOutputAndDie) == SIG_IGN) signal(endings[i], SIG_IGN);
  }
  signal(SIGXFSZ, SIG_IGN); /* A limit on file size is then a failed write like any other. */
}

static mode_t NewFileMode(void) {
  /* The mask can be read only by setting it, so it is put back at once. A mask of 022 gives 0644. */
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

/* It lies beside gFinalPath, since a rename stays within one file system. */
static FILE* CreatePartialFile(const char* path, mode_t mode) {
  snprintf(gPartialPath, sizeof gPartialPath, "%s.XXXXXX", gFinalPath);
  HandleSignals();
  const int descriptor = mkstemp(gPartialPath);
  if (descriptor < 0) CheckFile(path, errno);
  /* Set only now, since mkstemp has just filled in the real name. */
  gHasPartialFile = 1;
  /* mkstemp gives access to the owner alone, so the intended mode is applied here. */
  fchmod(descriptor, mode);
  FILE* file = fdopen(descriptor, "wb");
  if (file == NULL) CheckFile(path, errno);
  return file;
}

/* Device and inode together identify a file, even through links or differently spelled paths. */
static int AreOneFile(const struct stat* a, const struct stat* b) {
  return a->st_dev == b->st_dev && a->st_ino == b->st_ino;
}

FILE* BeginOutput(const char* path, const char* inputPath) {
  struct stat output;
  struct stat other;
  /* lstat does not follow links, so a link that leads nowhere counts as present and then fails in
     stat below. */
  if (lstat(path, &output) != 0 && errno == ENOENT) {
    snprintf(gFinalPath, sizeof gFinalPath, "%s", path);
    return CreatePartialFile(path, NewFileMode());
  }
  if (stat(path, &output) != 0) CheckFile(path, errno);
  if (!S_ISREG(output.st_mode)) return OpenOrFail(path, "wb");
  /* This comes before anything is opened for writing, as mode "wb" would empty the input. */
  if (stat(inputPath, &other) == 0 && AreOneFile(&output, &other))
    Fail("%s: the output would overwrite the input", path);
  /* Whoever has redirected /dev/stdout holds that file open, and would not see its replacement. */
  if (fstat(STDOUT_FILENO, &other) == 0 && AreOneFile(&output, &other)) return OpenOrFail(path, "wb");
  /* What is replaced is not a symbolic link, but the file that it leads to. */
  if (access(path, W_OK) != 0 || realpath(path, gFinalPath) == NULL) CheckFile(path, errno);
  return CreatePartialFile(path, output.st_mode & 0777);
}

void FinishOutput(FILE* file, const char* path) {
  /* Closing comes first, because it writes the last buffered bytes. If it fails, the rename is
     skipped and the old file stays. The flag is still set then, so Fail removes the partial file. */
  if (fclose(file) != 0 || (gHasPartialFile && rename(gPartialPath, gFinalPath) != 0)) CheckFile(path, errno);
  gHasPartialFile = 0;
}

int IsTerminal(FILE* file) { return isatty(fileno(file)); }
