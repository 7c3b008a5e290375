// The two escaping rules of the page: for markup (element text and
// attributes, which the page always quotes with ') and for script strings
// between single quotes.
#pragma once

#include <string>
#include <string_view>

// & < > " ' and the line breaks CR and LF as character references.
void AppendHtmlEscaped(std::string* out, std::string_view text);
// Backslash, both quotes and line breaks as script escapes; also "</" as
// "<\/" and "<!--" as "<\!--", so no name or title can end or disturb the
// script element it is written into.
void AppendScriptEscaped(std::string* out, std::string_view text);
