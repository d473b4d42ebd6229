#ifndef ZEL_SHADING_KZELPROCESSORXREFCOPY_H
#define ZEL_SHADING_KZELPROCESSORXREFCOPY_H

#include "core/kstring.h"
#include "manager/kzelobjectclass.h"
#include "object/kzelproperty.h"
#include "shading/kzelprocessor.h"

#include <map>
#include <string>

namespace zelsdk_2012_0 {

/// Copies the files that external references name.
class KZelProcessorXRefCopy : public KZelObjectClass<KZelProcessorXRefCopy, KZelProcessor>
{
public:
    /// Reverts the processor's property changes when it goes out of scope, however it is left.
    class KZelAutoRevertPropertyChanges
    {
    public:
        /// Null reverts nothing.
        explicit KZelAutoRevertPropertyChanges(KZelProcessorXRefCopy* processor) : mProcessor(processor) {}
        KZelAutoRevertPropertyChanges(const KZelAutoRevertPropertyChanges&) = default;
        KZelAutoRevertPropertyChanges& operator=(const KZelAutoRevertPropertyChanges&) = default;
        ~KZelAutoRevertPropertyChanges();

    private:
        KZelProcessorXRefCopy* mProcessor;
    };

    /// Sets every recorded property back to its former text: objects in address order, the
    /// properties of one object in name order. The record stays: a second call restores the
    /// same values again.
    void RevertPropertyChanges();

protected:
    friend class KZelObjectClass<KZelProcessorXRefCopy, KZelProcessor>;
    KZelProcessorXRefCopy(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelProcessorXRefCopy, KZelProcessor>(manager, name)
    {
    }

    /// Notes the property's value from before a rewrite. Only the first value recorded for a
    /// property name of an object is kept. False for a property without an object.
    bool RecordPropertyUpdate(const KZelProperty& property, const KString& formerValue);

private:
    struct PropertyUpdate
    {
        KZelProperty mProperty;
        KString mFormerValue;
    };
    std::map<KZelObject*, std::map<std::string, PropertyUpdate>> mUpdatedProperties;
};

} // namespace zelsdk_2012_0

#endif
