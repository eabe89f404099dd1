// The two ways to a file: the whole image after rate allocation, or tile by tile with every coding pass.
#include "boxes/file_preamble.h"
#include "buffers/buffer_manager.h"
#include "encoder/compression.h"
#include "encoder/encoder_state.h"
#include "encoder/file_headers.h"
#include "encoder/option_checks.h"
#include "encoder/output.h"
#include "encoder/size_model.h"
#include "encoder/tile_part_writer.h"
#include "encoder/written_components.h"
#include "image/image.h"

namespace {

constexpr int kCodestreamBoxHeaderSize = 8;
constexpr int kRateControlStepsPerTile = 20;

void KeepEveryPassOfTile(const IJP2KImage& image, int tile) {
  for (int component = 0; component < image.mNumComponents; ++component) {
    IJP2KTileComponent* tileComponent = image.GetTileComponent(tile, component);
    if (tileComponent != nullptr && tileComponent->GetPCRDBlks() != nullptr) {
      tileComponent->KeepEveryPass(image.mEncOpt->layers);
    }
  }
}

// Decides which coding passes go into which layer.
void FormLayers(IJP2KImage& image, int quality) {
  JP2KEncOpt& options = *image.mEncOpt;
  if (options.rateMode == kJP2KRateNone) {
    for (int tile = 0; tile < image.mNumTiles; ++tile) KeepEveryPassOfTile(image, tile);
  } else if (options.rateMode == kJP2KRateTargetSize && options.byteBudget == kNoByteBudget) {
    int estimatedLength = 0;
    float estimatedPSNR = 0;
    ThrowIfFailed(image.GetDecodedImage(quality, &estimatedLength, &estimatedPSNR), {kOriginImage, __LINE__});
  } else {
    options.layers = 1;
    image.JP2KInitProgress(kRateControlStepsPerTile * image.mNumTiles);
    image.PCRDOptimize();
  }
  image.mRateAllocated = true;
}

void EndCodestream(JP2KCodeStm& stream) {
  Output output(stream);
  output.Write16(kMarkerEOC);
  output.Flush();
}

// Returns the length that the host is told, which counts the header of the codestream box twice.
int WriteWholeFile(IJP2KImage& image) {
  Output output(*image.mCodeStm);
  unsigned int preambleLength = 0;
  image.InitAndWriteFileFormat(&preambleLength);
  output.Flush();
  unsigned int mainHeaderLength = 0;
  image.InitAndWriteMainHeader(&mainHeaderLength);
  output.Flush();
  const int64_t tilePartBytes = image.CreateCodeStream();
  EndCodestream(*image.mCodeStm);

  // On a stream that cannot seek the box keeps its length of 0, which means that it runs to the end of the file.
  const int boxLength = ReportableLength(kCodestreamBoxHeaderSize + mainHeaderLength + tilePartBytes + kMarkerSize);
  if (image.mCodeStm->IsSeekable()) {
    output.Seek(kJP2KSeekCurrent, -boxLength);
    output.Write32(boxLength);
    output.Flush();
  }
  return ReportableLength(int64_t{preambleLength} + boxLength);
}

void EndWritingProgress(IJP2KImage& image, int steps) {
  image.JP2KUpdateProgress(steps);
  EndPerCallProgress(image);
}

}  // namespace

void BuildFilePreamble(const IJP2KImage& image, JP2KEncDataMgr& boxes) {
  const ScratchArray<int> written = ListWrittenComponents(*image.mEncOpt, image.mNumComponents);
  boxes.InitDataMgr(kPreambleWriterSize);
  WriteFilePreamble(&boxes, *image.mEncOpt, *image.mGeometry, written.data(), written.size());
}

int IJP2KImage::InitAndWriteFileFormat(unsigned int* outLength) {
  Scoped<JP2KEncDataMgr> boxes;
  BuildFilePreamble(*this, boxes);

  Output output(*mCodeStm);
  if (mCodeStm->IsSeekable()) output.Seek(kJP2KSeekStart, 0);
  output.Write(boxes);
  if (outLength != nullptr) *outLength = boxes.GetBytesEncoded();
  return kJP2KOk;
}

