/*
 * Writes the parts of a native file that do not depend on one record layout: reference sections,
 * comments, binary blocks, property records, selection fields and nested pose scenes, each sent
 * field by field to a KZel the caller has open. Small converters map form, patch and flag values
 * to their words and back. The rest prepares a scene for writing: KeepSceneForNativeWrite and
 * SettleKeylessChannels hand an undo object the state they or the write will change, always ahead
 * of their own change. The option and pivot guards alter shared settings or a node in their
 * constructor, so their lifetime must enclose the write that needs it.
 */
#include "formats/native/kzelnativewriter.h"

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "assets/kzellibrary.h"
#include "core/karraytemplate.h"
#include "core/kpath.h"
#include "fileio/kzel.h"
#include "formats/native/kzelbinarydatareader.h"
#include "formats/native/kzelnativetakes.h"
#include "geometry/kzelfiletexture.h"
#include "geometry/kzellayercontainer.h"
#include "geometry/kzelsurfacematerial.h"
#include "geometry/kzelvideo.h"
#include "io/kzelexporter.h"
#include "io/kzeliosettings.h"
#include "io/kzelwriteundo.h"
#include "object/kzeldatatype.h"
#include "object/kzelobject.h"
#include "object/kzelproperty.h"
#include "scene/kzeldocument.h"
#include "scene/kzeldocumentinfo.h"
#include "scene/kzelconstraint.h"
#include "scene/kzelconversionutils.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"
#include "scene/kzelselectionnode.h"
#include "scene/kzelselectionset.h"
#include "shading/kzelbindingtable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>

