/*
 * Decides which external references of an object are copied into a user's library; the copying
 * itself stays with the base class. A property must first pass the base test. Then CopyAllAssets
 * accepts it outright, an absolute URL follows its own switch, and a relative one is looked up,
 * either beside the object's document or along its chain of references.
 */
#include "shading/kzelprocessorxrefcopyuserlibrary.h"

#include "assets/kzellibrary.h"
#include "core/kpath.h"
#include "io/kzelxrefmanager.h"
#include "object/kzeldatatype.h"

#include <unordered_set>

namespace zelsdk_2012_0 {

namespace {

// Whether the value names something that exists beside the document, asked of a search list
// that knows no projects of its own.
bool FoundBeside(const KString& value, KZelDocument* document)
{
    const KZelXRefManager alone;
    KString resolved;
    return alone.GetResolvedUrl(value, document, resolved);
}

KZelLibrary* SystemLibraryOf(const KZelObject& object)
{
    KZelLibrary* library = KZelCheckedCast<KZelLibrary>(object.GetDocument());
    return library && library->IsSystemLibrary() ? library : nullptr;
}

} // namespace

bool KZelProcessorXRefCopyUserLibrary::ConstructProperties(bool forceSet)
{
    KZelProcessorXRefCopy::ConstructProperties(forceSet);
    CopyAllAssets.InitWithDefault(this, "CopyAllAssets", DTBool, false, forceSet);
    CopyExternalAssets.InitWithDefault(this, "CopyExternalAssets", DTBool, true, forceSet);
    CopyAbsoluteUrlAssets.InitWithDefault(this, "CopyAbsoluteUrlAssets", DTBool, false, forceSet);
    return true;
}

bool KZelProcessorXRefCopyUserLibrary::ValidPropertyForXRefCopy(KZelObject* object, KZelProperty& property) const
{
    if (!KZelProcessorXRefCopy::ValidPropertyForXRefCopy(object, property))
        return false;
    if (CopyAllAssets.Get())
        return true;
    KString value;
    property.Get(&value, eZelTypeString);
    if (value.IsEmpty() || !object)
        return false;
    if (!GetIsRelativePath(value))
        return CopyAbsoluteUrlAssets.Get();
    KZelDocument* document = object->GetDocument();
    if (!CopyExternalAssets.Get())
        return FoundBeside(value, document);
    // With external assets on, an object that itself sits in a system library is refused here
    // without looking for its file.
    if (SystemLibraryOf(*object))
        return false;

    // References can come round in a circle: each object of the chain is looked at once.
    std::unordered_set<const KZelObject*> seen{object};
    // The object is in the set from the start, so a chain A, B, A stops after B.
    for (KZelObject* referenced = object->GetReferenceTo(); referenced && seen.insert(referenced).second;
         referenced = referenced->GetReferenceTo()) {
        const KZelProperty same =
            referenced->FindProperty(property.GetCStrName(), property.GetPropertyDataType(), true);
        // The first referenced object without a valid property of this name and type ends the walk
        // in favour of copying, even if a system library comes later in the chain.
        if (!same.IsValid())
            return true;
        if (SystemLibraryOf(*referenced) && FoundBeside(value, referenced->GetDocument()))
            return false;
    }
    return true;
}

} // namespace zelsdk_2012_0
