/*
 * Checks how a clip turns its scene's character into a host character base with link tables, and
 * how it computes the offset that lays one clip's node onto another's. The character tests set
 * links, and where needed a control set, on the scene before the first GetCharacterBase call,
 * because the base is built once and then reused. The tables made with it are then read directly
 * or through the Evaluate calls, which write into a caller's KCharacterState. The offset tests
 * need no character: they pose one node in each of two clips and multiply the matrices back to
 * compare them.
 */
#include "plugin/motionclipfixture.h"

#include "plugin/host/kcharacterbase.h"

#include "animation/kzelanimevaluator.h"
#include "scene/kzelcharacter.h"
#include "scene/kzelcontrolsetplug.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <cmath>

namespace sdk = zelsdk_2012_0;

namespace {

// Adds a builder to the shared fixture, so that each test can choose the control-set type and
// whether the character is characterised.
class MotionClipCharacters : public MotionClipTest
{
protected:
    /// The walk with a character linking the hips and the chest; a control-set plug of the type
    /// when it is not the plain node type.
    ClipPtr CharacterClip(sdk::KZelControlSet::EType type = sdk::KZelControlSet::eControlSetNode,
                          bool characterize = true) const
    {
        ClipPtr clip = LoadedClip();
        sdk::KZelScene* scene = clip->GetScene();
        sdk::KZelCharacter* character = scene->GetCharacter(scene->CreateCharacter("Walker"));
        // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
        // function that returns a clip.
        EXPECT_NE(character, nullptr);
        sdk::KZelNode* hips = clip->GetNode(KZelSceneNodeIndexByName(scene, "Hips"));
        sdk::KZelNode* chest = clip->GetNode(KZelSceneNodeIndexByName(scene, "Chest"));
        sdk::KZelCharacterLink link;
        link.mNode = hips;
        character->SetCharacterLink(sdk::eCharacterHips, link);
        link.mNode = chest;
        character->SetCharacterLink(sdk::eCharacterSpine, link);
        character->Characterize.Set(characterize);
        // With the default type the character stays without a plug, and the base then reports
        // control-set type 0.
        if (type != sdk::KZelControlSet::eControlSetNode) {
            sdk::KZelControlSetPlug* plug = scene->GetControlSetPlug(scene->CreateControlSetPlug("Rig"));
            plug->ControlSetType.Set(type);
            character->GetRootProperty().ConnectSrcObject(plug);
            sdk::KZelEffector effector;
            effector.mNode = hips;
            // The effector goes on the hips and the control-set link on the chest, so a mix-up
            // between the two tables would show.
            character->GetControlSet().SetEffector(sdk::eHipsEffector, effector);
            sdk::KZelControlSetLink controlLink;
            controlLink.mNode = chest;
            character->GetControlSet().SetControlSetLink(sdk::eCharacterSpine, controlLink);
        }
        return clip;
    }
};

TEST_F(MotionClipCharacters, CharacterBaseIsBuiltOnceFromTheScenesCharacter)
{
    // Without a character there is no base, and the reference index is -1.
    ClipPtr plain = LoadedClip();
    EXPECT_EQ(plain->GetCharacterBase(), nullptr);
    EXPECT_EQ(plain->GetReferenceNodeIndex(), -1);

    ClipPtr clip = CharacterClip();
    KCharacterBase* base = clip->GetCharacterBase();
    ASSERT_NE(base, nullptr);
    // The second call must give the same pointer: the base is kept, not rebuilt.
    EXPECT_EQ(clip->GetCharacterBase(), base);
    EXPECT_NE(base->mFilterSet, nullptr);
    EXPECT_TRUE(base->mCharacterize);
    EXPECT_TRUE(base->IsInitialised());
    EXPECT_EQ(base->mControlSetType, 0);
    EXPECT_EQ(clip->GetReferenceNodeIndex(), -1);
    // Both links are in the table, which ends at its last node.
    sdk::KZelScene* scene = clip->GetScene();
    const auto& links = clip->GetModelLinks();
    ASSERT_FALSE(links.empty());
    EXPECT_NE(links.back(), nullptr);
    // Counts matching entries, not distinct nodes, so a node entered twice would give 3 and fail
    // as well as a missing one.
    int found = 0;
    for (sdk::KZelNode* node : links)
        found += node == clip->GetNode(KZelSceneNodeIndexByName(scene, "Hips")) ||
                 node == clip->GetNode(KZelSceneNodeIndexByName(scene, "Chest"));
    EXPECT_EQ(found, 2);
    int kind = 0;
    const int hips = KZelSceneNodeIndexByName(scene, "Hips");
    // The reverse lookup: from a scene node index to its entry in the link table, with the kind of
    // link returned beside it.
    const int entry = clip->GetCharacterLinks(hips, &kind, nullptr);
    ASSERT_GE(entry, 0);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(links[static_cast<size_t>(entry)], clip->GetNode(hips));
    // Index 0 is the root, which is linked to nothing, and 99 is outside the scene; both give -1.
    EXPECT_EQ(clip->GetCharacterLinks(0, &kind, nullptr), -1);
    EXPECT_EQ(clip->GetCharacterLinks(99, &kind, nullptr), -1);
}

TEST_F(MotionClipCharacters, IkOnlyBuildsEffectorsButNoControlSetLinks)
{
    ClipPtr clip = CharacterClip(sdk::KZelControlSet::eControlSetIkOnly);
    KCharacterBase* base = clip->GetCharacterBase();
    ASSERT_NE(base, nullptr);
    // The number follows the plug's type: 2 for IK only here, 1 for FK with IK below, and 0
    // without a plug.
    EXPECT_EQ(base->mControlSetType, 2);
    EXPECT_TRUE(base->mControlSet.IsInitialised());
    // The builder did set a control-set link on the chest, so an empty table shows that the type
    // decides and not the data.
    EXPECT_TRUE(clip->GetControlSetLinks().empty());
    const int hips = KZelSceneNodeIndexByName(clip->GetScene(), "Hips");
    ASSERT_EQ(clip->GetEffectorTable(sdk::eHipsEffector).size(), 1u);
    EXPECT_EQ(clip->GetEffectorTable(sdk::eHipsEffector)[0], clip->GetNode(hips));
    KCharacterState state;
    // One record for each possible link, so that no entry has to go to the spare record.
    state.mRecords.resize(KZelMotionClip::kLinkCount);
    // With no control-set links there is nothing to evaluate and the answer is false, while the
    // character links of the same clip still work with the same state.
    EXPECT_FALSE(clip->EvaluateControlSetLinks(&state, KTime(0), ""));
    EXPECT_TRUE(clip->EvaluateCharacterLinks(&state, KTime(0), ""));

    ClipPtr fkik = CharacterClip(sdk::KZelControlSet::eControlSetFkIk);
    ASSERT_NE(fkik->GetCharacterBase(), nullptr);
    EXPECT_EQ(fkik->GetCharacterBase()->mControlSetType, 1);
    EXPECT_FALSE(fkik->GetControlSetLinks().empty());
    EXPECT_TRUE(fkik->EvaluateControlSetLinks(&state, KTime(0), ""));
}

TEST_F(MotionClipCharacters, EvaluateCharacterLinksFillsTheStateRecords)
{
    ClipPtr clip = CharacterClip();
    ASSERT_NE(clip->GetCharacterBase(), nullptr);
    const KTime time(KTime::kOneSecond / 15);
    KCharacterState state;
    state.mRecords.resize(KZelMotionClip::kLinkCount);
    ASSERT_TRUE(clip->EvaluateCharacterLinks(&state, time, ""));
    EXPECT_EQ(state.mCharacter, clip->GetCharacterBase());
    sdk::KZelAnimEvaluator* evaluator = clip->GetScene()->GetEvaluator();
    const auto& links = clip->GetModelLinks();
    // No index map is set, so record i belongs to link i. The table has null holes for links
    // without a node, and these are skipped.
    for (size_t i = 0; i < links.size(); ++i) {
        if (!links[i])
            continue;
        const sdk::KZelXMatrix global = evaluator->GetNodeGlobalTransform(links[i], sdk::KTime(time.Get()));
        // The first three columns carry the rotation, scale and translation; the fourth is left
        // out of the comparison.
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 3; ++column)
                EXPECT_NEAR(state.mRecords[i].mGlobal[row][column], global.Get(row, column), 1e-9);
    }
    // A map entry of -1, and one past the records, go to the spare record.
    KCharacterState mapped;
    // With one record, the mapped index 5 is out of range. It must be caught before the write, or
    // memory past the vector would be overwritten.
    mapped.mRecords.resize(1);
    mapped.mIndexMap.assign(links.size(), -1);
    mapped.mIndexMap[0] = 5;
    // A marker value: if it is gone afterwards, the spare record has been written.
    mapped.mSpare.mGlobal[3][0] = -99;
    ASSERT_TRUE(clip->EvaluateCharacterLinks(&mapped, time, ""));
    EXPECT_NE(mapped.mSpare.mGlobal[3][0], -99);

