/*
 * Makes preview generators for accepted objects and hands out previews that generators share. A
 * factory creates a generator and then gives it its target and optional swatch scene. GetPreview
 * asks the manager's preview manager for a recorded preview, generates and registers one if there
 * is none, and takes a reference that ReleasePreview later gives back. Without a target no preview
 * comes out. Clone and Compare work on the generator's properties alone, leaving target and swatch
 * scene out.
 */
#include "assets/kzelpreviewgenerator.h"

#include "assets/kzelcreatechecked.h"
#include "assets/kzelpreviewmanager.h"
#include "core/kzelmemoryallocator.h"
#include "manager/kzelsdkmanager.h"
#include "object/zeltypes.h"
#include "scene/kzelobjectwatch.h"
#include "scene/kzelswatchscene.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace zelsdk_2012_0 {

namespace {

// The run-time library's storage, not the allocation hooks: the thumbnail descriptor is
// built at load and freed at exit, and the hooks may be replaced in between.
char* CopyText(const char* text)
{
    if (!text)
        return nullptr;
    const size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(size));
    if (copy)
        std::memcpy(copy, text, size);
    return copy;
}

// Null equals nothing, not even another null, so a descriptor that lacks a text does not even
// equal its own copy.
bool SameText(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

} // namespace

KZelPreviewDescriptor::KZelPreviewDescriptor(const char* semantic, const char* outputClassType)
    : mPreviewSemantic(CopyText(semantic)), mOutputClassType(CopyText(outputClassType))
{
}

// Delegates so that the new descriptor gets its own texts; the factory methods take descriptors by
// value and rely on this.
KZelPreviewDescriptor::KZelPreviewDescriptor(const KZelPreviewDescriptor& other)
    : KZelPreviewDescriptor(other.mPreviewSemantic, other.mOutputClassType)
{
}

KZelPreviewDescriptor& KZelPreviewDescriptor::operator=(const KZelPreviewDescriptor& other)
{
    // The old texts are freed before the new ones are copied, so self-assignment would read freed
    // memory.
    if (this == &other)
        return *this;
    std::free(mPreviewSemantic);
    std::free(mOutputClassType);
    mPreviewSemantic = CopyText(other.mPreviewSemantic);
    mOutputClassType = CopyText(other.mOutputClassType);
    return *this;
}

KZelPreviewDescriptor::~KZelPreviewDescriptor()
{
    std::free(mPreviewSemantic);
    std::free(mOutputClassType);
}

bool KZelPreviewDescriptor::operator==(const KZelPreviewDescriptor& other) const
{
    return SameText(mPreviewSemantic, other.mPreviewSemantic) && SameText(mOutputClassType, other.mOutputClassType);
}

// ---------------------------------------------------------------------------------------
// Factory

KZelPreviewGeneratorFactory::~KZelPreviewGeneratorFactory() = default;

KZelPreviewGenerator* KZelPreviewGeneratorFactory::CreatePreviewGenerator(const KZelObject* object,
                                                                          KZelPreviewDescriptor descriptor,
                                                                          const KZelSwatchScene* swatch)
{
    if (!CanGeneratePreviewFor(object, descriptor))
        return nullptr;
    // The hook runs before the target is set, so a generator cannot use GetTarget while it is
    // being constructed.
    KZelPreviewGenerator* generator = CreateSpecificPreviewGenerator(object, descriptor);
    if (generator) {
        generator->SetTarget(object);
        generator->SetSwatchScene(swatch);
    }
    return generator;
}

KZelPreviewGenerator* KZelPreviewGeneratorFactory::CreatePreviewGenerator(const KZelObject* object,
                                                                          KZelPreviewDescriptor descriptor)
{
    return CreatePreviewGenerator(object, descriptor, nullptr);
}

// ---------------------------------------------------------------------------------------
// Generator

