/*
 * Holds the switches, per-element choices and take list for loading or saving a scene file, and
 * logs the operations made through an undo manager. The switches are properties of the options
 * object itself, so resetting and copying can loop over them. RetrieveInit and StoreInit prepare
 * the object for one direction and come before individual adjustments; a lookup for an element
 * falls back to mDefault when nothing was set for it. KUndoManager ties each log entry to the
 * transaction open at the time.
 */
#include "plugin/host/kzeloptions.h"

#include "plugin/host/kconfigfile.h"
#include "plugin/host/kdatatype.h"
#include "plugin/host/kmergemanager.h"
#include "plugin/host/kproperty.h"
#include "plugin/host/kscene.h"
#include "plugin/host/kundomanager.h"

#include <type_traits>

int KZelOptions::ClassId = kClassIdZelOptions;
const KClassDefinition KZelOptions::ClassDefinition(KZelOptions::ClassId, "KZelOptions", &KObject::ClassDefinition,
                                                    nullptr, sizeof(KZelOptions));

namespace {

template <typename T>
KPropertyTemplate<T> Switch(KObject& owner, const char* name)
{
    // T must be bool or int: whatever is not bool gets an integer property.
    const KDataType& type = std::is_same<T, bool>::value ? KDataTypeBool::DataType : KDataTypeInteger::DataType;
    return KPropertyTemplate<T>(owner.PropertyCreate(name, type, 0));
}

// Text such as "True" or "1" counts as no.
bool IsYes(const KString& text) { return text.CompareNoCase("Yes") == 0; }

} // namespace

KZelOptions::KZelOptions()
    : KObject("ZelOptions"), mAskForFileName(Switch<bool>(*this, "AskForFileName")),
      mShowOptionsForm(Switch<bool>(*this, "ShowOptionsForm")), mSaveAs(Switch<bool>(*this, "SaveAs")),
      mSelectionSave(Switch<bool>(*this, "SelectionSave")), mFileFormat(Switch<int>(*this, "FileFormat")),
      mEmbedMedia(Switch<bool>(*this, "EmbedMedia")), mOneTakePerFile(Switch<bool>(*this, "OneTakePerFile")),
      mUseTakeName(Switch<bool>(*this, "UseTakeName")), mCharacterSkeleton(Switch<bool>(*this, "CharacterSkeleton")),
      mCharacterControlRig(Switch<bool>(*this, "CharacterControlRig")),
      mCharacterExtensions(Switch<bool>(*this, "CharacterExtensions")),
      mCharacterDeselectFirst(Switch<bool>(*this, "CharacterDeselectFirst")),
      mGlobalLighting(Switch<bool>(*this, "GlobalLighting")), mCameraSwitcher(Switch<bool>(*this, "CameraSwitcher")),
      mSystemCameras(Switch<bool>(*this, "SystemCameras")), mCurrentCamera(Switch<bool>(*this, "CurrentCamera")),
      mTimeSettings(Switch<bool>(*this, "TimeSettings")),
      mCharacterNoAnimation(Switch<bool>(*this, "CharacterNoAnimation")),
      mCharacterNoTakes(Switch<bool>(*this, "CharacterNoTakes")),
      mCharacterLoadMode(Switch<int>(*this, "CharacterLoadMode")),
      mCharacterAcceptConflicts(Switch<bool>(*this, "CharacterAcceptConflicts")),
      mCharacterTransferExtensionAnimation(Switch<bool>(*this, "CharacterTransferExtensionAnimation")),
      mCharacterControlSetAdaptFirst(Switch<bool>(*this, "CharacterControlSetAdaptFirst")),
      mCharacterControlSetAdaptSecond(Switch<bool>(*this, "CharacterControlSetAdaptSecond")),
      mCharacterRetarget(Switch<bool>(*this, "CharacterRetarget")),
      mCharacterSolverReset(Switch<bool>(*this, "CharacterSolverReset"))
{
    // ResetSwitches writes through these members, so they are bound to their properties before it
    // runs.
    mFileType = Switch<int>(*this, "FileType");
    mCompressArrays = Switch<bool>(*this, "CompressArrays");
    mCompressMinSize = Switch<int>(*this, "CompressMinSize");
    mCompressLevel = Switch<int>(*this, "CompressLevel");
    mCacheSize = Switch<int>(*this, "CacheSize");
    mStoryChoice = Switch<int>(*this, "StoryChoice");
    mFirstTake = Switch<bool>(*this, "FirstTake");
    mTimeSpanMode = Switch<int>(*this, "TimeSpanMode");
    ResetSwitches();
}

