// Version-5 gobos: lights' images and switches in a "GoboManager" section, shared between
// lights of equal settings, and given back to the lights on reading.

#include "zel5_fixture.h"

#include "scene/kzellight.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace zel5test;

// Builds lights in a scene, writes them as a version-5 file and checks both the stored gobo
// section and the lights read from it. Light fills mScene, Write5 stores it, Read5 loads a file
// into mRead, and ReadLight looks a light up there by its node's name. One test checks a plain
// round trip; the other swaps the section's text between writing and reading.
class Zel5GoboTest : public Zel5Test
{
protected:
    // The name goes to the node and the light's own stays empty, so a light is found, and named in
    // the stored assignments, through its node.
    KZelLight* Light(const char* name, const char* file, bool ground)
    {
        KZelNode* node = AddNode(name);
        KZelLight* light = KZelLight::Create(mScene, "");
        node->SetNodeAttribute(light);
        light->FileName.Set(KString(file));
        light->DrawGroundProjection.Set(ground);
        light->DrawVolumetricLight.Set(true);
        return light;
    }
    // A missing node gives null, which callers must assert against before using the light.
    KZelLight* ReadLight(const char* name)
    {
        KZelNode* node = mRead->GetRootNode()->FindChild(name, true, false);
        return node ? node->GetLight() : nullptr;
    }
};

TEST_F(Zel5GoboTest, LightsOfEqualSettingsShareAGoboAndReadBack)
{
    Light("L0", "/img/a.png", true);
    // Differs from L0 only in the case of its path and must still share L0's gobo; L2 differs only
    // in ground projection and must not.
    Light("L1", "/IMG/A.PNG", true);
    Light("L2", "/img/a.png", false);
    const std::string bytes = Write5(mScene, kAscii);
    ASSERT_TRUE(mWritten);
    {
        ReadBack file(bytes);
        ASSERT_TRUE(file.Enter({"GoboManager"}));
        KZel& zel = file.Zel();
        std::vector<std::string> gobos;
        for (int i = 0; i < zel.FieldGetInstanceCount("Gobo"); ++i) {
            ASSERT_TRUE(zel.FieldReadBegin("Gobo", i));
            ASSERT_TRUE(zel.FieldReadBlockBegin());
            gobos.push_back(zel.FieldReadS("GoboName", ""));
            zel.FieldReadBlockEnd();
            zel.FieldReadEnd();
        }
        // The number in a name is that of the first light with those settings: L1 reuses gobo-0,
        // so there is no gobo-1. The stored order is not that of the lights.
        EXPECT_EQ(gobos, (std::vector<std::string>{"gobo-2", "gobo-0"}));
        std::vector<std::string> pairs;
        for (int i = 0; i < zel.FieldGetInstanceCount("LightGobo"); ++i) {
            ASSERT_TRUE(zel.FieldReadBegin("LightGobo", i));
            // Read in its own statement because the field's values come in sequence, node first;
            // two reads in one expression would have no fixed order.
            const std::string node = zel.FieldReadS();
            pairs.push_back(node + "=" + zel.FieldReadS());
            zel.FieldReadEnd();
        }
        EXPECT_EQ(pairs, (std::vector<std::string>{"Model::L0=gobo-0", "Model::L1=gobo-0", "Model::L2=gobo-2"}));
    }
    // The written file gives the lights back their settings (L1 its gobo's path).
    ASSERT_TRUE(Read5(Path("five.zel")));
    const struct
    {
        const char* name;
        const char* file;
        bool ground;
    } expected[] = {{"L0", "/img/a.png", true}, {"L1", "/img/a.png", true}, {"L2", "/img/a.png", false}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        KZelLight* light = ReadLight(e.name);
        ASSERT_NE(light, nullptr);
        EXPECT_EQ(std::string(light->FileName.Get().Buffer()), e.file);
        EXPECT_EQ(light->DrawGroundProjection.Get(), e.ground);
        EXPECT_TRUE(light->DrawVolumetricLight.Get());
    }
}

TEST_F(Zel5GoboTest, LightGobosNamingNothingChangeNothing)
{
    // Even without an image this light has to produce a section, since the test needs one to
    // replace.
    Light("L", "", false);
    AddNode("Plain");
    const std::string path = Path("gobos.zel");
    Write5(mScene, kAscii, "gobos.zel");
    ASSERT_TRUE(mWritten);
    // The section is replaced by one whose assignments miss: no light, no gobo, not a light.
    std::string bytes = ReadBytes(path);
    const size_t start = bytes.find("GoboManager:");
    ASSERT_NE(start, std::string::npos);
    // Inner closing braces are indented, so the first brace at the start of a line ends the
    // section. The 2 added below covers the newline and that brace.
    size_t end = bytes.find("\n}", start);
    ASSERT_NE(end, std::string::npos);
    bytes.replace(start, end + 2 - start,
                  "GoboManager:  {\n"
                  "    Gobo:  {\n        GoboName: \"G\"\n        GoboPath: \"/first\"\n        DrawComponent: 1,1,1\n    }\n"
                  "    Gobo:  {\n        GoboName: \"G\"\n        GoboPath: \"/second\"\n    }\n"
                  "    LightGobo: \"Model::Ghost\", \"G\"\n"
                  "    LightGobo: \"Model::Plain\", \"G\"\n"
                  "    LightGobo: \"Model::L\", \"Missing\"\n"
                  "}");
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the read.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    ASSERT_TRUE(Read5(path));
    KZelLight* light = ReadLight("L");
    ASSERT_NE(light, nullptr);
    // The light section keeps no gobo settings: a new light's values.
    EXPECT_TRUE(light->FileName.Get().IsEmpty());
    EXPECT_EQ(light->DrawGroundProjection.Get(), KZelLight::sDefaultDrawGroundProjection);

    // The first of two gobos of one name is used.
    bytes.replace(bytes.find("\"Model::L\", \"Missing\""), 21, "\"Model::L\", \"G\"");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    // Drops the first read's nodes so the lookup can't return the earlier L; the old light pointer
    // must not be used after this.
    mRead->Clear();
    ASSERT_TRUE(Read5(path));
    light = ReadLight("L");
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(std::string(light->FileName.Get().Buffer()), "/first");
    EXPECT_TRUE(light->DrawGroundProjection.Get());
}

} // namespace
