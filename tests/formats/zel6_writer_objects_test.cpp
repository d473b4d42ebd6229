// The version-6 writer's definitions, references, sub-documents, names given for the file,
// export versions, and the "Model" objects with their node attributes.

#include "zel6_writer_fixture.h"

#include "assets/kzellibrary.h"
#include "geometry/kzelblendshape.h"
#include "geometry/kzelfiletexture.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelnurbscurve.h"
#include "geometry/kzelskin.h"
#include "geometry/kzelvertexcachedeformer.h"
#include "geometry/kzelvideo.h"
#include "manager/kzelobjectclass.h"
#include "scene/kzelcamera.h"
#include "scene/kzelcameraswitcher.h"
#include "scene/kzelconstraintposition.h"
#include "scene/kzeldocumentinfo.h"
#include "scene/kzellight.h"
#include "scene/kzelnull.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace zel6writertest;
// Shortens the scope name for the flag cast in FlagWords, which turns a plain bit number back into
// a flag value.
typedef ZelPropertyFlags F;

/// Classes of the caller's own whose files name them "Clip" and "Folder".
class ClipThing : public KZelObjectClass<ClipThing, KZelObject>
{
protected:
    // The constructor is protected, so the base template can reach it only as a friend. The same
    // holds for FolderThing below.
    friend class KZelObjectClass<ClipThing, KZelObject>;
    ClipThing(KZelSdkManager& manager, const char* name) : KZelObjectClass<ClipThing, KZelObject>(manager, name) {}
};
// Objects of this class are created first in the definitions test and expected last in its type
// list, which shows that the writer sorts kinds itself and does not follow the scene's order.
class FolderThing : public KZelObjectClass<FolderThing, KZelObject>
{
protected:
    friend class KZelObjectClass<FolderThing, KZelObject>;
    FolderThing(KZelSdkManager& manager, const char* name) : KZelObjectClass<FolderThing, KZelObject>(manager, name)
    {
    }
};

/// The names of the "ObjectType" entries of the definitions, in order.
std::vector<std::string> DefinedTypes(const std::string& bytes)
{
    std::vector<std::string> types;
    ReadBack file(bytes);
    // EXPECT and not ASSERT, because a fatal gtest assertion needs a function that returns void
    // and this one returns the list.
    EXPECT_TRUE(file.Enter({"Definitions"}));
    KZel& zel = file.Zel();
    // Walks the repeated fields by index. Each FieldReadBegin is closed by its FieldReadEnd before
    // the next one opens, so the reader is back at the level of "Definitions" for every pass.
    for (int i = 0; i < zel.FieldGetInstanceCount("ObjectType"); ++i) {
        zel.FieldReadBegin("ObjectType", i);
        types.push_back(zel.FieldReadS());
        zel.FieldReadEnd();
    }
    return types;
}

/// The names in the headers of the records of that kind in "Objects".
std::vector<std::string> Headers(const std::string& bytes, const char* kind)
{
    std::vector<std::string> names;
    ReadBack file(bytes);
    EXPECT_TRUE(file.Enter({"Objects"}));
    KZel& zel = file.Zel();
    // A kind that does not occur has a count of 0, so the result is an empty list, which the
    // definitions test uses to show that no "Geometry" record was written.
    for (int i = 0; i < zel.FieldGetInstanceCount(kind); ++i) {
        zel.FieldReadBegin(kind, i);
        // Reads just the first value of the header. For kinds written generically this is the bare
        // object name: "C" for the Clip object, without a "Clip::" in front.
        names.push_back(zel.FieldReadS());
        zel.FieldReadEnd();
    }
    return names;
}