void KZelOptions::ResetSwitches()
{
    // Every switch is a number property of this object: zero them, then the settings go on.
    for (int i = 0; i < PropertyGetCount(); ++i)
        PropertyGet(i)->SetDouble(0.0);
    // Runs after the zeroing, as do the lines below; a new switch that should start non-zero
    // belongs here too.
    SetAllSettings(true);
    mFileType.Set(1);
    mCompressArrays.Set(true);
    mCompressMinSize.Set(1024);
    mCompressLevel.Set(1);
    mCacheSize.Set(1024);
    mTextOption.Empty();
    mTextEnabled = 0;
}

void KZelOptions::Copy(const KZelOptions& other)
{
    if (&other == this)
        return;
    for (int i = 0; i < other.PropertyGetCount(); ++i) {
        const KProperty* source = other.PropertyGet(i);
        // Matched by name, so each object keeps its own properties and takes over just the values;
        // a double holds every bool and 32-bit int exactly.
        if (KProperty* own = FindPropertyByName(source->GetName()))
            own->SetDouble(source->GetDouble());
    }
    mStore = other.mStore;
    mFilePath = other.mFilePath;
    mDefault = other.mDefault;
    mByObject = other.mByObject;
    mByName = other.mByName;
    mTakes = other.mTakes;
    mFileInfo = other.mFileInfo;
    mTextOption = other.mTextOption;
    mTextEnabled = other.mTextEnabled;
    mNamespaceOnLoad = other.mNamespaceOnLoad;
}

void KZelOptions::RetrieveInit(const char* path)
{
    // Overwrites what an earlier use left in the switches, element choices, takes and file
    // information, so it must come before the caller's own settings.
    ResetSwitches();
    SetDefault(1, true, true);
    mTakes.clear();
    mFileInfo = KZelOptionsFileInfo();
    mStore = false;
    mFilePath = path;
}

void KZelOptions::StoreInit(bool withTakes)
{
    ResetSwitches();
    SetDefault(0, true, true);
    mTakes.clear();
    mStore = true;
    mFilePath.Empty();
    // Without takes the list stays empty; otherwise each take of the scene gets an entry whose
    // stored name starts out as its own name.
    if (!withTakes)
        return;
    const KScene& scene = KCore::TheOne().GetScene();
    for (int i = 0; i < scene.TakeGetCount(); ++i) {
        KZelOptionsTake take;
        take.mName = scene.FindTake(i)->GetTakeName();
        take.mStoredName = take.mName;
        mTakes.push_back(take);
    }
}

void KZelOptions::SetDefault(int, bool elements, bool settings)
{
    // Dropping the entries sends each later lookup back to the fresh default. The first argument
    // is ignored, so 0 and 1 act alike.
    if (elements) {
        mDefault = KSceneOption();
        mByObject.clear();
        mByName.clear();
    }
    if (settings)
        SetAllSettings(true);
}

bool KZelOptions::LoadFromFile(const char* fileName, int context, bool)
{
    // Context 0 reads the file, 1 succeeds without changing a switch, and other values fail.
    if (context != 0 && context != 1)
        return false;
    if (context == 1)
        return true;
    const KConfigFile config(fileName ? fileName : "@Application.txt", false);
    // ASCII in whatever case gives 1, and other text gives 0.
    mFileFormat.Set(config.Get("SaveLoad", "Format", "BINARY").CompareNoCase("ASCII") == 0 ? 1 : 0);
    mEmbedMedia.Set(IsYes(config.Get("SaveLoad", "EmbedMedias", "Yes")));
    mOneTakePerFile.Set(IsYes(config.Get("SaveLoad", "OneTakePerFile", "No")));
    mUseTakeName.Set(IsYes(config.Get("SaveLoad", "UseTakeName", "No")));
    return true;
}

void KZelOptions::SetAllSettings(bool on)
{
    for (KPropertyTemplate<bool>* setting :
         {&mGlobalLighting, &mCameraSwitcher, &mSystemCameras, &mCurrentCamera, &mTimeSettings})
        setting->Set(on);
}

