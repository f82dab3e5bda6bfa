#pragma once
// Field-by-field JSON coding shared by every record the system writes itself: strict JSON types, absent
// optionals left out on writing and `null` read as absent, finite numbers only, dates as seconds since
// 2001-01-01 and URLs as absolute strings. Errors are nlohmann::json exceptions that name the key.

#include "platform/Timestamp.h"
#include "platform/json/Json.h"

#include <QMap>
#include <QString>
#include <QUrl>
#include <nlohmann/json.hpp>

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tonwick::json {

// A record with `Json toJson() const` and `static T fromJson(const Json&)`.
template <typename T>
concept Record = requires(const T& value, const Json& json) {
    { value.toJson() } -> std::same_as<Json>;
    { T::fromJson(json) } -> std::same_as<T>;
};

[[noreturn]] inline void wrongType(std::string_view key, std::string_view expected, const Json& value) {
    throw Json::type_error::create(302,
                                   "key '" + std::string(key) + "': expected " + std::string(expected) +
                                       ", found " + value.type_name(),
                                   &value);
}

// Throws unless the value is an object; `what` names the record for the message.
inline void requireObject(const Json& value, std::string_view what) {
    if (!value.is_object())
        throw Json::type_error::create(
            302, std::string(what) + ": expected an object, found " + value.type_name(), &value);
}

// The value under the key, or nullptr when the key is missing or holds null.
inline const Json* findValue(const Json& object, std::string_view key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return nullptr;
    return &*found;
}

inline const Json& requireValue(const Json& object, std::string_view key) {
    if (const Json* value = findValue(object, key))
        return *value;
    throw Json::out_of_range::create(403, "key '" + std::string(key) + "' not found", &object);
}

template <typename T> struct Coding;

template <> struct Coding<QString> {
    static QString decode(const Json& value, std::string_view key) {
        if (!value.is_string())
            wrongType(key, "a string", value);
        return QString::fromStdString(value.get_ref<const std::string&>());
    }
    static Json encode(const QString& value, std::string_view) { return value.toStdString(); }
};

template <> struct Coding<bool> {
    static bool decode(const Json& value, std::string_view key) {
        if (!value.is_boolean())
            wrongType(key, "a boolean", value);
        return value.get<bool>();
    }
    static Json encode(bool value, std::string_view) { return value; }
};

template <> struct Coding<double> {
    static double decode(const Json& value, std::string_view key) {
        if (!value.is_number())
            wrongType(key, "a number", value);
        const double number = value.get<double>();
        if (!std::isfinite(number))
            wrongType(key, "a finite number", value);
        return number;
    }
    static Json encode(double value, std::string_view key) {
        if (!std::isfinite(value))
            throw Json::other_error::create(
                501, "key '" + std::string(key) + "': a non-finite number cannot be encoded", nullptr);
        return value;
    }
};

// Whole numbers must be JSON integers in the type's range; 2.0 is not an integer here.
template <std::integral T>
requires(!std::same_as<T, bool>) struct Coding<T> {
    static T decode(const Json& value, std::string_view key) {
        if (value.is_number_unsigned()) {
            const auto number = value.get<std::uint64_t>();
            if (number <= static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
                return static_cast<T>(number);
        } else if (value.is_number_integer()) {
            const auto number = value.get<std::int64_t>();
            if (number >= static_cast<std::int64_t>(std::numeric_limits<T>::min()) &&
                number <= static_cast<std::int64_t>(std::numeric_limits<T>::max()))
                return static_cast<T>(number);
        }
        wrongType(key, "an integer in range", value);
    }
    static Json encode(T value, std::string_view) { return value; }
};

template <> struct Coding<Timestamp> {
    static Timestamp decode(const Json& value, std::string_view key) {
        return {Coding<double>::decode(value, key)};
    }
    static Json encode(Timestamp value, std::string_view key) {
        return Coding<double>::encode(value.secondsSinceReferenceDate, key);
    }
};

template <> struct Coding<QUrl> {
    static QUrl decode(const Json& value, std::string_view key) {
        const QUrl url(Coding<QString>::decode(value, key), QUrl::StrictMode);
        if (!url.isValid() || url.isRelative())
            wrongType(key, "an absolute URL string", value);
        return url;
    }
    static Json encode(const QUrl& value, std::string_view) {
        return value.toString(QUrl::FullyEncoded).toStdString();
    }
};

template <typename T> struct Coding<std::vector<T>> {
    static std::vector<T> decode(const Json& value, std::string_view key) {
        if (!value.is_array())
            wrongType(key, "an array", value);
        std::vector<T> result;
        result.reserve(value.size());
        for (const Json& element : value) {
            if (element.is_null())
                wrongType(key, "an array without null elements", value);
            result.push_back(Coding<T>::decode(element, key));
        }
        return result;
    }
    static Json encode(const std::vector<T>& values, std::string_view key) {
        Json result = Json::array();
        for (const T& element : values)
            result.push_back(Coding<T>::encode(element, key));
        return result;
    }
};

template <> struct Coding<QMap<QString, QString>> {
    static QMap<QString, QString> decode(const Json& value, std::string_view key) {
        if (!value.is_object())
            wrongType(key, "an object", value);
        QMap<QString, QString> result;
        for (const auto& [name, element] : value.items())
            result.insert(QString::fromStdString(name), Coding<QString>::decode(element, name));
        return result;
    }
    static Json encode(const QMap<QString, QString>& values, std::string_view key) {
        Json result = Json::object();
        for (auto it = values.begin(); it != values.end(); ++it)
            result[it.key().toStdString()] = Coding<QString>::encode(it.value(), key);
        return result;
    }
};

template <Record T> struct Coding<T> {
    static T decode(const Json& value, std::string_view) { return T::fromJson(value); }
    static Json encode(const T& value, std::string_view) { return value.toJson(); }
};

// Reads a required key: missing or null fails, as does a value of the wrong JSON type.
template <typename T> T read(const Json& object, std::string_view key) {
    return Coding<T>::decode(requireValue(object, key), key);
}

// Reads an optional key: missing or null gives absent; a present value must have the right type.
template <typename T> std::optional<T> readOptional(const Json& object, std::string_view key) {
    if (const Json* value = findValue(object, key))
        return Coding<T>::decode(*value, key);
    return std::nullopt;
}

template <typename T> void write(Json& object, std::string_view key, const T& value) {
    object[std::string(key)] = Coding<T>::encode(value, key);
}

// Leaves the key out when the value is absent.
template <typename T> void writeOptional(Json& object, std::string_view key, const std::optional<T>& value) {
    if (value)
        write(object, key, *value);
}

} // namespace tonwick::json
