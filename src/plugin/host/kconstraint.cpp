#include "plugin/host/kconstraint.h"

#include "plugin/host/kmodel.h"

namespace {

IObject* Self(KPlug* object) { return object; }
const KInterfaceEntry kConstraintInterfaces[] = {{kInterfaceConstraint, Self}};

} // namespace

int KConstraint::ClassId = kClassIdConstraint;
const KClassDefinition KConstraint::ClassDefinition(KConstraint::ClassId, "KConstraint", &KObject::ClassDefinition,
                                                    nullptr, sizeof(KConstraint), kConstraintInterfaces, 1);
int KConstraintRelation::ClassId = kClassIdConstraintRelation;
const KClassDefinition KConstraintRelation::ClassDefinition(KConstraintRelation::ClassId, "KConstraintRelation",
                                                            &KObject::ClassDefinition, nullptr,
                                                            sizeof(KConstraintRelation));
