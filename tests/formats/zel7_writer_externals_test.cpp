// The version-7 writer's gathering of external documents into the file, and the embedded
// scenes of character poses.

#include "zel7_writer_fixture.h"

#include "../io/builtinslots.h"

#include "assets/kzellibrary.h"
#include "core/kzelmemoryallocator.h"
#include "io/kzelembeddedformat.h"
#include "scene/kzelcharacterpose.h"
#include "scene/kzeldocumentinfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zeltest;
using namespace zel7writertest;

// Checks how objects kept in libraries, and the scenes of character poses, end up in a written
// file. Reference clones a kept node into mScene; the tests then write the scene and search the
// ASCII text with Count or walk the binary records with ReadBack and Documents. Because a write
// moves library objects for a time, several tests also check afterwards that these are back in
// their own document. The pose tests put PoseWrites::Write into the slot for embedded documents,
// so that they see the options and engine state at the moment of the call.
class Zel7ExternalsTest : public Zel7WriterTest
{
protected:
    /// A node of the scene that references a node kept in the document.
    KZelNode* Reference(KZelNode* kept, const char* name)
    {
        KZelNode* node = static_cast<KZelNode*>(kept->Clone(KZelObject::eZelCloneReference, mScene));
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_NE(node, nullptr);
        node->SetName(name);
        mScene->GetRootNode()->AddChild(node);
        return node;
    }
    /// The "Document" entries: name and id, in order.
    std::vector<std::pair<std::string, int64_t>> Documents(const std::string& bytes)
    {
        std::vector<std::pair<std::string, int64_t>> documents;
        ReadBack file(bytes);
        EXPECT_TRUE(file.Enter({"Documents"}));
        KZel& zel = file.Zel();
        for (int i = 0; i < zel.FieldGetInstanceCount("Document"); ++i) {
            zel.FieldReadBegin("Document", i);
            // The id comes before the name in the record, so it is read in a statement of its own;
            // two reads inside one argument list would have no fixed order.
            const int64_t id = zel.FieldReadLL();
            documents.emplace_back(zel.FieldReadS(), id);
            zel.FieldReadEnd();
        }
        return documents;
    }
};

