#ifndef ZEL_FORMATS_NATIVE_KZELBINARYTARGET_H
#define ZEL_FORMATS_NATIVE_KZELBINARYTARGET_H
// Internal: not part of the interface.

#include "core/kstring.h"
#include "object/zeltypes.h"

#include <cstdio>
#include <vector>

namespace zelsdk_2012_0 {

class KZel;

/// Where a version-7 reader puts the bytes of a payload stored as "BinaryData" chunks.
class KZelBinaryTarget
{
public:
    virtual ~KZelBinaryTarget() = default;
    /// Prepares for a payload of that many bytes.
    virtual bool Begin(int size) = 0;
    /// Takes the next chunk.
    virtual bool Append(const void* data, int length) = 0;
    /// The chunks are all in, and fell short of the size by that many bytes (0 or more).
    virtual bool End(int missing) = 0;
    /// Whether the bytes missing at the end take memory of their own.
    virtual bool ZeroFills() const { return false; }
};

/// The value of a blob property. Nothing is allocated from the announced size: the chunks
/// gather as they come, and a tail they leave unwritten is zero.
class KZelBinaryBlobTarget : public KZelBinaryTarget
{
public:
    /// False for a negative size.
    bool Begin(int size) override;
    /// False past the announced size.
    bool Append(const void* data, int length) override;
    /// False when the blob cannot be had.
    bool End(int missing) override;
    bool ZeroFills() const override { return true; }
    const zelBlob& GetBlob() const { return mBlob; }

private:
    int mSize = 0;
    std::vector<unsigned char> mBytes;
    zelBlob mBlob;
};

/// An embedded file extracted into a folder. The file is made the way the field engine
/// extracts media (KZel::CreateEmbeddedFile): only the plain name of the stored one counts,
/// nothing is overwritten or followed, a name taken goes to the next free "n/" folder.
class KZelBinaryFileTarget : public KZelBinaryTarget
{
public:
    KZelBinaryFileTarget(KZel& engine, const KString& folder, const KString& name);
    /// Closes the file; a file whose payload failed is removed by Discard first.
    ~KZelBinaryFileTarget() override;
    KZelBinaryFileTarget(const KZelBinaryFileTarget&) = delete;
    KZelBinaryFileTarget& operator=(const KZelBinaryFileTarget&) = delete;

    /// Makes the file; false when it cannot be made.
    bool Begin(int size) override;
    bool Append(const void* data, int length) override;
    /// Writes the file out.
    bool End(int missing) override;
    /// Removes the file this target made.
    void Discard();
    /// The path of the file made; empty before Begin or when it could not be made.
    const KString& GetPath() const { return mPath; }

private:
    void CloseFile();

    KZel& mEngine;
    KString mFolder;
    KString mName;
    KString mPath;
    std::FILE* mFile = nullptr;
};

} // namespace zelsdk_2012_0

#endif
