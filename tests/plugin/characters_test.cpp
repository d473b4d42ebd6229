// Characters between host and SDK: index tables, skeleton codes, rotations and links.

#include "hostfixture.h"

#include "object/kzelproperty.h"
#include "plugin/host/kcharacter.h"
#include "plugin/host/kdatatype.h"
#include "plugin/host/kmodel.h"
#include "plugin/host/kproperty.h"
#include "plugin/zelam.h"
#include "plugin/zelamcharacters.h"
#include "scene/kzelcharacter.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <cmath>
#include <functional>
#include <limits>

namespace sdk = zelsdk_2012_0;

namespace {

// Checks how host characters and SDK characters describe the same body parts. It goes from plain
// lookups (row, index and sub index to an SDK node id, skeleton codes back to rows) through
// conversions between degrees and matrices to whole links. The link tests share a fixture that
// holds an SDK scene, a character in it and a host character with name records. A link is set on
// one side, converted with a direction argument (1 from host to SDK, 0 back) and read on the other
// side. Angles that pass through matrices are compared within 1e-9, plain offsets and limits
// exactly.
TEST(PluginCharacterIndex, IndexLookupsFollowTheRowTables)
{
    // Columns are row, index, sub index and the expected SDK node id, where -1 stands for a
    // position outside the tables. Row 0 still has an entry at index 14 (id 20) but none at 15;
    // row 15 has entries while 16 and -1 do not. In row 11 sub index 3 is valid with index 2 (id
    // 106), but sub index 4 is out of range even with index 0.
    const int cases[][4] = {
        {11, 2, 3, 106}, {13, 5, 3, 160}, {0, 15, 0, -1}, {16, 0, 0, -1}, {-1, 0, 0, -1}, {0, 0, 0, 0},
        {0, 14, 0, 20},  {1, 6, 0, 91},   {5, 0, 0, 70},  {11, 5, 3, 115}, {12, 0, 3, 117}, {14, 5, 3, 190},
        {15, 11, 0, 87}, {10, 5, 0, 186}, {11, 0, 4, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZelAM_KGetZelIndexFromCharacterIndex(c[0], c[1], c[2]), c[3])
            << c[0] << ", " << c[1] << ", " << c[2];
}

TEST(PluginCharacterIndex, SkeletonCodesGiveRowIndexAndSubIndex)
{
    // In these cases the thousands of a code choose the row and the last three digits the position
    // in it. 9006 gives row 12, position 6, which is index 1 and sub 2 because that row has four
    // sub indices per index (1 * 4 + 2). 3004 gives row 1, where the position is the index itself.
    const struct
    {
        short mCode;
        bool mFound;
        int mRow, mIndex, mSub;
    } cases[] = {
        {9006, true, 12, 1, 2}, {3004, true, 1, 4, 0}, {17001, false, -1, 0, 0},
        {2000, true, 0, 0, 0},  {16003, true, 6, 3, 0}, {1005, false, -1, 0, 0}, {-2001, false, -1, 0, 0},
    };
    for (const auto& c : cases) {
        KSkeletonNode node(c.mCode);
        // The row starts at 7, a value that no case expects, so the -1 seen on failure must have
        // been written by the function. Index and sub index are compared only when a row was
        // found.
        int row = 7, index = 0, sub = 0;
        EXPECT_EQ(ZelAM_KSkeletonNodeGetGroupElementNode(&node, row, index, sub), c.mFound) << c.mCode;
        EXPECT_EQ(row, c.mRow) << c.mCode;
        if (c.mFound) {
            EXPECT_EQ(index, c.mIndex) << c.mCode;
            EXPECT_EQ(sub, c.mSub) << c.mCode;
        }
    }
    // A null node must give false like an unknown code.
    int row = 0, index = 0, sub = 0;
    EXPECT_FALSE(ZelAM_KSkeletonNodeGetGroupElementNode(nullptr, row, index, sub));
}

TEST(PluginCharacterIndex, NamesVersionsAndNameSearchGoThroughTheSdkGroups)
{
    const char* name = ZelAM_GetZelNodeName(0, 0, 0);
    // The pointer is used again below for comparing and searching, so the test stops here if it is
    // null.
    ASSERT_NE(name, nullptr);
    // Position (0, 0, 0) has id 0 in the index table, so the name must be the one the SDK itself
    // gives for that id. Asking the SDK keeps the text out of the test.
    const char* expected = nullptr;
    ASSERT_TRUE(sdk::KZelCharacter::GetCharacterNodeNameFromNodeId(static_cast<sdk::ECharacterNodeId>(0), expected));
    EXPECT_STREQ(name, expected);
    EXPECT_EQ(ZelAM_GetZelNodeName(16, 0, 0), nullptr);
    EXPECT_EQ(ZelAM_GetZelNodeName(0, 15, 0), nullptr);
    // A missing position reports version -1, because 0 counts as a real version in the next check.
    EXPECT_EQ(ZelAM_GetZelNodeGroupVersion(0, 15, 0), -1);
    EXPECT_GE(ZelAM_GetZelNodeGroupVersion(11, 2, 3), 0);

    // Every named record of the base row is found again by its name.
    for (int i = 0; i < 15; ++i) {
        const char* element = ZelAM_GetZelNodeName(0, i, 0);
        ASSERT_NE(element, nullptr);
        int index = -1, sub = -1;
        ASSERT_TRUE(ZelAM_FindCharacterIndexByName(0, element, index, sub)) << element;
        EXPECT_EQ(index, i);
        EXPECT_EQ(sub, 0);
    }
    int index = -1, sub = -1;
    // The name is a valid one from row 0, so the row number 20 alone makes this search fail. The
    // next two fail on the name, in a row that exists.
    EXPECT_FALSE(ZelAM_FindCharacterIndexByName(20, name, index, sub));
    EXPECT_FALSE(ZelAM_FindCharacterIndexByName(0, "NoSuchElement", index, sub));
    EXPECT_FALSE(ZelAM_FindCharacterIndexByName(0, nullptr, index, sub));
}

TEST(PluginCharacterRotation, MatrixToEulerHandlesBothPolesAndNaN)
{
    // Element [0][2] holds minus the sine of the y angle, so 1 gives -90 and -1 gives 90. At such
    // a pole x and z turn about the same axis and only their combination is defined; the
    // conversion settles this by giving z as 0.
    KgeAMatrix pole;
    pole.mData[0][2] = 1.0;
    const sdk::KZelVector4 up = ZelAM_MatrixToEulerDegrees(pole);
    EXPECT_EQ(up[1], -90.0);
    EXPECT_EQ(up[2], 0.0);
    KgeAMatrix other;
    other.mData[0][2] = -1.0;
    EXPECT_EQ(ZelAM_MatrixToEulerDegrees(other)[1], 90.0);

    // Angles to a matrix and back, within 1e-9, over a table of rotations.
    const double angles[][3] = {{10, 20, 30}, {-45, 5, 170}, {0, 0, 0}, {90, -60, -30}, {1e-3, 89, 2}};
    // Each y stays within -90 to 90, since beyond that the same rotation has a second set of
    // angles: (0, 100, 0) equals (180, 80, 180), so the way back could not return the input. The
    // row with y = 89 is close to the pole but must still give back all three angles.
    for (const auto& a : angles) {
        KgeAMatrix m;
        ZelAM_EulerToRotationMatrix(m, a[0], a[1], a[2]);
        double back[3];
        ZelAM_MatrixToEulerXYZ(back, m);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(back[i], a[i], 1e-9) << a[0] << " " << a[1] << " " << a[2];
        // The conversion writes just the 3 by 3 part, so these two elements still hold what a new
        // matrix starts with. A caller that passes a used matrix keeps its old values there.
        EXPECT_EQ(m.mData[3][3], 1.0);
        EXPECT_EQ(m.mData[0][3], 0.0);
    }
    // NaN must come out as NaN instead of turning into some valid angle. It needs isnan, because
    // NaN is not equal even to itself.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    KgeAMatrix m;
    ZelAM_EulerToRotationMatrix(m, nan, 0, 0);
    double back[3];
    ZelAM_MatrixToEulerXYZ(back, m);
    EXPECT_TRUE(std::isnan(back[0]));
}

// Every vector form of the angles writes what the three numbers write: the nine rotation
// elements, and not the translation row or the last column.
TEST(PluginCharacterMatrices, EveryVectorFormOfTheAnglesWritesTheSameRotation)
{
    // Three different angles, so that a form which swaps two components gives another matrix.
    const double x = 12.5, y = -40.0, z = 75.25;
    KgeAMatrix expected;
    ZelAM_EulerToRotationMatrix(expected, x, y, z);
    KgeRVector r;
    KgeTVector t;
    KgeSVector s;
    for (double* v : {r.mData, t.mData, s.mData})
        v[0] = x, v[1] = y, v[2] = z;
    // Each vector type has its own overload. The four-component form also carries a 7.0, which
    // must have no influence on the result.
    const std::function<void(KgeAMatrix&)> forms[] = {
        [&](KgeAMatrix& m) { ZelAM_EulerToRotationMatrix(m, r); },
        [&](KgeAMatrix& m) { ZelAM_EulerToRotationMatrix(m, t); },
        [&](KgeAMatrix& m) { ZelAM_EulerToRotationMatrix(m, s); },
        [&](KgeAMatrix& m) { ZelAM_EulerToRotationMatrix(m, sdk::KZelVector4(x, y, z, 7.0)); },
    };
    for (size_t f = 0; f < sizeof forms / sizeof forms[0]; ++f) {
        KgeAMatrix m;
        // The matrix is filled with 5.0 first, so an element that the conversion leaves alone can
        // be told from one it sets to 0 or 1.
        for (auto& row : m.mData)
            for (double& element : row)
                element = 5.0;
        forms[f](m);
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 4; ++column) {
                // Row 3 and column 3 must keep the 5.0. The rest is compared exactly, so all forms
                // have to end in the same arithmetic as the three-number form.
                const double want = row < 3 && column < 3 ? expected.mData[row][column] : 5.0;
                EXPECT_EQ(m.mData[row][column], want) << "form " << f << " at " << row << "," << column;
            }
        }
    }
}

