/*
 * Implements a scene entity as an object set that destroys its contents when it is cleared or
 * destructed, with lookups by full name, class and namespace. The lookups walk the set by index,
 * while Clear works on the plug connections beneath it. KEntity_GetMain makes the main scene on
 * first call and returns the same one afterwards.
 */
#include "plugin/host/kentity.h"

#include "plugin/host/kmodel.h"

// Statics in one file are initialised in order, so each id stands before the definition that reads
// it.
int KEntity::ClassId = kClassIdEntity;
const KClassDefinition KEntity::ClassDefinition(KEntity::ClassId, "KEntity", &KObjectSet::ClassDefinition, nullptr,
                                                sizeof(KEntity));
int KEntityScene::ClassId = kClassIdEntityScene;
const KClassDefinition KEntityScene::ClassDefinition(KEntityScene::ClassId, "KEntityScene", &KEntity::ClassDefinition,
                                                     nullptr, sizeof(KEntityScene));

KEntity::~KEntity() { Clear(); }

bool KEntity::ObjectAdd(KObject* object) { return Add(object); }

KObject* KEntity::FindObjectByName(const char* fullName) const
{
    for (int i = 0; i < GetCount(); ++i) {
        KObject* object = Get(i);
        if (object->GetObjectFullName() == fullName)
            return object;
    }
    return nullptr;
}

void KEntity::Clear()
{
    // Each object leaves its connections as it goes. The last object is sought from the end of
    // the sources: counting every object again for each one made clearing a large scene
    // quadratic.
    for (;;) {
        KObject* last = nullptr;
        for (int i = GetSrcCount() - 1; i >= 0 && !last; --i) {
            KPlug* source = GetSrc(i);
            // Null sources and plugs that are not objects are passed over and stay connected.
            if (source && source->Is(KObject::ClassId))
                last = static_cast<KObject*>(source);
        }
        if (!last)
            return;
        // The loop ends only because Destroy takes the object out of the sources. The count is
        // read afresh on each pass, since destroying one object may remove others too.
        last->Destroy();
    }
}

void KEntity::SelectAll(bool select, KObject*, int, void*)
{
    // Count and Get must use the same class id: the index then runs over models alone, which makes
    // the cast valid.
    for (int i = 0; i < GetCount(KModel::ClassId); ++i)
        static_cast<KModel*>(Get(i, KModel::ClassId))->SetSelected(select);
}

KEntityScene* KEntity_GetMain()
{
    // The static is only a pointer, so program exit does not by itself run the entity's
    // destructor.
    static KEntityScene* main = new KEntityScene("Scene");
    return main;
}

int KEntity::FindAllObjectByName(const char* fullName, int classId, KGenericObjectList& found) const
{
    int count = 0;
    for (int i = 0; i < GetCount(); ++i) {
        KObject* object = Get(i);
        // A null name is treated as empty. The result counts the matches of this call, not entries
        // the list already held.
        if ((classId == -1 || object->Is(classId)) && object->GetObjectFullName() == (fullName ? fullName : "")) {
            found.InternalAdd(object);
            ++count;
        }
    }
    return count;
}

void KEntity::GetNamespaceList(KStringList& list) const
{
    for (int i = 0; i < GetCount(); ++i) {
        const char* space = Get(i)->GetObjectNamespace();
        // Objects without a namespace are skipped, and a name already in the caller's list is not
        // added again.
        if (*space && list.Find(space) < 0)
            list.Add(space);
    }
}
