// The version-5 model sections: what a node's block holds when written and read back, the
// attribute chosen by "Type", user properties and property blocks, children and targets,
// connections of the version-6 layout.

#include "zel5_fixture.h"

#include "geometry/kzelmesh.h"
#include "object/kzeldatatype.h"
#include "scene/kzelcamera.h"
#include "scene/kzelcameraswitcher.h"
#include "scene/kzelglobalcamerasettings.h"
#include "scene/kzellight.h"
#include "scene/kzellimitsutilities.h"
#include "scene/kzelmarker.h"
#include "scene/kzelnull.h"
#include "scene/kzelopticalreference.h"
#include "scene/kzelskeleton.h"
#include "formats/native/kzelzel5properties.h"

#include <gtest/gtest.h>

namespace {

using namespace zel5test;

/// One pre-6 "Model" field of that name, its block filled by content.
void Model(KZel& zel, const char* name, const std::function<void()>& content = [] {})
{
    // The name is written as a value of the field, ahead of its block. Whatever content writes
    // lands inside the block, so it must close each field and block it opens before it returns.
    zel.FieldWriteBegin("Model");
    zel.FieldWriteS(name);
    zel.FieldWriteBlockBegin();
    content();
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

// The names become consecutive values of a single field with no block. Called from a Model's
// content, the field ends up in that model's block. The order of the names matters, as reading can
// stop partway through the list.
void Children(KZel& zel, std::initializer_list<const char*> names)
{
    zel.FieldWriteBegin("Children");
    for (const char* name : names)
        zel.FieldWriteS(name);
    zel.FieldWriteEnd();
}

// The tests work in two ways. Some build nodes in mScene, write them and read the file back into
// mRead; others write the records by hand, which gives the reader fields and old versions that the
// writer would not produce.
class Zel5ModelTest : public Zel5Test
{
protected:
    /// A pre-6 file of those records, read into mRead.
    bool ReadRecords(const std::function<void(KZel&)>& records)
    {
        // Every call uses the same file name, so a test that calls this repeatedly works on one
        // path again and again.
        return Read5(Make5(Path("models.zel"), 5800, records));
    }
    // Looks only in the scene that was read, not in mScene. The name is given without the
    // "Model::" of the records: a record named "Model::B" is found as "B".
    KZelNode* Found(const char* name) { return mRead->GetRootNode()->FindChild(name, true, false); }
};

// Checks the file twice: first the raw fields of the written block, then the nodes read back from
// it. The raw look is needed because a field left out and a field holding the default give the
// same node after reading.
TEST_F(Zel5ModelTest, AModelWrittenAndReadBackKeepsItsFlagsLimitsTargetsAndChildren)
{
    KZelNode* a = AddNode("A");
    KZelNode* b = AddNode("B", a);
    KZelNode* c = AddNode("C");
    a->SetVisibility(false);
    // Mode 0 is the case for which no "Shading" field is expected below, yet it must still read
    // back as 0. B takes mode 2 to cover a value that has to survive the round trip.
    a->SetShadingMode(static_cast<KZelNode::EShadingMode>(0));
    b->SetShadingMode(static_cast<KZelNode::EShadingMode>(2));
    b->SetCullingMode(KZelNode::eCullingOnCW);
    c->SetTarget(b);
    c->SetPostTargetRotation(KZelVector4(0, 90, 0));
    KZelLimitsUtilities limits(&b->GetLimits());
    // Only scaling leaves automatic mode, so its default of 2 has to be stored, while translation
    // stays automatic and must leave no fields behind.
    limits.SetAuto(KZelLimitsUtilities::eLimitScaling, false);
    limits.SetDefault(KZelLimitsUtilities::eLimitScaling, KZelVector4(2, 2, 2));

    ReadBack file(Write5(mScene));
    ASSERT_TRUE(mWritten);
    ASSERT_TRUE(file.Enter({"Model"}));
    KZel& zel = file.Zel();
    EXPECT_EQ(zel.FieldReadI("Version", 0), 194);
    // Of the three nodes only A was hidden, so this value also shows that the block entered is
    // A's. The missing "Shading" field checked next therefore belongs to A's mode 0.
    EXPECT_STREQ(zel.FieldReadS("Hidden", ""), "True");
    EXPECT_EQ(zel.FieldGetInstanceCount("Shading"), 0);
    file.Leave();
    // The path given to Enter starts from the top of the file again, which is why the model's
    // block is left first and then named once more ahead of "Limits".
    ASSERT_TRUE(file.Enter({"Model", "Limits"}));
    // Translation auto: none of its fields.
    EXPECT_EQ(zel.FieldGetInstanceCount("TEnable"), 0);
    EXPECT_EQ(zel.FieldGetInstanceCount("TXDefault"), 0);
    file.Leave();

    ASSERT_TRUE(Read5(Path("five.zel")));
    KZelNode* ra = Found("A");
    KZelNode* rb = Found("B");
    KZelNode* rc = Found("C");
    ASSERT_TRUE(ra && rb && rc);
    EXPECT_EQ(rb->GetParent(), ra);
    EXPECT_FALSE(ra->GetVisibility());
    EXPECT_TRUE(rb->GetVisibility());
    EXPECT_EQ(static_cast<int>(ra->GetShadingMode()), 0);
    EXPECT_EQ(static_cast<int>(rb->GetShadingMode()), 2);
    EXPECT_EQ(rb->GetCullingMode(), KZelNode::eCullingOnCW);
    EXPECT_EQ(rc->GetTarget(), rb);
    EXPECT_EQ(rc->GetPostTargetRotation(), KZelVector4(0, 90, 0));
    KZelLimitsUtilities read(&rb->GetLimits());
    EXPECT_FALSE(read.GetAuto(KZelLimitsUtilities::eLimitScaling));
    EXPECT_EQ(read.GetDefault(KZelLimitsUtilities::eLimitScaling), KZelVector4(2, 2, 2));
    // The test sets no maximum for scaling. After reading, it is expected to equal the stored
    // default, so 2, 2, 2 comes back here as well.
    EXPECT_EQ(read.GetMax(KZelLimitsUtilities::eLimitScaling), KZelVector4(2, 2, 2));
    // Without attribute a node is written as a null of size 100.
    ASSERT_NE(ra->GetNull(), nullptr);
    EXPECT_EQ(ra->GetNull()->Size.Get(), 100.0);
}

// Switching the option off loses the mesh but not the node: "Cube" is still found by name, and it
// carries the same null of size 100 as a node that had no attribute at all.
TEST_F(Zel5ModelTest, WithModelOffAMeshIsWrittenAsANullOfSize100)
{
    KZelNode* node = AddNode("Cube");
    node->SetNodeAttribute(KZelMesh::Create(mScene, ""));
    Option("Model", false);
    ASSERT_FALSE(Write5(mScene).empty());
    ASSERT_TRUE(Read5(Path("five.zel")));
    KZelNode* read = Found("Cube");
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->GetNull(), nullptr);
    EXPECT_EQ(read->GetNull()->Size.Get(), 100.0);
}

// Feeds the reader links that cannot all be honoured: a target that does not exist, an unknown
// child, an empty name, a node listed as its own child and two nodes that list each other. The
// read must still succeed.
TEST_F(Zel5ModelTest, HiddenChildrenAndTargetsReadAsStored)
{
    ASSERT_TRUE(ReadRecords([](KZel& zel) {
        Model(zel, "Model::A", [&] {
            zel.FieldWriteS("Hidden", "true");
            zel.FieldWriteS("LookAtModel", "Model::Nobody");
            // Reading stops at the empty name; an unknown one is dropped.
            Children(zel, {"Model::B", "Model::Ghost", "", "Model::C"});
        });
        // Only A's "true" hides a node. "Yes" is not taken as true, so B stays visible.
        Model(zel, "Model::B", [&] { zel.FieldWriteS("Hidden", "Yes"); });
        Model(zel, "Model::C", [&] { Children(zel, {"Model::A", "Model::C"}); });
    }));
    KZelNode* a = Found("A");
    KZelNode* b = Found("B");
    KZelNode* c = Found("C");
    ASSERT_TRUE(a && b && c);
    EXPECT_FALSE(a->GetVisibility());
    EXPECT_TRUE(b->GetVisibility());
    EXPECT_EQ(b->GetParent(), a);
    EXPECT_EQ(a->GetTarget(), nullptr);
    // C lists its parent-to-be and itself: whichever link comes first, no cycle forms.
    EXPECT_NE(c->GetParent(), c);
    // Climbs from A to the top with a limit, so that a cycle fails the test instead of hanging it.
    // If A sits under C and C under the root, the walk ends after 3 steps; in a cycle it would run
    // on to 10.
    const KZelNode* walk = a;
    int steps = 0;
    while (walk && steps < 10) {
        walk = walk->GetParent();
        ++steps;
    }
    EXPECT_LT(steps, 10);
}

// Runs one single-node file per row. A missing "Type" and an unknown one differ: the first gives a
// mesh, the second no attribute. The match is also case-sensitive, as "camera" gives nothing while
// "Camera" gives a camera.
TEST_F(Zel5ModelTest, TheTypeChoosesTheAttribute)
{
    struct Case
    {
        const char* mType; ///< null: no "Type" field
        int mAttribute;    ///< -1: none
        int mKind;         ///< marker or skeleton type, else -1
    };
    typedef KZelNodeAttribute A;
    const Case cases[] = {
        {nullptr, A::eAttributeMesh, -1},
        {"camera", -1, -1},
        {"Unknown", -1, -1},
        {"Null", A::eAttributeNull, -1},
        {"Marker", A::eAttributeMarker, KZelMarker::eMarkerStandard},
        {"OpticalMarker", A::eAttributeMarker, KZelMarker::eMarkerOptical},
        {"IKEffector", A::eAttributeMarker, KZelMarker::eMarkerIKEffector},
        {"FKEffector", A::eAttributeMarker, KZelMarker::eMarkerFKEffector},
        {"Root", A::eAttributeSkeleton, KZelSkeleton::eSkeletonRoot},
        {"Limb", A::eAttributeSkeleton, KZelSkeleton::eSkeletonLimb},
        {"LimbNode", A::eAttributeSkeleton, KZelSkeleton::eSkeletonLimbNode},
        {"Effector", A::eAttributeSkeleton, KZelSkeleton::eSkeletonEffector},
        {"Optical", A::eAttributeOpticalReference, -1},
        {"Camera", A::eAttributeCamera, -1},
        {"Light", A::eAttributeLight, -1},
    };
    for (const Case& c : cases) {
        // All rows share the same expectations, so the trace adds the row's type to a failure
        // message. The null row needs a text of its own here.
        SCOPED_TRACE(c.mType ? c.mType : "no Type");
        // Each row names its node "N". Emptying the scene first makes sure that Found returns the
        // node of this row and not one left by an earlier row.
        mRead->Clear();
        ASSERT_TRUE(ReadRecords([&](KZel& zel) {
            Model(zel, "Model::N", [&] {
                if (c.mType)
                    zel.FieldWriteS("Type", c.mType);
            });
        }));
        KZelNode* node = Found("N");
        ASSERT_NE(node, nullptr);
        const KZelNodeAttribute* attribute = node->GetNodeAttribute();
        // A missing attribute is turned into -1 to match the table, so rows that expect none go
        // through the same comparison as the others.
        EXPECT_EQ(attribute ? static_cast<int>(attribute->GetAttributeType()) : -1, c.mAttribute);
        if (c.mAttribute == A::eAttributeMarker) {
            EXPECT_EQ(static_cast<int>(node->GetMarker()->GetType()), c.mKind);
        }
        if (c.mAttribute == A::eAttributeSkeleton) {
            EXPECT_EQ(static_cast<int>(node->GetSkeleton()->GetSkeletonType()), c.mKind);
        }
    }
}

// Covers the attributes that the writer stores through "Type". Three of them keep their kind; the
// effector is the exception, since its size comes back but its skeleton type does not.
TEST_F(Zel5ModelTest, SkeletonsAndMarkersRoundTrip)
{
    KZelNode* effector = AddNode("Effector");
    KZelSkeleton* skeleton = KZelSkeleton::Create(mScene, "");
    skeleton->SetSkeletonType(KZelSkeleton::eSkeletonEffector);
    // The size is set to check that the change of type on writing does not cost the effector its
    // other values: it returns as a root, still with size 7.
    skeleton->Size.Set(7.0);
    effector->SetNodeAttribute(skeleton);
    KZelNode* limb = AddNode("Limb");
    KZelSkeleton* limbSkeleton = KZelSkeleton::Create(mScene, "");
    limbSkeleton->SetSkeletonType(KZelSkeleton::eSkeletonLimb);
    limbSkeleton->LimbLength.Set(3.0);
    limbSkeleton->SetLimbNodeColor(KZelColor(1, 0, 0));
    limb->SetNodeAttribute(limbSkeleton);
    KZelNode* ik = AddNode("IK");
    KZelMarker* marker = KZelMarker::Create(mScene, "");
    marker->SetType(KZelMarker::eMarkerIKEffector);
    marker->Color.Set(zelVectorTemplate3<double>(0, 1, 0));
    marker->SetDefaultIKReachTranslation(40.0);
    ik->SetNodeAttribute(marker);
    KZelNode* optical = AddNode("Optical");
    optical->SetNodeAttribute(KZelOpticalReference::Create(mScene, ""));

    ASSERT_FALSE(Write5(mScene).empty());
    ASSERT_TRUE(Read5(Path("five.zel")));
    // An effector is written as a root and reads back as one.
    ASSERT_NE(Found("Effector")->GetSkeleton(), nullptr);
    EXPECT_EQ(Found("Effector")->GetSkeleton()->GetSkeletonType(), KZelSkeleton::eSkeletonRoot);
    EXPECT_EQ(Found("Effector")->GetSkeleton()->Size.Get(), 7.0);
    KZelSkeleton* readLimb = Found("Limb")->GetSkeleton();
    ASSERT_NE(readLimb, nullptr);
    EXPECT_EQ(readLimb->LimbLength.Get(), 3.0);
    EXPECT_EQ(readLimb->GetLimbNodeColor()[0], 1.0);
    KZelMarker* readMarker = Found("IK")->GetMarker();
    ASSERT_NE(readMarker, nullptr);
    EXPECT_EQ(readMarker->GetType(), KZelMarker::eMarkerIKEffector);
    EXPECT_EQ(readMarker->Color.Get()[1], 1.0);
    EXPECT_EQ(readMarker->GetDefaultIKReachTranslation(), 40.0);
    ASSERT_NE(Found("Optical")->GetNodeAttribute(), nullptr);
    EXPECT_EQ(Found("Optical")->GetNodeAttribute()->GetAttributeType(), KZelNodeAttribute::eAttributeOpticalReference);
}

void ColorChannel(KZel& zel, double red, double green)
{
    zel.FieldWriteBegin("Channel");
    zel.FieldWriteS("Color");
    zel.FieldWriteBlockBegin();
    const std::pair<const char*, double> axes[] = {{"X", red}, {"Z", green}};
    for (const auto& axis : axes) {
        zel.FieldWriteBegin("Channel");
        zel.FieldWriteS(axis.first);
        zel.FieldWriteBlockBegin();
        zel.FieldWriteD("Default", axis.second);
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    }
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

// Covers where a marker takes its colour from. A "Properties" block wins over the channel; without
// such a block the channel is used, axis by axis.
TEST_F(Zel5ModelTest, MarkerColoursLimbSizesAndReachProperties)
{
    ASSERT_TRUE(ReadRecords([](KZel& zel) {
        Model(zel, "Model::WithBlock", [&] {
            zel.FieldWriteS("Type", "Marker");
            WriteBlock(zel, "Properties", [&] {
                const double blue[3] = {0, 0, 1};
                zel.FieldWrite3D("Color", blue);
            });
            // Gives the same marker a second, conflicting colour. The 0.5 differs from both the 0
            // and the 1 of the block, so the checks on index 0 and 2 would notice if the channel
            // won. It comes after the block, so the later field does not override the earlier one.
            ColorChannel(zel, 0.5, 0.5);
        });
        Model(zel, "Model::ChannelOnly", [&] {
            zel.FieldWriteS("Type", "IKEffector");
            ColorChannel(zel, 0.25, 0.75);
        });
        Model(zel, "Model::OldLimbNode", [&] {
            zel.FieldWriteS("Type", "LimbNode");
            // The record carries no version, and its size is scaled by 100 on reading: 0.5 becomes
            // the 50.0 expected at the end of the test.
            zel.FieldWriteD("Size", 0.5);
        });
    }));
    KZelMarker* withBlock = Found("WithBlock")->GetMarker();
    ASSERT_NE(withBlock, nullptr);
    EXPECT_EQ(withBlock->Color.Get()[0], 0.0);
    EXPECT_EQ(withBlock->Color.Get()[2], 1.0);
    KZelMarker* channel = Found("ChannelOnly")->GetMarker();
    ASSERT_NE(channel, nullptr);
    // A newly created marker supplies the default colour, so the test need not repeat its numbers.
    KZelMarker* fresh = KZelMarker::Create(mRead, "");
    const zelVectorTemplate3<double> defaults = fresh->Color.Get();
    EXPECT_EQ(channel->Color.Get()[0], 0.25);
    EXPECT_EQ(channel->Color.Get()[1], defaults[1]); // no "Y" channel
    EXPECT_EQ(channel->Color.Get()[2], 0.75);
    EXPECT_EQ(channel->GetDefaultIKReachTranslation(), 0.0);
    // The record has no reach fields, yet both properties must exist and be animatable after
    // reading, with the translation at 0.
    for (const char* name : {"IK Reach Translation", "IK Reach Rotation"}) {
        KZelProperty reach = channel->FindProperty(name, true);
        ASSERT_TRUE(reach.IsValid()) << name;
        EXPECT_TRUE(reach.GetFlag(ZelPropertyFlags::eZelAnimatable));
    }
    ASSERT_NE(Found("OldLimbNode")->GetSkeleton(), nullptr);
    EXPECT_EQ(Found("OldLimbNode")->GetSkeleton()->Size.Get(), 50.0);
}

// A null name leaves out the "Name" field altogether, which is not the same as writing an empty
// one. The type is written in every case, and more adds further fields such as "Value" to the same
// block.
void UserProperty(KZel& zel, const char* name, const char* type, const std::function<void()>& more = [] {})
{
    WriteBlock(zel, "UserProperty", [&] {
        if (name)
            zel.FieldWriteS("Name", name);
        zel.FieldWriteS("Type", type);
        more();
    });
}

// The type is added to the name in brackets, which keeps the two properties "Tint" apart as "Tint
// (Color)" and "Tint (ColorAndAlpha)". The lower-case "vector" gets no such suffix and is found as
// plain "Speed".
TEST_F(Zel5ModelTest, UserPropertiesAreNamedByTheirType)
{
    ASSERT_TRUE(ReadRecords([](KZel& zel) {
        Model(zel, "Model::N", [&] {
            zel.FieldWriteS("Type", "Null");
            UserProperty(zel, "Speed", "Double", [&] { zel.FieldWriteD("Value", 2.5); });
            UserProperty(zel, "Speed", "vector");
            UserProperty(zel, nullptr, "Bool");
            for (const char* type : {"Color", "ColorAndAlpha"}) {
                UserProperty(zel, "Tint", type, [&] {
                    // Both types are given three numbers. For "ColorAndAlpha" the fourth is
                    // missing from the file and must be filled in as 1.
                    const double red[3] = {1, 0, 0};
                    zel.FieldWrite3D("Value", red);
                });
            }
        });
    }));
    KZelNode* node = Found("N");
    ASSERT_NE(node, nullptr);
    KZelProperty speed = node->FindProperty("Speed (Double)", true);
    ASSERT_TRUE(speed.IsValid());
    double value = 0;
    speed.Get(&value, eZelTypeDouble);
    EXPECT_EQ(value, 2.5);
    EXPECT_TRUE(speed.GetFlag(ZelPropertyFlags::eZelUser));
    EXPECT_TRUE(node->FindProperty("Speed", true).IsValid());
    EXPECT_TRUE(node->FindProperty("UserProp (Bool)", true).IsValid());
    KZelProperty tint = node->FindProperty("Tint (Color)", true);
    ASSERT_TRUE(tint.IsValid());
    zelVectorTemplate3<double> rgb(0, 0, 0);
    tint.Get(&rgb, eZelTypeDouble3);
    EXPECT_EQ(rgb[0], 1.0);
    KZelProperty tintAlpha = node->FindProperty("Tint (ColorAndAlpha)", true);
    ASSERT_TRUE(tintAlpha.IsValid());
    // Starts at zero, so the 1 checked in the last component can only come from the property.
    zelVectorTemplate4<double> rgba(0, 0, 0, 0);
    tintAlpha.Get(&rgba, eZelTypeDouble4);
    EXPECT_EQ(rgba[0], 1.0);
    EXPECT_EQ(rgba[3], 1.0);
}

/// A version-6-layout file: definitions, the objects content writes, then connections.
std::string Layout6(const std::string& path, const std::function<void(KZel&)>& objects,
                    const std::function<void(KZel&)>& connections)
{
    // The number passed to Make5 is the same as in ReadRecords. What differs is the content: the
    // models sit inside "Objects", and their links are in a section of their own after it, once
    // both ends have been written.
    return Make5(path, 5800, [&](KZel& zel) {
        WriteDefinitions(zel, {"Model"});
        WriteBlock(zel, "Objects", [&] { objects(zel); });
        WriteBlock(zel, "Connections", [&] { connections(zel); });
    });
}

// The first value is the kind of link and the rest name its ends. An object end takes one value
// and a property end takes two, object then property, so "OO" has three values in all, "PO" four
// and "PP" five.
void Connect(KZel& zel, std::initializer_list<const char*> values)
{
    zel.FieldWriteBegin("Connect");
    for (const char* value : values)
        zel.FieldWriteS(value);
    zel.FieldWriteEnd();
}

TEST_F(Zel5ModelTest, PropertyBlocksAndConnectionsOfTheVersion6Layout)
{
    const std::string path = Layout6(
        Path("six.zel"),
        [](KZel& zel) {
            WriteObject(zel, "Model", "Model::A", "Null", [&] {
                zel.FieldWriteS("Type", "Null");
                WriteBlock(zel, "Properties", [&] {
                    // Version 100 is the lowest version here whose block is applied. B's block
                    // differs only in having 99 and is skipped, so A loses "Show" and B keeps it.
                    zel.FieldWriteI("Version", 100);
                    zel.FieldWriteB("Show", false);
                });
            });
            WriteObject(zel, "Model", "Model::B", "Null", [&] {
                zel.FieldWriteS("Type", "Null");
                WriteBlock(zel, "Properties", [&] {
                    zel.FieldWriteI("Version", 99);
                    zel.FieldWriteB("Show", false);
                });
            });
        },
        [](KZel& zel) {
            Connect(zel, {"OO", "Model::B", "Model::A"});
            // The repeated link must not count twice: A is expected to have exactly one source
            // node. The links after it name a property and an object that do not exist, and they
            // must be dropped without failing the read.
            Connect(zel, {"OO", "Model::B", "Model::A"});
            Connect(zel, {"PP", "Model::A", "Show", "Model::B", "Show"});
            Connect(zel, {"PO", "Model::A", "NoSuchProperty", "Model::B"});
            Connect(zel, {"OO", "Model::Ghost", "Model::A"});
        });
    // The test makes the reader itself and keeps ownership, passing only a plain pointer. The
    // reader thus outlives the read, and its object map can be examined afterwards.
    std::unique_ptr<KZelReaderZel> reader = MakeReader();
    ASSERT_TRUE(Read5(path, reader.get()));
    KZelObjectStringMap& map = reader->GetImpl()->mObjectMap;
    // The map's keys keep the "Model::" prefix, unlike the node names that Found takes. Its values
    // need a cast, which is valid here because both records are models.
    ASSERT_NE(map.Find(KString("Model::A")), nullptr);
    KZelNode* a = static_cast<KZelNode*>(map.Find(KString("Model::A"))->GetValue());
    KZelNode* b = static_cast<KZelNode*>(map.Find(KString("Model::B"))->GetValue());
    EXPECT_FALSE(a->Show.Get());
    EXPECT_TRUE(b->Show.Get()); // version 99: ignored
    EXPECT_EQ(a->GetRootProperty().GetSrcObjectCount(KZelNode::ClassId), 1);
    EXPECT_EQ(b->GetRootProperty().GetSrcObjectCount(KZelNode::ClassId), 0);
}

// The boundary lies between 231 and 232. A model without a "Version" field counts as old.
TEST_F(Zel5ModelTest, OldModelVersionsAreMarkedForTheInheritFix)
{
    ASSERT_TRUE(ReadRecords([](KZel& zel) {
        Model(zel, "Model::Old", [&] { zel.FieldWriteI("Version", 231); });
        Model(zel, "Model::New", [&] { zel.FieldWriteI("Version", 232); });
        Model(zel, "Model::None", [] {});
    }));
    EXPECT_TRUE(Found("Old")->mLegacyModelVersion);
    EXPECT_FALSE(Found("New")->mLegacyModelVersion);
    EXPECT_TRUE(Found("None")->mLegacyModelVersion);
}

// The node and its null each have a property called "Size", so the name alone cannot tell the two
// fields apart. The values 1 and 2 differ, so a swap or a double assignment to one property would
// show.
TEST_F(Zel5ModelTest, APropertyBlockAssignsTwoFieldsOfOneNameInOrder)
{
    KZelNode* node = AddNode("N");
    KZelNull* null = KZelNull::Create(mScene, "");
    node->SetNodeAttribute(null);
    null->Size.Set(2.0);
    KZelProperty own = KZelProperty::Create(node, DTDouble, "Size", "");
    ASSERT_TRUE(own.IsValid());
    const double one = 1.0;
    own.Set(&one, eZelTypeDouble);
    const std::string path = Layout6(
        Path("twice.zel"),
        [&](KZel& zel) { WriteObject(zel, "Model", "Model::N", "Null", [&] {
            zel.FieldWriteS("Type", "Null");
            // Calls the block writer directly, so the test covers this pair of write and read
            // functions without the rest of the model section.
            KZel5WritePropertyBlock(zel, *node);
        }); },
        [](KZel&) {});
    // Into a node shaped like the written one, its values changed.
    KZelNode* target = AddNode("Target");
    KZelNull* targetNull = KZelNull::Create(mScene, "");
    target->SetNodeAttribute(targetNull);
    // The target needs the same two "Size" properties as the source, since the fields are matched
    // by name and order. No value is set on either, so the expected 1 and 2 have to come from the
    // file.
    KZelProperty targetOwn = KZelProperty::Create(target, DTDouble, "Size", "");
    ReadBack file(ReadBytes(path));
    ASSERT_TRUE(file.Enter({"Objects", "Model"}));
    // The block is read straight from the KZel without a KZelReaderZel, so the test itself has to
    // say that the layout is that of version 6.
    file.Zel().SetIsBeforeVersion6(false);
    KZel5ReadPropertyBlock(file.Zel(), *target);
    double value = 0;
    targetOwn.Get(&value, eZelTypeDouble);
    EXPECT_EQ(value, 1.0);
    EXPECT_EQ(targetNull->Size.Get(), 2.0);
    file.Leave();
}

// Has two parts: a spot light written and read back, then two handmade lights that differ only in
// "LightTypeVersion", with 201 and 202 on either side of the boundary.
TEST_F(Zel5ModelTest, LightsKeepTheirFieldsByTheirVersion)
{
    KZelNode* spot = AddNode("Spot");
    KZelLight* light = KZelLight::Create(mScene, "");
    light->LightType.Set(KZelLight::eSpotLight);
    light->ConeAngle.Set(33.0);
    light->Color.Set(zelVectorTemplate3<double>(0, 0, 1));
    spot->SetNodeAttribute(light);
    ReadBack file(Write5(mScene));
    ASSERT_TRUE(file.Enter({"Model"}));
    EXPECT_EQ(file.Zel().FieldReadI("GeometryVersion", 0), 123);
    file.Leave();
    ASSERT_TRUE(Read5(Path("five.zel")));
    KZelLight* read = Found("Spot")->GetLight();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->LightType.Get(), KZelLight::eSpotLight);
    EXPECT_EQ(read->ConeAngle.Get(), 33.0);
    EXPECT_EQ(read->Color.Get()[2], 1.0);

    mRead->Clear();
    KZelLight* fresh = KZelLight::Create(mRead, "");
    // The defaults are copied into locals before the read, so the later checks do not rely on this
    // light still being there.
    const zelVectorTemplate3<double> colour = fresh->Color.Get();
    const double intensity = fresh->Intensity.Get();
    // The newer light is expected to read an intensity of 0 when the field is missing. If the
    // default were 0 as well, that check could not tell the two cases apart.
    ASSERT_NE(intensity, 0.0);
    ASSERT_TRUE(ReadRecords([](KZel& zel) {
        auto light = [&](const char* name, int version) {
            Model(zel, name, [&] {
                zel.FieldWriteS("Type", "Light");
                zel.FieldWriteI("LightTypeVersion", version);
                const double red[3] = {1, 0, 0};
                zel.FieldWrite3D("Color", red);
            });
        };
        // At 201 the stored colour is ignored and the light keeps its defaults as a point light.
        // At 202 the colour is read, and the missing intensity becomes 0 instead of the default.
        light("Model::Old", 201);
        light("Model::New", 202);
    }));
    KZelLight* old = Found("Old")->GetLight();
    KZelLight* current = Found("New")->GetLight();
    ASSERT_TRUE(old && current);
    EXPECT_EQ(old->Color.Get()[0], colour[0]);
    EXPECT_EQ(old->Intensity.Get(), intensity);
    EXPECT_EQ(old->LightType.Get(), KZelLight::ePointLight);
    EXPECT_TRUE(old->CastLight.Get());
    EXPECT_EQ(current->Color.Get()[0], 1.0);
    EXPECT_EQ(current->Intensity.Get(), 0.0);
}

TEST_F(Zel5ModelTest, ACameraOfThisWriterRoundTrips)
{
    KZelNode* node = AddNode("Cam");
    KZelCamera* camera = KZelCamera::Create(mScene, "");
    node->SetNodeAttribute(camera);
    camera->SetFormat(KZelCamera::eHD);
    camera->SetApertureFormat(KZelCamera::eIMAX);
    camera->FocalLength.Set(50.0);
    camera->ProjectionType.Set(KZelCamera::eORTHOGONAL);
    camera->FitImage.Set(true);
    camera->Center.Set(false);
    camera->KeepRatio.Set(false);
    camera->Crop.Set(true);
    camera->UseRealTimeDOFAndAA.Set(true);
    camera->FrameSamplingCount.Set(7);
    camera->SetBackgroundMediaName("Plate");
    // The media section names a background after its file.
    camera->SetBackgroundFileName("/plates/Plate");
    camera->InterestPosition.Set(zelVectorTemplate3<double>(1, 2, 3));

    ReadBack file(Write5(mScene));
    ASSERT_TRUE(file.Enter({"Model"}));
    KZel& zel = file.Zel();
    EXPECT_STREQ(zel.FieldReadS("Type", ""), "Camera");
    // A camera's block holds the field twice, once for the node and once for the camera, so
    // reading by name alone is ambiguous.
    EXPECT_EQ(zel.FieldGetInstanceCount("Version"), 2);
    EXPECT_STREQ(zel.FieldReadS("FormatName", ""), "HD");
    EXPECT_STREQ(zel.FieldReadS("ApertureFormat", ""), "Imax");
    // The four flags FitImage, Center, KeepRatio and Crop travel as one number. The handmade
    // camera V209 in the next test stores the same 9 and reads back the same four settings.
    EXPECT_EQ(zel.FieldReadI("DisplayMode", -1), 9);
    file.Leave();

    ASSERT_TRUE(Read5(Path("five.zel")));
    KZelCamera* read = Found("Cam")->GetCamera();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetFormat(), KZelCamera::eHD);
    EXPECT_EQ(read->GetApertureFormat(), KZelCamera::eIMAX);
    EXPECT_EQ(read->FocalLength.Get(), 50.0);
    EXPECT_EQ(read->ProjectionType.Get(), KZelCamera::eORTHOGONAL);
    EXPECT_TRUE(read->FitImage.Get());
    EXPECT_FALSE(read->Center.Get());
    EXPECT_FALSE(read->KeepRatio.Get());
    EXPECT_TRUE(read->Crop.Get());
    EXPECT_TRUE(read->UseRealTimeDOFAndAA.Get());
    EXPECT_EQ(read->FrameSamplingCount.Get(), 7);
    EXPECT_STREQ(read->GetBackgroundMediaName(), "Plate");
    EXPECT_EQ(read->InterestPosition.Get()[2], 3.0);
}