namespace zelsdk_2012_0 {

namespace {

typedef ZelPropertyFlags F;

// ---------------------------------------------------------------------------------------
// Values

template <typename T>
T Read(const KZelProperty& property, EZelType type)
{
    // Value-initialised, so a Get that writes nothing yields zero or the type's default instead of
    // an indeterminate value.
    T value{};
    property.Get(&value, type);
    return value;
}

/// A limit as an integer: saturated at the ends, not-a-number 0.
int64_t ToInteger(double value)
{
    // 2^63 is exact as a double while the largest int64_t, 2^63 - 1, is not, so the upper test is
    // >= against the power itself. Converting a double outside the range is undefined, hence the
    // tests before the cast. The lower test is a strict <, because -2^63 itself fits.
    constexpr double kTwo63 = 9223372036854775808.0;
    if (std::isnan(value))
        return 0;
    if (value >= kTwo63)
        return std::numeric_limits<int64_t>::max();
    if (value < -kTwo63)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

/// As ToInteger, but values from 2^63 up keep their top bit.
uint64_t ToUnsigned64(double value)
{
    // Three ranges: from 2^64 up the result saturates, from 2^63 up to there the direct cast is in
    // range, and below that ToInteger does the work. Not-a-number fails both comparisons and so
    // comes out of ToInteger as 0.
    constexpr double kTwo63 = 9223372036854775808.0;
    constexpr double kTwo64 = 18446744073709551616.0;
    if (value >= kTwo64)
        return std::numeric_limits<uint64_t>::max();
    if (value >= kTwo63)
        return static_cast<uint64_t>(value);
    return static_cast<uint64_t>(ToInteger(value));
}

// ---------------------------------------------------------------------------------------
// Pose scenes

/// The options a version-5 write of a pose's scene leaves out.
const char* const kPoseSceneOptions[] = {"Model", "Material", "Texture", "Shape", "Gobo",
                                         "Pivot", "Animation", "Global_Settings", "EMBEDDED"};
// The path below the settings root under which the pose options live; KZelSwitchedOffOptions joins
// it to "Export|AdvOptGrp|Zel|" before each option name.
const char* const kZelOptionGroup[] = {"Export", "AdvOptGrp", "Zel"};

} // namespace

// ---------------------------------------------------------------------------------------
// Options switched off for a nested document

KZelSwitchedOffOptions::KZelSwitchedOffOptions(KZelIOSettings& settings, std::initializer_list<const char*> group,
                                               std::initializer_list<const char*> names)
    : mSettings(settings), mGroup(group)
{
    // Each option ends up false in one of two ways. One that exists has its value remembered and
    // is overwritten, for example "Export|AdvOptGrp|Zel|Model"; one that does not exist is created
    // as false and removed again by the destructor.
    KString prefix;
    for (const char* part : mGroup)
        prefix += KString(part) + "|";
    for (const char* name : names) {
        const KString path = prefix + name;
        if (settings.GetProperty(path.Buffer()).IsValid()) {
            mKept.push_back({path, settings.GetBoolProp(path.Buffer(), true)});
            settings.SetBoolProp(path.Buffer(), false);
            continue;
        }
        // Group() runs here, before mGroupMade is tested below, so the test already knows whether
        // the group itself had to be created. If it was, the new option lies beneath a recorded
        // group and goes with it; recording it as well would destroy it twice.
        KZelProperty made = KZelProperty::Create(Group(), DTBool, name);
        const bool off = false;
        made.Set(&off, eZelTypeBool, false);
        if (!mGroupMade)
            mMade.push_back(made);
    }
}

// Puts the settings back: remembered values are written again, then created properties are
// destroyed, last made first. The settings are held by reference and must outlive this object.
KZelSwitchedOffOptions::~KZelSwitchedOffOptions()
{
    for (const Kept& kept : mKept)
        mSettings.SetBoolProp(kept.mPath.Buffer(), kept.mValue);
    for (auto made = mMade.rbegin(); made != mMade.rend(); ++made)
        made->DestroyRecursively();
}

// Walks from IOSRoot down the group names, creating the levels that are missing. Just the topmost
// created level is recorded, since its recursive destruction takes the lower ones along: with
// Export present and AdvOptGrp missing, AdvOptGrp is recorded and Zel, made under it, is not.
KZelProperty KZelSwitchedOffOptions::Group()
{
    KZelProperty parent = mSettings.GetProperty("IOSRoot");
    for (const char* part : mGroup) {
        KZelProperty child = parent.Find(part);
        if (!child.IsValid()) {
            child = KZelProperty::Create(parent, DTString, part);
            if (!mGroupMade)
                mMade.push_back(child);
            mGroupMade = true;
        }
        parent = child;
    }
    return parent;
}

// ---------------------------------------------------------------------------------------
// Type definitions and references

void KTypeDefinition::Add(const char* typeName, const kZelClassId& classId, bool isRuntimePlug)
{
    // Counts one more object of a type. The first call for a name fixes its class id and plug
    // flag; later calls with the same name raise the count and ignore both. A null or empty name
    // is skipped and does not enter the total either.
    if (!typeName || !*typeName)
        return;
    if (KTypeDefinitionEntry* entry = Find(typeName)) {
        ++entry->mCount;
    } else {
        KTypeDefinitionEntry added;
        added.mClassId = classId;
        added.mName = typeName;
        added.mCount = 1;
        added.mIsRuntimePlug = isRuntimePlug;
        // Taken before push_back, while the size still equals the position the new entry is about
        // to get.
        mIndex.emplace(typeName, mEntries.size());
        mEntries.push_back(added);
    }
    ++mTotal;
}

// Types are keyed by their file type name, so classes that share such a name are counted in one
// entry.
void KTypeDefinition::Add(const KZelObject& object)
{
    const kZelClassId classId = object.GetRuntimeClassId();
    Add(classId.GetZelFileTypeName(true), classId, object.IsRuntimePlug());
}

// The result points into mEntries, so do not hold it across Add, MoveType or Clear. A null or
// unknown name gives null.
KTypeDefinitionEntry* KTypeDefinition::Find(const char* typeName)
{
    auto found = typeName ? mIndex.find(typeName) : mIndex.end();
    return found == mIndex.end() ? nullptr : &mEntries[found->second];
}

const KTypeDefinitionEntry* KTypeDefinition::Find(const char* typeName) const
{
    // Casting const away is sound because the other overload looks up and modifies nothing.
    return const_cast<KTypeDefinition*>(this)->Find(typeName);
}

// Moves a type to a position in the list, which is counted after the entry has been taken out.
// From A, B, C, moving A to 1 gives B, A, C; an index past the end puts it last and a negative one
// first. An unknown name changes nothing.
void KTypeDefinition::MoveType(const char* typeName, int index)
{
    auto found = typeName ? mIndex.find(typeName) : mIndex.end();
    if (found == mIndex.end())
        return;
    const size_t from = found->second;
    KTypeDefinitionEntry entry = mEntries[from];
    mEntries.erase(mEntries.begin() + static_cast<std::ptrdiff_t>(from));
    const size_t to = index < 0 ? 0 : std::min(static_cast<size_t>(index), mEntries.size());
    mEntries.insert(mEntries.begin() + static_cast<std::ptrdiff_t>(to), entry);
    // The removal and insertion shift the entries in between, so their stored positions are stale
    // until the index is rebuilt.
    Reindex();
}

void KTypeDefinition::Reindex()
{
    mIndex.clear();
    for (size_t i = 0; i < mEntries.size(); ++i)
        mIndex.emplace(mEntries[i].mName.Buffer(), i);
}

void KTypeDefinition::Clear()
{
    mEntries.clear();
    mIndex.clear();
    mTotal = 0;
}

// Works in two passes over the referenced documents: first a FilePathUrl record for each that has
// a source address, then a Reference record for each object used from them. The names given to the
// objects are also appended to references, so that later records can look them up with
// KTypeWriteReferences::Find; this section therefore has to be written before they do.
void KZelWriteReferencesSection(KZel& zel, KZelDocument& document, KTypeWriteReferences& references,
                                const KZelReferenceForms& forms)
{
    KZelWriteBanner(zel, " Document References");
    zel.FieldWriteBegin("References");
    zel.FieldWriteBlockBegin();
    KArrayTemplate<KZelDocument*> referenced;
    document.GetReferencedDocuments(referenced);
    for (int i = 0; i < referenced.GetCount(); ++i) {
        const KZelDocument* other = referenced[i];
        const KZelDocumentInfo* info = other->GetDocumentInfo();
        const KString url = info ? info->SrcDocumentUrl.Get() : KString();
        // A document without a source address gets no FilePathUrl record, yet its objects are
        // still written in the second pass.
        if (url.IsEmpty())
            continue;
        const KString full = KZelFullPath(url.Buffer());
        zel.FieldWriteBegin("FilePathUrl");
        zel.FieldWriteS(zel.GetRelativeFilePath(full.Buffer()));
        zel.FieldWriteBlockBegin();
        const kZelClassId classId = other->GetRuntimeClassId();
        zel.FieldWriteS("ObjectType", classId == KZelLibrary::ClassId ? "Library" : classId.GetZelFileTypeName(true));
        forms.mDocumentPath(zel, *other);
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    }
    // Runs on across all documents instead of restarting for each, which keeps the reference names
    // unique in the file.
    int counter = 1;
    for (int i = 0; i < referenced.GetCount(); ++i) {
        KZelDocument* other = referenced[i];
        KArrayTemplate<KZelDocument*> path;
        other->GetDocumentPathToRootDocument(path, true);
        // A reference is internal when the document being written lies on the other document's
        // path to its root, that is, when the other one is nested within it.
        const bool internal = path.Find(&document) >= 0;
        KArrayTemplate<KZelObject*> objects;
        document.GetReferencedObjects(other, objects);
        for (int o = 0; o < objects.GetCount(); ++o) {
            KString name("Reference_");
            name += counter++;
            references.mEntries.push_back({objects[o], name});
            zel.FieldWriteBegin("Reference");
            zel.FieldWriteS(name);
            zel.FieldWriteC(internal ? "Internal" : "External");
            zel.FieldWriteBlockBegin();
            forms.mObject(zel, *objects[o], internal);
            forms.mDocumentPath(zel, *other);
            zel.FieldWriteBlockEnd();
            zel.FieldWriteEnd();
        }
    }
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

// A linear search that returns the first entry for the object, or null when the references section
// recorded none. The pointer refers into mEntries and should not be kept while entries are still
// being added.
const KTypeWriteReferences::Entry* KTypeWriteReferences::Find(const KZelObject* object) const
{
    for (const Entry& entry : mEntries) {
        if (entry.mObject == object)
            return &entry;
    }
    return nullptr;
}

// Counts the steps along the GetReferenceTo chain: 0 for a null object or one that references
// nothing, 2 for an object whose reference itself references a third.
int KZelReferenceDepth(const KZelObject* object)
{
    std::set<const KZelObject*> seen;
    int depth = 0;
    // The set ends the walk at the first object met twice, so a circular chain gives a finite
    // depth instead of looping forever.
    for (const KZelObject* next = object ? object->GetReferenceTo() : nullptr; next && seen.insert(next).second;
         next = next->GetReferenceTo())
        ++depth;
    return depth;
}

// Orders the objects so that a referenced one precedes those that reference it, as its depth is
// one less in a chain without a cycle. Depths are computed once per object, not in every
// comparison, and the stable sort keeps the given order among equal depths.
void KZelSortByReferenceDepth(std::vector<KZelObject*>& objects)
{
    std::vector<std::pair<int, KZelObject*>> keyed;
    keyed.reserve(objects.size());
    for (KZelObject* object : objects)
        keyed.emplace_back(KZelReferenceDepth(object), object);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const std::pair<int, KZelObject*>& a, const std::pair<int, KZelObject*>& b) {
                         return a.first < b.first;
                     });
    for (size_t i = 0; i < keyed.size(); ++i)
        objects[i] = keyed[i].second;
}

bool KZelIsCharacter(const KZelObject* object)
{
    // The cast takes a non-const pointer; the object is only queried.
    const KZelConstraint* constraint = KZelCheckedCast<KZelConstraint>(const_cast<KZelObject*>(object));
    return constraint && constraint->GetConstraintType() == KZelConstraint::eConstraintCharacter;
}

// ---------------------------------------------------------------------------------------
// Comments and binary data

KString KZelTakeFileName(const KString& stackName)
{
    // Only spaces and tabs are replaced: "Take 001" becomes "Take_001.tak". Other characters pass
    // through unchanged.
    KString name = stackName + ".tak";
    for (size_t i = 0; i < name.GetLen(); ++i) {
        if (name[i] == ' ' || name[i] == '\t')
            name[i] = '_';
    }
    return name;
}

const char* KZelNurbFormName(int form)
{
    // The numbering differs from that of KZelNurbsCurveFormName: 0 is Periodic here and Open
    // there, so the two must not be swapped. Numbers other than 0 and 1 are written as Open.
    switch (form) {
    case 0:
        return "Periodic";
    case 1:
        return "Closed";
    default:
        return "Open";
    }
}

const char* KZelNurbsCurveFormName(int form)
{
    switch (form) {
    case 1:
        return "Closed";
    case 2:
        return "Periodic";
    default:
        return "Open";
    }
}

// Null for a number outside 0 to 4, which the caller has to check before writing the name.
const char* KZelPatchTypeName(int type)
{
    static const char* const kNames[] = {"Bezier", "BezierQuadric", "Cardinal", "BSpline", "Linear"};
    return type >= 0 && type < 5 ? kNames[type] : nullptr;
}

namespace {

// Position of the name among the words, ignoring case, or -1. A null name fails the loop condition
// at once and also gives -1.
int WordIndexNoCase(const char* const* words, int count, const char* name)
{
    for (int i = 0; name && i < count; ++i) {
        if (KString(words[i]).CompareNoCase(name) == 0)
            return i;
    }
    return -1;
}

} // namespace

int KZelNurbFormFromName(const char* name)
{
    // The order of the words is the numbering of KZelNurbFormName, since the index found is
    // returned as the form. An unknown word gives -1.
    static const char* const kWords[] = {"Periodic", "Closed", "Open"};
    return WordIndexNoCase(kWords, 3, name);
}

int KZelNurbsCurveFormFromName(const char* name)
{
    // Ordered to match KZelNurbsCurveFormName, so Open is 0 here and not 2 as for the other form.
    static const char* const kWords[] = {"Open", "Closed", "Periodic"};
    return WordIndexNoCase(kWords, 3, name);
}

int KZelPatchTypeFromName(const char* name)
{
    // Linear is left out on purpose of the fallback: its number is 4, the same as the result for
    // an unknown or null word. So "bspline" gives 3, and "Linear" gives 4 through the failed
    // search.
    static const char* const kWords[] = {"Bezier", "BezierQuadric", "Cardinal", "BSpline"};
    const int type = WordIndexNoCase(kWords, 4, name);
    return type < 0 ? 4 : type;
}

void KZelWriteComment(KZel& zel, const KString& text)
{
    // A line break would end the comment and leave the rest to be read as records.
    KString line(text);
    for (size_t i = 0; i < line.GetLen(); ++i) {
        if (line[i] == '\n' || line[i] == '\r')
            line[i] = ' ';
    }
    zel.WriteComments(line.Buffer());
}

void KZelWriteBanner(KZel& zel, const char* title)
{
    // The title goes out without the line-break replacement of KZelWriteComment, so it must be a
    // single line.
    zel.WriteComments("");
    zel.WriteComments(title);
    zel.WriteComments(KString('-', 66).Buffer());
    zel.WriteComments("");
}

// Writes the size as the field's value and then a block holding the bytes. The caller must have
// begun the field and has to end it. With no data the block is still written, but empty.
void KZelWriteBinaryData(KZel& zel, KZelBinaryDataReader& reader)
{
    const int size = reader.GetSize();
    zel.FieldWriteI(size);
    zel.FieldWriteBlockBegin();
    if (size > 0) {
        zel.FieldWriteBegin("BinaryData");
        const void* data = nullptr;
        int chunk = 0;
        // The largest raw value the file accepts is passed with each request, so long data becomes
        // several values of one BinaryData field.
        while (reader.GetNextChunk(data, chunk, zel.GetFieldRMaxChunkSize()))
            zel.FieldWriteR(data, chunk);
        zel.FieldWriteEnd();
    }
    zel.FieldWriteBlockEnd();
}

// ---------------------------------------------------------------------------------------
// Property records

const char* KZelPropertyTypeName(const KZelDataType& dataType, F::eZelPropertyFlags flags)
{
    if (flags & F::eZelAnimatable) {
        // Each name is a search of the type's page: asked once.
        const char* name = dataType.GetName();
        return name ? name : "";
    }
    return ZelDataTypeToFormatPropertyType(dataType);
}

// Gives the type's own name only where it says more than the type name already written, and an
// empty text when the two match apart from ASCII case.
const char* KZelPropertyOwnTypeName(const KZelDataType& dataType, const char* typeName)
{
    const char* name = dataType.GetName();
    const char* ownName = name ? name : "";
    // Compared in place, as KString::CompareNoCase does: a text made for each property record
    // cost more than the compare.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    const char* a = ownName;
    const char* b = typeName ? typeName : "";
    // The loop stops at the first difference or at the end of the own name, so the test below sees
    // two terminators only if both ended together. For "int" against "Integer" it stops at the
    // terminator and 'e', and "int" is returned. A shorter second text ends it through its
    // terminator, before anything is read past it.
    for (; *a && lower(*a) == lower(*b); ++a, ++b) {
    }
    return lower(*a) == lower(*b) ? "" : ownName;
}

void KZelWritePropertyName(KZel& zel, const KZelProperty& property)
{
    // Most properties sit right under the root: their name is written as it is kept.
    const KZelProperty parent = property.GetParent();
    const char* name = property.GetCStrName();
    if (!parent.IsValid() || parent.IsRoot())
        zel.FieldWriteS(name ? name : "");
    else
        zel.FieldWriteS(property.GetHierarchicalName());
}

// The buffer needs room for at least six characters, the longest result being "A+UHN" with its
// terminator. The '+' appears only after an 'A': an animated flag without the animatable one
// leaves no letter. The returned pointer is the buffer itself.
const char* KZelPropertyFlagLetters(F::eZelPropertyFlags flags, bool nodeAttribute, char* letters)
{
    char* end = letters;
    if (flags & F::eZelAnimatable) {
        *end++ = 'A';
        if (flags & F::eZelAnimated)
            *end++ = '+';
    }
    if (flags & F::eZelUser)
        *end++ = 'U';
    if (flags & F::eZelHidden)
        *end++ = 'H';
    if (nodeAttribute)
        *end++ = 'N';
    *end = '\0';
    return letters;
}

bool KZelPropertyHasLimits(const KZelProperty& property)
{
    return KZelPropertyHasLimits(property.GetPropertyDataType().GetType());
}

// These are the types for which KZelWritePropertyValue writes limits; keep both lists alike.
// Float, bool, enum and the vectors are absent, and limits passed for them are ignored there.
bool KZelPropertyHasLimits(EZelType type)
{
    switch (type) {
    case eZelTypeChar:
    case eZelTypeUChar:
    case eZelTypeShort:
    case eZelTypeUShort:
    case eZelTypeUInt:
    case eZelTypeInt64:
    case eZelTypeUInt64:
    case eZelTypeHalfFloat:
    case eZelTypeInt:
    case eZelTypeDouble:
        return true;
    default:
        return false;
    }
}

void KZelWritePropertyValue(KZel& zel, const KZelProperty& property, const double* limits)
{
    KZelWritePropertyValue(zel, property, property.GetPropertyDataType().GetType(), limits);
}

// The limits are null or point to two doubles, minimum then maximum, which follow the value in
// that order. The type is passed in so that a caller who already has it saves the lookup.
void KZelWritePropertyValue(KZel& zel, const KZelProperty& property, EZelType type, const double* limits)
{
    const bool withLimits = limits != nullptr;
    const double minimum = withLimits ? limits[0] : 0.0;
    const double maximum = withLimits ? limits[1] : 0.0;
    switch (type) {
    case eZelTypeChar:
        zel.FieldWriteByte(Read<signed char>(property, type));
        if (withLimits) {
            // Limits arrive as doubles and go through ToInteger first, because casting an
            // out-of-range double or not-a-number straight to an integer type is undefined.
            zel.FieldWriteByte(static_cast<signed char>(ToInteger(minimum)));
            zel.FieldWriteByte(static_cast<signed char>(ToInteger(maximum)));
        }
        break;
    case eZelTypeUChar:
        zel.FieldWriteUByte(Read<unsigned char>(property, type));
        if (withLimits) {
            zel.FieldWriteUByte(static_cast<unsigned char>(ToInteger(minimum)));
            zel.FieldWriteUByte(static_cast<unsigned char>(ToInteger(maximum)));
        }
        break;
    case eZelTypeShort:
        zel.FieldWriteShort(Read<short>(property, type));
        if (withLimits) {
            zel.FieldWriteShort(static_cast<short>(ToInteger(minimum)));
            zel.FieldWriteShort(static_cast<short>(ToInteger(maximum)));
        }
        break;
    case eZelTypeUShort:
        zel.FieldWriteUShort(Read<unsigned short>(property, type));
        if (withLimits) {
            zel.FieldWriteUShort(static_cast<unsigned short>(ToInteger(minimum)));
            zel.FieldWriteUShort(static_cast<unsigned short>(ToInteger(maximum)));
        }
        break;
    case eZelTypeUInt:
        zel.FieldWriteUI(Read<unsigned int>(property, type));
        if (withLimits) {
            zel.FieldWriteUI(static_cast<unsigned int>(ToInteger(minimum)));
            zel.FieldWriteUI(static_cast<unsigned int>(ToInteger(maximum)));
        }
        break;
    case eZelTypeInt64:
        zel.FieldWriteLL(Read<int64_t>(property, type));
        if (withLimits) {
            zel.FieldWriteLL(ToInteger(minimum));
            zel.FieldWriteLL(ToInteger(maximum));
        }
        break;
    case eZelTypeUInt64:
        zel.FieldWriteULL(Read<uint64_t>(property, type));
        if (withLimits) {
            // ToInteger would stop at 2^63 - 1, cutting off limits in the upper half of the
            // unsigned range.
            zel.FieldWriteULL(ToUnsigned64(minimum));
            zel.FieldWriteULL(ToUnsigned64(maximum));
        }
        break;
    case eZelTypeHalfFloat:
        // The value is read and written as a float, while its limits stay doubles.
        zel.FieldWriteF(Read<float>(property, eZelTypeFloat));
        if (withLimits) {
            zel.FieldWriteD(minimum);
            zel.FieldWriteD(maximum);
        }
        break;
    case eZelTypeBool:
        zel.FieldWriteB(Read<bool>(property, type));
        break;
    case eZelTypeInt:
        zel.FieldWriteI(Read<int>(property, type));
        if (withLimits) {
            zel.FieldWriteI(static_cast<int>(ToInteger(minimum)));
            zel.FieldWriteI(static_cast<int>(ToInteger(maximum)));
        }
        break;
    case eZelTypeFloat:
        zel.FieldWriteF(Read<float>(property, type));
        break;
    case eZelTypeDouble:
        zel.FieldWriteD(Read<double>(property, type));
        if (withLimits) {
            zel.FieldWriteD(minimum);
            zel.FieldWriteD(maximum);
        }
        break;
    case eZelTypeDouble2:
    case eZelTypeDouble3:
    case eZelTypeDouble4:
    case eZelTypeDouble44: {
        double values[16] = {};
        property.Get(values, type);
        // Relies on the two, three and four component types being consecutive in the enumeration:
        // eZelTypeDouble3 gives 2 + 1 = 3 values. The matrix is the exception with 16, which also
        // sets the size of the array.
        const int count = type == eZelTypeDouble44 ? 16 : 2 + (type - eZelTypeDouble2);
        for (int i = 0; i < count; ++i)
            zel.FieldWriteD(values[i]);
        break;
    }
    case eZelTypeEnum: {
        zel.FieldWriteI(Read<int>(property, eZelTypeInt));
        // A user property carries its list of choices along, joined by "~", as in "Low~Mid~High".
        // The text is written even when there are no choices, so the number of fields stays the
        // same.
        if (property.GetFlag(F::eZelUser)) {
            KString names;
            for (int i = 0; i < property.GetEnumCount(); ++i) {
                if (i > 0)
                    names += "~";
                names += property.GetEnumValue(i);
            }
            zel.FieldWriteS(names);
        }
        break;
    }
    case eZelTypeString:
        zel.FieldWriteS(Read<KString>(property, type));
        break;
    case eZelTypeTime:
        zel.FieldWriteT(Read<KTime>(property, type));
        break;
    case eZelTypeBlob: {
        KZelBinaryBlobReader reader(property);
        KZelWriteBinaryData(zel, reader);
        break;
    }
    case eZelTypeDistance: {
        // Takes two fields, the number and then its unit, since the number means nothing without
        // it.
        const zelDistance distance = Read<zelDistance>(property, type);
        zel.FieldWriteF(distance.value());
        zel.FieldWriteS(distance.unitName());
        break;
    }
    case eZelTypeDateTime:
        zel.FieldWriteS(Read<zelDateTime>(property, type).toString());
        break;
    default:
        break; // compounds, references, events and actions carry no value
    }
}

// ---------------------------------------------------------------------------------------
// Pose scenes

bool KZelWritePoseScene(KZelSdkManager& manager, KZelIOSettings* settings, KZel& zel, KZelScene& poseScene)
{
    // Settings made here because the caller gave none are destroyed at the end; those of the
    // caller are left alive.
    KZelIOSettings* own = nullptr;
    if (!settings)
        settings = own = KZelIOSettings::Create(&manager, "IOSRoot");
    KZelExporter* exporter = settings ? KZelExporter::Create(&manager, "") : nullptr;
    bool written = false;
    if (exporter) {
        exporter->SetIOSettings(settings);
        // This guard must stay inside the block: its destructor uses the settings, so it has to
        // run before own is destroyed below.
        KZelSwitchedOffOptions options(*settings, {kZelOptionGroup[0], kZelOptionGroup[1], kZelOptionGroup[2]},
                                       {kPoseSceneOptions[0], kPoseSceneOptions[1], kPoseSceneOptions[2],
                                        kPoseSceneOptions[3], kPoseSceneOptions[4], kPoseSceneOptions[5],
                                        kPoseSceneOptions[6], kPoseSceneOptions[7], kPoseSceneOptions[8]});
        // The nested scene goes into the same open file in the version-5 form. The flag is put
        // back afterwards, as the records that follow belong to the surrounding file.
        const bool before = zel.IsBeforeVersion6();
        zel.SetIsBeforeVersion6(true);
        written = exporter->Export(&poseScene, &zel);
        zel.SetIsBeforeVersion6(before);
    }
    if (exporter)
        exporter->Destroy();
    if (own)
        own->Destroy();
    return written;
}

void KZelWriteShadingAndCulling(KZel& zel, int shadingMode, int cullingMode)
{
    static const char kLetters[] = "WFYTU";
    // Modes 1 to 5 pick a letter by position, so 3 writes 'Y'. Another mode leaves the Shading
    // field out, whereas Culling is written in every case.
    if (shadingMode >= 1 && shadingMode <= 5)
        zel.FieldWriteCH("Shading", kLetters[shadingMode - 1]);
    zel.FieldWriteC("Culling", cullingMode == KZelNode::eCullingOnCCW  ? "CullingOnCCW"
                               : cullingMode == KZelNode::eCullingOnCW ? "CullingOnCW"
                                                                       : "CullingOff");
}

namespace {

void WriteIndices(KZel& zel, const char* name, const KArrayTemplate<int>& indices)
{
    // An empty array leaves out the whole field instead of writing one without values.
    if (indices.GetCount() <= 0)
        return;
    zel.FieldWriteBegin(name);
    for (int i = 0; i < indices.GetCount(); ++i)
        zel.FieldWriteI(indices[i]);
    zel.FieldWriteEnd();
}

} // namespace

void KZelWriteSelectionNodeFields(KZel& zel, KZelSelectionNode& node)
{
    // The name comes from the first connected object; a selection node with none falls back to its
    // own name.
    const KZelObject* selected = node.GetSrcObject(KZelObject::ClassId, 0);
    zel.FieldWriteS("Node", KString("Model::") + (selected ? selected->GetName() : node.GetName()));
    zel.FieldWriteB("IsTheNodeInSet", node.mIsTheNodeInSet);
    WriteIndices(zel, "VertexIndexArray", node.mVertexIndices);
    WriteIndices(zel, "EdgeIndexArray", node.mEdgeIndices);
    WriteIndices(zel, "PolygonIndexArray", node.mPolygonIndices);
}

void KZelWriteSelectionSetMembers(KZel& zel, KZelSelectionSet& set)
{
    zel.FieldWriteI("NbMembers", set.GetSrcObjectCount());
    KArrayTemplate<KZelSelectionNode*> nodes;
    KArrayTemplate<KZelObject*> objects;
    set.GetSelectionNodesAndDirectObjects(nodes, objects);
    for (int i = 0; i < nodes.GetCount(); ++i)
        zel.FieldWriteS("Member", KString("SelectionNode::") + nodes[i]->GetName());
    for (int i = 0; i < objects.GetCount(); ++i)
        zel.FieldWriteS("Member", KString("Model::") + objects[i]->GetName());
}

// Call this before the write starts to change the scene. The object list is taken once at the
// start, so objects the write creates later are not among those kept.
void KeepSceneForNativeWrite(KZelWriteUndo& undo, KZelDocument& document, bool layers)
{
    const std::vector<KZelObject*> objects = KZelWriteUndo::Objects(document);
    undo.KeepNames(objects);
    for (KZelObject* object : objects) {
        if (object->Is(KZelNode::ClassId))
            undo.KeepSources(*object);
        // A video written takes its names from the file and passes them on to its textures.
        if (KZelVideo* video = KZelCheckedCast<KZelVideo>(object))
            undo.KeepFileNames(*video);
        if (KZelFileTexture* texture = KZelCheckedCast<KZelFileTexture>(object))
            undo.KeepFileNames(*texture);
        if (object->Is(KZelBindingTable::ClassId))
            undo.KeepProperties(*object);
    }
    if (!layers)
        return;
    // Kept after the nodes, so put back before them: the layers the write made mirror the
    // nodes' materials, and go with connections the nodes' order then mends.
    for (KZelObject* object : objects) {
        if (KZelLayerContainer* container = KZelCheckedCast<KZelLayerContainer>(object))
            undo.KeepLayers(*container);
        if (KZelSurfaceMaterial* material = KZelCheckedCast<KZelSurfaceMaterial>(object))
            undo.KeepTextures(*material);
    }
}

namespace {

/// The channels of the curve node whose curve holds no key take the curve's value, kept for the
/// undo; true when any channel has such a curve.
bool SettleChannels(KZelWriteUndo& undo, KZelAnimCurveNode& curveNode)
{
    bool keyless = false;
    bool kept = false;
    for (unsigned int index = 0; index < curveNode.GetChannelsCount(); ++index) {
        KZelAnimCurve* curve = curveNode.GetCurve(index);
        // A channel without a curve keeps its value, and one with keys is governed by them.
        if (!curve || curve->KeyGetCount() > 0)
            continue;
        // Set even when the value below already matches: the caller needs to know that such a
        // curve exists, not that something changed.
        keyless = true;
        // Without keys, the curve evaluates to its own value at any time.
        const double value = curve->Evaluate(KTime());
        KZelProperty channel = zelconversion::Channel(curveNode, index);
        if (value == zelconversion::ChannelValue(channel))
            continue;
        // Kept once per curve node and ahead of the first change; keeping it again would record
        // channels that are already altered.
        if (!kept)
            undo.KeepProperties(curveNode);
        kept = true;
        zelconversion::SetChannelValue(channel, value);
    }
    return keyless;
}

/// The property animated by this curve node alone takes what its channels hold, kept for the
/// undo.
void SettleProperty(KZelWriteUndo& undo, KZelAnimCurveNode& curveNode)
{
    KZelProperty property = curveNode.GetDstProperty();
    KZelObject* owner = property.IsValid() ? property.GetZelObject() : nullptr;
    // With several curve nodes on the property, as when layers animate it, the channels of one do
    // not give its value, so it is left alone.
    if (!owner || property.GetSrcObjectCount(KZelAnimCurveNode::ClassId) != 1)
        return;
    std::vector<double> values;
    for (unsigned int index = 0; index < curveNode.GetChannelsCount(); ++index)
        values.push_back(zelconversion::ChannelValue(zelconversion::Channel(curveNode, index)));
    undo.KeepProperties(*owner);
    // Takes 1, 2, 3, 4 or 16 values; with any other number of channels the property stays as it
    // is.
    KZelSetPropertyValues(property, values);
}

} // namespace

void SettleKeylessChannels(KZelWriteUndo& undo, KZelDocument& document, bool properties)
{
    for (KZelObject* object : KZelWriteUndo::Objects(document)) {
        KZelAnimCurveNode* curveNode = KZelCheckedCast<KZelAnimCurveNode>(object);
        // The order of the tests matters: SettleChannels must run for every curve node, also when
        // properties is false, so it stands before that flag.
        if (curveNode && SettleChannels(undo, *curveNode) && properties && !curveNode->IsAnimated())
            SettleProperty(undo, *curveNode);
    }
}

// The values are all the update sets: the flags need not be kept.
KZelNodePropertiesFromPivots::KZelNodePropertiesFromPivots(KZelNode& node) : mKept(node, false)
{
    // By now the initialiser list has handed the node to mKept, so its values are captured before
    // this call overwrites them.
    node.UpdatePropertiesFromPivotsAndLimits();
}

} // namespace zelsdk_2012_0
