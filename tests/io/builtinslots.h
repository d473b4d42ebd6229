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

/// Empties every slot for its lifetime: the formats built so far fill theirs at load, and some
/// tests need the table as it is before any does.
class ScopedEmptySlots
{
    using Slots = zelsdk_2012_0::KZelBuiltInFormats;

public:
    ScopedEmptySlots() = default;
    ScopedEmptySlots(const ScopedEmptySlots&) = delete;
    ScopedEmptySlots& operator=(const ScopedEmptySlots&) = delete;

private:
    NativeReaderSlot mNativeReaders[3] = {{Slots::sReaderZel, nullptr}, {Slots::sReaderZel6, nullptr},
                                          {Slots::sReaderZel7, nullptr}};
    NativeWriterSlot mNativeWriters[2] = {{Slots::sWriterZel6, nullptr}, {Slots::sWriterZel7, nullptr}};
    ReaderSlot mReaders[12] = {{Slots::sReaderDxf, nullptr},           {Slots::sReaderObj, nullptr},
                               {Slots::sReader3DS, nullptr},           {Slots::sReaderCollada, nullptr},
                               {Slots::sReaderBiovision, nullptr},     {Slots::sReaderMotionAnalysisHtr, nullptr},
                               {Slots::sReaderMotionAnalysisTrc, nullptr}, {Slots::sReaderAcclaimAsf, nullptr},
                               {Slots::sReaderAcclaimAmc, nullptr},    {Slots::sReaderVicon, nullptr},
                               {Slots::sReaderAdaptiveOptics, nullptr}, {Slots::sReaderSuperfluo, nullptr}};
    WriterSlot mWriters[12] = {{Slots::sWriterDxf, nullptr},           {Slots::sWriterObj, nullptr},
                               {Slots::sWriterCollada, nullptr},       {Slots::sWriterBiovision, nullptr},
                               {Slots::sWriterMotionAnalysisHtr, nullptr}, {Slots::sWriterMotionAnalysisTrc, nullptr},
                               {Slots::sWriterAcclaimAsf, nullptr},    {Slots::sWriterAcclaimAmc, nullptr},
                               {Slots::sWriterVicon, nullptr},         {Slots::sWriterAdaptiveOptics, nullptr},
                               {Slots::sWriterSuperfluo, nullptr},     {Slots::sWriter3DS, nullptr}};
};

} // namespace zeltest

#endif
