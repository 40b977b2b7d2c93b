/*
 * Turns a plain struct into a list of its fields at compile time. CountFields tries ever longer
 * initializer lists made of AnyField until the struct refuses one, kFieldCount keeps that number
 * for each type, and VisitFields uses it to pick the one structured binding with as many names.
 * The bound fields then go to the visitor in a single call. Nothing is stored at run time. The
 * Writer and Reader of base/flat_record.h walk structs this way, and its Shape mixes kFieldCount
 * into the record's fingerprint.
 */
#pragma once
// The fields of a plain struct (an aggregate: public fields, no
// constructors of its own), found by the compiler rather than listed by
// hand, so that code walking a struct (base/flat_record.h) picks up a
// field added to it without a second list to keep in step. A field of a
// C array type (int[3]) takes several initializers and so miscounts; the
// structured binding then fails to compile rather than walk it askew:
// use std::array.

#include <cstddef>
#include <type_traits>

namespace tallimer::fields {
namespace detail {

// Stands in for any field's value when counting the fields.
struct AnyField {
    // T is deduced from the field being initialized, so one AnyField can stand for an int, a
    // string or a nested struct alike. It has no body because it is named only inside the
    // requires-expression of CountFields, which is never evaluated; code that really ran the
    // conversion would not link.
    template <class T>
    operator T() const;
};

// The most initializers T{...} takes: its number of fields, as a field of
// a class type takes one initializer, not its own fields'.
template <class T, class... Taken>
consteval std::size_t CountFields()
{
    // Starts with no Taken and asks whether one more initializer is still accepted; a refusal
    // makes the requires-expression false instead of stopping the build. For struct { int a;
    // double b; } lists of one and two are accepted and a list of three is refused, so the result
    // is 2. The search ends at the first refusal, so every shorter list has to be valid too:
    // fields left without an initializer must be able to do without one.
    if constexpr (requires { T{Taken{}..., AnyField{}}; })
        return CountFields<T, Taken..., AnyField>();
    else
        return sizeof...(Taken);
}

} // namespace detail

// The class test keeps out arrays and unions, which can be aggregates too. A type with
// constructors of its own, such as std::string, fails the aggregate test. std::array passes both,
// which is why base/flat_record.h asks for IsArray before it falls back to treating a type as a
// struct.
template <class T>
concept Struct = std::is_aggregate_v<std::remove_cv_t<T>> && std::is_class_v<std::remove_cv_t<T>>;

// The qualifiers are stripped so that a const struct and a plain one share one count. A field
// added to a struct changes this number, and with it the fingerprint that Shape computes, so a
// record made before the change is refused by Unrecord.
template <Struct T>
inline constexpr std::size_t kFieldCount = detail::CountFields<std::remove_cv_t<T>>();

// Calls visit once with every field of value, in their order, as
// references (const for a const value).
template <Struct T, class Visit>
void VisitFields(T& value, Visit&& visit)
{
    // A const T is deduced when the caller passes a const value, and the bindings below then give
    // const fields.
    constexpr std::size_t count = kFieldCount<T>;
    // Without this check a struct of 41 fields would match no branch, and the function would
    // compile to nothing and skip every field silently. A new branch and this limit have to be
    // raised together. A struct without fields also matches no branch: visit is not called, and a
    // Writer puts no bytes for it.
    static_assert(count <= 40, "a struct of more than 40 fields: add the cases below");
    // The branches must be if constexpr: a structured binding with the wrong number of names does
    // not compile, and only a discarded branch of a template escapes that check. Each count needs
    // its own branch because the names are written out one by one.
    if constexpr (count == 1) {
        // The reference matters: the names stand for the caller's own fields, so what Reader::Take
        // stores through them lands in value. A plain auto would bind to a copy, and the values
        // read would be lost.
        auto& [f1] = value;
        (visit)(f1);
    }
    else if constexpr (count == 2) {
        // For struct { std::uint32_t id; double rate; } a Writer's visitor receives both fields
        // here and puts 4 and then 8 bytes, 12 in all. Padding between the fields never reaches
        // the record, as each field is written on its own.
        auto& [f1, f2] = value;
        (visit)(f1, f2);
    }
    else if constexpr (count == 3) {
        auto& [f1, f2, f3] = value;
        (visit)(f1, f2, f3);
    }
    else if constexpr (count == 4) {
        // A nested struct counts as one field and arrives as one argument. With struct { int a;
        // Point p; int b; int c; }, where Point has two fields, the count is 4 and not 5; Put and
        // Take then come back to VisitFields for p by themselves.
        auto& [f1, f2, f3, f4] = value;
        (visit)(f1, f2, f3, f4);
    }
    else if constexpr (count == 5) {
        auto& [f1, f2, f3, f4, f5] = value;
        (visit)(f1, f2, f3, f4, f5);
    }
    else if constexpr (count == 6) {
        auto& [f1, f2, f3, f4, f5, f6] = value;
        (visit)(f1, f2, f3, f4, f5, f6);
    }
    else if constexpr (count == 7) {
        auto& [f1, f2, f3, f4, f5, f6, f7] = value;
        (visit)(f1, f2, f3, f4, f5, f6, f7);
    }
    else if constexpr (count == 8) {
        auto& [f1, f2, f3, f4, f5, f6, f7, f8] = value;
        (visit)(f1, f2, f3, f4, f5, f6, f7, f8);
    }
    else if constexpr (count == 9) {
        auto& [f1, f2, f3, f4, f5, f6, f7, f8, f9] = value;
        (visit)(f1, f2, f3, f4, f5, f6, f7, f8, f9);
    }
    else if constexpr (count == 10) {
        // A bit-field can be bound here, but it cannot be passed on to a visitor that takes auto&,
        // as Reader's does, so a struct that is to be read from a record must not have one.
        auto& [f1, f2, f3, f4, f5, f6, f7, f8, f9, f10] = value;
        (visit)(f1, f2, f3, f4, f5, f6, f7, f8, f9, f10);
    }
    else if constexpr (count == 11) {
        auto& [f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11] = value;
        (visit)(f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11);
    }
    else if constexpr (count == 12) {
        auto& [f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12] = value;
        (visit)(f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12);
    }
    else if constexpr (count == 13) {
        auto& [f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13] = value;
        (visit)(f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13);
    }
    else if constexpr (count == 14) {
        auto& [f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14] = value;
        (visit)(f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14);
    }
    else if constexpr (count == 15) {
        auto& [f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15] = value;
        (visit)(f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15);
    }
    else if constexpr (count == 16) {
        auto& [f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16] = value;
        (visit)(f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16);
    }
    else if constexpr (count == 17) {
        auto& [f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17] = value;
        (visit)(f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17);
    }
    else if constexpr (count == 18) {
        auto& [f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18] = value;
        (visit)(f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18);
    }
    else if constexpr (count == 19) {
        auto& [f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19] = value;
        (visit)(f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19);
    }
    else if constexpr (count == 20) {
        // The arguments stand in declaration order, and the visitors in base/flat_record.h expand
        // them with a comma fold, which runs from left to right. Writing and reading therefore
        // meet the fields in the same order, which the record relies on since it holds no field
        // names.
        auto& [f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20] = value;
        (visit)(f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20);
    }
    else if constexpr (count == 21) {
        auto& [f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21] = value;
        (visit)(f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21);
    }
    else if constexpr (count == 22) {
        auto& [f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22] = value;
        (visit)(f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22);
    }
    else if constexpr (count == 23) {
        auto& [f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23] = value;
        (visit)(f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23);
    }
    else if constexpr (count == 24) {
        auto& [f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24] = value;
        (visit)(f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24);
    }
    else if constexpr (count == 25) {
        auto& [f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25] = value;
        (visit)(f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25);
    }
    else if constexpr (count == 26) {
        auto& [f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26] = value;
        (visit)(f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26);
    }
    else if constexpr (count == 27) {
        auto& [f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27] = value;
        (visit)(f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27);
    }
    else if constexpr (count == 28) {
        auto& [f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28] = value;
        (visit)(f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28);
    }
    else if constexpr (count == 29) {
        auto& [f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29] = value;
        (visit)(f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29);
    }
    else if constexpr (count == 30) {
        auto& [f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30] = value;
        (visit)(f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30);
    }
    else if constexpr (count == 31) {
        auto& [f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31] = value;
        (visit)(f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31);
    }
    else if constexpr (count == 32) {
        auto& [f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31, f32] = value;
        (visit)(f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31, f32);
    }
    else if constexpr (count == 33) {
        auto& [f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31, f32, f33] = value;
        (visit)(f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31, f32, f33);
    }
    else if constexpr (count == 34) {
        auto& [f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31, f32, f33, f34] = value;
        (visit)(f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31, f32, f33, f34);
    }
    else if constexpr (count == 35) {
        auto& [f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31, f32, f33, f34, f35] = value;
        (visit)(f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31, f32, f33, f34, f35);
    }
    else if constexpr (count == 36) {
        auto& [f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31, f32, f33, f34, f35, f36] = value;
        (visit)(f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31, f32, f33, f34, f35, f36);
    }
    else if constexpr (count == 37) {
        auto& [f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31, f32, f33, f34, f35, f36, f37] = value;
        (visit)(f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31, f32, f33, f34, f35, f36, f37);
    }
    else if constexpr (count == 38) {
        auto& [f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31, f32, f33, f34, f35, f36, f37, f38] = value;
        (visit)(f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31, f32, f33, f34, f35, f36, f37, f38);
    }
    else if constexpr (count == 39) {
        auto& [f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31, f32, f33, f34, f35, f36, f37, f38, f39] = value;
        (visit)(f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31, f32, f33, f34, f35, f36, f37, f38, f39);
    }
    else if constexpr (count == 40) {
        // When adding a branch, check the call as carefully as the binding. A name missing from
        // the binding fails to compile, but one missing from the call still compiles with a
        // visitor that takes any number of arguments, and that field would be skipped.
        auto& [f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31, f32, f33, f34, f35, f36, f37, f38, f39, f40] = value;
        (visit)(f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31, f32, f33, f34, f35, f36, f37, f38, f39, f40);
    }
}

} // namespace tallimer::fields
