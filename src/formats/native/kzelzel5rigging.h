#ifndef ZEL_FORMATS_NATIVE_KZELZEL5RIGGING_H
#define ZEL_FORMATS_NATIVE_KZELZEL5RIGGING_H
// Internal: not part of the interface.

namespace zelsdk_2012_0 {

class KZel;
class KZelCluster;
class KZelGeometry;
class KZelReaderZelImpl;

/// The "Link" fields of the open geometry section: one cluster each, all in the geometry's one
/// skin (made when it has none). Nothing when the "Link" option is off.
void KZel5ReadGeometryLinks(KZelReaderZelImpl& reader, KZelGeometry& geometry);
/// One "Link" field, open, into the cluster.
bool KZel5ReadLinkSection(KZel& zel, KZelCluster& cluster);
/// One "Link" field per cluster of the geometry's first skin, in cluster order.
void KZel5WriteGeometryLinks(KZel& zel, KZelGeometry& geometry);
/// The cluster's "Link" field; false, nothing written, for a cluster without a link.
bool KZel5WriteLinkSection(KZel& zel, KZelCluster& cluster);

} // namespace zelsdk_2012_0

#endif