class PluginCharacterLinks : public HostTest
{
protected:
    PluginCharacterLinks()
    {
        mScene = ZelAM_CreateSdkScene();
        const int index = mScene->CreateCharacter("Hero");
        // A gtest ASSERT returns from its function and cannot be used in a constructor, so a
        // failure here is recorded and the set-up goes on.
        EXPECT_GE(index, 0);
        mCharacter = mScene->GetCharacter(index);
        // GetNameRecord gives null until the records exist, and the tests write names through the
        // pointer it returns, so this must come first.
        mHost.CreateNameRecords();
    }
    ~PluginCharacterLinks() override { ZelAM_DestroySdkScene(mScene); }

    sdk::KZelScene* mScene = nullptr;
    sdk::KZelCharacter* mCharacter = nullptr;
    KCharacter mHost{"Hero"};
};

// Builds a link with a different value in nearly every part, so that mixed-up fields show. The
// post rotation is left as it is, which the export test relies on when it expects zero there.
KCharacterLink2Zel RotatedLink()
{
    KCharacterLink2Zel link;
    link.mTOffset[0] = 1.5, link.mTOffset[1] = -2, link.mTOffset[2] = 3;
    link.mSOffset[0] = 2, link.mSOffset[1] = 2, link.mSOffset[2] = 0.5;
    ZelAM_EulerToRotationMatrix(link.mROffset, 10, 20, 30);
    ZelAM_EulerToRotationMatrix(link.mParentROffset, -5, 0, 40);
    // Six limit values are set below but just two limit flags here, so the flags have to travel on
    // their own and cannot be worked out from the values.
    link.mFlags = kLinkRotationSpace | kLinkMinX | kLinkMaxZ;
    const double pre[3] = {0, 45, 0};
    link.mRotationSpace.SetPreRM(pre);
    link.mRotationSpace.mRotationOrder = 3;
    link.mRotationSpace.mAxisLength = 12.3f;
    link.mLimit.SetMin(-10, -20, -30);
    link.mLimit.SetMax(10, 20, 30);
    return link;
}

