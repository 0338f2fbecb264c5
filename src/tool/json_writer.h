#pragma once
// Minimal streaming JSON writer for the tool's output: UTF-8, doubles in the
// shortest form that reads back to the same value, non-finite numbers as null.

#include <QString>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace wendax::tool {

class JsonWriter {
public:
    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }

    JsonWriter& key(const char* name)
    {
        separator();
        appendString(name);
        m_out += ':';
        m_afterKey = true;
        return *this;
    }

    void value(double v)
    {
        separator();
        if (!std::isfinite(v)) {
            m_out += "null";
            return;
        }
        char buf[32];
        const auto res = std::to_chars(buf, buf + sizeof buf, v);
        m_out.append(buf, res.ptr);
    }
    void value(std::int64_t v)
    {
        separator();
        m_out += std::to_string(v);
    }
    void value(int v) { value(std::int64_t(v)); }
    void value(bool v)
    {
        separator();
        m_out += v ? "true" : "false";
    }
    void value(const QString& v)
    {
        separator();
        appendString(v.toUtf8().toStdString());
    }
    void value(const char* v)
    {
        separator();
        appendString(v);
    }
    void null()
    {
        separator();
        m_out += "null";
    }

    const std::string& str() const { return m_out; }

private:
    void open(char c)
    {
        separator();
        m_out += c;
        m_first.push_back(true);
    }
    void close(char c)
    {
        m_first.pop_back();
        m_out += c;
    }
    // Writes the comma between two members or elements.
    void separator()
    {
        if (m_afterKey) {
            m_afterKey = false;
            return;
        }
        if (!m_first.empty()) {
            if (!m_first.back())
                m_out += ',';
            m_first.back() = false;
        }
    }
    void appendString(const std::string& s)
    {
        m_out += '"';
        for (const unsigned char c : s) {
            switch (c) {
            case '"': m_out += "\\\""; break;
            case '\\': m_out += "\\\\"; break;
            case '\n': m_out += "\\n"; break;
            case '\r': m_out += "\\r"; break;
            case '\t': m_out += "\\t"; break;
            default:
                if (c < 0x20) {
                    static const char hex[] = "0123456789abcdef";
                    m_out += "\\u00";
                    m_out += hex[c >> 4];
                    m_out += hex[c & 15];
                } else {
                    m_out += char(c);
                }
            }
        }
        m_out += '"';
    }

    std::string m_out;
    std::vector<bool> m_first;
    bool m_afterKey = false;
};

} // namespace wendax::tool