TEST_F(Zel7ExternalsTest, ReferencedLibraryModelsTravelInsideTheFile)
{
    KZelLibrary* props = KZelLibrary::Create(mManager, "Props");
    // Inner is created inside Props, which gives the nesting that the list of documents must show.
    KZelLibrary* inner = KZelLibrary::Create(props, "Inner");
    props->GetDocumentInfo()->SrcDocumentUrl.Set(KString("/assets/props.zlib"));
    KZelNode* lamp = KZelNode::Create(props, "Lamp");
    KZelNode* chair = KZelNode::Create(inner, "Chair");
    lamp->LclTranslation.Set(zelVectorTemplate3<double>(0.0, 5.0, 0.0));
    Reference(lamp, "LampHere");
    Reference(lamp, "LampThere");
    Reference(chair, "ChairHere");
    // Taken before the first write, as the count that Props must have again after each pass.
    const int propsMembers = props->GetSrcObjectCount();

    // The second pass repeats every check on the same scene, so anything the first write left
    // behind or failed to move back would change the result.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        const std::string bytes = Write(mScene, kBinary);
        ASSERT_TRUE(mWritten) << mErrorId;
        // "Externals" holds a mirror of the library, and that one a mirror of the inner one.
        const auto documents = Documents(bytes);
        // Fatal, because the entries are indexed below, here and when the lamp's document id is
        // compared.
        ASSERT_EQ(documents.size(), 4u);
        EXPECT_EQ(documents[0].first, "Scene");
        EXPECT_EQ(documents[1].first, "Externals");
        EXPECT_EQ(documents[2].first, "Props");
        EXPECT_EQ(documents[3].first, "Inner");

        ReadBack file(bytes);
        KZel& zel = file.Zel();
        ASSERT_TRUE(file.Enter({"References"}));
        // Three nodes refer to library models but only two models are referred to: the lamp's two
        // users share one record.
        ASSERT_EQ(zel.FieldGetInstanceCount("Reference"), 2);
        ASSERT_TRUE(zel.FieldReadBegin("Reference", 0));
        EXPECT_STREQ(zel.FieldReadS(), "Reference_1");
        EXPECT_STREQ(zel.FieldReadS(), "Internal");
        ASSERT_TRUE(zel.FieldReadBlockBegin());
        ASSERT_TRUE(zel.FieldReadBegin("Object"));
        // Kept to recognise the lamp by id in the "Objects" section. The reads advance through the
        // record's values, so their order must follow the file: id, then name.
        const int64_t lampId = zel.FieldReadLL();
        EXPECT_STREQ(zel.FieldReadS(), "Model::Lamp");
        zel.FieldReadEnd();
        ASSERT_TRUE(zel.FieldReadBegin("DocumentPath"));
        // The path runs from the outermost document inwards and ends at the mirror that holds the
        // lamp.
        EXPECT_STREQ(zel.FieldReadS(), "Scene");
        EXPECT_STREQ(zel.FieldReadS(), "Externals");
        EXPECT_STREQ(zel.FieldReadS(), "Props");
        zel.FieldReadEnd();
        zel.FieldReadBlockEnd();
        zel.FieldReadEnd();
        // Enter walks on from the current position, so the file has to be back at the top level
        // before "Objects" can be entered.
        file.Leave();

        // The lamp is written once, in the mirror ("Doc"), before the nodes that reference it.
        ASSERT_TRUE(file.Enter({"Objects"}));
        std::vector<std::string> order;
        for (int i = 0; i < zel.FieldGetInstanceCount("Model"); ++i) {
            zel.FieldReadBegin("Model", i);
            const int64_t id = zel.FieldReadLL();
            const std::string name = zel.FieldReadS();
            // Skips the type string that stands between the name and "Doc"; without this read the
            // two checks below would look at the wrong values.
            zel.FieldReadS();
            order.push_back(name);
            if (id == lampId) {
                EXPECT_STREQ(zel.FieldReadS(), "Doc");
                // The value after "Doc" is the id of the owning document, which must be that of
                // "Props", the third entry in the list.
                EXPECT_EQ(zel.FieldReadLL(), documents[2].second);
            }
            zel.FieldReadEnd();
        }
        // Referenced objects first, then the referencing ones in the order they were found.
        EXPECT_EQ(order, (std::vector<std::string>{"Model::Lamp", "Model::Chair", "Model::LampHere",
                                                   "Model::LampThere", "Model::ChairHere"}));
        file.Leave();

        // Back in its library, and nothing of the mirrors left.
        EXPECT_EQ(lamp->GetDocument(), props);
        EXPECT_EQ(chair->GetDocument(), inner);
        // A leftover object, or one not returned, would change this count.
        EXPECT_EQ(props->GetSrcObjectCount(), propsMembers);
        // The mirrors were documents inside the scene during the write, so a count of zero shows
        // that they are gone.
        EXPECT_EQ(mScene->GetSrcObjectCount(KZelDocument::ClassId), 0);
    }
}

TEST_F(Zel7ExternalsTest, MirrorsKeepTheLibraryAddressBesideTheFiles)
{
    KZelLibrary* props = KZelLibrary::Create(mManager, "Props");
    props->GetDocumentInfo()->SrcDocumentUrl.Set(KString("/assets/props.zlib"));
    Reference(KZelNode::Create(props, "Lamp"), "LampHere");
    mScene->GetDocumentInfo()->SrcDocumentUrl.Set(KString("/shots/scene.zel"));
    const std::string text = Write(mScene);
    EXPECT_EQ(Count(text, "P: \"Original_SrcDocumentUrl\", \"KString\", \"Url\", \"\", \"/assets/props.zlib\""), 1);
    // The quote directly before SrcDocumentUrl keeps the "Original_" property from matching. This
    // one carries the scene's address, while the library's address survives under the other name.
    EXPECT_EQ(Count(text, "P: \"SrcDocumentUrl\", \"KString\", \"Url\", \"\", \"/shots/scene.zel\""), 2);
}

