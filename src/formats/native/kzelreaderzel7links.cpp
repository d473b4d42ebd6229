// The version-7 reader's last sections: "Connections", the links between the objects read;
// "Takes", the take information of the option scan and the takes handed to the document;
// "Embedding", media files stored in the scene file, with the objects that use them.

#include "core/kdir.h"
#include "core/kpath.h"
#include "core/kzelmemoryallocator.h"
#include "fileio/kzel.h"
#include "formats/native/kzelbinarytarget.h"
#include "formats/native/kzelreaderzel7impl.h"
#include "geometry/kzellayeredtexture.h"
#include "geometry/kzeltexture.h"
#include "io/kzeliosettings.h"
#include "io/kzelreader.h"
#include "io/kzelxrefmanager.h"
#include "object/kzelobject.h"
#include "scene/kzeldocument.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"
#include "scene/kzelthumbnail.h"
#include "scene/kzeltakeinfo.h"

namespace zelsdk_2012_0 {

namespace {

// Connections resolve both ends of a record to objects or properties already read, and link only
// pairs where both were found. Takes are visited twice: ReadTakeInfo fills mTakeInfos, and
// ApplySelectedTakes later hands the document those whose mSelect is set, so a caller can change
// the selection in between. Embedded files are written to a media folder chosen at the first file,
// after which the properties that use them are pointed at the resulting path. The functions share
// the field cursor of mZel, so every field or block opened has to be closed on each way out.
constexpr char kNoMediaFolder[] = "Unable to create .zlm folder to extract embedded files.";
constexpr char kMediaFolderOption[] = "Import|IncludeGrp|EmbedTexture|EmbededMediaFolder";

/// One end of a "C" record: an object, and the property named on it when the kind names one.
struct End
{
    KZelObject* mObject = nullptr;
    KZelProperty mProperty;
    // Test this and not mObject: a property end whose object exists but lacks the named property
    // has mObject set and is still unresolved.
    bool mResolved = false;
};

End ObjectEnd(KZelReaderZel7Impl& reader, KZel& zel)
{
    End end;
    // Takes one id from the open record and moves the cursor past it, so the ends must be read in
    // the order they are stored.
    end.mObject = reader.FindObject(zel.FieldReadLL());
    end.mResolved = end.mObject != nullptr;
    return end;
}

End PropertyEnd(KZelReaderZel7Impl& reader, KZel& zel, KZelObject* object)
{
    End end;
    end.mObject = object;
    // With no object the name stays unread, and later reads of the record start from it. That does
    // no harm, because Connect refuses a pair with one unresolved end.
    if (!object)
        return end;
    const KString name(zel.FieldReadS());
    end.mProperty = object->FindPropertyHierarchical(name.Buffer());
    end.mResolved = end.mProperty.IsValid();
    return end;
}

void Connect(const End& source, const End& destination)
{
    if (!source.mResolved || !destination.mResolved)
        return;
    // A property source is tried first because its mObject is set as well. If the destination is
    // an object, the link goes to that object's root property.
    if (source.mProperty.IsValid()) {
        KZelProperty target = destination.mProperty.IsValid() ? destination.mProperty
                                                              : destination.mObject->GetRootProperty();
        // A link that already exists is not made twice, so a repeated record changes nothing.
        if (!target.IsConnectedSrcProperty(source.mProperty))
            target.ConnectSrcProperty(source.mProperty);
        return;
    }
    if (destination.mProperty.IsValid()) {
        KZelProperty target = destination.mProperty;
        if (!target.IsConnectedSrcObject(source.mObject))
            target.ConnectSrcObject(source.mObject);
        return;
    }
    // An object is never a source of itself.
    if (source.mObject == destination.mObject)
        return;
    KZelProperty& root = destination.mObject->GetRootProperty();
    // One texture may stand in several layers of a layered texture.
    const bool again = destination.mObject->Is(KZelLayeredTexture::ClassId) && source.mObject->Is(KZelTexture::ClassId);
    if (!root.IsConnectedSrcObject(source.mObject) || again)
        root.ConnectSrcObject(source.mObject);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Connections

void KZelReaderZel7Impl::ReadConnections(KZelDocument* document)
{
    KZel& zel = *mZel;
    if (!zel.FieldReadBegin("Connections"))
        return;
    if (!zel.FieldReadBlockBegin()) {
        zel.FieldReadEnd();
        return;
    }
    while (zel.FieldReadBegin("C")) {
        // The first letter tells the kind of the source and the second that of the destination, O
        // for an object and P for a property. "OD" is read just like "OO".
        const KString kind(zel.FieldReadS());
        End source, destination;
        bool known = true;
        if (kind == "OO" || kind == "OD") {
            // The two ends are read in separate statements because both advance the cursor, and
            // C++ would not fix their order as arguments of one call.
            source = ObjectEnd(*this, zel);
            destination = ObjectEnd(*this, zel);
        } else if (kind == "PO") {
            // The id is read while the argument is evaluated, so it is taken before PropertyEnd
            // reads the name that follows it.
            source = PropertyEnd(*this, zel, FindObject(zel.FieldReadLL()));
            destination = ObjectEnd(*this, zel);
        } else if (kind == "OP") {
            source = ObjectEnd(*this, zel);
            destination = PropertyEnd(*this, zel, FindObject(zel.FieldReadLL()));
        } else if (kind == "PP") {
            source = PropertyEnd(*this, zel, FindObject(zel.FieldReadLL()));
            destination = PropertyEnd(*this, zel, FindObject(zel.FieldReadLL()));
        } else if (kind == "EP") {
            // The document read stands for whichever document the writer walked.
            source.mObject = document;
            source.mResolved = document != nullptr;
            destination = PropertyEnd(*this, zel, FindObject(zel.FieldReadLL()));
        } else {
            known = false;
        }
        // The root node under another node would be destroyed with it, from under its scene.
        const bool rootAsChild = mScene && source.mObject == mScene->GetRootNode() && !source.mProperty.IsValid() &&
                                 !destination.mProperty.IsValid() && destination.mObject &&
                                 destination.mObject->Is(KZelNode::ClassId);
        // Unknown kinds and refused links only skip the connection. The record is still closed,
        // and the loop goes on with the next one.
        if (known && !rootAsChild)
            Connect(source, destination);
        zel.FieldReadEnd();
    }
    zel.FieldReadBlockEnd();
    zel.FieldReadEnd();
}

// ---------------------------------------------------------------------------------------
// Takes

void KZelReaderZel7Impl::ClearTakeInfos()
{
    // The list holds plain pointers that it owns, so the objects are freed before the pointers are
    // dropped.
    for (int i = 0; i < mTakeInfos.GetCount(); ++i)
        ZelSdkFreeObject(mTakeInfos[i]);
    mTakeInfos.Clear();
}

void KZelReaderZel7Impl::ReadTakeInfo()
{
    KZel& zel = *mZel;
    ClearTakeInfos();
    // Emptied before the section is looked for, so a file without takes does not keep the name
    // from an earlier scan.
    SetStringOption("Current_Take_Name", KString());
    if (!zel.FieldReadBegin("Takes", 0))
        return;
    if (zel.FieldReadBlockBegin()) {
        const KString current(zel.FieldReadS("Current", ""));
        SetStringOption("Current_Take_Name", current);
        bool found = false;
        while (zel.FieldReadBegin("Take")) {
            KZelTakeInfo* info = ZelSdkAllocObject<KZelTakeInfo>();
            if (info) {
                info->mName = zel.FieldReadS();
                // A take's own file is never opened: every version-7 file holds its takes, and a
                // stale file beside it must not win over them.
                if (zel.FieldReadBlockBegin()) {
                    info->mDescription = zel.FieldReadS("Comments", "");
                    info->mLocalTimeSpan = zel.FieldReadTS("LocalTime");
                    info->mReferenceTimeSpan = zel.FieldReadTS("ReferenceTime");
                    info->SetTakeThumbnail(ReadSceneThumbnail());
                    zel.FieldReadBlockEnd();
                }
                info->mImportName = info->mName;
                found = found || info->mName == current;
                // A negative result means the list did not take the pointer, so nobody else would
                // free the object.
                if (mTakeInfos.Add(info) < 0)
                    ZelSdkFreeObject(info);
            }
            zel.FieldReadEnd();
        }
        // The current name must be one of the takes. If it says "Walk" and the file holds "Run"
        // and "Idle", the option becomes "Run"; with no takes it becomes empty.
        if (!found)
            SetStringOption("Current_Take_Name", mTakeInfos.GetCount() > 0 ? mTakeInfos[0]->mName : KString());
        zel.FieldReadBlockEnd();
    }
    zel.FieldReadEnd();
}

bool KZelReaderZel7Impl::ApplySelectedTakes(KZelDocument* document)
{
    KZel& zel = *mZel;
    // A document that is not a scene, or a file without takes, counts as success.
    if (!KZelCheckedCast<KZelScene>(document) || !zel.FieldReadBegin("Takes", 0))
        return true;
    if (zel.FieldReadBlockBegin()) {
        for (int i = 0; zel.FieldReadBegin("Take", i); ++i) {
            const KString name(zel.FieldReadS());
            // Only the name is needed, so the take is closed before the search, and the continue
            // below leaves nothing open.
            zel.FieldReadEnd();
            if (name.IsEmpty())
                continue;
            for (int t = 0; t < mTakeInfos.GetCount(); ++t) {
                KZelTakeInfo* info = mTakeInfos[t];
                if (info && info->mName == name) {
                    if (info->mSelect)
                        document->SetTakeInfo(*info);
                    // The first info of that name decides, selected or not; later ones of the same
                    // name are not looked at.
                    break;
                }
            }
        }
        zel.FieldReadBlockEnd();
    }
    zel.FieldReadEnd();
    return true;
}

// ---------------------------------------------------------------------------------------
// Embedded media

bool KZelReaderZel7Impl::ReadEmbedding()
{
    KZel& zel = *mZel;
    if (!zel.FieldReadBegin("Embedding"))
        return true;
    if (!zel.FieldReadBlockBegin()) {
        zel.FieldReadEnd();
        return true;
    }
    KString folder;
    while (zel.FieldReadBegin("File")) {
        // The folder is settled once, at the first file, so a section without files creates no
        // directory.
        if (folder.IsEmpty()) {
            const KString option = StringOption(kMediaFolderOption, KString());
            folder = zel.GetMediaDirectory(true, option.IsEmpty() ? nullptr : option.Buffer());
            // A media folder that cannot be made leaves the files to the user's private one.
            if (!folder.IsEmpty() && !KDirectoryExist(folder)) {
                // The folder counts as made only if creation succeeds and it can then be found on
                // disk.
                KDir maker;
                if (!maker.Create(folder) || !KDirectoryExist(folder))
                    folder.Empty();
            }
            if (folder.IsEmpty())
                folder = zel.GetPrivateMediaFolder();
            if (folder.IsEmpty()) {
                // The failure is reported through both error objects, while the function still
                // returns true. Callers that need to know must look at the error.
                zel.GetError().SetLastError(KZel::eWriteError, kNoMediaFolder);
                mError.SetLastError(KZelReader::eUnidentifiedError, kNoMediaFolder);
                // The break skips the close at the foot of the loop, so the file's field is closed
                // here.
                zel.FieldReadEnd();
                break;
            }
        }
        if (zel.FieldReadBlockBegin()) {
            const KString fileName(zel.FieldReadS("Filename", ""));
            // Where the file goes: only its plain name counts, inside the media folder.
            KString used = KZelMakeFullPath(folder.Buffer(), KZelExtractFileName(fileName.Buffer()).Buffer());
            if (zel.FieldReadBegin("Content")) {
                KZelBinaryFileTarget target(zel, folder, fileName);
                // When the data is written, the target's own path replaces the one composed above.
                // Without content, or after a failed read, consumers get the composed path.
                if (ReadBinaryData(target))
                    used = target.GetPath();
                else
                    target.Discard();
                zel.FieldReadEnd();
            }
            // Consumers come after the content because they need the final path.
            ReadConsumers(used);
            zel.FieldReadBlockEnd();
        }
        zel.FieldReadEnd();
    }
    zel.FieldReadBlockEnd();
    zel.FieldReadEnd();
    return true;
}

void KZelReaderZel7Impl::ReadConsumers(const KString& fileName)
{
    KZel& zel = *mZel;
    if (!zel.FieldReadBegin("Consumers"))
        return;
    if (zel.FieldReadBlockBegin()) {
        while (zel.FieldReadBegin("Consumer")) {
            KZelObject* object = FindObject(zel.FieldReadLL());
            const KString name(zel.FieldReadS());
            const int index = zel.FieldReadI();
            // Closed before the property is looked up, so the continue below cannot leave the
            // record open.
            zel.FieldReadEnd();
            KZelProperty property = object ? object->FindPropertyHierarchical(name.Buffer()) : KZelProperty();
            if (!property.IsValid() || KZelXRefManager::GetUrl(property, index) == fileName)
                continue;
            // The property keeps its files as one string, so the whole text is fetched, the entry
            // at the index replaced, and the text written back.
            KString list;
            property.Get(&list, eZelTypeString);
            const KString replaced = KZel7ReplaceListEntry(list, index, fileName);
            property.Set(&replaced, eZelTypeString, true);
        }
        zel.FieldReadBlockEnd();
    }
    zel.FieldReadEnd();
}

} // namespace zelsdk_2012_0
