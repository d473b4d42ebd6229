#ifndef ZEL_PLUGIN_HOST_KCONSTRAINT_H
#define ZEL_PLUGIN_HOST_KCONSTRAINT_H
// Internal: not part of the interface.

#include "plugin/host/kobject.h"

/// A constraint; it tells its type name ("Aim", "Parent-Child", ...) through the constraint
/// interface (kInterfaceConstraint), which the constraint itself answers.
class KConstraint : public KObject
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    KConstraint(const char* name, const char* typeName) : KObject(name), mTypeName(typeName) {}
    const char* GetConstraintTypeName() const { return mTypeName.Buffer(); }

private:
    KString mTypeName;
};

/// A relation of the host's relation constraints; the relations that feed it are its sources.
class KConstraintRelation : public KObject
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KObject::KObject;
    bool IsSelected() const { return mSelected; }
    void SetSelected(bool selected) { mSelected = selected; }

private:
    bool mSelected = false;
};

#endif
