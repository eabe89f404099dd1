/*
 * Checks what the image queries answer about colour channels, opacity and chroma keys. The answers
 * can come from a colour specification, a palette, a channel definition, an opacity box or the
 * encoder's options, and the tests set these one by one or against each other. The fixture fills
 * in the image by hand, and the decoder and encoder options share one parameter record, so
 * switching mIsEncoder asks the same question of the other side. Colours are numbered from 1 and
 * components from 0, with -1 for none.
 */
#include <tuple>

#include "boxes/color_spec.h"
#include "image/image.h"
#include "support/codec.h"
#include "support/fixture.h"

namespace {

// A decoder as its initialisation leaves it, as far as the queries look.
class QueriesTest : public HostTest {
 protected:
  // The file format record is prepared but not attached to the image, so until a test attaches it
  // there is no opacity box to consult.
  QueriesTest() {
    options.parameters = &parameters;
    image.mDecOpt = &options;
    image.mEncOpt = &parameters;
    image.mInitialised = true;
    image.mNumComponents = 4;
    header.numComponents = 4;
    file.imageHeader = &header;
  }

  // The definition points into the two vectors, so they are moved into members that live as long
  // as the image. Both need four entries, the count given to the definition. The order map is
  // built from them and must be built anew whenever they change.
  void Define(std::vector<uint32_t> channelTypes, std::vector<uint32_t> channelAssociations) {
    types = std::move(channelTypes);
    associations = std::move(channelAssociations);
    definition = {4, orderMap, channels, types.data(), associations.data()};
    BuildChannelIndexMap(&definition);
    parameters.hasChannelDefinition = 1;
    parameters.channelDefinition = &definition;
  }

