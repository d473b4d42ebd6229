#include "io/kzelscenerenamer.h"

#include "core/kzelmemoryallocator.h"
#include "io/kzelrenamingstrategy.h"
#include "io/kzelscenewalk.h"
#include "object/kzelobject.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <algorithm>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

/// The arguments of one renaming mode.
struct SModeRow
{
    int mMode;
    bool mFromNative;
    bool mUnused;
    bool mCaseSensitive;
    bool mReplaceNonAlphaNum;
    bool mFirstNotNum;
    const char* mInSymbol;
    const char* mOutSymbol;
    bool mRenameUnparented;
    bool mRemoveClashMarks;
};

constexpr SModeRow kModes[] = {
    {1, false, false, false, true, false, ":", ":", true, false},
    {2, false, false, false, true, false, ":", ":", false, false},
    {3, false, false, false, true, false, ":", ":", true, false},
    {4, false, false, true, false, false, ":", ":", true, false},
    {6, false, false, false, true, false, ":", ":", false, false},
    {7, true, false, false, true, false, ":", ":", false, true},
    {10, false, false, true, true, false, ".", ":", false, true},
    {11, true, false, false, true, false, ":", ".", true, false},
    {12, false, false, true, false, false, ":", ":", false, false},
    {13, true, false, true, false, false, ":", ":", false, true},
    {16, false, true, true, false, false, ":", ":", false, false},
    {17, false, false, true, false, true, ":", "_", false, true},
};

} // namespace

KZelSceneRenamer::KZelSceneRenamer(KZelScene* scene) : mStrategy(nullptr), mScene(scene) {}

void KZelSceneRenamer::RenameFor(ERenamingMode mode)
{
    for (const SModeRow& row : kModes) {
        if (row.mMode == mode) {
            ResolveNameClashing(row.mFromNative, row.mUnused, row.mCaseSensitive, row.mReplaceNonAlphaNum,
                                row.mFirstNotNum, row.mInSymbol, row.mOutSymbol, row.mRenameUnparented,
                                row.mRemoveClashMarks);
            return;
        }
    }
}

void KZelSceneRenamer::ResolveNameClashing(bool fromNative, bool unused, bool caseSensitive, bool replaceNonAlphaNum,
                                           bool firstNotNum, KString inSymbol, KString outSymbol,
                                           bool renameUnparentedNameSpaces, bool removeNameSpaceClashMarks)
{
    (void)unused;
    if (!mScene)
        return;
    mStrategy = ZelSdkAllocObject<KZelRenamingStrategy>(
        fromNative ? KZelRenamingStrategy::eFromZEL : KZelRenamingStrategy::eToZEL, false);
    if (!mStrategy)
        return;
    mStrategy->SetCaseSensibility(caseSensitive);
    mStrategy->SetInNameSpaceSymbol(inSymbol);
    mStrategy->SetOutNameSpaceSymbol(outSymbol);
    mStrategy->SetReplaceNonAlphaNum(replaceNonAlphaNum);
    mStrategy->SetFirstNotNum(firstNotNum);

    // One buffer for every name and one for every namespace. A name or namespace is set only
    // when the rename changes it: setting the same text again changes nothing, and most
    // names stay as they are.
    KString text;
    KString nameSpace;
    auto rename = [&](KZelObject* object) {
        const char* name = object->GetName();
        text = name;
        bool nameSpaceGiven = false;
        if (fromNative)
            mStrategy->RenameTextFromZEL(text, nameSpace, nameSpaceGiven);
        else
            mStrategy->RenameTextToZEL(text, nameSpace, nameSpaceGiven);
        if (!(text == name))
            object->SetName(text.Buffer());
        if (!nameSpaceGiven)
            nameSpace.Empty();
        if (!(object->GetNameSpaceOnly() == nameSpace))
            object->SetNameSpace(nameSpace);
    };
    // In a large scene the members lie far apart, and reaching a name takes three reads that
    // each wait on the one before: the object, its record, the text. Each is started a few
    // members ahead of the one that needs it, so that no rename waits for memory.
    auto renameAll = [&](const std::vector<KZelObject*>& members) {
        constexpr size_t kAhead = 8;
        const size_t count = members.size();
        for (size_t i = 0; i < count; ++i) {
            if (i + 3 * kAhead < count)
                members[i + 3 * kAhead]->PrefetchRecord();
            if (i + 2 * kAhead < count)
                members[i + 2 * kAhead]->PrefetchClassAndName();
            if (i + kAhead < count)
                members[i + kAhead]->PrefetchNameText();
            rename(members[i]);
        }
    };
    // Renaming changes no connection, so each class's members are gathered once for all of
    // its passes, the count asked once, instead of the scene being asked for the count and
    // the member at each step.
    std::vector<KZelObject*> members;
    for (const kZelClassId* classId : SceneClassesA()) {
        members.clear();
        const int count = mScene->GetSrcObjectCount(*classId);
        members.reserve(static_cast<size_t>(std::max(0, count)));
        for (int i = 0; i < count; ++i) {
            if (KZelObject* object = mScene->GetSrcObject(*classId, i))
                members.push_back(object);
        }
        if (fromNative) {
            renameAll(members);
            continue;
        }
        // Letter-case variants first, then repetitions; each pass starts from an empty
        // registry, so names are unique within one class.
        mStrategy->SetClashSoverType(KZelRenamingStrategy::eSolveCaseClashes);
        renameAll(members);
        mStrategy->SetClashSoverType(KZelRenamingStrategy::eSolveDuplicateClashes);
        renameAll(members);
    }
    if (renameUnparentedNameSpaces)
        mStrategy->RenameUnparentNameSpace(mScene->GetRootNode(), true);
    if (removeNameSpaceClashMarks)
        mStrategy->RemoveImportNameSpaceClash(mScene->GetRootNode());
    ZelSdkFreeObject(mStrategy);
    mStrategy = nullptr;
}

} // namespace zelsdk_2012_0
