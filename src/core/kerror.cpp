#include "core/kerror.h"

namespace zelsdk_2012_0 {

KError::KError() : mLastErrorID(0), mErrorCount(0), mStringArray(nullptr) {}

KError::KError(const char** table, int count) : mLastErrorID(-1), mErrorCount(count), mStringArray(table) {}

KError::~KError() = default;

void KError::Reset(const char** table, int count)
{
    ClearLastError();
    mStringArray = table;
    mErrorCount = count;
}

int KError::GetErrorCount() const { return mErrorCount; }

const char* KError::GetErrorString(int number) const
{
    if (!mStringArray || number < 0 || number >= mErrorCount)
        return "";
    const char* text = mStringArray[number];
    return text ? text : "";
}

void KError::SetLastErrorID(int number)
{
    mLastErrorID = number;
    mLastErrorString = GetErrorString(number);
}

void KError::SetLastError(int number, const char* text)
{
    mLastErrorID = number;
    mLastErrorString = text;
}

void KError::SetLastErrorString(const char* text) { mLastErrorString = text; }

int KError::GetLastErrorID() const { return mLastErrorID; }

const char* KError::GetLastErrorString() const { return mLastErrorString.Buffer(); }

void KError::ClearLastError()
{
    mLastErrorID = -1;
    mLastErrorString.Empty();
}

} // namespace zelsdk_2012_0
