/*
 * Helpers that build matrices, move skin bindings and reach the channels of a curve node. The
 * three builders each set one part of a translation, rotation and scale triple and leave the
 * others neutral. The channel functions pass properties by value or reference and treat an invalid
 * one as a normal case.
 */
#include "scene/kzelconversionutils.h"

#include "animation/kzelanimcurvenode.h"
#include "geometry/kzelcluster.h"
#include "geometry/kzelgeometry.h"
#include "geometry/kzelskin.h"
#include "object/kzelproperty.h"
#include "scene/kzelnode.h"

namespace zelsdk_2012_0 {
namespace zelconversion {

KZelXMatrix Translation(const KZelVector4& v)
{
    KZelXMatrix matrix;
    // The scale has to be given as 1: a zero vector there would flatten the matrix.
    matrix.SetTRS(KZelVector4(v[0], v[1], v[2], 0.0), KZelVector4(), KZelVector4(1.0, 1.0, 1.0, 0.0));
    return matrix;
}

KZelXMatrix Scaling(const KZelVector4& v)
{
    KZelXMatrix matrix;
    matrix.SetTRS(KZelVector4(), KZelVector4(), KZelVector4(v[0], v[1], v[2], 0.0));
    return matrix;
}

KZelXMatrix Rotation(const KZelVector4& e)
{
    KZelXMatrix matrix;
    matrix.SetTRS(KZelVector4(), KZelVector4(e[0], e[1], e[2], 0.0), KZelVector4(1.0, 1.0, 1.0, 0.0));
    return matrix;
}

KZelXMatrix Affine(const KZelMatrix& matrix)
{
    KZelXMatrix affine;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column)
            affine.Double44()[row][column] = matrix.Get(row, column);
    }
    return affine;
}

void PremultiplyClusters(KZelNode& node, const KZelXMatrix& matrix)
{
    KZelGeometry* geometry = node.GetGeometry();
    // A node without geometry ends the loop at once through its condition.
    for (int s = 0; geometry && s < geometry->GetDeformerCount(KZelDeformer::eSkin); ++s) {
        KZelSkin* skin = static_cast<KZelSkin*>(geometry->GetDeformer(s, KZelDeformer::eSkin));
        for (int c = 0; skin && c < skin->GetClusterCount(); ++c) {
            KZelCluster* cluster = skin->GetCluster(c);
            if (!cluster)
                continue;
            KZelXMatrix held;
            // The three matrices take the same factor on the left, so for an invertible matrix M
            // the product inverse(link) * transform stays as it was: inverse(M * L) * (M * T) =
            // inverse(L) * T.
            cluster->SetTransformMatrix(matrix * cluster->GetTransformMatrix(held));
            cluster->SetTransformLinkMatrix(matrix * cluster->GetTransformLinkMatrix(held));
            cluster->SetTransformAssociateModelMatrix(matrix * cluster->GetTransformAssociateModelMatrix(held));
        }
    }
}

KZelProperty Channel(KZelAnimCurveNode& curveNode, unsigned int index)
{
    if (index >= curveNode.GetChannelsCount())
        return KZelProperty();
    // Channels are the children of "d": index 2 is the first child and then two siblings on.
    // Running out of siblings early gives an invalid property.
    KZelProperty channel = curveNode.FindProperty("d").GetChild();
    for (unsigned int i = 0; i < index && channel.IsValid(); ++i)
        channel = channel.GetSibling();
    return channel;
}

double ChannelValue(const KZelProperty& channel)
{
    double value = 0.0;
    // A failed read gives 0 too, whatever Get may have left in value.
    if (!channel.IsValid() || !channel.Get(&value, eZelTypeDouble))
        return 0.0;
    return value;
}

void SetChannelValue(KZelProperty& channel, double value)
{
    if (channel.IsValid())
        channel.Set(&value, eZelTypeDouble, false);
}

} // namespace zelconversion
} // namespace zelsdk_2012_0
