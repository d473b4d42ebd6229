// The version-7 reader's property records ("Properties70", "P", "ObjectFlags"), the property
// templates of "Definitions", the content counts, and the decoder of "BinaryData" payloads.

#include "animation/kzelanimcurve.h"
#include "core/kzelmemoryallocator.h"
#include "core/kzelprogress.h"
#include "fileio/kzel.h"
#include "formats/native/kzelbinarytarget.h"
#include "formats/native/kzelnativeproperties.h"
#include "formats/native/kzelreaderzel7impl.h"
#include "io/kzelreader.h"
#include "io/kzelstatistics.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzeldatatype.h"
#include "object/kzelobject.h"
#include "object/kzelproperty.h"
#include "object/kzeltypedproperty.h"

#include <cstring>
#include <limits>
#include <set>
#include <string>

namespace zelsdk_2012_0 {

namespace {

// Turns the engine's current position into property values on an object. ReadObjectProperties
// calls ReadPropertyBlock, which feeds each "P" record to ReadPropertyRecord, and blob values go
// on to ReadBinaryData; ReadDefinitions uses ReadPropertyBlock directly, so templates get neither
// progress steps nor object flags. These readers work at the field the engine has open, so each
// begin must be matched by its end. The zero-fill budget in mZeroFill is shared by the payloads
// that draw on it.
constexpr char kDecodingError[] = "Error decoding binary data chunk.";

/// One "P" record, open in the engine, into the object.
void ReadPropertyRecord(KZelReaderZel7Impl& reader, KZel& zel, KZelObject& object)
{
    // The four strings are read in file order and before any early return, since each read moves
    // the engine on to the next value. A record with an unknown data type or an empty name is then
    // skipped without an error.
    const KString name(zel.FieldReadS());
    const KString typeName(zel.FieldReadS());
    const KString dataTypeName(zel.FieldReadS());
    const std::string letters(zel.FieldReadS());
    const KZelDataType dataType = KZelResolvePropertyDataType(reader.mManager, typeName.Buffer(), dataTypeName.Buffer());
    if (!dataType.Valid() || name.IsEmpty())
        return;
    KZelProperty property = KZelFindOrCreateProperty(object, name, dataType, kZel7PropertyRules);
    if (!property.IsValid())
        return;
    // The callback decodes a binary value on demand, and blob is assigned only once the whole
    // payload has been read.
    KZelReadPropertyFields(zel, property, dataType, letters, kZel7PropertyRules, [&](zelBlob& blob) {
        KZelBinaryBlobTarget target;
        if (!reader.ReadBinaryData(target))
            return false;
        blob = target.GetBlob();
        return true;
    });
}

} // namespace

// ---------------------------------------------------------------------------------------
// Property records

bool KZelReaderZel7Impl::ReadPropertyBlock(KZelObject* object)
{
    KZel& zel = *mZel;
    if (!object || !zel.FieldReadBegin("Properties70"))
        return true;
    KZelReadPropertyRecords(zel, *object, "P", [&] { ReadPropertyRecord(*this, zel, *object); });
    zel.FieldReadEnd();
    return true;
}

bool KZelReaderZel7Impl::ReadObjectProperties(KZelObject* object)
{
    // A null object is the one case that gives false, because ReadPropertyBlock does not fail.
    if (!object)
        return false;
    if (mProgress && mInObjectSection)
        mProgress->Add(1.0f, KString(object->GetName()));
    const bool read = ReadPropertyBlock(object);
    KZelReadObjectFlags(*mZel, *object);
    return read;
}

bool KZelReaderZel7Impl::ReadAnimationCurve(KZelObject* object)
{
    KZelAnimCurve* curve = KZelCheckedCast<KZelAnimCurve>(object);
    // The properties are read before the type is checked, so an object that is not a curve still
    // gets them, though the result is false. The keys follow from the same open record.
    if (!ReadObjectProperties(object) || !curve)
        return false;
    return curve->Retrieve(mZel);
}

bool KZelReaderZel7Impl::ReadDefinitions(std::vector<KString>& types)
{
    mTemplates.ReadDefinitions(*mZel, mManager, types, [this](KZelObject& made) { return ReadPropertyBlock(&made); });
    return true;
}

void KZelReaderZel7Impl::ReadDefinitionStatistics()
{
    if (!mStatistics) {
        mStatistics = ZelSdkAllocObject<KZelStatisticsZel>();
        if (!mStatistics)
            return;
    }
    // Each open counts its own file once.
    mStatistics->Reset();
    KZel& zel = *mZel;
    // The counts were reset before this point, so a file whose main section cannot be opened
    // leaves empty statistics and not those of the previous file.
    if (!zel.ProjectOpenMainSection())
        return;
    if (zel.FieldReadBegin("Definitions")) {
        if (zel.FieldReadBlockBegin()) {
            zel.FieldReadI("Version", 0);
            while (zel.FieldReadBegin("ObjectType")) {
                KString name(zel.FieldReadS());
                if (zel.FieldReadBlockBegin()) {
                    mStatistics->AddItem(name, zel.FieldReadI("Count", 0));
                    zel.FieldReadBlockEnd();
                }
                zel.FieldReadEnd();
            }
            zel.FieldReadBlockEnd();
        }
        zel.FieldReadEnd();
    }
    zel.FieldReadResetPosition();
    zel.ProjectCloseSection();
}

// ---------------------------------------------------------------------------------------
// Binary data

bool KZelReaderZel7Impl::TakeZeroFill(int64_t bytes)
{
    if (bytes <= 0)
        return true;
    if (bytes > mZeroFill)
        return false;
    mZeroFill -= bytes;
    return true;
}

bool KZelReaderZel7Impl::ReadBinaryData(KZelBinaryTarget& target)
{
    KZel& zel = *mZel;
    // Records the failure with both the engine and the reader, and returns false so that callers
    // can return it directly.
    const auto fail = [&](int engineError, int readerError) {
        zel.GetError().SetLastError(engineError, kDecodingError);
        mError.SetLastError(readerError, kDecodingError);
        return false;
    };
    // The declared size comes first and governs the rest: the target is prepared with it before
    // any chunk is read, and a negative one is refused.
    const int size = zel.FieldReadI();
    if (size < 0 || !target.Begin(size))
        return fail(KZel::eWriteError, KZelReader::eFileNotCreated);
    if (size > 0 && !zel.FieldReadBlockBegin())
        return fail(KZel::eFileCorrupted, KZelReader::eFileCorrupted);
    if (size == 0) {
        // An empty payload may still carry its (empty) block.
        if (zel.FieldReadBlockBegin())
            zel.FieldReadBlockEnd();
        return target.End(0);
    }
    int remaining = size;
    bool ok = true;
    // The payload may be split over several "BinaryData" fields, each holding several chunks.
    // Reading stops once the declared size is reached, even if chunks are left.
    const int fields = zel.FieldGetInstanceCount("BinaryData");
    for (int i = 0; i < fields && remaining > 0 && ok; ++i) {
        if (!zel.FieldReadBegin("BinaryData", i))
            break;
        for (int values = zel.FieldReadGetCount(); values > 0 && remaining > 0 && ok; --values) {
            int length = 0;
            const void* bytes = zel.FieldReadR(&length);
            if (!bytes) {
                ok = fail(KZel::eFileCorrupted, KZelReader::eFileCorrupted);
                break;
            }
            // Surplus bytes are cut off: with a size of 10 and two chunks of 6, the second gives
            // 4.
            if (length > remaining)
                length = remaining;
            if (length > 0 && !target.Append(bytes, length)) {
                ok = fail(KZel::eWriteError, KZelReader::eFileNotCreated);
                break;
            }
            remaining -= length;
        }
        // The breaks above leave only the inner loop, so the field and the block are closed on
        // failure as well.
        zel.FieldReadEnd();
    }
    zel.FieldReadBlockEnd();
    if (!ok)
        return false;
    // Bytes the chunks do not hold are made up only as far as the file could have held them.
    if (target.ZeroFills() && !TakeZeroFill(remaining))
        return fail(KZel::eWriteError, KZelReader::eFileNotCreated);
    // The target is told how many bytes were missing: a size of 10 with 6 read passes 4. For a
    // target that zero-fills, those 4 were charged to the budget beforehand.
    if (!target.End(remaining))
        return fail(KZel::eWriteError, KZelReader::eFileNotCreated);
    return true;
}

} // namespace zelsdk_2012_0
