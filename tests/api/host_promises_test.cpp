// Hosts that break the promises of callbacks.h, on each road. The library refuses them with the code that a failing
// stream gets, or does its work as for an honest host; it never goes on asking a host whose answers it cannot use.
#include "api/decode_scenarios.h"
#include "buffers/buffer_manager.h"

namespace {

// Each road takes a few hundred calls of its host at most.
constexpr long kCallLimit = 100000;

struct BrokenPromise {
  const char* name;
  void (*apply)(MemoryStream&);
};

constexpr BrokenPromise kBrokenPromises[] = {
    {"seek answers 0", [](MemoryStream& stream) { stream.seekAnswersZero = true; }},
    {"seek answers one past", [](MemoryStream& stream) { stream.seekSkew = 1; }},
    {"tell answers one past", [](MemoryStream& stream) { stream.tellSkew = 1; }},
    {"writes claim a byte more",
     [](MemoryStream& stream) {
       stream.overclaims = true;
       stream.write.FailAt(1, /*persistent=*/true);
     }},
};

// `Host` is TestDecoder or TestEncoder.
template <class Host>
struct Road {
  const char* name;
  std::unique_ptr<Host> (*makeHost)();
  MemoryStream& (*stream)(Host&);
  void (*run)(Host&, CallLog&);
  int code;  // That of a failing stream.
};

template <class Host>
void ExpectRefusedOrRight(const Road<Host>& road) {
  CallLog honest;
  road.run(*road.makeHost(), honest);
  ASSERT_EQ(honest.failures, std::vector<int>{});
  for (const BrokenPromise& promise : kBrokenPromises) {
    SCOPED_TRACE(promise.name);
    std::unique_ptr<Host> host = road.makeHost();
    MemoryStream& stream = road.stream(*host);
    promise.apply(stream);
    stream.callLimit = kCallLimit;
    CallLog log;
    road.run(*host, log);
    EXPECT_LT(stream.calls, kCallLimit) << "the library kept asking";
    if (!log.failures.empty()) {
      EXPECT_EQ(log.failures.front(), road.code) << "in " << log.failedCalls.front();
    }
    for (const CallLog::Answer& answer : log.answers) EXPECT_TRUE(honest.Holds(answer)) << "wrong: " << answer.first;
  }
}

// ---- Decoding ----

// Lossless noise in RGB, in tiles: far larger than the read cache, so that finding a tile-part takes the host's seek.
const Bytes& TiledFile() {
  static const Bytes file = Encode(MakeNoise(300, 200), nullptr, 64, 48);
  return file;
}

std::unique_ptr<TestDecoder> MakeDecoder() { return std::make_unique<TestDecoder>(TiledFile()); }

MemoryStream& Input(TestDecoder& decoder) { return decoder.in; }

void FileIsJP2K(TestDecoder& decoder, CallLog& log) {
  log.Ask("answer", [&] { return U32(JP2KImageFileIsJP2KEx(decoder.image.get(), &decoder.in, &gStreamProcs)); });
}

using DecodingRoad = Road<TestDecoder>;

constexpr DecodingRoad kDecodingRoads[] = {
    {"FileIsJP2K", MakeDecoder, Input, FileIsJP2K, kJP2KInvalidArgument},
    {"TileByTile", MakeDecoder, Input, decode_scenarios::Planar<8>, kJP2KInvalidArgument},
    {"Incremental", MakeDecoder, Input, decode_scenarios::Incremental, kJP2KInvalidArgument},
    {"Reduced", MakeDecoder, Input, decode_scenarios::Reduced, kJP2KInvalidArgument},
    {"WithoutSeeking", MakeDecoder, Input, decode_scenarios::WithoutSeeking, kJP2KInvalidArgument},
    {"Region", MakeDecoder, Input, decode_scenarios::Region<kJP2KUpright>, kJP2KInvalidArgument},
    {"ReducedRegion", MakeDecoder, Input, decode_scenarios::ReducedRegion, kJP2KInvalidArgument},
    {"LegacyProcedures", MakeDecoder, Input, decode_scenarios::Legacy, kJP2KInvalidArgument},
};

class DecodingForBrokenPromises : public HostTest, public testing::WithParamInterface<DecodingRoad> {};

TEST_P(DecodingForBrokenPromises, RefusesOrDeliversTheRightResult) { ExpectRefusedOrRight(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Roads, DecodingForBrokenPromises, testing::ValuesIn(kDecodingRoads), RowName());

// ---- Encoding ----

// More output than the code stream gathers, so that its patches take the host's seek.
std::unique_ptr<TestEncoder> MakeEncoder() { return std::make_unique<TestEncoder>(MakeNoise(300, 200), 64, 48); }

// Rate control gives the paged buffers the code-blocks' hulls to keep as well.
std::unique_ptr<TestEncoder> MakeSpillingEncoder() {
  auto encoder = std::make_unique<TestEncoder>(MakeNoise(24, 8), 8, 8);
  encoder->options->levels = 1;
  encoder->options->rateMode = kJP2KRateQuality;
  return encoder;
}

MemoryStream& Output(TestEncoder& encoder) { return encoder.out; }
MemoryStream& Temporary(TestEncoder& encoder) { return encoder.temporary; }

void AskForFile(TestEncoder& encoder, CallLog& log, int (TestEncoder::*encode)()) {
  log.Ask("file", [&] {
    ThrowUnlessOk((encoder.*encode)());
    return U32(encoder.reportedLength) + encoder.out.data;
  });
}

void Whole(TestEncoder& encoder, CallLog& log) {
  if (log.Do("initialisation", [&] { return encoder.Init(); })) AskForFile(encoder, log, &TestEncoder::EncodeWhole);
}

void TileByTile(TestEncoder& encoder, CallLog& log) {
  if (log.Do("initialisation", [&] { return encoder.Init(); })) {
    AskForFile(encoder, log, &TestEncoder::EncodeTileByTile);
  }
}

void Legacy(TestEncoder& encoder, CallLog& log) {
  if (log.Do("initialisation", [&] { return encoder.InitLegacy(); })) {
    AskForFile(encoder, log, &TestEncoder::EncodeWhole);
  }
}

// Pages that hold little more than one tile-component make a small picture spill as a large one does.
void Spilling(TestEncoder& encoder, CallLog& log) {
  if (!log.Do("initialisation", [&] { return encoder.Init(); })) return;
  bMgr.ChangeMaxBufSize(kCodedDataBuffer, 80);
  bMgr.ChangeMaxBufSize(kHullBuffer, 1000);
  bMgr.ChangeMaxBufSize(kCodeBlockInfoBuffer, 1000);
  AskForFile(encoder, log, &TestEncoder::EncodeWhole);
}

using EncodingRoad = Road<TestEncoder>;

// The temporary stream stands in for memory.
constexpr EncodingRoad kEncodingRoads[] = {
    {"Whole", MakeEncoder, Output, Whole, kJP2KInvalidArgument},
    {"TileByTile", MakeEncoder, Output, TileByTile, kJP2KInvalidArgument},
    {"LegacyProcedures", MakeEncoder, Output, Legacy, kJP2KInvalidArgument},
    {"SpillingToTheTemporaryStream", MakeSpillingEncoder, Temporary, Spilling, kJP2KOutOfMemory},
};

class EncodingForBrokenPromises : public HostTest, public testing::WithParamInterface<EncodingRoad> {};

TEST_P(EncodingForBrokenPromises, RefusesOrDeliversTheRightResult) { ExpectRefusedOrRight(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Roads, EncodingForBrokenPromises, testing::ValuesIn(kEncodingRoads), RowName());

}  // namespace
