// Date-times from text: the value is read, asked for every part and text, stepped, and moved to
// a rate that may be no time mode at all.

#include "fuzzinput.h"

#include "core/kdatetime.h"

using namespace zelsdk_2012_0;

namespace {

void AskEverything(const KDateTime& value)
{
    int year = 0, month = 0, day = 0;
    value.GetDate(year, month, day);
    value.GetYear();
    value.GetMonth();
    value.GetDay();
    value.GetDayOfWeek();
    value.GetHour();
    value.GetMinute();
    value.GetSecond();
    value.GetFrame();
    value.GetMilli();
    value.GetTime();
    value.GetFrameCount();
    value.GetDateOnly();
    value.GetTimeOnly();
    value.GetDateTimeStringWithRateDesc(false, -1);
    value.GetNormalTimeString();
    value.GetKTimeTimeString(6);
    value.GetBCDTimeString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zelfuzz::Input input(data, size);
    const int rate = static_cast<int8_t>(input.Byte());
    const uint8_t steps = input.Byte();
    const std::string text = input.Rest();
    KDateTime value(text.c_str());
    AskEverything(value);
    KDateTime moved(value);
    if (steps & 1)
        moved.IncrMonth();
    if (steps & 2)
        moved.DecrYear();
    if (steps & 4)
        moved.IncrHour(steps);
    moved = moved + value;
    moved = moved - value;
    moved = moved * static_cast<int8_t>(steps);
    moved = moved / static_cast<int8_t>(steps);
    AskEverything(moved);
    value.SetIn(rate);
    AskEverything(value);
    value.GetTimeString(rate);
    return 0;
}