/// Every property flag word and object flag word of the scene's objects.
std::map<std::string, unsigned int> FlagWords(KZelScene& scene)
{
    // Keys are built from the object's index and name, then the property's hierarchical name, as
    // in "4:Holder|Byte". The index keeps unnamed objects and objects of one name apart, and it
    // also makes a change in the scene's order show up as a missing key.
    std::map<std::string, unsigned int> words;
    for (int i = 0; i < scene.GetSrcObjectCount(); ++i) {
        KZelObject* object = scene.GetSrcObject(i);
        const std::string owner = std::to_string(i) + ":" + object->GetName();
        words[owner] = object->GetObjectFlags();
        for (KZelProperty p = object->GetFirstProperty(); p.IsValid(); p = object->GetNextProperty(p))
        {
            unsigned int word = 0;
            // Rebuilds the word one flag at a time, since GetFlag is asked about a single flag.
            // The bit runs from 1 to 0x8000 and the loop ends when the shift reaches 0x10000, so
            // 16 flags are covered. A property with bits 1 and 4 set gives 5.
            for (unsigned int bit = 1; bit != 0x10000; bit <<= 1)
                word |= p.GetFlag(static_cast<F::eZelPropertyFlags>(bit)) ? bit : 0u;
            words[owner + "|" + p.GetHierarchicalName().Buffer()] = word;
        }
    }
    return words;
}

// ---------------------------------------------------------------------------------------
// Definitions and references

TEST_F(Zel6WriterTest, DefinitionsStartWithModelsAndEndWithConstraintsClipsAndFolders)
{
    // A class must be registered before CreateNewObjectFromClassId can be given its id. The fourth
    // argument, "Clip", is the type name that later appears in "ObjectType" and as the kind of the
    // record.
    ClipThing::ClassId =
        mManager->Internal_RegisterZelClass("ClipThing", KZelObject::ClassId, &ClipThing::SdkManagerCreate, "Clip", "");
    FolderThing::ClassId = mManager->Internal_RegisterZelClass("FolderThing", KZelObject::ClassId,
                                                               &FolderThing::SdkManagerCreate, "Folder", "");
    // A fatal assertion inside a helper returns from that helper only. The wrapper makes it end
    // this test too, before any class id is used.
    ASSERT_NO_FATAL_FAILURE(RegisterCustomClasses());
    // The objects are created in nearly the reverse of the expected order: folder, clip,
    // constraint, custom object, then the node with its mesh. A writer that followed the scene
    // would put "Folder" first and fail.
    ASSERT_NE(mManager->CreateNewObjectFromClassId(FolderThing::ClassId, "F", mScene), nullptr);
    ASSERT_NE(mManager->CreateNewObjectFromClassId(ClipThing::ClassId, "C", mScene), nullptr);
    ASSERT_NE(KZelConstraintPosition::Create(mScene, "Stick"), nullptr);
    ASSERT_NE(mManager->CreateNewObjectFromClassId(CustomThing::ClassId, "Thing", mScene), nullptr);
    AddNode("Cube")->SetNodeAttribute(KZelMesh::Create(mScene, "CubeMesh"));

    const std::string bytes = Write(mScene, kBinary);
    ASSERT_TRUE(mWritten) << mErrorId;
    const std::vector<std::string> types = DefinedTypes(bytes);
    // Five is the least that fits: "Model", the custom type and the last three. The check must be
    // fatal because end() - 3 below would otherwise reach outside a short list.
    ASSERT_GE(types.size(), 5u);
    EXPECT_EQ(types.front(), "Model");
    EXPECT_EQ(std::vector<std::string>(types.end() - 3, types.end()),
              (std::vector<std::string>{"Constraint", "Clip", "Folder"}));
    // The mesh lives inside its model: neither counted nor an object of its own.
    for (const std::string& type : types)
        EXPECT_NE(type, "Geometry");
    EXPECT_TRUE(Headers(bytes, "Geometry").empty());
    ReadBack file(bytes);
    // Goes into the first "ObjectType", which was just shown to be "Model". Its count of 1 stands
    // for Cube alone, so the scene's root node is not counted.
    ASSERT_TRUE(file.Enter({"Definitions", "ObjectType"}));
    EXPECT_EQ(file.Zel().FieldReadI("Count", 0), 1);
    // Kinds without a writer of their own are written generically, under their type name.
    EXPECT_EQ(Headers(bytes, "Clip"), std::vector<std::string>{"C"});
    EXPECT_EQ(Headers(bytes, "CustomType"), std::vector<std::string>{"Thing"});
}

