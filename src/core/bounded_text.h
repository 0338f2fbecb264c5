#pragma once
// Text field with a fixed capacity, as the catalog records and settings keep
// them: a value that does not fit together with its terminator is not stored
// at all and the field is left empty (it is never cut short).

#include <QString>
#include <cstddef>

namespace wendax {

template <std::size_t Capacity>
class BoundedText {
    static_assert(Capacity > 0);

public:
    static constexpr std::size_t kCapacity = Capacity; // characters including the terminator

    BoundedText() = default;
    BoundedText(const QString& text) { assign(text); } // NOLINT(google-explicit-constructor)

    // Stores text when it fits (at most Capacity - 1 characters); otherwise
    // clears the field. Returns whether the text was stored.
    bool assign(const QString& text)
    {
        if (static_cast<std::size_t>(text.size()) < Capacity) {
            m_text = text;
            return true;
        }
        m_text.clear();
        return false;
    }
    BoundedText& operator=(const QString& text)
    {
        assign(text);
        return *this;
    }

    const QString& str() const { return m_text; }
    operator const QString&() const { return m_text; } // NOLINT(google-explicit-constructor)
    bool isEmpty() const { return m_text.isEmpty(); }
    qsizetype size() const { return m_text.size(); }
    void clear() { m_text.clear(); }

    friend bool operator==(const BoundedText& a, const BoundedText& b) { return a.m_text == b.m_text; }
    friend bool operator==(const BoundedText& a, const QString& b) { return a.m_text == b; }

private:
    QString m_text;
};

// The sizes the records use: names, short type names, and folder paths.
using Text256 = BoundedText<256>;
using Text16 = BoundedText<16>;
// Paths of folders and files. A user's folder deep in a home directory
// ordinarily passes 255 characters; this holds any path the system can open
// (PATH_MAX bytes including the terminator give at most as many characters).
inline constexpr std::size_t kMaxPathChars = 4096;
using TextPath = BoundedText<kMaxPathChars>;

} // namespace wendax