TEST_F(Zel7ExternalsTest, WithoutGatheringTheReferenceStaysOutside)
{
    KZelLibrary* props = KZelLibrary::Create(mManager, "Props");
    // The library's address lies in the same scratch folder as the written file, which is why the
    // record below shows the bare name "props.zlib".
    props->GetDocumentInfo()->SrcDocumentUrl.Set(KString(Path("props.zlib").c_str()));
    Reference(KZelNode::Create(props, "Lamp"), "LampHere");
    // With this off the library is not copied in: the Reference record says "External" and gives
    // the library's file and the object's name instead.
    Option("COLLAPSE EXTERNALS", false);
    const std::string text = Write(mScene);
    EXPECT_EQ(Count(text, "Reference: \"Reference_1\", \"External\" {"), 1);
    EXPECT_EQ(Count(text, "FilePathUrl: \"props.zlib\" {"), 1);
    EXPECT_EQ(Count(text, "ObjectType: \"Library\""), 1);
    EXPECT_EQ(Count(text, "Object: \"Model::Lamp\""), 1);
    // The node points to its record by the name "Reference_1", so both texts must use the same
    // one.
    EXPECT_EQ(Count(text, "\"Model::LampHere\", \"Null\", \"ReferenceTo\", \"Reference_1\" {"), 1);
}

TEST_F(Zel7ExternalsTest, LinksInACircleEndTheMove)
{
    KZelLibrary* props = KZelLibrary::Create(mManager, "Props");
    KZelNode* lamp = KZelNode::Create(props, "Lamp");
    KZelNode* bulb = KZelNode::Create(props, "Bulb");
    // Lamp and Bulb each drive the other's visibility, and Bulb is Lamp's child too. Following
    // these links ends only if objects already met are not followed again.
    lamp->Visibility.ConnectSrcObject(bulb);
    bulb->Visibility.ConnectSrcObject(lamp);
    lamp->AddChild(bulb);
    Reference(lamp, "LampHere");
    const std::string text = Write(mScene);
    ASSERT_TRUE(mWritten);
    // Only Lamp is referenced directly. Bulb comes along through its links and must still be
    // written once, inside the mirror.
    EXPECT_EQ(Count(text, "\"Model::Bulb\", \"Null\", \"Doc\","), 1);
    EXPECT_EQ(lamp->GetDocument(), props);
    EXPECT_EQ(bulb->GetDocument(), props);
}

TEST_F(Zel7ExternalsTest, ObjectsOfTheSceneStayInItWhenALibraryObjectLinksToThem)
{
    KZelLibrary* props = KZelLibrary::Create(mManager, "Props");
    KZelNode* lamp = KZelNode::Create(props, "Lamp");
    KZelNode* target = AddNode("Target");
    // The link leads from a library object to one that already belongs to the scene, so gathering
    // Lamp's links reaches Target.
    lamp->Visibility.ConnectSrcObject(target);
    Reference(lamp, "LampHere");
    const std::string text = Write(mScene);
    ASSERT_TRUE(mWritten);
    EXPECT_EQ(Count(text, "\"Model::Lamp\", \"Null\", \"Doc\","), 1);
    // The brace right after "Null" means that no "Doc" entry follows: Target is written as an
    // object of the scene itself.
    EXPECT_EQ(Count(text, "\"Model::Target\", \"Null\" {"), 1);
    EXPECT_EQ(target->GetDocument(), mScene);
}

// ---------------------------------------------------------------------------------------
// Character poses

/// What the stand-in of the version-5 writer saw: the nine options, the engine's flag.
struct PoseWrites
{
    // Static, so it outlives a single test; tests clear it before the write they examine.
    inline static std::vector<std::string> sSeen;
    inline static bool sResult = true;

