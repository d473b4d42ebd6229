/*
 * Applies point caches to meshes by drag and drop, and filters and draws them in the browser. A
 * file from disk goes through ApplyOptions, which loads it into a cache-file object and hands that
 * back in the created list. Apply takes such an object or an existing deformer, links it to the
 * entity and puts it on each mesh through Replace. The filter accepts both kinds of object and
 * nests files under deformers. Both constructors run the load-time set-up before the object is
 * used.
 */
#include "plugin/kamrdeformerpointcache.h"

#include "plugin/host/kdeformer.h"
#include "plugin/host/kentity.h"
#include "plugin/host/kimage.h"
#include "plugin/host/kmodel.h"
#include "plugin/host/kproperty.h"
#include "plugin/kpointcachemanagerzelimp.h"
#include "plugin/zelamstatics.h"

int KAMRDeformerPointCache::ClassId = 0;
const KClassDefinition KAMRDeformerPointCache::ClassDefinition(KAMRDeformerPointCache::ClassId,
                                                               "KAMRDeformerPointCache",
                                                               &KApplyManagerRule::ClassDefinition, nullptr,
                                                               sizeof(KAMRDeformerPointCache));
int KAMRDeformerPointCache::InstanceCount = 0;

KPropertyLookupMap& KAMRDeformerPointCache::PropertyLookupMap()
{
    static KPropertyLookupMap map;
    return map;
}

KAMRDeformerPointCache::KAMRDeformerPointCache(const char* name) : KApplyManagerRule(name)
{
    ZelAM_SetUpLoadTimeStatics();
}

namespace {

bool IsA(const KObject* object, int classId) { return object && object->Is(classId); }

/// The first entity holding the object; null when none does.
KEntity* EntityOf(const KObject* object)
{
    // An object is a source of its entity, so the entity is looked for among the destinations.
    for (int i = 0; i < object->GetDstCount(); ++i) {
        auto* entity = dynamic_cast<KEntity*>(object->GetDst(i));
        if (entity)
            return entity;
    }
    return nullptr;
}

} // namespace

bool KAMRDeformerPointCache::IsApplyPossible(KObject* object)
{
    return IsA(object, KDeformerPointCache::ClassId) || IsA(object, KPointCacheFile::ClassId) ||
           IsA(object, KFileObject::ClassId);
}

bool KAMRDeformerPointCache::ApplyOptions(void*, KObject* source, const std::vector<KObject*>& targets, KObject*,
                                          std::vector<KObject*>& created, int)
{
    if (!IsA(source, KFileObject::ClassId))
        return false;
    auto* manager = dynamic_cast<KPointCacheManagerZelImp*>(KPointCacheManager::TheOne());
    // True means that the source was of the handled kind, not that something was made; the created
    // list tells that.
    if (!manager)
        return true;
    // A refused file (missing, already imported) is silent here: the drop simply makes nothing.
    KString message;
    KPointCacheFile* file =
        manager->LoadCacheFile(static_cast<KFileObject*>(source)->GetFullFileName(), &message, false);
    if (!file)
        return true;
    created.push_back(file);
    bool meshSeen = false;
    for (KObject* target : targets) {
        if (IsA(target, KModelPolymesh::ClassId)) {
            GetApplyManager()->AddSelected(target);
            meshSeen = true;
        }
    }
    // Without a mesh among the targets nothing was selected, and the apply manager is told so.
    if (!meshSeen)
        GetApplyManager()->SetNoMeshTarget(true);
    return true;
}

bool KAMRDeformerPointCache::Apply(int, KObject* source, const std::vector<KObject*>& targets, KObject*)
{
    KEntity* entity = GetEntity();
    KDeformerPointCache* deformer = nullptr;
    bool created = false;
    if (IsA(source, KDeformerPointCache::ClassId)) {
        deformer = static_cast<KDeformerPointCache*>(source);
    } else if (IsA(source, KPointCacheFile::ClassId)) {
        // The test keeps a file that is already in the entity from being connected twice.
        if (!entity->IsConnectedSrc(source))
            entity->ConnectSrc(source, 0);
        deformer = KDeformerPointCache::Create();
        created = true;
        deformer->ConnectSrc(source, 0);
    } else {
        return false;
    }
    if (!entity->IsConnectedSrc(deformer))
        entity->ConnectSrc(deformer, 0);
    bool replaced = false;
    for (KObject* target : targets) {
        // The mesh test has to come first, because Replace returns true for a target that is not a
        // mesh and would make the result true with nothing changed.
        if (IsA(target, KModelPolymesh::ClassId) && Replace(deformer, target))
            replaced = true;
    }
    // A dropped file succeeds even without a mesh, since a deformer was made; a dropped deformer
    // succeeds only if a mesh took it.
    return created || replaced;
}