/// What a generator shows. Both are watched: a generator outliving its target makes no
/// preview of whatever object later takes the target's place in memory.
struct KZelPreviewGeneratorData
{
    KZelObjectWatch mTarget;
    KZelObjectWatchOf<KZelSwatchScene> mSwatchScene;
};

KZelPreviewGenerator::AbortCallback::~AbortCallback() = default;

bool KZelPreviewGenerator::AbortCallback::IsAborted() const { return false; }

KZelPreviewGenerator* KZelPreviewGenerator::Create(KZelSdkManager* manager, const char* name)
{
    return KZelCreateChecked<KZelPreviewGenerator>(manager, name);
}

KZelPreviewGenerator::KZelPreviewGenerator(KZelSdkManager& manager, const char* name)
    : KZelObject(manager, name), mData(nullptr)
{
    // If this allocation fails, the setters do nothing and the getters return null, so GetPreview
    // returns null as well.
    if (void* block = ZelSdkMalloc(sizeof(KZelPreviewGeneratorData)))
        mData = new (block) KZelPreviewGeneratorData();
}

KZelPreviewGenerator::~KZelPreviewGenerator()
{
    if (!mData)
        return;
    mData->~KZelPreviewGeneratorData();
    ZelSdkFree(mData);
}

void KZelPreviewGenerator::SetTarget(const KZelObject* target)
{
    if (mData)
        mData->mTarget.Set(const_cast<KZelObject*>(target));
}

const KZelObject* KZelPreviewGenerator::GetTarget() const { return mData ? mData->mTarget.Get() : nullptr; }

void KZelPreviewGenerator::SetSwatchScene(const KZelSwatchScene* swatch)
{
    if (mData)
        mData->mSwatchScene.Set(const_cast<KZelSwatchScene*>(swatch));
}

const KZelSwatchScene* KZelPreviewGenerator::GetOptionalSwatchScene() const
{
    return mData ? mData->mSwatchScene.Get() : nullptr;
}

// The abort callback matters only when no recorded preview is found, since only then is
// GeneratePreview called. A null result takes no reference and leaves nothing to release.
const KZelObject* KZelPreviewGenerator::GetPreview(AbortCallback* abort)
{
    KZelSdkManager* manager = GetZelSdkManager();
    if (!manager || !GetTarget())
        return nullptr;
    KZelPreviewManager& previews = manager->GetPreviewManager();
    int index = previews.FindPreview(this, GetTarget(), GetOptionalSwatchScene());
    if (index == KZelPreviewManager::smInvalidPreviewIndex) {
        KZelObject* preview = GeneratePreview(abort);
        if (!preview)
            return nullptr;
        // Asked again: making the preview may have ended the target.
        index = previews.RegisterPreview(GetTarget(), this, GetOptionalSwatchScene(), preview);
        if (index == KZelPreviewManager::smInvalidPreviewIndex) {
            // Nobody could ever give it back.
            SpecificDestroyPreview(preview);
            return nullptr;
        }
    }
    // Taken for a found preview as well as a new one: two successful calls need two calls of
    // ReleasePreview.
    previews.RefPreview(index);
    return previews.GetPreview(index);
}

// Runs the release hook first and then drops the reference, whatever the hook answered; the return
// value is the hook's answer. A preview without references is refused before the hook runs, so
// surplus releases do not reach it.
bool KZelPreviewGenerator::ReleasePreview(const KZelObject* preview)
{
    KZelSdkManager* manager = GetZelSdkManager();
    if (!manager || !preview)
        return false;
    KZelPreviewManager& previews = manager->GetPreviewManager();
    const int index = previews.GetPreviewId(preview);
    if (index == KZelPreviewManager::smInvalidPreviewIndex || previews.GetRefCount(index) <= 0)
        return false;
    const bool released = SpecificReleasePreview(preview);
    // Found again: the hook may have given back other previews, which moves records.
    const int current = previews.GetPreviewId(preview);
    if (current != KZelPreviewManager::smInvalidPreviewIndex)
        previews.UnrefPreview(current, this);
    return released;
}

