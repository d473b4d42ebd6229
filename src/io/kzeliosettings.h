#ifndef ZEL_IO_KZELIOSETTINGS_H
#define ZEL_IO_KZELIOSETTINGS_H

#include "core/kstringlist.h"
#include "core/ktime.h"
#include "manager/kzelobjectclass.h"
#include "object/kzeldatatype.h"
#include "object/kzelobject.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace zelsdk_2012_0 {

class KZelAsfScene;
class KZelIOSettings;

/// The languages of an option's labels, in the order of the label slots.
enum ZELUILANGUAGE
{
    eLanguageENU = 0,
    eLanguageDEU,
    eLanguageFRA,
    eLanguageJPN,
    eLanguageKOR,
    eLanguageCHS,
    eLanguageCount
};

/// What the settings object keeps about one of its groups and options.
struct PropInfo
{
    void* mReserved1 = nullptr;
    void* mReserved2 = nullptr;
    void* mReserved3 = nullptr;
    /// One label per ZELUILANGUAGE; the English one is the option's own label.
    KStringList mLabels;
};

/// The frame rate and the skeleton that the motion-capture readers (direction 0) or writers
/// (direction 1) share. The frame rate lives in the option
/// "<Import or Export>|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate", the ownership of
/// the skeleton in "...|Motion_Base|MotionASFSceneOwned"; a missing option is not written.
class KZelIOMotionInfo
{
public:
    KZelIOMotionInfo() = default;
    ~KZelIOMotionInfo() = default;
    KZelIOMotionInfo(const KZelIOMotionInfo&) = delete;
    KZelIOMotionInfo& operator=(const KZelIOMotionInfo&) = delete;

    /// Takes the direction (0 import, any other value export) and the global time mode,
    /// whose rate is written to the frame-rate option, and destroys the skeleton when it is
    /// owned; one that is not owned stays held. The ownership option says whether it is
    /// owned; without that option the record's own flag from SetAsfScene does, so a
    /// skeleton the caller kept is never destroyed.
    void Reset(int direction);
    /// A mode other than 0 is taken with its rate. Mode 0 with a rate takes the mode whose
    /// rate lies within 0.001 of it (0 when none) and writes the rate itself; mode 0 with
    /// rate 0 takes the global mode.
    void SetTimeMode(KTime::ETimeMode mode, double frameRate);
    /// One frame of the time mode; in mode 0, one over the frame-rate option in seconds, or
    /// 0 ticks when that rate is 0 or missing.
    KTime GetFrameDuration() const;
    /// Whether the record still holds the global time mode as a new record, Reset or
    /// SetTimeMode(0, 0) took it, with its rate in the frame-rate option: no rate of the
    /// caller's. A writer then takes the time mode of the scene it writes, which is the
    /// global one unless the scene has its own.
    bool HoldsGlobalTimeMode() const;
    /// Holds the skeleton and writes owned to the ownership option. A different skeleton
    /// held owned is destroyed first.
    void SetAsfScene(KZelAsfScene* scene, bool owned);

    KTime::ETimeMode mTimeMode = KTime::eTimeModeDefault;
    KZelAsfScene* mAsfScene = nullptr;
    int mDirection = 0;
    KZelIOSettings* mSettings = nullptr;

private:
    friend class KZelIOSettings;

    /// The option of the record's direction: "<Import or Export>|AdvOptGrp|FileFormat|
    /// Motion_Base|" followed by name.
    KString OptionPath(const char* name) const;
    /// Destroys the skeleton and forgets it when it is owned.
    void ReleaseAsfScene();

    bool mAsfSceneOwned = false;
    /// The global mode the record last took; false once the caller chose a mode or a rate.
    bool mGlobalTimeMode = true;
    KTime::ETimeMode mGlobalMode = KTime::eTimeModeDefault;
};

