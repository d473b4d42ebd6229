#ifndef ZEL_PLUGIN_HOST_KCHARACTER_H
#define ZEL_PLUGIN_HOST_KCHARACTER_H
// Internal: not part of the interface.

#include "plugin/host/kobject.h"

#include <vector>

class KModel;

/// A host character: the rig that binds a skeleton to the host's character solver.
class KCharacter : public KObject
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KObject::KObject;

    /// The groups of models a character holds.
    enum EPart
    {
        eSkeleton,
        eControlRig,
        eExtensions,
    };
    /// Where the character takes its motion from.
    enum EInputType
    {
        eInputStance = 0,
        eInputCharacter = 1,
        eInputControlRig = 2,
    };

    /// Adds a model (not owned) to a group.
    void AddModel(KModel* model, EPart part);
    /// The group's models that still exist, in the order added.
    std::vector<KModel*> GetModels(EPart part) const;

    int GetInputType() const { return mInputType; }
    void SetInputType(int type) { mInputType = type; }
    /// Whether the character follows its input.
    bool GetActiveInput() const { return mActiveInput; }
    void SetActiveInput(bool active) { mActiveInput = active; }

private:
    std::vector<HdlKPlug> mModels[3];
    int mInputType = eInputStance;
    bool mActiveInput = false;
};

/// Selects (or deselects) the character's models of the groups asked for.
void SelectCharacterModels(bool select, KCharacter* character, bool skeleton, bool controlRig, bool extensions);

#endif
