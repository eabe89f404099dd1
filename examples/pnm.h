/* PGM and PPM files. A function that meets an error fails the program. */
#ifndef PNM_H
#define PNM_H

#include <stdint.h>
#include <stdio.h>

/* JPEG 2000 knows only depths, so a maxval that is not all ones, such as 1000, travels in an XML box like this. */
#define MAXVAL_XML "<pnm maxval=\"%d\"/>"
#define MAXVAL_XML_SCAN "<pnm maxval=\"%5d\"/>"

/* A picture, or some rows of one. */
typedef struct Picture {
  int width;
  int height;
  int channels;      /* 1 for grey, 3 for RGB. */
  int maxval;        /* White: from 1 to 65535. */
  uint16_t* samples; /* Pixel by pixel, from malloc. */
} Picture;

/* The bits that a sample up to `maxval` needs. */
int DepthOf(int maxval);

/* A PGM or PPM file that is read from the top down, a few rows at a time, as a pipe allows. */
typedef struct PnmInput {
  FILE* file;
  const char* path;
  int isText;      /* P2 or P3: samples in decimal. */
  Picture picture; /* The whole picture's size and maxval, without samples. */
  int rowsRead;
} PnmInput;

/* Opens the file and reads its header. */
PnmInput OpenPnm(const char* path);
/* Reads the next `count` rows into `rows`, whose samples, from malloc or NULL, are reallocated to fit. */
void ReadPnmRows(PnmInput* input, Picture* rows, int count);
void ClosePnm(PnmInput* input);

void WritePnmHeader(FILE* file, const char* path, const Picture* picture);
void WritePnmRows(FILE* file, const char* path, const Picture* rows);

#endif
