/* From the components of a file to grey or RGB: channel order, depths, sYCC and palettes. */
#ifndef COLORS_H
#define COLORS_H

#include <jp2k/jp2k.h>

/* Components are decoded to words of this many bits, which hold any depth up to 16 without loss. */
enum { kWordBits = 16, kMaxWord = 65535 };

typedef struct Channel {
  int component;                   /* Where the channel's words come from. */
  uint16_t sampleOf[kMaxWord + 1]; /* What each word stands for, from 0 to `maxval`. */
} Channel;

typedef struct Colors {
  int numChannels; /* 1 or 3. Opacity and other extra channels are left out. */
  int maxval;
  Channel channels[3];
} Colors;

/* The enumerated colour space of a file, or 0 if it has an ICC profile instead or says nothing. */
unsigned int ColorSpaceOf(IJP2KImage* image);

/* Call this between the decoder's initialisation and decoding. Returns NULL, or what is wrong with the file. */
const char* PlanColors(IJP2KImage* image, Colors* colors);

#endif
