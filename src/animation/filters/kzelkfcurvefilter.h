#ifndef ZEL_ANIMATION_FILTERS_KZELKFCURVEFILTER_H
#define ZEL_ANIMATION_FILTERS_KZELKFCURVEFILTER_H

#include "animation/filters/kfcurvefilter.h"
#include "core/kerror.h"
#include "core/ktime.h"
#include "core/kzelmemoryallocator.h"
#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"

#include <new>

namespace zelsdk_2012_0 {

class KFCurve;
class KFCurveNode;
class KZelAnimCurve;
class KZelAnimCurveNode;
class KZelAnimStack;

/// The base of the curve filters as SDK objects: a filter that the manager creates by class id, owns and releases
/// with Destroy. The base holds no filter and answers false, 0 or null throughout; each subclass wraps one
/// curve-engine filter and forwards to it, reaching a scene curve through the curve-engine curve behind it, so that
/// curves change in place. Parameters, span and last error all live in the wrapped filter.
class KZelKFCurveFilter : public KZelObjectClass<KZelKFCurveFilter, KZelObject>
{
public:
    /// The filter's display name; null here. (The object's own name stays KZelObject's.)
    virtual const char* GetName() const;
    virtual KTime& GetStartTime();
    virtual void SetStartTime(KTime& start);
    virtual KTime& GetStopTime();
    virtual void SetStopTime(KTime& stop);
    virtual int GetStartKey(KFCurve& curve) const;
    virtual int GetStartKey(KZelAnimCurve& curve) const;
    virtual int GetStopKey(KFCurve& curve) const;
    virtual int GetStopKey(KZelAnimCurve& curve) const;

    virtual bool NeedApply(KFCurve& curve);
    virtual bool NeedApply(KFCurve** curves, int count);
    virtual bool NeedApply(KFCurveNode& node, bool recursive = true);
    virtual bool NeedApply(KZelAnimCurve& curve);
    virtual bool NeedApply(KZelAnimCurve** curves, int count);
    virtual bool NeedApply(KZelAnimCurveNode& node);
    /// The curves that animate the object's properties in the stack's layers, handed to the array form all at once;
    /// false for a null object or stack.
    virtual bool NeedApply(KZelObject* object, KZelAnimStack* stack);
    /// Every curve of the stack's layers, handed to the array form; false for a null stack.
    virtual bool NeedApply(KZelAnimStack* stack);
    virtual bool Apply(KFCurve& curve);
    virtual bool Apply(KFCurve** curves, int count);
    virtual bool Apply(KFCurveNode& node, bool recursive = true);
    virtual bool Apply(KZelAnimCurve& curve);
    virtual bool Apply(KZelAnimCurve** curves, int count);
    virtual bool Apply(KZelAnimCurveNode& node);
    virtual bool Apply(KZelObject* object, KZelAnimStack* stack);
    virtual bool Apply(KZelAnimStack* stack);
    virtual void Reset();

    /// The wrapped filter's error; null, -1 and null here.
    virtual KError* GetError();
    virtual int GetLastErrorID() const;
    virtual const char* GetLastErrorString() const;

protected:
    friend class KZelObjectClass<KZelKFCurveFilter, KZelObject>;
    KZelKFCurveFilter(KZelSdkManager& manager, const char* name);

    /// The curve-engine curves behind the non-null scene curves, in order; outCount receives how many. Nothing, and
    /// outCount untouched, for a null input or output.
    void GetKFCurvesFromAnimCurve(KZelAnimCurve** curves, int count, KFCurve** out, int& outCount);

    // The forwarding that every subclass shares, on its wrapped filter (null: the base's answers).
    enum class Form
    {
        eNeed,
        eApply
    };
    static bool ForwardCurve(KFCurveFilter* filter, KZelAnimCurve& curve, Form form);
    bool ForwardArray(KFCurveFilter* filter, KZelAnimCurve** curves, int count, Form form);
    static bool ForwardNode(KFCurveFilter* filter, KZelAnimCurveNode& node, Form form);
    /// The first (start) or last key of the span on the curve-engine curve; 0 without one.
    static int ForwardKey(const KFCurveFilter* filter, KZelAnimCurve& curve, bool start);

private:
    template <typename Fill>
    static bool Gathered(KZelKFCurveFilter& filter, Form form, Fill fill);

    KTime mTime;
};

/// A filter object wrapping a Filter it owns: created with the filter's defaults (none when its memory cannot be
/// had, and the object then answers as the base does), released by Destruct.
template <typename T, typename Filter>
class KZelKFCurveFilterOf : public KZelObjectClass<T, KZelKFCurveFilter>
{
    typedef KZelObjectClass<T, KZelKFCurveFilter> Base;
    typedef KZelKFCurveFilter::Form Form;

public:
    using KZelKFCurveFilter::Apply;
    using KZelKFCurveFilter::NeedApply;

    const char* GetName() const override { return mFilter ? mFilter->GetName() : nullptr; }
    KTime& GetStartTime() override { return mFilter ? mFilter->GetStartTime() : Base::GetStartTime(); }
    void SetStartTime(KTime& start) override
    {
        if (mFilter)
            mFilter->SetStartTime(start);
    }
    KTime& GetStopTime() override { return mFilter ? mFilter->GetStopTime() : Base::GetStopTime(); }
    void SetStopTime(KTime& stop) override
    {
        if (mFilter)
            mFilter->SetStopTime(stop);
    }
    int GetStartKey(KZelAnimCurve& curve) const override { return this->ForwardKey(mFilter, curve, true); }
    int GetStopKey(KZelAnimCurve& curve) const override { return this->ForwardKey(mFilter, curve, false); }
    using Base::GetStartKey;
    using Base::GetStopKey;

    bool NeedApply(KZelAnimCurve& curve) override { return this->ForwardCurve(mFilter, curve, Form::eNeed); }
    bool NeedApply(KZelAnimCurve** curves, int count) override
    {
        return this->ForwardArray(mFilter, curves, count, Form::eNeed);
    }
    bool NeedApply(KZelAnimCurveNode& node) override { return this->ForwardNode(mFilter, node, Form::eNeed); }
    bool Apply(KZelAnimCurve& curve) override { return this->ForwardCurve(mFilter, curve, Form::eApply); }
    bool Apply(KZelAnimCurve** curves, int count) override
    {
        return this->ForwardArray(mFilter, curves, count, Form::eApply);
    }
    bool Apply(KZelAnimCurveNode& node) override { return this->ForwardNode(mFilter, node, Form::eApply); }
    void Reset() override
    {
        if (mFilter)
            mFilter->Reset();
    }

    KError* GetError() override { return mFilter ? &mFilter->GetError() : nullptr; }
    int GetLastErrorID() const override { return mFilter ? mFilter->GetLastErrorID() : -1; }
    const char* GetLastErrorString() const override { return mFilter ? mFilter->GetLastErrorString() : nullptr; }

protected:
    KZelKFCurveFilterOf(KZelSdkManager& manager, const char* name) : Base(manager, name)
    {
        void* block = ZelSdkMalloc(sizeof(Filter));
        mFilter = block ? new (block) Filter() : nullptr;
    }
    ~KZelKFCurveFilterOf() override { Release(); }

    void Destruct(bool recursive, bool dependents) override
    {
        Release();
        Base::Destruct(recursive, dependents);
    }

    Filter* mFilter;

private:
    void Release()
    {
        if (!mFilter)
            return;
        mFilter->~Filter();
        ZelSdkFree(mFilter);
        mFilter = nullptr;
    }
};

} // namespace zelsdk_2012_0

#endif
