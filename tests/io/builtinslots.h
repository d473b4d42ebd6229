#ifndef ZEL_TESTS_IO_BUILTINSLOTS_H
#define ZEL_TESTS_IO_BUILTINSLOTS_H

// Test doubles in the built-in formats' factory slots, which the formats' own code fills.

#include "io/kzelbuiltinformats.h"

namespace zeltest {

/// Puts a factory into a slot for its lifetime, and the slot's old content back after.
template <typename Factory>
class ScopedSlot
{
public:
    ScopedSlot(Factory& slot, Factory factory) : mSlot(slot), mOld(slot) { slot = factory; }
    ~ScopedSlot() { mSlot = mOld; }
    ScopedSlot(const ScopedSlot&) = delete;
    ScopedSlot& operator=(const ScopedSlot&) = delete;

private:
    Factory& mSlot;
    Factory mOld;
};

using NativeReaderSlot = ScopedSlot<zelsdk_2012_0::KZelBuiltInFormats::NativeReaderFactory>;
using NativeWriterSlot = ScopedSlot<zelsdk_2012_0::KZelBuiltInFormats::NativeWriterFactory>;
using ReaderSlot = ScopedSlot<zelsdk_2012_0::KZelBuiltInFormats::ReaderFactory>;
using WriterSlot = ScopedSlot<zelsdk_2012_0::KZelBuiltInFormats::WriterFactory>;

} // namespace zeltest

#endif
