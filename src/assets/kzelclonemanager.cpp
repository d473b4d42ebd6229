/*
 * Gathers what an object depends on through the source connections of its properties, and copies a
 * set of objects together with their wiring. A clone set carries both input and output: the
 * caller's policies go in with each key, and the clones come back in the same elements. Cloning
 * takes two passes over the set, objects first and connections second, because a connection may
 * lead to any other member. Gathering and rewiring step through an object's properties with the
 * same root-first walk, and rewiring uses the set as its map from original to clone.
 */
#include "assets/kzelclonemanager.h"

#include <cstdint>

namespace zelsdk_2012_0 {

namespace {

// The walk over an object's properties that both engines share: the root, then every
// property below it.
KZelProperty NextProperty(const KZelObject& object, const KZelProperty& property)
{
    return property.IsRoot() ? object.GetFirstProperty() : object.GetNextProperty(property);
}

// Null means that the object is not in the set. An element whose mObjectClone is null means
// something else: the object is a member, but its clone could not be made. CloneConnections treats
// the two cases differently.
const KZelCloneManager::CloneSetElement* ElementOf(const KZelCloneManager::CloneSet& set, KZelObject* object)
{
    const KZelCloneManager::CloneSet::RecordType* record = set.Find(object);
    return record ? &record->GetValue() : nullptr;
}

} // namespace

int KZelDependenciesHelper::AddDependents(KSet2<KZelObject*>& set, const KZelObject* object, KZelCriteria criteria,
                                          int depth) const
{
    if (!object || depth < 1 || depth > sMaximumDepth)
        return 0;
    // The recursive calls add to the same set, so the difference in size at the end counts their
    // additions too, but not what the caller had put in.
    const int before = set.GetSize();
    const KZelQuery* query = criteria.GetQuery();
    for (KZelProperty p = object->GetRootProperty(); p.IsValid(); p = NextProperty(*object, p)) {
        const int sourceCount = p.GetSrcObjectCount(criteria);
        for (int i = 0; i < sourceCount; ++i) {
            KZelObject* source = p.GetSrcObject(criteria, i);
            // Inserting before descending is what ends circles: an object met again is already in
            // the set and is not expanded a second time. At depth 1 the sources are still added,
            // but the nested call gets depth 0 and returns at once.
            if (source && set.Insert(source).mSecond)
                AddDependents(set, source, criteria, depth - 1);
        }
        const int propertyCount = p.GetSrcPropertyCount();
        for (int i = 0; i < propertyCount; ++i) {
            // A connected property stands for the object that owns it. The property sources are
            // listed without the criteria, unlike the object sources above, so the owner's root
            // property is put to the query here.
            KZelObject* owner = p.GetSrcProperty(i).GetZelObject();
            if (!owner || set.Find(owner) || !query || !query->IsValid(owner->GetRootProperty()))
                continue;
            set.Insert(owner);
            AddDependents(set, owner, criteria, depth - 1);
        }
    }
    return set.GetSize() - before;
}

KZelCloneManager::CloneSetElement::CloneSetElement(int srcPolicy, int externalDstPolicy,
                                                   KZelObject::ECloneType cloneType)
    : mType(cloneType), mSrcPolicy(srcPolicy), mExternalDstPolicy(externalDstPolicy), mObjectClone(nullptr)
{
}

int KZelCloneManager::KZelObjectCompare::operator()(KZelObject* const& a, KZelObject* const& b) const
{
    // Integers give a total order even for addresses of unrelated objects, and comparing them
    // instead of subtracting avoids squeezing a pointer-sized difference into an int.
    const uintptr_t left = reinterpret_cast<uintptr_t>(a);
    const uintptr_t right = reinterpret_cast<uintptr_t>(b);
    return left < right ? -1 : (left > right ? 1 : 0);
}

void KZelCloneManager::AddDependents(CloneSet& set, const KZelObject* object, const CloneSetElement& element,
                                     KZelCriteria criteria, int depth) const
{
    // A separate set keeps objects already in the clone set from stopping the walk: they are still
    // expanded, and only the final insertion passes over them.
    KSet2<KZelObject*> dependents;
    if (KZelDependenciesHelper().AddDependents(dependents, object, criteria, depth) < 1)
        return;
    for (auto it = dependents.Begin(); it != dependents.End(); ++it)
        set.Insert(it->GetValue(), element);
}

bool KZelCloneManager::Clone(CloneSet& set, KZelObject* container) const
{
    bool result = true;
    for (auto it = set.Begin(); it != set.End(); ++it) {
        KZelObject* original = it->GetKey();
        if (!original)
            continue;
        CloneSetElement& element = it->GetValue();
        element.mObjectClone = original->Clone(element.mType, container);
        // The clone is made before the result is combined, so one failure does not keep the
        // remaining objects from being cloned. The clones that were made stay in their elements;
        // nothing is destroyed here.
        result = result && element.mObjectClone;
    }
    for (auto it = set.Begin(); it != set.End(); ++it)
        result = CloneConnections(it.GetRecord(), set) && result;
    return result;
}

bool KZelCloneManager::CloneConnections(CloneSet::RecordType* entry, const CloneSet& set) const
{
    if (!entry || !entry->GetKey() || !entry->GetValue().mObjectClone)
        return false;
    const KZelObject& original = *entry->GetKey();
    KZelObject& clone = *entry->GetValue().mObjectClone;
    const int srcPolicy = entry->GetValue().mSrcPolicy;
    const bool externalDestinations = (entry->GetValue().mExternalDstPolicy & sConnectToOriginal) != 0;
    if (srcPolicy == 0 && entry->GetValue().mExternalDstPolicy == 0)
        return true;

    bool result = true;
    KZelProperty op = original.GetRootProperty();
    KZelProperty cp = clone.GetRootProperty();
    for (; op.IsValid() && cp.IsValid(); op = NextProperty(original, op), cp = NextProperty(clone, cp)) {
        if (cp.GetHierarchicalName() != op.GetHierarchicalName())
            continue;

        const int sourceCount = op.GetSrcObjectCount();
        for (int i = 0; i < sourceCount; ++i) {
            KZelObject* source = op.GetSrcObject(i);
            if (!source)
                continue;
            bool done = false;
            const CloneSetElement* inSet = ElementOf(set, source);
            // With policy 3, a source in the set is connected through its clone and one outside it
            // directly. With 2, a source outside is left out; with 1, the original is connected
            // even when it has a clone. A member whose clone is missing turns the result false,
            // and policy 3 then still connects the original, because done stays false.
            if ((srcPolicy & sConnectToClone) && inSet) {
                if (inSet->mObjectClone) {
                    result = cp.ConnectSrcObject(inSet->mObjectClone) && result;
                    done = true;
                } else {
                    result = false;
                }
            }
            if ((srcPolicy & sConnectToOriginal) && !done)
                result = cp.ConnectSrcObject(source) && result;
        }

        const int propertyCount = op.GetSrcPropertyCount();
        for (int i = 0; i < propertyCount; ++i) {
            const KZelProperty source = op.GetSrcProperty(i);
            if (!source.IsValid())
                continue;
            bool done = false;
            const CloneSetElement* inSet = ElementOf(set, source.GetZelObject());
            if ((srcPolicy & sConnectToClone) && inSet) {
                if (inSet->mObjectClone) {
                    // The clone's property of the same name stands for the original's.
                    const KZelProperty cloned =
                        inSet->mObjectClone->FindPropertyHierarchical(source.GetHierarchicalName());
                    result = cloned.IsValid() && cp.ConnectSrcProperty(cloned) && result;
                    // Set even when the clone has no property of that name: the result is then
                    // false, and the original property is not connected in its place.
                    done = true;
                } else {
                    result = false;
                }
            }
            if ((srcPolicy & sConnectToOriginal) && !done)
                result = cp.ConnectSrcProperty(source) && result;
        }

        if (!externalDestinations)
            continue;
        const int destinationCount = op.GetDstObjectCount();
        for (int i = 0; i < destinationCount; ++i) {
            KZelObject* destination = op.GetDstObject(i);
            // A destination inside the set is passed over because its own entry handles that
            // connection from the source side, under its own mSrcPolicy.
            if (destination && !ElementOf(set, destination))
                result = cp.ConnectDstObject(destination) && result;
        }
        const int destinationPropertyCount = op.GetDstPropertyCount();
        for (int i = 0; i < destinationPropertyCount; ++i) {
            const KZelProperty destination = op.GetDstProperty(i);
            if (destination.IsValid() && !ElementOf(set, destination.GetZelObject()))
                result = cp.ConnectDstProperty(destination) && result;
        }
    }
    return result;
}

} // namespace zelsdk_2012_0
