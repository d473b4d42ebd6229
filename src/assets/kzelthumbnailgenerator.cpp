#include "assets/kzelthumbnailgenerator.h"

namespace zelsdk_2012_0 {

const KZelPreviewDescriptor KZelThumbnailGeneratorFactory::smThumbnailPreview("ThumbnailPreview", "KZelImage");

KZelThumbnailGeneratorFactory::~KZelThumbnailGeneratorFactory() = default;

} // namespace zelsdk_2012_0