/// The option tree of imports and exports: groups and typed options below the object's root
/// property, addressed by paths whose parts are joined by '|' ("Import|AdvOptGrp|Cache|
/// CacheSize"). Creating the object fills the common options and those of every registered
/// reader and writer. Each group and option added through this class has an information
/// record that the object owns.
class KZelIOSettings : public KZelObjectClass<KZelIOSettings, KZelObject>
{
public:
    // Paths. "IOSRoot" names the root whatever the object's name; "IOSRoot|" in front of a
    // path is dropped. Parts are compared case-sensitively.
    KZelProperty GetProperty(const char* path) const;
    /// From parent, which knows nothing of "IOSRoot".
    KZelProperty GetProperty(const KZelProperty& parent, const char* path) const;

    // Typed values. A Get answers default when the option is missing or its value does not
    // convert (GetKTimeProp 0 ticks and GetStringProp "" for a value that does not convert).
    // A Set converts the value to the option's type; a missing option, a refused or an
    // unconvertible value leave everything as it was.
    bool GetBoolProp(const char* path, bool defaultValue) const;
    void SetBoolProp(const char* path, bool value);
    double GetDoubleProp(const char* path, double defaultValue) const;
    void SetDoubleProp(const char* path, double value);
    int GetIntProp(const char* path, int defaultValue) const;
    void SetIntProp(const char* path, int value);
    KTime GetKTimeProp(const char* path, KTime defaultValue) const;
    void SetKTimeProp(const char* path, KTime value);
    KString GetStringProp(const char* path, KString defaultValue) const;
    void SetStringProp(const char* path, KString value);

    // Enumerations.
    /// The item index, unchecked against the items.
    int GetEnumProp(const char* path, int defaultValue) const;
    void SetEnumProp(const char* path, int index);
    /// The selected item's text; default when no item is selected (-1 or below), "" for an
    /// index past the last item.
    KString GetEnumProp(const char* path, KString defaultValue) const;
    /// Selects the first item equal to value without regard to case; nothing when none is.
    void SetEnumProp(const char* path, KString value);
    /// The first item equal to value, compared case-sensitively; -1 when none is.
    int GetEnumIndex(const char* path, KString value) const;
    int GetEnumIndex(const KZelProperty& option, KString value, bool noCase = false) const;
    /// Compared without regard to case.
    bool IsEnumExist(const KZelProperty& option, KString value) const;
    /// Removes every item and selects index 0.
    void EmptyEnumProp(const char* path);
    /// Removes the first item equal to value without regard to case. Removing the first
    /// item selects index 0; any other removal leaves the index as it was.
    void RemoveEnumPropValue(const char* path, KString value);

    // Flags.
    /// False when the path is missing.
    bool SetFlag(const char* path, ZelPropertyFlags::eZelPropertyFlags flag, bool value);
    /// Sets the hidden flag 0x4000 to !visible, below the option too when withChildren.
    void SetPropVisible(const KZelProperty& option, bool withChildren, bool visible);

    // Adding groups and options. A name already used under the parent answers that node,
    // with its own type and label; an initial value given is written to it all the same.
    // Each node gets a fresh information record. An invalid parent answers an invalid node.
    /// A group directly under the root; the three display flags are left alone.
    KZelProperty AddPropertyGroup(const char* name, const KZelDataType& type = DTString, const char* label = "");
    /// Hidden (0x4000) unless visible, not saved (0x20) unless savable, disabled (0x80)
    /// unless enabled.
    KZelProperty AddPropertyGroup(const KZelProperty& parent, const char* name, const KZelDataType& type = DTString,
                                  const char* label = "", bool visible = true, bool savable = true,
                                  bool enabled = true);
    /// value, of valueType, may be null: the option then keeps its type's initial value.
    KZelProperty AddProperty(const KZelProperty& parent, const char* name, const KZelDataType& type,
                             const char* label = "", const void* value = nullptr, EZelType valueType = eZelTypeNone,
                             bool visible = true, bool savable = true, bool enabled = true);
    /// Also the limits whose pointers are not null.
    KZelProperty AddPropertyMinMax(const KZelProperty& parent, const char* name, const KZelDataType& type,
                                   const char* label, const void* value, const double* minimum,
                                   const double* maximum, EZelType valueType = eZelTypeNone, bool visible = true,
                                   bool savable = true, bool enabled = true);

