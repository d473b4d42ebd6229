#ifndef ZEL_FORMATS_NATIVE_KZELNATIVEWRITER_H
#define ZEL_FORMATS_NATIVE_KZELNATIVEWRITER_H
// Internal: not part of the interface.

#include "core/kstring.h"
#include "io/kzelwriteundo.h"
#include "manager/kzelclassid.h"
#include "object/kzelproperty.h"

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

// What the writers of native files of versions 6 and 7 share: the type definitions and the
// references of a write, the order of referenced objects, section banners, the values of
// property records and the embedded character-pose scenes.

namespace zelsdk_2012_0 {

class KZel;
class KZelBinaryDataReader;
class KZelDocument;
class KZelIOSettings;
class KZelNode;
class KZelObject;
class KZelProperty;
class KZelScene;
class KZelSdkManager;
class KZelSelectionNode;
class KZelSelectionSet;
class KZelSurfaceMaterial;

/// One entry of the type definitions of a write.
struct KTypeDefinitionEntry
{
    kZelClassId mClassId; ///< of the first object counted
    KString mName;
    int mCount = 0;
    bool mIsRuntimePlug = false;
    bool mGeneric = true;  ///< written by the generic-object writer
    bool mTemplate = true; ///< a property template is written, and defaults are left out
};

/// The object types of a write in first-seen order, with their counts.
class KTypeDefinition
{
public:
    /// An empty name adds nothing.
    void Add(const char* typeName, const kZelClassId& classId, bool isRuntimePlug);
    /// Under the file type name of the object's run-time class.
    void Add(const KZelObject& object);
    KTypeDefinitionEntry* Find(const char* typeName);
    const KTypeDefinitionEntry* Find(const char* typeName) const;
    /// The entry of the name goes to the index, or to the end when the index is past it;
    /// nothing without such an entry.
    void MoveType(const char* typeName, int index);
    std::vector<KTypeDefinitionEntry>& Entries() { return mEntries; }
    const std::vector<KTypeDefinitionEntry>& Entries() const { return mEntries; }
    int GetTotalCount() const { return mTotal; }
    void Clear();

private:
    void Reindex();

