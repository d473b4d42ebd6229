// The record reader: a cursor over the parsed fields of the open section.

#include "fileio/kchainedfile.h"
#include "fileio/kzel.h"
#include "fileio/kzelfield.h"
#include "fileio/kzelfieldlist.h"
#include "fileio/kzelimpl.h"

namespace zelsdk_2012_0 {

namespace {

// Takes the value at the instance's value cursor and moves the cursor on, also past the end.
template <class R, class Get>
R NextValue(KZelFieldInstance* instance, R empty, Get get)
{
    // Without a current instance the fallback is returned and no cursor moves.
    if (!instance)
        return empty;
    // The index is taken before the cursor moves, so get works on the value the cursor stood on:
    // with the cursor at 2, value 2 is read and the next read starts at 3.
    const int index = instance->GetCurrentValue();
    instance->IncCurrentValue();
    return get(*instance, index);
}

// A named read: the field's instance at its read cursor, then the cursor moves on.
template <class R, class Read>
R Named(KZel& engine, const char* name, R defaultValue, Read read)
{
    // The default stands in for a field that cannot be begun. Once the field has begun, whatever
    // read() yields is returned, even for a record that holds no values.
    if (!engine.FieldReadBegin(name))
        return defaultValue;
    // The value has to be taken before FieldReadEnd, which moves the field to its next instance;
    // read() would otherwise work on the wrong record.
    const R value = read();
    engine.FieldReadEnd();
    return value;
}

// Fills values by calling read() once per element, so each element moves the value cursor by one.
// A null array reads nothing and leaves the cursor where it was.
template <class T, class Read>
void ReadSeveral(T* values, unsigned int count, Read read)
{
    if (!values)
        return;
    for (unsigned int i = 0; i < count; ++i)
        values[i] = read();
}

// The array form of Named. When the field cannot be begun the defaults are copied element by
// element; with null defaults the caller's array keeps what it held.
template <class T, class Read>
void NamedSeveral(KZel& engine, const char* name, T* values, const T* defaults, unsigned int count, Read read)
{
    if (!engine.FieldReadBegin(name)) {
        if (values && defaults)
            for (unsigned int i = 0; i < count; ++i)
                values[i] = defaults[i];
        return;
    }
    // With a null array this step does nothing, yet the field still moves to its next instance
    // below, so the record counts as read.
    ReadSeveral(values, count, read);
    engine.FieldReadEnd();
}

} // namespace

// Cursor.

KZelFieldInstance* KZel::CurrentInstance() const
{
    // Looked up afresh on each call: unnamed reads follow whichever field and instance are current
    // at that moment. A non-null result also proves that mImpl and the field list exist, which
    // callers rely on.
    if (!mImpl || !mImpl->mCurrentFieldList)
        return nullptr;
    KZelField* field = mImpl->mCurrentFieldList->GetCurrentField();
    return field ? field->GetReadCurrent() : nullptr;
}

// Counts distinct names, not records: three records of one name are one field with three
// instances.
int KZel::FieldGetCount() const
{
    return (mImpl && mImpl->mCurrentFieldList) ? mImpl->mCurrentFieldList->GetFieldCount() : 0;
}

// An index outside the fields gives an empty text rather than null, so the result can be compared
// without a check.
const char* KZel::FieldGetName(int index) const
{
    const char* name = (mImpl && mImpl->mCurrentFieldList) ? mImpl->mCurrentFieldList->GetFieldName(index) : nullptr;
    return name ? name : "";
}

// Looks the field up without making it current, so it can be called between the reads of another
// field.
int KZel::FieldGetInstanceCount(const char* name) const
{
    if (!mImpl || !mImpl->mCurrentFieldList)
        return 0;
    const KZelField* field = mImpl->mCurrentFieldList->FindField(name);
    return field ? field->GetInstanceCount() : 0;
}

// Makes the field current; atCursor begins the instance at its read cursor, else the given one.
bool KZel::BeginInstance(KZelField* field, int fieldIndex, int instance, bool atCursor)
{
    // An absent field leaves the current field as it was: after a failed begin, unnamed reads
    // still go to the field begun earlier. Callers must test the result before they read.
    if (!field)
        return false;
    // Set before the instance is checked, so a begin that fails on its instance number has already
    // switched the current field.
    mImpl->mCurrentFieldList->SetCurrentField(fieldIndex);
    if (!atCursor) {
        if (instance < 0 || instance >= field->GetInstanceCount())
            return false;
        // The read cursor itself moves here. After instance 2 is begun this way, FieldReadEnd
        // leaves the cursor after it, and a later begin by name alone goes on from there.
        field->SetReadCurrent(instance);
    }
    KZelFieldInstance* current = field->GetReadCurrent();
    if (!current)
        return false;
    // Puts the value cursor back to the first value, so that beginning the same instance again
    // does not go on where the earlier reads stopped.
    current->InitCurrentValue();
    return true;
}

// Begins the next unread instance of the name. A loop of begin, reads and FieldReadEnd therefore
// walks through repeated records of one name, until no instance is left and the result is false.
bool KZel::FieldReadBegin(const char* name)
{
    if (!mImpl || !mImpl->mCurrentFieldList)
        return false;
    int index = -1;
    KZelField* field = mImpl->mCurrentFieldList->FindField(name, &index);
    return BeginInstance(field, index, 0, true);
}

// Begins a chosen instance, whatever the read cursor says; a number outside 0 to the instance
// count less one is refused.
bool KZel::FieldReadBegin(const char* name, int instance)
{
    if (!mImpl || !mImpl->mCurrentFieldList)
        return false;
    int index = -1;
    KZelField* field = mImpl->mCurrentFieldList->FindField(name, &index);
    return BeginInstance(field, index, instance, false);
}

// The index is a place in the list's name order, as FieldGetName takes it, not the position of a
// record in the file.
bool KZel::FieldReadBegin(int fieldIndex, int instance)
{
    if (!mImpl || !mImpl->mCurrentFieldList)
        return false;
    return BeginInstance(mImpl->mCurrentFieldList->GetField(fieldIndex), fieldIndex, instance, false);
}

void KZel::FieldReadEnd()
{
    if (!mImpl || !mImpl->mCurrentFieldList)
        return;
    // Moves the field that is current now, not one remembered from the begin. A nested block must
    // be closed first, or the step is taken in the block's list instead of the parent's.
    KZelField* field = mImpl->mCurrentFieldList->GetCurrentField();
    if (field)
        field->IncReadCurrent();
}

bool KZel::FieldReadIsBlock()
{
    const KZelFieldInstance* instance = CurrentInstance();
    // Position 0 means that the record has no nested block.
    return instance && instance->GetExtensionPosition() != 0;
}

// Opens the nested block of the current record: a child list is made at the block's position,
// becomes the current list and is parsed. From then on field lookups see the block's fields until
// FieldReadBlockEnd.
bool KZel::FieldReadBlockBegin()
{
    const KZelFieldInstance* instance = CurrentInstance();
    if (!instance || instance->GetExtensionPosition() == 0)
        return false;
    KZelImpl& d = *mImpl;
    KZelFieldList* parent = d.mCurrentFieldList;
    // Null when the nesting is too deep or memory runs out; both cases end in the same error as a
    // block that does not parse.
    KZelFieldList* child = parent->CreateChildFieldList(instance->GetExtensionPosition());
    if (child) {
        d.mCurrentFieldList = child;
        if (child->Parse())
            return true;
    }
    d.mError.SetLastErrorID(eFileCorrupted);
    // The parent becomes current again before its child is closed, so mCurrentFieldList does not
    // point at a closed list. The parent's cursors have not moved, and the caller can still end
    // the record.
    d.mCurrentFieldList = parent;
    parent->DeleteChildFieldList();
    return false;
}

// Returns to the enclosing list. The record that held the block stays current there, so
// FieldReadEnd must still follow to move past it.
void KZel::FieldReadBlockEnd()
{
    if (!mImpl || !mImpl->mCurrentFieldList)
        return;
    KZelFieldList* parent = mImpl->mCurrentFieldList->GetParentFieldList();
    // The section's own list has no parent: a call without an open block changes nothing.
    if (!parent)
        return;
    mImpl->mCurrentFieldList = parent;
    parent->DeleteChildFieldList();
}

void KZel::FieldReadResetPosition()
{
    // Rewinds the list that is current now; the lists that enclose an open block keep their
    // cursors.
    if (mImpl && mImpl->mCurrentFieldList)
        mImpl->mCurrentFieldList->ResetPosition();
}

int KZel::FieldReadGetCount() const
{
    const KZelFieldInstance* instance = CurrentInstance();
    return instance ? instance->GetValueCount() : 0;
}

// Counts from the value cursor: after two reads of a record with five values, 3 remain.
int KZel::FieldReadGetRemain() const
{
    const KZelFieldInstance* instance = CurrentInstance();
    return instance ? instance->GetValueCount() - instance->GetCurrentValue() : 0;
}

// Looks at the type code of the next value without moving the cursor, so a caller can choose the
// matching read. 'S' is the answer when no instance is current.
char KZel::FieldReadGetType() const
{
    const KZelFieldInstance* instance = CurrentInstance();
    return instance ? instance->GetValueType(instance->GetCurrentValue()) : 'S';
}

// Unnamed reads.

char KZel::FieldReadCH()
{
    const bool swap = mImpl && mImpl->mByteSwap;
    return NextValue<char>(CurrentInstance(), 0, [&](KZelFieldInstance& v, int i) { return v.GetValueCH(i, swap); });
}

const char* KZel::FieldReadC()
{
    const bool swap = mImpl && mImpl->mByteSwap;
    return NextValue<const char*>(CurrentInstance(), "",
                                  [&](KZelFieldInstance& v, int i) { return v.GetValueC(i, swap); });
}

const char* KZel::FieldReadS() { return FieldReadC(); }

// Goes through the integer read: a value other than zero is true.
bool KZel::FieldReadB() { return FieldReadI() != 0; }

signed char KZel::FieldReadByte()
{
    const bool swap = mImpl && mImpl->mByteSwap;
    return NextValue<signed char>(CurrentInstance(), 0,
                                  [&](KZelFieldInstance& v, int i) { return v.GetValueByte(i, swap); });
}

// Reuses the signed read and keeps its bits: -1 comes back as 255.
unsigned char KZel::FieldReadUByte() { return static_cast<unsigned char>(FieldReadByte()); }

short KZel::FieldReadShort()
{
    const bool swap = mImpl && mImpl->mByteSwap;
    return NextValue<short>(CurrentInstance(), 0,
                            [&](KZelFieldInstance& v, int i) { return v.GetValueShort(i, swap); });
}

unsigned short KZel::FieldReadUShort()
{
    const bool swap = mImpl && mImpl->mByteSwap;
    return NextValue<unsigned short>(CurrentInstance(), 0,
                                     [&](KZelFieldInstance& v, int i) { return v.GetValueUShort(i, swap); });
}

// Shares the unsigned read; the conversion keeps the 32 bits, so 4294967295 comes back as -1.
int KZel::FieldReadI() { return static_cast<int>(FieldReadUI()); }

unsigned int KZel::FieldReadUI()
{
    const bool swap = mImpl && mImpl->mByteSwap;
    return NextValue<unsigned int>(CurrentInstance(), 0u,
                                   [&](KZelFieldInstance& v, int i) { return v.GetValueUI(i, swap); });
}

int64_t KZel::FieldReadLL()
{
    const bool swap = mImpl && mImpl->mByteSwap;
    return NextValue<int64_t>(CurrentInstance(), 0,
                              [&](KZelFieldInstance& v, int i) { return v.GetValueLL(i, swap); });
}

uint64_t KZel::FieldReadULL()
{
    const bool swap = mImpl && mImpl->mByteSwap;
    return NextValue<uint64_t>(CurrentInstance(), 0,
                               [&](KZelFieldInstance& v, int i) { return v.GetValueULL(i, swap); });
}

float KZel::FieldReadF()
{
    const bool swap = mImpl && mImpl->mByteSwap;
    return NextValue<float>(CurrentInstance(), 0.0f,
                            [&](KZelFieldInstance& v, int i) { return v.GetValueF(i, swap); });
}

double KZel::FieldReadD()
{
    const bool swap = mImpl && mImpl->mByteSwap;
    return NextValue<double>(CurrentInstance(), 0.0,
                             [&](KZelFieldInstance& v, int i) { return v.GetValueD(i, swap); });
}

void KZel::FieldReadFn(float* values, unsigned int count)
{
    ReadSeveral(values, count, [this] { return FieldReadF(); });
}

void KZel::FieldRead3F(float* values) { FieldReadFn(values, 3); }
void KZel::FieldRead4F(float* values) { FieldReadFn(values, 4); }

void KZel::FieldReadDn(double* values, unsigned int count)
{
    ReadSeveral(values, count, [this] { return FieldReadD(); });
}

void KZel::FieldRead3D(double* values) { FieldReadDn(values, 3); }
void KZel::FieldRead4D(double* values) { FieldReadDn(values, 4); }

// Binary times say their form by their type code; ASCII times follow the section's version.
KTime KZel::ReadTime(KZelFieldInstance* instance, int index)
{
    // mImpl is used without a check because NextValue calls this with an instance, and
    // CurrentInstance gives none without mImpl.
    const bool swap = mImpl->mByteSwap;
    // Type code 'L' marks a binary time in ticks; with another code the value is taken as seconds
    // in a double.
    const bool ticks = instance->IsBinary() ? instance->GetValueType(index) == 'L'
                                            : KZelTimesAsTicks(mImpl->mCurrentSection, mImpl->mSectionVersions);
    if (ticks)
        return KTime(instance->GetValueLL(index, swap));
    KTime time;
    time.SetSecondDouble(instance->GetValueD(index, swap));
    return time;
}

KTime KZel::FieldReadT()
{
    return NextValue<KTime>(CurrentInstance(), KTime(), [this](KZelFieldInstance& v, int i) { return ReadTime(&v, i); });
}

KTimeSpan KZel::FieldReadTS()
{
    // Two statements fix the order, start before stop. As arguments of one call the two reads
    // could run in either order and swap the ends.
    const KTime start = FieldReadT();
    const KTime stop = FieldReadT();
    return KTimeSpan(start, stop);
}

void* KZel::FieldReadR(int* size)
{
    // Cleared first, because the value getter that receives size is not called when there is no
    // current instance.
    if (size)
        *size = 0;
    const bool swap = mImpl && mImpl->mByteSwap;
    return NextValue<void*>(CurrentInstance(), nullptr,
                            [&](KZelFieldInstance& v, int i) { return v.GetValueR(i, swap, size); });
}

// Named reads.

char KZel::FieldReadCH(const char* name, char defaultValue)
{
    return Named(*this, name, defaultValue, [this] { return FieldReadCH(); });
}

const char* KZel::FieldReadC(const char* name, const char* defaultValue)
{
    return Named(*this, name, defaultValue, [this] { return FieldReadC(); });
}

const char* KZel::FieldReadS(const char* name, const char* defaultValue) { return FieldReadC(name, defaultValue); }

// The default travels through the integer read as 1 or 0 and is turned back into a bool.
bool KZel::FieldReadB(const char* name, bool defaultValue) { return FieldReadI(name, defaultValue ? 1 : 0) != 0; }

signed char KZel::FieldReadByte(const char* name, signed char defaultValue)
{
    return Named(*this, name, defaultValue, [this] { return FieldReadByte(); });
}

unsigned char KZel::FieldReadUByte(const char* name, unsigned char defaultValue)
{
    return Named(*this, name, defaultValue, [this] { return FieldReadUByte(); });
}

short KZel::FieldReadShort(const char* name, short defaultValue)
{
    return Named(*this, name, defaultValue, [this] { return FieldReadShort(); });
}

unsigned short KZel::FieldReadUShort(const char* name, unsigned short defaultValue)
{
    return Named(*this, name, defaultValue, [this] { return FieldReadUShort(); });
}

int KZel::FieldReadI(const char* name, int defaultValue)
{
    return Named(*this, name, defaultValue, [this] { return FieldReadI(); });
}

unsigned int KZel::FieldReadUI(const char* name, unsigned int defaultValue)
{
    return Named(*this, name, defaultValue, [this] { return FieldReadUI(); });
}

int64_t KZel::FieldReadLL(const char* name, int64_t defaultValue)
{
    return Named(*this, name, defaultValue, [this] { return FieldReadLL(); });
}

uint64_t KZel::FieldReadULL(const char* name, uint64_t defaultValue)
{
    return Named(*this, name, defaultValue, [this] { return FieldReadULL(); });
}

float KZel::FieldReadF(const char* name, float defaultValue)
{
    return Named(*this, name, defaultValue, [this] { return FieldReadF(); });
}

double KZel::FieldReadD(const char* name, double defaultValue)
{
    return Named(*this, name, defaultValue, [this] { return FieldReadD(); });
}

void KZel::FieldReadFn(const char* name, float* values, const float* defaults, unsigned int count)
{
    NamedSeveral(*this, name, values, defaults, count, [this] { return FieldReadF(); });
}

void KZel::FieldRead3F(const char* name, float* values, const float* defaults) { FieldReadFn(name, values, defaults, 3); }
void KZel::FieldRead4F(const char* name, float* values, const float* defaults) { FieldReadFn(name, values, defaults, 4); }

void KZel::FieldReadDn(const char* name, double* values, const double* defaults, unsigned int count)
{
    NamedSeveral(*this, name, values, defaults, count, [this] { return FieldReadD(); });
}

void KZel::FieldRead3D(const char* name, double* values, const double* defaults)
{
    FieldReadDn(name, values, defaults, 3);
}

void KZel::FieldRead4D(const char* name, double* values, const double* defaults)
{
    FieldReadDn(name, values, defaults, 4);
}

// A missing field gives a default-constructed KTime; the caller cannot tell it from a stored time
// of the same value without beginning the field itself.
KTime KZel::FieldReadT(const char* name)
{
    return Named(*this, name, KTime(), [this] { return FieldReadT(); });
}

KTimeSpan KZel::FieldReadTS(const char* name)
{
    return Named(*this, name, KTimeSpan(), [this] { return FieldReadTS(); });
}

void* KZel::FieldReadR(const char* name, int* size)
{
    // Cleared here as well, since a missing field returns before the unnamed read is reached.
    if (size)
        *size = 0;
    return Named(*this, name, static_cast<void*>(nullptr), [&] { return FieldReadR(size); });
}

} // namespace zelsdk_2012_0