TEST_F(Zel6WriterTest, ReferencesAreNumberedAcrossDocuments)
{
    // Makes two libraries of two nodes and clones each node by reference into the scene. The
    // originals stay in their library, so the references come in the order Props0, Props1, Sets0,
    // Sets1.
    for (const char* library : {"Props", "Sets"}) {
        KZelLibrary* document = KZelLibrary::Create(mManager, library);
        for (int i = 0; i < 2; ++i) {
            const std::string name = std::string(library) + std::to_string(i);
            KZelNode* kept = KZelNode::Create(document, name.c_str());
            KZelNode* here = static_cast<KZelNode*>(kept->Clone(KZelObject::eZelCloneReference, mScene));
            ASSERT_NE(here, nullptr);
            // The clone gets a name of its own, such as "Sets1Here", so that its "Model" header
            // can be told from the name of the original in the reference.
            here->SetName((name + "Here").c_str());
            mScene->GetRootNode()->AddChild(here);
        }
    }
    const std::string text = Write(mScene);
    ASSERT_TRUE(mWritten) << mErrorId;
    const std::vector<std::string> references = TopLines(Block(text, "References:"));
    const std::vector<std::string> expected = {
        "Reference: \"Reference_1\", \"External\" {", "Reference: \"Reference_2\", \"External\" {",
        "Reference: \"Reference_3\", \"External\" {", "Reference: \"Reference_4\", \"External\" {"};
    EXPECT_EQ(references, expected);
    const std::vector<std::string> first = Block(text, "Reference: \"Reference_3\"");
    ASSERT_GE(first.size(), 3u);
    EXPECT_EQ(first[0], "Object: \"Model::Sets0\" {");
    EXPECT_EQ(first[2], "Document: \"Sets\" {");
    // The fourth node ties both ends together: the clone's header must carry the same number as
    // the reference entry made for its original.
    EXPECT_EQ(Count(text, "Model: \"Model::Sets1Here\", \"Null\", \"ReferenceTo\", \"Reference_4\" {"), 1);
}

