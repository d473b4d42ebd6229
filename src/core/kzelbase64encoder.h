#ifndef ZEL_CORE_KZELBASE64ENCODER_H
#define ZEL_CORE_KZELBASE64ENCODER_H

#include "core/kstring.h"

namespace zelsdk_2012_0 {

// Base64 with the standard alphabet and "=" padding, no line breaks, no terminating zero.
// Answers: the characters or bytes produced, 0 for nothing to do, -1 for an error.

class KZelBase64Encoder
{
public:
    /// The output must hold at least 4 and at least (4 * size + 8) / 3 characters.
    int Encode(const void* data, int size, void* out, int outSize);
    int Encode(const void* data, int size, KString& out);
};

class KZelBase64Decoder
{
public:
    /// length must be a multiple of 4 and outSize at least length * 3 / 4. The whole text is
    /// checked before anything is written: a character outside the alphabet, or anything but
    /// "=" after the first "=", or more than two "=", answers -1.
    int Decode(const void* text, int length, void* out, int outSize);
    int Decode(const char* text, void* out, int outSize);
};

} // namespace zelsdk_2012_0

#endif
