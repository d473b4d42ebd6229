/*
 * Ties a cluster's life to its skin link: the link refers to the cluster by handle, destroys it
 * when another takes its place, and destroys the current one when the link itself ends.
 */
#include "plugin/host/kskin.h"

int KDeformerSkin::ClassId = kClassIdDeformerSkin;
const KClassDefinition KDeformerSkin::ClassDefinition(KDeformerSkin::ClassId, "KDeformerSkin",
                                                      &KDeformer::ClassDefinition, nullptr, sizeof(KDeformerSkin));
int KCluster::ClassId = kClassIdCluster;
const KClassDefinition KCluster::ClassDefinition(KCluster::ClassId, "KCluster", &KObject::ClassDefinition, nullptr,
                                                 sizeof(KCluster));
int KClusterLink::ClassId = kClassIdClusterLink;
const KClassDefinition KClusterLink::ClassDefinition(KClusterLink::ClassId, "KClusterLink",
                                                     &KSubDeformer::ClassDefinition, nullptr, sizeof(KClusterLink));

KClusterLink::~KClusterLink()
{
    if (KCluster* cluster = GetCluster())
        cluster->Destroy();
}

void KClusterLink::SetCluster(KCluster* cluster)
{
    KCluster* old = GetCluster();
    // Setting the same cluster again must stop here, or the code below would destroy it and then
    // ask the destroyed object for its handle.
    if (old == cluster)
        return;
    if (old)
        old->Destroy();
    // Null leaves the link without a cluster, the old one being destroyed already.
    mCluster = cluster ? cluster->GetPlugHdl() : HdlKPlug();
}
