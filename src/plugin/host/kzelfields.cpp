/*
 * Turns named fields into tagged bytes and back. Writers append tokens to the KZel at once and
 * keep no state, so the caller must nest the begin and end calls correctly. Reading is lazy: the
 * first FieldReadBegin drains the stream into a tree of Field nodes, and later reads walk that
 * tree without touching the KZel. mStack holds one Frame per opened field with its value cursor,
 * and the innermost frame with an open block decides where names are looked up.
 */
#include "plugin/host/kzelfields.h"

#include "plugin/host/kzelobject.h"

#include <cstring>
#include <string>

// Layout: 'F' text opens a field, 'S' text, 'D' double and 'L' integer are values, '{' and '}'
// bound a block, ';' ends a field; a text is a 32-bit length and its bytes; numbers are 8 bytes
// little-endian as the machine holds them.

struct KZelFields::Field
{
    std::string mName;
    struct Value
    {
        char mKind;
        std::string mText;
        double mDouble = 0.0;
        int64_t mInteger = 0;
    };
    std::vector<Value> mValues;
    bool mHasBlock = false;
    // Set when the field is opened by name, whether or not its values are then read, so asking for
    // a repeated name yields the next field.
    bool mRead = false;
    // Owned raw pointers: a field lands here when its ';' is read, and the destructor deletes it
    // along with its own children.
    std::vector<Field*> mChildren;
    /// Children before it are all read: searches start there, so reading in order stays linear.
    size_t mFirstUnread = 0;
    ~Field()
    {
        for (Field* child : mChildren)
            delete child;
    }
};

struct KZelFields::Frame
{
    Field* mField;
    size_t mNextValue;
    bool mBlockOpen;
};

KZelFields::KZelFields(KZel& zel) : mZel(zel) {}
// Defined here because the header only declares Field and Frame, and destroying mRoot and mStack
// needs the full types.
KZelFields::~KZelFields() = default;

bool KZelFields::Put(const void* data, size_t size) { return mZel.PutBytes(data, size); }

void KZelFields::PutText(const char* text)
{
    // Null is written as an empty text. The length goes first: "AB" gives the bytes 02 00 00 00
    // and then the two letters.
    const std::string value = text ? text : "";
    const uint32_t length = static_cast<uint32_t>(value.size());
    Put(&length, sizeof length);
    Put(value.data(), value.size());
}

void KZelFields::FieldWriteBegin(const char* name)
{
    Put("F", 1);
    PutText(name);
}
void KZelFields::FieldWriteC(const char* value)
{
    Put("S", 1);
    PutText(value);
}
void KZelFields::FieldWriteD(double value)
{
    Put("D", 1);
    Put(&value, sizeof value);
}
void KZelFields::FieldWriteL(int64_t value)
{
    Put("L", 1);
    Put(&value, sizeof value);
}
// Comes after the field's values and at most once per field: Parse stops at a value or a second
// '{' once the block has begun.
void KZelFields::FieldWriteBlockBegin() { Put("{", 1); }
void KZelFields::FieldWriteBlockEnd() { Put("}", 1); }
void KZelFields::FieldWriteEnd() { Put(";", 1); }

void KZelFields::FieldWriteC(const char* name, const char* value)
{
    FieldWriteBegin(name);
    FieldWriteC(value);
    FieldWriteEnd();
}
void KZelFields::FieldWriteD(const char* name, double value)
{
    FieldWriteBegin(name);
    FieldWriteD(value);
    FieldWriteEnd();
}
void KZelFields::FieldWrite3D(const char* name, const double value[3])
{
    FieldWriteBegin(name);
    for (int i = 0; i < 3; ++i)
        FieldWriteD(value[i]);
    FieldWriteEnd();
}