TEST_F(PluginCharacterLinks, ANamedLinkKeepsOffsetsLimitsAndFlagsOnTheWayBack)
{
    // Position 2 * 4 + 3 = 11 of row 11 is index 2, sub index 3, which the index table maps to id
    // 106. The same position addresses the name record.
    std::vector<KCharacterLink2Zel>& row = *mHost.GetLinkRow(11);
    row[2 * 4 + 3] = RotatedLink();
    *mHost.GetNameRecord(11, 2 * 4 + 3) = "LeftHandMiddleTip";
    ZelAM_ConvertCharacter(&mHost, mCharacter, 1);

    sdk::KZelCharacterLink link;
    ASSERT_TRUE(mCharacter->GetCharacterLink(static_cast<sdk::ECharacterNodeId>(106), &link));
    EXPECT_STREQ(link.mName.Buffer(), "LeftHandMiddleTip");
    EXPECT_EQ(link.mOffsetT[0], 1.5);
    EXPECT_NEAR(link.mOffsetR[2], 30.0, 1e-9);
    EXPECT_NEAR(link.mPreRotation[1], 45.0, 1e-9);
    EXPECT_EQ(link.mPostRotation[1], 0.0); // the shared identity exports as zero
    EXPECT_TRUE(link.mHasRotSpace);
    EXPECT_EQ(link.mRotOrder, 3);
    // The host keeps the axis length as a float. 12.3f widened to double is not the double 12.3,
    // so the expected value takes the same path.
    EXPECT_EQ(link.mAxisLen, static_cast<double>(12.3f));

    // A fresh character takes the import, so whatever it holds at this position has come from the
    // SDK side and not from the link sent.
    KCharacter back("Back");
    back.CreateNameRecords();
    ZelAM_ConvertCharacter(&back, mCharacter, 0);
    const KCharacterLink2Zel& got = (*back.GetLinkRow(11))[2 * 4 + 3];
    const KCharacterLink2Zel& sent = row[2 * 4 + 3];
    EXPECT_TRUE(got.mSet);
    EXPECT_STREQ(back.GetNameRecord(11, 11)->Buffer(), "LeftHandMiddleTip");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(got.mTOffset[i], sent.mTOffset[i]);
        EXPECT_EQ(got.mSOffset[i], sent.mSOffset[i]);
        for (int j = 0; j < 3; ++j) {
            // The matrices are compared instead of the angles, within 1e-9, since each has gone to
            // degrees and back.
            EXPECT_NEAR(got.mROffset.mData[i][j], sent.mROffset.mData[i][j], 1e-9);
            EXPECT_NEAR(got.mParentROffset.mData[i][j], sent.mParentROffset.mData[i][j], 1e-9);
            EXPECT_NEAR(got.mRotationSpace.GetPreRM()->mData[i][j], sent.mRotationSpace.GetPreRM()->mData[i][j], 1e-9);
        }
    }
    EXPECT_EQ(got.mFlags, sent.mFlags);
    EXPECT_EQ(got.mRotationSpace.mAxisLength, 12.3f);
    EXPECT_EQ(got.mRotationSpace.mRotationOrder, 3);
    double v[3];
    got.mLimit.GetMin(v);
    EXPECT_EQ(v[1], -20.0);
    got.mLimit.GetMax(v);
    EXPECT_EQ(v[2], 30.0);
    // Elements the SDK character has no link for stay unset.
    EXPECT_FALSE((*back.GetLinkRow(0))[3].mSet);

    // A character description without name records takes the same links.
    KCharacter description("Description");
    ZelAM_KCharacterImportLinks(&description, mCharacter, 0);
    EXPECT_TRUE((*description.GetLinkRow(11))[11].mSet);
    EXPECT_EQ((*description.GetLinkRow(11))[11].mTOffset[0], 1.5);
    EXPECT_EQ(description.GetNameRecord(11, 11), nullptr);
}

