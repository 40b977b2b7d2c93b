#pragma once
// Values as one flat run of bytes, for what crosses into and out of a
// module (base/module.h): a module may hold a C++ library of its own,
// whose strings and vectors the program must not touch, so only bytes
// cross. The record is written in one place for every kind of value:
// numbers and enums as their bytes, a string or a vector as its length and
// then its items, an optional as a flag and its value, and a struct as its
// fields in order, found by the compiler (base/fields.h), so that a field
// added to a struct travels with it at once. A type that is no plain
// struct says what it travels as with a RecordAs specialization.
//
// Both ends are built from the same sources on the same machine; a record
// starts with a fingerprint of the types it holds, so that a module left
// from another build is refused rather than read askew.

#include "base/fields.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tallimer::flat {

// A record that does not hold what its reader expects: cut short, too
// long, or made for other types.
class RecordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// For a type that is no plain struct: static Stored Put(const T&) and
// static T Take(const Stored&), Stored being a type a record holds.
template <class T>
struct RecordAs;

namespace detail {

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsArray : std::false_type {};
template <class T, std::size_t N>
struct IsArray<std::array<T, N>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
concept Converted = requires(const T& value) { RecordAs<T>::Put(value); };
template <class T>
concept Plain = std::is_arithmetic_v<T> || std::is_enum_v<T>;

// FNV-1a over the shape of the types: what kind each is, its size, and
// what it holds.
constexpr std::uint64_t Mix(std::uint64_t hash, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i) {
        hash ^= (value >> (8 * i)) & 0xff;
        hash *= 0x100000001b3;
    }
    return hash;
}

template <class T>
std::uint64_t Shape(std::uint64_t hash)
{
    if constexpr (Converted<T>) {
        using Stored = std::remove_cvref_t<decltype(RecordAs<T>::Put(std::declval<const T&>()))>;
        return Shape<Stored>(Mix(hash, 1));
    } else if constexpr (std::is_same_v<T, bool>) {
        return Mix(hash, 2);
    } else if constexpr (Plain<T>) {
        return Mix(Mix(hash, std::is_floating_point_v<T> ? 3 : 4), sizeof(T));
    } else if constexpr (std::is_same_v<T, std::string>) {
        return Mix(hash, 5);
    } else if constexpr (IsVector<T>::value) {
        return Shape<typename T::value_type>(Mix(hash, 6));
    } else if constexpr (IsArray<T>::value) {
        return Shape<typename T::value_type>(Mix(Mix(hash, 7), std::tuple_size_v<T>));
    } else if constexpr (IsOptional<T>::value) {
        return Shape<typename T::value_type>(Mix(hash, 8));
    } else {
        static_assert(fields::Struct<T>, "a record holds numbers, strings, vectors, arrays, optionals and structs");
        hash = Mix(Mix(hash, 9), fields::kFieldCount<T>);
        const T sample{};
        fields::VisitFields(sample, [&hash](const auto&... field) {
            ((hash = Shape<std::remove_cvref_t<decltype(field)>>(hash)), ...);
        });
        return hash;
    }
}

} // namespace detail

// The fingerprint a record of values of these types starts with.
template <class... T>
std::uint64_t Fingerprint()
{
    static const std::uint64_t fingerprint = [] {
        std::uint64_t hash = 0xcbf29ce484222325;
        ((hash = detail::Shape<T>(hash)), ...);
        return hash;
    }();
    return fingerprint;
}

class Writer {
public:
    // A writer that only counts the bytes it would write, so that the
    // record's buffer is made once at its size rather than grown and
    // copied as it fills.
    enum class Mode : std::uint8_t { Write, Count };
    explicit Writer(Mode mode = Mode::Write) : mode_(mode) {}