// Two handmade cameras with versions 209 and 116 show which fields count at which version, and
// which defaults fill in for those that are missing.
TEST_F(Zel5ModelTest, OldCameraFieldsReadByTheCameraVersion)
{
    KZelCamera* fresh = KZelCamera::Create(mRead, "");
    const double focal = fresh->FocalLength.Get();
    ASSERT_TRUE(ReadRecords([](KZel& zel) {
        Model(zel, "Model::V209", [&] {
            zel.FieldWriteS("Type", "Camera");
            zel.FieldWriteI("Version", 209);
            // At this version the field holds the field of view: 40 ends up in FieldOfView. The 99
            // given as the focal length is ignored, and the default stays.
            zel.FieldWriteD("Aperture", 40.0);
            zel.FieldWriteD("FocalLength", 99.0);
            // The spaces matter: this spelling is not recognised and gives the custom format,
            // while V116's "640x480" gives the format of that name.
            zel.FieldWriteS("FormatName", "640 x 480");
            zel.FieldWriteS("ApertureFormat", "");
            zel.FieldWriteI("DisplayMode", 9);
        });
        Model(zel, "Model::V116", [&] {
            zel.FieldWriteS("Type", "Camera");
            zel.FieldWriteI("Version", 116);
            zel.FieldWriteI("AspectType", 2);
            zel.FieldWriteI("AspectW", 640);
            zel.FieldWriteI("AspectH", 480);
            zel.FieldWriteS("FormatName", "640x480");
            zel.FieldWriteS("ApertureFormat", "Custom");
            zel.FieldWriteBegin("CameraAndLens");
            zel.FieldWriteBlockBegin();
            // The flag is inverted on reading, so 0 turns UseRealTimeDOFAndAA on. V209 has no such
            // block and reads it as off.
            zel.FieldWriteI("UseOverSamplingTime", 0);
            zel.FieldWriteBlockEnd();
            zel.FieldWriteEnd();
        });
    }));
    KZelCamera* v209 = Found("V209")->GetCamera();
    KZelCamera* v116 = Found("V116")->GetCamera();
    ASSERT_TRUE(v209 && v116);
    EXPECT_EQ(v209->FieldOfView.Get(), 40.0);
    EXPECT_EQ(v209->FocalLength.Get(), focal);
    EXPECT_EQ(v209->GetFormat(), KZelCamera::eCUSTOM_FORMAT);
    EXPECT_EQ(v209->GetApertureFormat(), KZelCamera::e35MM_TV_PROJECTION);
    EXPECT_TRUE(v209->FitImage.Get());
    EXPECT_FALSE(v209->Center.Get());
    EXPECT_FALSE(v209->KeepRatio.Get());
    EXPECT_TRUE(v209->Crop.Get());
    EXPECT_FALSE(v209->UseRealTimeDOFAndAA.Get());
    EXPECT_EQ(v209->OrthoZoom.Get(), 1.0);
    EXPECT_EQ(v209->FrameColor.Get()[1], 0.3);

    EXPECT_EQ(v116->GetFormat(), KZelCamera::e640x480);
    EXPECT_EQ(v116->GetApertureFormat(), KZelCamera::eCUSTOM_APERTURE_FORMAT);
    EXPECT_FALSE(v116->FitImage.Get());
    EXPECT_TRUE(v116->Center.Get());
    EXPECT_TRUE(v116->KeepRatio.Get());
    EXPECT_FALSE(v116->Crop.Get());
    EXPECT_TRUE(v116->UseRealTimeDOFAndAA.Get());
}