TEST_F(Zel6WriterTest, SubDocumentObjectsJoinTheFileAndGoBack)
{
    // Builds two levels: Sub holds Inner, x and y in that order, and Inner holds z. The name
    // "ns:z" has a single colon, which must stay distinct from the "::" that joins document names.
    KZelDocument* sub = KZelDocument::Create(mScene, "Sub");
    KZelDocument* inner = KZelDocument::Create(sub, "Inner");
    KZelNode* x = KZelNode::Create(sub, "x");
    KZelNode* y = KZelNode::Create(sub, "y");
    KZelNode* z = KZelNode::Create(inner, "ns:z");
    ASSERT_TRUE(x && y && z);
    // The order of creation, noted before the write, because the writer must put the members back
    // in exactly these places.
    const std::vector<KZelObject*> subMembers = {inner, x, y};

    const std::string text = Write(mScene);
    ASSERT_TRUE(mWritten) << mErrorId;
    // Each name is prefixed with the documents around it, outermost first, so z in Inner in Sub
    // becomes "Sub::Inner::ns:z". Objects connect to their nearest document, and Inner itself
    // connects to Sub.
    for (const char* model : {"Model: \"Model::Sub::x\", \"Null\" {", "Model: \"Model::Sub::y\", \"Null\" {",
                              "Model: \"Model::Sub::Inner::ns:z\", \"Null\" {",
                              "Connect: \"OD\", \"Model::Sub::x\", \"Document::Sub\"",
                              "Connect: \"OD\", \"Model::Sub::Inner::ns:z\", \"Document::Sub::Inner\"",
                              "Connect: \"OD\", \"Document::Sub::Inner\", \"Document::Sub\"",
                              "Document: \"Document::Sub\", \"\" {"})
        EXPECT_EQ(Count(text, model), 1) << model;

    // Back in their documents, in their order, under the names they had.
    ASSERT_EQ(sub->GetSrcObjectCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(sub->GetSrcObject(i), subMembers[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(inner->GetSrcObject(0), z);
    EXPECT_STREQ(x->GetName(), "x");
    EXPECT_STREQ(z->GetName(), "ns:z");
    // The one node left directly in the scene is its root. A higher count would mean that x, y or
    // z was still held by the scene after the write.
    EXPECT_EQ(mScene->GetSrcObjectCount(KZelNode::ClassId), 1);
}

TEST_F(Zel6WriterTest, TexturesComeReferencedFirstInTheirOrder)
{
    KZelFileTexture* wood = KZelFileTexture::Create(mScene, "Wood");
    KZelObject* copy = wood->Clone(KZelObject::eZelCloneReference, mScene);
    ASSERT_NE(copy, nullptr);
    copy->SetName("Copy");
    ASSERT_NE(KZelFileTexture::Create(mScene, "Stone"), nullptr);
    // The referenced texture comes last among the scene's objects.
    mScene->DisconnectSrcObject(wood);
    // Connecting again appends, so the scene's order is now Copy, Stone, Wood. The file must still
    // put Copy after Wood, which it refers to, while Stone and Wood keep their order: Stone, Wood,
    // Copy.
    mScene->ConnectSrcObject(wood);

    const std::string text = Write(mScene);
    ASSERT_TRUE(mWritten) << mErrorId;
    const std::vector<std::string> textures = {"Texture: \"Texture::Stone\", \"\" {",
                                               "Texture: \"Texture::Wood\", \"\" {",
                                               "Texture: \"Texture::Copy\", \"\", \"ReferenceTo\", \"Reference_1\" {"};
    std::vector<std::string> written;
    for (const std::string& line : TopLines(Block(text, "Objects:"))) {
        // Searching backwards from position 0 can match only at position 0, so this tests whether
        // the line starts with "Texture:". The other records in "Objects" are passed over.
        if (line.rfind("Texture:", 0) == 0)
            written.push_back(line);
    }
    EXPECT_EQ(written, textures);
    // A reference inside the written document is an internal one.
    const std::vector<std::string> reference = Block(text, "Reference: \"Reference_1\", \"Internal\" {");
    ASSERT_GE(reference.size(), 3u);
    EXPECT_EQ(reference[0], "Object: \"Texture::Wood\" {");
    EXPECT_EQ(reference[2], "Document: \"Scene\" {");
}

TEST_F(Zel6WriterTest, AReferenceTheFileCannotNameLeavesAWholeHeader)
{
    // Referenced objects outside every document have no entry in the references.
    KZelFileTexture* loose = KZelFileTexture::Create(mManager, "Loose");
    // Set before cloning, so the copy shares the value 0.25 with its original. Normally a shared
    // value is left to the reference; here no reference is written that could supply it.
    loose->Alpha.Set(0.25);
    KZelObject* copy = loose->Clone(KZelObject::eZelCloneReference, mScene);
    ASSERT_NE(copy, nullptr);
    copy->SetName("Copy");
    const std::string text = Write(mScene);
    ASSERT_TRUE(mWritten) << mErrorId;
    // The header stops after the empty subtype. With neither "ReferenceTo" nor a number it has the
    // same form as that of a texture which refers to nothing.
    EXPECT_EQ(Count(text, "Texture: \"Texture::Copy\", \"\" {"), 1);
    // Every value of its own is there, the ones it shares with the unnamed reference too.
    const std::vector<std::string> block = Block(text, "Texture: \"Texture::Copy\"");
    // Counts whole lines, indentation included, so the value must stand in the texture's own
    // property block and appear there once.
    int alpha = 0;
    for (const std::string& line : block)
        alpha += line == "    Property: \"Texture alpha\", \"Number\", \"A\",0.25";
    EXPECT_EQ(alpha, 1);
    // The same scene is also written in binary and opened again, which shows that the shortened
    // header leaves a file the reader accepts.
    ReadBack file(Write(mScene, kBinary));
    EXPECT_TRUE(file.Opened());
    EXPECT_TRUE(mWritten);
}

// ---------------------------------------------------------------------------------------
// Scene preparation

TEST_F(Zel6WriterTest, UnnamedDeformersAndAttributesAreNamedForTheFile)
{
    // The skin, cache and blend shape get their file names from the node that carries the mesh, so
    // the mesh is attached to Body before the deformers are added.
    KZelNode* body = AddNode("Body");
    KZelMesh* mesh = KZelMesh::Create(mScene, "BodyMesh");
    body->SetNodeAttribute(mesh);
    KZelSkin* skin = KZelSkin::Create(mScene, "");
    KZelVertexCacheDeformer* cache = KZelVertexCacheDeformer::Create(mScene, "");
    KZelBlendShape* blend = KZelBlendShape::Create(mScene, "");
    // AddDeformer gives a negative result on failure. The list is typed by the common base so that
    // the three kinds can share one loop.
    for (KZelDeformer* deformer : std::vector<KZelDeformer*>{skin, cache, blend})
        ASSERT_GE(mesh->AddDeformer(deformer), 0);
    KZelNull* tipNull = KZelNull::Create(mScene, "");
    AddNode("Tip")->SetNodeAttribute(tipNull);
    ASSERT_NE(KZelNull::Create(mScene, "Named"), nullptr);
    // This attribute sits on no node that could lend it a name, so the file falls back on a
    // numbered one, "NodeAttribute 3". The null on Tip takes its node's name instead.
    KZelNull* lone = KZelNull::Create(mScene, "");

    const std::string text = Write(mScene);
    ASSERT_TRUE(mWritten) << mErrorId;
    EXPECT_EQ(Count(text, "Deformer: \"Deformer::Skin Body\""), 1);
    EXPECT_EQ(Count(text, "Deformer: \"Deformer::VertexCache Body\""), 1);
    EXPECT_EQ(Count(text, "NodeAttribute: \"NodeAttribute::NodeAttribute 3\", \"Null\" {"), 1);
    // Named after its node, then made unique among the scene's names as every name is.
    EXPECT_EQ(Count(text, "NodeAttributeName: \"NodeAttribute::Tip"), 1);
    // The names are the file's: the scene keeps its own.
    for (const KZelObject* object : std::vector<const KZelObject*>{skin, cache, blend, tipNull, lone})
        EXPECT_STREQ(object->GetName(), "");
    // Blend shapes cannot be held: left out, and then back in the scene's hands.
    EXPECT_EQ(Count(text, "\"Deformer:: Body\""), 0);
    // The internal flag must be clear again after the write, or leaving the blend shape out of one
    // file would go on marking it in the scene.
    EXPECT_FALSE(blend->GetObjectFlags(KZelObject::eZelObjectFlagInternal));
}

TEST_F(Zel6WriterTest, OlderVersionsHideWhatTheyCannotHoldForTheWriteOnly)
{
    // One node carries a property of each type the oldest tested version cannot hold, with
    // "Count", a plain integer, as the control that must survive in every version.
    KZelNode* node = AddNode("Holder");
    const std::pair<KZelDataType*, const char*> typed[] = {
        {&DTByte, "Byte"},   {&DTHalfFloat, "Half"},   {&DTDouble2, "Pair"},         {&DTBlob, "Bytes"},
        {&DTDistance, "Far"}, {&DTDateTime, "When"}, {&DTCompound, "Group"}, {&DTInteger, "Count"},
    };
    for (const auto& p : typed)
        ASSERT_TRUE(KZelProperty::Create(node, *p.first, p.second).IsValid());
    KZelVideo* video = KZelVideo::Create(mScene, "Clip");
    ASSERT_NE(video, nullptr);
    // Taken once, before the first write, and compared after each one. All versions write the same
    // scene, so a flag left behind by one write would also spoil the next.
    const std::map<std::string, unsigned int> before = FlagWords(*mScene);

    struct Case
    {
        const char* mVersion;
        // Names carry their own quotes, so the search matches a whole name: "ImageSequence" with
        // its closing quote does not also count "ImageSequenceOffset".
        std::vector<std::string> mHidden;
        std::vector<std::string> mKept;
    };
    // The three versions step from strict to free. ZEL200611 drops the newer types and the three
    // named properties, ZEL201000 keeps the types but still drops those three, and ZEL200900v7
    // drops none of them.
    const Case cases[] = {
        {"ZEL200611",
         {"\"Byte\"", "\"Half\"", "\"Pair\"", "\"Bytes\"", "\"Far\"", "\"When\"", "\"Group\"", "\"Visibility Inheritance\"",
          "\"ImageSequence\"", "\"ImageSequenceOffset\""},
         {"\"Count\""}},
        {"ZEL201000",
         {"\"Visibility Inheritance\"", "\"ImageSequence\"", "\"ImageSequenceOffset\""},
         {"\"Byte\"", "\"Half\"", "\"Pair\"", "\"Bytes\"", "\"Far\"", "\"When\"", "\"Group\"", "\"Count\""}},
        {"ZEL200900v7", {}, {"\"Visibility Inheritance\"", "\"ImageSequence\"", "\"Byte\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mVersion);
        const std::string text = Write(mScene, kAscii, c.mVersion);
        ASSERT_TRUE(mWritten) << mErrorId;
        for (const std::string& name : c.mHidden)
            EXPECT_EQ(Count(text, "Property: " + name + ","), 0) << name;
        for (const std::string& name : c.mKept)
            EXPECT_EQ(Count(text, "Property: " + name + ","), 1) << name;
        const std::map<std::string, unsigned int> after = FlagWords(*mScene);
        // Looks up every earlier entry, so a property that vanished fails in the same way as a
        // flag word that changed.
        for (const auto& word : before) {
            auto found = after.find(word.first);
            EXPECT_TRUE(found != after.end() && found->second == word.second) << word.first << " " << word.second;
        }

    }
}

// ---------------------------------------------------------------------------------------
// Models and attributes

TEST_F(Zel6WriterTest, ACameraModelHoldsTheCameraInItsBlock)
{
    KZelCamera* camera = KZelCamera::Create(mScene, "Lens");
    AddNode("Eye")->SetNodeAttribute(camera);
    // Set on the camera and not on the node, and expected below as "Position: 1,2,3" inside the
    // model's block.
    camera->Position.Set(zelVectorTemplate3<double>(1.0, 2.0, 3.0));
    const std::string text = Write(mScene);
    ASSERT_TRUE(mWritten) << mErrorId;
    const std::vector<std::string> block = Block(text, "Model: \"Model::Eye\", \"Camera\" {");
    const std::vector<std::string> top = TopLines(block);
    // The beginnings of the model's top lines in their exact order. Entries that end after the
    // colon and space accept any value, since only the presence and place of those lines matter
    // here.
    const char* const expected[] = {"Version: 232", "Properties60:  {", "MultiLayer: 0", "MultiTake: 0",
                                    "Shading: Y", "Culling: \"CullingOff\"", "TypeFlags: \"Camera\"",
                                    "GeometryVersion: 124", "Position: 1,2,3", "Up: ", "LookAt: ",
                                    "ShowInfoOnMoving: ", "ShowAudio: ", "AudioColor: ", "CameraOrthoZoom: ",
                                    "NodeAttributeName: \"NodeAttribute::Lens\""};
    // Must be fatal, because the loop below indexes expected by the number of lines found. The
    // quotient of the sizes is the number of entries, 16.
    ASSERT_EQ(top.size(), sizeof expected / sizeof expected[0]) << text;
    for (size_t i = 0; i < top.size(); ++i)
        EXPECT_EQ(top[i].rfind(expected[i], 0), 0u) << top[i];
    // One property block: the node's properties, then the camera's, marked "N".
    int nodeOwn = 0, attributeOwn = 0;
    bool seenCamera = false;
    for (const std::string& line : block) {
        if (line.rfind("    Property: ", 0) != 0)
            continue;
        // The mark is an "N" that closes the flag string, as in "AN". It is looked for before a
        // comma, where values follow, and at the end of the line, where the record has none.
        const bool marked = line.find("N\",") != std::string::npos || line.find("N\"\n") != std::string::npos ||
                            line.substr(line.size() - 2) == "N\"";
        // Once a marked line is seen, seenCamera stays true, so the comparison that follows fails
        // for any unmarked property after it. This proves that the node's properties and the
        // camera's are not mixed.
        seenCamera = seenCamera || marked;
        EXPECT_EQ(marked, seenCamera) << line;
        (marked ? attributeOwn : nodeOwn) += 1;
    }
    // Without these two counts the loop would also pass on an empty block, or on one where no line
    // was marked.
    EXPECT_GT(nodeOwn, 10);
    EXPECT_GT(attributeOwn, 10);
    EXPECT_EQ(Count(text, "\"FieldOfView\", \"FieldOfView\", \"AN\""), 1);
}

TEST_F(Zel6WriterTest, ModelsByAttribute)
{
    // A culling mode of 7 is written as "CullingOff", as is the mode of the nodes that set none.
    // Of the six nodes only Back differs, hence five "CullingOff" lines and one "CullingOnCW"
    // below.
    AddNode("Plain")->SetCullingMode(7);
    AddNode("Back")->SetCullingMode(KZelNode::eCullingOnCW);
    AddNode("Lamp")->SetNodeAttribute(KZelLight::Create(mScene, "Bulb"));
    AddNode("Wire")->SetNodeAttribute(KZelNurbsCurve::Create(mScene, "Curve"));
    AddNode("Switch")->SetNodeAttribute(KZelCameraSwitcher::Create(mScene, "Switcher"));
    AddNode("Flat")->SetShadingMode(KZelNode::eHardShading);

    const std::string text = Write(mScene);
    ASSERT_TRUE(mWritten) << mErrorId;
    // Gives the last top line of a block, or an empty string when there is none, so that a missing
    // model fails the comparison instead of calling back() on an empty list.
    auto last = [&](const char* header) {
        const std::vector<std::string> top = TopLines(Block(text, header));
        return top.empty() ? std::string() : top.back();
    };
    EXPECT_EQ(last("Model: \"Model::Plain\""), "TypeFlags: \"Null\"");
    EXPECT_EQ(Count(text, "Culling: \"CullingOff\""), 5);
    EXPECT_EQ(Count(text, "Culling: \"CullingOnCW\""), 1);
    const std::vector<std::string> lamp = TopLines(Block(text, "Model: \"Model::Lamp\""));
    ASSERT_GE(lamp.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(lamp.end() - 3, lamp.end()),
              (std::vector<std::string>{"TypeFlags: \"Light\"", "GeometryVersion: 124",
                                        "NodeAttributeName: \"NodeAttribute::Bulb\""}));
    // The curve is its own "Geometry"; its model ends with the culling.
    EXPECT_EQ(last("Model: \"Model::Wire\""), "Culling: \"CullingOff\"");
    EXPECT_EQ(Count(text, "Geometry: \"Geometry::Curve\", \"NurbsCurve\" {"), 1);
    EXPECT_EQ(Count(text, "Connect: \"OO\", \"Geometry::Curve\", \"Model::Wire\""), 1);
    // The camera switcher writes this field with nothing after the colon and space. The newline in
    // the search makes sure that no value follows.
    EXPECT_EQ(Count(text, "CameraIndexName: \n"), 1);
    const std::vector<std::string> flat = TopLines(Block(text, "Model: \"Model::Flat\""));
    // Hard shading is expressed by leaving the line out, where the camera's node in the test above
    // writes "Shading: Y".
    for (const std::string& line : flat)
        EXPECT_EQ(line.rfind("Shading:", 0), std::string::npos) << line;
}

TEST_F(Zel6WriterTest, WithoutModelsAMeshNodeIsANull)
{
    AddNode("Cube")->SetNodeAttribute(KZelMesh::Create(mScene, "CubeMesh"));
    AddNode("Wire")->SetNodeAttribute(KZelNurbsCurve::Create(mScene, "Curve"));
    // Must come before Write. With the option off, Cube keeps its "Model" record but is typed
    // "Null", and Wire's curve loses both its "Geometry" record and the connection to it.
    Option("Model", false);
    const std::string text = Write(mScene);
    ASSERT_TRUE(mWritten) << mErrorId;
    const std::vector<std::string> cube = TopLines(Block(text, "Model: \"Model::Cube\""));
    ASSERT_FALSE(cube.empty());
    EXPECT_EQ(cube.back(), "TypeFlags: \"Null\"");
    EXPECT_EQ(Count(text, "Geometry:"), 0);
    EXPECT_EQ(Count(text, "Connect: \"OO\", \"Geometry::"), 0);
}

} // namespace
