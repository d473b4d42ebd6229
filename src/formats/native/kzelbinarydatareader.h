#ifndef ZEL_FORMATS_NATIVE_KZELBINARYDATAREADER_H
#define ZEL_FORMATS_NATIVE_KZELBINARYDATAREADER_H
// Internal: not part of the interface.

#include "object/zeltypes.h"

#include <vector>

namespace zelsdk_2012_0 {

class KZelFile;
class KZelProperty;

/// A source of bytes that a native writer stores as "BinaryData" chunks.
class KZelBinaryDataReader
{
public:
    virtual ~KZelBinaryDataReader() = default;
    /// The number of bytes.
    virtual int GetSize() const = 0;
    /// The next chunk of at most maxChunk bytes; a null data pointer starts from the first
    /// byte again. False, with nothing handed out, once every byte was handed out; otherwise
    /// whether the chunk holds a byte.
    virtual bool GetNextChunk(const void*& data, int& size, int maxChunk) = 0;
};

/// The bytes of a blob property's value, shared with the property when the reader is made.
class KZelBinaryBlobReader : public KZelBinaryDataReader
{
public:
    /// An invalid property or one of another type gives no bytes.
    explicit KZelBinaryBlobReader(const KZelProperty& property);
    int GetSize() const override;
    bool GetNextChunk(const void*& data, int& size, int maxChunk) override;

private:
    zelBlob mBlob;
    int mHandedOut = 0;
};

/// The bytes of a file that its user opened for reading, read through a buffer of 512 KB.
class KZelBinaryFileReader : public KZelBinaryDataReader
{
public:
    /// Measures the file from its start, leaving its position as it was. A file larger than
    /// an int can count gives no bytes and answers TooLarge.
    explicit KZelBinaryFileReader(KZelFile& file);
    int GetSize() const override;
    bool GetNextChunk(const void*& data, int& size, int maxChunk) override;
    bool TooLarge() const { return mTooLarge; }

    static constexpr int kBufferSize = 0x80000;

private:
    KZelFile& mFile;
    int mSize = 0;
    bool mTooLarge = false;
    int mHandedOut = 0;
    /// The buffer's bytes, of which mUsed were handed out.
    std::vector<char> mBuffer;
    size_t mFill = 0;
    size_t mUsed = 0;
};

} // namespace zelsdk_2012_0

#endif
