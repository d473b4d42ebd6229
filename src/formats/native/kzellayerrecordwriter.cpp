// The layer section of a geometry as the native writers of versions 6 and 7 write it.

#include "formats/native/kzellayerrecordwriter.h"

#include "fileio/kzel.h"
#include "geometry/kzelgeometry.h"
#include "geometry/kzellayer.h"
#include "geometry/kzeltexture.h"
#include "scene/kzelnode.h"

#include <vector>

namespace zelsdk_2012_0 {

namespace {

// Turns the layer elements of one geometry into named records in a KZel file, followed by a
// directory that tells which record each layer uses. Write drives it: the record methods walk the
// layers, pass over elements they have no form for, open a record with Begin, hand the values to
// the virtual field methods and close with End. Begin also notes the record's number under its
// element in mNumbers, where WriteEntry looks it up, so the directory has to come after the
// records. Array values are mostly reached through LockedBlock, which holds a read lock for as
// long as it lives.
typedef KZelLayerElement E;

/// The block of an array in one read-locked access; released when it goes.
template <typename T>
class LockedBlock
{
public:
    // The const_cast lets a const array be locked and released through mArray; the values
    // themselves are handed out only as const, by Data().
    explicit LockedBlock(const KZelLayerElementArrayTemplate<T>& array)
        : mArray(const_cast<KZelLayerElementArrayTemplate<T>&>(array))
    {
        mCount = mArray.GetCount();
        // An empty array is not locked at all, so mBlock stays null and the destructor has nothing
        // to release.
        if (mCount > 0)
            mBlock = mArray.GetLocked(KZelLayerElementArray::eReadLock);
        // A lock that gives no block counts as an empty array. This keeps the rule callers rely
        // on: a Count() above 0 means Data() is not null.
        if (!mBlock)
            mCount = 0;
    }
    ~LockedBlock()
    {
        if (mBlock)
            mArray.Release(&mBlock);
    }
    // A copy would release the same lock a second time.
    LockedBlock(const LockedBlock&) = delete;
    LockedBlock& operator=(const LockedBlock&) = delete;

