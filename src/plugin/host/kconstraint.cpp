/*
 * Gives constraints, relations and control rigs their class definitions, maps constraint type
 * names to factories, and keeps the element lists of a rig. One table of type names serves both
 * the lookup and the objects made through it. A property finds out whether it is constrained by
 * asking the owners of its sources for the constraint interface. Rig elements store handles, and
 * the model is resolved from the handle each time it is asked for.
 */
#include "plugin/host/kconstraint.h"

#include "plugin/host/kmodel.h"
#include "plugin/host/kproperty.h"
#include "plugin/host/kobjectregistry.h"

#include <cstring>

namespace {

IObject* Self(KPlug* object) { return object; }
const KInterfaceEntry kConstraintInterfaces[] = {{kInterfaceConstraint, Self}};

} // namespace

int KConstraint::ClassId = kClassIdConstraint;
// The closing 1 matches the single entry in kConstraintInterfaces, so the two have to change
// together.
const KClassDefinition KConstraint::ClassDefinition(KConstraint::ClassId, "KConstraint", &KObject::ClassDefinition,
                                                    nullptr, sizeof(KConstraint), kConstraintInterfaces, 1);
int KConstraintRelation::ClassId = kClassIdConstraintRelation;
const KClassDefinition KConstraintRelation::ClassDefinition(KConstraintRelation::ClassId, "KConstraintRelation",
                                                            &KObject::ClassDefinition, nullptr,
                                                            sizeof(KConstraintRelation));
int KControlSetPlug::ClassId = kClassIdControlSetPlug;
const KClassDefinition KControlSetPlug::ClassDefinition(KControlSetPlug::ClassId, "KControlSetPlug",
                                                        &KObject::ClassDefinition, nullptr, sizeof(KControlSetPlug));

namespace {

int sDelayedSetups = 0;

// The position in this table is the template argument of MakeConstraint and the index into the
// factory array, so all three must keep the same order.
const char* const kConstraintTypes[] = {"Position From Positions", "Rotation From Rotations", "Scale From Scales",
                                        "Parent-Child",            "Single Chain IK",         "Aim"};

// The factory signature has no parameter for the type, so the table index is fixed at compile
// time: MakeConstraint<5> makes an "Aim" constraint.
template <int Type>
IObject* MakeConstraint(IObject*, char* name, void*)
{
    return static_cast<KObject*>(new KConstraint(name, kConstraintTypes[Type]));
}

} // namespace

void KConstraint::DelayedSetupAllConnectorsForAllConstraints() { ++sDelayedSetups; }

int KConstraint::GetDelayedSetupCount() { return sDelayedSetups; }

// Sources that are not properties, or whose owner is missing or no constraint, are skipped. With
// validOnly set, an invalid constraint does not end the search, as a later source may belong to a
// valid one.
bool KEvaluationProperty::IsConstrainted(bool validOnly) const
{
    for (int i = 0; i < GetSrcCount(); ++i) {
        const auto* source = dynamic_cast<const KProperty*>(GetSrc(i));
        KObject* owner = source ? source->GetOwnerObject() : nullptr;
        IObject* constraint = owner ? owner->IQuery(kInterfaceConstraint, 0) : nullptr;
        if (!constraint)
            continue;
        const auto* typed = dynamic_cast<const KConstraint*>(constraint);
        if (!validOnly || (typed && typed->CheckValidity(-1)))
            return true;
    }
    return false;
}

KObjectFactory KConstraint_FindHostFactory(const char* path, const char* type)
{
    static const KObjectFactory factories[] = {MakeConstraint<0>, MakeConstraint<1>, MakeConstraint<2>,
                                               MakeConstraint<3>, MakeConstraint<4>, MakeConstraint<5>};
    if (!path || !type || std::strcmp(path, "Constraints") != 0)
        return nullptr;
    // The bound must equal the length of both tables. Names compare exactly, so "aim" finds
    // nothing.
    for (int i = 0; i < 6; ++i) {
        if (std::strcmp(type, kConstraintTypes[i]) == 0)
            return factories[i];
    }
    return nullptr;
}

void KConstraint_Reset() { sDelayedSetups = 0; }

KModel* KControlSetPlug::KElement::GetModel() const { return static_cast<KModel*>(mModel.HKPlug()); }

int KControlSetPlug::AddFKModel(KModel* model)
{
    KElement element;
    element.mModel = model ? model->GetPlugHdl() : HdlKPlug();
    mFK.push_back(element);
    return static_cast<int>(mFK.size()) - 1;
}

KControlSetPlug::KElement* KControlSetPlug::GetFKModel(int index)
{
    // The pointer leads into the vector, so a later AddFKModel may leave it dangling.
    return index >= 0 && index < GetFKModelCount() ? &mFK[static_cast<size_t>(index)] : nullptr;
}

int KControlSetPlug::AddIKEffector(int set, KModel* model)
{
    if (set < 0)
        return -1;
    // Gaps are filled with empty sets: set 2 on a rig without sets makes sets 0, 1 and 2.
    if (static_cast<size_t>(set) >= mIK.size())
        mIK.resize(static_cast<size_t>(set) + 1);
    KElement element;
    element.mModel = model ? model->GetPlugHdl() : HdlKPlug();
    mIK[static_cast<size_t>(set)].push_back(element);
    return static_cast<int>(mIK[static_cast<size_t>(set)].size()) - 1;
}

int KControlSetPlug::GetIKEffectorCount(int set) const
{
    return set >= 0 && set < GetIKEffectorSetCount() ? static_cast<int>(mIK[static_cast<size_t>(set)].size()) : 0;
}

KControlSetPlug::KElement* KControlSetPlug::GetIKEffector(int set, int index)
{
    // GetIKEffectorCount gives 0 for a bad set, so this test also rejects a set out of range.
    if (index < 0 || index >= GetIKEffectorCount(set))
        return nullptr;
    return &mIK[static_cast<size_t>(set)][static_cast<size_t>(index)];
}
