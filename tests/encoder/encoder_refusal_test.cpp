// What the encoder refuses: options that it cannot honour, calls out of order, and edits that come too late.
#include "support/codec.h"
#include "support/fixture.h"

namespace {

using EncoderRefusal = HostTest;

// One row of a table: `edit` spoils a single thing in options or geometry that are otherwise
// valid, and `code` is what Init must then return.
struct Refusal {
  const char* what;
  int code;
  using Edit = std::function<void(JP2KEncOpt&, JP2KGeometryInitRec&)>;
  Edit edit;
};

// Gives the options of a four-component image a fresh geometry, after `edit` has had its way with both.
void Apply(const Refusal& refusal, JP2KEncOpt& options) {
  int depths[] = {8, 8, 8, 8};
  int stepsX[] = {1, 1, 1, 1};
  int stepsY[] = {1, 1, 1, 1};
  JP2KGeometryInitRec values{4, depths, 16, 16, 0, 0, stepsX, stepsY, 16, 16, 0, 0};
  // The edit comes before the geometry is initialised, since the geometry takes its values from
  // this record. Edits such as that of bitDepths[1] reach the local arrays through the pointers in
  // it.
  refusal.edit(options, values);
  // The exchange puts the new geometry in place before the old one is destroyed, so the options
  // never point to a destroyed one and keep owning exactly one.
  JP2KImageGeometryDestroy(std::exchange(options.geometry, JP2KImageGeometryCreate()));
  ASSERT_EQ(JP2KImageGeometryInit(options.geometry, &values), kJP2KOk);
}

void ExpectRefused(const Refusal& refusal) {
  TestEncoder encoder(MakeScene(16, 16, 4));
  Apply(refusal, *encoder.options);
  EXPECT_EQ(encoder.Init(), refusal.code) << refusal.what;
  // Whatever code Init gave, an encoder that was refused answers later calls with
  // kJP2KInvalidArgument.
  EXPECT_EQ(encoder.EncodeWhole(), kJP2KInvalidArgument) << refusal.what;
  EXPECT_TRUE(encoder.out.data.empty()) << refusal.what;
}

// Rate control over a region of component 3, as `method` favours it.
Refusal::Edit Region(int method, int importance) {
  // Captures by value, because the parameters are gone by the time the edit runs. Everything but
  // the value under test is valid, so that a refusal can only come from the method or the
  // importance.
  return [=](JP2KEncOpt& o, JP2KGeometryInitRec&) {
    o.rateMode = kJP2KRateQuality, o.hasROI = 1, o.roiComponent = 3;
    o.roiMethod = method, o.roiImportance = importance;
  };
}

TEST_F(EncoderRefusal, OptionsThatCannotBeHonouredAreRefusedBeforeAByteIsWritten) {
  // A comment segment gives its length in 16 bits, and that length includes 4 bytes of its own
  // fields. The longest text is thus 65535 - 4 = 65531 bytes, and this is one more.
  Bytes text(65532);
  JP2KClientData longComment{static_cast<int>(text.size()), text.data()};
  constexpr int kInvalid = kJP2KInvalidArgument;
  // Components count from 0, so with four of them 3 is the last, 4 lies outside, and 0 to 2 are
  // colours. In "65536 tiles", 4096 samples a side in tiles of 16 make 256 * 256 tiles. The codes
  // matter too: values out of range, sizes too large and features not supported are told apart.
  const Refusal refusals[] = {
      {"narrow blocks", kInvalid, [](auto& o, auto&) { o.codeBlockWidthExp = 1; }},
      {"tall blocks", kInvalid, [](auto& o, auto&) { o.codeBlockHeightExp = 6; }},
      {"large blocks", kInvalid, [](auto& o, auto&) { o.codeBlockWidthExp = 8; }},
      {"33 levels", kInvalid, [](auto& o, auto&) { o.levels = 33; }},
      {"negative levels", kInvalid, [](auto& o, auto&) { o.levels = -1; }},
      {"no layers", kInvalid, [](auto& o, auto&) { o.layers = 0; }},
      {"65536 layers", kInvalid, [](auto& o, auto&) { o.layers = 65536; }},
      {"256 tile-parts", kInvalid, [](auto& o, auto&) { o.layers = 256, o.progressionOrder = kJP2KOrderLRCP; }},
      {"RPCL", kInvalid, [](auto& o, auto&) { o.progressionOrder = kJP2KOrderRPCL; }},
      {"a third filter", kInvalid, [](auto& o, auto&) { o.irreversible = 2; }},
      {"negative tolerance", kInvalid, [](auto& o, auto&) { o.tolerance = -1; }},
      {"no colour", kInvalid, [](auto& o, auto&) { o.numColorChannels = 0; }},
      {"mask outside", kInvalid, [](auto& o, auto&) { o.hasROI = 1, o.roiComponent = 4; }},
      {"mask is a colour", kInvalid, [](auto& o, auto&) { o.hasROI = 1, o.roiComponent = 2; }},
      {"no region method", kInvalid, Region(0, 100)},
      {"a third region method", kInvalid, Region(3, 100)},
      {"importance 0", kInvalid, Region(kJP2KROIRateWeighting, 0)},
      {"importance 101", kInvalid, Region(kJP2KROIRateWeighting, 101)},
      {"quality 101", kInvalid, [](auto& o, auto&) { o.irreversible = 1, o.quality = 101; }},
      {"negative quality", kInvalid, [](auto& o, auto&) { o.irreversible = 1, o.quality = INT32_MIN; }},
      {"alpha outside", kInvalid, [](auto& o, auto&) { o.hasTransparency = 1, o.transparencyComponent = 4; }},
      {"alpha is a colour", kInvalid, [](auto& o, auto&) { o.hasTransparency = 1, o.transparencyComponent = 0; }},
      {"alpha is the mask", kInvalid,
       [](auto& o, auto&) { o.hasROI = o.hasTransparency = 1, o.roiComponent = o.transparencyComponent = 3; }},
      {"long comment", kInvalid, [&](auto& o, auto&) { o.comment = &longComment; }},
      {"missing XML", kInvalid, [](auto& o, auto&) { o.hasXML = o.numXMLBoxes = 1; }},
      {"missing palette", kInvalid, [](auto& o, auto&) { o.hasPalette = 1; }},
      {"wide image", kJP2KOverflow, [](auto&, auto& g) { g.Xsiz = 32767; }},
      {"65536 tiles", kJP2KOverflow, [](auto&, auto& g) { g.Xsiz = g.Ysiz = 16 * 256; }},
      {"sub-sampling", kJP2KNotSupported, [](auto&, auto& g) { g.YRsiz[3] = 2; }},
      {"origin", kJP2KNotSupported, [](auto&, auto& g) { g.XOsiz = 1; }},
      {"RCT over unequal depths", kJP2KNotSupported, [](auto&, auto& g) { g.bitDepths[1] = 7; }},
      {"21 bits", kJP2KNotSupported, [](auto&, auto& g) { g.bitDepths[3] = 21; }},
  };
  for (const Refusal& refusal : refusals) ExpectRefused(refusal);
}

// Flags are 0 or 1, also those that the encoder ignores, which it takes as 1 as well as 0.
TEST_F(EncoderRefusal, FlagsOtherThanZeroAndOneAreRefused) {
  int JP2KEncOpt::*const flags[] = {&JP2KEncOpt::hasROI,
                                    &JP2KEncOpt::codeExtraChannels,
                                    &JP2KEncOpt::componentTransform,
                                    &JP2KEncOpt::keepEverything,
                                    &JP2KEncOpt::progressPerCall,
                                    &JP2KEncOpt::bypass,
                                    &JP2KEncOpt::resetContexts,
                                    &JP2KEncOpt::terminateEachPass,
                                    &JP2KEncOpt::verticallyCausal,
                                    &JP2KEncOpt::predictableTermination,
                                    &JP2KEncOpt::segmentationSymbols,
                                    &JP2KEncOpt::useSOP,
                                    &JP2KEncOpt::useEPH,
                                    &JP2KEncOpt::hasTransparency,
                                    &JP2KEncOpt::codeTransparency,
                                    &JP2KEncOpt::hasXML,
                                    &JP2KEncOpt::hasUUID,
                                    &JP2KEncOpt::hasGML,
                                    &JP2KEncOpt::hasResolution,
                                    &JP2KEncOpt::hasChannelDefinition,
                                    &JP2KEncOpt::hasPalette};
  for (const auto& flag : flags) {
    for (const int value : {2, -1, INT32_MIN}) {
      // `flag` is a reference into the array, so the difference of addresses is its index.
      SCOPED_TRACE(testing::Message() << "flag " << &flag - flags << " of " << value);
      // Component 3 is no colour and so a valid mask. Without it, hasROI could be refused for its
      // component and not for its own value.
      ExpectRefused({"flag", kJP2KInvalidArgument, [&](auto& o, auto&) { o.roiComponent = 3, o.*flag = value; }});
    }
  }
  const Picture source = MakeScene(16, 16);
  const Bytes plain = Encode(source);
  for (const auto ignored : {&JP2KEncOpt::bypass, &JP2KEncOpt::verticallyCausal, &JP2KEncOpt::predictableTermination}) {
    // Equal bytes, not just equal pictures, show that these flags leave no trace in the file, not
    // even in its headers.
    EXPECT_EQ(Encode(source, [&](JP2KEncOpt& o) { o.*ignored = 1; }), plain);
  }
}

// The quality that a call is given counts in kJP2KRateQuality, which an unknown mode stands for, and only there is one
// beyond 1 to 100 refused. A refused call can be repeated.
TEST_F(EncoderRefusal, AQualityBeyondOneToAHundredIsRefusedWhereItCounts) {
  constexpr int kUnknownMode = 7;
  // The first two modes must refuse the bad qualities. The third goes by targetSize and ignores
  // them; with INT32_MAX as the target nothing needs cutting, so the file at the end still decodes
  // to the source.
  const int modes[] = {kJP2KRateQuality, kUnknownMode, kJP2KRateTargetSize};
  for (const int mode : modes) {
    SCOPED_TRACE(testing::Message() << "mode " << mode);
    TestEncoder encoder(MakeScene(16, 16));
    encoder.options->rateMode = mode;
    encoder.options->targetSize = INT32_MAX;
    ASSERT_EQ(encoder.Init(), kJP2KOk);
    IJP2KImage* image = encoder.image.get();
    ASSERT_EQ(JP2KImageCompressImage(image), kJP2KOk);
    const int expected = mode == kJP2KRateTargetSize ? kJP2KOk : kJP2KInvalidArgument;
    int length = 0;
    float psnr = 0;
    for (const int quality : {0, 101, INT32_MIN, INT32_MAX}) {
      EXPECT_EQ(JP2KImageOptimizeImage(image, quality, &length, &psnr), expected) << quality;
      EXPECT_EQ(JP2KImageGetDecodedImage(image, quality, &length, &psnr), expected) << quality;
      // For the target size this call would succeed and write the file. The check for empty output
      // and the good encode below would then fail, since an image can be encoded only once.
      if (expected != kJP2KOk) {
        EXPECT_EQ(JP2KImageEncodeImage(image, quality, &length, &psnr), expected) << quality;
      }
    }
    EXPECT_TRUE(encoder.out.data.empty());
    ASSERT_EQ(JP2KImageEncodeImage(image, 100, &length, &psnr), kJP2KOk);
    EXPECT_EQ(Decode(encoder.out.data), encoder.source);
  }
}

// The record's quality counts only for the 9/7 filter without rate control, where 0, its default, quantises most
// coarsely; and rate control alone reads the importance of a region.
TEST_F(EncoderRefusal, TheDefaultQualityAndValuesThatAreNotReadAreTaken) {
  const Picture source = MakeScene(64, 64);
  const auto encode = [&](int irreversible, int quality) {
    return Encode(source, [&](JP2KEncOpt& o) { o.irreversible = irreversible, o.quality = quality; });
  };
  // Quality 0 must give the smaller file: it is coarser than 1, not a sign for "no loss". The next
  // line takes the reversible filter, where even INT32_MIN goes unread and the picture comes back
  // exactly.
  EXPECT_LT(encode(1, 0).size(), encode(1, 1).size());
  EXPECT_EQ(Decode(encode(0, INT32_MIN)), source);

  Picture masked = source;
  // The mask becomes component 3, after the three colours. Its importance of 0 is refused under
  // rate control, as the table above shows, but here no rate control is set. The mask is not among
  // the decoded components, hence the comparison with `source`.
  masked.push_back(MakeFlat(64, 64, 1, 1));
  EXPECT_EQ(Decode(Encode(masked,
                          [](JP2KEncOpt& o) {
                            o.hasROI = 1, o.roiComponent = 3, o.roiMethod = kJP2KROIRateWeighting, o.roiImportance = 0;
                          })),
            source);
}

// A colour count above the components means all of them, and a count of all takes a mask that comes last out.
TEST_F(EncoderRefusal, ColourCountsThatSayTooMuchMeanWhatAHostWouldMean) {
  // A roiComponent of -1 stands for no mask: hasROI becomes 0, and the component is then not read.
  const auto fileWith = [](int numColorChannels, int roiComponent) {
    TestEncoder encoder(MakeScene(16, 16, 4));
    encoder.options->numColorChannels = numColorChannels;
    encoder.options->hasROI = roiComponent >= 0;
    encoder.options->roiComponent = roiComponent;
    EXPECT_EQ(encoder.Init(), kJP2KOk) << numColorChannels << " " << roiComponent;
    EXPECT_EQ(encoder.EncodeWhole(), kJP2KOk) << numColorChannels << " " << roiComponent;
    return Decode(encoder.out.data);
  };
  EXPECT_EQ(fileWith(5, -1), fileWith(4, -1));
  // With the mask in the last of four components, a count of 4 or 9 comes down to 3 colours.
  // Elsewhere a mask inside the colour count is refused, as in "mask is a colour".
  EXPECT_EQ(fileWith(4, 3), fileWith(3, 3));
  EXPECT_EQ(fileWith(9, 3), fileWith(3, 3));
}

TEST_F(EncoderRefusal, MissingArgumentsAndCallbacks) {
  TestEncoder encoder(MakeScene(8, 8, 4));
  IJP2KImage* image = encoder.image.get();
  JP2KEncOpt* options = encoder.options.get();
  JP2KClientProcs* client = &encoder.clientProcs;
  // The same image goes through each failed initialisation in turn, so a refusal must leave it fit
  // for another try. Each call lacks one argument only, and each later edit is undone or built on
  // before the next.
  EXPECT_EQ(JP2KImageInitEncoderEx(image, nullptr, &encoder.out, nullptr, &gStreamProcs, client), kJP2KInvalidArgument);
  EXPECT_EQ(JP2KImageInitEncoderEx(image, options, nullptr, nullptr, &gStreamProcs, client), kJP2KInvalidArgument);
  EXPECT_EQ(JP2KImageInitEncoderEx(image, options, &encoder.out, nullptr, nullptr, client), kJP2KInvalidArgument);
  EXPECT_EQ(JP2KImageInitEncoder(image, options, &encoder.out, nullptr, &gLegacyStreamProcs, nullptr),
            kJP2KInvalidArgument);

  encoder.out.writable = false;
  EXPECT_EQ(encoder.Init(), kJP2KInvalidArgument);
  encoder.out.writable = true;

  encoder.sampleProcs.GetComponentTile = nullptr;
  // No callback for samples is left at this point. The interleaved one added next delivers the
  // colours, but the fourth component still has no source.
  EXPECT_EQ(encoder.Init(), kJP2KInvalidArgument);
  encoder.sampleProcs.GetInterleavedTile = TestEncoder::GetInterleavedTile;
  EXPECT_EQ(encoder.Init(), kJP2KInvalidArgument) << "nothing delivers the extra channel";

  // Returns null and leaves the error untouched. Init cannot see this, so it succeeds, and the
  // encode has to supply a code of its own.
  encoder.sampleProcs.GetComponentTile = [](void*, int, int, int*) -> JP2KBufID_I* { return nullptr; };
  ASSERT_EQ(encoder.Init(), kJP2KOk);
  EXPECT_EQ(encoder.EncodeWhole(), kJP2KInvalidArgument) << "neither a buffer nor an error";
}

TEST_F(EncoderRefusal, ASecondEncoderIsRefusedAndLeavesTheFirstIntact) {
  TestEncoder first(MakeScene(40, 30));
  first.options->rateMode = kJP2KRateQuality;
  first.options->keepEverything = 1;
  ASSERT_EQ(first.Init(), kJP2KOk);
  // The first encoder now holds compressed data that is not yet written. Neither the refused Init
  // of the second nor its destruction, at the end of the next statement, may disturb it, which the
  // decoded file proves.
  ASSERT_EQ(JP2KImageCompressImage(first.image.get()), kJP2KOk);
  EXPECT_EQ(TestEncoder(MakeScene(8, 8)).Init(), kJP2KInvalidArgument);

  ASSERT_EQ(JP2KImageEncodeImage(first.image.get(), 100, nullptr, nullptr), kJP2KOk);
  EXPECT_EQ(Decode(first.out.data), first.source);
  // Destroying the first image gives up its claim, so that a new encoder can start while the rest
  // of `first` still exists.
  first.image.reset();
  EXPECT_EQ(TestEncoder(MakeScene(8, 8)).Init(), kJP2KOk);
}

TEST_F(EncoderRefusal, AFailedInitialisationDoesNotKeepOtherEncodersOut) {
  TestEncoder failed(MakeScene(8, 8));
  // Arms the nth allocation, then tries Init. If Init allocates 3 times, rounds 1 to 3 fail and
  // round 4 succeeds and ends the loop. `failed` stays alive throughout, so Init itself must give
  // up the claim when it fails; the destructor comes too late to do it.
  for (long n = 1; gHost.allocation.FailAt(n), failed.Init() != kJP2KOk; ++n) {
    // Needed before the other encoder starts, or a fault that is still armed could strike that
    // one.
    gHost.allocation.Disarm();
    ASSERT_EQ(TestEncoder(MakeScene(8, 8)).Init(), kJP2KOk) << "after allocation " << n;
  }
  gHost.allocation.Disarm();
}

// C compresses the image, a digit that tile, E encodes the image, H writes the headers, and a and b write tiles 0
// and 1.
int Call(IJP2KImage* image, char call) {
  if (call == 'C') return JP2KImageCompressImage(image);
  if (call == 'E') return JP2KImageEncodeImage(image, 100, nullptr, nullptr);
  if (call == 'H') return JP2KImageWriteJPXHeaders(image, nullptr);
  // Capital letters and digits come before 'a' in ASCII, so only the tile letters get here: 'b' -
  // 'a' is tile 1. What is left after this is taken for a digit.
  if (call >= 'a') return JP2KImageCompressAndWriteTile(image, call - 'a', nullptr);
  return JP2KImageCompressTile(image, call - '0');
}

TEST_F(EncoderRefusal, CallsOutOfOrderChangeNothing) {
  // The calls in brackets are out of order. Compressing again is not, nor is turning to tile by tile before writing.
  for (const std::string script : {"[Ea]C0C[a]E[ECH0a]", "[2E]1[E]0E[E]", "C1H[HEb]a[ac]b[bcE]"}) {
    TestEncoder encoder(MakeScene(20, 10), 10, 10);
    ASSERT_EQ(encoder.Init(), kJP2KOk);
    int expected = kJP2KOk;
    for (const char call : script) {
      if (call == '[' || call == ']') {
        expected = call == '[' ? kJP2KInvalidArgument : kJP2KOk;
      } else {
        EXPECT_EQ(Call(encoder.image.get(), call), expected) << call << " in " << script;
      }
    }
    // The file must be whole although refused calls came between its parts, so none of them may
    // have written or dropped anything.
    EXPECT_EQ(Decode(encoder.out.data), encoder.source) << script;
  }
}

TEST_F(EncoderRefusal, ADecoderDoesNotEncode) {
  TestDecoder decoder(Encode(MakeScene(8, 8)));
  IJP2KImage* image = decoder.Open();
  // Each letter is one kind of call on the encoding side, and an image that was opened to decode
  // refuses them all.
  for (const char call : std::string("C0EHa")) EXPECT_EQ(Call(image, call), kJP2KInvalidArgument) << call;
}

TEST_F(EncoderRefusal, OptionsAreSettledByTheFirstCallThatDependsOnThem) {
  // `before` runs with the settings given to Init, then `field` takes `value`, and each call in
  // `after` must succeed or be refused as `allowed` says. Rows that are refused therefore name a
  // single call.
  struct Edit {
    const char* before;
    int JP2KEncOpt::*field;
    int value;
    const char* after;
    bool allowed;
  };
  // Layers and useSOP concern the writing, so they may change after compression but layers no
  // longer once a tile is written. Levels and terminateEachPass shape the compressed data and are
  // fixed by C. The colour count is fixed even earlier, by Init.
  const Edit edits[] = {
      {"", &JP2KEncOpt::levels, 2, "CE", true},
      {"", &JP2KEncOpt::codeBlockHeightExp, 6, "C", false},
      {"", &JP2KEncOpt::numColorChannels, 4, "C", false},
      {"C", &JP2KEncOpt::layers, 3, "E", true},
      {"C", &JP2KEncOpt::progressionOrder, kJP2KOrderCPRL, "E", true},
      {"C", &JP2KEncOpt::useSOP, 1, "E", true},
      {"C", &JP2KEncOpt::progressionOrder, kJP2KOrderPCRL, "E", false},
      {"C", &JP2KEncOpt::levels, 6, "E", false},
      {"C", &JP2KEncOpt::terminateEachPass, 1, "E", false},
      {"C", &JP2KEncOpt::rateMode, kJP2KRateQuality, "E", false},
      {"0", &JP2KEncOpt::irreversible, 1, "1", false},
      {"H", &JP2KEncOpt::codeBlockWidthExp, 4, "a", false},
      {"Ha", &JP2KEncOpt::layers, 2, "b", false},
      {"Ha", &JP2KEncOpt::codeExtraChannels, 0, "b", false},
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(&edit - edits);
    TestEncoder encoder(MakeScene(20, 10, 4), 10, 10);
    ASSERT_EQ(encoder.Init(), kJP2KOk);
    for (const char call : std::string(edit.before)) ASSERT_EQ(Call(encoder.image.get(), call), kJP2KOk);
    (*encoder.options).*edit.field = edit.value;
    for (const char call : std::string(edit.after)) {
      ASSERT_EQ(Call(encoder.image.get(), call), edit.allowed ? kJP2KOk : kJP2KInvalidArgument);
    }
    // Only the allowed rows run through to a complete file.
    if (edit.allowed) {
      EXPECT_EQ(Decode(encoder.out.data), encoder.source);
    }
  }
}

// A transparency component that is a colour channel or the mask is refused, as options.h says, on every road: by either
// initialisation, and by each call after an edit that puts it there. Once the edit is undone, the calls go on.
TEST_F(EncoderRefusal, TransparencyInAColourOrTheMaskIsRefusedOnEveryRoad) {
  // The five components are colours 0 to 2, the mask 3 and the transparency 4. Only 4 is a valid
  // choice; the loop below tries the first colour, the last colour and the mask.
  const auto prepare = [](TestEncoder& encoder, int transparency) {
    encoder.options->hasROI = encoder.options->hasTransparency = 1;
    encoder.options->roiComponent = 3;
    encoder.options->transparencyComponent = transparency;
  };
  // For each row, `before` runs with the valid component, `refused` is the one call made while the
  // component is wrong, and `after` completes the file once it is right again. Together they cover
  // all five kinds of call.
  const struct {
    const char* before;
    char refused;
    const char* after;
  } edits[] = {{"", 'C', "CE"}, {"", '0', "01E"}, {"", 'H', "Hab"}, {"C", 'E', "E"}, {"H", 'a', "ab"}};
  const Picture source = MakeScene(20, 10, 5);  // Colour, the mask, transparency.
  for (const int transparency : {0, 2, 3}) {
    SCOPED_TRACE(transparency);
    for (const bool legacy : {false, true}) {
      TestEncoder encoder(source);
      prepare(encoder, transparency);
      EXPECT_EQ(legacy ? encoder.InitLegacy() : encoder.Init(), kJP2KInvalidArgument) << legacy;
    }
    for (const auto& edit : edits) {
      SCOPED_TRACE(edit.refused);
      TestEncoder encoder(source, 10, 10);
      prepare(encoder, 4);
      ASSERT_EQ(encoder.Init(), kJP2KOk);
      for (const char call : std::string(edit.before)) ASSERT_EQ(Call(encoder.image.get(), call), kJP2KOk);
      // The headers may be out already, as in the last row, so the refused call is held to adding
      // nothing, not to an empty stream.
      const size_t written = encoder.out.data.size();
      encoder.options->transparencyComponent = transparency;
      EXPECT_EQ(Call(encoder.image.get(), edit.refused), kJP2KInvalidArgument);
      EXPECT_EQ(encoder.out.data.size(), written);
      encoder.options->transparencyComponent = 4;
      for (const char call : std::string(edit.after)) ASSERT_EQ(Call(encoder.image.get(), call), kJP2KOk);
      // Source 3 is the mask, which does not come back from decoding, while the transparency does.
      EXPECT_EQ(Decode(encoder.out.data), (Picture{source[0], source[1], source[2], source[4]}));
    }
  }
}

}  // namespace
