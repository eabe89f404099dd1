// State planes that know their layout, for code-blocks that are decoded a few layers at a time.
#pragma once

#include "tier1/block_decoder.h"
#include "tier1/sig_plane.h"

struct BlockStatePlanes;

// One plane for the nominal code-block size of a coding record, in the layout that the record selects.
class StatePlane {
 public:
  // Throws kJP2KOutOfMemory.
  void InitStatePlane(const __codingparams__& coding, JP2KBlkAllocator* allocator);
  void Die();
  bool IsAllocated() const { return mBytes.data != nullptr || mWords.data != nullptr; }

  // Both cover what a code-block of this actual size uses.
  void Clear(int width, int height);
  void CopyFrom(const StatePlane& from, int height);

 private:
  enum class Layout : uint8_t { kByteColumns, kWordColumns, kTallColumns, kStripeBytes };

  friend void ResumeBlockDecode(const BlockDecodeJob&, const BlockStatePlanes&, int*, int*, JP2KArithDecoder*);

  static Layout SelectLayout(const __codingparams__& coding);
  bool HoldsBytes() const { return mLayout == Layout::kByteColumns || mLayout == Layout::kStripeBytes; }
  int UnitsPerColumn(int height) const;

  Layout mLayout;
  __jp2ksigplane8__ mBytes;
  __jp2ksigplane32__ mWords;
  JP2KBlkAllocator* mAllocator;
};

// The first three belong to the code-block. The other two are scratch, and may be shared by code-blocks of one layout.
struct BlockStatePlanes {
  StatePlane* significance;
  StatePlane* sign;
  StatePlane* refinement;
  StatePlane* snapshot;
  StatePlane* visited;
};

// Readies the scratch planes and calls the driver of the planes' layout, whose other terms hold (block_decoder.h).
// Offsets do not add up, so every run may be given the final bias: a code-block needs no closing call.
void ResumeBlockDecode(const BlockDecodeJob& job, const BlockStatePlanes& planes, int* bitPlane, int* passType,
                       JP2KArithDecoder* mq);
