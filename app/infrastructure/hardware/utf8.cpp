/*
 * Converts between UTF-8 bytes and code points, and builds text clean-up, length and upper-casing
 * on top. Counting and filtering go through the decoder, and filtered text is encoded again;
 * upper-casing is left to ICU, which does its own decoding. The functions share no state, and
 * malformed input produces replacement characters instead of an error.
 */
#include "infrastructure/hardware/utf8.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace varnel::utf8 {

// The lead byte gives the number of continuation bytes and the top bits of the code point; each
// continuation byte adds six bits. For C3 A9, C3 leaves 3, then (3 << 6) | 0x29 gives U+00E9.
std::u32string decodificar(std::string_view texto) {
    std::u32string r;
    r.reserve(texto.size());
    std::size_t i = 0;
    while (i < texto.size()) {
        const auto c = static_cast<unsigned char>(texto[i]);
        int seguidos = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            // C0 and C1 are refused as leads because they could only start overlong forms of
            // ASCII.
            cp = c;
        } else if ((c & 0xE0) == 0xC0 && c >= 0xC2) {
            seguidos = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            seguidos = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0 && c <= 0xF4) {
            seguidos = 3;
            cp = c & 0x07;
        } else {
            r.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        bool valido = true;
        for (int k = 1; valido && k <= seguidos; ++k) {
            if (i + static_cast<std::size_t>(k) >= texto.size()) {
                valido = false;
                break;
            }
            const auto s = static_cast<unsigned char>(texto[i + static_cast<std::size_t>(k)]);
            if ((s & 0xC0) != 0x80) {
                valido = false;
                break;
            }
            cp = (cp << 6) | (s & 0x3F);
        }
        // Three bytes must not encode a value below U+0800 or a surrogate, nor four bytes one
        // below U+10000 or above U+10FFFF.
        if (valido && ((seguidos == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
                       (seguidos == 3 && (cp < 0x10000 || cp > 0x10FFFF)))) {
            valido = false;
        }
        if (!valido) {
            r.push_back(U'\uFFFD');
            // Only the lead byte is skipped, so the bytes after it are examined again: E2 82 41
            // gives two U+FFFD and then "A".
            ++i;
            continue;
        }
        r.push_back(cp);
        i += static_cast<std::size_t>(seguidos) + 1;
    }
    return r;
}

// Picks one to four bytes by the size of the code point; U+20AC becomes E2 82 AC. Values are not
// checked, so callers must pass valid code points, as the decoder yields.
std::string codificar(std::u32string_view texto) {
    std::string r;
    r.reserve(texto.size());
    for (const char32_t cp : texto) {
        if (cp < 0x80) {
            r.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            r.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            r.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            r.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            r.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            r.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            r.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            r.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            r.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            r.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return r;
}

std::size_t largo(std::string_view texto) { return decodificar(texto).size(); }

std::string quitar_no_imprimibles(std::string_view texto) {
    std::u32string limpio;
    for (const char32_t cp : decodificar(texto)) {
        // The plain blank is itself a space separator, so it has to be kept before the switch
        // drops that category.
        if (cp == U' ') {
            limpio.push_back(cp);
            continue;
        }
        switch (u_charType(static_cast<UChar32>(cp))) {
            case U_CONTROL_CHAR:
            case U_FORMAT_CHAR:
            case U_UNASSIGNED:
            case U_PRIVATE_USE_CHAR:
            case U_SURROGATE:
            case U_LINE_SEPARATOR:
            case U_PARAGRAPH_SEPARATOR:
            case U_SPACE_SEPARATOR:
                break;
            // Dropped characters leave no gap, so "a\nb" becomes "ab"; U+FFFD is a symbol and
            // stays.
            default:
                limpio.push_back(cp);
        }
    }
    return codificar(limpio);
}

// The root locale keeps language-specific rules out, such as the Turkish dotted capital I. The
// result can be longer than the input: "ß" becomes "SS".
std::string mayusculas(std::string_view texto) {
    std::string r;
    icu::UnicodeString::fromUTF8(icu::StringPiece(texto.data(), static_cast<int32_t>(texto.size())))
        .toUpper(icu::Locale::getRoot())
        .toUTF8String(r);
    return r;
}

}  // namespace varnel::utf8