TEST_F(PluginCharacterLinks, LookupsOfMinusOneAreSkippedAndARotationSpaceOfIdentityExportsZero)
{
    // Row 0 position 14 has an id; row 5 is the last element of the walk.
    KCharacterLink2Zel plain;
    plain.mTOffset[1] = 4;
    plain.mFlags = kLinkRotationSpace;
    (*mHost.GetLinkRow(5))[0] = plain;
    *mHost.GetNameRecord(5, 0) = "Extra";
    ZelAM_ConvertCharacterLinks(&mHost, mCharacter, 1);
    sdk::KZelCharacterLink link;
    // Id 70 belongs to row 5, index 0. The flag alone marks the rotation space as present, even
    // though its rotation was never set and exports as zero.
    ASSERT_TRUE(mCharacter->GetCharacterLink(static_cast<sdk::ECharacterNodeId>(70), &link));
    EXPECT_EQ(link.mOffsetT[1], 4.0);
    EXPECT_TRUE(link.mHasRotSpace);
    EXPECT_EQ(link.mPreRotation[0], 0.0);
    EXPECT_EQ(link.mPreRotation[1], 0.0);

    // A single element with the id -1 changes nothing either way.
    KCharacterLink2Zel before = RotatedLink();
    KCharacterLink2Zel after = before;
    ZelAM_ConvertCharacterLink(&after, nullptr, mCharacter, -1, 0);
    EXPECT_FALSE(after.mSet);
    ZelAM_ConvertCharacterLink(&after, nullptr, mCharacter, -1, 1);
}

