// The version-6 reader's property blocks ("Properties70" and "Properties60" with their
// "Property" records, blobs in "BinaryData" chunks) and "ObjectFlags".

#include "core/kzelprogress.h"
#include "fileio/kzel.h"
#include "formats/native/kzelnativeproperties.h"
#include "formats/native/kzelreaderzel6impl.h"
#include "io/kzelreader.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzeldatatype.h"
#include "object/kzelobject.h"
#include "object/kzelproperty.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzelnode.h"
#include "scene/kzelnodeattribute.h"

#include <cstring>
#include <string>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

// Reads the properties of one object from the open record. ReadObjectProperties reports progress,
// has ReadPropertyBlock open the block of either layout, and reads the object flags last. For each
// "Property" record, ReadPropertyRecord resolves the data type and decides whether the node or its
// attribute receives the value, then leaves the value itself to KZelReadPropertyFields, which
// comes back to ReadBlob for binary data. The attribute must therefore be on the node before its
// properties are read.
constexpr char kDecodingError[] = "Error decoding binary data chunk.";

/// The "BinaryData" chunks of the current "Property" record: no more bytes than the file
/// holds, counted before the blob is made. False, with the errors set, for a chunk that does
/// not decode.
bool ReadBlob(KZel& zel, KError& readerError, zelBlob& blob)
{
    // The declared size is only an upper limit. A field without a block gives an empty blob and
    // still counts as success.
    const int declared = zel.FieldReadI();
    blob.Clear();
    if (!zel.FieldReadBlockBegin())
        return true;
    const int fields = zel.FieldGetInstanceCount("BinaryData");
    // One walk counts, the second copies: a blob is never larger than its chunks.
    int size = 0;
    bool failed = false;
    // With 10 bytes declared and two chunks of 6, the first pass counts 6 and then 4, and the
    // second copies those 10. With 1000 declared and the same chunks, the blob gets 12.
    for (int pass = 0; pass < 2 && !failed; ++pass) {
        unsigned char* target = nullptr;
        if (pass == 1) {
            // A declared size of zero or less makes the first pass count nothing, so no blob is
            // allocated.
            if (size <= 0)
                break;
            blob = zelBlob(size);
            target = static_cast<unsigned char*>(blob.Modify());
            if (!target) {
                blob.Clear();
                break;
            }
        }
        int filled = 0;
        const int wanted = pass == 0 ? (declared > 0 ? declared : 0) : size;
        for (int i = 0; i < fields && filled < wanted && !failed; ++i) {
            if (!zel.FieldReadBegin("BinaryData", i))
                break;
            for (int values = zel.FieldReadGetCount(); values > 0 && filled < wanted; --values) {
                int length = 0;
                const void* bytes = zel.FieldReadR(&length);
                // One value without bytes spoils the whole blob: both loops end, and what was
                // copied so far is cleared below.
                if (!bytes || length <= 0) {
                    failed = true;
                    break;
                }
                // The last chunk is cut to the room left, so the copy stays inside the blob.
                const int take = length < wanted - filled ? length : wanted - filled;
                if (target)
                    std::memcpy(target + filled, bytes, static_cast<size_t>(take));
                filled += take;
            }
            zel.FieldReadEnd();
        }
        if (pass == 0)
            size = filled;
    }
    // The block is closed before the failure is reported, which leaves the engine's position
    // balanced for the caller.
    zel.FieldReadBlockEnd();
    if (failed) {
        blob.Clear();
        zel.GetError().SetLastError(KZel::eFileCorrupted, kDecodingError);
        readerError.SetLastError(KZelReader::eFileCorrupted, kDecodingError);
        return false;
    }
    return true;
}

/// One "Property" record, open in the engine, onto the object or its node attribute.
void ReadPropertyRecord(KZelReaderZel6Impl& reader, KZel& zel, KZelObject& object, bool version70,
                        bool nodeAttributeProperties)
{
    const KString name(zel.FieldReadS());
    const KString typeName(zel.FieldReadS());
    // Only the newer layout stores a data type name here. Reading one from the older layout would
    // swallow the flag letters that come next.
    const KString dataTypeName(version70 ? zel.FieldReadS() : "");
    const std::string letters(zel.FieldReadS());
    const bool attributeOnly = letters.find('N') != std::string::npos;
    // A node that shares an existing attribute is read without these, so that its record does not
    // overwrite the shared values.
    if (attributeOnly && !nodeAttributeProperties)
        return;
    const KZelDataType dataType = KZelResolvePropertyDataType(reader.mManager, typeName.Buffer(), dataTypeName.Buffer());
    if (!dataType.Valid() || name.IsEmpty())
        return;
    KZelNode* node = KZelCheckedCast<KZelNode>(&object);
    KZelObject* attribute = node ? node->GetNodeAttribute() : nullptr;
    // A flagged property of an object without an attribute lands on the object itself.
    KZelObject* target = attributeOnly && attribute ? attribute : &object;
    KZelProperty property = target->FindPropertyHierarchical(name.Buffer());
    // An unflagged property that the node lacks but its attribute has goes to the attribute. If
    // neither has it, it is created on the node.
    if (!property.IsValid() && !attributeOnly && attribute) {
        property = attribute->FindPropertyHierarchical(name.Buffer());
        if (property.IsValid())
            target = attribute;
    }
    if (!property.IsValid())
        property = KZelFindOrCreateProperty(*target, name, dataType, kZel6PropertyRules);
    if (!property.IsValid())
        return;
    KZelReadPropertyFields(zel, property, dataType, letters, kZel6PropertyRules,
                           [&](zelBlob& blob) { return ReadBlob(zel, reader.mError, blob); });
}

} // namespace

// ---------------------------------------------------------------------------------------
// Property blocks

bool KZelReaderZel6Impl::ReadPropertyBlock(KZelObject* object, KZel* file, bool nodeAttributeProperties)
{
    if (!object || !file)
        return false;
    KZel& zel = *file;
    bool version70 = true;
    // The newer block wins when both are there, and the choice sets how many strings each record
    // holds.
    if (!zel.FieldReadBegin("Properties70")) {
        version70 = false;
        if (!zel.FieldReadBegin("Properties60"))
            return false;
    }
    KZelReadPropertyRecords(zel, *object, "Property", [&] {
        ReadPropertyRecord(*this, zel, *object, version70, nodeAttributeProperties);
    });
    zel.FieldReadEnd();
    return true;
}

bool KZelReaderZel6Impl::ReadObjectProperties(KZelObject* object, KZel* file, bool nodeAttributeProperties)
{
    if (!object || !file)
        return false;
    // Progress counts objects, not properties, and moves on even when the object turns out to have
    // no property block.
    if (mProgress && !mProgressOff)
        mProgress->Add(1.0f, KString(object->GetName()));
    // Without a property block the flags are not read either, and the false result can make
    // ReadObject destroy the object.
    if (!ReadPropertyBlock(object, file, nodeAttributeProperties))
        return false;
    KZelReadObjectFlags(*file, *object);
    return true;
}

} // namespace zelsdk_2012_0
