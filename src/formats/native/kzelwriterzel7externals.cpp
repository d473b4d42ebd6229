// The version-7 writer's collapse of external documents: objects that the written document
// references in other documents are moved, for the time of the write, into mirrors of their
// documents under a sub-document "Externals", and put back afterwards. Also the writing of
// binary data as "BinaryData" chunks.

#include "fileio/kzel.h"
#include "formats/native/kzelbinarydatareader.h"
#include "formats/native/kzelwriterzel7impl.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzeldocument.h"
#include "scene/kzeldocumentinfo.h"
#include "shading/kzelimplementation.h"

#include <algorithm>
#include <set>

namespace zelsdk_2012_0 {

namespace {

constexpr char kExternals[] = "Externals";

/// The document is the other one or lies inside it; a circle of documents ends.
bool IsInside(const KZelDocument* document, const KZelDocument* container)
{
    std::set<const KZelDocument*> seen;
    for (const KZelDocument* current = document; current && seen.insert(current).second;
         current = current->GetDocument()) {
        if (current == container)
            return true;
    }
    return false;
}

/// A string property "Original_" + name on the information, holding the value given.
void KeepOriginal(KZelDocumentInfo* info, KZelTypedProperty<KString>& property, const KString& value)
{
    const KString name = KString("Original_") + property.GetName();
    KZelTypedProperty<KString> original(KZelProperty::Create(info, property.GetPropertyDataType(), name.Buffer()));
    original.Set(value);
}

} // namespace

/// The objects met during one move, so that circles of connections end.
struct KZelWriterZel7Impl::CollapseWalk
{
    std::set<const KZelObject*> mMoved;
    std::set<const KZelDocument*> mCollapsed;
};

bool KZelWriterZel7Impl::IsInsideWritten(const KZelDocument* document) const { return IsInside(document, mDocument); }

bool KZelWriterZel7Impl::CollapseExternals(KZelDocument* document)
{
    if (!document || mExternals)
        return false;
    mMirrors.clear();
    mExternals = KZelDocument::Create(document, kExternals);
    if (!mExternals)
        return false;
    CollapseWalk walk;
    const bool collapsed = Collapse(document, walk);
    if (mMovedObjects.empty()) {
        mExternals->Destroy();
        mExternals = nullptr;
        mMirrors.clear();
    }
    return collapsed;
}

bool KZelWriterZel7Impl::Collapse(KZelDocument* document, CollapseWalk& walk)
{
    if (!walk.mCollapsed.insert(document).second)
        return true;
    // Moves change the sources: the count is taken again each time round.
    for (int i = 0; i < document->GetSrcObjectCount(); ++i) {
        KZelObject* source = document->GetSrcObject(i);
        if (!source)
            continue;
        KZelObject* referenced = source->GetReferenceTo();
        KZelDocument* external = referenced ? referenced->GetDocument() : nullptr;
        // What lies inside the written document is in the file already; an object of no
        // document has no document to mirror and is written as it is.
        if (external && !IsInsideWritten(external)) {
            KZelDocument* mirror = MirrorOf(external);
            if (!mirror)
                return false;
            walk.mMoved.clear();
            MoveInto(referenced, mirror, walk);
        }
        KZelDocument* inner = KZelCheckedCast<KZelDocument>(source);
        if (inner && inner != mExternals && !Collapse(inner, walk))
            return false;
    }
    return MoveOutsideImplementations(walk);
}

KZelDocument* KZelWriterZel7Impl::MirrorOf(KZelDocument* external)
{
    if (!mExternals || !external)
        return nullptr;
    auto found = mMirrors.find(external);
    if (found != mMirrors.end())
        return found->second;
    // The documents above it are mirrored first, each once: a circle of documents ends in
    // "Externals".
    std::vector<KZelDocument*> chain;
    for (KZelDocument* current = external; current && mMirrors.find(current) == mMirrors.end() &&
                                           std::find(chain.begin(), chain.end(), current) == chain.end();
         current = current->GetDocument())
        chain.push_back(current);
    KZelDocument* mirror = nullptr;
    for (auto document = chain.rbegin(); document != chain.rend(); ++document) {
        KZelDocument* above = (*document)->GetDocument();
        auto parent = above ? mMirrors.find(above) : mMirrors.end();
        mirror = KZelDocument::Create(parent != mMirrors.end() ? parent->second : mExternals, (*document)->GetName());
        if (!mirror)
            return nullptr;
        mMirrors[*document] = mirror;
        KZelDocumentInfo* info = mirror->GetDocumentInfo();
        KZelDocumentInfo* written = mDocument->GetDocumentInfo();
        if (info && written) {
            // The document's own addresses stay readable beside those of the file.
            KZelDocumentInfo* own = (*document)->GetDocumentInfo();
            KeepOriginal(info, info->SrcDocumentUrl, own ? own->SrcDocumentUrl.Get() : info->SrcDocumentUrl.Get());
            KeepOriginal(info, info->Url, own ? own->Url.Get() : info->Url.Get());
            info->SrcDocumentUrl.Set(written->SrcDocumentUrl.Get());
            info->Url.Set(written->Url.Get());
        }
    }
    return mirror;
}

void KZelWriterZel7Impl::MoveInto(KZelObject* object, KZelDocument* mirror, CollapseWalk& walk)
{
    if (!object || !walk.mMoved.insert(object).second)
        return;
    KZelDocument* current = object->GetDocument();
    // What the written document holds is in the file already, and stays where it is.
    if (current != mirror && current && IsInsideWritten(current))
        return;
    if (current != mirror) {
        const bool known = std::any_of(mMovedObjects.begin(), mMovedObjects.end(),
                                       [&](const std::pair<KZelObject*, KZelDocument*>& moved) {
                                           return moved.first == object;
                                       });
        if (!known)
            mMovedObjects.emplace_back(object, current);
        object->SetDocument(nullptr);
        object->SetDocument(mirror);
    }
    MoveInto(object->GetReferenceTo(), mirror, walk);
    for (int i = 0; i < object->GetSrcObjectCount(KZelObject::ClassId); ++i)
        MoveInto(object->GetSrcObject(KZelObject::ClassId, i), mirror, walk);
    for (KZelProperty property = object->GetFirstProperty(); property.IsValid();
         property = object->GetNextProperty(property)) {
        for (int i = 0; i < property.GetSrcObjectCount(); ++i)
            MoveInto(property.GetSrcObject(i), mirror, walk);
    }
}

bool KZelWriterZel7Impl::MoveOutsideImplementations(CollapseWalk& walk)
{
    // Gathered by their document, in the order their documents are met.
    std::vector<std::pair<KZelDocument*, std::vector<KZelImplementation*>>> gathered;
    auto gather = [&](KZelImplementation* implementation) {
        if (!implementation)
            return;
        KZelDocument* document = implementation->GetDocument();
        if (document && IsInsideWritten(document))
            return;
        auto group = std::find_if(gathered.begin(), gathered.end(),
                                  [&](const auto& entry) { return entry.first == document; });
        if (group == gathered.end())
            group = gathered.insert(gathered.end(), {document, {}});
        if (std::find(group->second.begin(), group->second.end(), implementation) == group->second.end())
            group->second.push_back(implementation);
    };
    const size_t moved = mMovedObjects.size();
    for (size_t m = 0; m < moved; ++m) {
        KZelObject* object = mMovedObjects[m].first;
        gather(object->GetDefaultImplementation());
        for (int i = 0; i < object->GetImplementationCount(); ++i)
            gather(object->GetImplementation(i));
    }
    bool result = true;
    for (const auto& group : gathered) {
        KZelDocument* document = group.first;
        KZelDocument* mirror = document ? MirrorOf(document) : mExternals;
        if (!mirror) {
            result = false;
            continue;
        }
        std::vector<KZelImplementation*> ordered = group.second;
        if (document) {
            // In the document's own order.
            ordered.clear();
            for (int i = 0; i < document->GetSrcObjectCount(KZelImplementation::ClassId); ++i) {
                auto* implementation = static_cast<KZelImplementation*>(document->GetSrcObject(KZelImplementation::ClassId, i));
                if (std::find(group.second.begin(), group.second.end(), implementation) != group.second.end())
                    ordered.push_back(implementation);
            }
        }
        for (KZelImplementation* implementation : ordered) {
            walk.mMoved.clear();
            MoveInto(implementation, mirror, walk);
        }
    }
    return result;
}

bool KZelWriterZel7Impl::RestoreMovedObjects()
{
    for (const std::pair<KZelObject*, KZelDocument*>& moved : mMovedObjects) {
        moved.first->SetDocument(nullptr);
        if (moved.second)
            moved.first->SetDocument(moved.second);
    }
    mMovedObjects.clear();
    if (mExternals) {
        std::vector<KZelDocument*> mirrors;
        CollectDocuments(mirrors, mExternals);
        for (auto document = mirrors.rbegin(); document != mirrors.rend(); ++document)
            (*document)->Destroy();
        mExternals = nullptr;
    }
    // The mirrors are gone: a later write makes its own.
    mMirrors.clear();
    return true;
}

// ---------------------------------------------------------------------------------------
// Binary data

void KZelWriterZel7Impl::WriteBinaryData(KZelBinaryDataReader& reader) { KZelWriteBinaryData(*mZel, reader); }

} // namespace zelsdk_2012_0
