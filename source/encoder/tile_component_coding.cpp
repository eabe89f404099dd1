/*
 * Turns the samples of a tile-component into coded code-blocks and their records. Compress gathers
 * the settings into a job, locks the sample and scratch buffers and gives JP2KEncMain a fresh
 * result. From there the order is fixed: quantization, region mask, wavelet transform, block
 * coding, hand-over. Later stages read what earlier ones left in the result or the coding record.
 * The block coder leaves its records in globals, and HandOver must collect them before another run
 * uses the same globals.
 */
#include "encoder/tile_component_coding.h"

#include <algorithm>

#include "encoder/code_block_encoder.h"
#include "encoder/coding_record.h"
#include "encoder/encoder_buffer.h"
#include "encoder/forward_transform.h"
#include "encoder/pcrd_info.h"
#include "encoder/written_components.h"
#include "image/image.h"
#include "options/options.h"
#include "stream/bit_writer.h"
#include "tier1/mq_encoder.h"
#include "transform/filter_weights.h"
#include "transform/step_sizes.h"
#include "transform/wavelet_plane.h"

namespace {

constexpr unsigned int kSinkSize = 65536;
constexpr float kMidInterval = 0.5F;

// The coefficients that a region of interest depends on; empty without a region.
struct WaveletMask {
  // Without a region the bands are not filled in, so read them only when job.hasROI is set. The
  // sub-bands start at the origin inside the plane's border, not at its first byte.
  explicit WaveletMask(const IJP2KEncOpt& job) {
    if (job.hasROI == 0) return;
    const JP2KRect& box = job.box;
    plane = ScratchArray<signed char>(RoiMaskSize(Width(box), Height(box)));
    GenerateSubBands(plane.data() + RoiMaskOrigin(Width(box)), box.x0, box.x1, box.y0, box.y1, job.levels,
                     RoiMaskStride(Width(box)), Height(box), bands);
  }

  ScratchArray<signed char> plane;
  tag_Int8SubBand bands[kMaxBands];
};

// Leaves the coefficients of either filter as floats in the place of the samples, and `result.bands` pointing at them.
void Transform(const IJP2KEncOpt& job, const WaveletMask& mask, IJP2KPCRDInfo& result) {
  const bool irreversible = job.irreversible != 0;
  void* samples = irreversible ? static_cast<void*>(*job.floatImageComponents) : *job.intImageComponents;
  const RoiMasks roi{reinterpret_cast<const signed char*>(job.roiChannel), mask.plane.data()};
  FindSubbandCoords(job.box, job.levels, result.bands);
  RunForwardTransform({job.box, job.levels, job.bitDepth, irreversible, samples, job.waveletScratch, result.exponents,
                       result.mantissas, roi, result.bands});
  if (irreversible) return;

  // The reversible filter leaves integers. They become floats in the same memory, so the bands are
  // laid out anew over the float plane, with a step of 1 because these coefficients are not
  // quantized.
  GenerateSubBands(ConvertPlaneToFloats(*job.intImageComponents, Area(job.box)), job.box, job.levels, result.bands);
  std::for_each_n(result.bands, NumBands(job.levels), [](tag_SubBand& band) { band.step = 1.0F; });
}

// The block coder may raise the guard bits and limit the shift.
__codingparams__ MakeWorkingRecord(const IJP2KEncOpt& job, WaveletMask& mask, IJP2KPCRDInfo& result) {
  __codingparams__ coding = MakeCodingRecord(job);
  coding.hullAllocator = job.hullAllocator;
  coding.lengthsAllocator = job.lengthsAllocator;
  coding.bufferIdAllocator = job.bufferIdAllocator;
  coding.buildHull = !job.isAlphaChannel && job.rateMode != kJP2KRateNone;
  // An index of the irreversible path stands for an interval and is rebuilt from its middle: index
  // 3 at a step of 2 gives 7. Reversible coefficients are exact.
  coding.reconstructionOffset = job.irreversible != 0 ? kMidInterval : 0;
  coding.exponents = result.exponents;
  coding.mantissas = result.mantissas;
  if (job.hasROI != 0) {
    coding.hasROI = 1;
    coding.usesMaxShift = job.roiMethod == kJP2KROIMaxShift;
    coding.maskPlane = reinterpret_cast<uint8_t*>(mask.plane.data());
    coding.maskBands = mask.bands;
    coding.maskStride = RoiMaskStride(Width(job.box));
    coding.maskRows = Height(job.box) + 2 * kRoiMaskBorder;
  }
  // The order matters: the guard bits enter the number of magnitude planes, and that number sets
  // the shift. With 10 planes the shift is 11, which lifts even the lowest bit of a region's
  // coefficient above the background.
  coding.guardBits = GuardBitsForDepth(job.bitDepth);
  coding.maxMagnitudePlanes = FindMaxMb(result.exponents, coding.guardBits, job.levels);
  coding.roiShift = coding.maxMagnitudePlanes + 1;
  return coding;
}

void CodeBlocks(const IJP2KEncOpt& job, __codingparams__& coding, JP2KEncDataMgr& sink, IJP2KPCRDInfo& result) {
  Scoped<JP2KArithEncoder> coder;
  coder.AllocateContextBuffer(kLog2EncoderContexts);
  coder.AssignDataMgr(&sink);
  ThrowIfFailed(
      EncodeImage(job.levels, result.bands, Width(job.box), &coding, &coder, job.quality, job.componentWeight,
                  job.bitDepth, Width(job.box), Height(job.box), result.resolutionLengths, result.resolutionStarts),
      {kOriginImage, __LINE__});
}

// Moves the block coder's records, and the bytes of its sink behind the dummy one, into the result.
void HandOver(const IJP2KEncOpt& job, const __codingparams__& coding, const JP2KEncDataMgr& sink,
              IJP2KPCRDInfo& result) {
  // Take the buffer and the count before the reset, since afterwards the globals no longer
  // describe this run.
  EncoderBuffer records = EncoderBuffer::Adopt(gCodeBlkEncInfoBufID);
  const int numRecords = gPos;
  ResetGlobalCodeBlkEncVars();
  EncoderBuffer data{};
  // A throw from the allocation or the copy releases both buffers; after Dismiss they are the
  // result's.
  ScopeExit undo([&] {
    records.Die();
    data.Die();
  });

  // 1001 bytes in the sink give 1000 here; the lower limit keeps an empty sink from giving -1.
  const int length = std::max(static_cast<int>(sink.GetBytesEncoded()) - 1, 0);
  data.Allocate(kCodedDataBuffer, length);
  if (length > 0) std::copy_n(sink.GetDataBuffer() + 1, length, LockedBuffer<uint8_t>(data.Id()).data());
  undo.Dismiss();
  result.Init(records.Id(), numRecords, coding.guardBits, data.Id(), length, job.hasROI != 0, job.roiMethod,
              coding.usesMaxShift != 0 ? coding.roiShift : 0, job.pcrdInfoAllocator, job.bufferIdAllocator);
}

// The main header speaks for all tile-components, so of a tile-component's own settings only the quality counts.
IJP2KEncOpt DescribeJob(const IJP2KTileComponent& tileComponent) {
  const IJP2KImage& image = *tileComponent.GetParentImagePtr();
  const IJP2KTileGeometry& geometry = *tileComponent.GetTileGeometryParams();
  IJP2KEncOpt job{};
  static_cast<JP2KEncOpt&>(job) = *image.GetEncodeOptions();  // Borrows what those own.
  if (const JP2KEncOpt* own = tileComponent.GetEncOpt()) job.quality = own->quality;
  if (job.rateMode == kJP2KRateNone) job.roiMethod = kJP2KROIRateWeighting;
  // Every component beyond the colour channels counts as alpha here, whatever it holds: it takes
  // the reversible path, ignores the region and builds no hull. ComponentWeight below sees these
  // changes.
  job.isAlphaChannel = !IsColorChannel(job, geometry.component);
  if (job.isAlphaChannel) {
    job.irreversible = 0;
    job.hasROI = 0;
  }
  job.box = geometry.box;
  job.bitDepth = geometry.bitDepth;
  job.componentWeight = ComponentWeight(job, geometry.component);
  job.hullAllocator = image.GetHullAllocator();
  job.lengthsAllocator = image.GetLengthsAllocator();
  job.pcrdInfoAllocator = image.GetPCRDInfoAllocator();
  job.bufferIdAllocator = image.GetBufIDAllocator();
  return job;
}

}  // namespace

