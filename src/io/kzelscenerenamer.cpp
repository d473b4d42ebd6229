#include "io/kzelscenerenamer.h"

#include "core/kzelmemoryallocator.h"
#include "io/kzelrenamingstrategy.h"
#include "io/kzelscenewalk.h"
#include "scene/kname.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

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

    auto rename = [this](KZelObject* object) {
        KName name(object->GetNameWithoutNameSpacePrefix().Buffer());
        mStrategy->Rename(name);
        object->SetName(name.GetCurrentName());
        object->SetNameSpace(name.GetNameSpace());
    };
    // Renaming changes no connection, so each class's members are gathered once for all of
    // its passes instead of the scene being asked for the count and the member at each step.
    std::vector<KZelObject*> members;
    for (const kZelClassId* classId : SceneClassesA()) {
        members.clear();
        ForEachSceneObject(mScene, *classId, [&members](KZelObject* object) { members.push_back(object); });
        if (fromNative) {
            for (KZelObject* object : members)
                rename(object);
            continue;
        }
        // Letter-case variants first, then repetitions; each pass starts from an empty
        // registry, so names are unique within one class.
        mStrategy->SetClashSoverType(KZelRenamingStrategy::eSolveCaseClashes);
        for (KZelObject* object : members)
            rename(object);
        mStrategy->SetClashSoverType(KZelRenamingStrategy::eSolveDuplicateClashes);
        for (KZelObject* object : members)
            rename(object);
    }
    if (renameUnparentedNameSpaces)
        mStrategy->RenameUnparentNameSpace(mScene->GetRootNode(), true);
    if (removeNameSpaceClashMarks)
        mStrategy->RemoveImportNameSpaceClash(mScene->GetRootNode());
    ZelSdkFreeObject(mStrategy);
    mStrategy = nullptr;
}

} // namespace zelsdk_2012_0
