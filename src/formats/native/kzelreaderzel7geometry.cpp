// The version-7 reader's mesh content and the layer elements every geometry carries: the
// element records of each kind, found by the number they carry, and the "Layer" directory
// that places them.

#include "fileio/kzel.h"
#include "fileio/kzelarrayinto.h"
#include "formats/native/kzelnativegeometry.h"
#include "formats/native/kzelreaderzel7impl.h"
#include "geometry/kzelgeometry.h"
#include "geometry/kzellayer.h"
#include "geometry/kzellayercontainer.h"
#include "geometry/kzellayerelement.h"
#include "formats/native/kzelnativewriter.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelboundary.h"
#include "geometry/kzelline.h"
#include "geometry/kzelnurb.h"
#include "geometry/kzelnurbscurve.h"
#include "geometry/kzelnurbssurface.h"
#include "geometry/kzelnurbsutils.h"
#include "geometry/kzelpatch.h"
#include "geometry/kzeltrimnurbssurface.h"
#include "manager/kzelsdkmanager.h"
#include "scene/kzelscene.h"
#include "object/kzeldatatype.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <strings.h>
#include <type_traits>
#include <map>
#include <memory>
#include <new>
#include <vector>

namespace zelsdk_2012_0 {

// The skin links and shapes older files nest in a geometry (kzelreaderzel7deformers.cpp).
void KZel7ReadGeometryLinksAndShapes(KZelReaderZel7Impl& reader, KZelGeometry& geometry, KZelObject* container);

namespace {

typedef KZelLayerElement E;

// BlendMode returns the position of a word in this table, and ReadElement casts that position to
// EBlendMode, so the order is the mapping: "Modulate2" is mode 3 and "Normal" is mode 5. Inserting
// or sorting words would change the mode of every word after the change.
const char* const kBlendWords[] = {
    "Translucent", "Add",        "Modulate",    "Modulate2",    "Over",        "Normal",      "Dissolve",
    "Darken",      "Colorburn",  "Linearburn",  "Darkercolor",  "Lighten",     "Screen\t",    "Colordodge",
    "Lineardodge", "Lightercolor", "Softlight", "Hardlight\t",  "Vividlight",  "Linearlight", "Pinlight",
    "Hardmix",     "Difference", "Exclusion",   "Subtract",     "Divide",      "Hue",         "Saturation",
    "Color",       "Luminosity", "MaxBlend"};

/// The element records of one kind, by the number each carries (the first of a number holds).
typedef std::map<int, KZelLayerElement*> KNumbered;

/// An index the file gives that its array does not hold: skipped, and told as reader error 0.
void BadIndex(KZelReaderZel7Impl& reader)
{
    // This records the error and stops nothing: KZel7ReadMesh and KZel7ReadLine both go on reading
    // after it and still return true.
    reader.mError.SetLastError(0, "Index out of range (invalid data).");
}

/// Fills a layer-element array with the values of the current field's array.
template <typename T>
int ReadInto(KZel& zel, KZelLayerElementArrayTemplate<T>& array)
{
    // Only int and double decode straight into the array. Bool values take the buffered path
    // below, and so do ints and doubles when the array already holds elements.
    if constexpr (std::is_same<T, int>::value || std::is_same<T, double>::value) {
        // An empty array takes the elements where it keeps them; a bad array leaves it empty.
        if (array.GetCount() == 0) {
            const KZelArrayInto<T> values(zel);
            // Stays true when the field holds no values, because the decode callback then never
            // runs. The function returns 0 and the array is still empty.
            bool decoded = true;
            if (values.GetCount() > 0)
                array.ResizeFilled(values.GetCount(), [&](T* block) { decoded = values.Decode(block); });
            if (decoded)
                return values.GetCount();
            array.Clear();
            return 0;
        }
    }
    int count = 0;
    // The null pointer matters only for its type: it tells FieldReadArray which element type is
    // wanted.
    const T* values = zel.FieldReadArray(count, static_cast<const T*>(nullptr));
    if (count <= 0 || !values)
        return 0;
    array.ResizeFilled(count, [&](T* block) {
        std::memcpy(static_cast<void*>(block), values, sizeof(T) * static_cast<size_t>(count));
    });
    return count;
}

/// The named field's int array into the index array; 0 without the field.
int ReadIndices(KZel& zel, const char* name, KZelLayerElementArrayTemplate<int>& array)
{
    if (!zel.FieldReadBegin(name))
        return 0;
    const int count = ReadInto(zel, array);
    zel.FieldReadEnd();
    return count;
}

/// items of Size doubles each into target, every item starting as a copy of start.
template <int Size, typename T>
void SpreadTuples(const double* values, int items, const T& start, T* target)
{
    // The item is built in a local and stored only after its Size values have been read. That lets
    // values overlap target, as they do in DecodeTuples, where the last item written covers the
    // very doubles it was made from.
    for (int i = 0; i < items; ++i, values += Size) {
        T item = start;
        for (int c = 0; c < Size; ++c)
            item[c] = values[c];
        target[i] = item;
    }
}

/// A tuple of doubles that copies as its bytes: values decode into it where it lies.
template <typename T>
constexpr bool kPlainTuple = std::is_trivially_copyable<T>::value && sizeof(T) % sizeof(double) == 0;

/// As SpreadTuples, from the doubles of the array not decoded yet; false when they do not
/// decode.
template <int Size, typename T>
bool DecodeTuples(const KZelArrayInto<double>& values, int items, const T& start, T* target)
{
    static_assert(kPlainTuple<T> && sizeof(T) >= Size * sizeof(double), "a tuple of doubles");
    // The doubles one item takes in memory, as opposed to Size, the doubles the file holds for it.
    // Where the two differ, the remaining components come from start.
    constexpr int kWidth = static_cast<int>(sizeof(T) / sizeof(double));
    // Decode writes the whole array, so a partial item would run past the block. With Size 3, a
    // width of 4 and 10 values there are 3 items in 12 doubles; the values would start at double 3
    // and need 13. Such arrays go through a buffer of their own.
    if (values.GetCount() != items * Size) {
        // A trailing partial item does not fit the items' block.
        std::unique_ptr<double[]> raw(new (std::nothrow) double[static_cast<size_t>(values.GetCount())]);
        // A failed allocation counts as a failed decode, so the callers drop the items in both
        // cases.
        if (!raw || !values.Decode(raw.get()))
            return false;
        SpreadTuples<Size>(raw.get(), items, start, target);
        return true;
    }
    // The values land at the end of the items' block and are spread forward from its start:
    // an item written never reaches a value not read yet.
    double* raw = reinterpret_cast<double*>(target) + static_cast<size_t>(kWidth - Size) * static_cast<size_t>(items);
    // Two items of three values in tuples four wide make a block of 8 doubles, with the values at
    // 2 to 7. Item 0 reads 2 to 4 and writes 0 to 3, then item 1 reads 5 to 7 and writes 4 to 7.
    // Spreading from the back would overwrite values still needed.
    if (!values.Decode(raw))
        return false;
    // With equal widths the decoded values already lie where they belong, and start has no
    // component left to supply.
    if (kWidth != Size)
        SpreadTuples<Size>(raw, items, start, target);
    return true;
}

/// The named field's doubles, Size per item, into a direct array of items with at least
/// that many components (a trailing partial item is dropped; other components stay 0).
template <int Size, typename T>
void ReadTuples(KZel& zel, const char* name, KZelLayerElementArrayTemplate<T>& array)
{
    if (!zel.FieldReadBegin(name))
        return;
    if constexpr (kPlainTuple<T>) {
        if (array.GetCount() == 0) {
            const KZelArrayInto<double> values(zel);
            // Integer division drops a partial item: 7 values at Size 3 make 2 items. DecodeTuples
            // still gets the full count and takes its buffered way for the odd value.
            const int items = values.GetCount() / Size;
            bool decoded = true;
            if (items > 0)
                array.ResizeFilled(items, [&](T* block) { decoded = DecodeTuples<Size>(values, items, T(), block); });
            if (!decoded)
                array.Clear();
            zel.FieldReadEnd();
            return;
        }
    }
    // Reached when T does not copy as plain doubles or when the array already holds items. The
    // values are then read into the engine's buffer first and spread from there.
    int count = 0;
    const double* values = zel.FieldReadArrayD(count);
    const int items = values ? count / Size : 0;
    if (items > 0)
        array.ResizeFilled(items, [&](T* block) { SpreadTuples<Size>(values, items, T(), block); });
    zel.FieldReadEnd();
}

// Reads a field into a direct array where the number of values does not matter to the caller. T
// must be named at the call, since A is deduced as the type of the array, which has to pass as a
// KZelLayerElementArrayTemplate of T.
template <typename T, typename A>
void ReadValues(KZel& zel, const char* name, A& array)
{
    if (!zel.FieldReadBegin(name))
        return;
    ReadInto<T>(zel, array);
    zel.FieldReadEnd();
}

// Gives the position of the word plus one, so the list must follow the numbering of EMappingMode:
// "ByVertice" is 1 and "AllSame" is 5. The comparison is exact, and a null or unlisted word means
// no mapping information.
int MappingMode(const char* word)
{
    static const char* const kWords[] = {"ByVertice", "ByPolygonVertex", "ByPolygon", "ByEdge", "AllSame"};
    for (int i = 0; i < 5; ++i) {
        if (word && std::strcmp(word, kWords[i]) == 0)
            return i + 1;
    }
    return E::eNoMappingInformation;
}

// "Index" and "IndexToDirect" stay apart because ReadElement treats them differently: vectors and
// textures read their indices for either one, colors and UVs only for "IndexToDirect". Any other
// word, and null, means direct.
int ReferenceMode(const char* word)
{
    if (word && std::strcmp(word, "Index") == 0)
        return E::eIndex;
    if (word && std::strcmp(word, "IndexToDirect") == 0)
        return E::eIndexToDirect;
    return E::eDirect;
}

/// The blend mode of a word; "Translucent", the word of mode 0, reads back as 0.
int BlendMode(const char* word)
{
    // The null test sits in the loop condition, so a null word ends in eNormal, just like a word
    // that is not in the table.
    for (int i = 0; word && i < static_cast<int>(sizeof kBlendWords / sizeof kBlendWords[0]); ++i) {
        if (std::strcmp(word, kBlendWords[i]) == 0)
            return i;
    }
    return KZelLayerElementTexture::eNormal;
}

/// What one kind's records hold beyond the common fields.
enum class Kind
{
    eMaterial,
    // Normals, binormals and tangents share this kind because their records have the same layout.
    // Make tells them apart by the word of the record.
    eVector,
    eColor,
    ePolygonGroup,
    eSmoothing,
    eVisibility,
    // Edge and vertex creases share one element class. What separates them is the word they are
    // read under and the map they are filed in.
    eCrease,
    eHole,
    eTexture,
    eUV
};

// Goes unchanged from Read through ReadKind to ReadElement. The names are string literals, so the
// plain pointers need no owner.
struct KindInfo
{
    Kind mKind;
    /// The values and index fields, where the kind has them.
    const char* mValues;
    // Null for kinds without a separate index field. ReadElement uses it for vectors, colors and
    // UVs alone, so a kind that starts to use it must also name a field in Read.
    const char* mIndices;
};

// Works in two passes. Read first creates the elements of every kind in the container and files
// them by number, then ReadDirectory walks the "Layer" records and hands the filed elements to the
// layers that name them. The maps hold plain pointers and free nothing, and an instance serves a
// single KZel7ReadLayers call.
class LayerReader
{
public:
    LayerReader(KZelReaderZel7Impl& reader, KZelLayerContainer& geometry)
        : mReader(reader), mZel(*reader.mZel), mGeometry(geometry)
    {
    }

