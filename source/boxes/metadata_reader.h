// Reads XML and UUID boxes, and the association box that carries GML. Results are 0 or codes of ReadFileFormat.
#pragma once

#include <cstdint>

#include "jp2k/boxes.h"

class JP2KCStmCache;

// Each fills the last entry of its array, which the caller has added, from a box whose header has been read. A box that
// runs to the end of the file, and so leaves no room for the codestream that must follow it, and a 'uuid' box too short
// for its UUID are kJP2KBadBoxLength.
int ReadXMLInfo(uint64_t length, uint32_t headerLength, JP2KFileFormat* format, JP2KCStmCache* cache);
int ReadUUID(uint64_t length, uint32_t headerLength, JP2KFileFormat* format, JP2KCStmCache* cache);

// Reads an association box whose header has been read, and keeps it if its labels are those of GML.
int ReadGMLInfo(uint64_t length, uint32_t headerLength, JP2KFileFormat* format, JP2KCStmCache* cache);

// Each consumes the next box, of `consumed` bytes, and fills its zeroed record if that is of the right kind. The caller
// releases what the record holds, whatever the outcome.
int ReadLabelBoxInfo(JP2KCStmCache* cache, JP2KLabel* label, uint64_t* consumed, bool* found);
int ReadXMLBoxInfo(JP2KCStmCache* cache, JP2KXML* xml, uint64_t* consumed, bool* found);
int ReadLabeledXMLInfo(JP2KCStmCache* cache, JP2KLabeledXML* document, uint64_t* consumed, bool* found);
