#ifndef ZEL_MANAGER_KZELPLUGINEVENTS_H
#define ZEL_MANAGER_KZELPLUGINEVENTS_H

#include "object/kzelevents.h"

namespace zelsdk_2012_0 {

class KZelDocument;
class KZelObject;
class KZelUIWidgetDefinition;

/// The shape of the four events around reading and writing a document: each carries the
/// document, which it does not own. T names the event through its static ZelEventName.
template <typename T>
class KZelDocumentEvent : public kzelevents::KZelEvent<T>
{
public:
    explicit KZelDocumentEvent(KZelDocument* document) : mDocument(document) {}
    const char* GetEventName() const override { return T::ZelEventName(); }
    KZelDocument* GetDocument() const { return mDocument; }

private:
    KZelDocument* mDocument;
};

/// A document is about to be read from a native scene file.
class KZelEventPreImport : public KZelDocumentEvent<KZelEventPreImport>
{
public:
    using KZelDocumentEvent::KZelDocumentEvent;

private:
    friend class kzelevents::KZelEvent<KZelEventPreImport>;
    friend class KZelDocumentEvent<KZelEventPreImport>;
    static const char* ZelEventName() { return "KZelEventPreImport"; }
};

/// A document was read successfully from a native scene file.
class KZelEventPostImport : public KZelDocumentEvent<KZelEventPostImport>
{
public:
    using KZelDocumentEvent::KZelDocumentEvent;

private:
    friend class kzelevents::KZelEvent<KZelEventPostImport>;
    friend class KZelDocumentEvent<KZelEventPostImport>;
    static const char* ZelEventName() { return "KZelEventPostImport"; }
};

/// A document is about to be written to a native scene file.
class KZelEventPreExport : public KZelDocumentEvent<KZelEventPreExport>
{
public:
    using KZelDocumentEvent::KZelDocumentEvent;

private:
    friend class kzelevents::KZelEvent<KZelEventPreExport>;
    friend class KZelDocumentEvent<KZelEventPreExport>;
    static const char* ZelEventName() { return "KZelEventPreExport"; }
};

/// A document's write to a native scene file is over, whether it succeeded or not.
class KZelEventPostExport : public KZelDocumentEvent<KZelEventPostExport>
{
public:
    using KZelDocumentEvent::KZelDocumentEvent;

private:
    friend class kzelevents::KZelEvent<KZelEventPostExport>;
    friend class KZelDocumentEvent<KZelEventPostExport>;
    static const char* ZelEventName() { return "KZelEventPostExport"; }
};

/// A button widget of a UI definition was clicked for an object. Owns neither pointer.
class KZelEventButtonWidgetClick : public kzelevents::KZelEvent<KZelEventButtonWidgetClick>
{
public:
    KZelEventButtonWidgetClick(const KZelObject* object, const KZelUIWidgetDefinition* widget)
        : mObject(object), mWidgetDefinition(widget)
    {
    }
    const char* GetEventName() const override { return ZelEventName(); }
    const KZelObject* GetObject() const { return mObject; }
    const KZelUIWidgetDefinition* GetWidgetDefinition() const { return mWidgetDefinition; }

private:
    friend class kzelevents::KZelEvent<KZelEventButtonWidgetClick>;
    static const char* ZelEventName() { return "KZelEventButtonWidgetClick"; }

    const KZelObject* mObject;
    const KZelUIWidgetDefinition* mWidgetDefinition;
};

} // namespace zelsdk_2012_0

#endif