    // The order of the kinds does not affect the lookup, but ReadDirectory must stay last: Place
    // searches only the maps that the calls before it have filled, so an element read later would
    // never reach a layer.
    void Read()
    {
        ReadKind(Word(E::eMaterial), {Kind::eMaterial, "Materials", nullptr}, mMaterials);
        ReadKind(Word(E::eNormal), {Kind::eVector, "Normals", "NormalsIndex"}, mNormals);
        ReadKind(Word(E::eBinormal), {Kind::eVector, "Binormals", "BinormalsIndex"}, mBinormals);
        ReadKind(Word(E::eTangent), {Kind::eVector, "Tangents", "TangentsIndex"}, mTangents);
        ReadKind(Word(E::eVertexColor), {Kind::eColor, "Colors", "ColorIndex"}, mColors);
        ReadKind(Word(E::ePolygonGroup), {Kind::ePolygonGroup, "PolygonGroup", nullptr}, mGroups);
        ReadKind(Word(E::eSmoothing), {Kind::eSmoothing, "Smoothing", nullptr}, mSmoothing);
        ReadUserData();
        ReadKind(Word(E::eVisibility), {Kind::eVisibility, "Visibility", nullptr}, mVisibility);
        ReadKind(Word(E::eEdgeCrease), {Kind::eCrease, "EdgeCrease", nullptr}, mEdgeCreases);
        ReadKind(Word(E::eVertexCrease), {Kind::eCrease, "VertexCrease", nullptr}, mVertexCreases);
        ReadKind(Word(E::eHole), {Kind::eHole, "Hole", nullptr}, mHoles);
        // Each texture channel has its own pair of words and its own pair of maps, so element 0 of
        // one channel is never mistaken for element 0 of another.
        for (int c = 0; c < kChannels; ++c) {
            ReadKind(E::TEXTURE_NAMES[c], {Kind::eTexture, "TextureId", nullptr}, mTextures[c]);
            ReadKind(E::TEXTURE_UV_NAMES[c], {Kind::eUV, "UV", "UVIndex"}, mUVs[c]);
        }
        ReadDirectory();
    }

private:
    // Both the start and the end index belong to the range, hence the + 1.
    static constexpr int kChannels = E::LAYERELEMENT_TYPE_TEXTURE_END_INDEX - E::LAYERELEMENT_TYPE_TEXTURE_START_INDEX + 1;

    // The table starts with the name of type 1, so type must be at least 1 and must not be a
    // texture type. Those have their names in TEXTURE_NAMES and TEXTURE_UV_NAMES.
    static const char* Word(E::ELayerElementType type) { return E::NON_TEXTURE_NAMES[type - 1]; }

    // Creates an empty element in the container for one record. The word matters only for the
    // vector kind, where whatever is neither the normal nor the binormal word becomes a tangent. A
    // further vector word would need its own test here.
    KZelLayerElement* Make(Kind kind, const char* word)
    {
        KZelLayerContainer* g = &mGeometry;
        switch (kind) {
        case Kind::eMaterial:
            return KZelLayerElementMaterial::Create(g, "");
        case Kind::eVector:
            if (std::strcmp(word, Word(E::eNormal)) == 0)
                return KZelLayerElementNormal::Create(g, "");
            if (std::strcmp(word, Word(E::eBinormal)) == 0)
                return KZelLayerElementBinormal::Create(g, "");
            return KZelLayerElementTangent::Create(g, "");
        case Kind::eColor:
            return KZelLayerElementVertexColor::Create(g, "");
        case Kind::ePolygonGroup:
            return KZelLayerElementPolygonGroup::Create(g, "");
        case Kind::eSmoothing:
            return KZelLayerElementSmoothing::Create(g, "");
        case Kind::eVisibility:
            return KZelLayerElementVisibility::Create(g, "");
        case Kind::eCrease:
            return KZelLayerElementCrease::Create(g, "");
        case Kind::eHole:
            return KZelLayerElementHole::Create(g, "");
        case Kind::eTexture:
            return KZelLayerElementTexture::Create(g, "");
        case Kind::eUV:
            return KZelLayerElementUV::Create(g, "");
        }
        // Reached only by a kind without a case above. ReadKind then closes the record and goes on
        // with the next one.
        return nullptr;
    }