namespace {

class ByteReader
{
public:
    ByteReader(const std::vector<unsigned char>& bytes) : mBytes(bytes) {}
    bool AtEnd() const { return mPos >= mBytes.size(); }
    bool Byte(char& c)
    {
        if (AtEnd())
            return false;
        c = static_cast<char>(mBytes[mPos++]);
        return true;
    }
    bool Raw(void* out, size_t size)
    {
        // mPos never passes the size, so the subtraction cannot wrap, whereas mPos + size could.
        if (mBytes.size() - mPos < size)
            return false;
        std::memcpy(out, mBytes.data() + mPos, size);
        mPos += size;
        return true;
    }
    bool Text(std::string& text)
    {
        uint32_t length = 0;
        // The length comes from the stream, so it is checked against the bytes left before
        // anything is copied.
        if (!Raw(&length, sizeof length) || mBytes.size() - mPos < length)
            return false;
        text.assign(reinterpret_cast<const char*>(mBytes.data() + mPos), length);
        mPos += length;
        return true;
    }

private:
    const std::vector<unsigned char>& mBytes;
    size_t mPos = 0;
};

} // namespace

void KZelFields::Parse()
{
    // Set ahead of the early returns below, so a damaged stream is not parsed a second time.
    mParsed = true;
    mRoot.reset(new Field);
    mRoot->mHasBlock = true;
    std::vector<unsigned char> bytes(mZel.GetRemaining());
    // GetBytes fills the buffer before resize trims it to the count read; a stream that is not
    // reading gives no bytes and an empty tree.
    bytes.resize(mZel.GetBytes(bytes.data(), bytes.size()));
    ByteReader reader(bytes);

    // Fields whose end was read join their block; a damaged tail keeps what came before it.
    std::vector<Field*> open{mRoot.get()};
    // Owns the fields whose ';' has not come yet; an early return deletes them with the children
    // they have gathered. If the bytes end inside B's block in A;B{C; then A survives, while B and
    // the finished C are dropped.
    std::vector<std::unique_ptr<Field>> pending;
    char token = 0;
    while (reader.Byte(token)) {
        Field* top = open.back();
        const bool inField = open.size() > 1 && !pending.empty() && pending.back().get() == top;
        switch (token) {
        case 'F': {
            if (inField && !top->mHasBlock)
                return; // values, then a field without a block: damaged
            // Each level of nesting adds two entries above the root, the field and its block
            // marker: a field at depth 64 finds 127 entries and is taken, one at depth 65 finds
            // 129 and ends the parse.
            if (static_cast<int>(open.size()) > kMaxDepth * 2)
                return;
            std::unique_ptr<Field> field(new Field);
            if (!reader.Text(field->mName))
                return;
            open.push_back(field.get());
            pending.push_back(std::move(field));
            break;
        }
        case 'S':
        case 'D':
        case 'L': {
            if (!inField || top->mHasBlock)
                return;
            Field::Value value;
            value.mKind = token;
            const bool ok = token == 'S'   ? reader.Text(value.mText)
                            : token == 'D' ? reader.Raw(&value.mDouble, sizeof value.mDouble)
                                           : reader.Raw(&value.mInteger, sizeof value.mInteger);
            if (!ok)
                return;
            top->mValues.push_back(std::move(value));
            break;
        }
        case '{':
            if (!inField || top->mHasBlock)
                return;
            top->mHasBlock = true;
            // The field stays open; its children come until '}'.
            open.push_back(top);
            break;
        case '}':
            // Leaves the block: the top entry is the block marker of a field.
            if (open.size() < 3 || open[open.size() - 2] != top)
                return;
            open.pop_back();
            break;
        case ';': {
            if (!inField || (open.size() >= 3 && open[open.size() - 2] == top))
                return; // no field, or its block still open
            std::unique_ptr<Field> done = std::move(pending.back());
            pending.pop_back();
            open.pop_back();
            // Ownership passes from pending to the enclosing field or the root, which is the top
            // entry after the pop.
            open.back()->mChildren.push_back(done.release());
            break;
        }
        default:
            // An unknown tag gives no length to skip by, so reading ends here.
            return;
        }
    }
}

KZelFields::Field* KZelFields::CurrentBlock()
{
    // Frames whose block is not entered are passed over: with A open but its block unentered,
    // names are still looked up beside A.
    for (auto it = mStack.rbegin(); it != mStack.rend(); ++it)
        if (it->mBlockOpen)
            return it->mField;
    return mRoot.get();
}

