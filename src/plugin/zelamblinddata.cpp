// Host data that has no SDK counterpart travels as the bytes the host object stores into the
// host's field stream, kept in a property of its SDK object.

#include "object/kzeldatatype.h"
#include "object/kzelobject.h"
#include "object/kzelproperty.h"
#include "plugin/host/kzelobject.h"
#include "plugin/zelam.h"

#include <climits>

namespace sdk = zelsdk_2012_0;

namespace {

// Below this many bytes an ASCII store is kept as text; anything longer goes as bytes.
constexpr size_t kTextLimit = 2048;

// Points at memory handed out by the stream; nothing here owns or frees it.
struct StoredBytes
{
    const void* mData = nullptr;
    size_t mSize = 0;
};

// The order is fixed: the partial project must be open while ZelStore writes into the bridge's
// stream, and closing it delivers the bytes. The form is what the caller asked for, so the
// reported isBinary is not read.
StoredBytes Store(IZelObject* bridge, IKStorable* storable, int kind, bool binary, bool embed)
{
    KZel& stream = bridge->GetZel();
    stream.PartialProjectCreate(binary, embed);
    storable->ZelStore(bridge, kind);
    StoredBytes bytes;
    bool isBinary = false;
    stream.PartialProjectClose(&bytes.mData, &bytes.mSize, &isBinary);
    return bytes;
}

} // namespace

// Does nothing when an argument or mStorable is missing. A text store that grows too long is
// repeated in binary, so ZelStore can run twice for one call and has to give the same content each
// time.
void ZelAM::WriteBlindData(IKStorable* storable, sdk::KZelObject* sdkObject, const char* propertyName, bool binary,
                           int kind)
{
    if (!storable || !sdkObject || !mStorable || !propertyName)
        return;
    const bool embed = mOptions.mEmbedMedia.Get();
    StoredBytes bytes = Store(mStorable, storable, kind, binary, embed);
    // 2047 bytes of text stay a string property; 2048 go to the blob below.
    if (!binary && bytes.mSize < kTextLimit) {
        sdk::KZelProperty property = sdk::KZelProperty::Create(sdkObject, sdk::DTString, propertyName, "", true);
        const sdk::KString text(static_cast<const char*>(bytes.mData), bytes.mSize);
        property.Set(&text, sdk::eZelTypeString);
        return;
    }
    // The text bytes cannot simply be put in the blob, because ReadBlindData opens every blob as
    // binary.
    if (!binary)
        bytes = Store(mStorable, storable, kind, true, embed);
    // A blob counts its bytes in an int.
    if (bytes.mSize > static_cast<size_t>(INT_MAX))
        return;
    sdk::KZelProperty property = sdk::KZelProperty::Create(sdkObject, sdk::DTBlob, propertyName, "", true);
    const sdk::zelBlob blob(bytes.mData, static_cast<int>(bytes.mSize));
    property.Set(&blob, sdk::eZelTypeBlob);
}

// The type of the property decides how it is read: a string as text, a blob as binary, mirroring
// the two outcomes of WriteBlindData. Any other type is ignored. The kind is not stored by
// WriteBlindData, so the caller has to supply it.
void ZelAM::ReadBlindData(IKStorable* storable, sdk::KZelObject* sdkObject, const char* propertyName, int kind)
{
    if (!storable || !sdkObject || !mStorable || !propertyName)
        return;
    const sdk::KZelProperty property = sdkObject->FindProperty(propertyName, true);
    if (!property.IsValid())
        return;
    KZel& stream = mStorable->GetZel();
    const sdk::EZelType type = property.GetPropertyDataType().GetType();
    if (type == sdk::eZelTypeString) {
        sdk::KString text;
        if (!property.Get(&text, sdk::eZelTypeString) || !stream.PartialProjectOpen(text.Buffer(), text.GetLen(), false))
            return;
    } else if (type == sdk::eZelTypeBlob) {
        sdk::zelBlob blob;
        if (!property.Get(&blob, sdk::eZelTypeBlob) ||
            !stream.PartialProjectOpen(blob.Access(), static_cast<size_t>(blob.Size()), true))
            return;
    } else {
        return;
    }
    // Reached only with an open stream, as each failed Get or open has returned before.
    storable->ZelRetrieve(mStorable, kind);
    stream.PartialProjectClose(nullptr, nullptr, nullptr);
}
