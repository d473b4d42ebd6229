#ifndef ZEL_PLUGIN_HOST_KPOSE_H
#define ZEL_PLUGIN_HOST_KPOSE_H
// Internal: not part of the interface.

#include "plugin/host/kgematrix.h"
#include "plugin/host/kobject.h"

#include <vector>

/// One member of a pose: the object (weakly held), its matrix and whether that is global.
class KPoseNode
{
public:
    KPoseNode(KObject* object, const KgeAMatrix& matrix, bool global)
        : mObject(object ? object->GetPlugHdl() : HdlKPlug()), mMatrix(matrix), mGlobal(global)
    {
    }
    /// Null once the object is gone, or when there was none.
    KObject* GetObject() const { return static_cast<KObject*>(mObject.HKPlug()); }
    const KgeAMatrix& GetMatrix() const { return mMatrix; }
    bool IsGlobalMatrix() const { return mGlobal; }

private:
    HdlKPlug mObject;
    KgeAMatrix mMatrix;
    bool mGlobal;
};

/// A bind or rest pose: its members in order.
class KGenericPose : public KObject
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KObject::KObject;
    void AddNode(const KPoseNode& node) { mNodes.push_back(node); }
    int GetNodeCount() const { return static_cast<int>(mNodes.size()); }
    /// Index from 0 to count - 1.
    const KPoseNode& GetNode(int index) const { return mNodes[index]; }

private:
    std::vector<KPoseNode> mNodes;
};

/// A bind pose: the matrices of a skin's models when it was bound.
class KBindPose : public KGenericPose
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KGenericPose::KGenericPose;
};

/// A character's pose.
class KCharacterPose : public KObject
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KObject::KObject;
};

#endif