bool KZelFields::FieldReadBegin(const char* name)
{
    if (!mParsed)
        Parse();
    if (!name)
        return false;
    Field* block = CurrentBlock();
    std::vector<Field*>& children = block->mChildren;
    for (size_t i = block->mFirstUnread; i < children.size(); ++i) {
        Field* field = children[i];
        if (!field->mRead && field->mName == name) {
            field->mRead = true;
            // Steps over the run of read children at the front. With children A, B, C, reading B
            // first leaves the index at 0; reading A then moves it to 2.
            while (block->mFirstUnread < children.size() && children[block->mFirstUnread]->mRead)
                ++block->mFirstUnread;
            mStack.push_back(Frame{field, 0, false});
            return true;
        }
    }
    return false;
}

KString KZelFields::FieldReadC(const char* defaultValue)
{
    if (mStack.empty() || mStack.back().mNextValue >= mStack.back().mField->mValues.size())
        return KString(defaultValue ? defaultValue : "");
    // The cursor moves on even when the kind does not fit, so the next read gets the following
    // value.
    const Field::Value& value = mStack.back().mField->mValues[mStack.back().mNextValue++];
    return value.mKind == 'S' ? KString(value.mText.c_str()) : KString(defaultValue ? defaultValue : "");
}

double KZelFields::FieldReadD(double defaultValue)
{
    if (mStack.empty() || mStack.back().mNextValue >= mStack.back().mField->mValues.size())
        return defaultValue;
    const Field::Value& value = mStack.back().mField->mValues[mStack.back().mNextValue++];
    // An integer is converted to double here, but FieldReadL does not take a double and gives its
    // default.
    return value.mKind == 'D' ? value.mDouble : value.mKind == 'L' ? static_cast<double>(value.mInteger) : defaultValue;
}

int64_t KZelFields::FieldReadL(int64_t defaultValue)
{
    if (mStack.empty() || mStack.back().mNextValue >= mStack.back().mField->mValues.size())
        return defaultValue;
    const Field::Value& value = mStack.back().mField->mValues[mStack.back().mNextValue++];
    return value.mKind == 'L' ? value.mInteger : defaultValue;
}

int KZelFields::FieldReadValuesLeft() const
{
    if (mStack.empty())
        return 0;
    return static_cast<int>(mStack.back().mField->mValues.size() - mStack.back().mNextValue);
}

bool KZelFields::FieldReadBlockBegin()
{
    if (mStack.empty() || mStack.back().mBlockOpen || !mStack.back().mField->mHasBlock)
        return false;
    mStack.back().mBlockOpen = true;
    return true;
}

void KZelFields::FieldReadBlockEnd()
{
    // Acts on the innermost opened field only, so nested fields must be ended first.
    if (!mStack.empty() && mStack.back().mBlockOpen)
        mStack.back().mBlockOpen = false;
}

void KZelFields::FieldReadEnd()
{
    if (!mStack.empty())
        mStack.pop_back();
}

KString KZelFields::FieldReadC(const char* name, const char* defaultValue)
{
    if (!FieldReadBegin(name))
        return KString(defaultValue ? defaultValue : "");
    KString value = FieldReadC(defaultValue);
    FieldReadEnd();
    return value;
}

double KZelFields::FieldReadD(const char* name, double defaultValue)
{
    if (!FieldReadBegin(name))
        return defaultValue;
    const double value = FieldReadD(defaultValue);
    FieldReadEnd();
    return value;
}

int KZelFields::FieldReadDn(const char* name, double* values, int count)
{
    if (!FieldReadBegin(name))
        return 0;
    int read = 0;
    while (read < count && FieldReadValuesLeft() > 0) {
        // The slot's own value is the default, so a value of another kind leaves it alone yet
        // counts: 1.0 and a text read into {7, 7, 7} give {1, 7, 7} and a result of 2.
        values[read] = FieldReadD(values[read]);
        ++read;
    }
    FieldReadEnd();
    return read;
}
