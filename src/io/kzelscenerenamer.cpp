#include "io/kzelscenerenamer.h"

#include "core/kzelmemoryallocator.h"
#include "io/kzelnameregistry.h"
#include "io/kzelrenamingstrategy.h"
#include "io/kzelscenewalk.h"
#include "object/kzelobject.h"
#include "object/kzelconnectionpoint.h"
#include "object/kzelproperty.h"
#include "object/kzelpropertyentry.h"
#include "object/kzelpropertyhandle.h"
#include "object/kzelpropertypage.h"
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
    // The registry's places for a name are far apart too: they are started from the name as
    // it is, which most renames keep.
    KZelNameRegistry* registry = fromNative ? nullptr : mStrategy->mNameSet;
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
            if (registry && i + kAhead / 2 < count)
                registry->Prefetch(members[i + kAhead / 2]->GetName());
            rename(members[i]);
        }
    };
    // Renaming changes no connection, so the members of every class are gathered once, in
    // one walk of the scene's sources, in the order each class's own list gives them: a
    // class's list is the scene's sources of that class, in the scene's order. In a large
    // scene each walk waits on memory at every source, and there are ten classes.
    const std::vector<const kZelClassId*>& classes = SceneClassesA();
    std::vector<std::vector<KZelObject*>> membersOf(classes.size());
    KZelPropertyPage* page = mScene->GetRootProperty().GetPropertyHandle().GetPage();
    const KArrayTemplate<KZelPropertyConnect*> items = page ? page->GetConnectedItems() : KArrayTemplate<KZelPropertyConnect*>();
    if (items.GetCount() > 0 && items[0]->GetPropertyId() == 0) {
        VisitSourcesAhead(items[0]->GetConnectionPoint(), [&](KZelConnectionPoint* source) {
            const KZelPropertyConnect* item = KZelPropertyConnect::FromPoint(source);
            const KZelPropertyPage* sourcePage = item ? item->GetPage() : nullptr;
            // Only the root of an object is an object source.
            if (!sourcePage || item->GetPropertyId() != 0)
                return;
            auto* object = static_cast<KZelObject*>(sourcePage->GetDataPtr());
            for (size_t c = 0; object && c < classes.size(); ++c) {
                if (object->IsRuntime(*classes[c]))
                    membersOf[c].push_back(object);
            }
        });
    }
    for (const std::vector<KZelObject*>& members : membersOf) {
        if (fromNative) {
            renameAll(members);
            continue;
        }
        // Letter-case variants first, then repetitions; each pass starts from an empty
        // registry, so names are unique within one class.
        // Each pass registers every member's name: the index is sized for them at once.
        mStrategy->SetClashSoverType(KZelRenamingStrategy::eSolveCaseClashes);
        if (mStrategy->mNameSet)
            mStrategy->mNameSet->Expect(members.size());
        renameAll(members);
        mStrategy->SetClashSoverType(KZelRenamingStrategy::eSolveDuplicateClashes);
        if (mStrategy->mNameSet)
            mStrategy->mNameSet->Expect(members.size());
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