    template <class T>
    void Put(const T& value)
    {
        if constexpr (detail::Converted<T>) {
            Put(RecordAs<T>::Put(value));
        } else if constexpr (detail::Plain<T>) {
            Bytes(&value, sizeof value);
        } else if constexpr (std::is_same_v<T, std::string>) {
            Put(static_cast<std::uint64_t>(value.size()));
            Bytes(value.data(), value.size());
        } else if constexpr (detail::IsVector<T>::value) {
            Put(static_cast<std::uint64_t>(value.size()));
            for (const auto& item : value)
                Put(item);
        } else if constexpr (detail::IsArray<T>::value) {
            for (const auto& item : value)
                Put(item);
        } else if constexpr (detail::IsOptional<T>::value) {
            Put(value.has_value());
            if (value)
                Put(*value);
        } else {
            fields::VisitFields(value, [this](const auto&... field) { (this->Put(field), ...); });
        }
    }

    std::string& bytes() { return out_; }
    std::size_t counted() const { return counted_; }
    void Reserve(std::size_t size) { out_.reserve(size); }

private:
    void Bytes(const void* data, std::size_t size)
    {
        if (mode_ == Mode::Count)
            counted_ += size;
        else
            out_.append(static_cast<const char*>(data), size);
    }
    Mode mode_;
    std::size_t counted_ = 0;
    std::string out_;
};

class Reader {
public:
    explicit Reader(std::string_view bytes) : in_(bytes) {}

    template <class T>
    void Take(T& value)
    {
        if constexpr (detail::Converted<T>) {
            std::remove_cvref_t<decltype(RecordAs<T>::Put(value))> stored{};
            Take(stored);
            value = RecordAs<T>::Take(stored);
        } else if constexpr (std::is_same_v<T, bool>) {
            // Any byte but 0 or 1 would make a bool no bool may be.
            unsigned char byte = 0;
            Bytes(&byte, 1);
            if (byte > 1)
                throw RecordError("a flag of the record is neither set nor clear");
            value = byte == 1;
        } else if constexpr (detail::Plain<T>) {
            Bytes(&value, sizeof value);
        } else if constexpr (std::is_same_v<T, std::string>) {
            const std::size_t size = Count();
            value.assign(in_.substr(0, size));
            in_.remove_prefix(size);
        } else if constexpr (detail::IsVector<T>::value) {
            const std::size_t count = Count();
            value.clear();
            value.resize(count);
            for (auto& item : value)
                Take(item);
        } else if constexpr (detail::IsArray<T>::value) {
            for (auto& item : value)
                Take(item);
        } else if constexpr (detail::IsOptional<T>::value) {
            bool present = false;
            Take(present);
            value.reset();
            if (present)
                Take(value.emplace());
        } else {
            fields::VisitFields(value, [this](auto&... field) { (this->Take(field), ...); });
        }
    }

    bool done() const { return in_.empty(); }

private:
    void Bytes(void* data, std::size_t size)
    {
        if (in_.size() < size)
            throw RecordError("the record is cut short");
        std::memcpy(data, in_.data(), size);
        in_.remove_prefix(size);
    }
    // Every item takes a byte at least, so a count beyond what is left is
    // a damaged record, not a reason to ask for that much memory.
    std::size_t Count()
    {
        std::uint64_t count = 0;
        Bytes(&count, sizeof count);
        if (count > in_.size())
            throw RecordError("the record is cut short");
        return static_cast<std::size_t>(count);
    }
    std::string_view in_;
};

// The values as one record.
template <class... T>
std::string Record(const T&... values)
{
    Writer counter(Writer::Mode::Count);
    counter.Put(Fingerprint<T...>());
    (counter.Put(values), ...);
    Writer writer;
    writer.Reserve(counter.counted());
    writer.Put(Fingerprint<T...>());
    (writer.Put(values), ...);
    return std::move(writer.bytes());
}

// The values of a record that Record made of values of the same types, in
// the same order. Throws RecordError when it holds anything else.
template <class... T>
void Unrecord(std::string_view record, T&... values)
{
    Reader reader(record);
    std::uint64_t fingerprint = 0;
    reader.Take(fingerprint);
    if (fingerprint != Fingerprint<T...>())
        throw RecordError("the record was made for other types: the program and its modules are from different builds");
    (reader.Take(values), ...);
    if (!reader.done())
        throw RecordError("the record holds more than its values");
}

} // namespace tallimer::flat