    static bool Write(KZelSdkManager&, KZelExporter& exporter, int, KZelDocument* document, KZel& zel, KString&)
    {
        std::string seen = document ? document->GetName() : "";
        for (const char* name : {"Model", "Material", "Texture", "Shape", "Gobo", "Pivot", "Animation",
                                 "Global_Settings", "EMBEDDED"}) {
            const std::string path = std::string("Export|AdvOptGrp|Zel|") + name;
            // The default is true, so a missing option is recorded as 1. A 0 therefore means that
            // the option exists and is off at the time of the call.
            seen += exporter.GetIOSettings()->GetBoolProp(path.c_str(), true) ? "1" : "0";
        }
        seen += zel.IsBeforeVersion6() ? "v5" : "v7";
        sSeen.push_back(seen);
        // A marker field that lets the test find the exact place in the file where the pose's
        // scene is written.
        zel.FieldWriteI("PoseSceneStandIn", 1);
        return sResult;
    }
};

TEST_F(Zel7WriterTest, PoseScenesAreWrittenWithTheirOptionsOffAndGetThemBack)
{
    ScopedSlot<KZelEmbeddedFormat::WriteDocument> slot(KZelEmbeddedFormat::sWriteDocument, &PoseWrites::Write);
    ASSERT_GE(mScene->CreateCharacterPose("Stance"), 0);
    // Switched on beforehand, so the zeros seen during the call can only come from the writer
    // turning them off.
    Option("Model", true);
    Option("EMBEDDED", true);
    KZelProperty gobo = mSettings->GetProperty("Export|AdvOptGrp|Zel|Gobo");
    ASSERT_TRUE(gobo.IsValid());
    // Removes the Gobo option to cover one that does not exist before the write. The info is freed
    // while the property can still hand it out, and the user data is cleared before Destroy.
    ZelSdkFreeObject(mSettings->GetPropInfo(gobo));
    gobo.SetUserDataPtr(nullptr);
    gobo.Destroy();

    // The options must come back whether the embedded write reports success or failure.
    for (bool result : {true, false}) {
        SCOPED_TRACE(result);
        PoseWrites::sSeen.clear();
        PoseWrites::sResult = result;
        const std::string text = Write(mScene);
        ASSERT_EQ(PoseWrites::sSeen.size(), 1u);
        // The last 11 characters are nine option digits and the two of "v5"; the document name in
        // front has no fixed length and is not checked. So all nine are off, including Gobo, which
        // did not exist before.
        EXPECT_EQ(PoseWrites::sSeen[0].substr(PoseWrites::sSeen[0].size() - 11), "000000000v5");
        const size_t pose = text.find("    Pose: ");
        ASSERT_NE(pose, std::string::npos);
        // The search starts at the pose record, so the marker must follow it, nested in
        // "PoseScene".
        EXPECT_NE(text.find("PoseScene:  {\n            PoseSceneStandIn: 1\n        }", pose), std::string::npos);
        // Each option as it was: the missing one missing again.
        EXPECT_TRUE(mSettings->GetBoolProp("Export|AdvOptGrp|Zel|Model", false));
        EXPECT_TRUE(mSettings->GetBoolProp("Export|AdvOptGrp|Zel|EMBEDDED", false));
        EXPECT_TRUE(mSettings->GetBoolProp("Export|AdvOptGrp|Zel|Animation", false));
        EXPECT_FALSE(mSettings->GetProperty("Export|AdvOptGrp|Zel|Gobo").IsValid());
    }
}

TEST_F(Zel7WriterTest, CharacterPosesNeedTheCharacterOption)
{
    ScopedSlot<KZelEmbeddedFormat::WriteDocument> slot(KZelEmbeddedFormat::sWriteDocument, &PoseWrites::Write);
    ASSERT_GE(mScene->CreateCharacterPose("Stance"), 0);
    Option("Character", false);
    // The list may still hold entries from an earlier test in the same program.
    PoseWrites::sSeen.clear();
    const std::string text = Write(mScene);
    EXPECT_TRUE(PoseWrites::sSeen.empty());
    EXPECT_EQ(Count(text, "PoseScene"), 0);
}

} // namespace
