// Scrambled numbers: counts, levels, stars and rates that never lie in memory in plain form.
//
// Convention used by every record of the game:
//
//     Scrambled<int, 1> heroLevel_;                        // the field: holds EnCrypt of "12"
//     int  heroLevel() const { return heroLevel_.get(); }  // the property, read
//     void set_heroLevel(int v) { heroLevel_.set(v); }     // the property, write
//
// The field's text (heroLevel_.text()) is what saves and server payloads carry; set_text() takes it
// back when a save is read. A field whose text is empty reads as its default (the template's second
// argument, 0 unless stated). Integers are written as plain decimal text, floats with at most 7
// significant digits (numbertext::FormatFloat). A text that does not decode to a number - damaged save
// data - also reads as the default.
#pragma once

#include <string>
#include <type_traits>
#include <utility>

#include "data/CommonFunctions.h"
#include "data/NumberText.h"

// The default is given as a whole number (Scrambled<int, 1>, Scrambled<float> for 0) and converted to
// T, so no compiler needs floating-point template arguments.
template <class T, auto DefaultArgument = 0>
class Scrambled {
    static_assert(std::is_same_v<T, int> || std::is_same_v<T, float> || std::is_same_v<T, double> ||
                      std::is_same_v<T, long long>,
                  "scrambled numbers are int, long long, float or double");

public:
    using value_type = T;
    static constexpr T Default = static_cast<T>(DefaultArgument);
    static constexpr T defaultValue = Default;

    Scrambled() = default;
    explicit Scrambled(T value) { set(value); }

    T get() const {
        if (text_.empty()) return Default;
        const std::string plain = CommonFunctions::DeCrypt(text_);
        if constexpr (std::is_same_v<T, int>) {
            return numbertext::ParseInt(plain).value_or(Default);
        } else if constexpr (std::is_same_v<T, long long>) {
            return numbertext::ParseInt64(plain).value_or(Default);
        } else if constexpr (std::is_same_v<T, float>) {
            return numbertext::ParseFloat(plain).value_or(Default);
        } else {
            return numbertext::ParseDouble(plain).value_or(Default);
        }
    }

    void set(T value) { text_ = CommonFunctions::EnCrypt(Plain(value)); }

    // The scrambled text itself (what is saved).
    const std::string& text() const { return text_; }
    void set_text(std::string scrambled) { text_ = std::move(scrambled); }
    bool empty() const { return text_.empty(); }

    // The plain decimal text a value is scrambled from.
    static std::string Plain(T value) {
        if constexpr (std::is_same_v<T, float>) {
            return numbertext::FormatFloat(value);
        } else if constexpr (std::is_same_v<T, double>) {
            return numbertext::FormatDouble(value);
        } else {
            return numbertext::FormatInt(value);
        }
    }

    friend bool operator==(const Scrambled&, const Scrambled&) = default;

private:
    std::string text_;
};

using ScrambledInt = Scrambled<int>;
using ScrambledFloat = Scrambled<float>;