bool KAMRDeformerPointCache::Unapply(KObject* deformer, KObject* mesh)
{
    if (!IsA(deformer, KDeformerPointCache::ClassId) || !IsA(mesh, KModelPolymesh::ClassId))
        return false;
    // Only the link to this mesh goes; the deformer keeps its entity and its other meshes.
    mesh->DisconnectSrc(deformer);
    return true;
}

bool KAMRDeformerPointCache::Replace(KObject* deformer, KObject* mesh)
{
    if (!IsA(deformer, KDeformerPointCache::ClassId))
        return false;
    // A target that is not a mesh is passed over as a success, with nothing connected.
    if (!IsA(mesh, KModelPolymesh::ClassId))
        return true;
    for (int i = 0; i < mesh->GetSrcCount(); ++i) {
        KPlug* source = mesh->GetSrc(i);
        if (source && source->Is(KDeformerPointCache::ClassId)) {
            // Disconnecting changes the source list being walked, so the loop must end here;
            // further point-cache deformers stay on the mesh.
            mesh->DisconnectSrc(source);
            break;
        }
    }
    mesh->ConnectSrc(deformer, 0);
    return true;
}

bool KAMRDeformerPointCache::IsDuplicatePossible(const std::vector<KObject*>& objects)
{
    // One deformer among the objects is enough; Duplicate returns null for the others.
    for (KObject* object : objects) {
        if (IsA(object, KDeformerPointCache::ClassId))
            return true;
    }
    return false;
}

KObject* KAMRDeformerPointCache::Duplicate(KObject* object)
{
    if (!IsA(object, KDeformerPointCache::ClassId))
        return nullptr;
    auto* original = static_cast<KDeformerPointCache*>(object);
    auto* clone = new KDeformerPointCache(original->GetObjectFullName().Buffer());
    clone->GetActiveProperty()->SetInt(original->GetActiveProperty()->GetInt());
    clone->SetObjectName(original->GetObjectName());
    // Without an entity around the original, the clone is returned unconnected.
    if (KEntity* entity = EntityOf(original))
        entity->ConnectSrc(clone, 0);
    return clone;
}

int KtObjectFilterDeformer::ClassId = 0;
const KClassDefinition KtObjectFilterDeformer::ClassDefinition(KtObjectFilterDeformer::ClassId,
                                                               "KtObjectFilterDeformer",
                                                               &KtObjectFilter::ClassDefinition, nullptr,
                                                               sizeof(KtObjectFilterDeformer));
int KtObjectFilterDeformer::InstanceCount = 0;

KPropertyLookupMap& KtObjectFilterDeformer::PropertyLookupMap()
{
    static KPropertyLookupMap map;
    return map;
}

KtObjectFilterDeformer::KtObjectFilterDeformer(const char* name)
    : KtObjectFilter("browsing/object_characterface.png", name),
      mDeformerImage(KReadSystemImage("browsing/object_pc_deformer.png")),
      mFileImage(KReadSystemImage("browsing/object_pc_file.png"))
{
    ZelAM_SetUpLoadTimeStatics();
}

// The qualified call names this class's version outright, as virtual dispatch goes no further down
// than this class during destruction.
KtObjectFilterDeformer::~KtObjectFilterDeformer() { KtObjectFilterDeformer::Destruct(); }

void KtObjectFilterDeformer::Destruct()
{
    if (mDeformerImage)
        mDeformerImage->Destroy();
    if (mFileImage)
        mFileImage->Destroy();
    // Cleared so that a second Destruct does not destroy the images again.
    mDeformerImage = nullptr;
    mFileImage = nullptr;
    KtObjectFilter::Destruct();
}

KImage* KtObjectFilterDeformer::GetNodeImage(const KBrowsingNode* node)
{
    const KObject* first = node ? node->GetFirstObject() : nullptr;
    if (IsA(first, KDeformerPointCache::ClassId))
        return mDeformerImage;
    if (IsA(first, KPointCacheFile::ClassId))
        return mFileImage;
    // The null node makes the base choose its image without regard to this node.
    return KtObjectFilter::GetNodeImage(nullptr);
}

bool KtObjectFilterDeformer::IsValidUnderFilter(const KBrowsingNode* node, KObject* object)
{
    if (KtObjectFilter::IsValidUnderFilter(node, object))
        return true;
    // Adds one case to the base's answer: a cache file below a node whose first object is a
    // deformer.
    return node && IsA(node->GetFirstObject(), KDeformerPointCache::ClassId) && IsA(object, KPointCacheFile::ClassId);
}

bool KtObjectFilterDeformer::IsValid(KObject* object)
{
    if (!object)
        return false;
    if (IsA(object, KDeformerPointCache::ClassId) || IsA(object, KPointCacheFile::ClassId))
        return true;
    return KtObjectFilter::IsValid(object);
}
