/*
 * Holds the values a layer carries, as a direct array and an index array whose use depends on the
 * reference mode. Create functions build an element in a ZelSdkMalloc block and give it name,
 * type, arrays and owner in that order, so a half-built element never reaches the container's
 * list. The template supplies comparison, assignment, index remapping and streaming for its value
 * types. The material element puts a proxy in place of the direct array, and the user data element
 * uses that array as a table of columns it owns.
 */
#include "geometry/kzellayerelement.h"

#include "core/kzelmemoryallocator.h"
#include "geometry/kzellayercontainer.h"
#include "geometry/kzellayerelementarrayimp.h"
#include "geometry/kzellayerstream.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelsurfacematerial.h"
#include "object/kzeltypedproperty.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace zelsdk_2012_0 {

// ---------------------------------------------------------------------------------------
// Names and types of the slots

const char* const KZelLayerElement::NON_TEXTURE_NAMES[14] = {
    "LayerElementNormal",       "LayerElementBinormal",     "LayerElementTangent",
    "LayerElementMaterial",     "LayerElementPolygonGroup", "LayerElementUV",
    "LayerElementColor",        "LayerElementSmoothing",    "LayerElementVertexCrease",
    "LayerElementEdgeCrease",   "LayerElementHole",         "LayerElementUserData",
    "LayerElementVisibility",   nullptr};

// Entry i here, in TEXTURE_UV_NAMES, TEXTURE_CHANNEL_NAMES and TEXTURE_TYPES speaks of the same
// texture channel, so the four tables must keep one order. Index 9, for example, is the normal map
// in each. This table and the UV one end with a null entry, giving 17 names in 18 places.
const char* const KZelLayerElement::TEXTURE_NAMES[18] = {"LayerElementTexture",
                                                         "LayerElementDiffuseFactorTextures",
                                                         "LayerElementEmissive_Textures",
                                                         "LayerElementEmissiveFactorTextures",
                                                         "LayerElementAmbientTextures",
                                                         "LayerElementAmbientFactorTextures",
                                                         "LayerElementSpecularTextures",
                                                         "LayerElementSpecularFactorTextures",
                                                         "LayerElementShininessTextures",
                                                         "LayerElementNormalMapTextures",
                                                         "LayerElementBumpTextures",
                                                         "LayerElementTransparentTextures",
                                                         "LayerElementTransparencyFactorTextures",
                                                         "LayerElementReflectionTextures",
                                                         "LayerElementReflectionFactorTextures",
                                                         "LayerElementDisplacementTextures",
                                                         "LayerElementVectorDisplacementTextures",
                                                         nullptr};

const char* const KZelLayerElement::TEXTURE_UV_NAMES[18] = {"LayerElementUV",
                                                            "LayerElementDiffuseFactorUV",
                                                            "LayerElementEmissiveUV",
                                                            "LayerElementEmissiveFactorUV",
                                                            "LayerElementAmbientUV",
                                                            "LayerElementAmbientFactorUV",
                                                            "LayerElementSpecularUV",
                                                            "LayerElementSpecularFactorUV",
                                                            "LayerElementShininessUV",
                                                            "LayerElementNormalMapUV",
                                                            "LayerElementBumpUV",
                                                            "LayerElementTransparentUV",
                                                            "LayerElementTransparencyFactorUV",
                                                            "LayerElementReflectionUV",
                                                            "LayerElementReflectionFactorUV",
                                                            "LayerElementDisplacementUV",
                                                            "LayerElementVectorDisplacementUV",
                                                            nullptr};

// Gives the surface material's property name for each texture channel. Unlike the two tables above
// it has no null at its end, so a loop over it must stop at the channel count.
const char* const KZelLayerElement::TEXTURE_CHANNEL_NAMES[17] = {
    KZelSurfaceMaterial::sDiffuse,
    KZelSurfaceMaterial::sDiffuseFactor,
    KZelSurfaceMaterial::sEmissive,
    KZelSurfaceMaterial::sEmissiveFactor,
    KZelSurfaceMaterial::sAmbient,
    KZelSurfaceMaterial::sAmbientFactor,
    KZelSurfaceMaterial::sSpecular,
    KZelSurfaceMaterial::sSpecularFactor,
    KZelSurfaceMaterial::sShininess,
    KZelSurfaceMaterial::sNormalMap,
    KZelSurfaceMaterial::sBump,
    KZelSurfaceMaterial::sTransparentColor,
    KZelSurfaceMaterial::sTransparencyFactor,
    KZelSurfaceMaterial::sReflection,
    KZelSurfaceMaterial::sReflectionFactor,
    KZelSurfaceMaterial::sDisplacementColor,
    KZelSurfaceMaterial::sVectorDisplacementColor};

// Holds default-constructed data types until KZelLayerElementTypesInit fills it, so a lookup
// before that call finds no material type.
KZelDataType KZelLayerElement::TEXTURE_TYPES[17];

// The DTMaterial objects must have their values before this runs, because their contents are
// assigned to the table at the time of the call.
void KZelLayerElementTypesInit()
{
    const KZelDataType* const materialTypes[17] = {
        &DTMaterialDiffuse,       &DTMaterialDiffuseFactor,      &DTMaterialEmissive,
        &DTMaterialEmissiveFactor, &DTMaterialAmbient,           &DTMaterialAmbientFactor,
        &DTMaterialSpecular,      &DTMaterialSpecularFactor,     &DTMaterialShininess,
        &DTMaterialNormalMap,     &DTMaterialBump,               &DTMaterialTransparentColor,
        &DTMaterialTransparencyFactor, &DTMaterialReflection,    &DTMaterialReflectionFactor,
        &DTMaterialDisplacement,  &DTMaterialVectorDisplacement};
    // The count must not exceed the 17 entries of materialTypes and TEXTURE_TYPES, or the loop
    // runs past both.
    for (int i = 0; i < KZelLayerElement::LAYERELEMENT_TYPE_TEXTURE_COUNT; ++i)
        KZelLayerElement::TEXTURE_TYPES[i] = *materialTypes[i];
}

