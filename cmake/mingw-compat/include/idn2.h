#pragma once

// The few libidn2 calls the program makes, for Windows builds: Windows converts international
// host names itself (IdnToAscii, IdnToUnicode), and no libidn2 is built for MinGW on Debian.
// The results are allocated with malloc and released with idn2_free, as libidn2's are.

#include <windows.h>

#include <stdint.h>
#include <stdlib.h>

enum { IDN2_OK = 0, IDN2_MALLOC = -100, IDN2_ENCODING_ERROR = -200 };
enum { IDN2_NFC_INPUT = 1, IDN2_ALABEL_ROUNDTRIP = 2, IDN2_TRANSITIONAL = 4,
       IDN2_NONTRANSITIONAL = 8 };

static inline int pelmorand_idn_convert(int to_ascii, const char* input, char** output) {
    *output = NULL;
    wchar_t wide[1024];
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, input, -1, wide, 1024);
    if (length <= 0) return IDN2_ENCODING_ERROR;
    wchar_t converted[1024];
    const int got = to_ascii ? IdnToAscii(0, wide, length, converted, 1024)
                             : IdnToUnicode(0, wide, length, converted, 1024);
    if (got <= 0) return IDN2_ENCODING_ERROR;
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, converted, got, NULL, 0, NULL, NULL);
    char* out = (char*)malloc(bytes > 0 ? (size_t)bytes : 1);
    if (out == NULL) return IDN2_MALLOC;
    WideCharToMultiByte(CP_UTF8, 0, converted, got, out, bytes, NULL, NULL);
    *output = out;
    return IDN2_OK;
}

static inline int idn2_lookup_u8(const uint8_t* src, uint8_t** lookupname, int flags) {
    (void)flags;
    return pelmorand_idn_convert(1, (const char*)src, (char**)lookupname);
}

static inline int idn2_to_unicode_8z8z(const char* input, char** output, int flags) {
    (void)flags;
    return pelmorand_idn_convert(0, input, output);
}

static inline void idn2_free(void* ptr) { free(ptr); }
