#ifndef ZEL_PLUGIN_HOST_KCONSTRAINT_H
#define ZEL_PLUGIN_HOST_KCONSTRAINT_H
// Internal: not part of the interface.

#include "plugin/host/kobject.h"

#include <vector>

class IZelObject;
class KModel;

/// A host constraint of one of the types the host registers under "Constraints"; it tells its
/// type name ("Aim", "Parent-Child", ...) through the constraint interface
/// (kInterfaceConstraint), which the constraint itself answers.
class KConstraint : public KObject
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    KConstraint(const char* fullName, const char* type) : KObject(fullName), mType(type) {}

    const char* GetConstraintTypeName() const { return mType.Buffer(); }
    /// The constraint's own check; with -1 it checks every source.
    virtual bool CheckValidity(int source) const { return source == -1 ? mValid : true; }
    void SetValid(bool valid) { mValid = valid; }
    /// Renames the source-weight properties after its sources; counted.
    void RefreshSourceWeightPropertyName(IZelObject*) { ++mWeightNameRefreshes; }
    int GetWeightNameRefreshCount() const { return mWeightNameRefreshes; }

    /// Sets up the connectors of every constraint that waited for its objects; counted.
    static void DelayedSetupAllConnectorsForAllConstraints();
    static int GetDelayedSetupCount();

private:
    KString mType;
    bool mValid = true;
    int mWeightNameRefreshes = 0;
};

/// The host's own factory of a constraint type under "Constraints" ("Position From
/// Positions", "Rotation From Rotations", "Scale From Scales", "Parent-Child", "Single Chain
/// IK", "Aim"): Object_Create finds these without any registration. Null for any other.
KObjectFactory KConstraint_FindHostFactory(const char* path, const char* type);
void KConstraint_Reset();

/// A relation of the host's relation constraints; the relations that feed it are its sources.
class KConstraintRelation : public KObject
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KObject::KObject;
};

/// The control rig of a character: FK models and IK effector sets, each element keeping the
/// offsets the rig applies to its model.
class KControlSetPlug : public KObject
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KObject::KObject;

    struct KElement
    {
        HdlKPlug mModel;
        double mTranslationOffset[3] = {0, 0, 0};
        double mRotationOffset[3] = {0, 0, 0};
        double mScalingOffset[3] = {1, 1, 1};
        KModel* GetModel() const;
    };
    /// Appends an FK element (the model may be null: an empty slot).
    int AddFKModel(KModel* model);
    int GetFKModelCount() const { return static_cast<int>(mFK.size()); }
    /// Null outside 0 to count - 1.
    KElement* GetFKModel(int index);
    /// Appends an element to the IK effector set (made when missing).
    int AddIKEffector(int set, KModel* model);
    int GetIKEffectorSetCount() const { return static_cast<int>(mIK.size()); }
    int GetIKEffectorCount(int set) const;
    KElement* GetIKEffector(int set, int index);

    /// Brings a rig of an older file to the current axis conventions; counted.
    void OldAxisSupportCheck() { ++mAxisChecks; }
    int GetOldAxisSupportCheckCount() const { return mAxisChecks; }
    /// Fits the control set to its character after a rig came in (noted in the
    /// character-load log).
    void ControlSetAdapt(bool first, bool second);

private:
    std::vector<KElement> mFK;
    std::vector<std::vector<KElement>> mIK;
    int mAxisChecks = 0;
};

#endif