// Puts each entry back to a default data type, the state the table had before
// KZelLayerElementTypesInit.
void KZelLayerElementTypesRelease()
{
    for (KZelDataType& type : KZelLayerElement::TEXTURE_TYPES)
        type = KZelDataType();
}

namespace {

// The position of a word is the numeric value of its mode, in this table and the two below:
// ByPolygon stands at 3. Reordering or inserting a word changes the conversion in both directions.
const char* const kMappingModeNames[] = {"NoMappingInformation", "ByVertice", "ByPolygonVertex",
                                         "ByPolygon",            "ByEdge",    "AllSame"};
const char* const kReferenceModeNames[] = {"Direct", "Index", "IndexToDirect"};
// MaxBlend stands at 30, behind the modes proper at 0 to 29, and has a word of its own, so it can
// be named and found like them.
const char* const kBlendModeNames[] = {
    "Translucent", "Add",        "Modulate",    "Modulate2",   "Over",         "Normal",     "Dissolve",
    "Darken",      "Colorburn",  "Linearburn",  "Darkercolor", "Lighten",      "Screen\t",   "Colordodge",
    "Lineardodge", "Lightercolor", "Softlight", "Hardlight\t", "Vividlight",   "Linearlight", "Pinlight",
    "Hardmix",     "Difference", "Exclusion",   "Subtract",    "Divide",       "Hue",        "Saturation",
    "Color",       "Luminosity", "MaxBlend"};

// Finds a word by exact, case-sensitive comparison and returns its position. Null and unknown
// words give 0, so a caller cannot tell them from the first word: ByPolygon yields 3, but
// bypolygon yields 0.
template <size_t N>
int WordIndex(const char* const (&words)[N], const char* word)
{
    if (!word)
        return 0;
    for (size_t i = 0; i < N; ++i) {
        if (std::strcmp(words[i], word) == 0)
            return static_cast<int>(i);
    }
    return 0;
}

// The bytes of a stream that are read before the array they fill grows: past that, the
// array grows only as fast as the bytes arrive, so a false count cannot make it huge.
const size_t kFirstReadBytes = 64 * 1024;

} // namespace

const char* KZelLayerElement::GetMappingModeName(EMappingMode mode)
{
    // The range test comes before the table access, so a mode cast from a stray integer reads as
    // the first word.
    return mode >= eNoMappingInformation && mode <= eAllSame ? kMappingModeNames[mode] : kMappingModeNames[0];
}

KZelLayerElement::EMappingMode KZelLayerElement::GetMappingModeFromName(const char* name)
{
    return static_cast<EMappingMode>(WordIndex(kMappingModeNames, name));
}

const char* KZelLayerElement::GetReferenceModeName(EReferenceMode mode)
{
    return mode >= eDirect && mode <= eIndexToDirect ? kReferenceModeNames[mode] : kReferenceModeNames[0];
}

KZelLayerElement::EReferenceMode KZelLayerElement::GetReferenceModeFromName(const char* name)
{
    return static_cast<EReferenceMode>(WordIndex(kReferenceModeNames, name));
}

const char* KZelLayerElementTexture::GetBlendModeName(EBlendMode mode)
{
    // A mode outside the table reads as Normal, while GetBlendModeFromName turns an unknown word
    // into entry 0, Translucent.
    return mode >= eTranslucent && mode <= eMaxBlend ? kBlendModeNames[mode] : kBlendModeNames[eNormal];
}

KZelLayerElementTexture::EBlendMode KZelLayerElementTexture::GetBlendModeFromName(const char* name)
{
    return static_cast<EBlendMode>(WordIndex(kBlendModeNames, name));
}

// ---------------------------------------------------------------------------------------
// KZelLayerElement

KZelLayerElement::KZelLayerElement()
    : mMappingMode(eNoMappingInformation), mReferenceMode(eDirect), mType(nullptr), mOwner(nullptr)
{
}

// The copy starts without an owner and in no container's list; copying mOwner would make it claim
// a registration it does not have. SetOwner registers it.
KZelLayerElement::KZelLayerElement(const KZelLayerElement& other)
    : mMappingMode(other.mMappingMode), mReferenceMode(other.mReferenceMode), mName(other.mName),
      mType(other.mType), mOwner(nullptr)
{
}

// Does not unregister the element: Destroy does that before the memory goes.
KZelLayerElement::~KZelLayerElement() = default;

// Completes a freshly constructed element, or passes on null when there is none. Name and type
// come before AllocateArrays because the type decides the storage of the direct array. The owner
// comes last, so an element whose arrays fail can be freed with Destruct, having never entered a
// container's list.
KZelLayerElement* KZelLayerElement::FinishCreate(KZelLayerElement* element, KZelLayerContainer* owner,
                                                 const char* name, const KZelDataType& type)
{
    if (!element)
        return nullptr;
    element->SetName(name);
    element->SetType(&type);
    if (!element->AllocateArrays()) {
        element->Destruct();
        return nullptr;
    }
    element->SetOwner(owner);
    return element;
}

// Moves the element between containers: it leaves the old owner's list before joining the new one.
// A null owner just detaches it.
void KZelLayerElement::SetOwner(KZelLayerContainer* owner)
{
    if (mOwner)
        mOwner->RemoveFromLayerElementsList(this);
    mOwner = owner;
    if (mOwner)
        mOwner->AddToLayerElementsList(this);
}

// Takes the element out of its owner's list before freeing it, or the container would keep a
// dangling pointer. The object is gone on return.
void KZelLayerElement::Destroy()
{
    if (mOwner)
        mOwner->RemoveFromLayerElementsList(this);
    Destruct();
}

// Frees the element without touching its owner's list, which suits an element that was never
// registered. One that is still listed has to go through Destroy.
void KZelLayerElement::Destruct() { ZelSdkFreeObject(this); }

// Type and owner take no part. The template version compares the values first and then calls this.
bool KZelLayerElement::operator==(const KZelLayerElement& other) const
{
    return mName == other.mName && mMappingMode == other.mMappingMode && mReferenceMode == other.mReferenceMode;
}

