/*
 * Turns a character's set links into a flat skeleton of nodes and lists those nodes for the
 * solver. SetHierarchy fills the node list and InitStateIndexTable sizes the state records from
 * it, so the second must follow the first. The nodes belong to the KCharacter; the record holds
 * plain pointers to them and must not delete them.
 */
#include "plugin/host/kcharacterbase.h"

#include "plugin/host/kcharacter.h"

KCharacterBase::KCharacterBase() : mCharacter(new KCharacter("CharacterBase")), mOwnsCharacter(true) {}

KCharacterBase::KCharacterBase(KCharacter* character) : mCharacter(character), mOwnsCharacter(false) {}

KCharacterBase::~KCharacterBase()
{
    if (mOwnsCharacter)
        delete mCharacter;
}

// The count is the highest id plus one, not the number of nodes: ids 0, 1 and 5 give 6, which
// leaves room to index records by id. Without nodes it is 0.
void KCharacterBase::InitStateIndexTable()
{
    int highest = -1;
    for (const KSkeletonNode* node : mSkeletonNodes) {
        const int index = static_cast<int>(node->GetIdWord() & 0x3FF);
        if (index > highest)
            highest = index;
    }
    mStateRecordCount = highest + 1;
}

namespace {

void Collect(KSkeletonNode* node, std::vector<KSkeletonNode*>& nodes)
{
    nodes.push_back(node);
    for (int i = 0; i < node->GetChildCount(); ++i)
        Collect(node->GetChild(i), nodes);
}

} // namespace

void KCharacterSkeleton::SetHierarchy(KCharacterBase* base)
{
    if (!base || !base->mCharacter)
        return;
    KCharacter* character = base->mCharacter;
    if (!character->GetSkeletonRoot()) {
        // Kinds of the rows whose skeleton codes the host knows: plain rows, then packed ones.
        static constexpr int kKindOfRow[] = {2, 3, 5, 4, 6, 7, 16, -1, -1, -1, -1, 8, 9, 10, 11};
        auto* root = new KSkeletonNode(0, "Root");
        uint32_t next = 0;
        for (int row = 0; row < static_cast<int>(sizeof kKindOfRow / sizeof kKindOfRow[0]); ++row) {
            std::vector<KCharacterLink2Zel>* links = character->GetLinkRow(row);
            if (kKindOfRow[row] < 0 || !links)
                continue;
            // Ids run on from row to row, and no more nodes are made once 170 exist. Links that
            // are not set use up no id.
            for (size_t position = 0; position < links->size() && next < 170; ++position) {
                if (!(*links)[position].mSet)
                    continue;
                // The code packs kind and position: row 2 is kind 5, so its position 3 gives 5003.
                auto* node = new KSkeletonNode(static_cast<short>(kKindOfRow[row] * 1000 + position), "");
                node->SetIdWord(next++);
                root->AddChild(node);
            }
        }
        character->SetSkeletonRoot(root);
    }
    // The list is rebuilt on every call, also for a skeleton that was there before; the root
    // itself is left out.
    base->mSkeletonNodes.clear();
    KSkeletonNode* root = character->GetSkeletonRoot();
    for (int i = 0; i < root->GetChildCount(); ++i)
        Collect(root->GetChild(i), base->mSkeletonNodes);
}

KCharacterBase* KCharacter::GetCharacterBase()
{
    // Passing the character picks the constructor that does not own it. The character owns this
    // record, so an owning one would delete the character a second time.
    if (!mCharacterBase)
        mCharacterBase = std::make_shared<KCharacterBase>(this);
    return mCharacterBase.get();
}
