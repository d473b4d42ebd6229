/*
 * Wraps nettle's Twofish behind an untyped context, which SetKey allocates at the first call and
 * keys again in place at later ones. Encrypt and Decrypt work on a single block and leave out
 * untouched while there is no context.
 */
#include "fileio/kzeltwofish.h"

#include "core/kzelmemoryallocator.h"

#include <nettle/twofish.h>

#include <cstring>

namespace zelsdk_2012_0 {

namespace {

twofish_ctx* Context(void* context) { return static_cast<twofish_ctx*>(context); }

} // namespace

KZelTwofish::KZelTwofish() : mContext(nullptr) {}

KZelTwofish::~KZelTwofish()
{
    if (!mContext)
        return;
    // The key schedule is the file's key in another form.
    std::memset(mContext, 0, sizeof(twofish_ctx));
    ZelSdkFree(mContext);
}

bool KZelTwofish::SetKey(const unsigned char* key)
{
    if (!key)
        return false;
    if (!mContext)
        mContext = ZelSdkMalloc(sizeof(twofish_ctx));
    if (!mContext)
        return false;
    twofish128_set_key(Context(mContext), key);
    return true;
}

void KZelTwofish::Encrypt(const unsigned char* in, unsigned char* out) const
{
    // nettle takes the destination before the source, the reverse of this method's order.
    if (mContext)
        twofish_encrypt(Context(mContext), TWOFISH_BLOCK_SIZE, out, in);
}

void KZelTwofish::Decrypt(const unsigned char* in, unsigned char* out) const
{
    if (mContext)
        twofish_decrypt(Context(mContext), TWOFISH_BLOCK_SIZE, out, in);
}

} // namespace zelsdk_2012_0