    int Count() const { return mCount; }
    const T* Data() const { return mBlock; }

private:
    KZelLayerElementArrayTemplate<T>& mArray;
    T* mBlock = nullptr;
    int mCount = 0;
};

/// The first double of the block, or null when it is empty.
template <typename T>
const double* FirstDouble(const LockedBlock<T>& block)
{
    // An empty block may have a null Data(), so its first element must not be indexed. The address
    // is that of the first component of the first element, from which DoubleField steps on by its
    // stride.
    return block.Count() > 0 ? &block.Data()[0][0] : nullptr;
}

// Tells whether a layer deserves a directory entry. UV elements share their channel's type number
// with textures and are told apart only by the second argument of GetLayerElementOfType, hence the
// second loop over the texture channels.
bool HoldsElements(const KZelLayer& layer)
{
    for (int type = E::eNormal; type <= E::LAYERELEMENT_TYPE_TEXTURE_END_INDEX; ++type) {
        if (layer.GetLayerElementOfType(static_cast<E::ELayerElementType>(type)))
            return true;
    }
    for (int channel = E::LAYERELEMENT_TYPE_TEXTURE_START_INDEX; channel <= E::LAYERELEMENT_TYPE_TEXTURE_END_INDEX;
         ++channel) {
        if (layer.GetLayerElementOfType(static_cast<E::ELayerElementType>(channel), true))
            return true;
    }
    return false;
}

} // namespace

// The writer copies none of its arguments: zel, geometry and version are held by reference and the
// node by pointer, so all of them must outlive it. That includes the Version, which must not be a
// temporary.
KZelLayerRecordWriter::KZelLayerRecordWriter(KZel& zel, KZelGeometry& geometry, const KZelNode* node,
                                             const Version& version)
    : mZel(zel), mGeometry(geometry), mNode(node), mVersion(version)
{
}

void KZelLayerRecordWriter::Write()
{
    mZel.FieldWriteI("GeometryVersion", 124);
    if (mGeometry.GetAttributeType() == KZelNodeAttribute::eAttributeMesh) {
        WriteVectors(E::eNormal, "Normals", "NormalsIndex");
        WriteVectors(E::eBinormal, "Binormals", "BinormalsIndex");
        WriteVectors(E::eTangent, "Tangents", "TangentsIndex");
        WritePolygonGroups();
        WriteColors();
        for (int channel = E::LAYERELEMENT_TYPE_TEXTURE_START_INDEX; channel <= E::LAYERELEMENT_TYPE_TEXTURE_END_INDEX;
             ++channel)
            WriteUVs(static_cast<E::ELayerElementType>(channel));
        WriteSmoothing();
        WriteUserData();
        WriteBools(E::eVisibility, "Visibility", 101);
        WriteCreases(E::eEdgeCrease, "EdgeCrease");
        WriteCreases(E::eVertexCrease, "VertexCrease");
        WriteBools(E::eHole, "Hole", mVersion.mCreaseAndHoleVersion);
    }
    // Materials and textures are told against a node.
    if (mNode || !mVersion.mMaterialsNeedNode)
        WriteMaterials();
    // WriteTextures reads the node's textures without checking mNode, so this condition is what
    // keeps a null node out of it.
    if (mNode) {
        for (int channel = E::LAYERELEMENT_TYPE_TEXTURE_START_INDEX; channel <= E::LAYERELEMENT_TYPE_TEXTURE_END_INDEX;
             ++channel)
            WriteTextures(static_cast<E::ELayerElementType>(channel));
    }
    // Comes last because the entries take their numbers from mNumbers, which is filled as the
    // records are begun.
    WriteDirectory();
}

// Opens a record and leaves its block open for the caller's value fields; each call needs a
// matching End. The name and the number belong to element, while modes only replaces the two mode
// words.
void KZelLayerRecordWriter::Begin(const char* word, int number, const KZelLayerElement& element, int version,
                                  const KZelLayerElement* modes)
{
    if (!modes)
        modes = &element;
    // Keyed by the element held in the layer, even when modes is another one, since the directory
    // looks up the layer's own element. An element begun twice keeps the later number.
    mNumbers[&element] = number;
    mZel.FieldWriteBegin(word);
    mZel.FieldWriteI(number);
    mZel.FieldWriteBlockBegin();
    mZel.FieldWriteI("Version", version);
    mZel.FieldWriteS("Name", element.GetName());
    mZel.FieldWriteC("MappingInformationType", E::GetMappingModeName(modes->GetMappingMode()));
    mZel.FieldWriteC("ReferenceInformationType", E::GetReferenceModeName(modes->GetReferenceMode()));
}

void KZelLayerRecordWriter::End()
{
    mZel.FieldWriteBlockEnd();
    mZel.FieldWriteEnd();
}

void KZelLayerRecordWriter::IntArrayField(const char* name, const KZelLayerElementArrayTemplate<int>& values)
{
    LockedBlock<int> block(values);
    IntField(name, block.Data(), block.Count());
}

// Here i counts only the layers that hold the type, not all layers: with normals on layers 0 and
// 2, i = 1 gives those of layer 2.
const KZelLayerElement* KZelLayerRecordWriter::Element(int i, E::ELayerElementType type) const
{
    const KZelLayer* layer = mGeometry.GetLayer(i, type);
    return layer ? layer->GetLayerElementOfType(type) : nullptr;
}

int KZelLayerRecordWriter::Count(E::ELayerElementType type) const { return mGeometry.GetLayerCount(type); }

// Serves normals, binormals and tangents, which differ only in type and field names. The record
// number is i, so an element passed over would leave a gap instead of moving the later numbers
// down.
void KZelLayerRecordWriter::WriteVectors(E::ELayerElementType type, const char* values, const char* indices)
{
    for (int i = 0; i < Count(type); ++i) {
        const auto* element = static_cast<const KZelLayerElementTemplate<KZelVector4>*>(Element(i, type));
        if (!element)
            continue;
        Begin(Word(type), i, *element, 101);
        {
            LockedBlock<KZelVector4> block(element->GetDirectArray());
            // Three components are written per vector, but the stride is that of a whole
            // KZelVector4, so the fourth is stepped over. Ten normals make 10 groups of 3, that is
            // 30 values.
            DoubleField(values, FirstDouble(block), block.Count(), 3, sizeof(KZelVector4));
        }
        // The index field is left out when there is nothing in it, even if the reference mode
        // written by Begin is an indexed one.
        if (element->GetReferenceMode() != E::eDirect && element->GetIndexArray().GetCount() > 0)
            IntArrayField(indices, element->GetIndexArray());
        End();
    }
}

void KZelLayerRecordWriter::WritePolygonGroups()
{
    for (int i = 0; i < Count(E::ePolygonGroup); ++i) {
        const auto* element = static_cast<const KZelLayerElementPolygonGroup*>(Element(i, E::ePolygonGroup));
        // The record holds nothing but the index array, so an element in direct mode has no values
        // to give it.
        if (!element || element->GetReferenceMode() == E::eDirect)
            continue;
        Begin(Word(E::ePolygonGroup), i, *element, 101);
        IntArrayField("PolygonGroup", element->GetIndexArray());
        End();
    }
}

void KZelLayerRecordWriter::WriteColors()
{
    for (int i = 0; i < Count(E::eVertexColor); ++i) {
        const auto* element = static_cast<const KZelLayerElementVertexColor*>(Element(i, E::eVertexColor));
        // In eIndex mode the colours are not taken from the direct array, which is what this
        // record stores; such an element gets no record.
        if (!element || element->GetReferenceMode() == E::eIndex)
            continue;
        Begin(Word(E::eVertexColor), i, *element, 101);
        {
            // Red, green, blue and alpha of every colour, as one list.
            static_assert(sizeof(KZelColor) == 4 * sizeof(double), "a colour is its four doubles");
            LockedBlock<KZelColor> block(element->GetDirectArray());
            // The static_assert allows the colours to be read as one run of doubles: 3 colours
            // become 12 groups of one component, each 8 bytes after the last where a double has 8
            // bytes.
            DoubleField("Colors", FirstDouble(block), block.Count() * 4, 1, sizeof(double));
        }
        if (element->GetReferenceMode() == E::eIndexToDirect)
            IntArrayField("ColorIndex", element->GetIndexArray());
        End();
    }
}

void KZelLayerRecordWriter::WriteUVs(E::ELayerElementType channel)
{
    // Numbered by the UV records of the channel written before, over every layer.
    int written = 0;
    // Walks all layers, unlike the Count(type) loops, as GetUVs is asked layer by layer. If only
    // layers 1 and 3 have UVs in this channel, their records are numbered 0 and 1, and the
    // directory finds those numbers through mNumbers.
    for (int i = 0; i < mGeometry.GetLayerCount(); ++i) {
        const KZelLayer* layer = mGeometry.GetLayer(i);
        const KZelLayerElementUV* element = layer ? layer->GetUVs(channel) : nullptr;
        if (!element || element->GetReferenceMode() == E::eIndex)
            continue;
        Begin(E::TEXTURE_UV_NAMES[channel - E::LAYERELEMENT_TYPE_TEXTURE_START_INDEX], written++, *element, 101);
        {
            LockedBlock<KZelVector2> block(element->GetDirectArray());
            DoubleField("UV", FirstDouble(block), block.Count(), 2, sizeof(KZelVector2));
        }
        if (element->GetReferenceMode() == E::eIndexToDirect)
            IntArrayField("UVIndex", element->GetIndexArray());
        End();
    }
}

void KZelLayerRecordWriter::WriteSmoothing()
{
    for (int i = 0; i < Count(E::eSmoothing); ++i) {
        const auto* element = static_cast<const KZelLayerElementSmoothing*>(Element(i, E::eSmoothing));
        // The record can hold only direct values by polygon or by edge; other smoothing is passed
        // over. The method is virtual, so a version can write it differently.
        if (!element || element->GetReferenceMode() != E::eDirect ||
            (element->GetMappingMode() != E::eByPolygon && element->GetMappingMode() != E::eByEdge))
            continue;
        Begin(Word(E::eSmoothing), i, *element, 102);
        IntArrayField("Smoothing", element->GetDirectArray());
        End();
    }
}

void KZelLayerRecordWriter::WriteUserData()
{
    for (int i = 0; i < Count(E::eUserData); ++i) {
        const auto* element = static_cast<const KZelLayerElementUserData*>(Element(i, E::eUserData));
        if (!element)
            continue;
        Begin(Word(E::eUserData), i, *element, 101);
        mZel.FieldWriteI("UserDataId", element->GetId());
        // Each column of the element becomes its own "UserDataArray" block with type, name and
        // values. A missing type name or column name is written as an empty string, so both fields
        // are present in every block.
        for (int j = 0; j < element->GetDirectArrayCount(); ++j) {
            const KZelDataType type = element->GetDataType(j);
            const char* name = element->GetDataName(j);
            mZel.FieldWriteBegin("UserDataArray");
            mZel.FieldWriteBlockBegin();
            mZel.FieldWriteS("UserDataType", type.GetName() ? type.GetName() : "");
            mZel.FieldWriteS("UserDataName", name ? name : "");
            UserDataField(element->GetDirectArrayVoid(j));
            mZel.FieldWriteBlockEnd();
            mZel.FieldWriteEnd();
        }
        if (element->GetReferenceMode() == E::eIndexToDirect)
            IntArrayField("UserDataIndex", element->GetIndexArray());
        End();
    }
}

void KZelLayerRecordWriter::WriteBools(E::ELayerElementType type, const char* values, int version)
{
    for (int i = 0; i < Count(type); ++i) {
        const auto* element = static_cast<const KZelLayerElementTemplate<bool>*>(Element(i, type));
        if (!element)
            continue;
        Begin(Word(type), i, *element, version);
        LockedBlock<bool> block(element->GetDirectArray());
        BoolField(values, block.Data(), block.Count());
        End();
    }
}

void KZelLayerRecordWriter::WriteCreases(E::ELayerElementType type, const char* values)
{
    for (int i = 0; i < Count(type); ++i) {
        const auto* element = static_cast<const KZelLayerElementCrease*>(Element(i, type));
        if (!element)
            continue;
        Begin(Word(type), i, *element, mVersion.mCreaseAndHoleVersion);
        LockedBlock<double> block(element->GetDirectArray());
        DoubleField(values, block.Data(), block.Count(), 1, sizeof(double));
        End();
    }
}

void KZelLayerRecordWriter::WriteMaterials()
{
    for (int i = 0; i < Count(E::eMaterial); ++i) {
        const auto* element = static_cast<const KZelLayerElementMaterial*>(Element(i, E::eMaterial));
        if (!element || element->GetReferenceMode() == E::eDirect)
            continue;
        Begin(Word(E::eMaterial), i, *element, 101);
        if (element->GetMappingMode() == E::eAllSame) {
            // One material for everything: an empty index array names the first.
            const KZelLayerElementArrayTemplate<int>& indices = element->GetIndexArray();
            // The index is copied to a local so that exactly one value is written, whatever the
            // array's length: {2, 5, 5} writes 2, and an empty array writes 0.
            const int first = indices.GetCount() > 0 ? indices.GetAt(0) : 0;
            IntField("Materials", &first, 1);
        } else {
            IntArrayField("Materials", element->GetIndexArray());
        }
        End();
    }
}

void KZelLayerRecordWriter::WriteTextures(E::ELayerElementType channel)
{
    std::vector<const KZelObject*> nodeTextures;
    // The order of this list is what the file's texture ids mean: an id is a position among the
    // node's source textures.
    for (int t = 0; t < mNode->GetSrcObjectCount(KZelTexture::ClassId); ++t)
        nodeTextures.push_back(mNode->GetSrcObject(KZelTexture::ClassId, t));
    for (int i = 0; i < Count(channel); ++i) {
        const auto* element = static_cast<const KZelLayerElementTexture*>(Element(i, channel));
        if (!element || element->GetReferenceMode() == E::eDirect)
            continue;
        Begin(E::TEXTURE_NAMES[channel - E::LAYERELEMENT_TYPE_TEXTURE_START_INDEX], i, *element, 101);
        mZel.FieldWriteC("BlendMode", BlendWord(element->GetBlendMode()));
        mZel.FieldWriteD("TextureAlpha", element->GetAlpha());
        // The indices are copied so that they can be rewritten for the file without changing the
        // element, and the read lock is gone before the direct array is read.
        std::vector<int> ids;
        {
            LockedBlock<int> block(element->GetIndexArray());
            ids.assign(block.Data(), block.Data() + block.Count());
        }
        // In eIndex mode this step is skipped and the indices are written as they are held.
        if (element->GetReferenceMode() == E::eIndexToDirect) {
            // Each index becomes the place of its texture among the node's; one past the
            // direct array names no texture.
            const KZelLayerElementArrayTemplate<KZelTexture*>& direct = element->GetDirectArray();
            for (int& id : ids) {
                // With node textures {A, B, C}, a direct array {C, A} and indices {0, 1, 5, -1},
                // the ids become {2, 0, -1, -1}. A texture that is not among the node's also gives
                // -1.
                const KZelObject* texture = id >= 0 && id < direct.GetCount() ? direct.GetAt(id) : nullptr;
                int position = -1;
                for (size_t t = 0; texture && t < nodeTextures.size(); ++t) {
                    if (nodeTextures[t] == texture) {
                        position = static_cast<int>(t);
                        break;
                    }
                }
                id = position;
            }
        }
        IntField("TextureId", ids.data(), static_cast<int>(ids.size()));
        End();
    }
}

// Only the last blend mode's word depends on the version; the other modes use the names of the
// texture class.
const char* KZelLayerRecordWriter::BlendWord(int mode) const
{
    if (mode == KZelLayerElementTexture::eMaxBlend)
        return mVersion.mMaxBlendWord;
    return KZelLayerElementTexture::GetBlendModeName(static_cast<KZelLayerElementTexture::EBlendMode>(mode));
}

void KZelLayerRecordWriter::WriteDirectory()
{
    // An empty layer has no entry and takes no number.
    int written = 0;
    // Entries follow the order of the layers, but their numbers close up over empty ones: if layer
    // 0 is empty, layer 1 is written as "Layer" 0.
    for (int i = 0; i < mGeometry.GetLayerCount(); ++i) {
        const KZelLayer* layer = mGeometry.GetLayer(i);
        if (!layer || !HoldsElements(*layer))
            continue;
        mZel.FieldWriteBegin("Layer");
        mZel.FieldWriteI(written++);
        mZel.FieldWriteBlockBegin();
        mZel.FieldWriteI("Version", 100);
        for (int type = E::LAYERELEMENT_TYPE_NON_TEXTURE_START_INDEX; type <= E::LAYERELEMENT_TYPE_NON_TEXTURE_END_INDEX;
             ++type) {
            if (type != E::eUVSet)
                WriteEntry(*layer, static_cast<E::ELayerElementType>(type), false);
        }
        for (int channel = E::LAYERELEMENT_TYPE_TEXTURE_START_INDEX; channel <= E::LAYERELEMENT_TYPE_TEXTURE_END_INDEX;
             ++channel) {
            // A channel can hold both a texture and a UV element, so it is asked twice, and each
            // one found gets its own entry.
            WriteEntry(*layer, static_cast<E::ELayerElementType>(channel), false);
            WriteEntry(*layer, static_cast<E::ELayerElementType>(channel), true);
        }
        mZel.FieldWriteBlockEnd();
        mZel.FieldWriteEnd();
    }
}

void KZelLayerRecordWriter::WriteEntry(const KZelLayer& layer, E::ELayerElementType type, bool uv)
{
    const KZelLayerElement* element = layer.GetLayerElementOfType(type, uv);
    if (!element)
        return;
    // Negative for types below the texture range; it is used as an index only in the two branches
    // for texture channels.
    const int c = type - E::LAYERELEMENT_TYPE_TEXTURE_START_INDEX;
    const char* word = type < E::LAYERELEMENT_TYPE_TEXTURE_START_INDEX ? Word(type)
                       : uv                                             ? E::TEXTURE_UV_NAMES[c]
                                                                        : E::TEXTURE_NAMES[c];
    // An element that was passed over when the records were written is still listed, with the
    // number 0.
    const auto found = mNumbers.find(element);
    mZel.FieldWriteBegin("LayerElement");
    mZel.FieldWriteBlockBegin();
    mZel.FieldWriteC("Type", word);
    mZel.FieldWriteI("TypedIndex", found != mNumbers.end() ? found->second : 0);
    mZel.FieldWriteBlockEnd();
    mZel.FieldWriteEnd();
}

} // namespace zelsdk_2012_0
