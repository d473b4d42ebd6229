/*
 * Provides fixed arrays of two, three or four elements of type T that can be nested, so that four
 * rows of four doubles form one block of sixteen. Buffer returns a pointer to the first innermost
 * scalar, found through ScalarsOf, and a matrix class can walk the whole block from there. That
 * depends on the elements lying next to each other, which the checks at the end guard.
 */
#ifndef ZEL_MATH_ZELVECTORTEMPLATE_H
#define ZEL_MATH_ZELVECTORTEMPLATE_H

#include <type_traits>

namespace zelsdk_2012_0 {

// Raw storage of the double-vector and 4x4 property values: construction, indexing,
// assignment and exact comparison only. Indices are not checked.

namespace zelvector_detail {

// The first scalar of an element: the element itself, or the first scalar of a nested vector.
template <typename S, std::enable_if_t<std::is_arithmetic_v<S>, int> = 0>
S* ScalarsOf(S& value)
{
    return &value;
}
template <typename S, std::enable_if_t<std::is_arithmetic_v<S>, int> = 0>
const S* ScalarsOf(const S& value)
{
    return &value;
}
// Recurses through Buffer until a plain number is reached: for a four of fours of doubles this
// takes two steps and ends in a double pointer. A const vector deduces V as const, so the pointer
// returned is const too.
template <typename V, std::enable_if_t<!std::is_arithmetic_v<V>, int> = 0>
auto ScalarsOf(V& value)
{
    return value.Buffer();
}

} // namespace zelvector_detail

template <typename T>
class zelVectorTemplate2
{
public:
    // Empty braces value-initialise the elements, so doubles start at 0.
    zelVectorTemplate2() : mData{} {}
    // Explicit, so a single number never turns into a vector unnoticed.
    explicit zelVectorTemplate2(const T& value) : mData{value, value} {}
    zelVectorTemplate2(const T& a, const T& b) : mData{a, b} {}

    zelVectorTemplate2& operator=(const T& value)
    {
        // Runs from right to left, with each element taking the value just stored, so value may
        // refer to an element of this same vector.
        mData[0] = mData[1] = value;
        return *this;
    }

    T& operator[](int index) { return mData[index]; }
    const T& operator[](int index) const { return mData[index]; }

    auto Buffer() { return zelvector_detail::ScalarsOf(mData[0]); }
    auto Buffer() const { return zelvector_detail::ScalarsOf(mData[0]); }

    // Compares exactly: 0.0 equals -0.0, and a vector holding a NaN is not equal to itself.
    friend bool operator==(const zelVectorTemplate2& left, const zelVectorTemplate2& right)
    {
        return left.mData[0] == right.mData[0] && left.mData[1] == right.mData[1];
    }
    friend bool operator!=(const zelVectorTemplate2& left, const zelVectorTemplate2& right)
    {
        return !(left == right);
    }

private:
    T mData[2];
};

template <typename T>
class zelVectorTemplate3
{
public:
    zelVectorTemplate3() : mData{} {}
    explicit zelVectorTemplate3(const T& value) : mData{value, value, value} {}
    zelVectorTemplate3(const T& a, const T& b, const T& c) : mData{a, b, c} {}

    zelVectorTemplate3& operator=(const T& value)
    {
        // As in the two-element form, value may be one of the elements being overwritten.
        mData[0] = mData[1] = mData[2] = value;
        return *this;
    }

    T& operator[](int index) { return mData[index]; }
    const T& operator[](int index) const { return mData[index]; }

    auto Buffer() { return zelvector_detail::ScalarsOf(mData[0]); }
    auto Buffer() const { return zelvector_detail::ScalarsOf(mData[0]); }

    friend bool operator==(const zelVectorTemplate3& left, const zelVectorTemplate3& right)
    {
        return left.mData[0] == right.mData[0] && left.mData[1] == right.mData[1] &&
               left.mData[2] == right.mData[2];
    }
    friend bool operator!=(const zelVectorTemplate3& left, const zelVectorTemplate3& right)
    {
        return !(left == right);
    }

private:
    T mData[3];
};

/// The first three elements are a real zelVectorTemplate3 base, so the three-element view
/// is the same storage without any cast between unrelated types.
template <typename T>
class zelVectorTemplate4 : public zelVectorTemplate3<T>
{
    using Front = zelVectorTemplate3<T>;

public:
    // Both parts are value-initialised, so a nested 4x4 of doubles starts as zeros, not as an
    // identity.
    zelVectorTemplate4() : Front(), mLast() {}
    explicit zelVectorTemplate4(const T& value) : Front(value), mLast(value) {}
    zelVectorTemplate4(const T& a, const T& b, const T& c, const T& d) : Front(a, b, c), mLast(d) {}

    zelVectorTemplate4& operator=(const T& value)
    {
        Front::operator=(value);
        mLast = value;
        return *this;
    }
    /// Copies the first three elements; the last one stays.
    zelVectorTemplate4& operator=(const Front& front)
    {
        // Reached only for a three-element source. Assigning another zelVectorTemplate4 picks the
        // implicit copy assignment, which copies the last element as well.
        Front::operator=(front);
        return *this;
    }

    // The fourth element is a member of its own, outside the array in Front, so index 3 has to be
    // routed to it.
    T& operator[](int index) { return index < 3 ? Front::operator[](index) : mLast; }
    const T& operator[](int index) const { return index < 3 ? Front::operator[](index) : mLast; }

    friend bool operator==(const zelVectorTemplate4& left, const zelVectorTemplate4& right)
    {
        // The casts select the three-element comparison; without them this operator would call
        // itself.
        return static_cast<const Front&>(left) == static_cast<const Front&>(right) && left.mLast == right.mLast;
    }
    friend bool operator!=(const zelVectorTemplate4& left, const zelVectorTemplate4& right)
    {
        return !(left == right);
    }

private:
    // Has to follow the three base elements without a gap, because Buffer is inherited from Front
    // and callers read on past the third element into this one.
    T mLast;
};

// Property storage copies these as raw bytes of the sizes below.
static_assert(sizeof(zelVectorTemplate2<double>) == 2 * sizeof(double), "two doubles");
static_assert(sizeof(zelVectorTemplate3<double>) == 3 * sizeof(double), "three doubles");
static_assert(sizeof(zelVectorTemplate4<double>) == 4 * sizeof(double), "four doubles");
// KZelXMatrix reaches its sixteen doubles from the Buffer pointer, so padding between rows would
// shift later elements.
static_assert(sizeof(zelVectorTemplate4<zelVectorTemplate4<double>>) == 16 * sizeof(double), "sixteen doubles");
// A copy constructor, copy assignment or destructor with a body of its own, or a virtual function,
// would make this fail.
static_assert(std::is_trivially_copyable_v<zelVectorTemplate4<zelVectorTemplate4<double>>>, "raw copies");

} // namespace zelsdk_2012_0

#endif