    // Reads every record of one word. Each goes through the same steps: create the element, take
    // its number, read its block, file it under the number. The element is filed even when the
    // record has no block; it then keeps the settings it was created with.
    void ReadKind(const char* word, const KindInfo& info, KNumbered& found)
    {
        const int records = mZel.FieldGetInstanceCount(word);
        for (int r = 0; r < records; ++r) {
            if (!mZel.FieldReadBegin(word, r))
                continue;
            KZelLayerElement* element = Make(info.mKind, word);
            if (!element) {
                mZel.FieldReadEnd();
                continue;
            }
            // The number stands on the record's own line, ahead of the block, so it has to be read
            // before the block is opened. A record without one counts as number 0.
            const int number = mZel.FieldReadGetRemain() > 0 ? mZel.FieldReadI() : 0;
            if (mZel.FieldReadBlockBegin()) {
                ReadElement(*element, info);
                mZel.FieldReadBlockEnd();
            }
            mZel.FieldReadEnd();
            // emplace leaves an entry that is already there alone. Of two records numbered 0 the
            // directory finds the first; the second has been created in the container but no layer
            // gets it from here.
            found.emplace(number, element);
        }
    }

    // Reads the fields common to all kinds first, because the kind's own part depends on two of
    // them: the version picks the value type of smoothing, and the reference word decides whether
    // index fields are read.
    void ReadElement(KZelLayerElement& element, const KindInfo& info)
    {
        const int version = mZel.FieldReadI("Version", 0);
        // Creases and holes take their name whatever version the record gives. The other kinds
        // take it only from version 101 on, so a record without "Version", which reads as 0, stays
        // unnamed.
        const bool anyVersion = info.mKind == Kind::eCrease || info.mKind == Kind::eHole;
        if (anyVersion || version >= 101)
            element.SetName(KZelObject::StripPrefix(mZel.FieldReadS("Name", "")));
        element.SetMappingMode(static_cast<E::EMappingMode>(MappingMode(mZel.FieldReadC("MappingInformationType", ""))));
        const int reference = ReferenceMode(mZel.FieldReadC("ReferenceInformationType", ""));
        // These kinds keep the reference mode they were created with, whatever the file says, and
        // their cases below fill only the direct array.
        const bool directOnly =
            info.mKind == Kind::eSmoothing || info.mKind == Kind::eCrease || info.mKind == Kind::eHole;
        if (!directOnly)
            element.SetReferenceMode(static_cast<E::EReferenceMode>(reference));
        // Vectors and textures go by this wider test. Colors and UVs below test for eIndexToDirect
        // alone.
        const bool indexed = reference == E::eIndex || reference == E::eIndexToDirect;

        switch (info.mKind) {
        case Kind::eMaterial:
            // The values of a material record are themselves indices, so they go to the index
            // array and no direct array is filled. They are read whatever the reference word says.
            ReadIndices(mZel, info.mValues, static_cast<KZelLayerElementMaterial&>(element).GetIndexArray());
            break;
        case Kind::eVector: {
            // The normal, binormal and tangent classes are all reached through their shared
            // template base. The file holds three doubles per vector, and the fourth component
            // keeps the value a default vector has.
            auto& vectors = static_cast<KZelLayerElementTemplate<KZelVector4>&>(element);
            ReadTuples<3>(mZel, info.mValues, vectors.GetDirectArray());
            if (indexed)
                ReadIndices(mZel, info.mIndices, vectors.GetIndexArray());
            break;
        }
        case Kind::eColor: {
            auto& colors = static_cast<KZelLayerElementVertexColor&>(element);
            ReadTuples<4>(mZel, info.mValues, colors.GetDirectArray());
            if (reference == E::eIndexToDirect)
                ReadIndices(mZel, info.mIndices, colors.GetIndexArray());
            break;
        }
        case Kind::eUV: {
            auto& uvs = static_cast<KZelLayerElementUV&>(element);
            ReadTuples<2>(mZel, info.mValues, uvs.GetDirectArray());
            if (reference == E::eIndexToDirect)
                ReadIndices(mZel, info.mIndices, uvs.GetIndexArray());
            break;
        }
        case Kind::ePolygonGroup:
            ReadIndices(mZel, info.mValues, static_cast<KZelLayerElementPolygonGroup&>(element).GetIndexArray());
            break;
        case Kind::eSmoothing: {
            auto& smoothing = static_cast<KZelLayerElementSmoothing&>(element).GetDirectArray();
            if (!mZel.FieldReadBegin(info.mValues))
                break;
            // From version 102 on the values are ints and are kept as they are. Before that they
            // are bools, added one by one as 1 or 0, so older records can only give these two
            // values.
            if (version >= 102) {
                ReadInto(mZel, smoothing);
            } else {
                int count = 0;
                const bool* values = mZel.FieldReadArrayB(count);
                for (int i = 0; values && i < count; ++i)
                    smoothing.Add(values[i] ? 1 : 0);
            }
            mZel.FieldReadEnd();
            break;
        }
        case Kind::eVisibility:
            ReadValues<bool>(mZel, info.mValues, static_cast<KZelLayerElementVisibility&>(element).GetDirectArray());
            break;
        case Kind::eCrease:
            ReadValues<double>(mZel, info.mValues, static_cast<KZelLayerElementCrease&>(element).GetDirectArray());
            break;
        case Kind::eHole:
            ReadValues<bool>(mZel, info.mValues, static_cast<KZelLayerElementHole&>(element).GetDirectArray());
            break;
        case Kind::eTexture: {
            auto& texture = static_cast<KZelLayerElementTexture&>(element);
            // A record without "BlendMode" gives the empty word, which the table does not hold,
            // and so ends up as eNormal.
            texture.SetBlendMode(
                static_cast<KZelLayerElementTexture::EBlendMode>(BlendMode(mZel.FieldReadC("BlendMode", ""))));
            const double alpha = mZel.FieldReadD("TextureAlpha", 0.0);
            // Limits alpha to the range 0 to 1: 1.7 becomes 1.0 and -0.2 becomes 0.0. A record
            // without "TextureAlpha" gets 0.0, the default of the read above.
            texture.SetAlpha(alpha > 1.0 ? 1.0 : alpha < 0.0 ? 0.0 : alpha);
            // "TextureId" holds indices, so it is read only when the reference word says that the
            // element is indexed. With a direct reference the index array is left as it was.
            if (indexed)
                ReadIndices(mZel, info.mValues, texture.GetIndexArray());
            break;
        }
        }
    }

    // User data cannot go through ReadKind: the element has to be created with the types and names
    // of its columns, which are known only after its inner records have been read. Without a
    // manager no types can be looked up, and no record is read.
    void ReadUserData()
    {
        const char* word = Word(E::eUserData);
        const int records = mZel.FieldGetInstanceCount(word);
        KZelSdkManager* manager = mGeometry.GetZelSdkManager();
        for (int r = 0; r < records && manager; ++r) {
            if (!mZel.FieldReadBegin(word, r))
                continue;
            const int number = mZel.FieldReadGetRemain() > 0 ? mZel.FieldReadI() : 0;
            if (mZel.FieldReadBlockBegin()) {
                // An element that was passed over comes back as null and is not filed, so a
                // directory entry naming its number finds nothing. The block and the record are
                // closed either way.
                if (KZelLayerElement* element = ReadUserDataElement(*manager))
                    mUserData.emplace(number, element);
                mZel.FieldReadBlockEnd();
            }
            mZel.FieldReadEnd();
        }
    }

