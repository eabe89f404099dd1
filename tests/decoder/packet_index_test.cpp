/*
 * Checks the index of packet offsets and header lengths that reading a tile leaves behind. One
 * test follows the index back into the bytes of the file and expects the packet's own markers
 * there. The other bounds the memory used when the header announces far more layers than the
 * packets fill.
 */
#include "decoder/packet_index.h"

#include "decoder/decode_tree.h"
#include "decoder/roads.h"
#include "image/image.h"
#include "markers/markers.h"

namespace {

using PacketIndexTest = HostTest;

TEST_F(PacketIndexTest, AStripNotesWhereEachPacketOfItsTilePartsLies) {
  StreamSpec spec;
  spec.image = {0, 0, 16, 16};
  spec.coding = {0, 2, 2, 0, false, 3, 3};  // Two precincts across and two down.
  spec.markers = true;
  spec.layers = 20;
  spec.filledLayers = 18;
  std::vector<TilePart> parts = TileParts(spec, 0, Division::kByLayer);
  // Without the part for layer 19, the header announces 20 layers but only 19 are met. Layer 18 is
  // the one with empty packets.
  parts.pop_back();
  TestDecoder decoder(Codestream(MainHeader(spec), parts));
  ASSERT_TRUE(decoder.Open()->ReadTile(0, 0, &spec.image));
  const IJP2KTileComponent& component = decoder.image->TileComponent(0, 0);
  const JP2KPktHdrLengthInfoAtTileCompLevel& index = *component.GetDecodedPktHdrLenInfo();

  const Bytes& file = decoder.in.data;
  const auto wordAt = [&](int64_t at) { return static_cast<unsigned int>(file.at(at) << 8 | file.at(at + 1)); };
  for (int packet = 0; packet < 4 * 19; ++packet) {
    // Packet 7, for example, is layer 1 of precinct 3, which lies at column 1 and row 1.
    const int64_t offset = index.GetPktOffset(0, packet % 2, packet / 2 % 2, packet / 4);
    EXPECT_EQ(wordAt(offset), kMarkerSOP);
    EXPECT_EQ(wordAt(offset + 4), static_cast<unsigned int>(packet));  // Nsop.
    // The header length counts from the start of the SOP segment to the end of EPH.
    EXPECT_EQ(wordAt(offset + index.GetPktHdrLength(0, packet % 4, packet / 4) - kMarkerSize), kMarkerEPH);
  }
  EXPECT_EQ(index.GetPktHeaderLengths(0, 1, 1)[18], kSopSegmentSize + 1 + kMarkerSize);  // An empty packet.
  EXPECT_EQ(index.GetPktOffset(0, 3, 19), kPacketNotMet);
  EXPECT_EQ(index.GetPktOffsets(0, 0, 1), component.mResolutions[0].GetPrecinct(2)->GetPacketOffsetsArray());
  EXPECT_EQ(component.FindNextPrecinctIndex(7, 8, 0), 2);

  // Layer 20 is past the announced ones and gives 0, unlike layer 19, which is announced but not
  // met.
  EXPECT_EQ(index.GetPktOffset(0, 3, 20), 0);
  EXPECT_EQ(index.GetPktOffsets(0, 2, 0), nullptr);
  EXPECT_EQ(index.GetPktOffsets(1, 0), nullptr);
  EXPECT_EQ(JP2KPktHdrLengthInfoAtTileCompLevel{}.GetPktOffsets(0, 0), nullptr);
}

TEST_F(PacketIndexTest, LayersThatAStreamOnlyAnnouncesCostNoMemory) {
  StreamSpec spec;
  spec.image = {0, 0, 128, 128};
  spec.coding = {0, 2, 2, 0, false, 2, 2};
  spec.layers = kMaxLayers;
  // Three layers of empty packets for each of the 1024 precincts.
  Plainly(Codestream(MainHeader(spec), {{0, 0, 1, {}, Bytes(3 * 1024, 0)}}));
  // The limit comes to 2048 bytes per precinct, so what is kept for a precinct can't grow with the
  // announced count.
  EXPECT_LT(gHost.peakBytes, 2U << 20);
}

}  // namespace
