#include "assets/kzeluinode.h"

namespace zelsdk_2012_0 {

KZelUINode::~KZelUINode() { AdoptView(nullptr); }

void KZelUINode::AdoptView(KZelUIView* view)
{
    KZelUIView* former = mView;
    mView = view;
    if (former && former != view)
        former->Destroy();
}

KZelUIView::~KZelUIView() = default;

void KZelShowFunctor::operator()(KZelUINode& node) const
{
    if (KZelUIView* view = node.GetView())
        view->SetVisible(true);
}

void KZelHideFunctor::operator()(KZelUINode& node) const
{
    if (KZelUIView* view = node.GetView())
        view->SetVisible(false);
}

void KZelEnabledFunctor::operator()(KZelUINode& node) const
{
    if (KZelUIView* view = node.GetView())
        view->SetEnabled(true);
}

void KZelDisabledFunctor::operator()(KZelUINode& node) const
{
    if (KZelUIView* view = node.GetView())
        view->SetEnabled(false);
}

} // namespace zelsdk_2012_0