    // Editable clips, a base that does not characterise, and no state answer false.
    ClipPtr off = CharacterClip(sdk::KZelControlSet::eControlSetNode, false);
    // The base exists even with characterising switched off; it is the evaluation that refuses.
    ASSERT_NE(off->GetCharacterBase(), nullptr);
    EXPECT_FALSE(off->EvaluateCharacterLinks(&state, time, ""));
    EXPECT_FALSE(clip->EvaluateCharacterLinks(nullptr, time, ""));
    EXPECT_FALSE(NewClip()->EvaluateCharacterLinks(&state, time, ""));
}

// Two editable clips with one node each, posed by their local values.
ClipPtr PosedClip(const sdk::KZelVector4& translation, double heading, double scale = 1.0)
{
    ClipPtr clip = NewClip();
    sdk::KZelScene* scene = clip->GetScene();
    sdk::KZelNode* node = sdk::KZelNode::Create(scene, "Body");
    // As the first child of the root, the node gets index 1, which Global and the offset tests
    // rely on.
    scene->GetRootNode()->AddChild(node);
    node->LclTranslation.Set(zelsdk_2012_0::zelVectorTemplate3<double>(translation[0], translation[1], translation[2]));
    node->LclRotation.Set(zelsdk_2012_0::zelVectorTemplate3<double>(0, heading, 0));
    node->LclScaling.Set(zelsdk_2012_0::zelVectorTemplate3<double>(scale, scale, scale));
    return clip;
}