    std::vector<KTypeDefinitionEntry> mEntries;
    std::map<std::string, size_t> mIndex;
    int mTotal = 0;
};

/// The references of a write: each referenced object with its "Reference_" name.
struct KTypeWriteReferences
{
    struct Entry
    {
        const KZelObject* mObject;
        KString mName;
    };
    /// The first entry of the object; null when none.
    const Entry* Find(const KZelObject* object) const;
    std::vector<Entry> mEntries;
};

/// Where the versions' "References" sections differ: how they write the path of a referenced
/// document, and the "Object" field of a reference (the object's id goes only into version 7's,
/// for an internal one).
struct KZelReferenceForms
{
    std::function<void(KZel& zel, const KZelDocument& document)> mDocumentPath;
    std::function<void(KZel& zel, KZelObject& object, bool internal)> mObject;
};
/// The "References" section of the document, with its banner: a "FilePathUrl" for each
/// referenced document that has a source url, then a "Reference" for each object of those
/// documents that the document references, each one's name kept in references.
void KZelWriteReferencesSection(KZel& zel, KZelDocument& document, KTypeWriteReferences& references,
                                const KZelReferenceForms& forms);

/// The number of GetReferenceTo steps from the object to one that references nothing; each
/// object counted once, so that a circle of references ends.
int KZelReferenceDepth(const KZelObject* object);
/// The objects ordered by KZelReferenceDepth, those of equal depth in their given order.
void KZelSortByReferenceDepth(std::vector<KZelObject*>& objects);
/// A constraint that is a character.
bool KZelIsCharacter(const KZelObject* object);

/// The take file name of an animation stack: blanks and tabs become "_", then ".tak"
/// ("Walk cycle\t2" gives "Walk_cycle_2.tak").
KString KZelTakeFileName(const KString& stackName);

// The words of the surface forms in native files.

/// A NURBS surface's U or V form: 0 "Periodic", 1 "Closed", else "Open".
const char* KZelNurbFormName(int form);
/// A NURBS curve's form: 1 "Closed", 2 "Periodic", else "Open".
const char* KZelNurbsCurveFormName(int form);
/// A patch type: "Bezier", "BezierQuadric", "Cardinal", "BSpline", "Linear"; null for any
/// other value, which names nothing.
const char* KZelPatchTypeName(int type);
/// The words read back, without regard to case. A NURBS form: "Periodic" 0, "Closed" 1,
/// "Open" 2; -1 for any other word.
int KZelNurbFormFromName(const char* name);
/// A NURBS curve's form: "Open" 0, "Closed" 1, "Periodic" 2; -1 for any other word.
int KZelNurbsCurveFormFromName(const char* name);
/// A patch type: "Bezier" 0, "BezierQuadric" 1, "Cardinal" 2, "BSpline" 3; 4 for any other
/// word ("Linear" included).
int KZelPatchTypeFromName(const char* name);

/// A comment line of an ASCII file; line breaks in the text become blanks.
void KZelWriteComment(KZel& zel, const KString& text);
/// The banner before a section of an ASCII file: an empty comment, the title, 66 dashes and
/// another empty comment.
void KZelWriteBanner(KZel& zel, const char* title);
/// Into the open record: the size as an int, then a block with a "BinaryData" record of
/// chunks as long as the engine takes (no record for no bytes).
void KZelWriteBinaryData(KZel& zel, KZelBinaryDataReader& reader);

// Property records.

/// An animatable property (by its flags) is typed by its data type's own name, any other by the
/// file name of its data type.
const char* KZelPropertyTypeName(const KZelDataType& dataType, ZelPropertyFlags::eZelPropertyFlags flags);
/// The data type's own name beside the record's type name: empty when the two differ only in
/// case.
const char* KZelPropertyOwnTypeName(const KZelDataType& dataType, const char* typeName);
/// The property's hierarchical name as the record's next value.
void KZelWritePropertyName(KZel& zel, const KZelProperty& property);
/// The letters of a property's flags, in the order A, +, U, H, and N for a node attribute's
/// property; letters holds at least 6 characters.
const char* KZelPropertyFlagLetters(ZelPropertyFlags::eZelPropertyFlags flags, bool nodeAttribute, char* letters);
/// The value types whose records carry limits when the property is animatable and the user's.
bool KZelPropertyHasLimits(const KZelProperty& property);
bool KZelPropertyHasLimits(EZelType type);
/// The property's value (or values) into the open record and, when limits is given, its
/// minimum and maximum, each in the value's limit type (integers truncated toward zero and
/// saturated, not-a-number 0). Blobs are written as KZelWriteBinaryData does.
void KZelWritePropertyValue(KZel& zel, const KZelProperty& property, const double* limits);
/// The same, for a caller that has the property's value type at hand.
void KZelWritePropertyValue(KZel& zel, const KZelProperty& property, EZelType type, const double* limits);

/// Switches boolean options of one group off for its life and gives each its old state back
/// when it goes: its value, or no option at all when there was none (the group parts it had
/// to make go too). The nested documents' readers and writers run under it.
class KZelSwitchedOffOptions
{
public:
    KZelSwitchedOffOptions(KZelIOSettings& settings, std::initializer_list<const char*> group,
                           std::initializer_list<const char*> names);
    ~KZelSwitchedOffOptions();
    KZelSwitchedOffOptions(const KZelSwitchedOffOptions&) = delete;
    KZelSwitchedOffOptions& operator=(const KZelSwitchedOffOptions&) = delete;

private:
    struct Kept
    {
        KString mPath;
        bool mValue;
    };
    /// The group, made where missing; the topmost part made goes with all it holds.
    KZelProperty Group();

