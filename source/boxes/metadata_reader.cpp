/*
 * Moves labels, XML and UUID data from boxes into the caller's records. For GML, an Association
 * counts down the bytes left in its box and hands each inner box to a reader function, which
 * reports the bytes it consumed and whether the box was the wanted one. ReadLabeledXMLInfo opens a
 * second Association inside the first. The first failure stays in the Association and ends the
 * reading.
 */
#include "boxes/metadata_reader.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "base/scope_guards.h"
#include "boxes/box_cursor.h"
#include "boxes/file_format.h"

namespace {

constexpr std::string_view kGMLLabel = "gml.data";
constexpr std::string_view kRootInstanceLabel = "gml.root-instance";

// The length test has to come first, because std::equal reads text.size() bytes of the label
// however few it has. Text after the prefix is allowed.
bool StartsWith(const JP2KLabel& label, std::string_view text) {
  return label.length >= text.size() && std::equal(text.begin(), text.end(), label.data);
}

// A box of another type is no error: its contents are not taken and `found` stays false.
template <class Text>
int ReadTextBox(JP2KCStmCache* cache, uint32_t type, Text* text, uint64_t* consumed, bool* found) {
  *found = false;
  BoxHeader header{};
  if (const int result = ReadBoxHeader(&header, cache)) return result;
  *consumed = header.length;
  BoxCursor box(header, cache);
  if (header.type == type) box.TakeRest(text->data, text->length);
  *found = header.type == type && !box.Failed();
  return box.Finish();
}

// Takes the boxes inside an association box one by one. After a failure, or at the end, nothing more is found. A box
// that runs past the association box is kJP2KBadBox, and is not read.
class Association {
 public:
  // A length below that of the header, such as 0, would wrap the unsigned subtraction, so it
  // becomes an error with nothing remaining. A box of 100 bytes with a header of 8 leaves 92.
  Association(uint64_t length, uint32_t headerLength, JP2KCStmCache* cache)
      : mCache(cache),
        mRemaining(length >= headerLength ? length - headerLength : 0),
        mResult(length >= headerLength ? kJP2KOk : kJP2KBadBoxLength) {}

  bool HasMore() const { return mResult == kJP2KOk && mRemaining > 0; }
  int Result() const { return mResult; }

  // Whether the next box is what `read` looks for.
  template <class Record>
  bool Take(int (*read)(JP2KCStmCache*, Record*, uint64_t*, bool*), Record* record) {
    if (!HasMore()) return false;
    // Has to precede the read: a box longer than mRemaining would make the subtraction below wrap.
    mResult = CheckNextBoxFits(mRemaining, mCache);
    if (mResult != kJP2KOk) return false;
    uint64_t consumed = 0;
    bool found = false;
    mResult = read(mCache, record, &consumed, &found);
    mRemaining -= consumed;
    // A reader can find its record and still fail on the rest of its box, so both are asked.
    return found && mResult == kJP2KOk;
  }

  int SkipRest() { return mResult != kJP2KOk ? mResult : SkipJP2KFFBoxes(mRemaining, mCache); }

 private:
  JP2KCStmCache* mCache;
  uint64_t mRemaining;
  int mResult;
};

void ReadFurtherDocuments(Association& association, JP2KGMLNode* last) {
  while (association.HasMore()) {
    JP2KLabeledXML document{};
    ScopeExit cleanUp([&] { FreeLabeledXML(&document); });
    // False means either a box of another kind, which is passed over, or a failure, after which
    // HasMore ends the loop.
    if (!association.Take(ReadLabeledXMLInfo, &document)) continue;
    last = last->next = NewZeroed<JP2KGMLNode>();
    // Emptying `document` hands its contents to the node. Otherwise cleanUp would free what the
    // list now holds.
    last->contents = std::exchange(document, {});
  }
}

}  // namespace

int ReadXMLInfo(uint64_t length, uint32_t headerLength, JP2KFileFormat* format, JP2KCStmCache* cache) {
  format->hasXML = true;
  JP2KXML& xml = format->xmlBoxes[format->numXMLBoxes - 1];
  BoxCursor box(length, headerLength, cache);
  box.TakeRest(xml.data, xml.length);
  return box.Finish();
}

int ReadUUID(uint64_t length, uint32_t headerLength, JP2KFileFormat* format, JP2KCStmCache* cache) {
  format->hasUUID = true;
  JP2KUUIDBox& entry = format->uuidBoxes[format->numUUIDBoxes - 1];
  BoxCursor box(length, headerLength, cache);
  box.Bytes(entry.uuid, kUUIDSize);
  box.TakeRest(entry.data, entry.length);
  return box.Finish();
}

int ReadGMLInfo(uint64_t length, uint32_t headerLength, JP2KFileFormat* format, JP2KCStmCache* cache) {
  JP2KGMLData* gml = NewZeroed<JP2KGMLData>();
  ScopeExit cleanUp([&] { ReleaseGMLData(gml); });
  JP2KLabeledXML& root = gml->root.contents;

  Association association(length, headerLength, cache);
  // Each step reads on only if the one before succeeded, so the label must be the first inner box
  // and the root instance the second.
  const bool isGML = association.Take(ReadLabelBoxInfo, &gml->label) && StartsWith(gml->label, kGMLLabel) &&
                     association.Take(ReadLabeledXMLInfo, &root) && StartsWith(root.label, kRootInstanceLabel);
  // Another kind of association box leaves the format's record as it was.
  if (!isGML) return association.SkipRest();

  ReadFurtherDocuments(association, &gml->root);
  if (association.Result() != kJP2KOk) return association.Result();
  format->hasGML = true;
  // The guard holds `gml` by reference, so after the swap it releases what the format held before.
  std::swap(format->gml, gml);
  return kJP2KOk;
}

int ReadLabelBoxInfo(JP2KCStmCache* cache, JP2KLabel* label, uint64_t* consumed, bool* found) {
  return ReadTextBox(cache, kBoxLabel, label, consumed, found);
}

int ReadXMLBoxInfo(JP2KCStmCache* cache, JP2KXML* xml, uint64_t* consumed, bool* found) {
  return ReadTextBox(cache, kBoxXML, xml, consumed, found);
}

int ReadLabeledXMLInfo(JP2KCStmCache* cache, JP2KLabeledXML* document, uint64_t* consumed, bool* found) {
  *found = false;
  BoxHeader header{};
  if (const int result = ReadBoxHeader(&header, cache)) return result;
  *consumed = header.length;
  if (header.type != kBoxAssociation) return SkipBox(header, cache);

  // A label with no XML box next leaves `found` false but the label filled, which is why the
  // caller releases the record in either case.
  Association association(header.length, header.headerLength, cache);
  *found = association.Take(ReadLabelBoxInfo, &document->label) && association.Take(ReadXMLBoxInfo, &document->xml);
  return association.SkipRest();
}