// Copies the modes alone. Name, type and owner stay with the target, so it keeps its registration
// in its own container.
KZelLayerElement& KZelLayerElement::operator=(const KZelLayerElement& other)
{
    mMappingMode = other.mMappingMode;
    mReferenceMode = other.mReferenceMode;
    return *this;
}

// The base has no arrays to stream, so writing and reading both report failure; the template has
// versions that move the values.
bool KZelLayerElement::ContentWriteTo(KZelStream&) { return false; }

bool KZelLayerElement::ContentReadFrom(const KZelStream&) { return false; }

// Writes the element count and then the values as they lie in memory, with no conversion: three
// 8-byte values give the count 3 and 24 bytes. An empty array is the count 0 alone and needs no
// lock.
bool KZelLayerElement::WriteValues(KZelStream& stream, KZelLayerElementArray& array)
{
    const int count = array.GetCount();
    if (count < 0 || !ZelLayerWriteInt(stream, count))
        return false;
    if (count == 0)
        return true;
    // A refused lock fails the write rather than moving bytes through a null block.
    void* block = array.GetLocked(KZelLayerElementArray::eReadWriteLock);
    if (!block)
        return false;
    const bool written =
        ZelLayerWriteBytes(stream, block, static_cast<size_t>(count) * KZelLayerElementArray::GetElementSize(array.GetDataType()));
    // The lock goes back whether or not the bytes were written; returning before this line would
    // leave the array locked.
    array.Release(&block);
    return written;
}

// Reads what WriteValues wrote, replacing the array's contents. The array grows to a first step of
// about 64 KB and then at most doubles, each growth following a successful read. A short stream
// gives false, and the array keeps the steps that arrived whole.
bool KZelLayerElement::ReadValues(const KZelStream& stream, KZelLayerElementArray& array)
{
    int32_t count = 0;
    if (!ZelLayerReadInt(stream, count) || count < 0)
        return false;
    const size_t size = KZelLayerElementArray::GetElementSize(array.GetDataType());
    // An element size of zero leaves no room for values, so a count above 0 is refused. With count
    // 0 the loop below does not run.
    if (count > 0 && size == 0)
        return false;
    int have = 0;
    // With 8-byte values the first step is 65536 / 8 = 8192 elements. The inner max avoids a
    // division by zero. The outer one keeps the step at 1 or more, without which a value larger
    // than 64 KB would leave the loop standing still.
    int step = static_cast<int>(std::max<size_t>(1, kFirstReadBytes / std::max<size_t>(1, size)));
    array.Resize(0);
    while (have < count) {
        // Comparing count - have with step keeps have + step from overflowing near the largest
        // int. A count of 20000 with 8-byte values grows to 8192, then 16384, then 20000.
        const int next = count - have > step ? have + step : count;
        array.Resize(next);
        // The lock is taken afresh after each Resize, since a pointer from before it may no longer
        // be valid.
        char* block = next > 0 ? static_cast<char*>(array.GetLocked(KZelLayerElementArray::eReadWriteLock)) : nullptr;
        if (array.GetStatus() != LockAccessStatus::eSuccess || !block) {
            if (block)
                array.Release(reinterpret_cast<void**>(&block));
            return false;
        }
        const bool read = ZelLayerReadBytes(stream, block + static_cast<size_t>(have) * size,
                                            static_cast<size_t>(next - have) * size);
        array.Release(reinterpret_cast<void**>(&block));
        // Drops the elements the failed read was to fill, so no unread values remain behind the
        // good ones.
        if (!read) {
            array.Resize(have);
            return false;
        }
        have = next;
        // The next step equals all that has been read so far, which is what doubles the array.
        step = have;
    }
    return true;
}

// The layout is mapping mode, reference mode, name length, then the name's bytes with no
// terminator. ReadModesAndName depends on this order.
bool KZelLayerElement::WriteModesAndName(KZelStream& stream) const
{
    const int length = mName.GetLen();
    return ZelLayerWriteInt(stream, mMappingMode) && ZelLayerWriteInt(stream, mReferenceMode) &&
           ZelLayerWriteInt(stream, length) && ZelLayerWriteBytes(stream, mName.Buffer(), static_cast<size_t>(length));
}

// Reads the layout of WriteModesAndName. The modes are stored before the name is read, so a stream
// that ends inside the name returns false with the new modes and the old name.
bool KZelLayerElement::ReadModesAndName(const KZelStream& stream)
{
    int32_t mapping = 0;
    int32_t reference = 0;
    int32_t length = 0;
    if (!ZelLayerReadInt(stream, mapping) || !ZelLayerReadInt(stream, reference))
        return false;
    // Checked before the casts, so that they yield declared modes; these later decide which arrays
    // are compared, assigned and remapped.
    if (mapping < eNoMappingInformation || mapping > eAllSame || reference < eDirect || reference > eIndexToDirect)
        return false;
    mMappingMode = static_cast<EMappingMode>(mapping);
    mReferenceMode = static_cast<EReferenceMode>(reference);
    if (!ZelLayerReadInt(stream, length))
        return false;
    if (length <= 0)
        return true;
    // Grown as the bytes arrive, like the values.
    std::string name;
    size_t step = kFirstReadBytes;
    while (name.size() < static_cast<size_t>(length)) {
        const size_t chunk = std::min(step, static_cast<size_t>(length) - name.size());
        const size_t at = name.size();
        name.resize(at + chunk);
        if (!ZelLayerReadBytes(stream, &name[at], chunk))
            return false;
        // Steps double as they do for the values: a name of 200000 bytes is read as 65536, 65536
        // and 68928.
        step = name.size();
    }
    // Going through c_str() ends the name at its first zero byte, if it holds one.
    mName = KString(name.c_str());
    return true;
}

// ---------------------------------------------------------------------------------------
// KZelLayerElementTemplate

