/*
 * Builds, empties and copies what a document information object holds, which is kept in two ways:
 * as properties of the object, and as plain members for the texts and the thumbnail pointer.
 * ConstructProperties binds the property members to named properties, and Clear writes through
 * those bindings, so it has to run first. A plain member added to the class needs a line in both
 * Clear and Copy; a property needs its binding and, if it is to be emptied, a line in Clear.
 */
#include "scene/kzeldocumentinfo.h"

#include <initializer_list>

namespace zelsdk_2012_0 {

namespace {

/// Binds member to the child of parent with that name, made when missing; a new child, or
/// any with forceSet, takes the default.
template <typename T>
void InitChild(KZelTypedProperty<T>& member, const KZelProperty& parent, const char* name, const KZelDataType& type,
               const T& defaultValue, bool forceSet)
{
    bool found = false;
    member = KZelProperty::Create(parent, type, name, "", true, &found);
    // With forceSet false, a child that is already there keeps its value and flags, so
    // constructing again does not wipe what was set; with forceSet true the same child goes back
    // to the default.
    if (forceSet || !found) {
        member.ModifyFlag(ZelPropertyFlags::eZelNoFlag, true);
        member.KZelProperty::Set(&defaultValue, KZelTypedProperty<T>::kType, false);
    }
}

/// A compound property: it holds children and no value.
void InitCompound(KZelProperty& member, KZelObject* object, const char* name)
{
    member = KZelProperty::Create(object, DTCompound, name, "", true, nullptr);
    member.ModifyFlag(ZelPropertyFlags::eZelNoFlag, true);
}

} // namespace

bool KZelDocumentInfo::ConstructProperties(bool forceSet)
{
    const KString empty;
    const zelDateTime zero;
    Url.InitWithDefault(this, "DocumentUrl", DTUrl, empty, forceSet);
    SrcDocumentUrl.InitWithDefault(this, "SrcDocumentUrl", DTUrl, empty, forceSet);
    // A compound has to be bound before its children, since InitChild creates them under that
    // handle: FileName ends up below Original and not directly on the object.
    InitCompound(Original, this, "Original");
    InitChild(Original_ApplicationVendor, Original, "ApplicationVendor", DTString, empty, forceSet);
    InitChild(Original_ApplicationName, Original, "ApplicationName", DTString, empty, forceSet);
    InitChild(Original_ApplicationVersion, Original, "ApplicationVersion", DTString, empty, forceSet);
    InitChild(Original_DateTime_GMT, Original, "DateTime_GMT", DTDateTime, zero, forceSet);
    InitChild(Original_FileName, Original, "FileName", DTString, empty, forceSet);
    InitCompound(LastSaved, this, "LastSaved");
    InitChild(LastSaved_ApplicationVendor, LastSaved, "ApplicationVendor", DTString, empty, forceSet);
    InitChild(LastSaved_ApplicationName, LastSaved, "ApplicationName", DTString, empty, forceSet);
    InitChild(LastSaved_ApplicationVersion, LastSaved, "ApplicationVersion", DTString, empty, forceSet);
    InitChild(LastSaved_DateTime_GMT, LastSaved, "DateTime_GMT", DTDateTime, zero, forceSet);
    EmbeddedUrl.InitWithDefault(this, "DocumentEmbeddedUrl", DTUrl, empty, forceSet);
    EmbeddedUrl.ModifyFlag(ZelPropertyFlags::eZelNotSavable, true);
    return true;
}

void KZelDocumentInfo::Clear()
{
    for (KString* text : {&mTitle, &mSubject, &mAuthor, &mKeywords, &mRevision, &mComment})
        text->Empty();
    // The thumbnail is not owned, so only the pointer is dropped.
    mSceneThumbnail = nullptr;
    const KString empty;
    const zelDateTime zero;
    Original_ApplicationName.Set(empty);
    Original_ApplicationVendor.Set(empty);
    Original_ApplicationVersion.Set(empty);
    Original_FileName.Set(empty);
    Original_DateTime_GMT.Set(zero);
    LastSaved_ApplicationName.Set(empty);
    LastSaved_ApplicationVendor.Set(empty);
    LastSaved_ApplicationVersion.Set(empty);
    LastSaved_DateTime_GMT.Set(zero);
    EmbeddedUrl.Set(empty);
}

KZelObject& KZelDocumentInfo::Copy(const KZelObject& other)
{
    // This has to come before the cast below; a refused source leaves the object as it was.
    if (!Copyable(other))
        return *this;
    KZelObject::Copy(other);
    const KZelDocumentInfo& source = static_cast<const KZelDocumentInfo&>(other);
    mTitle = source.mTitle;
    mSubject = source.mSubject;
    mAuthor = source.mAuthor;
    mKeywords = source.mKeywords;
    mRevision = source.mRevision;
    mComment = source.mComment;
    mSceneThumbnail = source.mSceneThumbnail;
    return *this;
}

} // namespace zelsdk_2012_0
