// What an older C++ library lacks, put before every C++ source of a portable
// build (-include), so the sources compile unchanged where the archive is
// built on an older system for older systems (Debian 11's GCC 10).
#pragma once

#include <charconv>

#if defined(_GLIBCXX_RELEASE) && _GLIBCXX_RELEASE < 11
#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

namespace std {
// std::from_chars for double (libstdc++ 11 brought it), as the standard's
// chars_format::general reads: an optional '-', digits with an optional
// point, an optional exponent; no '+', no spaces, no hex, no inf or nan. The
// value is strtod's (the programs run in the "C" locale); out of range gives
// result_out_of_range with `value` untouched.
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
    const long whole = digits();
    long fraction = 0;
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
            p = mark;  // "1e" or "1e+": the number ends before the 'e'
    }
    const string text(first, p);
    errno = 0;
    const double v = strtod(text.c_str(), nullptr);
    if (errno == ERANGE)
        return {p, errc::result_out_of_range};
    value = v;
    return {p, errc()};
}
}  // namespace std
#endif