template <typename T>
KZelLayerElementTemplate<T>::KZelLayerElementTemplate(const KZelLayerElementTemplate& other)
    : KZelLayerElement(other), mDirectArray(nullptr), mIndexArray(nullptr)
{
    // A source without both arrays gives a copy without either. Otherwise the copy gets arrays of
    // its own, created with the source's storage types and then assigned from the source's arrays.
    if (!other.mDirectArray || !other.mIndexArray)
        return;
    mDirectArray = ZelSdkAllocObject<KZelLayerElementArrayTemplate<T>>(other.mDirectArray->GetDataType());
    mIndexArray = ZelSdkAllocObject<KZelLayerElementArrayTemplate<int>>(other.mIndexArray->GetDataType());
    if (mDirectArray)
        *mDirectArray = *other.mDirectArray;
    if (mIndexArray)
        *mIndexArray = *other.mIndexArray;
}

// For void* values the direct array holds pointers to columns, which KZelLayerElementUserData must
// free in its own destructor. That one runs before this, while the table still exists.
template <typename T>
KZelLayerElementTemplate<T>::~KZelLayerElementTemplate()
{
    ZelSdkFreeObject(mDirectArray);
    ZelSdkFreeObject(mIndexArray);
}

// Creates the arrays that are missing and leaves those in place, which lets the material element
// install its proxy beforehand. If one allocation fails, the other array stays with the element
// and is freed along with it.
template <typename T>
bool KZelLayerElementTemplate<T>::AllocateArrays()
{
    // Without a manager the data types are invalid; the value type still names the storage.
    const EZelType directType = mType && mType->Valid() ? mType->GetType() : ZelLayerTypeOf<T>();
    const EZelType indexType = DTInteger.Valid() ? DTInteger.GetType() : eZelTypeInt;
    if (!mDirectArray)
        mDirectArray = ZelSdkAllocObject<KZelLayerElementArrayTemplate<T>>(directType);
    if (!mIndexArray)
        mIndexArray = ZelSdkAllocObject<KZelLayerElementArrayTemplate<int>>(indexType);
    return mDirectArray && mIndexArray;
}

// Empties both arrays whatever the reference mode, so both must exist, and reports success when at
// least one of them could be cleared.
template <typename T>
bool KZelLayerElementTemplate<T>::Clear()
{
    mDirectArray->Clear();
    const bool direct = mDirectArray->GetStatus() == LockAccessStatus::eSuccess;
    mIndexArray->Clear();
    const bool index = mIndexArray->GetStatus() == LockAccessStatus::eSuccess;
    return direct || index;
}

namespace {

// Equal counts and bytes under read locks; every lock taken is given back once.
bool SameValues(const KZelLayerElementArray& mine, const KZelLayerElementArray& theirs)
{
    if (mine.GetCount() != theirs.GetCount())
        return false;
    const bool lockedMine = mine.ReadLock() > 0;
    const bool lockedTheirs = theirs.ReadLock() > 0;
    // The values are compared when both locks were granted, so a refused lock counts as unequal
    // rather than as a match.
    const bool equal = lockedMine && lockedTheirs && mine.IsEqual(theirs);
    if (lockedMine)
        mine.ReadUnlock();
    if (lockedTheirs)
        theirs.ReadUnlock();
    return equal;
}

// The direct array matters in Direct and IndexToDirect mode; under Index its contents are ignored
// by comparison and assignment.
bool UsesDirect(KZelLayerElement::EReferenceMode mode)
{
    return mode == KZelLayerElement::eDirect || mode == KZelLayerElement::eIndexToDirect;
}

// The index array matters in Index and IndexToDirect mode, so IndexToDirect is the mode in which
// both arrays count.
bool UsesIndex(KZelLayerElement::EReferenceMode mode)
{
    return mode == KZelLayerElement::eIndex || mode == KZelLayerElement::eIndexToDirect;
}

} // namespace

// Compares the arrays that the other element's reference mode uses. The base comparison at the end
// requires equal modes, so a result of true does not depend on whose mode was asked. Leftover
// values in an array the mode ignores do not make two elements differ.
template <typename T>
bool KZelLayerElementTemplate<T>::operator==(const KZelLayerElementTemplate& other) const
{
    if (UsesDirect(other.mReferenceMode) && !SameValues(*mDirectArray, *other.mDirectArray))
        return false;
    if (UsesIndex(other.mReferenceMode) && !SameValues(*mIndexArray, *other.mIndexArray))
        return false;
    return KZelLayerElement::operator==(other);
}

// Assigns the arrays the source's mode uses and leaves the rest: taking over a Direct element
// keeps the target's old index array, which Direct mode ignores. Name, type and owner stay, as in
// the base.
template <typename T>
KZelLayerElementTemplate<T>& KZelLayerElementTemplate<T>::operator=(const KZelLayerElementTemplate& other)
{
    if (this == &other)
        return *this;
    if (UsesDirect(other.mReferenceMode))
        *mDirectArray = *other.mDirectArray;
    if (UsesIndex(other.mReferenceMode))
        *mIndexArray = *other.mIndexArray;
    KZelLayerElement::operator=(other);
    return *this;
}

// Turns one index per polygon into one per polygon corner. Returns 1 when done or when there is
// nothing to change, 0 when the index array, the mesh or the write lock is missing, and -1 for
// Direct elements and for conversions other than ByPolygon to ByPolygonVertex. For a triangle and
// a quad with indices 4 and 7 the new array is 4, 4, 4, 7, 7, 7, 7.
template <typename T>
int KZelLayerElementTemplate<T>::RemapIndexTo(EMappingMode newMapping)
{
    if (mReferenceMode == eDirect)
        return -1;
    if (newMapping == mMappingMode)
        return 1;
    if (!mIndexArray)
        return 0;
    if (mMappingMode < eNoMappingInformation || mMappingMode > eAllSame)
        return 1;
    if (mMappingMode != eByPolygon)
        return -1;
    // The corner counts come from the owning mesh, so an element with no owner, or one owned by
    // another kind of container, cannot be remapped.
    const KZelMesh* mesh = dynamic_cast<const KZelMesh*>(mOwner);
    if (!mesh)
        return 0;
    if (newMapping < eNoMappingInformation || newMapping > eAllSame)
        return 1;
    if (newMapping != eByPolygonVertex)
        return -1;

    // The old indices are copied out first, because the array is cleared and refilled in place
    // below.
    std::vector<int> perPolygon(static_cast<size_t>(std::max(0, mIndexArray->GetCount())));
    for (size_t p = 0; p < perPolygon.size(); ++p)
        perPolygon[p] = mIndexArray->GetAt(static_cast<int>(p));
    // The smaller count bounds the loop, so neither the copied indices nor the mesh is read past
    // its end. Indices beyond the last polygon are dropped.
    const size_t polygons = std::min(perPolygon.size(), static_cast<size_t>(std::max(0, mesh->GetPolygonCount())));
    std::vector<int> perCorner;
    for (size_t p = 0; p < polygons; ++p)
        perCorner.insert(perCorner.end(), static_cast<size_t>(std::max(0, mesh->GetPolygonSize(static_cast<int>(p)))),
                         perPolygon[p]);
    mIndexArray->Clear();
    mIndexArray->Resize(static_cast<int>(perCorner.size()));
    if (!perCorner.empty()) {
        int* block = mIndexArray->GetLocked(KZelLayerElementArray::eWriteLock);
        if (!block)
            return 0;
        std::copy(perCorner.begin(), perCorner.end(), block);
        mIndexArray->Release(&block);
    }
    // The mode changes once the array holds one index per corner; changing it earlier would make
    // the two disagree.
    mMappingMode = eByPolygonVertex;
    return 1;
}