int JP2KEncMain(const IJP2KEncOpt* job, IJP2KPCRDInfo* result) {
  if (job->tolerance != 0) gtolerance = g1tolerance = g2tolerance = job->tolerance;
  ChooseQuantization(*job, job->box, job->bitDepth, job->componentWeight, result->exponents, result->mantissas);
  WaveletMask mask(*job);
  Transform(*job, mask, *result);

  __codingparams__ coding = MakeWorkingRecord(*job, mask, *result);
  Scoped<JP2KEncDataMgr> sink;
  sink.InitDataMgr(kSinkSize);
  CodeBlocks(*job, coding, sink, *result);
  HandOver(*job, coding, sink, *result);
  return kJP2KOk;
}

int IJP2KTileComponent::Compress() {
  IJP2KEncOpt job = DescribeJob(*this);

  const LockedBuffer<uint8_t> source(mOrigImage->GetImageBuffer());
  // Both pointers view the same bytes, as floats or as integers, and the transform overwrites
  // them. The job is given the addresses of these locals, so they and the locks must last until
  // JP2KEncMain returns.
  auto* floats = reinterpret_cast<float*>(source.data());
  auto* ints = reinterpret_cast<int*>(source.data());
  job.SetFloatImageComponents(&floats);
  job.SetIntImageComponents(&ints);
  const LockedBuffer<float> scratch(mScratchPad->GetImageBuffer());
  job.waveletScratch = scratch.data();

  ScratchArray<signed char> mask;
  if (job.hasROI != 0) {
    mask = UnpackRoiMask(mROIMask->GetImageBuffer(), GetWidth(), GetHeight(), mROIMask->GetSampleBits());
    job.SetROIChannel(reinterpret_cast<uint8_t*>(mask.data()));
  }

  // Releases the previous result first, so that compressing again does not lose it. JP2KEncMain
  // needs the new one zeroed.
  FreePcrdBlks();
  mPCRDBlks = NewZeroed<IJP2KPCRDInfo>(1, job.pcrdInfoAllocator);
  return JP2KEncMain(&job, mPCRDBlks);
}
