/*
 * Supplies the class ids and class definitions of several host base classes, along with the few
 * member functions that need a body here. Each definition points to its parent's, forming a chain
 * that leads up to KObject: KDeformerPointCache goes through KDeformer, and the others link to
 * KObject directly. The apply manager is a single shared object, while an object filter owns the
 * image made for it.
 */
#include "plugin/host/kcharacter.h"
#include "plugin/host/kcxcomponent.h"
#include "plugin/host/kdeformer.h"
#include "plugin/host/kentity.h"
#include "plugin/host/kimage.h"
#include "plugin/host/kmotionfile.h"
#include "plugin/host/knavigator.h"

// The host's base classes of the plug-in's own host classes.

int KDeformer::ClassId = kClassIdDeformer;
// Carries the id, name, parent and object size; the id has to be defined above it, as it is read
// here.
const KClassDefinition KDeformer::ClassDefinition(KDeformer::ClassId, "KDeformer", &KObject::ClassDefinition, nullptr,
                                                  sizeof(KDeformer));
int KDeformerPointCache::ClassId = kClassIdDeformerPointCache;
// The parent is KDeformer, not KObject, and must match the C++ base class.
const KClassDefinition KDeformerPointCache::ClassDefinition(KDeformerPointCache::ClassId, "KDeformerPointCache",
                                                            &KDeformer::ClassDefinition, nullptr,
                                                            sizeof(KDeformerPointCache));
int KPointCacheFile::ClassId = kClassIdPointCacheFile;
const KClassDefinition KPointCacheFile::ClassDefinition(KPointCacheFile::ClassId, "KPointCacheFile",
                                                        &KObject::ClassDefinition, nullptr, sizeof(KPointCacheFile));
int KPointCacheManager::ClassId = kClassIdPointCacheManager;
const KClassDefinition KPointCacheManager::ClassDefinition(KPointCacheManager::ClassId, "KPointCacheManager",
                                                           &KObject::ClassDefinition, nullptr,
                                                           sizeof(KPointCacheManager));
int KMotionFile::ClassId = kClassIdMotionFile;
const KClassDefinition KMotionFile::ClassDefinition(KMotionFile::ClassId, "KMotionFile", &KObject::ClassDefinition,
                                                    nullptr, sizeof(KMotionFile));
void* KMotionFile::GetCXHolder() { return VNSDK2012::CXGetCXComponent(this, true); }

int KApplyManagerRule::ClassId = kClassIdApplyManagerRule;
const KClassDefinition KApplyManagerRule::ClassDefinition(KApplyManagerRule::ClassId, "KApplyManagerRule",
                                                          &KObject::ClassDefinition, nullptr,
                                                          sizeof(KApplyManagerRule));
int KtObjectFilter::ClassId = kClassIdObjectFilter;
const KClassDefinition KtObjectFilter::ClassDefinition(KtObjectFilter::ClassId, "KtObjectFilter",
                                                       &KObject::ClassDefinition, nullptr, sizeof(KtObjectFilter));
int KCharacter::ClassId = kClassIdCharacter;
const KClassDefinition KCharacter::ClassDefinition(KCharacter::ClassId, "KCharacter", &KObject::ClassDefinition,
                                                   nullptr, sizeof(KCharacter));

int KFileObject::ClassId = kClassIdFileObject;
const KClassDefinition KFileObject::ClassDefinition(KFileObject::ClassId, "KFileObject", &KObject::ClassDefinition,
                                                    nullptr, sizeof(KFileObject));

// Made on the first call and shared by all callers. Reset empties this same object, so references
// to it stay valid.
KApplyManager& KApplyManager::TheOne()
{
    static KApplyManager manager;
    return manager;
}

// Null for an index outside 0 to count - 1, negative ones included.
KObject* KApplyManager::GetSelected(int index) const
{
    return index >= 0 && index < GetSelectedCount() ? mSelected[static_cast<size_t>(index)] : nullptr;
}

void KApplyManager::Reset()
{
    mSelected.clear();
    mNoMeshTarget = false;
}

// A rule without an entity of its own falls back to the main scene, looked up on each call and not
// stored.
KEntity* KApplyManagerRule::GetEntity() const { return mEntity ? mEntity : KEntity_GetMain(); }

// Null for a null or empty path. Otherwise the caller owns the image and must release it with
// Destroy; the path only decides whether one is made.
KImage* KReadSystemImage(const char* path)
{
    if (!path || !*path)
        return nullptr;
    KImage* image = KImageCreate();
    image->Init(16, 16, 2);
    return image;
}

// The image stays null when the filter is given no path, so users of mImage have to allow for
// that.
KtObjectFilter::KtObjectFilter(const char* imagePath, const char* name) : KObject(name),
    mImage(KReadSystemImage(imagePath))
{
}

KtObjectFilter::~KtObjectFilter()
{
    // Released through Destroy, not delete, and only when the constructor obtained an image.
    if (mImage)
        mImage->Destroy();
}