// ---- The whole image ----

int IJP2KImage::EncodeImage(int quality, int* outLength, float* outPSNR) {
  if (outLength != nullptr) *outLength = 0;
  if (outPSNR != nullptr) *outPSNR = kUnknownPSNR;
  RequireCompressed();
  RequireInOrder(mEncoderState->stage == EncoderStage::kCompressing, __LINE__);
  CheckQuality(*mEncOpt, quality);
  mQuality = quality;
  FreeComponentPlanes();
  FormLayers(*this, quality);  // If this fails or is cancelled, the call can be repeated.

  // A second file could leave the end of the first behind it, so there is one attempt.
  mEncoderState->stage = EncoderStage::kWritten;
  const int length = WriteWholeFile(*this);
  if (outLength != nullptr) *outLength = length;
  JP2KClearProgress();
  return kJP2KOk;
}

int IJP2KImage::CreateCodeStream() {
  TilePartWriter writer(*this, 0, mNumTiles, TilePartWriter::EmptyRounds::kLeftOut);
  JP2KInitProgress(writer.NumRounds() * mNumTiles);
  int steps = 0;
  const auto writeAll = [&] {
    for (int round = 0; round < writer.NumRounds(); ++round) {
      for (int tile = 0; tile < mNumTiles; ++tile) {
        if (writer.WriteRound(tile, round)) JP2KUpdateProgress(++steps);
      }
    }
  };
  RunAndFinish(writeAll, [&] { EndWritingProgress(*this, steps); });
  return ReportableLength(writer.BytesWritten());
}

// ---- Tile by tile ----

int IJP2KImage::WriteJPXHeaders(unsigned int* outLength) {
  if (outLength != nullptr) *outLength = 0;
  RequireUsableEncoder();
  const EncoderStage stage = mEncoderState->stage;
  RequireInOrder(stage == EncoderStage::kInitialised || stage == EncoderStage::kCompressing, __LINE__);
  DropAllResults(*this);
  EnterStage(*this, EncoderStage::kTileByTile);
  bMgr.WontUse();  // Paged buffers are never given back, and these last for one tile only.

  UnfinishedWork work(*this);
  unsigned int preambleLength = 0;
  unsigned int mainHeaderLength = 0;
  InitAndWriteFileFormat(&preambleLength);
  InitAndWriteMainHeader(&mainHeaderLength);
  work.Done();
  if (outLength != nullptr) *outLength = preambleLength + mainHeaderLength;
  return kJP2KOk;
}

int IJP2KImage::CompressAndWriteTile(int tile, unsigned int* outLength) {
  RequireUsableEncoder();
  RequireTile(tile);
  RequireInOrder(mEncoderState->stage == EncoderStage::kTileByTile && tile == mEncoderState->tilesWritten, __LINE__);
  CompressTile(tile);  // If this fails, the call can be repeated.

  UnfinishedWork work(*this);
  KeepEveryPassOfTile(*this, tile);
  int length = 0;
  const auto endAfterLastTile = [&] {
    if (tile == mNumTiles - 1) EndCodestream(*mCodeStm);
  };
  RunAndFinish([&] { length = CreateTileCodeStream(tile); }, endAfterLastTile);
  ++mEncoderState->tilesWritten;
  work.Done();
  if (outLength != nullptr) *outLength = length;
  return kJP2KOk;
}

int IJP2KImage::CreateTileCodeStream(int tile) {
  TilePartWriter writer(*this, tile, tile + 1, TilePartWriter::EmptyRounds::kWritten);
  const auto writeAll = [&] {
    for (int round = 0; round < writer.NumRounds(); ++round) writer.WriteRound(tile, round);
  };
  RunAndFinish(writeAll, [&] { EndWritingProgress(*this, 0); });
  DropResults(*this, tile);
  return ReportableLength(writer.BytesWritten());
}
