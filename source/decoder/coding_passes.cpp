#include "decoder/coding_passes.h"

#include <algorithm>

namespace {

// The MQ decoder takes this many bytes before it has decoded anything much.
constexpr int kShortestUsefulCodeword = 4;

// The most passes, of the next `passes`, that end with a bit-plane.
int WholeBitPlanes(int decoded, int passes) { return std::max(0, passes - PassType(decoded + passes)); }

int AllButOneBitPlane(int decoded, int passes) {
  return std::max(0, WholeBitPlanes(decoded, passes) - kPassesPerBitPlane);
}

}  // namespace

int FindNumPasses(const __codeblkdecinfo__* block, const __codingparams__* coding, int layer) {
  const int available = block->pendingPasses + block->newPasses;
  const int decoded = FindNumPassesDecoded(block);
  if (layer == coding->layers - 1) return available;
  if (coding->terminateEachPass) return AllButOneBitPlane(decoded, available);
  if (coding->bypass) {
    const int fewest = decoded == 0 ? kFirstRawPass : kPassesPerBitPlane + 1;
    return available < fewest ? 0 : WholeBitPlanes(decoded, available);
  }

  // One codeword: the MQ decoder reads ahead, so the passes of this layer and of the one before it wait.
  if (decoded == 0 && block->newLength <= kShortestUsefulCodeword - block->leftoverLength) return 0;
  const int recent = block->lastLayer == layer - 1 ? block->lastLayerPasses : 0;
  return AllButOneBitPlane(decoded, block->pendingPasses - recent);
}
