/*
 * Converts between QString and code page 936 bytes with iconv, opening a new Converter for each
 * call. Converter owns one iconv descriptor, and convert resets its shift state after each chunk.
 * encode feeds one UTF-8 code point at a time, so a byte limit falls between characters and each
 * unconvertible character becomes one '?'. decode converts as far as it can, and at each failure
 * it writes '?', skips one byte and resumes.
 */
#include "gbk_codec.h"

#include <iconv.h>

#include <algorithm>

namespace gbk {
namespace {

class Converter
{
public:
    Converter(const char *to, const char *from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (valid())
            iconv_close(m_cd);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    // iconv_open returns (iconv_t)-1 on failure; encode and decode then return empty results, and
    // the destructor skips iconv_close.
    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts as much of [in, in+inLen) as possible into out; returns bytes written,
    // leaves in/inLen at the first byte not converted.
    size_t convert(const char *&in, size_t &inLen, char *out, size_t outLen)
    {
        char *src = const_cast<char *>(in);
        char *dst = out;
        size_t dstLeft = outLen;
        // The return value is ignored: callers detect a failure by inLen staying above zero.
        iconv(m_cd, &src, &inLen, &dst, &dstLeft);
        in = src;
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        return outLen - dstLeft;
    }

private:
    iconv_t m_cd;
};

} // namespace

QByteArray encode(const QString &text, qsizetype maxBytes)
{
    Converter cv("CP936", "UTF-8");
    QByteArray out;
    if (!cv.valid())
        return out;
    const QByteArray utf8 = text.toUtf8();
    const char *p = utf8.constData();
    const char *end = p + utf8.size();
    while (p < end) {
        // One code point at a time, so that a cut never splits a character.
        const int len = (uchar(*p) < 0x80) ? 1 : (uchar(*p) < 0xE0) ? 2 : (uchar(*p) < 0xF0) ? 3 : 4;
        const char *in = p;
        // Clamped for a cut-off last sequence: a three-byte lead with two bytes left converts only
        // those two, and p then moves past end, ending the loop.
        size_t inLen = size_t(std::min<qsizetype>(len, end - p));
        char buf[8];
        size_t n = cv.convert(in, inLen, buf, sizeof buf);
        // Unconsumed input means iconv rejected the code point; whatever it wrote is replaced by
        // one '?'.
        if (inLen != 0) {
            buf[0] = '?';
            n = 1;
        }
        // Stops at the first character that would overflow: maxBytes 3 with "a中b" keeps 'a' (1
        // byte) and 中 (2 bytes), then drops b.
        if (maxBytes >= 0 && out.size() + qsizetype(n) > maxBytes)
            break;
        out.append(buf, qsizetype(n));
        p += len;
    }
    return out;
}

QString decode(QByteArrayView bytes)
{
    Converter cv("UTF-8", "CP936");
    QString out;
    if (!cv.valid())
        return out;
    const char *in = bytes.data();
    size_t inLen = size_t(bytes.size());
    // Each GBK byte yields at most three UTF-8 bytes, so one convert call never runs out of room
    // and stops only at an invalid or incomplete sequence.
    QByteArray buf(qsizetype(inLen) * 3 + 4, Qt::Uninitialized);
    while (inLen > 0) {
        const size_t n = cv.convert(in, inLen, buf.data(), size_t(buf.size()));
        out += QString::fromUtf8(buf.constData(), qsizetype(n));
        if (inLen > 0) {
            out += u'?';
            ++in;
            --inLen;
        }
    }
    return out;
}

} // namespace gbk