    KZelIOSettings& mSettings;
    std::vector<const char*> mGroup;
    std::vector<Kept> mKept;
    std::vector<KZelProperty> mMade;
    bool mGroupMade = false;
};

/// The pose's scene as an embedded document at the current place of zel, by the version-5
/// writer: the options it must leave out (model, material, texture, shape, gobo, pivot,
/// animation, global settings, embedding) are off and the engine's layout flag says "before
/// version 6" for the time; afterwards both are as they were, absent options absent again.
/// Without settings, settings of the writer's own serve. False when the document writer
/// failed or is missing.
bool KZelWritePoseScene(KZelSdkManager& manager, KZelIOSettings* settings, KZel& zel, KZelScene& poseScene);

/// The "Shading" letter of a model (modes 1 to 5 only; no field for the others) and its
/// "Culling" name.
void KZelWriteShadingAndCulling(KZel& zel, int shadingMode, int cullingMode);

/// The fields of a selection node after its properties: the node it selects (itself when it
/// selects none), whether that node is in the set, and its vertex, edge and polygon indices.
void KZelWriteSelectionNodeFields(KZel& zel, KZelSelectionNode& node);
/// The members of a selection set after its properties: their count, then its selection nodes
/// and the other objects it holds.
void KZelWriteSelectionSetMembers(KZel& zel, KZelSelectionSet& set);

/// One colour of a Lambert or Phong material in the older single-value form ("Emissive",
/// "Ambient", "Diffuse", "Specular", "Shininess", "Opacity", "Reflectivity").
struct KZel7LegacyValue
{
    const char* mName;
    bool mVector;
    double mValues[3];
    /// The referenced material has the same sources: the reader takes the value from it.
    bool mInherited;
};
/// The older values of the material, when it is a Lambert or a Phong, in the file's order;
/// referenced (may be null) decides which are inherited. A material referencing itself
/// inherits nothing.
std::vector<KZel7LegacyValue> KZel7LegacyMaterialValues(KZelObject& material, KZelObject* referenced);
/// The same, with referenced compared as it is, even when it is the material itself.
std::vector<KZel7LegacyValue> KZelLegacyMaterialValuesAgainst(KZelObject& material, KZelObject* referenced);

/// The older values as properties that live only while the material's block is written. A
/// property of the material's own that bears one of their names is never destroyed: it
/// carries the computed value for the record (or is kept out, when inherited) and gets its
/// own value and flags back afterwards.
class KZelLegacyMaterialProperties
{
public:
    KZelLegacyMaterialProperties(KZelSdkManager& manager, KZelSurfaceMaterial& material)
        : mManager(manager), mMaterial(material)
    {
    }
    KZelLegacyMaterialProperties(const KZelLegacyMaterialProperties&) = delete;
    KZelLegacyMaterialProperties& operator=(const KZelLegacyMaterialProperties&) = delete;
    ~KZelLegacyMaterialProperties();

    void Add(const KZel7LegacyValue& value);

private:
    struct Kept
    {
        KZelProperty mProperty;
        KZelProperty mBackup;
        bool mHidden;
    };

    static void Set(KZelProperty& property, const KZel7LegacyValue& value);
    /// A copy of the value on an object outside the scene.
    KZelProperty Backup(KZelProperty& property);

    KZelSdkManager& mManager;
    KZelSurfaceMaterial& mMaterial;
    KZelObject* mScratch = nullptr;
    std::vector<Kept> mKept;
    std::vector<KZelProperty> mMade;
};

/// What a native write changes in the caller's document, for the undo to put back: the names
/// (the renaming of older versions), the order of the nodes' sources (the material and
/// texture connections made for the file), the file names of videos and binding tables (the
/// file's own names are written into them), and, with layers, the geometries' layers and the
/// texture connections of the materials (textures moved onto layer elements for older
/// versions). The videos the write connects are its own: the undo destroys them.
void KeepSceneForNativeWrite(KZelWriteUndo& undo, KZelDocument& document, bool layers);
/// A channel whose curve holds no key stands at the curve's own value, which the native files
/// do not hold: they write no curve without keys. For the write, that value becomes the
/// channel's; with properties (for the versions before 7, which write no channel of an object
/// without keys), also the value of a property that this node alone animates and without keys.
/// The undo puts back what changed.
void SettleKeylessChannels(KZelWriteUndo& undo, KZelDocument& document, bool properties);

/// While it lives, the node's properties hold what a native file stores: the values of the
/// node's pivots and limits. Then they take their own values again, which may differ (a
/// reader that set the pivots last leaves them so).
class KZelNodePropertiesFromPivots
{
public:
    explicit KZelNodePropertiesFromPivots(KZelNode& node);
    ~KZelNodePropertiesFromPivots() { mKept.Restore(); }
    KZelNodePropertiesFromPivots(const KZelNodePropertiesFromPivots&) = delete;
    KZelNodePropertiesFromPivots& operator=(const KZelNodePropertiesFromPivots&) = delete;

private:
    KZelKeptProperties mKept;
};

} // namespace zelsdk_2012_0

#endif
