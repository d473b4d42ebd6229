/*
 * Implements the two kinds of buffered sample; each answers the question meant for the other kind
 * with null, 0.0 or a zero count.
 */
#include "components/vqCache/vqcachedata.h"

namespace zelsdk_2012_0 {

vqCacheData::~vqCacheData() = default;
int vqCacheData::GetCount() const { return 0; }

void* vqNumericCacheData::GetPointer() const { return nullptr; }
double vqNumericCacheData::GetNumber() const { return mValue; }

void* vqPtrCacheData::GetPointer() const { return mData; }
double vqPtrCacheData::GetNumber() const { return 0.0; }
int vqPtrCacheData::GetCount() const { return mCount; }

} // namespace zelsdk_2012_0
