#include "assets/kzelpreviewgenerator.h"

#include <cstdlib>
#include <cstring>

namespace zelsdk_2012_0 {

namespace {

// The run-time library's storage, not the allocation hooks: the thumbnail descriptor is
// built at load and freed at exit, and the hooks may be replaced in between.
char* CopyText(const char* text)
{
    if (!text)
        return nullptr;
    const size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(size));
    if (copy)
        std::memcpy(copy, text, size);
    return copy;
}

bool SameText(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

} // namespace

KZelPreviewDescriptor::KZelPreviewDescriptor(const char* semantic, const char* outputClassType)
    : mPreviewSemantic(CopyText(semantic)), mOutputClassType(CopyText(outputClassType))
{
}

KZelPreviewDescriptor::KZelPreviewDescriptor(const KZelPreviewDescriptor& other)
    : KZelPreviewDescriptor(other.mPreviewSemantic, other.mOutputClassType)
{
}

KZelPreviewDescriptor& KZelPreviewDescriptor::operator=(const KZelPreviewDescriptor& other)
{
    if (this == &other)
        return *this;
    std::free(mPreviewSemantic);
    std::free(mOutputClassType);
    mPreviewSemantic = CopyText(other.mPreviewSemantic);
    mOutputClassType = CopyText(other.mOutputClassType);
    return *this;
}

KZelPreviewDescriptor::~KZelPreviewDescriptor()
{
    std::free(mPreviewSemantic);
    std::free(mOutputClassType);
}

bool KZelPreviewDescriptor::operator==(const KZelPreviewDescriptor& other) const
{
    return SameText(mPreviewSemantic, other.mPreviewSemantic) && SameText(mOutputClassType, other.mOutputClassType);
}

KZelPreviewGeneratorFactory::~KZelPreviewGeneratorFactory() = default;

bool KZelPreviewGenerator::SpecificReleasePreview(const KZelObject*) { return true; }

bool KZelPreviewGenerator::SpecificDestroyPreview(KZelObject* preview)
{
    if (preview)
        preview->Destroy(false, false);
    return true;
}

} // namespace zelsdk_2012_0