KSceneOption KZelOptions::GetSceneOption(KObject* object) const
{
    // Null takes the end iterator and so gets the default. The key is the handle's id, and entries
    // set by name are not consulted.
    const auto found = object ? mByObject.find(object->GetPlugHdl().mId) : mByObject.end();
    return found == mByObject.end() ? mDefault : found->second;
}

KSceneOption KZelOptions::GetSceneOption(const char* name) const
{
    const auto found = mByName.find(KString(name));
    return found == mByName.end() ? mDefault : found->second;
}

void KZelOptions::SetSceneOption(KObject* object, const KSceneOption& option)
{
    if (object)
        mByObject[object->GetPlugHdl().mId] = option;
}

void KZelOptions::SetSceneOption(const char* name, const KSceneOption& option) { mByName[KString(name)] = option; }

void KZelOptions::SetAll(int element, bool animation)
{
    // Overwrites the entries but keeps them, unlike SetDefault, which removes them; either way
    // lookups give the new default afterwards.
    mDefault = KSceneOption(element, animation);
    for (auto& entry : mByObject)
        entry.second = mDefault;
    for (auto& entry : mByName)
        entry.second = mDefault;
}

KZelOptionsTake* KZelOptions::GetTake(int index)
{
    // Points into the list itself: edits take effect at once, and the pointer is dead once
    // StoreInit or RetrieveInit clears the list.
    return index >= 0 && index < GetTakeCount() ? &mTakes[static_cast<size_t>(index)] : nullptr;
}

int KZelOptions::AddTake(const KZelOptionsTake& take)
{
    mTakes.push_back(take);
    return GetTakeCount() - 1;
}

KUndoManager& KUndoManager::TheOne()
{
    static KUndoManager manager;
    return manager;
}

void KUndoManager::TransactionBegin(const char* name)
{
    // Only the outermost begin adds a name: begin A, begin B, end, end leaves one transaction, A.
    if (mDepth++ == 0)
        mNames.emplace_back(name);
}

void KUndoManager::TransactionEnd()
{
    // An end without a begin is ignored, which keeps the depth from going negative.
    if (mDepth > 0)
        --mDepth;
}

const char* KUndoManager::GetName(int index) const
{
    return index >= 0 && index < GetCount() ? mNames[static_cast<size_t>(index)].Buffer() : nullptr;
}

void KUndoManager::Clear()
{
    mNames.clear();
    mOperations.clear();
    // Also closes a transaction in progress; its later TransactionEnd is then ignored.
    mDepth = 0;
}

void KUndoManager::Record(const char* kind, const KPlug* plug)
{
    KString name;
    if (const auto* object = dynamic_cast<const KObject*>(plug))
        name = object->GetObjectFullName();
    else if (const auto* property = dynamic_cast<const KProperty*>(plug))
        name = property->GetName();
    // The index is that of the newest transaction: 1 while the second is open, -1 when none is
    // open.
    mOperations.push_back(Operation{kind, name, mDepth > 0 ? GetCount() - 1 : -1});
}

void KUndoManager::UndoableDelete(KObject* object)
{
    if (!object)
        return;
    // Logged first, because Record reads the name from the object that is about to be destroyed.
    Record("Delete", object);
    object->Destroy();
}

void KUndoManager::UndoableCreate(KObject* object)
{
    // The object already exists; this only logs it.
    if (object)
        Record("Create", object);
}

bool KUndoManager::UndoableConnect(KPlug* source, KPlug* destination)
{
    // The connection is made first and logged only if it succeeds, under the source's name.
    if (!destination || !destination->ConnectSrc(source))
        return false;
    Record("Connect", source);
    return true;
}

bool KUndoManager::UndoableDisconnect(KPlug* source, KPlug* destination)
{
    if (!destination || !destination->DisconnectSrc(source))
        return false;
    Record("Disconnect", source);
    return true;
}

void KUndoManager::UndoStack_AddProperty(KPlug* property, int)
{
    // Logs the property's name but not its value.
    if (property)
        Record("Property", property);
}

const KUndoManager::Operation* KUndoManager::GetOperation(int index) const
{
    return index >= 0 && index < GetOperationCount() ? &mOperations[static_cast<size_t>(index)] : nullptr;
}