// Copies the global pose of node 1 into the host's matrix type, element by element, so that it can
// be multiplied with an offset.
KgeAMatrix Global(KZelMotionClip& clip)
{
    const sdk::KZelXMatrix& m = clip.GetNode(1)->EvaluateGlobalTransform();
    KgeAMatrix out;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            out.mData[row][column] = m.Get(row, column);
    return out;
}

TEST_F(MotionClipCharacters, MatchOffsetCarriesOneNodeOntoTheOther)
{
    ClipPtr target = PosedClip(sdk::KZelVector4(10, 5, 3), 90);
    ClipPtr moved = PosedClip(sdk::KZelVector4(1, 2, 4), 30);
    KgeAMatrix offset;
    // The offset must take a heading of 30 degrees to 90 and the position (1, 2, 4) to (10, 5, 3).
    // Multiplying it with the moved node's pose has to give the target's pose.
    moved->ComputeMatchOffset(1, KTime(0), target.get(), 1, KTime(0), false, &offset);
    KgeAMatrix carried;
    KgeAMatrixMult(carried, offset, Global(*moved));
    const KgeAMatrix a = Global(*target);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_NEAR(carried.mData[row][column], a.mData[row][column], 1e-9) << row << "," << column;
}

TEST_F(MotionClipCharacters, HeadingOnlyMatchKeepsTheVerticalAxis)
{
    ClipPtr target = PosedClip(sdk::KZelVector4(10, 5, 3), 90);
    ClipPtr moved = PosedClip(sdk::KZelVector4(1, 2, 4), 30);
    KgeAMatrix offset;
    moved->ComputeMatchOffset(1, KTime(0), target.get(), 1, KTime(0), true, &offset);
    // Compared without tolerance: the match must add no height at all. The next three checks keep
    // row 1 at (0, 1, 0), so that the offset turns about the vertical axis alone.
    EXPECT_EQ(offset.mData[3][1], 0.0);
    EXPECT_NEAR(offset.mData[1][0], 0.0, 1e-9);
    EXPECT_NEAR(offset.mData[1][1], 1.0, 1e-9);
    EXPECT_NEAR(offset.mData[1][2], 0.0, 1e-9);
    // The moved node lands on the target's heading and ground position.
    KgeAMatrix carried;
    KgeAMatrixMult(carried, offset, Global(*moved));
    const KgeAMatrix a = Global(*target);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_NEAR(carried.mData[row][column], a.mData[row][column], 1e-9) << row << "," << column;
    // On the ground the node reaches the target's x = 10 and z = 3, but it keeps its own height of
    // 2 instead of taking the target's 5.
    EXPECT_NEAR(carried.mData[3][0], a.mData[3][0], 1e-9);
    EXPECT_NEAR(carried.mData[3][2], a.mData[3][2], 1e-9);
    EXPECT_NEAR(carried.mData[3][1], Global(*moved).mData[3][1], 1e-9);
}

TEST_F(MotionClipCharacters, ZeroScalesGiveFiniteOffsets)
{
    ClipPtr target = PosedClip(sdk::KZelVector4(10, 5, 3), 90);
    // A scale of zero gives a matrix without an inverse. Dividing by its determinant or by an axis
    // length would spread infinities or NaN through the offset, so both match modes are tried.
    ClipPtr flat = PosedClip(sdk::KZelVector4(1, 2, 4), 30, 0.0);
    for (bool heading : {false, true}) {
        KgeAMatrix offset;
        flat->ComputeMatchOffset(1, KTime(0), target.get(), 1, KTime(0), heading, &offset);
        for (const auto& row : offset.mData)
            for (double v : row)
                EXPECT_TRUE(std::isfinite(v)) << heading;
    }
    // Missing nodes and other objects leave identities.
    KgeAMatrix offset;
    // The clip has just the root and node 1, so index 7 misses, and the other clip is null. The
    // result must still be a usable matrix.
    flat->ComputeMatchOffset(7, KTime(0), nullptr, 3, KTime(0), false, &offset);
    EXPECT_EQ(offset.mData[0][0], 1.0);
    EXPECT_EQ(offset.mData[3][0], 0.0);
}

} // namespace
