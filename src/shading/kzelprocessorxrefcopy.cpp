/*
 * Copies the files that objects' URL properties refer to into OutputDirectory and, when
 * UpdateProperties is on, writes the new names into those properties. The begin hook secures the
 * folder; each object's properties are then filtered by ValidPropertyForXRefCopy and handed to
 * ProcessPathProperty, which resolves the URLs, copies through CopyOne and rebuilds the value.
 * With tracking on, former values collect in mUpdatedProperties, from which RevertPropertyChanges
 * writes them back. A failed copy is logged and does not stop the walk.
 */
#include "shading/kzelprocessorxrefcopy.h"

#include "core/kdir.h"
#include "core/kpath.h"
#include "io/kzelxrefmanager.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzeldatatype.h"
#include "object/kzellogmsg.h"
#include "platform/files.h"

#include <cstring>

namespace zelsdk_2012_0 {

// Orders updates by property name alone; the former value and the owner play no part.
// RecordPropertyUpdate keeps one set per object, so names of different objects do not meet in a
// set.
bool operator<(const KZelProcessorXRefCopy::KZelPropertyUpdate& left,
               const KZelProcessorXRefCopy::KZelPropertyUpdate& right)
{
    return std::strcmp(left.mProperty.GetCStrName(), right.mProperty.GetCStrName()) < 0;
}

// Leaving the scope restores the properties on every path out, so the processor must outlive this
// guard. Without a processor it does nothing.
KZelProcessorXRefCopy::KZelAutoRevertPropertyChanges::~KZelAutoRevertPropertyChanges()
{
    if (mProcessor)
        mProcessor->RevertPropertyChanges();
}

bool KZelProcessorXRefCopy::ConstructProperties(bool forceSet)
{
    KZelProcessor::ConstructProperties(forceSet);
    OutputDirectory.InitWithDefault(this, "OutputDirectory", DTString, KString(), forceSet);
    UpdateProperties.InitWithDefault(this, "UpdateProperties", DTBool, true, forceSet);
    TrackUpdatedProperties.InitWithDefault(this, "TrackUpdatedProperties", DTBool, false, forceSet);
    ForceCopy.InitWithDefault(this, "ForceCopy", DTBool, true, forceSet);
    CopyFileTimes.InitWithDefault(this, "CopyFileTimes", DTBool, true, forceSet);
    return true;
}

// Writes the former values back as strings. The records stay in place, so a second call writes the
// same values again.
void KZelProcessorXRefCopy::RevertPropertyChanges()
{
    for (auto object = mUpdatedProperties.Begin(); object != mUpdatedProperties.End(); ++object) {
        const KZelPropertyUpdateSet& updates = object->GetValue();
        for (auto update = updates.Begin(); update != updates.End(); ++update) {
            KZelProperty property = update->GetValue().mProperty;
            const KString value = update->GetValue().mFormerValue;
            property.Set(&value, eZelTypeString, true);
        }
    }
}

bool KZelProcessorXRefCopy::RecordPropertyUpdate(const KZelProperty& property, const KString& formerValue)
{
    // Updates are filed under the owning object, so a property without one cannot be recorded.
    KZelObject* object = property.GetZelObject();
    if (!object)
        return false;
    mUpdatedProperties[object].Insert(KZelPropertyUpdate(property, formerValue));
    return true;
}

bool KZelProcessorXRefCopy::internal_ProcessCollectionBegin(KZelCollection*)
{
    const KString folder = OutputDirectory.Get();
    KDir directory;
    if (directory.Open(folder))
        return true;
    // The result of Create is not consulted; opening the folder again decides whether the walk may
    // start.
    directory.Create(folder);
    KDir created;
    return created.Open(folder);
}

bool KZelProcessorXRefCopy::internal_ProcessCollectionEnd(KZelCollection*) { return true; }

bool KZelProcessorXRefCopy::internal_ProcessObject(KZelObject* object)
{
    if (!object)
        return false;
    for (KZelProperty property = object->GetFirstProperty(); property.IsValid();
         property = object->GetNextProperty(property)) {
        if (ValidPropertyForXRefCopy(object, property))
            ProcessPathProperty(property);
    }
    return true;
}

// The data type decides, so a plain string property that happens to hold a path is not picked up.
// Empty values are dropped here and never reach the missing URL handler.
bool KZelProcessorXRefCopy::ValidPropertyForXRefCopy(KZelObject*, KZelProperty& property) const
{
    if (!(property.GetPropertyDataType() == DTXRefUrl))
        return false;
    KString value;
    property.Get(&value, eZelTypeString);
    return !value.IsEmpty();
}

// With ForceCopy off, an existing target of equal date and size counts as current: 1000 bytes
// against 1000 with the same date is skipped, 1000 against 1001 is copied. This relies on CopyOne
// giving the target the source's date; with CopyFileTimes off the dates usually differ and the
// file is copied again.
bool KZelProcessorXRefCopy::ShouldCopyFile(const KString& target, const KString& source) const
{
    if (ForceCopy.Get() || !FileExist(target) || GetFileLastDate(target) != GetFileLastDate(source))
        return true;
    return GetFileSize64(target) != GetFileSize64(source);
}

// True means the target needs no more work, whether it was copied, was already current or is the
// source itself.
bool KZelProcessorXRefCopy::CopyOne(const KString& target, const KString& source) const
{
    if (target == source)
        return true;
    platform::FileStatus from;
    if (!platform::GetFileStatus(source, from))
        return false;
    // Another name of the source itself (a link, a second path) is never copied over it.
    platform::FileStatus to;
    if (platform::GetFileStatus(target, to) && to.device == from.device && to.inode == from.inode)
        return true;
    if (!ShouldCopyFile(target, source))
        return true;
    // A relative URL keeps its subfolders in the target path, so these may have to be made first.
    KEnsureDirectoryExistance(target);
    // An empty source is a failed copy that must not leave an emptied target behind; devices
    // and pipes could be read for ever.
    if (from.size == 0 || !platform::IsRegularFile(source) || !KCopyFile(target, source))
        return false;
    if (CopyFileTimes.Get())
        SetFileLastDate(target, GetFileLastDate(source));
    return true;
}

// The keys passed as first and second must match the names in braces in the text, as "object" and
// "property" do.
void KZelProcessorXRefCopy::LogError(const char* text, const KZelProperty& property, const char* first,
                                     const char* firstValue, const char* second, const char* secondValue) const
{
    KZelLogMsg* message = KZelLogMsg::CreateErrorLogMsg(text);
    if (!message)
        return;
    const KZelObject* owner = property.GetZelObject();
    message->Add("object", owner ? owner->GetName() : "")
        .Add("property", property.GetHierarchicalName().Buffer())
        .Add(first, firstValue)
        .Add(second, secondValue);
    EmitMessage(message);
}

// Builds the new value URL by URL and answers true even when a copy fails. With
// "tex/a.png|/art/b.png", both resolved and copied, the relative URL keeps its folder and the
// absolute one only its file name, giving "tex/a.png|b.png"; if the second did not resolve, the
// value would stay "tex/a.png|/art/b.png".
bool KZelProcessorXRefCopy::ProcessPathProperty(KZelProperty& property)
{
    KZelSdkManager* manager = GetZelSdkManager();
    if (!property.IsValid() || !manager)
        return true;
    KString former;
    property.Get(&former, eZelTypeString);
    const KZelXRefManager& references = manager->GetXRefManager();
    const KString output = OutputDirectory.Get();
    KString value;
    const int count = KZelXRefManager::GetUrlCount(property);
    // The URLs are read from the property on each pass, so it must keep its old value until the
    // loop ends.
    for (int i = 0; i < count; ++i) {
        const KString url = KZelXRefManager::GetUrl(property, i);
        KString name = KZelXRefManager::IsRelativeUrl(property, i) ? url : ExtractFileName(url, true);
        KString source;
        if (references.GetResolvedUrl(property, i, source)) {
            KString target;
            if (!KMakeContainedPath(output, name, target)) {
                // A copy would land outside the output folder: the URL is left as it is.
                LogError("{object}.{property}: \"{url}\" is outside the output directory \"{dest}\".", property,
                         "url", url, "dest", output);
                name = url;
            } else if (!CopyOne(target, source)) {
                LogError("{object}.{property}: Unable to copy copy \"{source}\" to \"{dest}\".", property, "source",
                         source, "dest", target);
            }
        } else {
            // Reset before the handler is called, so that it receives the full URL and not the
            // shortened file name.
            name = url;
            if (mMissingUrlHandler)
                mMissingUrlHandler->MissingUrl(name, property);
        }
        if (i > 0)
            value += "|";
        value += name;
    }
    // With UpdateProperties off the files are still copied, but nothing is recorded, since no
    // property changes.
    if (UpdateProperties.Get()) {
        if (TrackUpdatedProperties.Get())
            RecordPropertyUpdate(property, former);
        property.Set(&value, eZelTypeString, true);
    }
    return true;
}

} // namespace zelsdk_2012_0