    /// The option's information record; null when it has none.
    PropInfo* GetPropInfo(const KZelProperty& option) const;

    /// The description of an item of "Import|IncludeGrp|MergeMode"; "" outside 0 to 2.
    static const char* GetFileMergeDescription(int index);

    // Presets: a tree, or a subtree, as an XML document with one element per node, in the
    // tree's order. A node with the not-saved flag 0x20 is left out with everything below it,
    // and so is every option named "Password". Files are replaced only once complete.
    /// Saves the whole tree. False when the file could not be written, or when a node whose
    /// name XML cannot hold had to be left out (the rest is written).
    virtual bool WriteXMLFile(const KString& fileName);
    /// Loads a document into the tree: values, limits, items, flags and English labels of
    /// the nodes already there change, matched by name; nothing is created. The root element
    /// must name "IOSRoot" or a group directly under the root. False when the file is
    /// missing, cannot be parsed or has no root element; true otherwise, whatever matched.
    /// External entities and DTDs are never read.
    virtual bool ReadXMLFile(const KString& fileName);
    /// Saves the subtree at the option path; false when the path names nothing.
    bool WriteXmlPropToFile(const KString& fileName, const KString& path);
    /// The same into folder + "//" + fileName below the user's documents folder; false when
    /// that folder is not known.
    bool WriteXmlPropToMyDocument(const KString& folder, const KString& fileName, const KString& path);
    bool ReadXmlPropFromMyDocument(const KString& folder, const KString& fileName);
    /// The "Personal" value of the current user's shell folders in the settings store, or "".
    static KString GetUserMyDocumentDir();

    // Languages.
    /// The language of a modelling package installed under the key (below the local
    /// machine's hive), told by which "DREMOR-1:<code>" sub-key it has; English when none.
    ZELUILANGUAGE Get_Dremor_Runtime_Language(const KString& key);
    /// The label in the language mUILanguage, else the English one; the option's own label
    /// when it has no information record.
    KString GetLanguageLabel(const KZelProperty& option) const;
    /// Sets the English label, whatever mUILanguage is, and the option's own label.
    void SetLanguageLabel(KZelProperty& option, const KString& label);

    ZELUILANGUAGE mUILanguage = eLanguageENU;
    KZelIOMotionInfo mImportMotionInfo;
    KZelIOMotionInfo mExportMotionInfo;

protected:
    friend class KZelObjectClass<KZelIOSettings, KZelObject>;
    KZelIOSettings(KZelSdkManager& manager, const char* name);

    /// Destroys the skeletons the motion records own and frees every information record
    /// before the properties go.
    void Destruct(bool recursive, bool dependents) override;
    /// Fills the tree: the common import and export options, then those of the registered
    /// readers and writers.
    bool ConstructProperties(bool forceSet) override;

    /// Replaces the node's record by a fresh one; the node keeps none when memory runs out.
    void AddNewPropInfo(KZelProperty& node);
    void DeletePropInfo(KZelProperty& node);
    /// The node's record and those of every node below it.
    void DeleteAllPropInfo(KZelProperty& node);

private:
    /// Nodes made by the add operations: the record, the three display flags when asked.
    KZelProperty FinishNode(KZelProperty node, bool setDisplayFlags, bool visible, bool savable, bool enabled);
    /// The node at the path below the root, as the search finds it.
    KZelProperty FindOption(const char* path) const;

    /// What the searches by path found while the tree stayed as it is: every read and write
    /// asks for its options by path, over and over, and a search walks every node that comes
    /// before the one it finds. Nodes keep their names and parents, so a search answers the
    /// same until a node is added or removed, which changes the family revision.
    struct PathMemo
    {
        std::mutex mLock;
        const KZelPropertyPage* mPage = nullptr;
        unsigned int mRevision = 0;
        std::map<std::string, KZelPropertyHandle, std::less<>> mFound;
    };
    mutable PathMemo mPaths;
};

} // namespace zelsdk_2012_0

#endif
