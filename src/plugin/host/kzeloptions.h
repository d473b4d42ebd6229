#ifndef ZEL_PLUGIN_HOST_KZELOPTIONS_H
#define ZEL_PLUGIN_HOST_KZELOPTIONS_H
// Internal: not part of the interface.

#include "plugin/host/kobject.h"
#include "plugin/host/kproperty.h"
#include "plugin/host/ktime.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class KImage;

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
    // What a load learns of the take from the file.
    KString mDescription{};
    /// The load makes a new host take for it.
    bool mCreateNewTake = false;
    KTimeSpan mLocalTimeSpan{};
    KTimeSpan mReferenceTimeSpan{};
    /// The take's thumbnail, shared by copies of the record.
    std::shared_ptr<KImage> mThumbnail{};
};

/// What a load learns of the file before reading it.
struct KZelOptionsFileInfo
{
    bool mNative = false;
    bool mNonNative = false;
    bool mTemplate = false;
    bool mPassword = false;
    int mDeviceCount = 0;
    int mCharacterCount = 0;
    int mModelCount = 0;
    int mConstraintCount = 0;
};

/// The host's load and save options: switches held as properties of the object, scene
/// options per object and per named kind of object (such as "Materials") over a default one,
/// and the take records.
class KZelOptions : public KObject
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }

    /// Every switch at its default (off, format 0, scene settings on), for a load.
    KZelOptions();
    /// Takes every switch, scene option and take record of the other.
    void Copy(const KZelOptions& other);

    // The switches of a save and of its dialogs.
    /// The save asks for a file name even when the scene has one.
    KPropertyTemplate<bool> mAskForFileName;
    /// The options form is shown.
    KPropertyTemplate<bool> mShowOptionsForm;
    /// The save is a "save as".
    KPropertyTemplate<bool> mSaveAs;
    /// Only the selection is saved.
    KPropertyTemplate<bool> mSelectionSave;
    /// The writer: 0 binary, 1 ASCII.
    KPropertyTemplate<int> mFileFormat;
    KPropertyTemplate<bool> mEmbedMedia;
    /// Each selected take goes to a file of its own.
    KPropertyTemplate<bool> mOneTakePerFile;
    /// Per-take files are named after the take alone.
    KPropertyTemplate<bool> mUseTakeName;
    // Which models of a character a character save selects, and whether it deselects
    // everything first.
    KPropertyTemplate<bool> mCharacterSkeleton;
    KPropertyTemplate<bool> mCharacterControlRig;
    KPropertyTemplate<bool> mCharacterExtensions;
    KPropertyTemplate<bool> mCharacterDeselectFirst;
    // The scene settings a load or save carries (SetAllSettings sets them all).
    KPropertyTemplate<bool> mGlobalLighting;
    KPropertyTemplate<bool> mCameraSwitcher;
    KPropertyTemplate<bool> mSystemCameras;
    KPropertyTemplate<bool> mCurrentCamera;
    KPropertyTemplate<bool> mTimeSettings;
    // A character load without animation: either one leaves the takes out.
    KPropertyTemplate<bool> mCharacterNoAnimation;
    KPropertyTemplate<bool> mCharacterNoTakes;
    // A load of animation onto a character (the control rig and extensions are taken over by
    // mCharacterControlRig and mCharacterExtensions): how the animation arrives (0 merge
    // objects, 1 retarget without plot, 3 plot sampled data, 4 plot to skeleton, 5 plot to
    // control rig), whether conflicts are accepted, and the switches of the transfer.
    KPropertyTemplate<int> mCharacterLoadMode;
    KPropertyTemplate<bool> mCharacterAcceptConflicts;
    KPropertyTemplate<bool> mCharacterTransferExtensionAnimation;
    KPropertyTemplate<bool> mCharacterControlSetAdaptFirst;
    KPropertyTemplate<bool> mCharacterControlSetAdaptSecond;
    KPropertyTemplate<bool> mCharacterRetarget;
    KPropertyTemplate<bool> mCharacterSolverReset;
    /// Filled from the file by a load's initialisation; emptied by RetrieveInit.
    KZelOptionsFileInfo mFileInfo;
    // The save's writer and its settings.
    /// 0 picks the version-6 writer of the save settings' format; any other value leaves the
    /// file format as the writer.
    KPropertyTemplate<int> mFileType;
    /// Array compression of the native writer: on, from 1024 bytes, level 1 by default.
    KPropertyTemplate<bool> mCompressArrays;
    KPropertyTemplate<int> mCompressMinSize;
    KPropertyTemplate<int> mCompressLevel;
    /// Kilobytes of the writer's cache; 1024 by default.
    KPropertyTemplate<int> mCacheSize;
    /// 0 saves the story with a selection.
    KPropertyTemplate<int> mStoryChoice;
    /// A text of the save, used when enabled.
    KString mTextOption;
    unsigned char mTextEnabled = 0;

    /// Ready for a load of the file (null: no file yet): every switch, scene option and take
    /// back to its default, the take records emptied.
    void RetrieveInit(const char* path);
    /// Ready for a save: the same defaults, and with takes one selected record per take of the
    /// host scene, in the scene's order, each keeping its name.
    void StoreInit(bool withTakes);
    /// Whether the last initialisation was StoreInit.
    bool IsStore() const { return mStore; }
    /// The file of the last RetrieveInit; empty after StoreInit.
    const char* GetFilePath() const { return mFilePath.Buffer(); }
    /// Back to the defaults of the context (0 save, 1 load): the scene options when elements
    /// is set, the scene settings when settings is set.
    void SetDefault(int context, bool elements, bool settings);
    /// The remembered save choices of the host's configuration file (null: "@Application.txt",
    /// section "SaveLoad": "Format", "EmbedMedias", "OneTakePerFile", "UseTakeName") for the
    /// save context 0; a load context reads nothing. False when the context is neither.
    bool LoadFromFile(const char* fileName, int context, bool reserved);
    /// Every scene setting on or off.
    void SetAllSettings(bool on);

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

    // Load switches of the take import, and the load's namespace.
    /// The first selected take goes into the host's first take.
    KPropertyTemplate<bool> mFirstTake;
    /// 2: after the load a take's spans become the span of its animation data.
    KPropertyTemplate<int> mTimeSpanMode;
    /// The namespace a load puts its objects into (empty: none).
    KString mNamespaceOnLoad;

private:
    void ResetSwitches();

    KSceneOption mDefault;
    std::map<int64_t, KSceneOption> mByObject;
    std::map<KString, KSceneOption> mByName;
    std::vector<KZelOptionsTake> mTakes;
    bool mStore = false;
    KString mFilePath;
};

#endif
