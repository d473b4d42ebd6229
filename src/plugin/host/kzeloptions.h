#ifndef ZEL_PLUGIN_HOST_KZELOPTIONS_H
#define ZEL_PLUGIN_HOST_KZELOPTIONS_H
// Internal: not part of the interface.

#include "plugin/host/kobject.h"

#include <cstdint>
#include <map>
#include <vector>

/// What a load or save does with one object or kind of object: its element choice and
/// whether its animation goes along.
class KSceneOption
{
public:
    /// Element choices.
    enum EElement
    {
        eElementLoad = 0,    ///< taken as it is
        eElementAppend = 1,  ///< added beside what the scene has
        eElementMerge = 2,   ///< merged into an object of the same name
        eElementDiscard = 3, ///< left out
    };

    KSceneOption() = default;
    KSceneOption(int element, bool animation) : mElement(element), mAnimation(animation) {}
    int Element() const { return mElement; }
    bool Animation() const { return mAnimation; }

private:
    int mElement = eElementLoad;
    bool mAnimation = true;
};

/// One take of a load or save: its name in the source, whether it is selected, its name in
/// the destination.
struct KZelOptionsTake
{
    KString mName;
    bool mSelected = true;
    KString mStoredName;
};

/// The host's load and save options: scene options per object and per named kind of object
/// (such as "Materials") over a default one, and the take records.
class KZelOptions : public KObject
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }

    KZelOptions() : KObject("ZelOptions") {}
    /// Takes every option and take record of the other.
    void Copy(const KZelOptions& other);

    /// The object's own scene option, else the default.
    KSceneOption GetSceneOption(KObject* object) const;
    /// The named option, else the default.
    KSceneOption GetSceneOption(const char* name) const;
    void SetSceneOption(KObject* object, const KSceneOption& option);
    void SetSceneOption(const char* name, const KSceneOption& option);
    /// Every scene option, the default included, becomes this one.
    void SetAll(int element, bool animation);

    int GetTakeCount() const { return static_cast<int>(mTakes.size()); }
    /// Null outside 0 to count - 1.
    KZelOptionsTake* GetTake(int index);
    int AddTake(const KZelOptionsTake& take);
    void ClearTakes() { mTakes.clear(); }

private:
    KSceneOption mDefault;
    std::map<int64_t, KSceneOption> mByObject;
    std::map<KString, KSceneOption> mByName;
    std::vector<KZelOptionsTake> mTakes;
};

#endif