// Adds the bytes of both arrays, whether or not the current mode uses them: ten doubles and four
// 4-byte indices give 80 + 16 = 96.
template <typename T>
int KZelLayerElementTemplate<T>::MemorySize() const
{
    const int direct = std::max(0, mDirectArray->GetCount());
    const int index = std::max(0, mIndexArray->GetCount());
    return direct * static_cast<int>(sizeof(T)) + index * static_cast<int>(sizeof(int));
}

// Writes both arrays whatever the reference mode, then the modes and the name, stopping at the
// first failure. Nothing in the stream marks the parts, so ContentReadFrom must read them in the
// same order.
template <typename T>
bool KZelLayerElementTemplate<T>::ContentWriteTo(KZelStream& stream)
{
    return WriteValues(stream, *mDirectArray) && WriteValues(stream, *mIndexArray) && WriteModesAndName(stream);
}

// Fills the arrays in place, so both must exist already. A failure midway returns false and leaves
// the parts read so far in the element.
template <typename T>
bool KZelLayerElementTemplate<T>::ContentReadFrom(const KZelStream& stream)
{
    return ReadValues(stream, *mDirectArray) && ReadValues(stream, *mIndexArray) && ReadModesAndName(stream);
}

// The member definitions live in this source, so other sources can link against the value types
// listed here. An element class with a new value type needs a line of its own.
template class KZelLayerElementTemplate<bool>;
template class KZelLayerElementTemplate<int>;
template class KZelLayerElementTemplate<double>;
template class KZelLayerElementTemplate<KZelVector2>;
template class KZelLayerElementTemplate<KZelVector4>;
template class KZelLayerElementTemplate<KZelColor>;
template class KZelLayerElementTemplate<KZelSurfaceMaterial*>;
template class KZelLayerElementTemplate<KZelTexture*>;
template class KZelLayerElementTemplate<void*>;

// ---------------------------------------------------------------------------------------
// The element classes

KZelLayerElementNormal* KZelLayerElementNormal::Create(KZelLayerContainer* owner, const char* name)
{
    // The object is constructed inside a ZelSdkMalloc block to match ZelSdkFreeObject in Destruct;
    // a plain new would not pair with it. When the block is null no constructor runs and null is
    // handed on. The Create functions below follow the same pattern, each with its own data type.
    void* block = ZelSdkMalloc(sizeof(KZelLayerElementNormal));
    return Finished(block ? new (block) KZelLayerElementNormal : nullptr, owner, name, DTLayerElementNormal);
}

KZelLayerElementBinormal* KZelLayerElementBinormal::Create(KZelLayerContainer* owner, const char* name)
{
    void* block = ZelSdkMalloc(sizeof(KZelLayerElementBinormal));
    return Finished(block ? new (block) KZelLayerElementBinormal : nullptr, owner, name, DTLayerElementBinormal);
}

KZelLayerElementTangent* KZelLayerElementTangent::Create(KZelLayerContainer* owner, const char* name)
{
    void* block = ZelSdkMalloc(sizeof(KZelLayerElementTangent));
    return Finished(block ? new (block) KZelLayerElementTangent : nullptr, owner, name, DTLayerElementTangent);
}

KZelLayerElementPolygonGroup* KZelLayerElementPolygonGroup::Create(KZelLayerContainer* owner, const char* name)
{
    void* block = ZelSdkMalloc(sizeof(KZelLayerElementPolygonGroup));
    return Finished(block ? new (block) KZelLayerElementPolygonGroup : nullptr, owner, name,
                    DTLayerElementPolygonGroup);
}

KZelLayerElementUV* KZelLayerElementUV::Create(KZelLayerContainer* owner, const char* name)
{
    void* block = ZelSdkMalloc(sizeof(KZelLayerElementUV));
    return Finished(block ? new (block) KZelLayerElementUV : nullptr, owner, name, DTLayerElementUV);
}

KZelLayerElementVertexColor* KZelLayerElementVertexColor::Create(KZelLayerContainer* owner, const char* name)
{
    void* block = ZelSdkMalloc(sizeof(KZelLayerElementVertexColor));
    return Finished(block ? new (block) KZelLayerElementVertexColor : nullptr, owner, name,
                    DTLayerElementVertexColor);
}

KZelLayerElementSmoothing* KZelLayerElementSmoothing::Create(KZelLayerContainer* owner, const char* name)
{
    void* block = ZelSdkMalloc(sizeof(KZelLayerElementSmoothing));
    return Finished(block ? new (block) KZelLayerElementSmoothing : nullptr, owner, name, DTLayerElementSmoothing);
}

KZelLayerElementCrease* KZelLayerElementCrease::Create(KZelLayerContainer* owner, const char* name)
{
    void* block = ZelSdkMalloc(sizeof(KZelLayerElementCrease));
    return Finished(block ? new (block) KZelLayerElementCrease : nullptr, owner, name, DTLayerElementCrease);
}