  uint32_t channels[4] = {0, 1, 2, 3};
  uint32_t orderMap[4] = {};
  std::vector<uint32_t> types;
  std::vector<uint32_t> associations;
  JP2KChannelDefinition definition{};
  JP2KImageHeader header{};
  JP2KFileFormat file{};
  JP2KEncOpt parameters{};
  JP2KDecOpt options{};
  IJP2KImage image{};
};

TEST_F(QueriesTest, TheColourSpaceTellsTheColourChannelsWithoutADefinition) {
  EXPECT_EQ(JP2KImageGetNumColorChannels(&image), 4) << "a raw codestream";
  // The image has four components, so 4 is the answer where the colour space tells no smaller
  // number, as with the unknown space 1000 and the unrestricted profile.
  const std::tuple<uint32_t, uint32_t, int> cases[] = {
      {kJP2KMethodEnumerated, kJP2KSpaceGreyscale, 1},
      {kJP2KMethodEnumerated, kJP2KSpaceSYCC, 3},
      {kJP2KMethodEnumerated, 12, 4},
      {kJP2KMethodEnumerated, 1000, 4},
      {kJP2KMethodRestrictedICC, 0, 3},
      {kJP2KMethodAnyICC, 0, 4},
  };
  for (const auto& [method, space, count] : cases) {
    JP2KColorSpec spec{};
    spec.method = method;
    spec.colorSpace = space;
    JP2KColorSpecList list{1, &spec};
    parameters.colorSpecs = &list;
    EXPECT_EQ(JP2KImageGetNumColorChannels(&image), count) << method << ", " << space;
    EXPECT_EQ(JP2KImageGetComponentType(&image, count - 1), kJP2KChannelColor);
    // The first component after the colours has no type of its own. Where all four are colours,
    // this asks for a component that does not exist, with the same answer.
    EXPECT_EQ(JP2KImageGetComponentType(&image, count), kJP2KChannelUnspecified);
    EXPECT_EQ(JP2KImageGetChannelIndex(&image, count), count - 1);
    EXPECT_EQ(JP2KImageGetChannelIndex(&image, count + 1), -1) << "beyond the colours";
    // The list is local to this turn of the loop, and the pointer would dangle after it.
    parameters.colorSpecs = nullptr;
  }
}

// Whatever the boxes or the options say of channels.
TEST_F(QueriesTest, AComponentThatTheImageLacksIsOfNoType) {
  // Every source below speaks of more channels than this single component, so an answer taken from
  // a source without looking at the count would name a component that is not there.
  image.mNumComponents = 1;
  JP2KColorSpec spec{};
  spec.method = kJP2KMethodRestrictedICC;
  JP2KColorSpecList list{1, &spec};
  parameters.colorSpecs = &list;
  JP2KPalette palette{};
  palette.numColumns = 2;
  parameters.palette = &palette;
  Define({0, 0, 0, kJP2KChannelOpacity}, {1, 2, 3, 0});
  const struct {
    const char* name;
    bool isEncoder;
    bool hasDefinition;
    bool hasPalette;
  } cases[] = {
      {"a profile of three colours", false, false, false},
      {"a definition of four channels", false, true, false},
      {"a palette", false, false, true},
      {"a palette and a definition", false, true, true},
      {"an encoder's palette and definition", true, true, true},
  };
  for (const auto& test : cases) {
    image.mIsEncoder = test.isEncoder;
    // Define has switched the definition on for good, so each case sets the flag again. The colour
    // specification stays in place for all of them.
    parameters.hasChannelDefinition = test.hasDefinition;
    parameters.hasPalette = test.hasPalette;
    EXPECT_EQ(JP2KImageGetComponentType(&image, 0), kJP2KChannelColor) << test.name;
    for (const int component : {-1, 1, 2, 3, 4}) {
      EXPECT_EQ(JP2KImageGetComponentType(&image, component), kJP2KChannelUnspecified)
          << test.name << ", component " << component;
    }
  }
}

TEST_F(QueriesTest, AChannelDefinitionOrdersColoursAndNamesOpacity) {
  // Component 0 is the opacity of the whole image, and components 1, 2 and 3 hold the colours 3, 2
  // and 1. Asking for colour 1 must therefore give component 3.
  Define({kJP2KChannelPremultipliedOpacity, 0, 0, 0}, {0, 3, 2, 1});
  for (const bool isEncoder : {false, true}) {
    image.mIsEncoder = isEncoder;
    EXPECT_EQ(JP2KImageGetChannelIndex(&image, 1), 3);
    EXPECT_EQ(JP2KImageGetChannelIndex(&image, 3), 1);
    // Association 0 stands for the whole image and is no colour, although component 0 carries it.
    EXPECT_EQ(JP2KImageGetChannelIndex(&image, 0), -1);
    EXPECT_EQ(JP2KImageGetChannelIndex(&image, 4), -1) << "the opacity is no colour";
    EXPECT_EQ(JP2KImageGetChannelIndex(&image, 5), -1);
    EXPECT_EQ(JP2KImageGetComponentType(&image, 0), kJP2KChannelPremultipliedOpacity);
    EXPECT_TRUE(JP2KImageGlobalTransparencyChannelPresent(&image));
    // Here 0 is a real answer, the first component, so a caller has to compare with -1 to learn
    // that there is none.
    EXPECT_EQ(JP2KImageGetGlobalTransparencyChannelNum(&image), 0);
    EXPECT_EQ(JP2KImageGetTransparencyChannelNum(&image, 1), -1);
    EXPECT_EQ(JP2KImageGetTransparencyType(&image), kJP2KTransparencyPremultiplied);
  }
}

TEST_F(QueriesTest, OpacityOfOneColourIsNotGlobal) {
  // Component 3 is the opacity of colour 2 alone. It counts as present and is found through that
  // colour, but the transparency type speaks only of opacity for the whole image and stays at
  // none.
  Define({0, 0, 0, kJP2KChannelOpacity}, {1, 2, 3, 2});
  EXPECT_EQ(JP2KImageGetNumColorChannels(&image), 3);
  EXPECT_TRUE(JP2KImageTransparencyChannelPresent(&image));
  EXPECT_FALSE(JP2KImageGlobalTransparencyChannelPresent(&image));
  EXPECT_EQ(JP2KImageGetTransparencyChannelNum(&image, 2), 3);
  EXPECT_EQ(JP2KImageGetTransparencyType(&image), kJP2KTransparencyNone);
}

TEST_F(QueriesTest, AnOpacityBoxNamesTheLastComponentOrAChromaKey) {
  // The key is set from the start, so the null answer below comes from the type of the box and not
  // from a missing key.
  JP2KChromaKey key{};
  JP2KOpacity opacity{kJP2KTransparencyOpacity, &key};
  file.hasOpacity = 1;
  file.opacity = &opacity;
  image.mFileFormat = &file;
  EXPECT_TRUE(JP2KImageTransparencyChannelPresent(&image));
  // The box names no component, so the last of the four is taken, 4 - 1 = 3.
  EXPECT_EQ(JP2KImageGetGlobalTransparencyChannelNum(&image), 3);
  EXPECT_EQ(JP2KImageGetChromaKey(&image), nullptr);

  // A chroma key marks transparent pixels by their colour, so no component holds opacity any more.
  opacity.type = kJP2KTransparencyChromaKey;
  EXPECT_FALSE(JP2KImageTransparencyChannelPresent(&image));
  EXPECT_EQ(JP2KImageGetTransparencyType(&image), kJP2KTransparencyChromaKey);
  EXPECT_EQ(JP2KImageGetChromaKey(&image), &key);
}

TEST_F(QueriesTest, AnEncoderAnswersFromItsTransparencyOptions) {
  image.mIsEncoder = true;
  parameters.hasTransparency = 1;
  // The options use the numbers of channel types, and the query translates them into transparency
  // types. A value that it does not know, such as the 3 below, becomes the type for others.
  parameters.transparencyType = kJP2KChannelPremultipliedOpacity;
  parameters.transparencyComponent = 3;
  EXPECT_TRUE(JP2KImageGlobalTransparencyChannelPresent(&image));
  EXPECT_EQ(JP2KImageGetGlobalTransparencyChannelNum(&image), 3);
  EXPECT_EQ(JP2KImageGetTransparencyType(&image), kJP2KTransparencyPremultiplied);
  parameters.transparencyType = 3;
  EXPECT_EQ(JP2KImageGetTransparencyType(&image), kJP2KTransparencyOther);
}

}  // namespace
