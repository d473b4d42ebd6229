/*
 * Gives the objects of a load full names that do not clash. The load's namespace has to go on
 * first, because the clash check tests the full name as it stands. Names given out gather in the
 * caller's set, so one load must pass the same set for all its objects.
 */
#include "plugin/host/knameformatter.h"

#include "plugin/host/kentity.h"
#include "plugin/host/kzeloptions.h"

#include <string>

bool KNameFormatter::NeedNamespaceValidation(const KObject* object) { return object && !object->IsSystemObject(); }

void KNameFormatter::AppendNamespaceOnLoad(const char* nameSpace, KObject* object, bool)
{
    if (!object || !nameSpace || !*nameSpace)
        return;
    // The split is at the last colon, so "A:Arm" put into "Hero" ends with namespace "Hero:A" and
    // name "Arm".
    const KString full = KString(nameSpace) + ":" + object->GetObjectFullName();
    object->SetObjectFullName(full.Buffer());
}

void KNameFormatter::ValidateNamespaceClashing(const KStringList&, KCharPtrSet& names, bool, KObject* object,
                                               bool onlyWithinLoad)
{
    if (!object)
        return;
    KEntityScene* main = KEntity_GetMain();
    auto taken = [&](const KString& full) {
        if (names.Contains(full.Buffer()))
            return true;
        if (onlyWithinLoad)
            return false;
        KObject* other = main->FindObjectByName(full.Buffer());
        return other && other != object;
    };
    const KString full = object->GetObjectFullName();
    if (taken(full)) {
        const KString space = object->GetObjectNamespace();
        const KString name = object->GetObjectName();
        // Numbers go on the short name: with "Hero:Arm" and "Hero:Arm1" taken, the object becomes
        // "Hero:Arm2". If no number up to 999999 is free, the name stays.
        for (int n = 1; n < 1000000; ++n) {
            KString candidate = space.IsEmpty() ? KString() : space + ":";
            candidate += name;
            candidate += std::to_string(n).c_str();
            if (!taken(candidate)) {
                object->SetObjectFullName(candidate.Buffer());
                break;
            }
        }
    }
    names.Add(object->GetObjectFullName().Buffer());
}

void GenerateOnLoadNamespace(KString& nameSpace, const KZelOptions* options, const char*)
{
    nameSpace = options ? options->mNamespaceOnLoad : KString();
}
