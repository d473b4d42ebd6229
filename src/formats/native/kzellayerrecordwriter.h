#ifndef ZEL_FORMATS_NATIVE_KZELLAYERRECORDWRITER_H
#define ZEL_FORMATS_NATIVE_KZELLAYERRECORDWRITER_H
// Internal: not part of the interface.

#include "geometry/kzellayerelement.h"

#include <unordered_map>

namespace zelsdk_2012_0 {

class KZel;
class KZelGeometry;
class KZelLayer;
class KZelNode;

/// The layer section of one geometry as the native writers of versions 6 and 7 write it: a
/// record per layer element ("Version", "Name", the two modes, then its values), numbered as
/// the "Layer" directory after them names them. A version says how it writes a field of values
/// and gives the few words and numbers in which it differs.
class KZelLayerRecordWriter
{
public:
    /// Where the versions differ, other than in their value fields.
    struct Version
    {
        /// The "Version" of crease and hole records.
        int mCreaseAndHoleVersion;
        /// The word of the last blend mode.
        const char* mMaxBlendWord;
        /// Material records, like texture records, are written only with a node to tell them by.
        bool mMaterialsNeedNode;
    };

    /// The node is the one whose materials and textures the records tell: null writes no
    /// texture record.
    KZelLayerRecordWriter(KZel& zel, KZelGeometry& geometry, const KZelNode* node, const Version& version);
    virtual ~KZelLayerRecordWriter() = default;
    KZelLayerRecordWriter(const KZelLayerRecordWriter&) = delete;
    KZelLayerRecordWriter& operator=(const KZelLayerRecordWriter&) = delete;

    /// "GeometryVersion", the records (those of per-vertex and per-polygon data only for a
    /// mesh), then the directory.
    void Write();

protected:
    typedef KZelLayerElement E;

    // How the version writes a field of values.
    virtual void IntField(const char* name, const int* values, int count) = 0;
    virtual void BoolField(const char* name, const bool* values, int count) = 0;
    /// count groups of components doubles, each group stride bytes after the one before.
    virtual void DoubleField(const char* name, const double* first, int count, int components, int stride) = 0;
    /// The values of one column of a user-data element, as its "UserData" field.
    virtual void UserDataField(const KZelLayerElementArray* column) = 0;
    /// The smoothing records: by polygon or by edge, in direct mode, with their values as ints.
    virtual void WriteSmoothing();

    /// The element's record up to its values; End closes it. The modes are another element's
    /// when given (an element written in another form than it is held).
    void Begin(const char* word, int number, const KZelLayerElement& element, int version,
               const KZelLayerElement* modes = nullptr);
    void End();
    /// The values of the array as ints, in one read-locked access.
    void IntArrayField(const char* name, const KZelLayerElementArrayTemplate<int>& values);
    /// The type's element of the i-th layer holding one; null past them.
    const KZelLayerElement* Element(int i, E::ELayerElementType type) const;
    int Count(E::ELayerElementType type) const;
    static const char* Word(E::ELayerElementType type) { return E::NON_TEXTURE_NAMES[type - 1]; }

    KZel& mZel;
    KZelGeometry& mGeometry;

private:
    void WriteVectors(E::ELayerElementType type, const char* values, const char* indices);
    void WritePolygonGroups();
    void WriteColors();
    void WriteUVs(E::ELayerElementType channel);
    void WriteUserData();
    void WriteBools(E::ELayerElementType type, const char* values, int version);
    void WriteCreases(E::ELayerElementType type, const char* values);
    void WriteMaterials();
    void WriteTextures(E::ELayerElementType channel);
    const char* BlendWord(int mode) const;
    void WriteDirectory();
    void WriteEntry(const KZelLayer& layer, E::ELayerElementType type, bool uv);

    const KZelNode* mNode;
    const Version& mVersion;
    /// The number each element's record carries; an element without a record reads 0.
    std::unordered_map<const KZelLayerElement*, int> mNumbers;
};

} // namespace zelsdk_2012_0

#endif
