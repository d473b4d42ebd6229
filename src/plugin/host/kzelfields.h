#ifndef ZEL_PLUGIN_HOST_KZELFIELDS_H
#define ZEL_PLUGIN_HOST_KZELFIELDS_H
// Internal: not part of the interface.

#include "plugin/host/kstring.h"

#include <cstdint>
#include <memory>
#include <vector>

class KZel;

/// The host's named fields over the bytes of a field stream (KZel). A field is a name with a
/// list of values (texts, doubles, 64-bit integers), optionally followed by a block of nested
/// fields. Writing appends to the stream at once; reading takes the stream's remaining bytes
/// when made, and then asks for fields by name within the current block, each field once,
/// in order. A damaged tail ends the fields read so far; reads past the values give the
/// default.
class KZelFields
{
public:
    explicit KZelFields(KZel& zel);
    ~KZelFields();
    KZelFields(const KZelFields&) = delete;
    KZelFields& operator=(const KZelFields&) = delete;

    // Writing.
    void FieldWriteBegin(const char* name);
    void FieldWriteC(const char* value);
    void FieldWriteD(double value);
    void FieldWriteL(int64_t value);
    void FieldWriteBlockBegin();
    void FieldWriteBlockEnd();
    void FieldWriteEnd();
    /// A whole field of one value.
    void FieldWriteC(const char* name, const char* value);
    void FieldWriteD(const char* name, double value);
    void FieldWrite3D(const char* name, const double value[3]);

    // Reading.
    /// Opens the next unread field of the name in the current block; false when none is left.
    bool FieldReadBegin(const char* name);
    /// The next value of the open field; the default when there is none or it is of another kind.
    KString FieldReadC(const char* defaultValue = "");
    double FieldReadD(double defaultValue = 0.0);
    int64_t FieldReadL(int64_t defaultValue = 0);
    /// The values of the open field not yet read.
    int FieldReadValuesLeft() const;
    /// Enters the open field's block; false when it has none.
    bool FieldReadBlockBegin();
    void FieldReadBlockEnd();
    void FieldReadEnd();
    /// Whole fields of one value; the default when absent.
    KString FieldReadC(const char* name, const char* defaultValue);
    double FieldReadD(const char* name, double defaultValue);
    /// Up to count doubles of the field into values (the rest left as they are); the count read.
    int FieldReadDn(const char* name, double* values, int count);

    /// Nesting depth beyond which a read stream is cut.
    static constexpr int kMaxDepth = 64;

private:
    struct Field;
    struct Frame;
    bool Put(const void* data, size_t size);
    void PutText(const char* text);
    void Parse();
    /// The field whose block is open (the stream's top level when none is).
    Field* CurrentBlock();

    KZel& mZel;
    bool mParsed = false;
    std::unique_ptr<Field> mRoot;
    std::vector<Frame> mStack;
};

#endif
