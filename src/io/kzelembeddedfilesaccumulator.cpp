/*
 * Turns the URL properties of the visited objects into a map from file path to the objects that
 * use the file. internal_ProcessObject handles one object's properties and, for a collection,
 * hands control to ProcessCollection for the members, so the walk recurses through nested
 * collections. mWalking holds the collections on the current branch and stops cycles, while
 * mFilesByPath gathers the result across the whole run.
 */
#include "io/kzelembeddedfilesaccumulator.h"

#include "core/kpath.h"
#include "io/kzelxrefmanager.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzelcollection.h"
#include "object/kzeldatatype.h"
#include "object/kzelproperty.h"
#include "platform/files.h"

namespace zelsdk_2012_0 {

// The position decides only between equal names: {"A", 1} sorts before {"A", 2}, and both before
// {"B", 0}.
bool operator<(const KZelPropertyUrlRef& left, const KZelPropertyUrlRef& right)
{
    if (left.mPropertyName < right.mPropertyName)
        return true;
    if (right.mPropertyName < left.mPropertyName)
        return false;
    return left.mUrlIndex < right.mUrlIndex;
}

KZelEmbeddedFilesAccumulator::KZelEmbeddedFilesAccumulator(KZelSdkManager& manager, const char* name,
                                                           KPropertySet& propertiesToSkip)
    : KZelProcessor(manager, name), mSkippedProperties(propertiesToSkip)
{
    // Made outside the manager's creation: it builds its own root as a creator would.
    if (GetZelSdkManager())
        Construct(static_cast<const KZelObject*>(nullptr));
}

KZelEmbeddedFilesAccumulator::~KZelEmbeddedFilesAccumulator()
{
    // While this is still an accumulator: the processor class's count is the one to drop.
    Destruct(false, false);
}

bool KZelEmbeddedFilesAccumulator::internal_ProcessObject(KZelObject* object)
{
    KZelSdkManager* manager = GetZelSdkManager();
    if (!object || !manager)
        return false;
    const KZelXRefManager& references = manager->GetXRefManager();
    for (KZelProperty property = object->GetFirstProperty(); property.IsValid();
         property = object->GetNextProperty(property)) {
        if (!(property.GetPropertyDataType() == DTXRefUrl))
            continue;
        const KString name = property.GetHierarchicalName();
        if (mSkippedProperties.Find(name))
            continue;
        const int count = KZelXRefManager::GetUrlCount(property);
        for (int i = 0; i < count; ++i) {
            KString resolved;
            if (!references.GetResolvedUrl(property, i, resolved))
                continue;
            const KString path = KZelFullPath(resolved);
            // Folders, devices and pipes are never stored as media.
            if (!platform::IsRegularFile(path))
                continue;
            // Done only after the checks above, since the lookup creates a missing record.
            // References that resolve to one path share it.
            KZelEmbeddedFileRecord& record = mFilesByPath[path];
            record.mPropertyUrl = KZelXRefManager::GetUrl(property, i);
            record.mUsers[property.GetZelObject()].Insert(KZelPropertyUrlRef{name, i});
        }
    }
    // A collection already on the branch counts as processed, not failed; its own references were
    // gathered again, which the sets absorb.
    if (!object->Is(KZelCollection::ClassId) || mWalking.Find(object) >= 0)
        return true;
    // Without its entry the collection could not be recognised inside itself, so a failed add
    // stops the descent.
    if (mWalking.Add(object) < 0)
        return false;
    const bool processed = ProcessCollection(static_cast<KZelCollection*>(object));
    mWalking.RemoveLast();
    return processed;
}

} // namespace zelsdk_2012_0
