#ifndef ZEL_ANIMATION_KZELANIMSTACK_H
#define ZEL_ANIMATION_KZELANIMSTACK_H

#include "core/ktime.h"
#include "manager/kzelobjectclass.h"
#include "object/kzelcollection.h"
#include "object/kzeltypedproperty.h"

#include <cstdint>

namespace zelsdk_2012_0 {

class KError;
class KZelAnimEvaluator;
class KZelTakeInfo;
class KZelThumbnail;

/// The animation of one take: a collection of layers (its source objects of the layer class,
/// in connection order, the first being the base layer), with a description, the span that
/// plays, the take's reference span and the take's thumbnail.
class KZelAnimStack : public KZelObjectClass<KZelAnimStack, KZelCollection>
{
public:
    /// Besides the object's own copy: the thumbnail pointer of another stack.
    KZelObject& Copy(const KZelObject& other) override;

    /// Not owned; null at first.
    KZelThumbnail* GetTakeThumbnail() const { return mTakeThumbnail; }
    void SetTakeThumbnail(KZelThumbnail* thumbnail) { mTakeThumbnail = thumbnail; }

    // "LocalStart" and "LocalStop", written with the equality rule.
    void SetLocalTimeSpan(const KTimeSpan& span);
    KTimeSpan GetLocalTimeSpan() const;
    // "ReferenceStart" and "ReferenceStop", the same way.
    void SetReferenceTimeSpan(const KTimeSpan& span);
    KTimeSpan GetReferenceTimeSpan() const;

    /// The description and both spans from the take's description, and its thumbnail; a
    /// null description clears the description and the spans and keeps the thumbnail.
    void Reset(const KZelTakeInfo* info);

    /// The most samples BakeLayers takes per curve.
    static constexpr int64_t kMaxBakeSamples = 1000000;
    /// Flattens the stack into its base layer. Every property animated on a layer above the
    /// base is sampled through the evaluator (whose context should be this stack) from start
    /// every period, up to the first sample at or after stop; the samples become the keys of
    /// one new curve node on the base layer, which replaces the property's curve nodes on
    /// every layer; then the other layers go and the evaluator's cache is dropped. A new
    /// start or stop makes the local span the base layer's animated interval. False, with
    /// nothing changed, for a stack of one layer, without a curve node animating a property,
    /// without an evaluator, or for a period not above 0 or more than kMaxBakeSamples samples.
    bool BakeLayers(KZelAnimEvaluator* evaluator, KTime start, KTime stop, KTime period);

protected:
    friend class KZelObjectClass<KZelAnimStack, KZelCollection>;
    KZelAnimStack(KZelSdkManager& manager, const char* name, KError* error = nullptr)
        : KZelObjectClass<KZelAnimStack, KZelCollection>(manager, name), mError(error)
    {
    }

    /// Creates the stack's properties; the defaults are written when forced or new.
    bool ConstructProperties(bool forceSet) override;
    virtual KZelAnimStack* GetAnimStack() { return this; }

private:
    KZelTypedProperty<KString> mDescription;
    KZelTypedProperty<KTime> mLocalStart;
    KZelTypedProperty<KTime> mLocalStop;
    KZelTypedProperty<KTime> mReferenceStart;
    KZelTypedProperty<KTime> mReferenceStop;
    KZelThumbnail* mTakeThumbnail = nullptr;
    /// Not owned; null when made through the manager.
    KError* mError;
};

} // namespace zelsdk_2012_0

#endif
