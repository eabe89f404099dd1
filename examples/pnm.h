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

Picture ReadPnm(const char* path);
void WritePnmHeader(FILE* file, const char* path, const Picture* picture);
void WritePnmRows(FILE* file, const char* path, const Picture* rows);

#endif
