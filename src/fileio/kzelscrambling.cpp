/*
 * XORs 16 bytes with a key and the previous result byte, and undoes it, so a change in one input
 * byte reaches the bytes after it.
 */
#include "fileio/kzelscrambling.h"

namespace zelsdk_2012_0 {
namespace scrambling {

void Chain(const unsigned char* in, const unsigned char* key, unsigned char* out)
{
    unsigned char previous = kChainStart;
    for (int i = 0; i < 16; ++i) {
        out[i] = static_cast<unsigned char>(in[i] ^ key[i] ^ previous);
        previous = out[i];
    }
}

void Unchain(const unsigned char* in, const unsigned char* key, unsigned char* out)
{
    unsigned char previous = kChainStart;
    for (int i = 0; i < 16; ++i) {
        // Kept aside because writing out[i] would destroy it when both buffers are one.
        const unsigned char stored = in[i];
        out[i] = static_cast<unsigned char>(stored ^ key[i] ^ previous);
        previous = stored;
    }
}

} // namespace scrambling
} // namespace zelsdk_2012_0