KZelLayerElementHole* KZelLayerElementHole::Create(KZelLayerContainer* owner, const char* name)
{
    void* block = ZelSdkMalloc(sizeof(KZelLayerElementHole));
    return Finished(block ? new (block) KZelLayerElementHole : nullptr, owner, name, DTLayerElementHole);
}

KZelLayerElementVisibility* KZelLayerElementVisibility::Create(KZelLayerContainer* owner, const char* name)
{
    void* block = ZelSdkMalloc(sizeof(KZelLayerElementVisibility));
    return Finished(block ? new (block) KZelLayerElementVisibility : nullptr, owner, name,
                    DTLayerElementVisibility);
}

// ---------------------------------------------------------------------------------------
// KZelLayerElementMaterial

KZelLayerElementMaterial::LayerElementArrayProxy::LayerElementArrayProxy(EZelType type)
    : KZelLayerElementArrayTemplate<KZelSurfaceMaterial*>(type)
{
    // Replaces the array's implementation with a proxy one sized for the type. The allocation can
    // fail and leave none, which is why AllocateArrays asks for the implementation afterwards.
    SetImplementation(ZelSdkAllocObject<LayerElementArrayProxyImp>(GetElementSize(type)));
}

// Hands container and instance to the proxy implementation. SetOwner passes a null container here
// when the element loses its owner.
void KZelLayerElementMaterial::LayerElementArrayProxy::SetContainer(KZelLayerContainer* container, int instance)
{
    // The constructor put a proxy implementation here, or none when memory ran out.
    if (LayerElementArrayImp* implementation = GetImplementation())
        static_cast<LayerElementArrayProxyImp*>(implementation)->SetOwner(container, instance);
}

KZelLayerElementMaterial* KZelLayerElementMaterial::Create(KZelLayerContainer* owner, const char* name)
{
    void* block = ZelSdkMalloc(sizeof(KZelLayerElementMaterial));
    return Finished(block ? new (block) KZelLayerElementMaterial : nullptr, owner, name, DTLayerElementMaterial);
}

// Starts from the template's default constructor, since its copy constructor would create a plain
// direct array where this class needs its proxy. The copy has no owner, so its proxy is given no
// container until SetOwner is called.
KZelLayerElementMaterial::KZelLayerElementMaterial(const KZelLayerElementMaterial& other)
    : KZelLayerElementTemplate<KZelSurfaceMaterial*>()
{
    KZelLayerElement::operator=(other);
    mName = other.mName;
    // The type must be set before AllocateArrays, which reads it to choose the storage type.
    mType = other.mType;
    // Inside this constructor the call reaches this class's own AllocateArrays, the one that makes
    // the proxy.
    if (!AllocateArrays())
        return;
    *mDirectArray = *other.mDirectArray;
    *mIndexArray = *other.mIndexArray;
}

// Puts the proxy in as the direct array before calling the template version, which then finds that
// place taken and adds the index array. Without a valid data type the storage is
// eZelTypeReference.
bool KZelLayerElementMaterial::AllocateArrays()
{
    if (!mDirectArray) {
        const EZelType type = mType && mType->Valid() ? mType->GetType() : eZelTypeReference;
        LayerElementArrayProxy* proxy = ZelSdkAllocObject<LayerElementArrayProxy>(type);
        // A proxy without an implementation has nothing to reach values through, so it is freed
        // rather than installed.
        if (proxy && !proxy->GetImplementation()) {
            ZelSdkFreeObject(proxy);
            proxy = nullptr;
        }
        mDirectArray = proxy;
    }
    return KZelLayerElementTemplate<KZelSurfaceMaterial*>::AllocateArrays();
}

// Registers the element first and then points its proxy at the same container, so that the two
// agree. The cast requires the direct array to be the proxy made in AllocateArrays.
void KZelLayerElementMaterial::SetOwner(KZelLayerContainer* owner, int instance)
{
    KZelLayerElement::SetOwner(owner);
    if (mDirectArray)
        static_cast<LayerElementArrayProxy*>(mDirectArray)->SetContainer(owner, instance);
}

// Keeps the owner and changes the instance. Going through SetOwner also takes the element out of
// the container's list and adds it again.
void KZelLayerElementMaterial::SetInstance(int instance) { SetOwner(mOwner, instance); }

// ---------------------------------------------------------------------------------------
// KZelLayerElementTexture

KZelLayerElementTexture::KZelLayerElementTexture() : mBlendMode(eTranslucent), mAlpha(1.0)
{
    // Set in the body because mReferenceMode is a base member, which this initializer list cannot
    // reach. Texture elements thus start with indices into their textures rather than in the
    // base's Direct mode.
    mReferenceMode = eIndexToDirect;
}

KZelLayerElementTexture* KZelLayerElementTexture::Create(KZelLayerContainer* owner, const char* name)
{
    void* block = ZelSdkMalloc(sizeof(KZelLayerElementTexture));
    return Finished(block ? new (block) KZelLayerElementTexture : nullptr, owner, name, DTLayerElementTexture);
}

// Clamps instead of refusing: 1.5 becomes 1, while -0.2 and NaN become 0.
// KZelLayeredTexture::SetTextureAlpha, by contrast, rejects such values.
void KZelLayerElementTexture::SetAlpha(double alpha)
{
    if (std::isnan(alpha))
        alpha = 0.0;
    mAlpha = std::min(1.0, std::max(0.0, alpha));
}

int KZelLayerElementTexture::MemorySize() const { return KZelLayerElementTemplate<KZelTexture*>::MemorySize() + 12; }

// ---------------------------------------------------------------------------------------
// KZelLayerElementUserData

