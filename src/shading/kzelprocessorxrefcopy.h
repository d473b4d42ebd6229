#ifndef ZEL_SHADING_KZELPROCESSORXREFCOPY_H
#define ZEL_SHADING_KZELPROCESSORXREFCOPY_H

#include "core/kredblacktree.h"
#include "core/kstring.h"
#include "manager/kzelobjectclass.h"
#include "object/kzelproperty.h"
#include "object/kzeltypedproperty.h"
#include "shading/kzelprocessor.h"

namespace zelsdk_2012_0 {

/// Gathers the files that an object's external references (properties of the data type
/// DTXRefUrl, one URL or several separated by "|") name into one output folder, and rewrites
/// the references to name the copies relative to it. Rewrites can be recorded and reverted.
class KZelProcessorXRefCopy : public KZelObjectClass<KZelProcessorXRefCopy, KZelProcessor>
{
public:
    /// One rewritten property with its text from before the first rewrite.
    class KZelPropertyUpdate
    {
    public:
        KZelPropertyUpdate(const KZelProperty& property, const KString& formerValue)
            : mProperty(property), mFormerValue(formerValue)
        {
        }

        KZelProperty mProperty;
        KString mFormerValue;

        /// By short name, bytes as unsigned characters: two properties of one object with the
        /// same short name count as one.
        friend bool operator<(const KZelPropertyUpdate& left, const KZelPropertyUpdate& right);
    };

    /// The updates of each object, objects by address.
    typedef KSet2<KZelPropertyUpdate> KZelPropertyUpdateSet;
    typedef KMap<KZelObject*, KZelPropertyUpdateSet> KZelUpdatedPropertiesMap;

    /// Told of every URL that resolves to nothing. The processor never owns it.
    class KZelMissingUrlHandler
    {
    public:
        KZelMissingUrlHandler() = default;
        KZelMissingUrlHandler(const KZelMissingUrlHandler&) {}
        KZelMissingUrlHandler& operator=(const KZelMissingUrlHandler&) { return *this; }
        virtual ~KZelMissingUrlHandler() = default;
        virtual void MissingUrl(KString& url, KZelProperty& property) = 0;
    };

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

    /// The folder that receives the copies; every copy stays inside it.
    KZelTypedProperty<KString> OutputDirectory;
    /// Rewrite each processed property (default true).
    KZelTypedProperty<bool> UpdateProperties;
    /// Record each rewrite, while UpdateProperties holds (default false).
    KZelTypedProperty<bool> TrackUpdatedProperties;
    /// Copy even over an identical file of the same time and size (default true).
    KZelTypedProperty<bool> ForceCopy;
    /// Give each copy its source's modification time (default true).
    KZelTypedProperty<bool> CopyFileTimes;

    /// Set by the caller; it must outlive every processing call made while it is set.
    KZelMissingUrlHandler* mMissingUrlHandler = nullptr;

    /// The record of rewrites, which only the caller empties.
    KZelUpdatedPropertiesMap& GetUpdatedProperties() { return mUpdatedProperties; }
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

    bool ConstructProperties(bool forceSet) override;
    /// Makes the output folder (its last level) when missing; false when it cannot be had.
    bool internal_ProcessCollectionBegin(KZelCollection* collection) override;
    bool internal_ProcessCollectionEnd(KZelCollection* collection) override;
    /// Processes every property of the object that ValidPropertyForXRefCopy accepts.
    bool internal_ProcessObject(KZelObject* object) override;
    /// A DTXRefUrl property with a text.
    virtual bool ValidPropertyForXRefCopy(KZelObject* object, KZelProperty& property) const;

    /// Whether to copy source over target: with ForceCopy, when no file is at the target, or
    /// when their modification times or sizes differ.
    bool ShouldCopyFile(const KString& target, const KString& source) const;
    /// Copies each file the property names that resolves, and rewrites the property: a
    /// relative URL stays as it is, an absolute one becomes its file name. Always true.
    bool ProcessPathProperty(KZelProperty& property);
    /// Notes the property's value from before a rewrite. Only the first value recorded for a
    /// property name of an object is kept. False for a property without an object.
    bool RecordPropertyUpdate(const KZelProperty& property, const KString& formerValue);

private:
    /// Copies one resolved source to the target inside the output folder; false when the copy
    /// was due and failed.
    bool CopyOne(const KString& target, const KString& source) const;
    void LogError(const char* text, const KZelProperty& property, const char* first, const char* firstValue,
                  const char* second, const char* secondValue) const;

    KZelUpdatedPropertiesMap mUpdatedProperties;
};

} // namespace zelsdk_2012_0

#endif