    // Goes over the "UserDataArray" records twice. The first pass collects type and name of each
    // column, which Create needs, and the second fills the columns of the finished element. Null
    // means that nothing was created.
    KZelLayerElement* ReadUserDataElement(KZelSdkManager& manager)
    {
        const int id = mZel.FieldReadI("UserDataId", 0);
        KArrayTemplate<KZelDataType> types;
        std::vector<KString> names;
        const int columns = mZel.FieldGetInstanceCount("UserDataArray");
        for (int j = 0; j < columns; ++j) {
            if (!mZel.FieldReadBegin("UserDataArray", j))
                return nullptr;
            KString name;
            KString typeName;
            if (mZel.FieldReadBlockBegin()) {
                name = mZel.FieldReadS("UserDataName", "");
                typeName = mZel.FieldReadS("UserDataType", "");
                mZel.FieldReadBlockEnd();
            }
            // The column is closed before its type is judged. The return below then leaves only
            // the record itself open, which ReadUserData closes.
            mZel.FieldReadEnd();
            const KZelDataType& type = manager.GetZelDataTypeFromName(typeName.Buffer());
            const EZelType t = type.GetType();
            // Columns of other types hold nothing the file could give: the element is passed over.
            if (t != eZelTypeBool && t != eZelTypeInt && t != eZelTypeFloat && t != eZelTypeDouble)
                return nullptr;
            types.Add(type);
            names.push_back(name);
        }
        KArrayTemplate<const char*> namePointers;
        // These pointers borrow the buffers of the strings in names, so names must be complete by
        // now and must outlive the Create call. Adding a name after this loop could move the
        // strings and leave the pointers dangling.
        for (const KString& name : names)
            namePointers.Add(name.Buffer());
        KZelLayerElementUserData* element = KZelLayerElementUserData::Create(&mGeometry, "", id, types, namePointers);
        if (!element)
            return nullptr;
        if (mZel.FieldReadI("Version", 0) > 100)
            element->SetName(KZelObject::StripPrefix(mZel.FieldReadS("Name", "")));
        element->SetMappingMode(static_cast<E::EMappingMode>(MappingMode(mZel.FieldReadC("MappingInformationType", ""))));
        const int reference = ReferenceMode(mZel.FieldReadC("ReferenceInformationType", ""));
        element->SetReferenceMode(static_cast<E::EReferenceMode>(reference));
        for (int j = 0; j < columns; ++j) {
            int count = 0;
            if (mZel.FieldReadBegin("UserDataArray", j) && mZel.FieldReadBlockBegin()) {
                KZelLayerElementArray* array = element->GetDirectArrayVoid(j);
                if (array && mZel.FieldReadBegin("UserData")) {
                    count = ReadColumn(*array, types[j].GetType());
                    mZel.FieldReadEnd();
                }
                mZel.FieldReadBlockEnd();
            }
            mZel.FieldReadEnd();
            element->ResizeAllDirectArrays(count);
        }
        if (reference == E::eIndexToDirect)
            ReadIndices(mZel, "UserDataIndex", element->GetIndexArray());
        return element;
    }

    // Fills a column whose element type is known only at run time. The typed read gives a block of
    // values, which is then walked as bytes, with type telling SetAt what each address holds.
    // Returns the number of values, 0 when there are none.
    int ReadColumn(KZelLayerElementArray& array, EZelType type)
    {
        int count = 0;
        const void* values = nullptr;
        switch (type) {
        case eZelTypeBool:
            values = mZel.FieldReadArrayB(count);
            break;
        case eZelTypeInt:
            values = mZel.FieldReadArrayI(count);
            break;
        case eZelTypeFloat:
            values = mZel.FieldReadArrayF(count);
            break;
        case eZelTypeDouble:
            values = mZel.FieldReadArrayD(count);
            break;
        default:
            return 0;
        }
        if (!values || count <= 0)
            return 0;
        array.Resize(count);
        // Only int and float are left for the size of 4, since other types have returned above. In
        // a double column element 2 starts at byte 16, in an int column at byte 8. A new type in
        // the switch needs its size here as well.
        const size_t size = type == eZelTypeBool ? sizeof(bool) : type == eZelTypeDouble ? sizeof(double) : 4;
        const auto* bytes = static_cast<const unsigned char*>(values);
        for (int i = 0; i < count; ++i)
            array.SetAt(i, bytes + size * static_cast<size_t>(i), type);
        return count;
    }

    // Gives null for a number no record carried. The callers cast the result to the class of the
    // map they searched, which holds only because each map is filled from records of one kind.
    static KZelLayerElement* Find(const KNumbered& found, int number)
    {
        const auto it = found.find(number);
        return it != found.end() ? it->second : nullptr;
    }

    // Goes through the "Layer" records and gives each entry's type word and number to Place. It
    // relies on the element maps being complete.
    void ReadDirectory()
    {
        const int layers = mZel.FieldGetInstanceCount("Layer");
        for (int l = 0; l < layers; ++l) {
            if (!mZel.FieldReadBegin("Layer", l))
                continue;
            const int index = mZel.FieldReadGetRemain() > 0 ? mZel.FieldReadI() : 0;
            if (mZel.FieldReadBlockBegin()) {
                // At most one layer is made per record, and the layer is then looked up by its
                // index again, because a new layer need not be the one the record asks for. A
                // negative index makes nothing.
                if (index >= 0 && !mGeometry.GetLayer(index))
                    mGeometry.CreateLayer();
                // A file that skips a layer leaves its entries without a layer.
                if (KZelLayer* layer = index >= 0 ? mGeometry.GetLayer(index) : nullptr) {
                    const int entries = mZel.FieldGetInstanceCount("LayerElement");
                    for (int e = 0; e < entries; ++e) {
                        if (!mZel.FieldReadBegin("LayerElement", e))
                            continue;
                        if (mZel.FieldReadBlockBegin()) {
                            const KString type = mZel.FieldReadC("Type", "");
                            // A missing "TypedIndex" means number 0, which is also the number
                            // ReadKind and ReadUserData give a record without one, so the two
                            // defaults meet.
                            const int typed = mZel.FieldReadI("TypedIndex", 0);
                            Place(*layer, type, typed);
                            mZel.FieldReadBlockEnd();
                        }
                        mZel.FieldReadEnd();
                    }
                }
                mZel.FieldReadBlockEnd();
            }
            mZel.FieldReadEnd();
        }
    }

    // Matches the type word against the known kinds in turn, finds the element in the map of that
    // kind and sets it in the layer. A known type whose number was not found leaves the layer
    // unchanged, except for materials and textures, where number 0 is created on demand.
    void Place(KZelLayer& layer, const KString& type, int number)
    {
        const char* t = type.Buffer();
        auto is = [&](E::ELayerElementType kind) { return std::strcmp(t, Word(kind)) == 0; };
        if (is(E::eMaterial)) {
            auto* element = static_cast<KZelLayerElementMaterial*>(Find(mMaterials, number));
            // A layer may name material 0 without any record for it and then gets a new element
            // mapped as all the same. The new element is not added to mMaterials, so another layer
            // in the same position gets one of its own.
            if (!element && number == 0) {
                element = KZelLayerElementMaterial::Create(&mGeometry, "");
                if (element)
                    element->SetMappingMode(E::eAllSame);
            }
            if (element)
                layer.SetMaterials(element);
            return;
        }
        // The initializer only gives the branch a local variable. The condition that decides is
        // the type test after it.
        if (KZelLayerElement* element = nullptr; is(E::eNormal)) {
            if ((element = Find(mNormals, number)) != nullptr)
                layer.SetNormals(static_cast<KZelLayerElementNormal*>(element));
            return;
        }
        struct Entry
        {
            E::ELayerElementType mType;
            KNumbered* mFound;
        };
        // Pairs each remaining type that has no texture channel with the map its records were
        // filed in. The two crease types have the same class but different maps, so swapping them
        // would compile and mix up the creases.
        const Entry entries[] = {{E::eBinormal, &mBinormals},       {E::eTangent, &mTangents},
                                 {E::eVertexColor, &mColors},       {E::ePolygonGroup, &mGroups},
                                 {E::eSmoothing, &mSmoothing},      {E::eUserData, &mUserData},
                                 {E::eVisibility, &mVisibility},    {E::eEdgeCrease, &mEdgeCreases},
                                 {E::eVertexCrease, &mVertexCreases}, {E::eHole, &mHoles}};
        for (const Entry& entry : entries) {
            if (!is(entry.mType))
                continue;
            KZelLayerElement* element = Find(*entry.mFound, number);
            if (!element)
                return;
            switch (entry.mType) {
            case E::eBinormal:
                layer.SetBinormals(static_cast<KZelLayerElementBinormal*>(element));
                break;
            case E::eTangent:
                layer.SetTangents(static_cast<KZelLayerElementTangent*>(element));
                break;
            case E::eVertexColor:
                layer.SetVertexColors(static_cast<KZelLayerElementVertexColor*>(element));
                break;
            case E::ePolygonGroup:
                layer.SetPolygonGroups(static_cast<KZelLayerElementPolygonGroup*>(element));
                break;
            case E::eSmoothing:
                layer.SetSmoothing(static_cast<KZelLayerElementSmoothing*>(element));
                break;
            case E::eUserData:
                layer.SetUserData(static_cast<KZelLayerElementUserData*>(element));
                break;
            case E::eVisibility:
                layer.SetVisibility(static_cast<KZelLayerElementVisibility*>(element));
                break;
            case E::eEdgeCrease:
                layer.SetEdgeCrease(static_cast<KZelLayerElementCrease*>(element));
                break;
            case E::eVertexCrease:
                layer.SetVertexCrease(static_cast<KZelLayerElementCrease*>(element));
                break;
            // Holes are the one type of the table without a case of their own. A type added to the
            // table needs its own case, or its element would be cast to a hole.
            default:
                layer.SetHole(static_cast<KZelLayerElementHole*>(element));
                break;
            }
            return;
        }
        for (int c = 0; c < kChannels; ++c) {
            // The loop counts channels from 0 while the layer wants the full type value, so the
            // start index is added back before the channel is passed on.
            const auto channel = static_cast<E::ELayerElementType>(E::LAYERELEMENT_TYPE_TEXTURE_START_INDEX + c);
            if (std::strcmp(t, E::TEXTURE_NAMES[c]) == 0) {
                auto* element = static_cast<KZelLayerElementTexture*>(Find(mTextures[c], number));
                // Textures follow the same rule as materials: number 0 without a record gets a new
                // element mapped as all the same. UVs below have no such fallback, and a missing
                // number leaves the layer without them.
                if (!element && number == 0) {
                    element = KZelLayerElementTexture::Create(&mGeometry, "");
                    if (element)
                        element->SetMappingMode(E::eAllSame);
                }
                if (element)
                    layer.SetTextures(channel, element);
                return;
            }
            if (std::strcmp(t, E::TEXTURE_UV_NAMES[c]) == 0) {
                if (auto* element = static_cast<KZelLayerElementUV*>(Find(mUVs[c], number)))
                    layer.SetUVs(element, channel);
                return;
            }
        }
        // An unknown type is passed over.
    }