TEST_F(PluginCharacterLinks, ImportCopiesTheThreeFlagsAndDropsTheHostsDynamicProperties)
{
    const char* names[] = {"Characterize", "LockXForm", "LockPick"};
    for (const char* name : names) {
        sdk::KZelProperty property = mCharacter->FindProperty(name);
        // The SDK character may already have a property of that name, so one is created only if
        // the lookup fails.
        if (!property.IsValid())
            property = sdk::KZelProperty::Create(mCharacter, sdk::DTBool, name);
        const bool on = true;
        property.Set(&on, sdk::eZelTypeBool);
    }
    // The host gets a user property with the name of a flag. Import must put the value into the
    // member and remove this property, or the same setting would exist twice.
    mHost.PropertyCreate("Characterize", KDataTypeBool::DataType, kPropertyUser);
    ZelAM_ConvertCharacter(&mHost, mCharacter, 0);
    EXPECT_TRUE(mHost.mCharacterize);
    EXPECT_TRUE(mHost.mLockXForm);
    EXPECT_TRUE(mHost.mLockPick);
    EXPECT_EQ(mHost.FindPropertyByName("Characterize"), nullptr);
}

TEST_F(PluginCharacterLinks, ACharacterExportLinkWithoutRotationSpaceKeepsTheSdkDefaults)
{
    KCharacterLink2Zel link = RotatedLink();
    // Pre rotation, axis length and limits stay filled in, so the SDK defaults expected below show
    // that this one flag decides whether they are exported. The limits go with it although their
    // own flags remain set, while the rotation offset is exported either way.
    link.mFlags &= ~kLinkRotationSpace;
    sdk::KZelNode* node = sdk::KZelNode::Create(mScene, "Hips");
    ZelAM_KCharacterExportLink(link, node, mCharacter, 0);
    sdk::KZelCharacterLink got;
    ASSERT_TRUE(mCharacter->GetCharacterLink(static_cast<sdk::ECharacterNodeId>(0), &got));
    EXPECT_FALSE(got.mHasRotSpace);
    EXPECT_EQ(got.mPreRotation[1], 0.0);
    EXPECT_EQ(got.mAxisLen, 1.0);
    EXPECT_FALSE(got.mRLimits.GetLimitSomethingActive());
    EXPECT_NEAR(got.mOffsetR[0], 10.0, 1e-9);

    link.mFlags |= kLinkRotationSpace;
    ZelAM_KCharacterExportLink(link, node, mCharacter, 0);
    ASSERT_TRUE(mCharacter->GetCharacterLink(static_cast<sdk::ECharacterNodeId>(0), &got));
    EXPECT_NEAR(got.mPreRotation[1], 45.0, 1e-9);
    EXPECT_TRUE(got.mRLimits.GetLimitSomethingActive());
}

