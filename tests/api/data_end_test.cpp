// Where the data ends: at the end of the host's bytes, however its seek behaves there, and at the end of the box that
// holds the codestream, whatever follows it.
#include "api/decode_scenarios.h"
#include "markers/markers.h"

namespace {

using DataEndTest = HostTest;
using PastTheEnd = MemoryStream::PastTheEnd;

// A tile-part for each component, holding all its levels: a reduced decode skips the tail of each.
Bytes ComponentFirstFile() {
  return Encode(
      MakeScene(96, 64), [](JP2KEncOpt& options) { options.progressionOrder = kJP2KOrderCPRL; }, 48, 32);
}

struct Road {
  const char* name;
  Bytes (*makeFile)();
  void (*run)(TestDecoder&, CallLog&);
};

CallLog DecodeOn(const Road& road, const Bytes& file, PastTheEnd pastTheEnd, bool seekable = true) {
  TestDecoder decoder(file);
  decoder.in.pastTheEnd = pastTheEnd;
  decoder.in.seekable = seekable;
  CallLog log;
  road.run(decoder, log);
  return log;
}

void ExpectAlike(const CallLog& log, const CallLog& expected) {
  EXPECT_EQ(log.failures, expected.failures);
  EXPECT_TRUE(log.answers == expected.answers) << "other results";
}

// Hosts differ in what a seek beyond the end of the data does, and each way is honest: the seek goes there as fseek
// does, stops at the end and says so, or fails.
TEST_F(DataEndTest, ACutFileDecodesAlikeWhereverASeekBeyondTheEndGoes) {
  const Road roads[] = {
      {"TileByTile", ComponentFirstFile, decode_scenarios::Planar<8>},
      {"Reduced", ComponentFirstFile, decode_scenarios::Reduced},
      {"Incremental", ComponentFirstFile, decode_scenarios::Incremental},
      {"WithoutSeeking", ComponentFirstFile, decode_scenarios::WithoutSeeking},
      {"Region", ComponentFirstFile, decode_scenarios::Region<kJP2KUpright>},
      {"ReducedRegion", decode_scenarios::LongFile, decode_scenarios::ReducedRegion},
      {"ReducedCodestream", decode_scenarios::LongFile, decode_scenarios::Reduced},
      {"IncrementalCodestream", decode_scenarios::LeveledFile, decode_scenarios::Incremental},
      {"LegacyProcedures", ComponentFirstFile, decode_scenarios::Legacy},
  };
  constexpr int kCuts = 24;
  for (const Road& road : roads) {
    const Bytes file = road.makeFile();
    for (int cut = 1; cut < kCuts; ++cut) {
      const Bytes cutFile = FirstBytes(file, file.size() * cut / kCuts);
      const CallLog expected = DecodeOn(road, cutFile, PastTheEnd::kGoes);
      for (const PastTheEnd pastTheEnd : {PastTheEnd::kStops, PastTheEnd::kFails}) {
        SCOPED_TRACE(testing::Message() << road.name << ", cut to " << cutFile.size() << " of " << file.size()
                                        << ", a seek beyond the end "
                                        << (pastTheEnd == PastTheEnd::kStops ? "stops" : "fails"));
        ExpectAlike(DecodeOn(road, cutFile, pastTheEnd), expected);
      }
      EXPECT_EQ(Leftovers(), "");
    }
  }
}

}  // namespace