// Lets the preview manager, a friend, reach the virtual hook, so a derived generator's own way of
// disposal is used.
bool KZelPreviewGenerator::DestroyPreview(KZelObject* preview) { return SpecificDestroyPreview(preview); }

bool KZelPreviewGenerator::SpecificReleasePreview(const KZelObject*) { return true; }

bool KZelPreviewGenerator::SpecificDestroyPreview(KZelObject* preview)
{
    if (preview)
        preview->Destroy(false, false);
    return true;
}

// Creates an object of the same class id, rebuilds each property under the matching parent and
// copies its value. A container is connected last, when the clone is already filled.
KZelObject* KZelPreviewGenerator::Clone(ECloneType type, KZelObject* container) const
{
    KZelSdkManager* manager = GetZelSdkManager();
    if (type != eZelCloneCopy || !manager)
        return nullptr;
    KZelObject* clone = manager->CreateNewObjectFromClassId(GetClassId(), GetName());
    if (!clone)
        return nullptr;
    // Parents come before their children, so a child's parent is already in the clone.
    for (KZelProperty property = GetFirstProperty(); property.IsValid(); property = GetNextProperty(property)) {
        const KString path = property.GetHierarchicalName();
        const int separator = path.ReverseFind('|');
        // For "Size|Width" the last separator is at 4, so the parent is looked up in the clone as
        // "Size". A path without a separator belongs directly under the root.
        const KZelProperty parent = separator < 0 ? clone->GetRootProperty()
                                                  : clone->FindPropertyHierarchical(path.Left(separator).Buffer());
        KZelProperty copy =
            KZelProperty::Create(parent, property.GetPropertyDataType(), property.GetCStrName(), "", true);
        const EZelType valueType = property.GetPropertyDataType().GetType();
        // A reference property is still created in the clone, but it carries no value to copy.
        if (!copy.IsValid() || valueType == eZelTypeReference)
            continue;
        // A type for which no value can be created leaves the property in place without a copied
        // value.
        if (void* value = zelCreate(valueType)) {
            // Written as what it was read as: a property the clone already had may be of
            // another type, and Set converts.
            if (property.Get(value, valueType))
                copy.Set(value, valueType, true);
            zelDestroy(valueType, value);
        }
    }
    if (container)
        container->ConnectSrcObject(clone);
    return clone;
}

// Walks both property lists in step, so the same properties in another order count as different.
// With 3 properties against 5, only the first 3 pairs decide. The kind of comparison asked for
// makes no difference.
bool KZelPreviewGenerator::Compare(KZelObject* other, eZelCompare)
{
    if (!other)
        return false;
    KZelProperty mine = GetFirstProperty();
    KZelProperty theirs = other->GetFirstProperty();
    for (; mine.IsValid() && theirs.IsValid(); mine = GetNextProperty(mine), theirs = other->GetNextProperty(theirs)) {
        if (mine.GetHierarchicalName() != theirs.GetHierarchicalName())
            return false;
        if (!(mine.GetPropertyDataType() == theirs.GetPropertyDataType()))
            return false;
        const EZelType valueType = mine.GetPropertyDataType().GetType();
        // For references only name and type count; what they are connected to is not compared.
        if (valueType == eZelTypeReference)
            continue;
        void* a = zelCreate(valueType);
        void* b = zelCreate(valueType);
        // A property without a value, such as a group, has nothing to compare.
        bool equal = true;
        if (a && b) {
            mine.Get(a, valueType);
            theirs.Get(b, valueType);
            equal = zelIsEqual(a, b, valueType);
        }
        // Both values are released before the result is looked at, so an early return leaks
        // neither.
        zelDestroy(valueType, a);
        zelDestroy(valueType, b);
        if (!equal)
            return false;
    }
    return true;
}

} // namespace zelsdk_2012_0