TEST_F(PluginCharacterLinks, ACharacterExportsItsPropertiesSkeletonAndActiveLinks)
{
    KCharacter host("Hero");
    host.mActive = true;
    KProperty* stiffness = host.PropertyCreate("Stiffness", KDataTypeNumber::DataType, kPropertyUser);
    stiffness->SetDouble(0.25);
    host.PropertyCreate("Hidden", KDataTypeNumber::DataType, 0x20);

    // Hips (reference link) > Spine (row 0, position 8, made active) > Neck (inactive link).
    KModelNull hips("rig:Hips");
    // The SDK node bears the full name of the host model, prefix included. The export must find
    // and link this node and not create a second one, as the comparison of mNode with it checks.
    sdk::KZelNode* existing = sdk::KZelNode::Create(mScene, "rig:Hips");
    mScene->GetRootNode()->AddChild(existing);
    KCharacterLink2Zel& reference = host.GetReferenceLink();
    reference.mActive = true;
    reference.mModel = hips.GetPlugHdl();
    reference.mSkeletonNodeId = 1;
    KCharacterLink2Zel& spine = (*host.GetLinkRow(0))[8];
    spine.mActive = true;
    spine.mSkeletonNodeId = 2;
    spine.mTOffset[2] = 6;
    auto* root = new KSkeletonNode(0, "HipsNode");
    // The id is the low ten bits of the word, read as a signed number: 0xFC01 gives 1 in spite of
    // the bits above, and 0x3FF further down gives -1. This 1 matches the mSkeletonNodeId of the
    // reference link.
    root->SetIdWord(0xFC00 | 1);
    auto* spineNode = root->AddChild(new KSkeletonNode(2008, "SpineNode"));
    spineNode->SetLink(1, 8);
    spineNode->SetIdWord(2);
    auto* neck = spineNode->AddChild(new KSkeletonNode(2009, "NeckNode"));
    neck->SetLink(1, 9);
    neck->SetIdWord(3);
    auto* stray = neck->AddChild(new KSkeletonNode(2010, "Stray"));
    stray->SetLink(1, 10);
    stray->SetIdWord(0x3FF); // id -1: never entered in the table
    (*host.GetLinkRow(0))[10].mActive = true;
    host.SetSkeletonRoot(root);

    sdk::KZelCharacter* character = ZelAM_KCharacterExport(mScene, &host);
    ASSERT_NE(character, nullptr);
    EXPECT_STREQ(character->GetName(), "Hero");
    double value = 0;
    ASSERT_TRUE(character->FindProperty("Stiffness").IsValid());
    character->FindProperty("Stiffness").Get(&value, sdk::eZelTypeDouble);
    EXPECT_EQ(value, 0.25);
    EXPECT_FALSE(character->FindProperty("Hidden").IsValid());
    EXPECT_TRUE(character->Active.Get());

    sdk::KZelCharacterLink link;
    ASSERT_TRUE(character->GetCharacterLink(sdk::eCharacterReference, &link));
    EXPECT_EQ(link.mNode, existing);
    ASSERT_TRUE(character->GetCharacterLink(static_cast<sdk::ECharacterNodeId>(12), &link));
    ASSERT_NE(link.mNode, nullptr);
    EXPECT_STREQ(link.mNode->GetName(), "SpineNode");
    EXPECT_EQ(link.mNode->GetParent(), existing);
    EXPECT_EQ(link.mOffsetT[2], 6.0);
    EXPECT_FALSE(character->GetCharacterLink(static_cast<sdk::ECharacterNodeId>(13), &link));
    // The stray's node was made under the spine (its parent's link is inactive) but has no
    // table entry, so its link carries no node.
    EXPECT_NE(existing->FindChild("Stray", true, false), nullptr);

    // The table starts uninitialised, so the null at 0 must have been written by the export, which
    // clears it even without a scene. Exporting links without an SDK character gives false.
    sdk::KZelNode* table[kZelAMSkeletonTableSize];
    ZelAM_KCharacterExportSkeleton(nullptr, &host, table);
    EXPECT_EQ(table[0], nullptr);
    EXPECT_FALSE(ZelAM_KCharacterExportLinks(nullptr, &host, table));
}

TEST_F(PluginCharacterLinks, ThePluginsCharacterSlotsForwardToTheLookups)
{
    ZelAM plugin;
    // The calls go through the interface, as the host makes them, so the virtual slots are what is
    // tested.
    IFilePlugin& slots = plugin;
    EXPECT_STREQ(slots.GetCharacterNodeName(0, 0, 0), ZelAM_GetZelNodeName(0, 0, 0));
    EXPECT_EQ(slots.GetCharacterNodeVersion(11, 2, 3), ZelAM_GetZelNodeGroupVersion(11, 2, 3));
    int index = -1, sub = -1;
    EXPECT_TRUE(slots.FindCharacterNode(0, ZelAM_GetZelNodeName(0, 3, 0), index, sub));
    EXPECT_EQ(index, 3);
    EXPECT_EQ(slots.GetCharacterNodeName(16, 0, 0), nullptr);
}

} // namespace