namespace {

// Makes the storage for one user data column. Another type than these four gives null, and so does
// a failed allocation, which is why BuildColumns has to look at the type again.
KZelLayerElementArray* NewColumn(EZelType type)
{
    switch (type) {
    case eZelTypeBool:
        return ZelSdkAllocObject<KZelLayerElementArrayTemplate<bool>>();
    case eZelTypeInt:
        return ZelSdkAllocObject<KZelLayerElementArrayTemplate<int>>();
    case eZelTypeFloat:
        return ZelSdkAllocObject<KZelLayerElementArrayTemplate<float>>();
    case eZelTypeDouble:
        return ZelSdkAllocObject<KZelLayerElementArrayTemplate<double>>();
    default:
        return nullptr;
    }
}

// The casts are unchecked, so both arrays must hold values of type T; CopyColumnValues compares
// their data types first.
template <typename T>
void CopyColumn(KZelLayerElementArray* target, const KZelLayerElementArray* source)
{
    *static_cast<KZelLayerElementArrayTemplate<T>*>(target) = *static_cast<const KZelLayerElementArrayTemplate<T>*>(source);
}

// Stores a heap copy, so the caller's string need not outlive the element; null becomes an empty
// name. ReleaseColumns frees the copies.
void AddName(KArrayTemplate<KString*>& names, const char* name)
{
    if (KString* copy = ZelSdkAllocObject<KString>(name ? name : ""))
        names.Add(copy);
}

} // namespace

// Records types and names only. The columns come later from AllocateArrays, once the table array
// exists.
KZelLayerElementUserData::KZelLayerElementUserData(int id, const KArrayTemplate<KZelDataType>& types,
                                                   const KArrayTemplate<const char*>& names)
    : mId(id), mDataTypes(types)
{
    for (int i = 0; i < names.GetCount(); ++i)
        AddName(mDataNames, names.GetAt(i));
}

// Uses the template's default constructor, because copying the table would give both elements the
// same column pointers and each would free them. The copy takes id, types and names; its columns
// come from BuildColumns and their values from CopyColumnValues.
KZelLayerElementUserData::KZelLayerElementUserData(const KZelLayerElementUserData& other)
    : KZelLayerElementTemplate<void*>(), mId(other.mId), mDataTypes(other.mDataTypes)
{
    CopyNames(other);
}

// Appends to the names already present, so the list must be empty beforehand; operator= clears it
// first.
void KZelLayerElementUserData::CopyNames(const KZelLayerElementUserData& source)
{
    for (int i = 0; i < source.mDataNames.GetCount(); ++i)
        AddName(mDataNames, source.mDataNames[i]->Buffer());
}

KZelLayerElementUserData::~KZelLayerElementUserData()
{
    // An element whose arrays were not allocated has no columns to free, and Clear uses both
    // arrays without checking them.
    if (mDirectArray && mIndexArray)
        Clear();
}

KZelLayerElementUserData* KZelLayerElementUserData::Create(KZelLayerContainer* owner, const char* name, int id,
                                                           KArrayTemplate<KZelDataType>& types,
                                                           KArrayTemplate<const char*>& names)
{
    void* block = ZelSdkMalloc(sizeof(KZelLayerElementUserData));
    return Finished(block ? new (block) KZelLayerElementUserData(id, types, names) : nullptr, owner, name,
                    DTLayerElementUserData);
}

KZelLayerElementUserData* KZelLayerElementUserData::Create(KZelLayerContainer* owner,
                                                           const KZelLayerElementUserData& source)
{
    void* block = ZelSdkMalloc(sizeof(KZelLayerElementUserData));
    KZelLayerElementUserData* element = block ? new (block) KZelLayerElementUserData(source) : nullptr;
    // Finished without an owner, so that the columns can be filled before SetOwner puts the
    // element into the container's list.
    element = Finished(element, nullptr, "", DTLayerElementUserData);
    if (!element)
        return nullptr;
    element->CopyColumnValues(source);
    element->SetOwner(owner);
    return element;
}

// The table array has to exist before BuildColumns can size it, so the template version runs
// first.
bool KZelLayerElementUserData::AllocateArrays()
{
    return KZelLayerElementTemplate<void*>::AllocateArrays() && BuildColumns();
}

// Makes one array per data type and keeps it at the same position in the table. A type without
// storage leaves a null entry, so later columns keep their numbers. Null for a type from Bool to
// Double counts as failure; for other types it is accepted.
bool KZelLayerElementUserData::BuildColumns()
{
    const int columns = mDataTypes.GetCount();
    mDirectArray->Resize(columns);
    if (columns == 0)
        return true;
    void** table = mDirectArray->GetLocked(KZelLayerElementArray::eReadWriteLock);
    if (!table)
        return false;
    bool complete = true;
    for (int i = 0; i < columns; ++i) {
        const EZelType type = mDataTypes[i].GetType();
        table[i] = NewColumn(type);
        if (!table[i] && type >= eZelTypeBool && type <= eZelTypeDouble)
            complete = false;
    }
    mDirectArray->Release(&table);
    return complete;
}

// Matches columns by position and skips those that are null on either side or differ in type,
// since CopyColumn casts without checking. With int and double here against int and float in the
// source, column 0 is copied and column 1 keeps its values.
void KZelLayerElementUserData::CopyColumnValues(const KZelLayerElementUserData& source)
{
    for (int i = 0; i < mDataTypes.GetCount(); ++i) {
        KZelLayerElementArray* target = Column(i);
        const KZelLayerElementArray* from = source.Column(i);
        if (!target || !from || target->GetDataType() != from->GetDataType())
            continue;
        switch (target->GetDataType()) {
        case eZelTypeBool:
            CopyColumn<bool>(target, from);
            break;
        case eZelTypeInt:
            CopyColumn<int>(target, from);
            break;
        case eZelTypeFloat:
            CopyColumn<float>(target, from);
            break;
        case eZelTypeDouble:
            CopyColumn<double>(target, from);
            break;
        default:
            break;
        }
    }
}

// Frees columns, names and types, but the table itself still holds the old pointers afterwards. It
// must be emptied straight away, as Clear does, or Column would return freed arrays.
void KZelLayerElementUserData::ReleaseColumns()
{
    const int count = mDirectArray->GetCount();
    if (void** table = mDirectArray->GetLocked(KZelLayerElementArray::eReadWriteLock)) {
        for (int i = 0; i < count; ++i)
            ZelSdkFreeObject(static_cast<KZelLayerElementArray*>(table[i]));
        mDirectArray->Release(&table);
    }
    for (int i = 0; i < mDataNames.GetCount(); ++i)
        ZelSdkFreeObject(mDataNames[i]);
    mDataNames.Clear();
    mDataTypes.Clear();
}

