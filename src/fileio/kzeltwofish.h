#ifndef ZEL_FILEIO_KZELTWOFISH_H
#define ZEL_FILEIO_KZELTWOFISH_H
// Internal: not part of the interface.

namespace zelsdk_2012_0 {

/// The block cipher of encrypted scene files: Twofish with a 128-bit key, each 16-byte block
/// on its own. The only place that calls the cipher library.
class KZelTwofish
{
public:
    KZelTwofish();
    ~KZelTwofish();
    KZelTwofish(const KZelTwofish&) = delete;
    KZelTwofish& operator=(const KZelTwofish&) = delete;

    /// Keys the cipher with 16 bytes; false when the key schedule cannot be allocated.
    bool SetKey(const unsigned char* key);
    bool IsKeyed() const { return mContext != nullptr; }
    /// One block; in may be out. Nothing happens before a key was set.
    void Encrypt(const unsigned char* in, unsigned char* out) const;
    void Decrypt(const unsigned char* in, unsigned char* out) const;

private:
    void* mContext;
};

} // namespace zelsdk_2012_0

#endif