// Unlike V116 in the test above, this record names no format, so the sizes can only come from the
// integer fields, which end up in floating-point properties.
TEST_F(Zel5ModelTest, OldIntegerAspectSizes)
{
    ASSERT_TRUE(ReadRecords([](KZel& zel) {
        Model(zel, "Model::V116", [&] {
            zel.FieldWriteS("Type", "Camera");
            zel.FieldWriteI("Version", 116);
            zel.FieldWriteI("AspectType", 2);
            zel.FieldWriteI("AspectW", 640);
            zel.FieldWriteI("AspectH", 480);
        });
    }));
    KZelCamera* camera = Found("V116")->GetCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->AspectWidth.Get(), 640.0);
    EXPECT_EQ(camera->AspectHeight.Get(), 480.0);
}

TEST_F(Zel5ModelTest, SwitchersAndTheSwitcherSection)
{
    // No cameras: no section.
    AddNode("Plain");
    {
        // The inner scope ends this ReadBack before the scene is changed and written again, and
        // the file has a name of its own, apart from the default one used below.
        ReadBack file(Write5(mScene, kBinary, "none.zel"));
        EXPECT_FALSE(file.Enter({"Switcher"}));
    }
    KZelNode* cam = AddNode("Cam");
    KZelCamera* camera = KZelCamera::Create(mScene, "Cam");
    cam->SetNodeAttribute(camera);
    KZelNode* holder = AddNode("Holder");
    KZelCameraSwitcher* switcher = KZelCameraSwitcher::Create(mScene, "");
    switcher->SetDefaultCameraIndex(2);
    holder->SetNodeAttribute(switcher);
    ReadBack file(Write5(mScene));
    ASSERT_TRUE(file.Enter({"Switcher"}));
    KZel& zel = file.Zel();
    // The switcher's index of 2 is not stored in this section; only the list of camera names is.
    EXPECT_EQ(zel.FieldGetInstanceCount("CameraId"), 0);
    ASSERT_TRUE(zel.FieldReadBegin("CameraIndexName"));
    bool listed = false;
    // Each FieldReadS without a name takes the next value of the open field, so the count read at
    // the start bounds the loop. Other cameras may be listed too, hence the search for one name
    // instead of a check on position.
    for (int i = zel.FieldReadGetCount(); i > 0; --i) {
        if (KString(zel.FieldReadS()) == camera->GetNameWithNameSpacePrefix())
            listed = true;
    }
    zel.FieldReadEnd();
    EXPECT_TRUE(listed);
    file.Leave();

    // A switcher on a node of the hierarchy has no "Type" and so comes back a mesh.
    ASSERT_TRUE(Read5(Path("five.zel")));
    EXPECT_NE(Found("Holder")->GetMesh(), nullptr);

    ASSERT_TRUE(ReadRecords([](KZel& zel) {
        Model(zel, "Model::Switch", [&] {
            zel.FieldWriteS("Type", "CameraSwitcher");
            zel.FieldWriteI("CameraId", 3);
            zel.FieldWriteBegin("CameraIndexName");
            // One name has the "Model::" prefix and the other has none, and both must come back
            // bare. Neither camera exists in the file, so the names are kept without being
            // resolved.
            zel.FieldWriteS("Model::A");
            zel.FieldWriteS("B");
            zel.FieldWriteEnd();
        });
    }));
    KZelCameraSwitcher* read = Found("Switch")->GetCameraSwitcher();
    ASSERT_NE(read, nullptr);
    // The stored number becomes the default index unchanged, even though it is larger than the
    // number of names, which is 2.
    EXPECT_EQ(read->GetDefaultCameraIndex(), 3);
    ASSERT_EQ(read->GetCameraNameCount(), 2u);
    EXPECT_STREQ(read->GetCameraName(0), "A");
    EXPECT_STREQ(read->GetCameraName(1), "B");
}

// These cameras belong to the scene's global settings, so the test fetches them from there on both
// sides instead of creating a node and looking it up with Found.
TEST_F(Zel5ModelTest, ProducerCamerasKeepTheirCameraFields)
{
    KZelCamera* top = mScene->GlobalCameraSettings().GetCameraProducerTop();
    ASSERT_NE(top, nullptr);
    // Its block holds the node's "Version" before the camera's: the camera's one decides.
    top->FocalLength.Set(77.0);
    // The fraction is deliberate in its effect: 320.5 would not survive being stored as an
    // integer, which is how the version 116 records above hold their sizes.
    top->AspectWidth.Set(320.5);
    top->SetNearPlane(3.0);
    ASSERT_FALSE(Write5(mScene).empty());
    ASSERT_TRUE(Read5(Path("five.zel")));
    KZelCamera* read = mRead->GlobalCameraSettings().GetCameraProducerTop();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->FocalLength.Get(), 77.0);
    EXPECT_EQ(read->GetNearPlane(), 3.0);
    EXPECT_EQ(read->AspectWidth.Get(), 320.5);
}

} // namespace