// The direct array's count is the number of columns, not of values. Null means an index outside
// the table or a column whose type has no storage.
KZelLayerElementArray* KZelLayerElementUserData::Column(int column) const
{
    if (column < 0 || column >= mDirectArray->GetCount())
        return nullptr;
    return static_cast<KZelLayerElementArray*>(mDirectArray->GetAt(column));
}

// The first exact match wins when names repeat. Null and unknown names give -1, which the
// functions taking a column number treat as out of range.
int KZelLayerElementUserData::FindColumn(const char* name) const
{
    if (!name)
        return -1;
    for (int i = 0; i < mDataNames.GetCount(); ++i) {
        if (std::strcmp(mDataNames[i]->Buffer(), name) == 0)
            return i;
    }
    return -1;
}

int KZelLayerElementUserData::GetDirectArrayCount() const { return mDirectArray->GetCount(); }

KZelDataType KZelLayerElementUserData::GetDataType(int column) const
{
    return column >= 0 && column < mDataTypes.GetCount() ? mDataTypes[column] : DTNone;
}

// An unknown name becomes column -1 and so gives DTNone.
KZelDataType KZelLayerElementUserData::GetDataType(const char* name) const { return GetDataType(FindColumn(name)); }

const char* KZelLayerElementUserData::GetDataName(int column) const
{
    return column >= 0 && column < mDataNames.GetCount() ? mDataNames[column]->Buffer() : nullptr;
}

// The flag reports that the column number lies in the table, so it can be true while the result is
// null, for a column whose type has no storage.
KZelLayerElementArrayTemplate<void*>* KZelLayerElementUserData::GetDirectArrayVoid(int column, bool* isValid)
{
    const bool found = column >= 0 && column < GetDirectArrayCount();
    if (isValid)
        *isValid = found;
    // The caller casts to the array of the column's own type.
    return reinterpret_cast<KZelLayerElementArrayTemplate<void*>*>(found ? Column(column) : nullptr);
}

const KZelLayerElementArrayTemplate<void*>* KZelLayerElementUserData::GetDirectArrayVoid(int column,
                                                                                        bool* isValid) const
{
    // The cast lets both versions share one lookup, which changes nothing in the element.
    return const_cast<KZelLayerElementUserData*>(this)->GetDirectArrayVoid(column, isValid);
}

KZelLayerElementArrayTemplate<void*>* KZelLayerElementUserData::GetDirectArrayVoid(const char* name, bool* isValid)
{
    const int column = FindColumn(name);
    if (column < 0) {
        if (isValid)
            *isValid = false;
        return nullptr;
    }
    return GetDirectArrayVoid(column, isValid);
}

const KZelLayerElementArrayTemplate<void*>* KZelLayerElementUserData::GetDirectArrayVoid(const char* name,
                                                                                        bool* isValid) const
{
    return const_cast<KZelLayerElementUserData*>(this)->GetDirectArrayVoid(name, isValid);
}

// Tells an empty column, 0, from a missing one, -1.
int KZelLayerElementUserData::GetArrayCount(int column) const
{
    const KZelLayerElementArray* values = Column(column);
    return values ? values->GetCount() : -1;
}

// Gives the columns one common length, so that position n means the same entry in each; null
// columns are skipped.
void KZelLayerElementUserData::ResizeAllDirectArrays(int count)
{
    for (int i = 0; i < GetDirectArrayCount(); ++i) {
        if (KZelLayerElementArray* values = Column(i))
            values->Resize(count);
    }
}

void KZelLayerElementUserData::RemoveFromAllDirectArrays(int index)
{
    for (int i = 0; i < GetDirectArrayCount(); ++i) {
        KZelLayerElementArray* values = Column(i);
        if (!values)
            continue;
        // Receives the removed value, which is then dropped. A double has room for the widest of
        // the four column types.
        double removed = 0.0;
        void* buffer = &removed;
        values->RemoveAt(index, &buffer, values->GetDataType());
    }
}

// ReleaseColumns has to run first, as it reads the column pointers from the table that the next
// line empties. Types and names go too while the id stays, so the element has no columns until
// they are built again.
bool KZelLayerElementUserData::Clear()
{
    ReleaseColumns();
    mDirectArray->Clear();
    mIndexArray->Clear();
    return true;
}

// Counts the table, indices, names and types, not the values inside the columns: two named columns
// without indices give 16 + 0 + 4 + 16 + 32 = 68.
int KZelLayerElementUserData::MemorySize() const
{
    const int table = std::max(0, mDirectArray->GetCount());
    const int index = std::max(0, mIndexArray->GetCount());
    return 8 * table + 4 * index + 4 + 8 * mDataNames.GetCount() + 16 * mDataTypes.GetCount();
}

// Rebuilds the columns from the other's types. The self test is essential, since Clear would
// destroy the source. The types must be set before BuildColumns, and the columns built before
// their values are copied.
KZelLayerElementUserData& KZelLayerElementUserData::operator=(const KZelLayerElementUserData& other)
{
    if (this == &other)
        return *this;
    Clear();
    mId = other.mId;
    mDataTypes = other.mDataTypes;
    CopyNames(other);
    BuildColumns();
    CopyColumnValues(other);
    // Indices are taken over when both reference modes use them, because the element keeps its own
    // modes.
    if (UsesIndex(mReferenceMode) && UsesIndex(other.mReferenceMode))
        *mIndexArray = *other.mIndexArray;
    return *this;
}

// The table in the stream holds the writer's column pointers, so it is read into a temporary array
// and dropped. Reading it into mDirectArray would lose this element's columns and make it free
// those of another. Indices, modes and name go into the element itself.
bool KZelLayerElementUserData::ContentReadFrom(const KZelStream& stream)
{
    KZelLayerElementArrayTemplate<void*> foreignTable(mDirectArray->GetDataType());
    return ReadValues(stream, foreignTable) && ReadValues(stream, *mIndexArray) && ReadModesAndName(stream);
}

} // namespace zelsdk_2012_0
