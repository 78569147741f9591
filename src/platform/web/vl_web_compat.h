// What the C and C++ libraries of Debian's emscripten (3.1.6) lack, put
// before every source of the browser build (-include), so the kit and the
// demo compile unchanged.
//
// M_TOP_PAD: glibc's mallopt parameter, which emscripten's dlmalloc does not
// know. The demo's hint to a desktop allocator is refused (mallopt returns
// 0) rather than taken for one of dlmalloc's own parameters.
#pragma once
#ifndef M_TOP_PAD
#define M_TOP_PAD (-100)
#endif

// std::from_chars for double, which its libc++ 14 does not have yet. Same contract
// as the standard's chars_format::general: an optional '-', digits with an
// optional point, an optional exponent; no '+', no spaces, no hex, no
// inf/nan; the value as strtod rounds it ("C" locale).
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string>
#include <system_error>

#if defined(__EMSCRIPTEN__) && defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 15000
namespace std {
inline from_chars_result from_chars(const char *first, const char *last, double &value)
{
    const char *p = first;
    auto digits = [&p, last] {
        const char *s = p;
        while (p < last && *p >= '0' && *p <= '9')
            p++;
        return p - s;
    };
    if (p < last && *p == '-')
        p++;
    long whole = digits(), fraction = 0;
    if (p < last && *p == '.') {
        p++;
        fraction = digits();
    }
    if (whole + fraction == 0)
        return {first, errc::invalid_argument};
    if (p < last && (*p == 'e' || *p == 'E')) {
        const char *mark = p++;
        if (p < last && (*p == '+' || *p == '-'))
            p++;
        if (digits() == 0)
            p = mark;  // no exponent after all
    }
    const string text(first, p);
    errno = 0;
    const double d = strtod(text.c_str(), nullptr);
    if (errno == ERANGE)
        return {p, errc::result_out_of_range};
    value = d;
    return {p, errc{}};
}
}  // namespace std
#endif