    KZelReaderZel7Impl& mReader;
    KZel& mZel;
    KZelLayerContainer& mGeometry;
    // One map per word keeps equal numbers of different kinds apart. The pointers are only looked
    // up here; nothing in this class deletes an element.
    KNumbered mMaterials, mNormals, mBinormals, mTangents, mColors, mGroups, mSmoothing, mUserData, mVisibility,
        mEdgeCreases, mVertexCreases, mHoles;
    // Indexed by channel, counted from LAYERELEMENT_TYPE_TEXTURE_START_INDEX, in step with the
    // name tables used in Read and Place.
    KNumbered mTextures[kChannels];
    KNumbered mUVs[kChannels];
};

} // namespace

// Works on the fields at the reader's current position, so the caller must have the block of the
// geometry open. Missing records add nothing, and the result is true in every case, so it says
// nothing about what was found.
bool KZel7ReadLayers(KZelReaderZel7Impl& reader, KZelLayerContainer& geometry)
{
    LayerReader(reader, geometry).Read();
    return true;
}

/// "Vertices" (three doubles a point) or "Points" (four; any other size reads as three):
/// whole points only, bits kept as the file holds them.
int KZel7ReadControlPoints(KZelReaderZel7Impl& reader, KZelGeometryBase& geometry, const char* name, int size)
{
    KZel& zel = *reader.mZel;
    // The result counts doubles, not points: eight points of three values give 24. The -1 tells a
    // missing field from an empty one, which gives 0, as do values that do not decode.
    if (!zel.FieldReadBegin(name))
        return -1;
    const bool four = size == 4;
    // The fourth component is the weight. Points of three values keep the 1 from here, while
    // points of four overwrite it with the value from the file.
    const KZelVector4 start(0.0, 0.0, 0.0, 1.0);
    int count = 0;
    if (geometry.GetControlPointsCount() == 0) {
        // The points take the values where they are kept; bad values leave none.
        const KZelArrayInto<double> values(zel);
        count = values.GetCount();
        const int points = count / (four ? 4 : 3);
        bool decoded = true;
        if (points > 0) {
            geometry.InitControlPointsFilled(points, [&](KZelVector4* target) {
                decoded = four ? DecodeTuples<4>(values, points, start, target)
                               : DecodeTuples<3>(values, points, start, target);
            });
        }
        if (!decoded) {
            geometry.InitControlPoints(0);
            count = 0;
        }
        zel.FieldReadEnd();
        return count;
    }
    // Reached only when the geometry already has control points. The values then come through the
    // engine's buffer, and without values the old points stay.
    const double* values = zel.FieldReadArrayD(count);
    const int points = values ? count / (four ? 4 : 3) : 0;
    if (points > 0) {
        geometry.InitControlPointsFilled(points, [&](KZelVector4* target) {
            if (four)
                SpreadTuples<4>(values, points, start, target);
            else
                SpreadTuples<3>(values, points, start, target);
        });
    }
    zel.FieldReadEnd();
    return count;
}

// Reads a mesh in the order its parts build on each other: properties, control points, polygons,
// edges, then layers and links. An object that is not a mesh gets its properties only. Bad indices
// are reported through the reader's error while the result stays true.
bool KZel7ReadMesh(KZelReaderZel7Impl& reader, KZelObject& object, const KZel7Record& record)
{
    KZelMesh* mesh = KZelCheckedCast<KZelMesh>(&object);
    if (!mesh)
        return KZel7PropertiesOnly(reader, object, KZel7Record());
    KZel& zel = *reader.mZel;
    // The version is read and its value dropped; nothing below depends on it.
    zel.FieldReadI("GeometryVersion", 0);
    reader.ReadObjectProperties(mesh);

    KZelReadMeshSubdivision(zel, *mesh);

    KZel7ReadControlPoints(reader, *mesh, "Vertices", 3);

    if (zel.FieldReadBegin("PolygonVertexIndex")) {
        // A true result means that the polygons held an index out of range. The rest of the mesh
        // is still read.
        if (KZelReadPolygons(zel, *mesh))
            BadIndex(reader);
        zel.FieldReadEnd();
    }

    if (zel.FieldReadBegin("Edges")) {
        int count = 0;
        const int* values = zel.FieldReadArrayI(count);
        if (values && count > 0) {
            mesh->SetMeshEdgeCount(count);
            const int edges = mesh->GetMeshEdgeCount();
            // Bounded by both the values read and the edge count the mesh reports after sizing, so
            // a mesh that took fewer edges is not written past its end.
            for (int i = 0; i < count && i < edges; ++i)
                mesh->SetMeshEdge(i, values[i]);
        }
        zel.FieldReadEnd();
    }

    KZel7ReadLayers(reader, *mesh);
    KZel7ReadGeometryLinksAndShapes(reader, *mesh, record.mContainer);
    return true;
}


// Sizes the control grid from "Dimensions" first and fills it from "Points" later, so these two
// must keep their order. A "Points" field that does not match the grid is not an error here,
// unlike for the NURBS readers, and the result is true once the object is a patch.
bool KZel7ReadPatch(KZelReaderZel7Impl& reader, KZelObject& object, const KZel7Record& record)
{
    KZelPatch* patch = KZelCheckedCast<KZelPatch>(&object);
    if (!patch)
        return KZel7PropertiesOnly(reader, object, KZel7Record());
    KZel& zel = *reader.mZel;
    zel.FieldReadI("PatchVersion", 100);
    reader.ReadObjectProperties(patch);
    // Both directions start with type 4 and keep it where the file gives no word. A "PatchType"
    // with a single word changes the U direction alone.
    int types[2] = {4, 4};
    if (zel.FieldReadBegin("PatchType")) {
        for (int i = 0; i < 2 && zel.FieldReadGetRemain() > 0; ++i)
            types[i] = KZelPatchTypeFromName(zel.FieldReadC());
        zel.FieldReadEnd();
    }
    if (zel.FieldReadBegin("Dimensions")) {
        const int u = zel.FieldReadGetRemain() > 0 ? zel.FieldReadI() : 0;
        const int v = zel.FieldReadGetRemain() > 0 ? zel.FieldReadI() : 0;
        zel.FieldReadEnd();
        // The count must fit an int, and what the file does not hold comes from the read's
        // allowance for announced sizes.
        const int64_t points = static_cast<int64_t>(u) * v;
        // The product is taken in 64 bits, so 65536 by 65536 gives 4294967296 and is refused
        // instead of wrapping to 0. The allowance is asked last, so a size refused by the earlier
        // tests takes nothing from it.
        if (u > 0 && v > 0 && points <= INT32_MAX &&
            reader.TakeZeroFill(points * static_cast<int64_t>(sizeof(KZelVector4)))) {
            patch->InitControlPoints(u, static_cast<KZelPatch::EPatchType>(types[0]), v,
                                     static_cast<KZelPatch::EPatchType>(types[1]));
        } else if (u != 0 || v != 0) {
            reader.mError.SetLastError(0, "Index out of range (invalid data).");
        }
    }
    if (zel.FieldReadBegin("SurfaceDisplay")) {
        const int mode = zel.FieldReadGetRemain() > 0 ? zel.FieldReadI() : 0;
        const int u = zel.FieldReadGetRemain() > 0 ? zel.FieldReadI() : 0;
        const int v = zel.FieldReadGetRemain() > 0 ? zel.FieldReadI() : 0;
        zel.FieldReadEnd();
        patch->SetSurfaceMode(static_cast<KZelGeometry::ESurfaceMode>(mode));
        // "Step" is read after this and sets the same two values, so it wins when the file has
        // both fields.
        patch->SetStep(u, v);
    }
    if (zel.FieldReadBegin("Step")) {
        const int u = zel.FieldReadGetRemain() > 0 ? zel.FieldReadI() : 0;
        const int v = zel.FieldReadGetRemain() > 0 ? zel.FieldReadI() : 0;
        zel.FieldReadEnd();
        patch->SetStep(u, v);
    }
    // Reads a field of two flags and passes them to the given setter. Without the field the setter
    // is not called and the patch keeps its flags; a missing second value counts as false.
    auto pair = [&](const char* name, void (KZelPatch::*set)(bool, bool)) {
        if (!zel.FieldReadBegin(name))
            return;
        const int a = zel.FieldReadGetRemain() > 0 ? zel.FieldReadI() : 0;
        const int b = zel.FieldReadGetRemain() > 0 ? zel.FieldReadI() : 0;
        zel.FieldReadEnd();
        (patch->*set)(a != 0, b != 0);
    };
    pair("Closed", &KZelPatch::SetClosed);
    pair("UCapped", &KZelPatch::SetUCapped);
    pair("VCapped", &KZelPatch::SetVCapped);
    if (zel.FieldReadBegin("Points")) {
        int count = 0;
        const double* values = zel.FieldReadArrayD(count);
        const int total = patch->GetControlPointsCount();
        KZelVector4* points = patch->GetControlPoints();
        const int read = values ? count / 3 : 0;
        // The size of the grid decides, not the length of the array. A patch of 4 by 4 with 30
        // values takes 10 points from the file and sets the other 6 to the origin with weight 1;
        // values beyond the grid are ignored.
        for (int i = 0; points && i < total; ++i) {
            points[i] = i < read ? KZelVector4(values[3 * i], values[3 * i + 1], values[3 * i + 2], 1.0)
                                 : KZelVector4(0.0, 0.0, 0.0, 1.0);
        }
        zel.FieldReadEnd();
    }
    KZel7ReadLayers(reader, *patch);
    KZel7ReadGeometryLinksAndShapes(reader, *patch, record.mContainer);
    return true;
}

namespace {

const char* const kPointsError = "Control point definition error (wrong number of data).";
const char* const kWeightError = "Weight of control point must be greater than 0 (invalid data).";
const char* const kUKnotError = "U knot vector definition error (wrong number of data).";
const char* const kVKnotError = "V knot vector definition error (wrong number of data).";

/// The field engine's error with its text, and the reader's own number.
void Fail(KZelReaderZel7Impl& reader, int readerNumber, int engineNumber, const char* text)
{
    // The two numbers are independent. The reader's own number depends on the object: a wrong U
    // knot count is 5 for a NURBS and 3 for a NURBS surface, while the engine gets 9 for both. A
    // later call replaces what an earlier one set.
    reader.mZel->GetError().SetLastError(engineNumber, text);
    reader.mError.SetLastErrorID(readerNumber);
}

/// The doubles of a field's array (its first record, which the read proper still finds);
/// 0 without the field.
int ArrayLength(KZel& zel, const char* name)
{
    if (!zel.FieldReadBegin(name, 0))
        return 0;
    int count = 0;
    // No FieldReadEnd: it would move the cursor past the record that the read proper needs.
    const double* values = zel.FieldReadArrayD(count);
    return values ? count : 0;
}

/// Up to count ints of a field into values; false without the field.
bool ReadInts(KZel& zel, const char* name, int* values, int count)
{
    if (!zel.FieldReadBegin(name))
        return false;
    // A field with fewer values than count leaves the rest of the array as the caller set it, so
    // callers must initialize it. The result is true even for a field without values.
    for (int i = 0; i < count && zel.FieldReadGetRemain() > 0; ++i)
        values[i] = zel.FieldReadI();
    zel.FieldReadEnd();
    return true;
}

/// What a NURBS and a NURBS surface share, version through "Points"; nurb picks the NURBS's
/// reading of "Closed" and its error numbers. refused: the grid was not made.
template <typename Surface>
bool ReadGrid(KZelReaderZel7Impl& reader, Surface& surface, const char* versionField, const char* orderField,
              bool nurb, bool& refused)
{
    KZel& zel = *reader.mZel;
    bool ok = true;
    const int version = zel.FieldReadI(versionField, 0);
    reader.ReadObjectProperties(&surface);
    // The order has to be set before "Dimensions" is handled, because the knot counts there are
    // worked out from the order the surface reports.
    int order[2] = {0, 0};
    if (ReadInts(zel, orderField, order, 2))
        surface.SetOrder(static_cast<unsigned>(order[0]), static_cast<unsigned>(order[1]));
    // The NURBS read "Closed" as periodic before version 101; the surface always as closed.
    const int closed = !nurb || version > 100 ? 1 : 0;
    int forms[2] = {0, 0};
    if (zel.FieldReadBegin("Form")) {
        for (int i = 0; i < 2 && zel.FieldReadGetRemain() > 0; ++i) {
            const int form = KZelNurbFormFromName(zel.FieldReadC());
            if (form < 0) {
                Fail(reader, 0, 10, "Type of nurb unknown (invalid data).");
                ok = false;
            }
            // Form 1 stands for "Closed" and is replaced by the value chosen above: 0 for a NURBS
            // of version 100, 1 from version 101 on. An unknown form becomes 0, so reading can go
            // on, while ok already holds the failure.
            forms[i] = form < 0 ? 0 : form == 1 ? closed : form;
        }
        zel.FieldReadEnd();
    }
    int display[3] = {0, 0, 0};
    if (ReadInts(zel, "SurfaceDisplay", display, 3)) {
        surface.SetSurfaceMode(static_cast<KZelGeometry::ESurfaceMode>(display[0]));
        surface.SetStep(display[1], display[2]);
    }
    int step[2] = {0, 0};
    if (ReadInts(zel, "Step", step, 2))
        surface.SetStep(step[0], step[1]);

    // The grid and its knots are sized only when the file holds their values: points past
    // "Points", or knots past both their own field and "Points" (an order past any count),
    // are refused before anything is made.
    int dimensions[2] = {0, 0};
    // Stays false when the file has no "Dimensions". The surface then keeps the grid it has, and
    // "Points" is checked against that one.
    refused = false;
    if (ReadInts(zel, "Dimensions", dimensions, 2)) {
        const int u = dimensions[0], v = dimensions[1];
        // Despite its name this counts doubles, four to a point. It is only a look ahead; the
        // values are read further down.
        const int64_t points = ArrayLength(zel, "Points");
        // The sizes are raised to at least 0 here because negative ones are refused only in the
        // test below, after the knot counts have been worked out.
        const int uKnots = ZelNurbsKnotCount(std::max(u, 0), surface.GetUOrder(), ZelSurfaceForm(forms[0]));
        const int vKnots = ZelNurbsKnotCount(std::max(v, 0), surface.GetVOrder(), ZelSurfaceForm(forms[1]));
        // Set before the tests and cleared only in the branch that makes the grid, so a further
        // test added to the chain refuses by default.
        refused = true;
        // The array must match the grid exactly: 4 by 5 points need 80 doubles. The product is
        // widened to 64 bits first, so large sizes cannot wrap into a matching number.
        if (u < 0 || v < 0 || int64_t(u) * v * 4 != points) {
            Fail(reader, 1, 9, kPointsError);
        } else if (uKnots < 0 || uKnots > std::max<int64_t>(ArrayLength(zel, "KnotVectorU"), points)) {
            Fail(reader, nurb ? 5 : 3, 9, kUKnotError);
        } else if (vKnots < 0 || vKnots > std::max<int64_t>(ArrayLength(zel, "KnotVectorV"), points)) {
            Fail(reader, nurb ? 6 : 4, 9, kVKnotError);
        } else {
            refused = false;
            surface.InitControlPoints(u, static_cast<typename Surface::ENurbType>(forms[0]), v,
                                      static_cast<typename Surface::ENurbType>(forms[1]));
        }
        ok = ok && !refused;
    }

    // A refused grid has said what was wrong; its points are not read.
    if (!refused && zel.FieldReadBegin("Points")) {
        int count = 0;
        const double* values = zel.FieldReadArrayD(count);
        const int total = surface.GetControlPointsCount();
        KZelVector4* points = surface.GetControlPoints();
        // Checked against the grid the surface really has, which also covers a file without
        // "Dimensions". The null tests matter because a grid without points may have no storage at
        // all.
        if (int64_t(count) != int64_t(surface.GetUCount()) * surface.GetVCount() * 4 || (total > 0 && !points) ||
            (count > 0 && !values)) {
            Fail(reader, 1, 9, kPointsError);
            ok = false;
        } else {
            for (int i = 0; i < total; ++i) {
                const double* value = values + static_cast<size_t>(i) * 4;
                // A weight that is not a number is no weight above the limit either.
                if (!(value[3] > 0.00001)) {
                    Fail(reader, 2, 10, kWeightError);
                    ok = false;
                }
                // The point is stored even when its weight was refused, and the loop goes on. The
                // failure shows only in the result and in the errors set.
                points[i] = KZelVector4(value[0], value[1], value[2], value[3]);
            }
        }
        zel.FieldReadEnd();
    }
    return ok;
}

/// An int or double vector that must hold exactly count values; copied only then.
template <typename T>
bool ReadVector(KZelReaderZel7Impl& reader, const char* field, T* target, int count, int number, const char* text)
{
    KZel& zel = *reader.mZel;
    // The field is optional. Without it the vector keeps what it held once the grid was made, and
    // that counts as success.
    if (!zel.FieldReadBegin(field))
        return true;
    int present = 0;
    const T* values = nullptr;
    if constexpr (std::is_same<T, int>::value)
        values = zel.FieldReadArrayI(present);
    else
        values = zel.FieldReadArrayD(present);
    // For a count of 0 both pointers may be null, and the copy below then moves nothing. Otherwise
    // both are needed. A vector of the wrong length is not copied even in part.
    const bool ok = present == count && (count == 0 || (values && target));
    if (ok)
        std::copy(values, values + count, target);
    else
        Fail(reader, number, 9, text);
    zel.FieldReadEnd();
    return ok;
}

} // namespace

bool KZel7ReadNurb(KZelReaderZel7Impl& reader, KZelObject& object, const KZel7Record& record)
{
    KZelNurb* nurb = KZelCheckedCast<KZelNurb>(&object);
    if (!nurb)
        return KZel7PropertiesOnly(reader, object, KZel7Record());
    bool refused = false;
    bool ok = ReadGrid(reader, *nurb, "NurbVersion", "NurbOrder", true, refused);
    // A refused grid has told its fault; its vectors would only repeat it.
    ok = (refused || ReadVector(reader, "MultiplicityU", nurb->GetUMultiplicityVector(), nurb->GetUCount(), 3,
                                "Multiplicity U definition error (wrong number of data).")) &&
         ok;
    // ok stands last on purpose: with it in front, the first failure would short-circuit the test
    // and the vectors after it would not be read.
    ok = (refused || ReadVector(reader, "MultiplicityV", nurb->GetVMultiplicityVector(), nurb->GetVCount(), 4,
                                "Multiplicity V definition error (wrong number of data).")) &&
         ok;
    ok = (refused || ReadVector(reader, "KnotVectorU", nurb->GetUKnotVector(), nurb->GetUKnotCount(), 5,
                                kUKnotError)) &&
         ok;
    ok = (refused || ReadVector(reader, "KnotVectorV", nurb->GetVKnotVector(), nurb->GetVKnotCount(), 6,
                                kVKnotError)) &&
         ok;
    // Layers and links are read even when the grid or a vector was refused, so the geometry still
    // gets them while the result reports the failure.
    KZel7ReadLayers(reader, *nurb);
    KZel7ReadGeometryLinksAndShapes(reader, *nurb, record.mContainer);
    return ok;
}

// Shares ReadGrid with the NURBS but has no multiplicity vectors, so its knot errors carry the
// numbers 3 and 4. Like the NURBS reader it goes on to the layers and links after a failure and
// returns it at the end.
bool KZel7ReadNurbsSurface(KZelReaderZel7Impl& reader, KZelObject& object, const KZel7Record& record)
{
    KZelNurbsSurface* surface = KZelCheckedCast<KZelNurbsSurface>(&object);
    if (!surface)
        return KZel7PropertiesOnly(reader, object, KZel7Record());
    bool refused = false;
    bool ok = ReadGrid(reader, *surface, "NurbsSurfaceVersion", "NurbsSurfaceOrder", false, refused);
    ok = (refused || ReadVector(reader, "KnotVectorU", surface->GetUKnotVector(), surface->GetUKnotCount(), 3,
                                kUKnotError)) &&
         ok;
    ok = (refused || ReadVector(reader, "KnotVectorV", surface->GetVKnotVector(), surface->GetVKnotCount(), 4,
                                kVKnotError)) &&
         ok;
    surface->SetFlipNormals(reader.mZel->FieldReadI("FlipNormals", 0) != 0);
    KZel7ReadLayers(reader, *surface);
    KZel7ReadGeometryLinksAndShapes(reader, *surface, record.mContainer);
    reader.ReadObjectProperties(surface);
    return ok;
}

// Reads the properties before the cast, so an object of another class still gets them and counts
// as read. The boundaries are not handled here: KZel7RebuildTrimmedSurfaceRegions deals with them
// after the connections.
bool KZel7ReadTrimNurbsSurface(KZelReaderZel7Impl& reader, KZelObject& object, const KZel7Record&)
{
    KZel& zel = *reader.mZel;
    zel.FieldReadI("TrimmedNurbVersion", 0);
    reader.ReadObjectProperties(&object);
    KZelTrimNurbsSurface* surface = KZelCheckedCast<KZelTrimNurbsSurface>(&object);
    if (!surface)
        return true;
    const bool flip = zel.FieldGetInstanceCount("FlipNormals") > 0;
    if (flip)
        surface->SetFlipNormals(zel.FieldReadB("FlipNormals", false));
    KZel7ReadLayers(reader, *surface);
    // For a trimmed surface the result tells whether the file has a "FlipNormals" field, not what
    // it holds: a field that says false still returns true.
    return flip;
}

// Reads the points first and the index array after them, since each index is checked against the
// number of points. The properties come last on the normal path, and the early return reads them
// itself.
bool KZel7ReadLine(KZelReaderZel7Impl& reader, KZelObject& object, const KZel7Record&)
{
    KZel& zel = *reader.mZel;
    KZelLine* line = KZelCheckedCast<KZelLine>(&object);
    if (!line)
        return KZel7PropertiesOnly(reader, object, KZel7Record());
    zel.FieldReadI("LineVersion", 0);
    if (zel.FieldReadBegin("Points")) {
        int count = 0;
        const double* values = zel.FieldReadArrayD(count);
        // A line takes whole points only. Where a mesh drops a trailing partial point, 10 values
        // here refuse the field and the existing points stay untouched.
        if (count % 3 != 0 || (count > 0 && !values)) {
            zel.FieldReadEnd();
            Fail(reader, 3, 9, kPointsError);
            reader.ReadObjectProperties(line);
            return false;
        }
        const int points = count / 3;
        // Growing keeps the points' weights; new points start at (0, 0, 0, 1).
        KArrayTemplate<KZelVector4> kept;
        const KZelVector4* old = line->GetControlPoints();
        const int oldCount = line->GetControlPointsCount();
        // Copied out because InitControlPoints resizes the storage that old points into. Only as
        // many points are kept as the new size can use.
        for (int i = 0; old && i < oldCount && i < points; ++i)
            kept.Add(old[i]);
        line->InitControlPoints(points);
        KZelVector4* target = line->GetControlPoints();
        for (int i = 0; target && i < points; ++i) {
            // A line with two points of weight 0.5 that reads 9 values keeps 0.5 for the first
            // two, and the third gets 1.0. The file gives positions only, never weights.
            const double weight = i < kept.GetCount() ? kept[i][3] : 1.0;
            target[i] = KZelVector4(values[3 * i], values[3 * i + 1], values[3 * i + 2], weight);
        }
        zel.FieldReadEnd();
    }
    if (zel.FieldReadBegin("PointsIndex")) {
        int count = 0;
        const int* values = zel.FieldReadArrayI(count);
        // Both arrays are emptied only when the field is there, so its values replace the old
        // indices instead of adding to them.
        line->GetIndexArray()->Clear();
        line->GetEndPointArray()->Clear();
        const int points = line->GetControlPointsCount();
        bool bad = false;
        for (int i = 0; values && i < count; ++i) {
            const int v = values[i];
            // A negative value marks the last point of a polyline and holds the complement of its
            // index: 0, 1, -3 is one polyline over points 0, 1 and 2. The complement of a negative
            // int is never negative and cannot overflow, so only the upper bound needs a test.
            const int point = v < 0 ? ~v : v;
            if (point >= points) {
                bad = true;
                // Its polyline still ends here.
                if (v < 0 && line->GetIndexArraySize() > 0)
                    line->AddEndPoint(line->GetIndexArraySize() - 1);
                continue;
            }
            line->AddPointIndex(point, v < 0);
        }
        // Reported once after the loop, however many indices were out of range. The good ones have
        // been added by then, and the result stays true.
        if (bad)
            BadIndex(reader);
        zel.FieldReadEnd();
    }
    reader.ReadObjectProperties(line);
    return true;
}

// Order, form and dimension come before "Points", because making the points also sizes the knots
// from them. An unknown form, a wrong point count or too many knots returns at once; a bad weight
// lets the points finish but skips the knot vector.
bool KZel7ReadNurbsCurve(KZelReaderZel7Impl& reader, KZelObject& object, const KZel7Record&)
{
    KZel& zel = *reader.mZel;
    KZelNurbsCurve* curve = KZelCheckedCast<KZelNurbsCurve>(&object);
    if (!curve)
        return KZel7PropertiesOnly(reader, object, KZel7Record());
    zel.FieldReadI("NurbsCurveVersion", 0);
    reader.ReadObjectProperties(curve);
    if (zel.FieldGetInstanceCount("Order") > 0)
        curve->SetOrder(zel.FieldReadI("Order", curve->GetOrder()));
    // Besides the types 0 to 2 there are two marks: -1 means that the file has no "Form" and the
    // curve's own type applies, -2 that the word is unknown, which is refused once the dimension
    // has been read.
    int form = -1;
    if (zel.FieldGetInstanceCount("Form") > 0) {
        const KString word = zel.FieldReadC("Form", "");
        form = word.CompareNoCase("Periodic") == 0 ? 2 : word.CompareNoCase("Closed") == 0 ? 1
               : word.CompareNoCase("Open") == 0   ? 0
                                                   : -2;
    }
    // A dimension the curve does not know is no dimension: the curve keeps its own.
    const int dimension = zel.FieldReadI("Dimension", curve->GetDimension());
    if (dimension == KZelNurbsCurve::e2D || dimension == KZelNurbsCurve::e3D)
        curve->SetDimension(static_cast<KZelNurbsCurve::EDimension>(dimension));
    if (form == -2) {
        Fail(reader, 0, 10, "Type of nurbs curve unknown (invalid data).");
        return false;
    }
    // "Rational" needs no reading: the curve tells it from its weights.
    bool ok = true;
    if (zel.FieldReadBegin("Points")) {
        int count = 0;
        const double* values = zel.FieldReadArrayD(count);
        // Each point has four doubles, the fourth being its weight. The field is closed before
        // each early return here, which keeps the cursor balanced for the caller.
        if (count % 4 != 0 || (count > 0 && !values)) {
            zel.FieldReadEnd();
            Fail(reader, 3, 9, kPointsError);
            return false;
        }
        const int points = count / 4;
        // The knots a curve derives from its points, order and form must fit what the file
        // can hold before anything is sized.
        const KZelNurbsCurve::EType type = form < 0 ? curve->GetType() : static_cast<KZelNurbsCurve::EType>(form);
        const int knots = ZelNurbsKnotCount(points, curve->GetOrder(), ZelCurveForm(type));
        // A negative knot count is refused before the allowance is asked. The size is worked out
        // in 64 bits: 12 knots ask for 96 bytes.
        if (knots < 0 || !reader.TakeZeroFill(int64_t(knots) * static_cast<int64_t>(sizeof(double)))) {
            zel.FieldReadEnd();
            Fail(reader, 2, 9, "Knot vector definition error (wrong number of data).");
            return false;
        }
        curve->InitControlPoints(points, type);
        KZelVector4* target = curve->GetControlPoints();
        for (int i = 0; target && i < points; ++i) {
            const double* value = values + static_cast<size_t>(i) * 4;
            if (!(value[3] > 0.00001)) {
                Fail(reader, 1, 10, kWeightError);
                ok = false;
            }
            target[i] = KZelVector4(value[0], value[1], value[2], value[3]);
        }
        zel.FieldReadEnd();
    }
    // Skipped after a refused weight, so the error about the weight stays the last one set. The
    // count is compared with the knots the curve got when its points were made.
    if (ok && zel.FieldReadBegin("KnotVector")) {
        int count = 0;
        const double* values = zel.FieldReadArrayD(count);
        double* knots = curve->GetKnotVector();
        if (count == curve->GetKnotCount() && (count == 0 || (values && knots))) {
            std::copy(values, values + count, knots);
        } else {
            Fail(reader, 2, 10, "Knot vector definition error (wrong number of data).");
            ok = false;
        }
        zel.FieldReadEnd();
    }
    return ok;
}

// Only the properties are taken, so no cast to a boundary class is needed. The version is read and
// dropped.
bool KZel7ReadBoundary(KZelReaderZel7Impl& reader, KZelObject& object, const KZel7Record&)
{
    reader.mZel->FieldReadI("BoundaryVersion", 0);
    reader.ReadObjectProperties(&object);
    return true;
}

/// Trimmed surfaces get their boundaries by connection: their regions are rebuilt once the
/// connections are read.
void KZel7RebuildTrimmedSurfaceRegions(KZelReaderZel7Impl&, KZelScene& scene)
{
    // Goes over the objects of this class connected to the scene. The cast is checked, so a source
    // object that does not convert is passed over.
    for (int i = 0; i < scene.GetSrcObjectCount(KZelTrimNurbsSurface::ClassId); ++i) {
        if (auto* surface = KZelCheckedCast<KZelTrimNurbsSurface>(scene.GetSrcObject(KZelTrimNurbsSurface::ClassId, i)))
            surface->RebuildRegions();
    }
}

} // namespace zelsdk_2012_0
